// Stretched draws: the documented cases, the pixel rules on random input at every depth and on both
// paths, destinations wider than any fixed column table, and source rects reaching outside the source.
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

constexpr uint32_t Grey(uint32_t c) {
    return c * 0x010101;
}

TEST(StretchDraw, DoubledColumnsInOrderAndMirrored) {
    for (int bits : {15, 16, 24, 32}) {
        auto src = MakeRow(bits, {1, 2, 3});
        auto dst = MakeSurface(bits, 6, 1, 0);
        dst->StretchDrawAlpha({0, 0, 6, 1}, *src, {0, 0, 3, 1}, false, false, false, 255);
        EXPECT_EQ(RowOf(*dst), V({1, 1, 2, 2, 3, 3})) << bits;
        dst->StretchDrawAlpha({0, 0, 6, 1}, *src, {0, 0, 3, 1}, false, true, false, 255);
        EXPECT_EQ(RowOf(*dst), V({3, 3, 2, 2, 1, 1})) << bits;
    }
}

TEST(StretchDraw, ClippedLeftEdgeCarriesTheFraction) {
    auto src = MakeSurface(32, 10, 1);
    for (int x = 0; x < 10; ++x)
        src->SetPixel(x, 0, 100 + x);
    auto dst = MakeSurface(32, 6, 1, 0);
    // Destination 20 wide from -3: ratio 0.5, 3 x 0.5 = 1.5 → source column 1 with half a column carried.
    dst->StretchDrawAlpha({-3, 0, 17, 1}, *src, {0, 0, 10, 1}, false, false, false, 255);
    EXPECT_EQ(RowOf(*dst), V({101, 102, 102, 103, 103, 104}));
}

TEST(StretchDraw, PathDifferences) {
    for (bool vector : {true, false}) {
        ScopedMMX mmx(vector);
        auto src = MakeRow(32, {Grey(200), Grey(255)});
        auto dst = MakeRow(32, {Grey(200), 0});
        dst->StretchDrawAlpha({0, 0, 2, 1}, *src, {0, 0, 2, 1}, false, false, false, 128);
        // The row loop leaves a pixel equal to the source; the per-pixel path blends it.
        EXPECT_EQ(dst->GetPixel(0, 0), vector ? Grey(200) : Grey(199)) << vector;
        EXPECT_EQ(dst->GetPixel(1, 0), Grey(127)) << vector;

        auto add = MakeRow(32, {0});
        add->StretchDrawAdd({0, 0, 1, 1}, *src, {1, 0, 2, 1}, false, false, false, 255);
        EXPECT_EQ(add->GetPixel(0, 0), Grey(254)) << vector;

        auto mask = MakeRow(8, {255, 0});
        auto masked = MakeRow(32, {0, Grey(7)});
        masked->StretchDrawMask({0, 0, 2, 1}, *src, {0, 0, 2, 1}, false, false, *mask, 255);
        // Mask 255 at opacity 255 copies on the row loops, weighs (255 x 255) >> 8 per pixel; mask 0 leaves.
        EXPECT_EQ(RowOf(*masked), V({vector ? Grey(200) : Grey(198), Grey(7)})) << vector;
    }
}

TEST(StretchDraw, KeyAndOpacityZero) {
    auto src = MakeRow(32, {5, 6});
    src->ColorKey = 5;
    auto dst = MakeRow(32, {1, 1});
    dst->StretchDrawAlpha({0, 0, 2, 1}, *src, {0, 0, 2, 1}, true, false, false, 255);
    EXPECT_EQ(RowOf(*dst), V({1, 6}));
    dst->StretchDrawAlpha({0, 0, 2, 1}, *src, {0, 0, 2, 1}, false, false, false, 0);
    dst->StretchDrawAdd({0, 0, 2, 1}, *src, {0, 0, 2, 1}, false, false, false, 0);
    EXPECT_EQ(RowOf(*dst), V({1, 6}));
}

// Wider than the fixed 1,280-entry column table the draws once had: every column is drawn.
TEST(StretchDraw, DestinationWiderThanAnyFixedTable) {
    for (bool vector : {true, false}) {
        ScopedMMX mmx(vector);
        auto src = MakeSurface(32, 10, 1);
        for (int x = 0; x < 10; ++x)
            src->SetPixel(x, 0, x + 1);
        auto dst = MakeSurface(32, 3000, 2, 0);
        dst->StretchDrawAlpha({0, 0, 3000, 2}, *src, {0, 0, 10, 1}, false, false, false, 255);
        // The step is trunc(65536 x 10 / 3000) = 218, so the columns drift from x / 300 as the rules say.
        for (int x = 0; x < 3000; ++x)
            ASSERT_EQ(dst->GetPixel(x, 1), static_cast<uint32_t>(x * 218 / 65536 + 1)) << x;
        EXPECT_EQ(dst->GetPixel(2999, 1), 10u);
    }
}

TEST(StretchDraw, ReadsStayInsideSourceAndMask) {
    auto src = MakeSurface(32, 4, 4, Grey(60));
    auto mask = MakeSurface(8, 2, 4, 255);
    for (bool vector : {true, false}) {
        ScopedMMX mmx(vector);
        auto dst = MakeSurface(32, 8, 8, 0);
        // The rect reaches 4 pixels past each side; only the pixels that exist are drawn, in place.
        dst->StretchDrawAlpha({0, 0, 8, 8}, *src, {-2, -2, 6, 6}, false, false, false, 255);
        EXPECT_EQ(RowOf(*dst, 0), V(8, 0));
        EXPECT_EQ(RowOf(*dst, 2), V({0, 0, Grey(60), Grey(60), Grey(60), Grey(60), 0, 0}));
        dst->Clear(0);
        dst->StretchDrawAddMask({0, 0, 8, 8}, *src, {0, 0, 4, 4}, true, false, *mask, 255);
        // Mirrored, the left half samples columns 3 and 2, which the mask does not cover.
        EXPECT_EQ(RowOf(*dst, 0), V({0, 0, 0, 0, Grey(59), Grey(59), Grey(59), Grey(59)}));
        // Extreme rects return without drawing out of bounds.
        dst->StretchDrawAlpha({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, *src, {0, 0, 4, 4}, false, true,
                              true, 128);
        dst->StretchDrawMask({0, 0, 8, 8}, *src, {INT32_MIN, 0, INT32_MAX, 4}, false, false, *mask, 200);
        dst->StretchDrawAdd({-5, -5, 3, 3}, *src, {0, 0, INT32_MAX, INT32_MAX}, false, false, false, 9);
    }
}

TEST(StretchDraw, FollowsThePixelRulesOnRandomInput) {
    std::mt19937 rng(17);
    const int32_t weights[] = {1, 77, 128, 254, 255};
    for (int round = 0; round < 600; ++round) {
        const int bits = (int[]){15, 16, 24, 32}[rng() % 4];
        const bool vector = rng() % 2;
        ScopedMMX mmx(vector);
        test::PixelDice dice(rng, bits);
        const int sw = 1 + rng() % 12, sh = 1 + rng() % 8;
        auto [src, mask, a, b] = test::MakeRandomCase(dice, bits, sw, sh, 30, 20);
        const TRect clip{static_cast<int32_t>(rng() % 8), static_cast<int32_t>(rng() % 6),
                         20 + static_cast<int32_t>(rng() % 10), 12 + static_cast<int32_t>(rng() % 8)};
        a->SetClipRect(clip);
        b->SetClipRect(clip);
        const int32_t l = static_cast<int32_t>(rng() % 30) - 10, t = static_cast<int32_t>(rng() % 20) - 6;
        const TRect d{l, t, l + 1 + static_cast<int32_t>(rng() % 40),
                      t + 1 + static_cast<int32_t>(rng() % 30)};
        const int32_t sl = static_cast<int32_t>(rng() % sw), st = static_cast<int32_t>(rng() % sh);
        const TRect s{sl, st, sl + 1 + static_cast<int32_t>(rng() % (sw - sl)),
                      st + 1 + static_cast<int32_t>(rng() % (sh - st))};
        const bool useKey = rng() % 2, flipH = rng() % 2, flipV = rng() % 2;
        const int32_t weight = weights[rng() % 5];
        const auto kind = static_cast<test::RefKind>(rng() % 4);
        TDIBX* m = kind == test::RefKind::Mask || kind == test::RefKind::AddMask ? mask.get() : nullptr;
        test::RefStretch(*b, d, *src, s, m, kind, useKey, flipH, flipV, weight, vector);
        test::StretchOfKind(*a, d, *src, s, mask.get(), kind, useKey, flipH, flipV, weight);
        for (int y = 0; y < 20; ++y)
            ASSERT_EQ(RowOf(*a, y), RowOf(*b, y))
                << "round " << round << " bits " << bits << " vector " << vector << " kind "
                << static_cast<int>(kind) << " row " << y;
    }
}

}  // namespace
}  // namespace kavo
