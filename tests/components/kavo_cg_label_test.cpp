// The image caption: cells found from MapText (held to a search by JPos on random text), the size from
// the lines, alignment, line spacing, gaps for unknown characters, and far-off sizes and places.
#include "components/kavo_cg_label.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "files/jstring.h"
#include "files/sjis_case.h"
#include "files/text_lines.h"
#include "tests/components/picture_scene.h"

namespace kavo {
namespace {

using test::PictureFile;
using test::PictureFrame;
using test::TPictureRoot;

// Cell (c, r) of the 10 x 20 grid is one colour, its top-left pixel marked.
uint32_t CellColour(int32_t cell) {
    return 0x000100u * static_cast<uint32_t>(cell + 1) + 0x30u;
}
uint32_t SheetPixel(int32_t x, int32_t y) {
    return CellColour(y / 20 * 10 + x / 10);
}

// The cells as a search of each character in MapText finds them.
std::vector<std::vector<int32_t>> ReferenceCells(const std::string& text, const std::string& map) {
    std::vector<std::vector<int32_t>> lines;
    for (const std::string& line : SplitLines(text)) {
        std::vector<int32_t> cells;
        for (size_t i = 0; i < line.size();) {
            const size_t n = IsLeadByte(line[i]) && i + 1 < line.size() ? 2 : 1;
            cells.push_back(JPos(line.substr(i, n), map) - 1);
            i += n;
        }
        lines.push_back(cells);
    }
    return lines;
}

class CGLabelTest : public test::PictureSceneTest {
protected:
    CGLabelTest() : PictureSceneTest(80, 80) {
        dir.Write("digits.vsk", PictureFile({PictureFrame(100, 40, 100, SheetPixel)}));
    }
    TKavoCGLabel& NewLabel(const std::string& text, const std::string& map = "0123456789") {
        TKavoCGLabel& label = CreateComponent<TKavoCGLabel>(scene);
        label.SetParent(root);
        label.SetAlpha(255);
        label.SetSource("digits.vsk");
        label.SetGlyphWidth(10);
        label.SetGlyphHeight(20);
        label.SetMapText(map);
        label.SetText(text);
        return label;
    }
};

TEST_F(CGLabelTest, DigitsAreDrawnFromTheirCells) {
    TKavoCGLabel& label = NewLabel("905");
    label.SetLeft(3);
    label.SetTop(4);
    EXPECT_EQ(label.GetWidth(), 30);
    EXPECT_EQ(label.GetHeight(), 20);
    EXPECT_EQ(label.GetOrigWidth(), 100);
    Redraw();
    EXPECT_EQ(Pixel(3, 4), CellColour(9)) << "cell 9 from (90, 0)";
    EXPECT_EQ(Pixel(13, 23), CellColour(0));
    EXPECT_EQ(Pixel(32, 10), CellColour(5));
    EXPECT_EQ(Pixel(33, 10), TPictureRoot::kBackground);
    EXPECT_EQ(Pixel(3, 24), TPictureRoot::kBackground);
}

TEST_F(CGLabelTest, LinesAlignmentAndGaps) {
    // Full-width "円" is the eleventh cell, the first of the second row; "x" is no cell and leaves a gap.
    const std::string yen = "\x89\x7E";
    TKavoCGLabel& label = NewLabel("12x45\r\n\r\n" + yen + "9", "0123456789" + yen);
    label.SetLineSpace(4);
    EXPECT_EQ(label.Lines(), (std::vector<std::vector<int32_t>>{{1, 2, -1, 4, 5}, {}, {10, 9}}));
    EXPECT_EQ(label.GetWidth(), 50);
    EXPECT_EQ(label.GetHeight(), 68);
    struct Case {
        uint8_t align;
        int32_t start;
    };
    for (const Case c : {Case{HA_LEFT, 0}, Case{HA_CENTER, 15}, Case{HA_RIGHT, 30}, Case{7, 30}}) {
        SCOPED_TRACE(c.align);
        label.SetHAlign(c.align);
        Redraw();
        EXPECT_EQ(Pixel(20, 0), TPictureRoot::kBackground) << "the gap of x";
        EXPECT_EQ(Pixel(49, 19), CellColour(5));
        EXPECT_EQ(Pixel(c.start, 48), CellColour(10)) << "the third line, 2 x (20 + 4) down";
        EXPECT_EQ(Pixel(c.start + 19, 67), CellColour(9));
        EXPECT_EQ(Pixel(c.start + 20, 48), TPictureRoot::kBackground);
    }
}

TEST_F(CGLabelTest, CellsAreFoundAsASearchOfMapTextFindsThem) {
    // Bytes that make single characters, double-byte ones sharing lead bytes, a lead byte alone at the
    // end of a line, and line breaks.
    const std::vector<std::string> pieces = {"0",    "A",  "\x82\xA0", "\x82\xA1", "\x83\x40",
                                             "\x82", "\n", "\r\n",     "9"};
    std::mt19937 random(7);
    auto draw = [&](int count) {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += pieces[random() % pieces.size()];
        return s;
    };
    for (int round = 0; round < 200; ++round) {
        const std::string map = draw(6), text = draw(12);
        TKavoCGLabel& label = NewLabel(text, map);
        EXPECT_EQ(label.Lines(), ReferenceCells(text, map)) << round;
        label.Delete();
    }
}

TEST_F(CGLabelTest, EdgesOfSizeAndPlace) {
    TKavoCGLabel& label = NewLabel("");
    EXPECT_EQ(label.GetWidth(), 0);
    EXPECT_EQ(label.GetHeight(), 0);
    label.SetGlyphWidth(0);
    EXPECT_EQ(label.GetGlyphWidth(), 1);
    label.SetGlyphWidth(10);
    // A huge glyph size clamps the size; a place far off draws nothing and ends.
    label.SetText(std::string(300, '1'));
    label.SetGlyphWidth(1 << 30);
    EXPECT_EQ(label.GetWidth(), INT32_MAX);
    label.SetGlyphWidth(10);
    label.SetLeft(-2995);
    Redraw();
    EXPECT_EQ(Pixel(0, 0), CellColour(1)) << "the last glyph's last columns";
    EXPECT_EQ(Pixel(4, 0), CellColour(1));
    EXPECT_EQ(Pixel(5, 0), TPictureRoot::kBackground);
    // A sheet narrower than a glyph draws nothing.
    label.SetGlyphWidth(200);
    Redraw();
    EXPECT_EQ(Pixel(0, 0), TPictureRoot::kBackground);
}

}  // namespace
}  // namespace kavo
