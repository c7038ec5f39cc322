// The glyph cache and glyph painting, driven by the fake rasteriser so that every level and pixel is
// known; a few cases use the real fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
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

const std::string kGothic = platform::Utf8ToCp932("ＭＳ ゴシック");

// The cache over a fake whose font has the ascent 12.
class GlyphCache : public ::testing::Test {
protected:
    platform::TFakeFontRasterizer fake;
    TFontPixelManager cache{&fake};

    TFontPixel& Glyph(uint16_t code, int32_t height = 16, uint8_t style = 0) {
        return cache.GetGlyph(code, kGothic, height, style);
    }
    static std::vector<uint32_t> CoverageRow(TFontPixel& glyph, int32_t y = 0) {
        std::vector<uint32_t> row;
        for (int32_t x = 0; x < glyph.GetWidth(); ++x)
            row.push_back(glyph.Coverage().GetPixel(x, y));
        return row;
    }
};

TEST_F(GlyphCache, RawLevelsMapThroughTheQualitysTable) {
    TFakeGlyph ramp = TFakeGlyph::Solid(65, 1, 0, 12, 65);
    for (int i = 0; i <= 64; ++i)
        ramp.levels[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    fake.glyphs[0x41] = ramp;
    struct {
        int32_t quality;
        std::vector<std::pair<int, uint32_t>> levelToCoverage;
    } cases[] = {
        {3, {{0, 0}, {1, 18}, {7, 36}, {8, 55}, {24, 119}, {32, 143}, {40, 183}, {63, 252}, {64, 255}}},
        {2, {{0, 0}, {4, 43}, {28, 115}, {32, 159}, {60, 243}, {64, 255}}},  // raw = level / 4
        {1, {{0, 0}, {15, 0}, {16, 79}, {32, 127}, {48, 207}, {64, 255}}},   // raw = level / 16
        {0, {{0, 0}, {31, 0}, {32, 255}, {64, 255}}},                        // a set bit is 255
    };
    for (const auto& c : cases) {
        cache.SetQuality(c.quality);
        TFontPixel& glyph = Glyph(0x41);
        ASSERT_EQ(glyph.GetWidth(), 65);
        const std::vector<uint32_t> row = CoverageRow(glyph);
        for (auto [level, coverage] : c.levelToCoverage)
            EXPECT_EQ(row[static_cast<size_t>(level)], coverage)
                << "quality " << c.quality << " level " << level;
        for (size_t i = 1; i < row.size(); ++i)
            EXPECT_LE(row[i - 1], row[i]);
    }
    EXPECT_EQ(cache.GetCount(), 4u);  // one entry per quality
}

TEST_F(GlyphCache, GlyphMetricsPlaceTheBlackBox) {
    fake.glyphs[0x41] = TFakeGlyph::Solid(3, 4, 2, 9, 8);
    fake.glyphs[0x42] = TFakeGlyph::Solid(5, 2, -1, 14, 3);  // left of the pen, above the ascent
    TFontPixel& a = Glyph(0x41, 16, kGlyphUnderline | kGlyphStrikeOut);
    EXPECT_EQ(a.GetWidth(), 3);
    EXPECT_EQ(a.GetHeight(), 4);
    EXPECT_EQ(a.OriginX, 2);
    EXPECT_EQ(a.OriginY, 12 - 9);
    EXPECT_EQ(a.RightRest, 8 - 3 - 2);
    EXPECT_EQ(a.Underline, 1);
    EXPECT_EQ(a.StrikeTop, 12 - 5);
    EXPECT_EQ(a.StrikeSize, 1);
    TFontPixel& b = Glyph(0x42);
    EXPECT_EQ(b.OriginX, 0);
    EXPECT_EQ(b.OriginY, 0);
    EXPECT_EQ(b.RightRest, 0);
    EXPECT_EQ(b.Underline, 0);
    EXPECT_EQ(b.StrikeSize, 0);
    EXPECT_EQ(cache.GetAscent(), 12);
}

TEST_F(GlyphCache, ABlankKeepsItsOnePixelAndRestsItsTextWidth) {
    fake.glyphs[0x20] = TFakeGlyph::Blank(5);
    fake.glyphs[0x8140] = TFakeGlyph::Blank(11);
    TFontPixel& space = Glyph(0x20);
    EXPECT_EQ(space.GetWidth(), 1);
    EXPECT_EQ(space.GetHeight(), 1);
    EXPECT_EQ(space.Coverage().GetPixel(0, 0), 0u);
    EXPECT_EQ(space.RightRest, 5);
    EXPECT_EQ(Glyph(0x8140).RightRest, 11);  // both bytes measured as one character
}

TEST_F(GlyphCache, TheLeastRecentlyUsedGlyphGoesFirst) {
    for (uint16_t code = 1; code <= 256; ++code)
        Glyph(code);
    EXPECT_EQ(cache.GetCount(), 256u);
    Glyph(1);  // used again: now the most recent
    Glyph(257);
    EXPECT_EQ(cache.GetCount(), 256u);
    EXPECT_NE(cache.FindGlyph(1, kGothic, 16, 0, 3), nullptr);
    EXPECT_EQ(cache.FindGlyph(2, kGothic, 16, 0, 3), nullptr);
    EXPECT_NE(cache.FindGlyph(257, kGothic, 16, 0, 3), nullptr);
    // 1 and 257 share a bucket; both stay found after the eviction from it.
    Glyph(513);
    EXPECT_EQ(cache.FindGlyph(3, kGothic, 16, 0, 3), nullptr);
    EXPECT_NE(cache.FindGlyph(513, kGothic, 16, 0, 3), nullptr);
}

TEST_F(GlyphCache, KeysAndFontChanges) {
    TFontPixel& first = Glyph(0x41);
    EXPECT_EQ(&Glyph(0x41), &first);
    EXPECT_EQ(fake.created.size(), 1u);
    Glyph(0x42);  // same font: not made again
    EXPECT_EQ(fake.created.size(), 1u);
    Glyph(0x41, 20);
    Glyph(0x41, 20, kGlyphBold | kGlyphItalic);
    EXPECT_EQ(fake.created.size(), 3u);
    EXPECT_EQ(fake.created.back().Height, 20);
    EXPECT_EQ(fake.created.back().Weight, 700);
    EXPECT_EQ(fake.created.back().Italic, 1);
    EXPECT_EQ(fake.created[0].Weight, 400);
    // Faces compare exactly.
    EXPECT_EQ(cache.FindGlyph(0x41, kGothic, 16, 0, 3), &first);
    EXPECT_EQ(cache.FindGlyph(0x41, "x" + kGothic, 16, 0, 3), nullptr);
    EXPECT_EQ(cache.FindGlyph(0x41, kGothic, 16, 0, 2), nullptr);
}

TEST_F(GlyphCache, AnUnknownFaceRendersInGothicUnderItsOwnName) {
    TFontPixel& glyph = cache.GetGlyph(0x41, "Nowhere", 16, 0);
    ASSERT_EQ(fake.created.size(), 1u);
    EXPECT_EQ(std::string(fake.created[0].FaceName), kGothic);
    EXPECT_EQ(glyph.GetFace(), "Nowhere");
    EXPECT_EQ(cache.FindGlyph(0x41, "Nowhere", 16, 0, 3), &glyph);
    EXPECT_EQ(cache.FindGlyph(0x41, kGothic, 16, 0, 3), nullptr);
}

TEST_F(GlyphCache, MissingMetricsRaiseAndLeaveTheGlyphUnrendered) {
    fake.failMetrics = true;
    try {
        Glyph(0x41);
        FAIL() << "no exception";
    } catch (const EKavoError& e) {
        EXPECT_STREQ(e.what(), "Error:GetOutlineTextMetrics");
    }
    fake.failMetrics = false;
    TFontPixel& glyph = Glyph(0x41);  // found in the cache as it was left
    EXPECT_EQ(glyph.GetWidth(), 1);
    EXPECT_EQ(glyph.Coverage().GetPixel(0, 0), 0u);
    EXPECT_EQ(Glyph(0x42).GetWidth(), 2);  // the next new glyph makes the font again
}

TEST_F(GlyphCache, AFailedGreyFormatFallsBackToMonochromeForGood) {
    fake.glyphs[0x41] = TFakeGlyph::Solid(2, 1, 0, 12, 2, 40);
    fake.failingFormats = {platform::TGlyphFormat::Gray8};
    TFontPixel& glyph = Glyph(0x41);
    EXPECT_EQ(glyph.GetQuality(), 3);  // keyed as asked
    EXPECT_EQ(CoverageRow(glyph), (std::vector<uint32_t>{255, 255}));
    EXPECT_EQ(cache.GetQuality(), 0);
    cache.SetQuality(3);
    EXPECT_EQ(cache.GetQuality(), 0);

    fake.failingFormats.push_back(platform::TGlyphFormat::Mono);
    TFontPixel& none = Glyph(0x42);
    EXPECT_EQ(none.GetWidth(), 1);
    EXPECT_EQ(none.Coverage().GetPixel(0, 0), 0u);
    EXPECT_EQ(none.OriginY, 0);
}

TEST_F(GlyphCache, AShortBitmapIsNeverReadPastItsEnd) {
    fake.glyphs[0x41] = TFakeGlyph::Solid(4, 4, 0, 12, 4);
    fake.shortBy = 6;  // 16 bytes needed, 10 given: rows 0 and 1 only
    TFontPixel& glyph = Glyph(0x41);
    ASSERT_EQ(glyph.GetHeight(), 4);
    EXPECT_EQ(CoverageRow(glyph, 0), (std::vector<uint32_t>{255, 255, 255, 255}));
    EXPECT_EQ(CoverageRow(glyph, 1), (std::vector<uint32_t>{255, 255, 255, 255}));
    EXPECT_EQ(CoverageRow(glyph, 2), (std::vector<uint32_t>{0, 0, 0, 0}));
    EXPECT_EQ(CoverageRow(glyph, 3), (std::vector<uint32_t>{0, 0, 0, 0}));

    cache.SetQuality(0);  // monochrome rows are 4 bytes: 16 needed, 10 given
    TFontPixel& mono = Glyph(0x41);
    EXPECT_EQ(CoverageRow(mono, 1), (std::vector<uint32_t>{255, 255, 255, 255}));
    EXPECT_EQ(CoverageRow(mono, 2), (std::vector<uint32_t>{0, 0, 0, 0}));
}

TEST_F(GlyphCache, FontHeightsAreBoundedBeforeRendering) {
    for (int32_t height : {1 << 30, -(1 << 30), INT32_MIN}) {
        TFontPixel& glyph = Glyph(0x41, height);
        EXPECT_EQ(std::abs(glyph.GetFontHeight()), platform::kMaxFontHeight);
        EXPECT_EQ(std::abs(fake.created.back().Height), platform::kMaxFontHeight);
    }
}

// Painting. Surfaces are 32-bit native 0x00RRGGBB; the fake's ascent is 12, so a glyph with origin y 12
// starts at the cell top.
constexpr uint32_t kBack = 0x00000000;
constexpr uint32_t kText = 0x00FF8040;
constexpr uint32_t kBorder = 0x00204060;
constexpr uint32_t kShadow = 0x00102030;

uint32_t Mix(uint32_t c, uint32_t d, uint32_t w) {
    uint32_t out = 0;
    for (uint32_t mask : {0xFF0000u, 0xFF00u, 0xFFu})
        out |= (((c & mask) * w + (d & mask) * (255 - w)) >> 8) & mask;
    return out;
}

class GlyphDraw : public GlyphCache {
protected:
    std::unique_ptr<TDIBX> colour = MakeSurface(32, 16, 16, kBack);
    std::unique_ptr<TDIBX> alpha = MakeSurface(8, 16, 16, 0);
    TRect covered;

    // Draws code in the cell with the given border and shadow.
    void Draw(uint16_t code, TRect cell, int32_t border, int32_t shadow, bool first = true, bool last = true,
              uint8_t style = 0) {
        Glyph(code, 16, style)
            .Draw(*colour, *alpha, cell, border, shadow, first, last, kText, kBorder, kShadow, covered);
    }
    uint32_t C(int32_t x, int32_t y) { return colour->GetPixel(x, y); }
    uint32_t A(int32_t x, int32_t y) { return alpha->GetPixel(x, y); }
};

TEST_F(GlyphDraw, PlainTextPaintsSolidColourAndTheLargerCoverage) {
    TFakeGlyph g = TFakeGlyph::Solid(2, 2, 1, 10, 5);
    g.levels = {64, 32, 64, 0};  // coverage 255, 143, 255, 0
    fake.glyphs[0x41] = g;
    alpha->SetPixel(3, 3, 200);
    Draw(0x41, Bounds(1, 1, 5, 8), 0, 0);
    EXPECT_EQ(covered, Bounds(2, 3, 2, 2));  // origin x 1, origin y 12 - 10
    EXPECT_EQ(C(2, 3), kText);
    EXPECT_EQ(C(3, 3), kText);
    EXPECT_EQ(C(2, 4), kText);
    EXPECT_EQ(C(3, 4), kBack);
    EXPECT_EQ(A(2, 3), 255u);
    EXPECT_EQ(A(3, 3), 200u);
    EXPECT_EQ(A(2, 4), 255u);
    EXPECT_EQ(A(3, 4), 0u);
    EXPECT_EQ(C(1, 3), kBack);
    EXPECT_EQ(A(4, 3), 0u);
}

TEST_F(GlyphDraw, PlainLinesGoToAlphaOnly) {
    fake.glyphs[0x41] = TFakeGlyph::Solid(1, 1, 0, 12, 4);
    Draw(0x41, Bounds(2, 0, 4, 10), 0, 0, true, true, kGlyphUnderline | kGlyphStrikeOut);
    for (int32_t x = 0; x < 16; ++x) {
        const bool inCell = x >= 2 && x < 6;
        EXPECT_EQ(A(x, 9), inCell ? 255u : 0u) << x;  // underline: the cell's last row
        EXPECT_EQ(A(x, 7), inCell ? 255u : 0u) << x;  // strike-out: 12 - 5
        EXPECT_EQ(A(x, 8), 0u);
        EXPECT_EQ(C(x, 9), kBack);
        EXPECT_EQ(C(x, 7), kBack);
    }
    EXPECT_EQ(covered, MakeRect(2, 0, 6, 10));
}

TEST_F(GlyphDraw, ShadowWithoutBorderIsACopyUnderThePaintedGlyph) {
    TFakeGlyph g = TFakeGlyph::Solid(2, 2, 0, 12, 2);
    g.levels = {64, 0, 0, 32};  // 255 top left, 143 bottom right
    fake.glyphs[0x41] = g;
    Draw(0x41, Bounds(0, 0, 2, 16), 0, 1);
    EXPECT_EQ(covered, Bounds(0, 0, 3, 3));
    EXPECT_EQ(C(0, 0), kText);
    EXPECT_EQ(A(0, 0), 255u);
    // The shadow's full pixel lies under the glyph's partial one, blended over it by PaintOver.
    EXPECT_EQ(C(1, 1), Mix(kText, kShadow, 143));
    EXPECT_EQ(C(1, 1), 0x00955538u);
    EXPECT_EQ(A(1, 1), 255u);
    EXPECT_EQ(C(2, 2), kShadow);
    EXPECT_EQ(A(2, 2), 143u);  // copied coverage
    EXPECT_EQ(C(1, 0), kBack);
}

TEST_F(GlyphDraw, PaintOverAccumulatesAlpha) {
    TFakeGlyph g = TFakeGlyph::Solid(1, 1, 0, 12, 1, 32);  // coverage 143
    fake.glyphs[0x41] = g;
    colour->SetPixel(0, 0, 0x00000000);
    alpha->SetPixel(0, 0, 100);
    Draw(0x41, Bounds(0, 0, 1, 16), 0, 2);  // no border: the main glyph goes through PaintOver
    const uint32_t a = 100 + 143 * (255 - 100) / 255;
    EXPECT_EQ(A(0, 0), a);
    EXPECT_EQ(C(0, 0), Mix(kText, 0, 143 * 255 / a));
}

TEST_F(GlyphDraw, BorderRingsTheGlyphAndMixesPartialCoverage) {
    fake.glyphs[0x41] = TFakeGlyph::Solid(1, 1, 0, 12, 1);
    fake.glyphs[0x42] = TFakeGlyph::Solid(1, 1, 0, 12, 1, 32);
    Draw(0x41, Bounds(0, 0, 1, 16), 1, 0);
    EXPECT_EQ(covered, Bounds(0, 0, 3, 3));
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x) {
            EXPECT_EQ(C(x, y), x == 1 && y == 1 ? kText : kBorder) << x << "," << y;
            EXPECT_EQ(A(x, y), 255u);
        }
    EXPECT_EQ(A(3, 1), 0u);

    Draw(0x42, Bounds(8, 0, 1, 16), 1, 0);
    EXPECT_EQ(C(9, 1), Mix(kText, kBorder, 143));
    EXPECT_EQ(A(9, 1), 255u);  // marked opaque under the glyph
    EXPECT_EQ(C(8, 0), Mix(kBorder, kBack, 255));
    EXPECT_EQ(A(8, 0), 143u);
}

TEST_F(GlyphDraw, BorderedShadowIsDrawnFirstAndOverpainted) {
    fake.glyphs[0x41] = TFakeGlyph::Solid(3, 3, 0, 12, 3);
    colour = MakeSurface(32, 20, 20, kBack);
    alpha = MakeSurface(8, 20, 20, 0);
    Draw(0x41, Bounds(0, 0, 3, 16), 2, 3);
    EXPECT_EQ(covered, Bounds(0, 0, 3 + 7, 3 + 7));
    EXPECT_EQ(C(3, 3), kText);    // glyph at (2, 2)..(4, 4)
    EXPECT_EQ(C(0, 0), kBorder);  // its border starts at the cell corner
    EXPECT_EQ(C(6, 6), kBorder);  // the border over the shadow
    EXPECT_EQ(C(7, 7), kShadow);  // the shadow beyond
    EXPECT_EQ(C(9, 9), kShadow);
    EXPECT_EQ(C(9, 2), kBack);
    EXPECT_EQ(A(9, 9), 255u);
    EXPECT_EQ(A(10, 10), 0u);
    EXPECT_EQ(C(10, 10), kBack);
}

TEST_F(GlyphDraw, UnderlineWithShadowStopsAndStartsByTheShadow) {
    fake.metrics.UnderscoreSize = 2;
    fake.glyphs[0x41] = TFakeGlyph::Solid(1, 1, 0, 12, 8);
    Draw(0x41, Bounds(0, 0, 8, 10), 0, 3, true, true, kGlyphUnderline);
    for (int32_t x = 0; x < 8; ++x) {
        EXPECT_EQ(C(x, 5), x < 5 ? kText : kBack) << x;  // rows 10 - 3 - 2 .. 10 - 3
        EXPECT_EQ(C(x, 6), x < 5 ? kText : kBack) << x;
        EXPECT_EQ(C(x, 8), x >= 3 ? kShadow : kBack) << x;  // rows 10 - 2 .. 10
        EXPECT_EQ(C(x, 9), x >= 3 ? kShadow : kBack) << x;
        EXPECT_EQ(C(x, 7), kBack);
    }
    EXPECT_EQ(A(4, 5), 255u);
    EXPECT_EQ(A(7, 9), 255u);

    // Inside a run (neither first nor last) the lines span the whole cell.
    colour = MakeSurface(32, 16, 16, kBack);
    Draw(0x41, Bounds(0, 0, 8, 10), 0, 3, false, false, kGlyphUnderline);
    EXPECT_EQ(C(7, 5), kText);
    EXPECT_EQ(C(0, 8), kShadow);
}

TEST_F(GlyphDraw, BorderedStrikeOutHasBorderStrips) {
    fake.glyphs[0x20] = TFakeGlyph::Blank(6);
    Draw(0x20, Bounds(0, 0, 6, 16), 1, 0, true, true, kGlyphStrikeOut);
    // Strike top 7, size 1: border row 7, text row 8 (below the border), border row 9.
    EXPECT_EQ(C(2, 7), kBorder);
    EXPECT_EQ(C(2, 8), kText);
    EXPECT_EQ(C(2, 9), kBorder);
    EXPECT_EQ(C(2, 10), kBack);
    EXPECT_EQ(A(5, 8), 255u);
    EXPECT_EQ(A(6, 8), 0u);
}

TEST_F(GlyphDraw, ABlankPaintsNothingButCoversItsBox) {
    fake.glyphs[0x20] = TFakeGlyph::Blank(5);
    Draw(0x20, Bounds(4, 4, 5, 8), 2, 3);
    EXPECT_EQ(covered, Bounds(4, 4, 1 + 4 + 3, 1 + 4 + 3));
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            ASSERT_EQ(C(x, y), kBack);
            ASSERT_EQ(A(x, y), 0u);
        }
}

TEST_F(GlyphDraw, OnlyPixelsInsideTheClipChange) {
    fake.glyphs[0x41] = TFakeGlyph::Solid(4, 4, 0, 12, 4);
    const TRect clip = MakeRect(2, 2, 16, 16);
    colour->SetClipRect(clip);
    alpha->SetClipRect(clip);
    for (int32_t border : {0, 1}) {
        colour->Clear(kBack);
        alpha->Clear(0);
        Draw(0x41, Bounds(0, 0, 4, 16), border, 1);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                const bool inside = PointInRect({x, y}, clip);
                if (!inside) {
                    EXPECT_EQ(C(x, y), kBack) << border << ":" << x << "," << y;
                    EXPECT_EQ(A(x, y), 0u) << border << ":" << x << "," << y;
                }
            }
        EXPECT_NE(C(2, 2), kBack);
        EXPECT_EQ(A(3, 3), 255u);
    }
}

TEST_F(GlyphDraw, NarrowGlyphsAreCentredByTheirAbcWidths) {
    struct {
        platform::TAbcWidths abc;
        int32_t left;  // of the glyph box in a 16-pixel cell at 0
    } cases[] = {
        {{1, 4, 1}, 1 + 5},   // round((1 + 2) * 12 / 6) = 6, less origin 1
        {{0, 2, 2}, 1 + 2},   // 1 * 12 / 4 = 3 exactly
        {{2, 4, -2}, 1 + 5},  // a + c = 0: 12 div 2
        {{-3, 2, 1}, 1 + 5},  // a + b + c = 0 would divide by zero: 12 div 2 as well
        {{5, 0, 19}, 1 + 1},  // round(5 * 12 / 24 = 2.5) = 2, halves to even
        {{0, 3, 9}, 1 + 0},   // b div 2 is 1: 1 * 12 / 12 = 1
    };
    for (const auto& c : cases) {
        TFakeGlyph g = TFakeGlyph::Solid(4, 2, 1, 12, 6);
        g.abc = c.abc;
        fake.glyphs[0x41] = g;
        cache.SetRasterizer(&fake);  // the glyph is rendered again with the new widths
        Draw(0x41, Bounds(0, 0, 16, 16), 0, 0);
        EXPECT_EQ(covered.Left, c.left) << c.abc.A << " " << c.abc.B << " " << c.abc.C;
    }
    // A glyph that fills its cell is not moved, whatever its widths.
    TFakeGlyph wide = TFakeGlyph::Solid(14, 2, 1, 12, 16);
    wide.abc = platform::TAbcWidths{-3, 2, 1};
    fake.glyphs[0x42] = wide;
    Draw(0x42, Bounds(0, 0, 16, 16), 0, 0);
    EXPECT_EQ(covered.Left, 1);
}

TEST_F(GlyphDraw, SixteenBitSurfacesMixOnTheirOwnChannels) {
    fake.glyphs[0x41] = TFakeGlyph::Solid(1, 1, 0, 12, 1, 32);  // coverage 143
    colour = MakeSurface(16, 4, 4, 0);
    const uint32_t text = colour->GetRedMask(), border = colour->GetGreenMask();
    TFontPixel& glyph = Glyph(0x41);
    glyph.Draw(*colour, *alpha, Bounds(0, 0, 1, 16), 1, 0, true, true, text, border, 0, covered);
    EXPECT_EQ(C(1, 1), ((text * 143) >> 8 & text) | ((border * 112) >> 8 & border));
    EXPECT_NE(C(1, 1) & text, 0u);
    // Other depths are left unchanged; alpha is still written.
    colour = MakeSurface(24, 4, 4, 0x123456);
    alpha->Clear(0);
    glyph.Draw(*colour, *alpha, Bounds(0, 0, 1, 16), 0, 0, true, true, text, border, 0, covered);
    EXPECT_EQ(C(0, 0), 0x123456u);
    EXPECT_EQ(A(0, 0), 143u);
}

// Covered pixels take the text colour and bare ones keep theirs, on rows long enough for the vector
// steps (4 pixels of 32 bits, 8 of 16) and their remainders, where a step holds both or neither.
TEST_F(GlyphDraw, SolidTextCoversExactlyTheCoveredPixelsOnEveryRowLength) {
    uint16_t code = 0x41;  // a code of its own for each glyph, as the cache keeps them
    for (int32_t bits : {32, 16})
        for (int32_t width : {3, 4, 9, 13, 17}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << width << " wide");
            ++code;
            TFakeGlyph g = TFakeGlyph::Solid(width, 3, 0, 12, width);
            for (size_t i = 0; i < g.levels.size(); ++i)
                g.levels[i] = (i % 7 == 0 || i % 5 == 3 || (i / 8) % 3 == 1) ? 0 : 64;
            fake.glyphs[code] = g;
            colour = MakeSurface(bits, 24, 16, 0);
            for (int32_t y = 0; y < 16; ++y)
                for (int32_t x = 0; x < 24; ++x)
                    colour->SetPixel(x, y, static_cast<uint32_t>(x * 16 + y) & 0x7FFF);
            const uint32_t text = colour->GetRedMask();
            Glyph(code).Draw(*colour, *alpha, Bounds(1, 0, width, 16), 0, 0, true, true, text, 0, 0, covered);
            ASSERT_EQ(covered.Right - covered.Left, width);
            for (int32_t y = 0; y < 16; ++y)
                for (int32_t x = 0; x < 24; ++x) {
                    const int32_t gx = x - covered.Left, gy = y - covered.Top;
                    const bool inside = gx >= 0 && gx < width && gy >= 0 && gy < 3;
                    const bool on = inside && g.levels[static_cast<size_t>(gy * width + gx)] != 0;
                    EXPECT_EQ(C(x, y), on ? text : static_cast<uint32_t>(x * 16 + y) & 0x7FFF)
                        << x << "," << y;
                }
        }
}

// Plain text into 32 bits: covered pixels take the text colour and the alpha the larger coverage, on
// every row length the steps of 16 and 4 pixels and a row's last four leave, cut by either edge of the
// surface; every pixel outside the glyph's box keeps its value.
TEST_F(GlyphDraw, PlainTextInThirtyTwoBitsOnEveryRowLengthAndCut) {
    constexpr int32_t kW = 48, kH = 6;
    uint16_t code = 0x100;  // a code of its own for each glyph, as the cache keeps them
    for (int32_t width : {1, 3, 4, 5, 7, 8, 15, 16, 17, 19, 20, 31, 32, 33, 36})
        for (int32_t left : {2, -3, kW - width + 3}) {
            SCOPED_TRACE(testing::Message() << width << " wide at " << left);
            TFakeGlyph g = TFakeGlyph::Solid(width, 3, 0, 12, width);
            for (size_t i = 0; i < g.levels.size(); ++i)
                g.levels[i] = static_cast<uint8_t>(i % 5 == 2 || i % 11 == 7 ? 0 : (i * 23) % 65);
            fake.glyphs[++code] = g;
            colour = MakeSurface(32, kW, kH);
            alpha = MakeSurface(8, kW, kH);
            auto colourAt = [](int32_t x, int32_t y) {
                return static_cast<uint32_t>(x * 0x10203 + y * 0x5000);
            };
            auto alphaAt = [](int32_t x, int32_t y) {
                return static_cast<uint32_t>((x * 37 + y * 91) % 256);
            };
            for (int32_t y = 0; y < kH; ++y)
                for (int32_t x = 0; x < kW; ++x) {
                    colour->SetPixel(x, y, colourAt(x, y));
                    alpha->SetPixel(x, y, alphaAt(x, y));
                }
            TFontPixel& glyph = Glyph(code);
            glyph.Draw(*colour, *alpha, MakeRect(left, 0, left + width, 16), 0, 0, true, true, kText, 0, 0,
                       covered);
            ASSERT_EQ(covered, MakeRect(left, 0, left + width, 3));
            for (int32_t y = 0; y < kH; ++y)
                for (int32_t x = 0; x < kW; ++x) {
                    const int32_t gx = x - left;
                    const uint32_t m = gx >= 0 && gx < width && y < 3 ? glyph.Coverage().GetPixel(gx, y) : 0;
                    EXPECT_EQ(C(x, y), m != 0 ? kText : colourAt(x, y)) << x << "," << y;
                    EXPECT_EQ(A(x, y), std::max(m, alphaAt(x, y))) << x << "," << y;
                }
        }
}

// A surface whose image was made smaller behind its back is not painted: neither the colour nor the
// alpha surface is written past its image.
TEST_F(GlyphDraw, SurfacesShrunkBehindTheirBackAreLeftAlone) {
    fake.glyphs[0x41] = TFakeGlyph::Solid(8, 8, 0, 12, 8);
    colour->Image().SetSize(2, 2, 32);
    alpha->Image().SetSize(2, 2, 8);
    Draw(0x41, Bounds(4, 4, 8, 16), 0, 0);
    EXPECT_EQ(colour->Image().GetPixel(1, 1), 0u);
    EXPECT_EQ(alpha->Image().GetPixel(1, 1), 0u);
}

// The centring of a narrow glyph follows the cell it is drawn in, however often the glyph is drawn.
TEST_F(GlyphDraw, CentringFollowsEachCellWidth) {
    TFakeGlyph g = TFakeGlyph::Solid(4, 2, 1, 12, 6);
    g.abc = platform::TAbcWidths{1, 4, 1};
    fake.glyphs[0x41] = g;
    // (cell width, left of the box): round((1 + 2) * g / 6) less the origin 1 where the room
    // g = min(cell, 16) - 4 exceeds the glyph's own 2 columns of space.
    for (auto [cell, left] : {std::pair{16, 6}, {10, 3}, {6, 1}, {16, 6}, {10, 3}}) {
        Draw(0x41, Bounds(0, 0, cell, 16), 0, 0);
        EXPECT_EQ(covered.Left, left) << cell;
    }
}

TEST_F(GlyphDraw, HugeBordersAndCellsStayBoundedByTheSurface) {
    fake.glyphs[0x41] = TFakeGlyph::Solid(2, 2, 0, 12, 2);
    Draw(0x41, Bounds(0, 0, 2, 16), 100000, 0);  // only the offsets that reach the surface are walked
    EXPECT_EQ(C(0, 0), kBorder);                 // the border reaches back over the whole surface
    EXPECT_EQ(C(15, 15), kBorder);
    Draw(0x41, MakeRect(INT32_MAX - 1, INT32_MAX - 1, INT32_MAX, INT32_MAX), INT32_MAX, INT32_MAX);
    Draw(0x41, MakeRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), -5, -7);
}

// Real fonts: a kana and a kanji through the system rasteriser.
TEST(GlyphCacheRealFonts, KanaAndKanjiRender) {
    TFontPixelManager cache;
    for (uint16_t code : {uint16_t{0x82A0}, uint16_t{0x8ABF}}) {
        TFontPixel& glyph = cache.GetGlyph(code, kGothic, 24, 0);
        EXPECT_GT(glyph.GetWidth(), 10);
        EXPECT_GT(glyph.GetHeight(), 10);
        EXPECT_LE(glyph.OriginY + glyph.GetHeight(), 24);
        EXPECT_GT(glyph.Advance(), 20);
        int full = 0;
        for (int32_t y = 0; y < glyph.GetHeight(); ++y)
            for (int32_t x = 0; x < glyph.GetWidth(); ++x)
                full += glyph.Coverage().GetPixel(x, y) == 255;
        EXPECT_GT(full, 10);
        auto colour = MakeSurface(32, 30, 30, 0);
        auto alpha = MakeSurface(8, 30, 30, 0);
        TRect covered;
        glyph.Draw(*colour, *alpha, Bounds(2, 2, 24, 24), 1, 1, true, true, 0xFFFFFF, 0x0000FF, 0x333333,
                   covered);
        EXPECT_EQ(covered.Width(), glyph.GetWidth() + 3);
        EXPECT_EQ(alpha->GetPixel(covered.Left + 1 + glyph.GetWidth() / 2,
                                  covered.Top + 1 + glyph.GetHeight() / 2) > 0,
                  true);
    }
    EXPECT_EQ(cache.GetAscent() > 15 && cache.GetAscent() < 24, true);
}

}  // namespace
}  // namespace kavo
