// Caption images measured and drawn through the process's glyph cache over the fake rasteriser.
#include "graphics/qr_label_list.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "files/error.h"
#include "graphics/font_pixel_manager.h"
#include "platform/text_encoding.h"
#include "surface_test_util.h"
#include "tests/support/fake_font_rasterizer.h"

namespace kavo {
namespace {

using platform::TFakeGlyph;
using test::MakeSurface;

// What DrawMaskColor leaves of a colour under full coverage on black, at the surface's depth.
uint32_t FullInk(int32_t bits, int32_t colour) {
    // The expected ink is drawn with the real blend, not written as a constant, so the tests hold
    // whatever rounding a depth brings. The colour has red in its lowest byte and is turned into a
    // pixel value for the surface first.
    auto s = MakeSurface(bits, 1, 1, 0);
    auto mask = MakeSurface(8, 1, 1, 255);
    s->DrawMaskColor(0, 0, *mask, mask->GetBoundsRect(), false, false,
                     static_cast<uint32_t>(s->ColorToPixel(colour)), 255);
    return s->GetPixel(0, 0);
}

// Copied into a vector because std::span has no equality operator for EXPECT_EQ to use.
std::vector<int32_t> Widths(const TQrLabelDIB& line) {
    const std::span<const int32_t> widths = line.CharWidths();
    return {widths.begin(), widths.end()};
}

// Puts a fake rasteriser behind the shared font manager, so widths and boxes are known exactly.
// The list holds only a plain pointer to the target; the fixture owns both, and list is declared
// last so that it is destroyed first.
class LabelList : public ::testing::Test {
protected:
    void SetUp() override {
        // Every character 6 wide with a 4 x 4 box at x 1; the font's text height is 16.
        fake.defaultGlyph = TFakeGlyph::Solid(4, 4, 1, 12, 6);
        FontPixelMan().SetRasterizer(&fake);
        list.Target = target.get();
        list.Colour = 0x0000FF;  // red
    }
    // The manager outlives each test, so it must let go of the fake before the fixture destroys
    // it.
    void TearDown() override { FontPixelMan().SetRasterizer(nullptr); }

    platform::TFakeFontRasterizer fake;
    std::unique_ptr<TDIBX> target = MakeSurface(32, 64, 32, 0);
    TQrLabelList list;
};

TEST_F(LabelList, Defaults) {
    TQrLabelList fresh;
    EXPECT_EQ(fresh.Face, platform::Utf8ToCp932("ＭＳ Ｐゴシック"));
    EXPECT_EQ(fresh.Size, 12);
    EXPECT_EQ(fresh.Colour, 0xFFFFFF);
    EXPECT_EQ(fresh.Quality, 3);
    EXPECT_EQ(fresh.Opacity, 255);
    EXPECT_EQ(fresh.GetItem(0), nullptr);
    EXPECT_EQ(fresh.GetMaxWidth(), 0);
}

TEST_F(LabelList, MeasureSizesLinesFromAbcWidths) {
    TQrLabelDIB& a = list.AddItem();
    TQrLabelDIB& b = list.AddItem();
    a.SetText("ab");
    // 0x82 0xA0 is one double-byte character in code page 932. The hex escape ends at z, which is
    // not a hex digit.
    b.SetText("a\x82\xA0z");  // a double-byte character counts once
    list.Measure();
    EXPECT_EQ(a.GetHeight(), 16);
    EXPECT_EQ(Widths(a), (std::vector<int32_t>{6, 6}));
    EXPECT_EQ(a.GetWidth(), 12);
    EXPECT_EQ(b.CharWidths().size(), 3u);
    EXPECT_EQ(b.GetWidth(), 18);
    EXPECT_EQ(list.GetMaxWidth(), 18);
    EXPECT_EQ(list.GetItem(1), &b);
    EXPECT_EQ(list.GetItem(2), nullptr);
    EXPECT_EQ(list.GetItem(-1), nullptr);
    // Asked of the font once per distinct character, the last ones of the lines included.
    EXPECT_EQ(fake.abcQueries, 4);

    list.Border = 1;
    list.Shadow = 2;
    list.Measure();
    // Each cell grows by the border on both sides and the shadow once: 6 + 2 x 1 + 2 = 10. The
    // height follows the same sum, 16 + 2 + 2 = 20.
    EXPECT_EQ(Widths(a), (std::vector<int32_t>{10, 10}));
    EXPECT_EQ(a.GetHeight(), 20);
}

TEST_F(LabelList, ASlantedLastCharacterKeepsRoomForItsOverhang) {
    TFakeGlyph slanted = TFakeGlyph::Solid(4, 4, 1, 12, 6);
    // The advance is 1 + 8 - 3 = 6, but the ink reaches 1 + 8 = 9. Inside a line the next
    // character may sit under the overhang; at the end nothing follows, so the last cell keeps all
    // 9.
    slanted.abc = platform::TAbcWidths{1, 8, -3};
    fake.glyphs['/'] = slanted;
    TQrLabelDIB& ending = list.AddItem();
    TQrLabelDIB& inside = list.AddItem();
    ending.SetText("a/");
    inside.SetText("/a");
    list.Measure();
    EXPECT_EQ(Widths(ending), (std::vector<int32_t>{6, 9}));
    EXPECT_EQ(Widths(inside), (std::vector<int32_t>{6, 6}));
}

TEST_F(LabelList, AnEmptyTextNeverRendersAndDrawsNothing) {
    TQrLabelDIB& line = list.AddItem();
    list.Measure();
    EXPECT_EQ(line.GetWidth(), 0);
    line.DrawTo(0, 0);
    // A draw that renders clears this flag; here it stays set, since a line of no width is left
    // before any rendering.
    EXPECT_TRUE(line.IsDirty());
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 64; ++x)
            ASSERT_EQ(target->GetPixel(x, y), 0u);
}

TEST_F(LabelList, PlainLinesDrawTheTextColourThroughTheirAlpha) {
    TQrLabelDIB& line = list.AddItem();
    line.SetText("ab");
    list.Measure();
    line.DrawTo(10, 5);
    EXPECT_FALSE(line.IsDirty());
    // Boxes at x 1..4 and 7..10 of the line, rows 0..3.
    const uint32_t red = FullInk(32, 0x0000FF);
    // Were the ink equal to the black background, the comparisons below would prove nothing.
    ASSERT_NE(red, 0u);
    for (int32_t x = 10; x < 22; ++x) {
        const int32_t c = x - 10;
        const bool inked = (c >= 1 && c < 5) || (c >= 7 && c < 11);
        EXPECT_EQ(target->GetPixel(x, 5), inked ? red : 0u) << x;
        // Row 9 is the first below the boxes, which start at 5 and are four rows high.
        EXPECT_EQ(target->GetPixel(x, 9), 0u) << x;
    }
    // Half opacity blends.
    list.Opacity = 128;
    // Without clearing, the half-opaque text would blend over the red already there and not over
    // black. Opacity needs no new Measure; the next draw uses it.
    target->Clear(0);
    line.DrawTo(10, 5);
    const uint32_t half = target->GetPixel(11, 5);
    EXPECT_GT(half, 0u);
    EXPECT_LT(half, red);
}

TEST_F(LabelList, BorderedLinesDrawTheirColourSurface) {
    list.Border = 1;
    list.BorderColour = 0x00FF00;
    TQrLabelDIB& line = list.AddItem();
    line.SetText("a");
    list.Measure();
    line.DrawTo(0, 0);
    // The cell is 8 wide: the 4-pixel box is centred 1 further right by its ABC widths, behind its
    // origin 1 and the border 1, so it covers x 3..6 and y 1..4, ringed by the border.
    EXPECT_EQ(target->GetPixel(3, 1), static_cast<uint32_t>(target->ColorToPixel(0x0000FF)));
    EXPECT_EQ(target->GetPixel(6, 4), static_cast<uint32_t>(target->ColorToPixel(0x0000FF)));
    EXPECT_EQ(target->GetPixel(2, 1), static_cast<uint32_t>(target->ColorToPixel(0x00FF00)));
    EXPECT_EQ(target->GetPixel(7, 5), static_cast<uint32_t>(target->ColorToPixel(0x00FF00)));
    // The ring spans x 2 to 7 and y 0 to 5, so these two points lie just outside it, one on the
    // left and one on the right.
    EXPECT_EQ(target->GetPixel(1, 1), 0u);
    EXPECT_EQ(target->GetPixel(8, 5), 0u);
}

TEST_F(LabelList, AnotherDepthRendersAgainOnTheNextDraw) {
    TQrLabelDIB& line = list.AddItem();
    line.SetText("a");
    list.Measure();
    line.DrawTo(0, 0);
    EXPECT_EQ(line.ColourSurface().GetBitCount(), 32);
    auto target16 = MakeSurface(16, 32, 32, 0);
    list.Target = target16.get();
    // Changing the target does not mark the line dirty. The draw itself has to notice that the
    // rendered surface is 32-bit and the target 16-bit, and render again.
    EXPECT_FALSE(line.IsDirty());
    line.DrawTo(0, 0);
    EXPECT_EQ(line.ColourSurface().GetBitCount(), 16);
    EXPECT_EQ(target16->GetPixel(1, 0), FullInk(16, 0x0000FF));

    // Setting the text it already has keeps the rendering; only a different text discards it.
    line.SetText("a");
    EXPECT_FALSE(line.IsDirty());
    line.SetText("b");
    EXPECT_TRUE(line.IsDirty());
    list.SetFontSize(20);
    line.DrawTo(0, 0);
    EXPECT_FALSE(line.IsDirty());
    list.Invalidate();
    EXPECT_TRUE(line.IsDirty());
}

TEST_F(LabelList, MeasureWithoutMetricsRaises) {
    list.AddItem().SetText("a");
    fake.failMetrics = true;
    EXPECT_THROW(list.Measure(), EKavoError);
}

TEST_F(LabelList, HugeSizesAreBoundedBeforeAnythingIsAllocated) {
    TQrLabelDIB& line = list.AddItem();
    line.SetText("a");
    list.Size = 1 << 30;
    list.Measure();
    // The height asked of the font is cut to the limit. The fake reports a text height of 16
    // whatever the size, hence the surface height below.
    EXPECT_EQ(fake.created.back().Height, platform::kMaxFontHeight);
    line.DrawTo(0, 0);
    EXPECT_EQ(line.ColourSurface().GetHeight(), 16);
    list.Border = INT32_MAX;
    list.Measure();  // widths clamp rather than wrap
    EXPECT_GT(line.GetWidth(), 0);
}

}  // namespace
}  // namespace kavo
