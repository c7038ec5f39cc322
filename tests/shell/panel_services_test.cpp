// The drawing panel's services over the player's window: the project's cursor files reach the window's
// pointer through the real scene.
#include "shell/panel_services.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "components/kavo_control.h"
#include "files/vr_file_manager.h"
#include "script/param_store.h"
#include "shell/scene_binding.h"
#include "tests/support/cursor_writer.h"
#include "tests/support/fake_window.h"
#include "tests/support/name_swapper.h"
#include "tests/support/temp_dir.h"

namespace kavo {
namespace {

using namespace kavo::test;

class PanelServicesTest : public ::testing::Test {
protected:
    PanelServicesTest() {
        TCursorPicture hand = SolidPicture(32, 32, 0xFF203040);
        hand.hotX = 3;
        hand.hotY = 4;
        dir.Write("hand.cur", WriteCursorFile({hand}));
        TAnimatedCursorSpec busy;
        busy.frames = {WriteCursorFile({SolidPicture(16, 16, 0xFFFF0000)}),
                       WriteCursorFile({SolidPicture(16, 16, 0xFF0000FF)})};
        dir.Write("busy.ani", WriteAnimatedCursor(busy));
        dir.Write("broken.cur", "not a cursor");
        CreateFileSystem();
        VrFileManager()->SetBaseDir(dir.Path().string());
        ParamMan = &store;
    }
    ~PanelServicesTest() override {
        ParamMan = nullptr;
        FreeFileSystem();
    }

    // A control over the whole screen, under the scene's pointer at (0, 0).
    TKavoControl& Cover(TSceneBinding& scene) {
        scene.CreateGlobals();
        scene.SetSize(320, 240);
        auto& box = dynamic_cast<TKavoControl&>(*Bases->CreateComponent(LT_BOX));
        box.SetParent(Bases->ActiveBase());
        box.SetWidth(320);
        box.SetHeight(240);
        return box;
    }

    TempDir dir;
    TParamCollection store;
    platform::TFakeWindow window{640, 480};
    TPanelCursor cursor{window};
};

TEST_F(PanelServicesTest, TheProjectsCursorIsThePointerOverThePanel) {
    TSceneBinding scene(nullptr, MakePanelServices(window, cursor));
    TKavoControl& box = Cover(scene);

    // "@Cursor" while the control names none.
    store.SetCursorFile("hand.cur");
    scene.ProcessInput();
    ASSERT_NE(window.panelCursor, nullptr);
    ASSERT_EQ(window.panelCursor->frames.size(), 1u);
    const platform::TCursorFrame& frame = window.panelCursor->frames[0];
    EXPECT_EQ(frame.width, 32);
    EXPECT_EQ(frame.hotX, 3);
    EXPECT_EQ(frame.hotY, 4);
    EXPECT_EQ(frame.pixels[0], 0xFF203040u);

    // The control's own, animated.
    box.SetCursor("BUSY.ANI");
    scene.ProcessInput();
    ASSERT_NE(window.panelCursor, nullptr);
    EXPECT_EQ(window.panelCursor->frames.size(), 2u);
    EXPECT_EQ(window.panelCursor->steps.size(), 2u);

    // A file that is no cursor, or none at all, shows the standard arrow; so does no cursor named.
    for (const char* name : {"broken.cur", "missing.cur"}) {
        box.SetCursor(name);
        scene.ProcessInput();
        EXPECT_EQ(window.panelCursor, nullptr) << name;
    }
    box.SetCursor("");
    store.SetCursorFile("");
    scene.ProcessInput();
    EXPECT_EQ(window.panelCursor, nullptr);
    scene.Finalize();
}

// A cursor reached through a link of the project to a folder whose name Shift-JIS cannot write is shown
// as any other: its real file name opens again as the disk spells it.
TEST_F(PanelServicesTest, ACursorInAFolderShiftJisCannotNameIsShown) {
    TSceneBinding scene(nullptr, MakePanelServices(window, cursor));
    Cover(scene);
    std::filesystem::create_directory(dir.Path() / "Café 🎮");
    dir.Write("Café 🎮/hand.cur", WriteCursorFile({SolidPicture(24, 24, 0xFF203040)}));
    std::filesystem::create_directory_symlink("Café 🎮", dir.Path() / "sub");
    store.SetCursorFile("sub\\hand.cur");
    scene.ProcessInput();
    ASSERT_NE(window.panelCursor, nullptr) << "the arrow instead";
    EXPECT_EQ(window.panelCursor->frames[0].width, 24);
    scene.Finalize();
}

// The cursor file is read through the walk that checked its name, never by its path again: while the
// name is swapped between the file, a link to another cursor outside the project and a FIFO, the
// outside cursor is never opened and nothing waits on the FIFO.
TEST_F(PanelServicesTest, ACursorSwappedAfterItsCheckIsNeverReadOutside) {
    TSceneBinding scene(nullptr, MakePanelServices(window, cursor));
    Cover(scene);
    TNameSwapper swapper(dir.Path(), "shown.cur", WriteCursorFile({SolidPicture(32, 32, 0xFF203040)}),
                         WriteCursorFile({SolidPicture(16, 16, 0xFFFF0000)}));
    int inside = 0;
    for (int i = 0; i < 1000 && !swapper.Faulted(); ++i) {
        auto call = swapper.Call();
        // Spelled another way each time, so that the file is installed again.
        store.SetCursorFile(i % 2 == 0 ? "shown.cur" : "SHOWN.CUR");
        scene.ProcessInput();
        inside += window.panelCursor != nullptr && window.panelCursor->frames[0].width == 32;
    }
    EXPECT_FALSE(swapper.OutsideOpened());
    EXPECT_EQ(swapper.Blocked(), 0);
    EXPECT_GT(inside, 0) << "the name did hold the file at times";
    scene.Finalize();
}

TEST_F(PanelServicesTest, TheCursorShownFollowsItsFile) {
    // Loading a file while cursor 1 is shown shows the new one; cursor 0 is always the arrow.
    cursor.Show(1);
    EXPECT_EQ(window.panelCursor, nullptr);
    cursor.Load(dir.File("hand.cur"));
    ASSERT_NE(window.panelCursor, nullptr);
    cursor.Show(0);
    EXPECT_EQ(window.panelCursor, nullptr);
    cursor.Load(dir.File("busy.ani"));
    EXPECT_EQ(window.panelCursor, nullptr);
    cursor.Show(1);
    ASSERT_NE(window.panelCursor, nullptr);
    EXPECT_EQ(window.panelCursor->frames.size(), 2u);
    cursor.Load("");
    EXPECT_EQ(window.panelCursor, nullptr);
}

TEST_F(PanelServicesTest, ThePointerAndTextInputInPanelCoordinates) {
    const TBasePanel::TServices services = MakePanelServices(window, cursor);
    TPoint point;
    EXPECT_FALSE(services.cursorPos(point)) << "no form: no panel to measure from";
    services.setClipboardText("abc");
    EXPECT_EQ(services.clipboardText(), "abc");
    services.textInput(true, {10, 20, 12, 36});
    EXPECT_TRUE(window.textInput);
    EXPECT_EQ(window.textInputRect, (std::array<int32_t, 4>{10, 20, 2, 16}));
}

}  // namespace
}  // namespace kavo
