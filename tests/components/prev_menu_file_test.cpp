// The preview-menu file: every version's fields, the two refusals, damaged files, and the completion of
// picture names against the menu file's folder, which never climbs above the top folder.
#include "components/prev_menu_file.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "files/error.h"
#include "files/stream.h"
#include "platform/text_encoding.h"
#include "tests/support/prev_menu_writer.h"

namespace kavo {
namespace {

using test::PrevMenuButtonSpec;
using test::PrevMenuSpec;
using test::WritePrevMenu;

// A button whose every picture field carries its own name.
PrevMenuButtonSpec FullButton() {
    // Distinct names let a field read out of order show up as the wrong text, and the negative y
    // and group check that the sign survives the file.
    PrevMenuButtonSpec b;
    b.x = 5, b.y = -7, b.captureMask = 1, b.name = "sub\\name", b.overlayX = 11, b.overlayY = 12,
    b.group = -3;
    b.image = "i.vsk", b.hoverImage = "h.vsk", b.leaveImage = "l.vsk", b.chooseImage = "c.vsk";
    b.disabledImage = "d.vsk", b.disabledHoverImage = "dh.vsk", b.disabledLeaveImage = "dl.vsk";
    b.hoverOverlay = "ho.vsk", b.leaveOverlay = "lo.vsk", b.chooseOverlay = "co.vsk";
    b.disabledHoverOverlay = "dho.vsk", b.disabledLeaveOverlay = "dlo.vsk", b.cursor = "cur.ani";
    b.selectedImage = "s.vsk", b.selectedHoverImage = "sh.vsk", b.selectedLeaveImage = "sl.vsk";
    b.selectedHoverOverlay = "sho.vsk", b.selectedLeaveOverlay = "slo.vsk";
    b.selectedChooseOverlay = "sco.vsk", b.unselectedChooseOverlay = "uco.vsk";
    return b;
}

// Only the version, size and buttons are set here. Tests that need a damaged file change the
// signature, version text or stored count on the returned value before writing it.
PrevMenuSpec Menu(int32_t version, std::vector<PrevMenuButtonSpec> buttons, int32_t width = 1,
                  int32_t height = 1) {
    PrevMenuSpec layout;
    layout.version = version;
    layout.width = width;
    layout.height = height;
    layout.buttons = std::move(buttons);
    return layout;
}

// The default folder ends in its backslash, since it goes straight in front of a picture name:
// i.vsk becomes m\i.vsk.
void Load(TContSelList& list, const std::string& bytes, std::string_view folder = "m\\") {
    TMemoryStream stream(bytes);
    list.LoadFromStream(stream, folder);
}

// Returns the message of the failed load, or "no error" if it went through. The list is empty
// beforehand, so the count check shows that buttons read before the failure were dropped again.
// Messages are raised in code page 932 and converted, because the expected texts are UTF-8. An
// exception of another type is not caught and fails the test.
std::string ErrorOf(const std::string& bytes) {
    TContSelList list;
    try {
        Load(list, bytes);
    } catch (const EKavoError& e) {
        EXPECT_EQ(list.GetCount(), 0);
        return platform::Cp932ToUtf8(e.what());
    }
    return "no error";
}

TEST(PrevMenuFile, EachVersionReadsItsFields) {
    for (int32_t version = 100; version <= 106; ++version) {
        SCOPED_TRACE(version);
        TContSelList list;
        // Two equal buttons are written and the second is checked: if the first took too many or
        // too few bytes for its version, the fields of the second would be shifted.
        Load(list, WritePrevMenu(Menu(version, {FullButton(), FullButton()}, 320, 200)));
        EXPECT_EQ(list.Width, 320);
        EXPECT_EQ(list.Height, 200);
        ASSERT_EQ(list.GetCount(), 2);
        const TContSelButton& b = list.GetButton(1);
        EXPECT_EQ(b.X, 5);
        EXPECT_EQ(b.Y, -7);
        EXPECT_EQ(b.CaptureMask, 1);
        EXPECT_EQ(b.Name, "sub\\name") << "names stay as written";
        EXPECT_EQ(b.Image, "m\\i.vsk");
        EXPECT_EQ(b.ChooseImage, "m\\c.vsk");
        EXPECT_EQ(b.ChooseOverlay, "m\\co.vsk");
        EXPECT_EQ(b.OverlayX, 11);
        EXPECT_EQ(b.OverlayY, 12);
        EXPECT_EQ(b.Cursor, "m\\cur.ani");
        // From here on each field is expected only from the version that introduced it, and stays
        // empty or 0 in older files. At version 102, for example, DisabledHoverOverlay is
        // m\dho.vsk while DisabledHoverImage is still empty.
        EXPECT_EQ(b.DisabledImage, version > 100 ? "m\\d.vsk" : "");
        EXPECT_EQ(b.DisabledHoverOverlay, version > 101 ? "m\\dho.vsk" : "");
        EXPECT_EQ(b.DisabledLeaveOverlay, version > 101 ? "m\\dlo.vsk" : "");
        EXPECT_EQ(b.DisabledHoverImage, version > 102 ? "m\\dh.vsk" : "");
        EXPECT_EQ(b.DisabledLeaveImage, version > 102 ? "m\\dl.vsk" : "");
        EXPECT_EQ(b.SelectedImage, version > 103 ? "m\\s.vsk" : "");
        EXPECT_EQ(b.SelectedLeaveOverlay, version > 103 ? "m\\slo.vsk" : "");
        EXPECT_EQ(b.Group, version > 103 ? -3 : 0);
        EXPECT_EQ(b.SelectedChooseOverlay, version > 104 ? "m\\sco.vsk" : "");
        EXPECT_EQ(b.UnselectedChooseOverlay, version > 105 ? "m\\uco.vsk" : "");
    }
}

TEST(PrevMenuFile, RefusedAndDamagedFilesLeaveNoButtons) {
    const std::string format = "KavoPreviewMenu:このファイル形式には対応していません";
    const std::string version = "KavoPreviewMenu:このバージョンのファイル形式には対応していません";
    PrevMenuButtonSpec longName = FullButton();
    // The stored length claims 1000 bytes, more than the file has left. In its case a sound button
    // comes first, so the failure happens with one button already read.
    longName.storedNameLength = 1000;
    PrevMenuSpec badSignature = Menu(106, {FullButton()});
    badSignature.signature = "KavoPrevMenX";
    PrevMenuSpec notDigits = Menu(106, {FullButton()});
    notDigits.versionText = "1x6";
    PrevMenuSpec tooMany = Menu(106, {FullButton()});
    // The header promises two buttons but the data holds one, so reading the second runs past the
    // end.
    tooMany.storedCount = 2;
    struct Case {
        const char* what;
        PrevMenuSpec layout;
        std::string error;
    } cases[] = {
        {"signature", badSignature, format},
        {"version 99", Menu(99, {FullButton()}), version},
        {"version 107", Menu(107, {FullButton()}), version},
        {"not digits", notDigits, version},
        {"count beyond the data", tooMany, "stream"},
        {"name beyond the file", Menu(106, {FullButton(), longName}), "stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string error = ErrorOf(WritePrevMenu(c.layout));
        // "stream" is a marker, not a message: for data that ends too early any error will do,
        // while the refusals must match their text exactly.
        if (c.error == "stream")
            EXPECT_NE(error, "no error");
        else
            EXPECT_EQ(error, c.error);
    }
    // A file cut anywhere raises, and a refused file empties a list that held buttons.
    const std::string whole = WritePrevMenu(Menu(106, {FullButton()}));
    // Cuts at 0, 7, 14 and so on, starting with an empty file and stopping short of the whole one,
    // which would load.
    for (size_t size = 0; size < whole.size(); size += 7)
        EXPECT_NE(ErrorOf(whole.substr(0, size)), "no error") << size;
    TContSelList list;
    // ErrorOf starts from an empty list, so the emptying of a filled one on refusal is checked
    // separately here.
    Load(list, whole);
    EXPECT_THROW(Load(list, WritePrevMenu(Menu(99, {FullButton()}))), EKavoError);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(PrevMenuFile, ZeroOrNegativeLengthsAreEmptyAndNewButtonsAreNumbered) {
    PrevMenuButtonSpec b;
    b.name = "";
    // The negative length must read as an empty name, not as a huge size or an error.
    b.storedNameLength = -5;
    TContSelList list;
    Load(list, WritePrevMenu(Menu(100, {b})));
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetButton(0).Name, "");
    EXPECT_EQ(list.GetButton(0).Image, "");
    // The loaded button has index 0, so the added one, at index 1, gets the number 01.
    EXPECT_EQ(list.AddButton().Name, "Button01");
    EXPECT_EQ(list.GetTopCount(), 2);
}

TEST(PrevMenuFile, PicturesCompleteAgainstTheFolderWithoutClimbingAboveTheTop) {
    struct Case {
        const char* path;
        const char* folder;
        const char* completed;
    } cases[] = {
        {"pic.vsk", "menu\\sub\\", "menu\\sub\\pic.vsk"},
        {"..\\pic.vsk", "menu\\sub\\", "MENU\\pic.vsk"},
        {"..\\..\\pic.vsk", "menu\\sub\\", "pic.vsk"},
        {"..\\..\\..\\..\\pic.vsk", "menu\\sub\\", "pic.vsk"},
        {"pic.vsk", "", "pic.vsk"},
        {"..\\pic.vsk", "", "pic.vsk"},
        {"a\\..\\..\\b\\pic.vsk", "", "a\\..\\b\\pic.vsk"},
        {"x\\..\\pic.vsk", "m\\", "m\\x\\..\\pic.vsk"},
        {"\\abs.vsk", "m\\", "\\abs.vsk"},
        {"\\..\\abs.vsk", "m\\", "\\abs.vsk"},
        {"C:\\abs.vsk", "m\\", "C:\\abs.vsk"},
        {"p", "m\\", "p"},
        // A trail byte of 0x5C is no delimiter.
        {"\x95\x5C.vsk", "m\\", "m\\\x95\x5C.vsk"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompletePrevMenuPath(c.path, c.folder), c.completed) << c.path << " in " << c.folder;
}

}  // namespace
}  // namespace kavo
