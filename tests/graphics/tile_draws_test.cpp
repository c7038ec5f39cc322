// Tiled draws: plain and zoomed tile fills against their rules, the tiled straight and stretched draws'
// layout, and the degenerate inputs that must neither hang nor divide by zero.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "tests/graphics/scaled_draw_ref.h"
#include "tests/graphics/surface_test_util.h"

namespace kavo {
namespace {

using test::MakeRow;
using test::MakeSurface;
using test::RowOf;
using test::ScopedMMX;
using V = std::vector<uint32_t>;

TEST(TileRect, OffsetsWrapAndFlipsMirror) {
    for (int bits : {8, 16, 24, 32}) {
        auto src = MakeRow(bits, {1, 2, 3});
        auto dst = MakeSurface(bits, 7, 1, 0);
        dst->TileRect({0, 0, 7, 1}, *src, 0, 0, false, false);
        EXPECT_EQ(RowOf(*dst), V({1, 2, 3, 1, 2, 3, 1})) << bits;
        dst->TileRect({0, 0, 7, 1}, *src, 3, 0, false, false);
        EXPECT_EQ(RowOf(*dst), V({1, 2, 3, 1, 2, 3, 1})) << bits;
        dst->TileRect({0, 0, 7, 1}, *src, -1, 0, false, false);
        EXPECT_EQ(RowOf(*dst), V({3, 1, 2, 3, 1, 2, 3})) << bits;
        dst->TileRect({0, 0, 7, 1}, *src, 0, 0, true, false);
        EXPECT_EQ(RowOf(*dst), V({3, 2, 1, 3, 2, 1, 3})) << bits;
        // A rect narrower than the rest of the tile's row.
        dst->TileRect({0, 0, 2, 1}, *src, 1, 0, false, false);
        EXPECT_EQ(RowOf(*dst), V({2, 3, 1, 3, 2, 1, 3})) << bits;
        // Cut on the left by the clip rect: the pattern stays where the rect put it.
        dst->Clear(0);
        dst->SetClipRect({2, 0, 7, 1});
        dst->TileRect({0, 0, 7, 1}, *src, 0, 0, false, false);
        EXPECT_EQ(RowOf(*dst), V({0, 0, 3, 1, 2, 3, 1})) << bits;
    }
}

// An offset at the end of the 32-bit range, the rect cut on the left by the clip: the pattern goes on
// from the offset as it does uncut, rather than jumping where the offset moved on would wrap.
TEST(TileRect, ACutAtTheEndOfTheOffsetRangeKeepsThePattern) {
    for (int bits : {8, 32}) {
        auto src = MakeRow(bits, {1, 2, 3});
        auto whole = MakeSurface(bits, 7, 1, 0);
        whole->TileRect({0, 0, 7, 1}, *src, INT32_MAX, 0, false, false);
        auto cut = MakeSurface(bits, 7, 1, 0);
        cut->SetClipRect({2, 0, 7, 1});
        cut->TileRect({0, 0, 7, 1}, *src, INT32_MAX, 0, false, false);
        V want = RowOf(*whole);
        want[0] = want[1] = 0;
        EXPECT_EQ(RowOf(*cut), want) << bits;
    }
}

// A surface tiled onto a part of itself: each run of a row is moved whole, as memmove does, from the
// row as the runs before it left it.
TEST(TileRect, OntoItselfMovesEachRunWhole) {
    const struct {
        int32_t offsetX;
        V want;
    } cases[] = {
        {0, {1, 2, 1, 2, 3, 4, 5, 6}},  // one run, moved two pixels right over itself
        {4, {1, 2, 5, 6, 7, 8, 1, 2}},  // a run moved left over itself, then the tile's start
    };
    for (int bits : {16, 32})
        for (const auto& c : cases) {
            auto s = MakeRow(bits, {1, 2, 3, 4, 5, 6, 7, 8});
            s->TileRect({2, 0, 8, 1}, *s, c.offsetX, 0, false, false);
            EXPECT_EQ(RowOf(*s), c.want) << bits << " offset " << c.offsetX;
        }
}

TEST(TileRect, RowsWrapAndMirror) {
    auto src = MakeSurface(32, 1, 2);
    src->SetPixel(0, 0, 5);
    src->SetPixel(0, 1, 6);
    auto dst = MakeSurface(32, 1, 5, 0);
    dst->TileRect({0, 0, 1, 5}, *src, 0, 1, false, true);
    // Rows 1, 0, 1, 0, 1 of the pattern, mirrored: 0, 1, 0 ...
    EXPECT_EQ(V({dst->GetPixel(0, 0), dst->GetPixel(0, 1), dst->GetPixel(0, 2), dst->GetPixel(0, 3),
                 dst->GetPixel(0, 4)}),
              V({5, 6, 5, 6, 5}));
}

TEST(ZoomTileRect, DoubledZoomRepeatsEveryTwoTiles) {
    auto src = MakeSurface(32, 2, 2);
    src->SetPixel(0, 0, 1), src->SetPixel(1, 0, 2), src->SetPixel(0, 1, 3), src->SetPixel(1, 1, 4);
    auto dst = MakeSurface(32, 9, 4, 0);
    dst->ZoomTileRect({0, 0, 9, 4}, 512, 512, *src, 0, 0, false, false, false, 255);
    EXPECT_EQ(RowOf(*dst, 0), V({1, 1, 2, 2, 1, 1, 2, 2, 1}));
    EXPECT_EQ(RowOf(*dst, 1), V({1, 1, 2, 2, 1, 1, 2, 2, 1}));
    EXPECT_EQ(RowOf(*dst, 2), V({3, 3, 4, 4, 3, 3, 4, 4, 3}));
}

TEST(ZoomTileRect, FollowsThePixelRulesOnRandomInput) {
    std::mt19937 rng(23);
    const int32_t opacities[] = {1, 128, 254, 255, 256, 260, 511, 900};
    for (int round = 0; round < 500; ++round) {
        const int bits = (int[]){15, 16, 24, 32}[rng() % 4];
        const bool vector = rng() % 2;
        ScopedMMX mmx(vector);
        test::PixelDice dice(rng, bits);
        const int sw = 1 + rng() % 7, sh = 1 + rng() % 6;
        auto [src, mask, a, b] = test::MakeRandomCase(dice, bits, sw, sh, 26, 18);
        const TRect clip{static_cast<int32_t>(rng() % 6), static_cast<int32_t>(rng() % 6),
                         14 + static_cast<int32_t>(rng() % 12), 10 + static_cast<int32_t>(rng() % 8)};
        a->SetClipRect(clip);
        b->SetClipRect(clip);
        const int32_t l = static_cast<int32_t>(rng() % 20) - 8, t = static_cast<int32_t>(rng() % 16) - 6;
        const TRect d{l, t, l + 1 + static_cast<int32_t>(rng() % 30),
                      t + 1 + static_cast<int32_t>(rng() % 24)};
        const int32_t zx = 40 + static_cast<int32_t>(rng() % 900),
                      zy = rng() % 2 ? zx : 40 + static_cast<int32_t>(rng() % 900);
        const int32_t ox = static_cast<int32_t>(rng() % 200) - 100,
                      oy = static_cast<int32_t>(rng() % 200) - 100;
        const bool useKey = rng() % 2, flipH = rng() % 2, flipV = rng() % 2, masked = rng() % 2;
        const int32_t opacity = opacities[rng() % 8];
        test::RefZoomTile(*b, d, zx, zy, *src, ox, oy, useKey && !masked, flipH, flipV,
                          masked ? mask.get() : nullptr, opacity, vector);
        if (masked)
            a->ZoomTileRectMask(d, zx, zy, *src, ox, oy, flipH, flipV, *mask, opacity);
        else
            a->ZoomTileRect(d, zx, zy, *src, ox, oy, useKey, flipH, flipV, opacity);
        for (int y = 0; y < 18; ++y)
            ASSERT_EQ(RowOf(*a, y), RowOf(*b, y))
                << "round " << round << " bits " << bits << " vector " << vector << " masked " << masked
                << " opacity " << opacity << " row " << y;
    }
}

TEST(DrawTiled, LayoutWithGapsAndPhase) {
    auto src = MakeRow(32, {1, 2, 3, 4});
    auto dst = MakeSurface(32, 9, 1, 0);
    dst->DrawTiled({0, 0, 9, 1}, 2, 0, *src, {0, 0, 4, 1}, false, 0, 0);
    // Tiles start at columns 0 (4 wide) and 6 (cut to 3 wide).
    EXPECT_EQ(RowOf(*dst), V({1, 2, 3, 4, 0, 0, 1, 2, 3}));
    auto again = MakeSurface(32, 9, 1, 0);
    again->DrawTiled({0, 0, 9, 1}, 2, 0, *src, {0, 0, 4, 1}, false, -4, 0);
    EXPECT_EQ(RowOf(*again), RowOf(*dst));
    // A phase of 1 starts with source column 1 and continues with whole tiles.
    auto phased = MakeSurface(32, 9, 1, 0);
    phased->DrawTiled({0, 0, 9, 1}, 1, 0, *src, {0, 0, 4, 1}, false, 1, 0);
    EXPECT_EQ(RowOf(*phased), V({2, 3, 4, 0, 1, 2, 3, 4, 0}));
}

TEST(DrawTiled, EverySiblingTilesAndTheClipComesBack) {
    auto src = MakeRow(32, {0x101010, 0x202020});
    auto mask = MakeRow(8, {255, 0});
    auto dst = MakeSurface(32, 5, 2, 0);
    dst->SetClipRect({1, 0, 5, 2});
    dst->DrawTiledMask({0, 0, 5, 2}, 0, 0, *src, {0, 0, 2, 1}, *mask, 0, 0);
    EXPECT_EQ(RowOf(*dst, 1), V({0, 0, 0x101010, 0, 0x101010}));
    EXPECT_EQ(dst->GetClipRect(), (TRect{1, 0, 5, 2}));
    dst->ResetClip();
    dst->DrawTiledAdd({0, 0, 5, 1}, 0, 0, *src, {0, 0, 2, 1}, false, 128, 0, 0);
    EXPECT_EQ(RowOf(*dst, 0), V({0x080808, 0x101010, 0x181818, 0x101010, 0x181818}));
    EXPECT_EQ(dst->GetClipRect(), dst->GetBoundsRect());
    dst->DrawTiledAlpha({0, 1, 5, 2}, 0, 0, *src, {1, 0, 2, 1}, false, 255, 0, 0);
    EXPECT_EQ(RowOf(*dst, 1), V(5, 0x1F1F1F));
    // Even columns blend in source column 0: 0x10 x 255 >> 8 = 0x0F.
    dst->DrawTiledMaskAlpha({0, 1, 5, 2}, 0, 0, *src, {0, 0, 2, 1}, *mask, 255, 0, 0);
    EXPECT_EQ(RowOf(*dst, 1), V({0x0F0F0F, 0x1F1F1F, 0x0F0F0F, 0x1F1F1F, 0x0F0F0F}));
    // At phase 1 the odd columns get source column 0 and add 0x0F; column 0 gets the masked-out column 1.
    dst->DrawTiledAddMask({0, 1, 5, 2}, 0, 0, *src, {0, 0, 2, 1}, *mask, 255, 1, 0);
    EXPECT_EQ(RowOf(*dst, 1), V({0x0F0F0F, 0x2E2E2E, 0x0F0F0F, 0x2E2E2E, 0x0F0F0F}));
}

// A gap that keeps tiles from advancing, an empty tile, a zero zoom or pitch: nothing drawn, no hang.
TEST(DrawTiled, DegenerateInputsReturn) {
    auto src = MakeRow(32, {1, 2, 3, 4});
    auto mask = MakeRow(8, {255, 255, 255, 255});
    auto dst = MakeSurface(32, 16, 4, 0);
    dst->DrawTiled({0, 0, 16, 4}, -4, 0, *src, {0, 0, 4, 1}, false, 0, 0);
    dst->DrawTiled({0, 0, 16, 4}, -100, 0, *src, {0, 0, 4, 1}, false, 2, 0);
    dst->DrawTiled({0, 0, 16, 4}, 0, -1, *src, {0, 0, 4, 1}, false, 0, 0);
    dst->DrawTiledAlpha({0, 0, 16, 4}, 0, 0, *src, {2, 0, 2, 1}, false, 100, 3, 0);
    dst->DrawTiledMask({0, 0, 16, 4}, 0, 0, *src, {0, 1, 4, 1}, *mask, 0, 5);
    dst->StretchDrawTiled({0, 0, 16, 4}, 4, 4, 0, 256, *src, {0, 0, 4, 1}, false, false, false, 255, 0, 0);
    dst->StretchDrawTiled({0, 0, 16, 4}, 0, 4, 256, 256, *src, {0, 0, 4, 1}, false, false, false, 255, 0, 0);
    dst->StretchDrawTiledMask({0, 0, 16, 4}, 4, 0, 256, 256, *src, {0, 0, 4, 1}, *mask, false, false, 255, -3,
                              0);
    dst->ZoomTileRect({0, 0, 16, 4}, 0, 256, *src, 1, 1, false, false, false, 255);
    dst->ZoomTileRectMask({0, 0, 16, 4}, 256, 0, *src, 1, 1, false, false, *mask, 255);
    auto empty = std::make_unique<TDIBX>();
    dst->TileRect({0, 0, 16, 4}, *empty, 0, 0, false, false);
    dst->ZoomTileRect({0, 0, 16, 4}, 256, 256, *empty, 0, 0, false, false, false, 255);
    dst->FrameRectTiled({0, 0, 16, 4}, 2, *empty, 0, 0);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(RowOf(*dst, y), V(16, 0)) << y;
    // A huge rect of one-pixel tiles is laid out only where the clip shows it.
    auto dot = MakeRow(32, {9});
    dst->DrawTiled({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 0, 0, *dot, {0, 0, 1, 1}, false, 0, 0);
    dst->StretchDrawTiled({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 1, 1, 256, 256, *dot, {0, 0, 1, 1},
                          false, false, false, 255, 0, 0);
    EXPECT_EQ(RowOf(*dst, 3), V(16, 9));
}

TEST(StretchDrawTiled, CellsFollowThePitchAndOffset) {
    auto src = MakeRow(32, {1, 2});
    auto mask = MakeRow(8, {255, 255});
    struct Case {
        int32_t offset;
        V expected;
    };
    const Case cases[] = {
        {0, V({1, 2, 0, 0, 1, 2, 0, 0, 1, 2})},
        {1, V({2, 0, 0, 1, 2, 0, 0, 1, 2, 0})},   // cells from -1
        {-1, V({0, 1, 2, 0, 0, 1, 2, 0, 0, 1})},  // cells from -3
    };
    for (const Case& c : cases) {
        auto dst = MakeSurface(32, 10, 1, 0);
        dst->StretchDrawTiled({0, 0, 10, 1}, 4, 1, 256, 256, *src, {0, 0, 2, 1}, false, false, false, 255,
                              c.offset, 0);
        EXPECT_EQ(RowOf(*dst), c.expected) << c.offset;
        auto masked = MakeSurface(32, 10, 1, 0);
        masked->StretchDrawTiledMask({0, 0, 10, 1}, 4, 1, 256, 256, *src, {0, 0, 2, 1}, *mask, false, false,
                                     255, c.offset, 0);
        EXPECT_EQ(RowOf(*masked), c.expected) << c.offset;
    }
    // Zoom 200 %: cells 4 wide every 8 pixels; opacity above 255 adds.
    auto dst = MakeRow(32, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    dst->StretchDrawTiled({0, 0, 10, 1}, 4, 1, 512, 256, *src, {0, 0, 2, 1}, false, false, false, 511, 0, 0);
    EXPECT_EQ(RowOf(*dst), V({1, 1, 2, 2, 1, 1, 1, 1, 1, 1}));
}

TEST(FrameRectTiled, WideBandsFillTheRect) {
    auto src = MakeRow(32, {4, 5});
    auto dst = MakeSurface(32, 6, 6, 0);
    dst->FrameRectTiled({0, 0, 6, 6}, 4, *src, 0, 0);
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(RowOf(*dst, y), V({4, 5, 4, 5, 4, 5})) << y;
    auto thin = MakeSurface(32, 6, 6, 0);
    thin->FrameRectTiled({0, 0, 6, 6}, 1, *src, 0, 0);
    EXPECT_EQ(RowOf(*thin, 2), V({4, 0, 0, 0, 0, 4}));  // the right band starts the pattern at its own left
}

}  // namespace
}  // namespace kavo
