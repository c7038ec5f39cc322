// The text box of the edit and the memo: editing by keys and typed text as a table of cases (caret and
// selection on character boundaries, CR LF lines, the clipboard, read-only), then its picture.
#include "components/text_box.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "graphics/font_pixel_manager.h"
#include "tests/support/fake_font_rasterizer.h"

namespace kavo::test {
namespace {

class Owner : public ITextBoxOwner {
public:
    void BoxEntered() override { ++entered; }
    void BoxKeyDown(uint8_t key) override { keys.push_back(key); }
    int entered = 0;
    std::vector<uint8_t> keys;
};

class TextBoxTest : public ::testing::Test {
protected:
    TextBoxTest() {
        // Every character 8 pixels wide: a 6 x 10 block of full ink one pixel in and one below the cell's top.
        fake.defaultGlyph = platform::TFakeGlyph::Solid(6, 10, 1, 11, 8);
        FontPixelMan().SetRasterizer(&fake);
    }
    ~TextBoxTest() override { FontPixelMan().SetRasterizer(nullptr); }

    platform::TFakeFontRasterizer fake;
    Owner owner;
};

// Steps: "t:text" types, "k:N" a key, "s:N" with shift, "c:X" with ctrl, "p" pastes the clipboard.
struct EditCase {
    const char* name;
    bool memo;
    std::string start;
    std::vector<std::string> steps;
    std::string text;
    size_t caret;
    size_t selLength = 0;
    bool readOnly = false;
};

void RunSteps(TTextBox& box, const std::vector<std::string>& steps) {
    for (const std::string& step : steps) {
        const std::string arg = step.size() > 2 ? step.substr(2) : std::string();
        switch (step[0]) {
            case 't': box.Type(arg); break;
            case 'k': box.KeyDown(static_cast<uint8_t>(std::stoi(arg)), false, false); break;
            case 's': box.KeyDown(static_cast<uint8_t>(std::stoi(arg)), true, false); break;
            case 'c':
                box.KeyDown(static_cast<uint8_t>(std::isdigit(static_cast<unsigned char>(arg[0])) ? std::stoi(arg) : arg[0]),
                            false, true);
                break;
            default: FAIL() << step;
        }
    }
}

TEST_F(TextBoxTest, EditsByKeysAndTypedText) {
    const std::string a = "\x82\xA0", i = "\x82\xA2";  // two-byte characters
    const EditCase cases[] = {
        {"typing and Backspace", false, "", {"t:abc", "k:37", "k:37", "k:8"}, "bc", 0},
        {"two-byte characters step whole", false, "", {"t:" + a + i, "k:37", "k:8"}, i, 0},
        {"Delete removes the character after", false, a + i, {"k:46"}, i, 0},
        {"a lone lead byte at the end is one character", false, "a\x82", {"k:35", "k:37"}, "a\x82", 1},
        // A line end is never a trail byte: a lead byte before it is a character of its own.
        {"End stops after a lead byte before a memo's LF", true, "\xF6\nx", {"k:35"}, "\xF6\nx", 1},
        {"Right steps onto a lone lead byte, then the LF", true, "\xF6\nx", {"k:39", "k:39"}, "\xF6\nx", 2},
        {"Up lands after the lone lead byte", true, "\xF6\nx", {"c:35", "k:38", "k:37"}, "\xF6\nx", 0},
        {"a memo keeps a typed lead byte before a line end", true, "", {"t:\xF6\nz"}, "\xF6\r\nz", 4},
        {"an edit drops a typed lead byte before the line end", false, "ab", {"k:36", "t:\xF6\nz"}, "ab", 0},
        {"the edit ignores Enter and keeps one line of typed text", false, "", {"k:13", "t:a\r\nb"}, "a", 1},
        {"Enter in a memo makes a CR LF line", true, "", {"t:ab", "k:13", "t:cd"}, "ab\r\ncd", 6},
        {"CR LF is one step", true, "ab\r\ncd", {"c:35", "k:37", "k:37", "k:37"}, "ab\r\ncd", 2},
        {"Delete at a line's end joins the lines", true, "ab\r\ncd", {"k:35", "k:46"}, "abcd", 2},
        {"Backspace at a line's start joins the lines", true, "ab\r\ncd", {"k:40", "k:36", "k:8"}, "abcd", 2},
        {"a memo's typed line ends become CR LF", true, "", {"t:a\nb\rc"}, "a\r\nb\r\nc", 7},
        {"Up and Down keep the column", true, "abcd\r\nx\r\nabcd", {"c:35", "k:38", "k:38"}, "abcd\r\nx\r\nabcd", 4},
        {"Down past the end stops on the last line", true, "ab\r\ncd", {"k:40", "k:40", "k:40"}, "ab\r\ncd", 4},
        {"Shift extends, typing replaces the selection", false, "hello", {"k:35", "s:37", "s:37", "t:X"}, "helX", 4},
        {"Shift+Home selects to the line start", true, "ab\r\ncd", {"c:35", "s:36"}, "ab\r\ncd", 4, 2},
        {"Left with a selection goes to its start", false, "hello", {"c:A", "k:37"}, "hello", 0},
        {"Ctrl+X, then Ctrl+V puts it back", false, "hello", {"c:A", "c:X", "t:>", "c:V"}, ">hello", 6},
        {"read-only keeps the text", true, "ab", {"k:35", "k:8", "t:x", "k:13", "c:A", "c:X", "c:V"}, "ab", 2, 2, true},
    };
    for (const EditCase& c : cases) {
        TTextBox box(owner, c.memo);
        std::string clipboard;
        box.clipboardGet = [&] { return clipboard; };
        box.clipboardSet = [&](const std::string& text) { clipboard = text; };
        box.SetBounds({0, 0, 200, 100});
        box.SetText(c.start);
        box.SetReadOnly(c.readOnly);
        RunSteps(box, c.steps);
        EXPECT_EQ(box.GetText(), c.text) << c.name;
        EXPECT_EQ(box.GetCaret(), c.caret) << c.name;
        EXPECT_EQ(box.GetSelLength(), c.selLength) << c.name;
        if (c.readOnly) {
            EXPECT_EQ(clipboard, "ab") << "read-only still copies";
        }
    }
}

TEST_F(TextBoxTest, PasteIsCappedOnACharacterBoundary) {
    TTextBox box(owner, true);
    std::string big;
    for (size_t n = 0; n < TTextBox::kMaxPaste / 2 + 1; ++n) big += "\x82\xA0";
    box.clipboardGet = [&] { return "x" + big; };
    box.KeyDown('V', false, true);
    EXPECT_EQ(box.GetText().size(), TTextBox::kMaxPaste - 1);
    EXPECT_EQ(box.GetText().back(), '\xA0');
}

TEST_F(TextBoxTest, LineStartsFollowEveryEdit) {
    TTextBox box(owner, true);
    box.SetBounds({0, 0, 100, 40});
    box.SetText("1\r\n2\r\n3\r\n4");
    EXPECT_EQ(box.GetLineCount(), 4u);
    box.KeyDown(40, false, false);
    box.KeyDown(40, true, false);
    box.KeyDown(8, false, false);  // takes "2\r\n"
    EXPECT_EQ(box.GetText(), "1\r\n3\r\n4");
    EXPECT_EQ(box.GetLineCount(), 3u);
    box.Type("a\r\nb");
    EXPECT_EQ(box.GetLineCount(), 4u);
    // Three lines of 12 pixels fit; the caret's line is kept in view.
    box.KeyDown(35, false, true);
    for (int n = 0; n < 3; ++n) box.KeyDown(13, false, false);
    EXPECT_EQ(box.GetLineCount(), 7u);
    EXPECT_EQ(box.GetTopLine(), 4u);
    box.KeyDown(36, false, true);
    EXPECT_EQ(box.GetTopLine(), 0u);
}

// Blends through full coverage may lose one step of a channel.
bool Near(uint32_t got, uint32_t want) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>(got >> shift & 0xFF), b = static_cast<int>(want >> shift & 0xFF);
        if (a - b > 2 || b - a > 2) return false;
    }
    return true;
}

// Columns of a picture row that are not the background.
std::vector<int32_t> InkColumns(TDIBX& picture, int32_t y, uint32_t background, int32_t right) {
    std::vector<int32_t> columns;
    for (int32_t x = 0; x < right; ++x)
        if ((picture.GetPixel(x, y) & 0xFFFFFF) != background) columns.push_back(x);
    return columns;
}

TEST_F(TextBoxTest, PictureShowsTextAlignedWithCaretAndSelection) {
    TTextBox box(owner, true);
    box.SetBounds({10, 20, 116, 60});
    box.SetColor(0x00FF00);
    box.SetFontColor(0x0000FF);
    box.SetText("ab\r\ncdef");
    TDIBX& left = box.Picture();
    ASSERT_EQ(left.GetWidth(), 106);
    ASSERT_EQ(left.GetHeight(), 40);
    const uint32_t background = static_cast<uint32_t>(left.ColorToPixel(0x00FF00)) & 0xFFFFFF;
    const uint32_t ink = static_cast<uint32_t>(left.ColorToPixel(0x0000FF)) & 0xFFFFFF;
    // Row 5 crosses the first line's glyphs (cell from y 1, ink rows 2..11): 2 + 1 .. 2 + 8 + 7 - 1.
    std::vector<int32_t> columns = InkColumns(left, 5, background, 90);
    ASSERT_FALSE(columns.empty());
    EXPECT_EQ(columns.front(), 3);
    EXPECT_EQ(columns.back(), 16);
    EXPECT_TRUE(Near(left.GetPixel(3, 5), ink));
    EXPECT_EQ(left.GetPixel(100, 30) & 0xFFFFFF, static_cast<uint32_t>(left.ColorToPixel(0xF0F0F0)) & 0xFFFFFF)
        << "the scroll bar";

    // Centred in the 86 pixels of text area: a 16-pixel line starts 35 pixels in.
    box.SetAlignment(2);
    columns = InkColumns(box.Picture(), 5, background, 90);
    EXPECT_EQ(columns.front(), 2 + 35 + 1);
    box.SetAlignment(1);
    columns = InkColumns(box.Picture(), 5, background, 90);
    EXPECT_EQ(columns.back(), 2 + 70 + 8 + 7 - 1);

    // Focused: a caret before the first character; a selection shows in the highlight colour.
    box.SetAlignment(0);
    box.SetFocused(true);
    EXPECT_EQ(box.Picture().GetPixel(2, 2) & 0xFFFFFF, ink);
    box.KeyDown(39, true, false);
    TDIBX& selected = box.Picture();
    EXPECT_EQ(selected.GetPixel(2, 2) & 0xFFFFFF, static_cast<uint32_t>(selected.ColorToPixel(0xD77800)) & 0xFFFFFF);
    EXPECT_TRUE(Near(selected.GetPixel(4, 5), 0xFFFFFF)) << "selected text in white";
    EXPECT_EQ(box.CaretRect(), (TRect{10 + 10, 21, 10 + 11, 33}));

    // A composition shows underlined at the caret without changing the text.
    box.Compose("xy");
    TDIBX& composing = box.Picture();
    EXPECT_EQ(box.GetText(), "ab\r\ncdef");
    EXPECT_TRUE(Near(composing.GetPixel(12, 12), ink));
    box.Compose("");
    EXPECT_FALSE(Near(box.Picture().GetPixel(12, 12), ink));
}

}  // namespace
}  // namespace kavo::test
