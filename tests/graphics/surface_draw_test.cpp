// Fills and straight draws: the documented numbers at each bit count, on the vector path and on the
// per-pixel path, and where the two paths are meant to differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <random>
#include <vector>

#include "graphics/pixel_rows_ref.h"
#include "tests/graphics/surface_test_util.h"

namespace kavo {
namespace {

using test::MakeRow;
using test::MakeSurface;
using test::RowOf;
using test::ScopedMMX;
using V = std::vector<uint32_t>;

// 32-bit channels in all three colour bytes.
constexpr uint32_t Grey(uint32_t c) {
    return c * 0x010101;
}

class BothPaths : public ::testing::TestWithParam<bool> {
protected:
    bool Vector() const { return GetParam(); }
    ScopedMMX mmx_{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Paths, BothPaths, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Vector" : "PerPixel"; });

// ---- fills

struct FillCase {
    int bits;
    uint32_t pixel;
    uint32_t colour;
    int op;  // 0 alpha at 255, 1 add, 2 sub, 3 alpha at 128
    uint32_t expected;
};

TEST_P(BothPaths, FillsGiveTheChannelResults) {
    const FillCase cases[] = {
        {16, 0x0000, 0xF800, 0, 0xF000},  // opacity 255 is not an exact copy
        {16, 0xF800, 0xF800, 0, 0xF800},  // a pixel equal to the colour stays
        {15, 0x0000, 0x7C00, 0, 0x7800},
        {24, 0x000000, 0xFF0000, 0, 0xFE0000},
        {32, 0x000000, 0xFF0000, 0, 0xFE0000},
        {16, 0x0010, 0x001F, 1, 0x001F},  // saturates at the channel mask
        {15, 0x7000, 0x0C00, 1, 0x7C00},
        {32, Grey(240), Grey(32), 1, Grey(255)},
        {24, Grey(240), Grey(32), 1, Grey(255)},
        {32, Grey(64), Grey(128), 2, 0},  // stops at 0
        {24, Grey(64), Grey(128), 2, 0},
        {16, 0x8410, 0x0841, 2, 0x7BCF},
        {32, Grey(100), Grey(200), 3, Grey(149)},
        {16, 0x0000, 0xFFFF, 3, 0x7BEF},
        {8, 100, 200, 3, 149},  // indices blend through the 8-8-8 record's blue mask
    };
    for (const FillCase& c : cases) {
        auto s = MakeSurface(c.bits, 3, 2, c.pixel);
        const TRect r{0, 0, 3, 2};
        switch (c.op) {
            case 0:
                s->FillRectAlpha(r, c.colour, 255);
                break;
            case 1:
                s->FillRectAdd(r, c.colour);
                break;
            case 2:
                s->FillRectSub(r, c.colour);
                break;
            case 3:
                s->FillRectAlpha(r, c.colour, 128);
                break;
        }
        EXPECT_EQ(RowOf(*s, 1), V(3, c.expected))
            << "bits " << c.bits << " op " << c.op << " pixel " << c.pixel;
    }
}

TEST_P(BothPaths, TopByteOf32BitPixelsDependsOnThePath) {
    auto s = MakeSurface(32, 1, 1, 0x80000000 | Grey(100));
    s->FillRectAlpha({0, 0, 1, 1}, 0x40000000 | Grey(200), 128);
    // The vector path blends the top byte like a channel, the per-pixel path clears it.
    EXPECT_EQ(s->GetPixel(0, 0), (Vector() ? 0x5F000000u : 0u) | Grey(149));
    s->FillRectAdd({0, 0, 1, 1}, 0x10000000);
    EXPECT_EQ(s->GetPixel(0, 0) >> 24, Vector() ? 0x6Fu : 0u);
}

TEST_P(BothPaths, FillRectStoresTheValueAtEachWidthAndClips) {
    for (int bits : {8, 15, 16, 24, 32}) {
        auto s = MakeSurface(bits, 5, 3, 0);
        s->SetClipRect({1, 0, 4, 2});
        s->FillRect({-10, -10, 100, 100}, 0x12345678);
        const uint32_t v = bits == 8 ? 0x78 : bits <= 16 ? 0x5678 : bits == 24 ? 0x345678 : 0x12345678;
        EXPECT_EQ(RowOf(*s, 0), V({0, v, v, v, 0})) << bits;
        EXPECT_EQ(RowOf(*s, 2), V(5, 0)) << bits;
    }
}

TEST_P(BothPaths, FillAlphaAtOpacityZeroOrBelowDrawsNothing) {
    auto s = MakeSurface(32, 2, 1, Grey(10));
    s->FillRectAlpha({0, 0, 2, 1}, Grey(200), 0);
    s->FillRectAlpha({0, 0, 2, 1}, Grey(200), -5);
    EXPECT_EQ(RowOf(*s), V(2, Grey(10)));
    // Opacities above 255 count as 255.
    s->FillRectAlpha({0, 0, 2, 1}, Grey(255), 1000);
    EXPECT_EQ(RowOf(*s), V(2, Grey((10 * 0 + 255 * 255) >> 8)));
}

TEST(SurfaceFrames, BandsAndTheirOverlap) {
    auto s = MakeSurface(32, 12, 12, 0);
    s->FrameRect({1, 1, 11, 11}, 2, 7);
    EXPECT_EQ(RowOf(*s, 1), V({0, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 0}));
    EXPECT_EQ(RowOf(*s, 5), V({0, 7, 7, 0, 0, 0, 0, 0, 0, 7, 7, 0}));
    EXPECT_EQ(RowOf(*s, 10), V({0, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 0}));
    // Width 6 on a height of 10: only the two horizontal bands, overlapping on rows 4 and 5.
    auto t = MakeSurface(32, 10, 10, 0);
    t->FrameRectAdd({0, 0, 10, 10}, 6, Grey(16));
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(t->GetPixel(0, y), Grey(y == 4 || y == 5 ? 32 : 16)) << y;
    auto u = MakeSurface(32, 10, 10, 0);
    u->FrameRectAlpha({0, 0, 10, 10}, 6, Grey(255), 0);
    EXPECT_EQ(RowOf(*u, 5), V(10, 0));
}

TEST(SurfaceClear, BaseHonoursTheClipWhileTheMemorySurfaceClearsEverything) {
    auto s = MakeSurface(32, 4, 2, 0);
    s->SetClipRect({1, 0, 3, 1});
    s->TCustomDIBX::Clear(9);
    EXPECT_EQ(RowOf(*s, 0), V({0, 9, 9, 0}));
    EXPECT_EQ(RowOf(*s, 1), V(4, 0));
    s->Clear(5);
    EXPECT_EQ(RowOf(*s, 0), V(4, 5));
    EXPECT_EQ(RowOf(*s, 1), V(4, 5));
}

// ---- Draw

TEST(SurfaceDraw, FlipsAndClipAtEveryBitCount) {
    for (int bits : {8, 15, 16, 24, 32}) {
        auto src = MakeRow(bits, {1, 2, 3});  // A B C
        auto dst = MakeSurface(bits, 5, 1, 0);
        dst->Draw(1, 0, *src, {0, 0, 3, 1}, false, true, false);
        EXPECT_EQ(RowOf(*dst), V({0, 3, 2, 1, 0})) << bits;
        // One pixel left of the clip rect: B A from the clip's left edge.
        dst->Clear(0);
        dst->SetClipRect({2, 0, 5, 1});
        dst->Draw(1, 0, *src, {0, 0, 3, 1}, false, true, false);
        EXPECT_EQ(RowOf(*dst), V({0, 0, 2, 1, 0})) << bits;
        dst->ResetClip();
        // Flip-vertical reads the rows from the bottom up.
        auto col = MakeSurface(bits, 1, 3);
        for (int y = 0; y < 3; ++y)
            col->SetPixel(0, y, 10 + y);
        auto out = MakeSurface(bits, 1, 3);
        out->Draw(0, 0, *col, {0, 0, 1, 3}, false, false, true);
        EXPECT_EQ(V({out->GetPixel(0, 0), out->GetPixel(0, 1), out->GetPixel(0, 2)}), V({12, 11, 10}))
            << bits;
    }
}

TEST(SurfaceDraw, KeyIsComparedAtThePixelWidth) {
    struct Case {
        int bits;
        int32_t key;
        uint32_t pixel;
        bool skipped;
    };
    const Case cases[] = {
        {8, -1, 255, true},         {8, 0x1FF, 255, true},
        {8, -1, 254, false},        {16, -1, 0xFFFF, true},
        {15, 0x10005, 5, true},     {16, 5, 6, false},
        {24, -1, 0xFFFFFF, false},  {24, 0x123456, 0x123456, true},
        {32, -1, 0xFFFFFFFF, true}, {32, -1, 0x00FFFFFF, false},
        {32, 7, 7, true},
    };
    for (const Case& c : cases) {
        auto src = MakeRow(c.bits, {1, c.pixel, 2});
        src->ColorKey = c.key;
        auto dst = MakeSurface(c.bits, 3, 1, 9);
        dst->Draw(0, 0, *src, {0, 0, 3, 1}, true, false, false);
        EXPECT_EQ(RowOf(*dst), V({1, c.skipped ? 9 : c.pixel, 2})) << c.bits << " key " << c.key;
        // Without use-key everything is copied.
        dst->Draw(0, 0, *src, {0, 0, 3, 1}, false, false, false);
        EXPECT_EQ(dst->GetPixel(1, 0), c.pixel);
    }
    // A keyed 24-bit pixel leaves all three destination bytes as they were.
    auto src = MakeRow(24, {0x010203, 0x00FF00, 0x040506});
    src->ColorKey = 0x00FF00;
    auto dst = MakeRow(24, {0xAAAAAA, 0xABCDEF, 0xBBBBBB});
    dst->Draw(0, 0, *src, {0, 0, 3, 1}, true, true, false);
    EXPECT_EQ(RowOf(*dst), V({0x040506, 0xABCDEF, 0x010203}));
}

TEST(SurfaceDraw, OneAndFourBitSurfacesAreNotDrawn) {
    for (int bits : {1, 4}) {
        auto src = MakeRow(bits, {1, 1});
        auto dst = MakeSurface(bits, 2, 1, 0);
        dst->Draw(0, 0, *src, {0, 0, 2, 1}, false, false, false);
        dst->FillRect({0, 0, 2, 1}, 1);
        EXPECT_EQ(RowOf(*dst), V(2, 0)) << bits;
    }
}

// ---- blends

TEST_P(BothPaths, DrawAlphaBlendsAndLeavesEqualPixels) {
    // (100 x 127 + 200 x 128) >> 8 = 149
    auto src32 = MakeRow(32, {Grey(200), Grey(50)});
    auto dst32 = MakeRow(32, {Grey(100), Grey(50)});
    dst32->DrawAlpha(0, 0, *src32, {0, 0, 2, 1}, false, false, false, 128);
    EXPECT_EQ(RowOf(*dst32), V({Grey(149), Grey(50)}));

    auto src16 = MakeRow(16, {(20u << 11) | (40u << 5) | 20u, 0x1234});
    auto dst16 = MakeRow(16, {(10u << 11) | (20u << 5) | 10u, 0x1234});
    dst16->DrawAlpha(0, 0, *src16, {0, 0, 2, 1}, false, false, false, 128);
    // (10 x 127 + 20 x 128) >> 8 = 14, (20 x 127 + 40 x 128) >> 8 = 29
    EXPECT_EQ(RowOf(*dst16), V({(14u << 11) | (29u << 5) | 14u, 0x1234}));

    // Opacity 255 is still a blend.
    auto src15 = MakeRow(15, {0x7FFF});
    auto dst15 = MakeRow(15, {0});
    dst15->DrawAlpha(0, 0, *src15, {0, 0, 1, 1}, false, false, false, 255);
    EXPECT_EQ(dst15->GetPixel(0, 0), (30u << 10) | (30u << 5) | 30u);
}

TEST(SurfaceDrawPaths, DrawAlphaKeyOn32BitsDependsOnPathAndFlag) {
    for (bool vector : {true, false}) {
        ScopedMMX mmx(vector);
        for (bool useKey : {true, false}) {
            auto src = MakeRow(32, {Grey(200)});
            src->ColorKey = static_cast<int32_t>(Grey(200));
            auto dst = MakeRow(32, {Grey(100)});
            dst->DrawAlpha(0, 0, *src, {0, 0, 1, 1}, useKey, false, false, 128);
            const bool skipped = !vector || useKey;
            EXPECT_EQ(dst->GetPixel(0, 0), skipped ? Grey(100) : Grey(149)) << vector << useKey;
        }
        // 15/16 and 24 bits leave the key out whatever the flag says.
        for (int bits : {16, 24}) {
            auto src = MakeRow(bits, {0x0841});
            src->ColorKey = 0x0841;
            auto dst = MakeRow(bits, {0});
            dst->DrawAlpha(0, 0, *src, {0, 0, 1, 1}, false, false, false, 128);
            EXPECT_EQ(dst->GetPixel(0, 0), 0u) << bits;
        }
    }
}

TEST_P(BothPaths, DrawMaskWeightsAndTheEqualPixelDifference) {
    auto src = MakeRow(32, {Grey(200), Grey(200), Grey(200), Grey(100)});
    auto dst = MakeRow(32, {Grey(100), Grey(100), Grey(100), Grey(100)});
    auto mask = MakeRow(8, {0, 255, 128, 128});
    dst->DrawMask(0, 0, *src, {0, 0, 4, 1}, false, false, *mask);
    // The vector path leaves a destination equal to the source; the per-pixel path blends it.
    const uint32_t equal = Vector() ? Grey(100) : Grey((100 * 127 + 100 * 128) >> 8);
    EXPECT_EQ(RowOf(*dst), V({Grey(100), Grey(200), Grey(149), equal}));

    auto src16 = MakeRow(16, {0xFFFF, 0x0841});
    auto dst16 = MakeRow(16, {0x0000, 0x0841});
    auto mask2 = MakeRow(8, {128, 128});
    dst16->DrawMask(0, 0, *src16, {0, 0, 2, 1}, false, false, *mask2);
    EXPECT_EQ(dst16->GetPixel(0, 0), 0x7BEFu);
    EXPECT_EQ(dst16->GetPixel(1, 0), Vector() ? 0x0841u : 0x0020u);  // per channel (c x 255) >> 8
}

TEST_P(BothPaths, MaskMustBeEightBit) {
    for (int bits : {4, 32}) {
        auto src = MakeRow(32, {Grey(200)});
        auto dst = MakeRow(32, {Grey(100)});
        auto mask = MakeRow(bits, {255});
        dst->DrawMask(0, 0, *src, {0, 0, 1, 1}, false, false, *mask);
        dst->DrawMaskAlpha(0, 0, *src, {0, 0, 1, 1}, false, false, *mask, 255);
        dst->DrawAddMask(0, 0, *src, {0, 0, 1, 1}, false, false, *mask, 255);
        dst->DrawMaskColor(0, 0, *mask, {0, 0, 1, 1}, false, false, Grey(255), 255);
        EXPECT_EQ(dst->GetPixel(0, 0), Grey(100)) << bits;
    }
}

TEST_P(BothPaths, DrawMaskAlphaWeightAtFullMask) {
    auto src = MakeRow(32, {Grey(255), Grey(255)});
    auto dst = MakeRow(32, {0, 0});
    auto mask = MakeRow(8, {255, 0});
    dst->DrawMaskAlpha(0, 0, *src, {0, 0, 2, 1}, false, false, *mask, 128);
    // 32-bit vector: weight = opacity (128); otherwise (255 x 128) >> 8 = 127.
    EXPECT_EQ(RowOf(*dst), V({Grey(Vector() ? 127 : 126), 0}));

    auto src16 = MakeRow(16, {0xFFFF});
    auto dst16 = MakeRow(16, {0});
    auto mask16 = MakeRow(8, {255});
    dst16->DrawMaskAlpha(0, 0, *src16, {0, 0, 1, 1}, false, false, *mask16, 128);
    EXPECT_EQ(dst16->GetPixel(0, 0), (15u << 11) | (31u << 5) | 15u);  // weight 127 on both paths
}

TEST_P(BothPaths, DrawAddScalesAndSaturates) {
    auto src = MakeRow(32, {Grey(100), Grey(100), Grey(7)});
    src->ColorKey = static_cast<int32_t>(Grey(7));
    auto dst = MakeRow(32, {Grey(220), Grey(10), Grey(10)});
    dst->DrawAdd(0, 0, *src, {0, 0, 3, 1}, false, false, false, 128);
    EXPECT_EQ(RowOf(*dst), V({Grey(255), Grey(60), Grey(10)}));  // the key is skipped, flag or not

    // Indexed destinations add the indices; the factor only decides whether anything is drawn.
    auto src8 = MakeRow(8, {200, 1});
    auto dst8 = MakeRow(8, {100, 2});
    dst8->DrawAdd(0, 0, *src8, {0, 0, 2, 1}, false, false, false, 1);
    EXPECT_EQ(RowOf(*dst8), V({255, 3}));
    dst8->DrawAdd(0, 0, *src8, {0, 0, 2, 1}, false, false, false, 0);
    EXPECT_EQ(RowOf(*dst8), V({255, 3}));

    auto src16 = MakeRow(16, {0xFFFF});
    auto dst16 = MakeRow(16, {0x0801});
    dst16->DrawAdd(0, 0, *src16, {0, 0, 1, 1}, false, false, false, 128);
    EXPECT_EQ(dst16->GetPixel(0, 0), 0x0801u + 0x7BEFu);
}

TEST_P(BothPaths, DrawAddMaskWeights) {
    auto src = MakeRow(32, {Grey(200), Grey(200), Grey(200)});
    auto dst = MakeRow(32, {0, 0, 0});
    auto mask = MakeRow(8, {255, 128, 0});
    dst->DrawAddMask(0, 0, *src, {0, 0, 3, 1}, false, false, *mask, 128);
    // m = 255: 32-bit vector uses the factor (200 x 128 >> 8 = 100), else (255 x 128) >> 8 = 127 -> 99.
    // m = 128: w = 64 -> 50.
    EXPECT_EQ(RowOf(*dst), V({Grey(Vector() ? 100 : 99), Grey(50), 0}));
}

TEST_P(BothPaths, DrawMaskColorWeights) {
    auto mask = MakeRow(8, {128, 255, 0});
    {
        auto dst = MakeRow(32, {0, 0, 0});
        dst->DrawMaskColor(0, 0, *mask, {0, 0, 3, 1}, false, false, Grey(255), 255);
        // Opacity 255: the vector path weighs by m; the per-pixel path by (m x 255) >> 8.
        EXPECT_EQ(RowOf(*dst), V({Grey(Vector() ? 127 : 126), Grey(Vector() ? 254 : 253), 0}));
    }
    {
        auto dst = MakeRow(32, {0, 0, 0});
        dst->DrawMaskColor(0, 0, *mask, {0, 0, 3, 1}, false, false, Grey(255), 128);
        // Opacity 128 at m = 255: 32-bit vector weight 128, otherwise 127.
        EXPECT_EQ(RowOf(*dst), V({Grey(63), Grey(Vector() ? 127 : 126), 0}));
    }
    {
        auto dst = MakeRow(16, {0, 0xFFFF, 0});
        dst->DrawMaskColor(0, 0, *mask, {0, 0, 3, 1}, false, false, 0xFFFF, 128);
        // 16 bits: weight 127 at m = 255 on both paths; a pixel equal to the colour stays on the vector path.
        EXPECT_EQ(dst->GetPixel(0, 0), (7u << 11) | (15u << 5) | 7u);
        EXPECT_EQ(dst->GetPixel(1, 0), Vector() ? 0xFFFFu : (30u << 11) | (62u << 5) | 30u);
    }
}

TEST_P(BothPaths, DrawMaskColorNeedsTheWholeSourceRectInsideTheMask) {
    auto mask = MakeRow(8, {255, 255});
    auto dst = MakeRow(32, {0, 0, 0});
    dst->DrawMaskColor(0, 0, *mask, {0, 0, 3, 1}, false, false, Grey(200), 255);
    EXPECT_EQ(RowOf(*dst), V(3, 0));
    // Clipping happens first: the part cut away by the clip rect may lie outside the mask.
    dst->SetClipRect({0, 0, 2, 1});
    dst->DrawMaskColor(0, 0, *mask, {0, 0, 3, 1}, false, false, Grey(200), 255);
    EXPECT_EQ(dst->GetPixel(0, 0), Vector() ? Grey(199) : Grey(198));
}

TEST_P(BothPaths, MaskIsReadWithTheSourceCoordinatesUnderFlips) {
    auto src = MakeRow(32, {Grey(10), Grey(20), Grey(30)});
    auto mask = MakeRow(8, {255, 0, 255});
    auto dst = MakeRow(32, {0, 0, 0, 0});
    dst->DrawMask(1, 0, *src, {1, 0, 3, 1}, true, false, *mask);  // source B C, flipped: C B
    EXPECT_EQ(RowOf(*dst), V({0, Grey(30), 0, 0}));
}

// Screen-sized blocks (800 x 120 at 32 bits, beyond a level-2 cache), drawn from another surface under a
// clip and the flips: every pixel from its place in the source.
TEST_P(BothPaths, LargeDrawsTakeEachPixelFromItsPlace) {
    const int32_t w = 800, h = 120;
    auto src = MakeSurface(32, w, h);
    auto mask = MakeSurface(8, w, h);
    std::mt19937 rng(3);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            src->SetPixel(x, y, rng() & 0xFFFFFF);
            mask->SetPixel(x, y, rng() % 3 == 0 ? 0 : rng() % 2 ? 255 : rng() & 0xFF);
        }
    for (bool flipV : {false, true}) {
        auto dst = MakeSurface(32, w, h, 0x123456);
        dst->SetClipRect({3, 2, w - 1, h - 5});
        dst->Draw(1, -4, *src, {0, 0, w, h}, false, false, flipV);
        auto masked = MakeSurface(32, w, h, 0x123456);
        masked->DrawMask(0, 0, *src, {0, 0, w, h}, false, flipV, *mask);
        auto coloured = MakeSurface(32, w, h, 0x123456);
        coloured->DrawMaskColor(0, 0, *mask, {0, 0, w, h}, false, flipV, 0x4080C0, 255);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const bool inside = x >= 3 && x < w - 1 && y >= 2 && y < h - 5;
                const int32_t sy = flipV ? h - 1 - (y + 4) : y + 4;
                ASSERT_EQ(dst->GetPixel(x, y), inside ? src->GetPixel(x - 1, sy) : 0x123456u)
                    << x << "," << y << " flipV " << flipV;
                const int32_t my = flipV ? h - 1 - y : y;
                const uint32_t m = mask->GetPixel(x, my), s = src->GetPixel(x, my);
                const uint32_t want = m == 0     ? 0x123456u
                                      : m == 255 ? s
                                                 : rows_ref::BlendBytes(0x123456, s, m);
                ASSERT_EQ(masked->GetPixel(x, y), want) << x << "," << y << " flipV " << flipV;
                // At full strength the vector path weighs by the mask value, the per-pixel one by (m × 255)
                // >> 8.
                const uint32_t weight = Vector() ? m : (m * 255) >> 8;
                ASSERT_EQ(coloured->GetPixel(x, y),
                          m == 0 ? 0x123456u : rows_ref::BlendBytes(0x123456, 0x4080C0, weight))
                    << x << "," << y << " flipV " << flipV;
            }
    }
}

// A draw onto itself goes top to bottom: moved down a row, each row takes the row above as already
// drawn, so the top row runs down the whole area; a row moved along itself is moved as memmove does.
TEST_P(BothPaths, DrawOntoItselfGoesTopToBottom) {
    std::mt19937 rng(5);
    for (int32_t w : {5, 800}) {
        const int32_t h = 120;
        auto s = MakeSurface(32, w, h);
        std::vector<V> want(h, V(w));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                want[y][x] = rng() & 0xFFFFFF;
                s->SetPixel(x, y, want[y][x]);
            }
        auto t = MakeSurface(32, w, h);
        t->Draw(0, 0, *s, {0, 0, w, h}, false, false, false);
        s->Draw(1, 1, *s, {0, 0, w - 1, h - 1}, false, false, false);
        t->DrawAlpha(0, 1, *t, {0, 0, w, h - 1}, false, false, false, 100);
        std::vector<V> blended = want;
        for (int32_t y = 1; y < h; ++y) {
            V above = want[y - 1];
            std::copy(above.begin(), above.end() - 1, want[y].begin() + 1);
            for (int32_t x = 0; x < w; ++x)
                if (blended[y][x] != blended[y - 1][x])
                    blended[y][x] = rows_ref::BlendBytes(blended[y][x], blended[y - 1][x], 100);
        }
        for (int32_t y = 0; y < h; ++y) {
            ASSERT_EQ(RowOf(*s, y), want[y]) << "Draw, w " << w << " row " << y;
            ASSERT_EQ(RowOf(*t, y), blended[y]) << "DrawAlpha, w " << w << " row " << y;
        }
    }
}

// A draw onto itself takes each source pixel as the pixels before it have left it (the destination is
// written left to right, top to bottom), on the vector rows as on the per-pixel path: moved along its
// row by less than a vector or by more, either way, mirrored, or moved down a row. Held to the same draw
// made one pixel at a time in that order.
TEST_P(BothPaths, DrawOntoItselfReadsEachSourcePixelAsTheDrawLeftIt) {
    using Draw = std::function<void(TCustomDIBX&, int32_t, int32_t, const TRect&, bool, TCustomDIBX&)>;
    const std::vector<std::pair<const char*, Draw>> draws = {
        {"Draw keyed", [](TCustomDIBX& t, int32_t x, int32_t y, const TRect& s, bool fh,
                          TCustomDIBX&) { t.Draw(x, y, t, s, true, fh, false); }},
        {"DrawAlpha", [](TCustomDIBX& t, int32_t x, int32_t y, const TRect& s, bool fh,
                         TCustomDIBX&) { t.DrawAlpha(x, y, t, s, false, fh, false, 100); }},
        {"DrawAlpha keyed", [](TCustomDIBX& t, int32_t x, int32_t y, const TRect& s, bool fh,
                               TCustomDIBX&) { t.DrawAlpha(x, y, t, s, true, fh, false, 255); }},
        {"DrawMask", [](TCustomDIBX& t, int32_t x, int32_t y, const TRect& s, bool fh,
                        TCustomDIBX& m) { t.DrawMask(x, y, t, s, fh, false, m); }},
        {"DrawMaskAlpha", [](TCustomDIBX& t, int32_t x, int32_t y, const TRect& s, bool fh,
                             TCustomDIBX& m) { t.DrawMaskAlpha(x, y, t, s, fh, false, m, 200); }},
        {"DrawAdd", [](TCustomDIBX& t, int32_t x, int32_t y, const TRect& s, bool fh,
                       TCustomDIBX&) { t.DrawAdd(x, y, t, s, false, fh, false, 150); }},
        {"DrawAddMask", [](TCustomDIBX& t, int32_t x, int32_t y, const TRect& s, bool fh,
                           TCustomDIBX& m) { t.DrawAddMask(x, y, t, s, fh, false, m, 180); }},
    };
    struct Move {
        int32_t dx, dy;
    };
    std::vector<Move> moves;
    for (int32_t dx = 0; dx <= 9; ++dx)
        moves.push_back({dx, 0});
    moves.push_back({-3, 0});
    moves.push_back({0, 1});
    moves.push_back({2, 1});
    const int32_t w = 52, h = 3, left = 4, span = 36;
    std::mt19937 rng(11);
    for (int bits : {32, 24, 16, 8}) {
        const uint32_t full = bits == 32 ? 0xFFFFFFFFu : bits == 24 ? 0xFFFFFFu : bits == 8 ? 0xFFu : 0xFFFFu;
        for (const auto& [name, draw] : draws) {
            for (const Move& move : moves) {
                for (bool flipH : {false, true}) {
                    // Few distinct values, so that equal pixels and the key meet often.
                    uint32_t palette[4];
                    for (uint32_t& v : palette)
                        v = static_cast<uint32_t>(rng()) & full;
                    auto got = MakeSurface(bits, w, h), want = MakeSurface(bits, w, h);
                    auto mask = MakeSurface(8, w, h);
                    for (int32_t y = 0; y < h; ++y)
                        for (int32_t x = 0; x < w; ++x) {
                            const uint32_t v = palette[rng() % 4];
                            got->SetPixel(x, y, v);
                            want->SetPixel(x, y, v);
                            const uint32_t r = rng() % 4;
                            mask->SetPixel(x, y,
                                           r == 0   ? 0
                                           : r == 1 ? 255
                                                    : static_cast<uint32_t>(rng() & 0xFF));
                        }
                    got->ColorKey = want->ColorKey = static_cast<int32_t>(palette[0]);
                    const TRect s{left, 0, left + span, h - move.dy};
                    const int32_t x = left + move.dx;
                    draw(*got, x, move.dy, s, flipH, *mask);
                    for (int32_t j = 0; j < s.Bottom; ++j)
                        for (int32_t i = 0; i < span; ++i) {
                            const int32_t sx = flipH ? s.Right - 1 - i : s.Left + i;
                            draw(*want, x + i, move.dy + j, {sx, j, sx + 1, j + 1}, false, *mask);
                        }
                    for (int32_t y = 0; y < h; ++y)
                        ASSERT_EQ(RowOf(*got, y), RowOf(*want, y))
                            << name << ", " << bits << " bits, moved " << move.dx << "," << move.dy
                            << (flipH ? " mirrored" : "") << ", row " << y;
                }
            }
        }
    }
}

// ---- Assign

TEST(SurfaceAssign, SmallerSourceLandsAtTheOrigin) {
    auto src = MakeSurface(32, 2, 2, 5);
    auto dst = MakeSurface(32, 3, 3, 1);
    dst->Assign(*src);
    EXPECT_EQ(dst->GetWidth(), 3);
    EXPECT_EQ(RowOf(*dst, 0), V({5, 5, 1}));
    EXPECT_EQ(RowOf(*dst, 2), V({1, 1, 1}));
    // Equal size and pitch: one block copy, whatever the clip rect.
    auto same = MakeSurface(32, 3, 3, 8);
    dst->SetClipRect({0, 0, 1, 1});
    dst->Assign(*same);
    EXPECT_EQ(RowOf(*dst, 2), V(3, 8));
}

// ---- hardening

TEST_P(BothPaths, NoRectangleReachesOutsideASurface) {
    auto src = MakeSurface(32, 4, 4, Grey(200));
    auto mask = MakeSurface(8, 2, 2, 255);
    auto dst = MakeSurface(32, 6, 6, 0);
    // A clip rect larger than the surface is cut to it.
    dst->SetClipRect({-50, -50, 500, 500});
    dst->FillRect({-100, -100, 100, 100}, 1);
    EXPECT_EQ(dst->GetPixel(5, 5), 1u);
    // A source rect beyond the source draws only the part that exists, in register.
    dst->Clear(0);
    dst->Draw(0, 0, *src, {-2, -2, 10, 10}, false, false, false);
    EXPECT_EQ(dst->GetPixel(1, 1), 0u);
    EXPECT_EQ(dst->GetPixel(2, 2), Grey(200));
    EXPECT_EQ(dst->GetPixel(5, 5), Grey(200));
    // A mask smaller than the source limits the masked draws to the mask.
    dst->Clear(0);
    dst->DrawMask(0, 0, *src, {0, 0, 4, 4}, false, false, *mask);
    EXPECT_EQ(dst->GetPixel(1, 1), Grey(200));
    EXPECT_EQ(dst->GetPixel(2, 2), 0u);
    // Positions at the ends of the int32 range.
    for (int32_t x : {INT32_MAX, INT32_MAX - 2, INT32_MIN, INT32_MIN + 1}) {
        dst->Draw(x, x, *src, {0, 0, 4, 4}, false, true, true);
        dst->DrawAlpha(x, 0, *src, {INT32_MIN, 0, INT32_MAX, 4}, true, false, false, 100);
        dst->FillRectAlpha({x, x, INT32_MAX, INT32_MAX}, 1, 100);
        dst->FrameRect({x, x, INT32_MAX, INT32_MAX}, INT32_MAX, 1);
    }
    // A source of another pixel size is not drawn.
    auto src16 = MakeSurface(16, 4, 4, 0xFFFF);
    dst->Clear(0);
    dst->Draw(0, 0, *src16, {0, 0, 4, 4}, false, false, false);
    dst->DrawAlpha(0, 0, *src16, {0, 0, 4, 4}, false, false, false, 128);
    EXPECT_EQ(dst->GetPixel(0, 0), 0u);
}

TEST_P(BothPaths, ClipRectOutsideTheSurfaceDrawsNothing) {
    auto dst = MakeSurface(32, 4, 4, 0);
    auto src = MakeSurface(32, 4, 4, 9);
    dst->SetClipRect({10, 10, 20, 20});
    dst->FillRect({0, 0, 4, 4}, 1);
    dst->Draw(0, 0, *src, {0, 0, 4, 4}, false, false, false);
    dst->FillRectAdd({0, 0, 4, 4}, 1);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(RowOf(*dst, y), V(4, 0));
}

}  // namespace
}  // namespace kavo
