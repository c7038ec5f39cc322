// The "/C" dialog on a fake window: the project file's title and key, the stored choice selected, keys
// and the mouse, and what reaches the registry on OK and on cancel.
#include "shell/settings_dialog.h"

#include <gtest/gtest.h>

#include "files/error.h"
#include "files/vr_file_manager.h"
#include "platform/key_table.h"
#include "platform/registry.h"
#include "platform/text_encoding.h"
#include "tests/support/fake_message_box.h"
#include "tests/support/fake_window.h"
#include "tests/support/project_writer.h"
#include "tests/support/temp_dir.h"

namespace kavo::test {
namespace {

using platform::TWindowEvent;
using platform::WindowEventKind;

TWindowEvent Key(uint8_t key) {
    TWindowEvent event;
    event.kind = WindowEventKind::KeyDown;
    event.key = key;
    return event;
}

// Aims at the middle of the rectangle: with Left 10 and Right 30, x is 20. It makes one event, not
// a press and release pair, so the caller chooses which half the dialog sees.
TWindowEvent Click(WindowEventKind kind, const TRect& r) {
    TWindowEvent event;
    event.kind = kind;
    event.button = platform::MouseButton::Left;
    event.x = (r.Left + r.Right) / 2;
    event.y = (r.Top + r.Bottom) / 2;
    return event;
}

// Gives each test its own folder, registry file and file system, so no stored choice leaks from
// one test to the next. The members' order matters: the registry is built from a path inside dir,
// so dir must come first.
class SettingsDialogTest : public ::testing::Test {
protected:
    SettingsDialogTest() : registry(dir.File("registry.ini")) {
        // The file manager's base folder can be set only once the file system exists. It points to
        // the temporary folder, which is where WriteProject puts the project file that FormCreate
        // reads.
        CreateFileSystem();
        VrFileManager()->SetBaseDir(dir.Path().string());
    }
    ~SettingsDialogTest() override { FreeFileSystem(); }

    // The key is written just as given. The tests pass it with and without a leading backslash,
    // and both forms must end up under the same "Software\" key.
    void WriteProject(int32_t version, const std::string& key) {
        ProjectFile file;
        file.version = version;
        file.title = "Title";
        file.registryKey = key;
        dir.Write("kavo.kpb", ProjectFileBytes(file));
    }
    // The dialog opened, given the events, and closed; whether it ended with OK.
    bool Show(std::initializer_list<TWindowEvent> events) {
        TScrnSaveSetupDlg dialog(registry);
        dialog.FormCreate();
        platform::TFakeWindow window(TScrnSaveSetupDlg::kWidth, TScrnSaveSetupDlg::kHeight);
        // All events are queued before ShowModal starts, so callers end their list with one that
        // closes the dialog.
        for (const TWindowEvent& event : events)
            window.Push(event);
        const bool ok = dialog.ShowModal(window, nullptr);
        dialog.FormDestroy();
        return ok;
    }
    // Gives nullopt when nothing was stored, which keeps "never written" apart from a stored 0.
    std::optional<int32_t> Stretch(const std::string& key = "Software\\Maker\\Game") const {
        return registry.ReadInteger(key, "Stretch");
    }

    TempDir dir;
    platform::TRegistry registry;
};

TEST_F(SettingsDialogTest, DownDownEnterStoresTheThirdChoiceEscapeNothing) {
    WriteProject(110, "\\Maker\\Game");
    EXPECT_FALSE(Show({Key(platform::VK_DOWN), Key(platform::VK_ESCAPE)}));
    EXPECT_EQ(Stretch(), std::nullopt);
    // With nothing stored the selection starts at 0, so two Downs reach 2.
    EXPECT_TRUE(Show({Key(platform::VK_DOWN), Key(platform::VK_DOWN), Key(platform::VK_RETURN)}));
    EXPECT_EQ(Stretch(), 2);
    // The stored choice is where the next dialog starts; OK writes it even unchanged.
    TScrnSaveSetupDlg dialog(registry);
    dialog.FormCreate();
    EXPECT_EQ(dialog.Caption(), "Title");
    EXPECT_EQ(dialog.RegistryKey(), "Software\\Maker\\Game");
    EXPECT_EQ(dialog.Selected(), 2);
    // Starting from the stored 2, Down has to stay at 2 for the two Ups to end at 0. A selection
    // that wrapped round would go 0, 2, 1 and store 1.
    EXPECT_TRUE(
        Show({Key(platform::VK_DOWN), Key(platform::VK_UP), Key(platform::VK_UP), Key(platform::VK_RETURN)}));
    EXPECT_EQ(Stretch(), 0);
}

TEST_F(SettingsDialogTest, TheMousePicksAChoiceAndTheButtonsEndTheDialog) {
    WriteProject(112, "Maker\\Game");
    // A choice reacts to the press and a button to the release, so one event for each is enough.
    EXPECT_TRUE(Show({Click(WindowEventKind::ButtonDown, TScrnSaveSetupDlg::ItemRect(1)),
                      Click(WindowEventKind::ButtonUp, TScrnSaveSetupDlg::OkRect())}));
    EXPECT_EQ(Stretch(), 1);
    // Choice 2 is picked before the cancel, so the 1 read at the end shows that the pick was
    // dropped. Closing the window counts as a cancel too.
    EXPECT_FALSE(Show({Click(WindowEventKind::ButtonDown, TScrnSaveSetupDlg::ItemRect(2)),
                       Click(WindowEventKind::ButtonUp, TScrnSaveSetupDlg::CancelRect())}));
    EXPECT_FALSE(Show({TWindowEvent{WindowEventKind::CloseRequest}}));
    EXPECT_EQ(Stretch(), 1);
}

TEST_F(SettingsDialogTest, StoredValuesOutsideTheChoicesSelectNone) {
    WriteProject(112, "Maker\\Game");
    // The valid choices are 0 to 2, so -1 and 3 lie just outside at either end.
    for (const int32_t stored : {-1, 3, 1000}) {
        ASSERT_TRUE(registry.WriteInteger("Software\\Maker\\Game", "Stretch", stored));
        TScrnSaveSetupDlg dialog(registry);
        dialog.FormCreate();
        EXPECT_EQ(dialog.Selected(), -1) << stored;
    }
}

TEST_F(SettingsDialogTest, WithoutAKeyNothingIsReadOrWrittenAndWithoutAProjectFileItFails) {
    WriteProject(112, "");
    EXPECT_TRUE(Show({Key(platform::VK_DOWN), Key(platform::VK_RETURN)}));
    // OK still ends the dialog as accepted, but not even an empty registry file may appear.
    EXPECT_FALSE(std::filesystem::exists(dir.File("registry.ini")));
    std::filesystem::remove(dir.File("kavo.kpb"));
    TScrnSaveSetupDlg dialog(registry);
    EXPECT_THROW(dialog.FormCreate(), EKavoError);
    // An empty project file must fail just like a missing one. The same dialog object is used for
    // both tries, so a failed FormCreate must leave it fit to be called again.
    dir.Write("kavo.kpb", "");
    EXPECT_THROW(dialog.FormCreate(), EKavoError);
}

// With a file where the settings folder should be, OK saves nothing and says so: a box names the file
// that could not be written. Cancel asks for no save and says nothing.
TEST_F(SettingsDialogTest, SettingsThatCannotBeSavedAreSaidNamingTheFile) {
    WriteProject(112, "Maker\\Game");
    dir.Write("blocked", "a file");
    platform::TRegistry blocked(dir.File("blocked/registry.ini"));
    for (const bool ok : {true, false}) {
        // A new box in each round starts the count of messages at zero.
        FakeMessageBox box;
        TScrnSaveSetupDlg dialog(blocked);
        dialog.FormCreate();
        platform::TFakeWindow window(TScrnSaveSetupDlg::kWidth, TScrnSaveSetupDlg::kHeight);
        window.Push(Key(platform::VK_DOWN));
        window.Push(Key(ok ? platform::VK_RETURN : platform::VK_ESCAPE));
        // ShowModal tells only what the user chose, so it is true for OK even though the save
        // fails. The failure shows in the result of FormDestroy.
        EXPECT_EQ(dialog.ShowModal(window, nullptr), ok);
        EXPECT_EQ(dialog.FormDestroy(), !ok) << "whether nothing was left unsaved";
        // This has to be an ASSERT, as the first message is read below.
        ASSERT_EQ(box.shown.size(), ok ? 1u : 0u);
        if (ok) {
            // The message text is in CP932, so the path is converted before the search.
            EXPECT_NE(box.shown[0].text.find(platform::Utf8ToCp932(blocked.File())), std::string::npos)
                << box.shown[0].text;
        }
    }
    // The value must not come back even through the registry object that was asked to store it.
    EXPECT_EQ(blocked.ReadInteger("Software\\Maker\\Game", "Stretch"), std::nullopt);
}

}  // namespace
}  // namespace kavo::test
