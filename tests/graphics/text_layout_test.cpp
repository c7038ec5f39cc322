/*
 * Tests the layout of parsed glyphs into rows and pages. ParseTags fills a TQrWord, whose width,
 * height, font size and line spacing then steer Layout, and Layout appends TWdPage objects whose
 * children are rows and whose grandchildren are glyphs. The tests compare the text of the rows,
 * where "|" stands for a line break, or exact positions. The float tests also need a file system
 * and a picture factory, both global, which their fixture sets up and takes down.
 */
#include <gtest/gtest.h>

#include <map>

#include "files/vr_file_manager.h"
#include "graphics/dibx.h"
#include "graphics/line_break.h"
#include "tests/graphics/rich_text_fixture.h"
#include "tests/support/temp_dir.h"

namespace kavo {
namespace {

using test::PageTexts;
using test::Sj;
using test::TaggedText;

TEST(LineBreaking, ExampleTable) {
    struct Case {
        int32_t width;
        const char* text;
        PageTexts pages;
    };
    // Characters here are 12 wide, full-width or not, so 36 holds three. In the first case 。 may
    // not begin a line and pulls う down with it; in the second 「 may not end one and moves on. "ab
    // cd" needs 60 of 48, so the whole word moves, while a word wider than the row overflows
    // unbroken. NOBR and RUBY text stays together, and width 0 turns wrapping off.
    const Case cases[] = {
        {36, "あいう。", {{"あい", "う。"}}},
        {36, "ああ「あ", {{"ああ", "「あ"}}},
        {48, "ab cd", {{"ab ", "cd"}}},
        {36, "abcdefgh", {{"abcdefgh"}}},
        {36, "abcdefgh ij", {{"abcdefgh ", "ij"}}},
        {24, "あい！", {{"あ", "い！"}}},
        {36, "aあ<NOBR>いう</NOBR>", {{"aあ", "いう"}}},
        {36, "aあいう", {{"aあい", "う"}}},
        {36, "aあ<RUBY VALUE=x>いう</RUBY>", {{"aあ", "いう"}}},
        {12, "ーあ", {{"ー", "あ"}}},  // the trail byte of ー is "[", which may not end a line
        {12, "表ソ", {{"表", "ソ"}}},
        {0, "abc<BR>def ghi", {{"abc|", "def ghi"}}},
        {36, "ab<BR><BR>c", {{"ab|", "|", "c"}}},
    };
    for (const Case& c : cases) {
        TaggedText text(c.width, 0, c.text);
        EXPECT_EQ(test::Texts(text.pages), c.pages) << c.text;
    }
}

TEST(LineBreaking, Rules) {
    TQrWord doc;
    doc.ParseTags({Sj("a b「<NOBR>cd</NOBR>")});
    const auto at = [&](int i) { return doc.GetGlyph(i); };
    EXPECT_TRUE(CanBreakBefore(*at(0), nullptr));
    EXPECT_FALSE(CanBreakBefore(*at(1), at(0)));  // a space after a non-space
    EXPECT_TRUE(CanBreakBefore(*at(2), at(1)));
    EXPECT_FALSE(CanBreakBefore(*at(5), at(4)));  // both no-break
    EXPECT_TRUE(MayNotEndLine(doc.GetGlyph(3)->GetCode()));
    EXPECT_FALSE(MayNotEndLine(0x815B));  // ー, whose trail byte is "["
    EXPECT_TRUE(MayNotEndLine('['));
    EXPECT_TRUE(MayNotBeginLine(0xA1));  // half-width full stop
    std::vector<std::unique_ptr<TWdPage>> pages;
    doc.Layout(pages, 0, -1);
    // Glyph 3 is 「, which may not end a line and so holds on to the no-break "cd": three glyphs of
    // 12 give 36.
    const TWordRun run = WordWidth(doc, 3, doc.GetGlyphCount() - 1);
    EXPECT_EQ(run.count, 3);
    EXPECT_EQ(run.width, 36);
}

TEST(TextLayout, PageBreaks) {
    struct Case {
        int32_t width, height, fontSize, spacing;
        const char* text;
        PageTexts pages;
    };
    // In the first case rows start at 0 and 50, and a third at 100 would leave the page. A row
    // higher than the page is still placed, one to a page, and so is each row when the height is
    // 0. A page break at the very end adds no empty page.
    const Case cases[] = {
        {0, 100, 40, 10, "a<BR>b<BR>c", {{"a|", "b|"}, {"c"}}},
        {0, 100, 12, 0, "a<BR CLEAR>b<CLEAR>", {{"a|"}, {"b|"}}},
        {0, 10, 40, 0, "a<BR>b", {{"a|"}, {"b"}}},
        {24, 30, 12, 0, "あいうえおか", {{"あい", "うえ"}, {"おか"}}},
        {24, 0, 12, 0, "あいうえ", {{"あい"}, {"うえ"}}},
    };
    for (const Case& c : cases) {
        TQrWord doc;
        doc.width = c.width;
        doc.height = c.height;
        doc.fontSize = c.fontSize;
        doc.lineSpacing = c.spacing;
        doc.ParseTags({Sj(c.text)});
        std::vector<std::unique_ptr<TWdPage>> pages;
        doc.Layout(pages, 0, -1);
        EXPECT_EQ(test::Texts(pages), c.pages) << c.text;
    }

    TQrWord doc;
    doc.height = 100;
    doc.fontSize = 40;
    doc.lineSpacing = 10;
    doc.ParseTags({"a<BR>b<BR>c"});
    std::vector<std::unique_ptr<TWdPage>> pages;
    doc.Layout(pages, 0, -1);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0]->GetChild(0)->Y(), 0);
    EXPECT_EQ(pages[0]->GetChild(1)->Y(), 50);
    EXPECT_EQ(pages[1]->GetChild(0)->Y(), 0);
    // Two rows of 40 with one spacing of 10 between them; no spacing counts after the last row.
    EXPECT_EQ(pages[0]->GetHeight(), 90);
    // Layout writes the width it found back into the document.
    EXPECT_EQ(doc.width, 40);  // automatic width: the widest row
}

TEST(TextLayout, TaggedTextLaysOutAsPredicted) {
    TaggedText text(120, 60,
                    "<DIV ALIGN=CENTER>タイトル</DIV><BR><FONT SIZE=24>大</FONT>きい<BR CLEAR>次のページ");
    EXPECT_EQ(test::Texts(text.pages), (PageTexts{{"タイトル|", "大きい|"}, {"次のページ"}}));
    const TWdGlyph& title = text.Row(0, 0);
    EXPECT_EQ(title.GetAlign(), kAlignCenter);
    // Four characters take 48 of 120, and half of the remaining 72 is 36. The row's width counts
    // from the left edge, so it is 36 + 48 = 84.
    EXPECT_EQ(title.GetChild(0)->X(), 36);
    EXPECT_EQ(title.GetWidth(), 84);
    const TWdGlyph& big = text.Row(0, 1);
    EXPECT_EQ(big.GetAlign(), kAlignLeft);
    EXPECT_EQ(big.Y(), 12);
    EXPECT_EQ(big.GetHeight(), 24);
    EXPECT_EQ(big.GetChild(0)->Y(), 0);
    EXPECT_EQ(big.GetChild(1)->X(), 24);
    // Characters of different size share their bottom edge: 24 - 12 = 12.
    EXPECT_EQ(big.GetChild(1)->Y(), 12);
    EXPECT_EQ(text.pages[0]->GetHeight(), 36);
    EXPECT_EQ(text.Row(1, 0).Y(), 0);
}

TEST(TextLayout, AlignmentAndIndent) {
    // INDENT takes effect where it stands, after "ab" at 24, and the next row opens with a blank
    // of that width. UNDENT comes before the break, so it frees the row of g and not its own.
    TaggedText right(100, 0, "<DIV ALIGN=RIGHT>abc</DIV><BR>ab<INDENT>cd<BR>ef<UNDENT><BR>g");
    EXPECT_EQ(right.Row(0, 0).GetChild(0)->X(), 64);
    const TWdGlyph& indented = right.Row(0, 2);
    EXPECT_EQ(indented.GetAlign(), kAlignLeft);
    ASSERT_EQ(indented.GetChildCount(), 4);
    EXPECT_EQ(indented.GetChild(0)->GetWidth(), 24);  // the indent blank
    EXPECT_EQ(indented.GetChild(1)->X(), 24);
    EXPECT_EQ(right.Row(0, 3).GetChild(0)->X(), 0);

    // Without a width nothing wraps, and right alignment ends at 0.
    TaggedText automatic(0, 0, "<DIV ALIGN=RIGHT>abc");
    // The right limit is 0 here, and the text of 36 is laid to end there.
    EXPECT_EQ(automatic.Row(0, 0).GetChild(0)->X(), -36);
}

TEST(TextLayout, RowBands) {
    TQrWord doc;
    TWdRow row(doc);
    TWdChar ch(doc);
    ch.SetBounds(0, 0, 10, 20);
    TWdImg centre(doc), top(doc), bottom(doc);
    centre.SetBounds(0, 0, 10, 40);
    centre.SetAlign(kAlignCenter);
    top.SetBounds(0, 0, 10, 30);
    top.SetAlign(kAlignTop);
    bottom.SetBounds(0, 0, 10, 35);
    bottom.SetAlign(kAlignBottom);
    for (TWdGlyph* g : std::initializer_list<TWdGlyph*>{&ch, &centre, &top, &bottom})
        row.AddChild(g);
    // The character sets a band of 20. The centred image sticks out by 10 on both sides, the top
    // one by 10 below and the bottom one by 15 above. The largest of each side count, so 15 + 20 +
    // 10 = 45.
    EXPECT_EQ(row.GetHeight(), 45);
    EXPECT_EQ(row.Above(), 15);
    EXPECT_EQ(row.Below(), 10);
    row.SetWidth(40);
    row.SetRightLimit(100);
    row.SetAlign(kAlignCenter);
    row.Arrange();
    EXPECT_EQ(row.GetHeight(), 45);
    // The four glyphs take 40 of 100, so they start at 30 and the last one at 60.
    EXPECT_EQ(ch.X(), 30);
    EXPECT_EQ(bottom.X(), 60);
    EXPECT_EQ(row.GetWidth(), 70);
    EXPECT_EQ(ch.Y(), 15);
    EXPECT_EQ(centre.Y(), 5);
    EXPECT_EQ(top.Y(), 15);
    EXPECT_EQ(bottom.Y(), 0);
    // The glyphs are locals declared after the row and are destroyed before it, so the row must
    // let go of them first.
    row.ClearChildren();
}

TEST(TextLayout, RangeOfTextPositions) {
    TQrWord doc;
    doc.ParseTags({"abcdef"});
    std::vector<std::unique_ptr<TWdPage>> pages;
    doc.Layout(pages, 2, 3);
    EXPECT_EQ(test::Texts(pages), (PageTexts{{"cd"}}));
    // Both ends of the range are included, and an end past the text is cut back. The new page is
    // added behind the old one, and glyph 2 still points to the first.
    doc.Layout(pages, 4, 99);
    EXPECT_EQ(test::Texts(pages), (PageTexts{{"cd"}, {"ef"}}));
    EXPECT_EQ(doc.GetGlyph(2)->GetPage(), pages[0].get());
}

// Pictures of the tests: a fixed size per file name, one frame each.
class FakeImageList : public ITextImageList {
public:
    static inline std::map<std::string, std::pair<int, int>> sizes;

    void LoadImage(const void*, const std::string& fileName) override {
        // The name must be in the map, as at() throws otherwise.
        const auto [w, h] = sizes.at(fileName);
        frame_.SetSize(w, h, 32);
    }
    int FrameCount() const override { return 1; }
    int FrameIndex() const override { return 0; }
    TCustomDIBX* FrameSurface(int index) override { return index == 0 ? &frame_ : nullptr; }
    TCustomDIBX* FrameMask(int) override { return nullptr; }
    bool Animate() override { return false; }
    void ReleaseSurfaces() override {}
    void RecreateSurfaces() override {}

private:
    TDIBX frame_;
};

class FloatLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The files written from this map need to exist but hold no real picture, since the sizes
        // come from the fake list.
        FakeImageList::sizes = {{"f.png", {30, 40}}, {"tall.png", {10, 60}}};
        for (const auto& [name, size] : FakeImageList::sizes)
            dir_.Write(name, "picture");
        CreateFileSystem();
        VrFileManager()->SetBaseDir(dir_.Path().string());
        TextImageListFactory() = [] { return std::make_unique<FakeImageList>(); };
        doc.height = 200;
    }
    void TearDown() override {
        // The factory is global, so the fake must not stay behind for other tests.
        TextImageListFactory() = nullptr;
        FreeFileSystem();
    }

    // Tagged text whose images with ALIGN=TOP become floats on the side given.
    void Lay(std::string_view text, uint8_t side = kAlignLeft) {
        // The parser gives images no left or right side, so ALIGN=TOP serves as a mark that is
        // replaced between parsing and layout.
        doc.ParseTags({Sj(text)});
        for (int i = 0; i < doc.GetGlyphCount(); ++i)
            if (doc.GetGlyph(i)->GetKind() == kGlyphKindImage && doc.GetGlyph(i)->GetAlign() == kAlignTop)
                doc.GetGlyph(i)->SetAlign(side);
        // Layout appends, so the pages of an earlier call have to go.
        pages.clear();
        doc.Layout(pages, 0, -1);
    }
    const TWdGlyph& Row(size_t page, int row) const { return *pages.at(page)->GetChild(row); }

    test::TempDir dir_;
    TQrWord doc;
    std::vector<std::unique_ptr<TWdPage>> pages;
};

TEST_F(FloatLayoutTest, FloatsNarrowTheRowsBesideThem) {
    doc.width = 100;
    Lay("<IMG SRC=f.png ALIGN=TOP>ab<BR>cd<BR>ef<BR>gh<BR>ij");
    EXPECT_EQ(test::Texts(pages), (PageTexts{{"ab|", "cd|", "ef|", "gh|", "ij"}}));
    const TWdGlyph& image = *Row(0, 0).GetChild(0);
    EXPECT_EQ(image.GetWidth(), 30);
    EXPECT_EQ(image.X(), 0);
    EXPECT_EQ(image.Y(), 0);
    EXPECT_EQ(Row(0, 0).GetHeight(), 12);  // the float does not widen its row
    EXPECT_EQ(Row(0, 0).GetChild(1)->X(), 30);
    // The float reaches down to 40. This row starts at 36 and is still narrowed; the next starts
    // at 48 and has the full width.
    EXPECT_EQ(Row(0, 3).Y(), 36);
    EXPECT_EQ(Row(0, 3).GetLeftLimit(), 30);
    EXPECT_EQ(Row(0, 4).GetLeftLimit(), 0);

    Lay("<IMG SRC=f.png ALIGN=TOP>ab", kAlignRight);
    EXPECT_EQ(Row(0, 0).GetChild(0)->X(), 70);
    EXPECT_EQ(Row(0, 0).GetRightLimit(), 70);
    EXPECT_EQ(Row(0, 0).GetChild(1)->X(), 0);
}

TEST_F(FloatLayoutTest, FloatClosesAnOpenRowWithoutLineSpacing) {
    doc.width = 100;
    doc.lineSpacing = 5;
    Lay("ab<IMG SRC=f.png ALIGN=TOP>c<BR>d");
    EXPECT_EQ(test::Texts(pages), (PageTexts{{"ab", "c|", "d"}}));
    // The float closes the row of "ab" after 12 with no spacing added, while the break after c
    // adds it: 12 + 12 + 5 = 29.
    EXPECT_EQ(Row(0, 1).Y(), 12);
    EXPECT_EQ(Row(0, 2).Y(), 29);
}

TEST_F(FloatLayoutTest, FloatThatDoesNotFitStartsANewPage) {
    doc.width = 100;
    doc.height = 50;
    // The image of 60 is higher than the page of 50, so moving it on cannot make it fit; at the
    // top of a page it is placed all the same.
    Lay("a<BR><IMG SRC=tall.png ALIGN=TOP>b");
    EXPECT_EQ(test::Texts(pages), (PageTexts{{"a|"}, {"b"}}));
    EXPECT_EQ(Row(1, 0).GetChild(0)->GetKind(), kGlyphKindImage);
}

TEST_F(FloatLayoutTest, FloatsOfOnePageDoNotNarrowTheNext) {
    doc.width = 100;
    doc.height = 50;
    doc.fontSize = 20;
    // Rows of 20 start at 0 and 20, and a third would end at 60 on a page of 50. The float must be
    // forgotten with its page, or z would start at 30.
    Lay("<IMG SRC=f.png ALIGN=TOP>x<BR>y<BR>z");
    EXPECT_EQ(test::Texts(pages), (PageTexts{{"x|", "y|"}, {"z"}}));
    EXPECT_EQ(Row(0, 1).GetLeftLimit(), 30);
    EXPECT_EQ(Row(1, 0).GetLeftLimit(), 0);
    EXPECT_EQ(Row(1, 0).GetChild(0)->X(), 0);
}

TEST_F(FloatLayoutTest, IndentBlankAloneDoesNotCloseTheRowForAFloat) {
    doc.width = 100;
    Lay("ab<INDENT>c<BR><IMG SRC=f.png ALIGN=TOP>d");
    EXPECT_EQ(test::Texts(pages), (PageTexts{{"abc|", "d"}}));
    const TWdGlyph& row = Row(0, 1);
    ASSERT_EQ(row.GetChildCount(), 3);
    EXPECT_EQ(row.GetChild(1)->GetKind(), kGlyphKindImage);
    EXPECT_EQ(row.GetLeftLimit(), 30);
    // The float takes 30 and the indent blank 24, so d starts at 54.
    EXPECT_EQ(row.GetChild(2)->X(), 54);
}

TEST_F(FloatLayoutTest, IndentBlankAloneTakesATooWideWord) {
    doc.width = 60;
    // The word needs 96 and has 36 left beside the blank. Moving it on would only meet the same
    // blank again, so a row holding nothing else takes it.
    Lay("ab<INDENT>c<BR>defghijk<BR>l");
    // The overflowing row has no room left even for the line break, which gets a row of its own.
    EXPECT_EQ(test::Texts(pages), (PageTexts{{"abc|", "defghijk", "|", "l"}}));
    EXPECT_EQ(Row(0, 1).GetChild(1)->X(), 24);
}

TEST_F(FloatLayoutTest, ImagesMeasureThroughTheirList) {
    doc.width = 100;
    Lay("a<IMG SRC=f.png ALIGN=CENTER><IMG SRC=missing.png>b");
    ASSERT_EQ(Row(0, 0).GetChildCount(), 4);
    const TWdGlyph& centre = *Row(0, 0).GetChild(1);
    const TWdGlyph& missing = *Row(0, 0).GetChild(2);
    EXPECT_TRUE(centre.IsAnimated());
    EXPECT_EQ(centre.GetWidth(), 30);
    EXPECT_EQ(missing.GetWidth(), 0);
    EXPECT_EQ(missing.GetHeight(), 0);
    EXPECT_FALSE(missing.IsAnimated());
    // The a takes 12, the picture 30 and the missing one nothing.
    EXPECT_EQ(Row(0, 0).GetChild(3)->X(), 42);
    // The centred picture of 40 sticks out of the text band of 12 by 14 above and below.
    EXPECT_EQ(Row(0, 0).GetHeight(), 12 + 2 * 14);

    // Without a factory an image must lay out with no width instead of failing.
    TextImageListFactory() = nullptr;
    Lay("<IMG SRC=f.png>");
    EXPECT_EQ(doc.GetGlyph(0)->GetWidth(), 0);
}

}  // namespace
}  // namespace kavo
