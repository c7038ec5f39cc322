// The blind, curtain, grid and dither transitions: their masks at chosen steps, their timing with large
// parameters and long times, and their frames at every depth on both paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "graphics/custom_wipe.h"
#include "graphics/dibx.h"
#include "graphics/wipe_patterns.h"
#include "tests/graphics/surface_test_util.h"
#include "tests/graphics/wipe_fixture.h"

namespace kavo::test {
namespace {

template <typename Kind>
struct Prepared {
    Prepared(int32_t width, int32_t height, int32_t p0, int32_t p1, bool reverse = false, int32_t bits = 32)
        : s(bits, width, height), wipe(*s.dest, *s.from, *s.to) {
        wipe.SetParam(0, p0);
        wipe.SetParam(1, p1);
        wipe.SetReverse(reverse);
        wipe.Prepare();
    }
    // Steps at elapsed e of total t; the mask value at (x, y).
    void At(int32_t e, int32_t t) {
        wipe.TotalTime = t;
        wipe.ElapsedTime = e;
        wipe.Step();
    }
    uint32_t M(int32_t x, int32_t y = 0) { return wipe.Mask().GetPixel(x, y); }

    WipeSurfaces s;
    Kind wipe;
};

// Stripes 20 columns wide over 38 + p1 steps: column c of each stripe starts at step 2c (2 (19 - c)
// reversed) and ramps up over p1 steps.
TEST(WipeBlind, ColumnsOpenInTurnWithinEachStripe) {
    struct Case {
        int32_t p1;
        bool reverse;
        int32_t e;  // of 1000
        int64_t step;
        std::vector<std::pair<int32_t, uint32_t>> columns;
    };
    const Case cases[] = {
        {1, false, 0, 0, {{0, 0}, {20, 0}, {40, 0}}},
        {1, false, 26, 1, {{0, 255}, {1, 0}, {20, 255}, {21, 0}, {19, 0}}},
        {1, true, 26, 1, {{19, 255}, {39, 255}, {0, 0}, {18, 0}}},
        {1, false, 999, 38, {{0, 255}, {18, 255}, {19, 0}, {38, 255}}},
        {10, false, 21, 1, {{0, 25}, {20, 25}, {1, 0}}},
        {10, false, 42, 2, {{0, 51}, {1, 0}}},
        {10, false, 500, 24, {{0, 255}, {7, 255}, {8, 204}, {11, 51}, {12, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "p1 " << c.p1 << " reverse " << c.reverse << " e " << c.e);
        Prepared<TWipeBlindH> w(45, 3, 20, c.p1, c.reverse);
        w.At(c.e, 1000);
        EXPECT_EQ(w.wipe.LastStep, c.step);
        EXPECT_EQ(w.wipe.BinaryMask, c.p1 < 2);
        EXPECT_EQ(w.wipe.Mask().GetHeight(), 1) << "one row, repeated down the screen";
        for (auto [x, value] : c.columns)
            EXPECT_EQ(w.M(x), value) << "column " << x;
    }
}

TEST(WipeBlind, HorizontalStripesAndAStripeTallerThanTheScreen) {
    Prepared<TWipeBlindV> w(8, 30, 10, 1);
    EXPECT_EQ(w.wipe.Mask().GetHeight(), 10);
    w.At(500, 1000);  // s = 9: rows 0 .. 4 open
    EXPECT_EQ(w.M(3, 4), 255u);
    EXPECT_EQ(w.M(3, 5), 0u);
    EXPECT_EQ(w.s.dest->GetPixel(3, 24), w.s.to->GetPixel(3, 24)) << "row 24 repeats mask row 4";

    // A stripe height from a script: the mask stays the screen's height, the time still counts p0.
    Prepared<TWipeBlindV> tall(8, 16, INT32_MAX, 1);
    EXPECT_EQ(tall.wipe.Mask().GetHeight(), 16);
    tall.At(999, 1000);
    EXPECT_EQ(tall.wipe.LastStep, (int64_t{INT32_MAX} * 2 - 1) * 999 / 1000);
    EXPECT_EQ(tall.M(0, 15), 255u);
}

// A column starts 16 steps after its left neighbour in its group, a group 16 steps after the last.
TEST(WipeCurtain, GroupsOpenInAStaggeredDiagonal) {
    Prepared<TWipeCurtainH> sweep(10, 2, 1, 1);
    EXPECT_EQ(sweep.wipe.GetParam(0), 1) << "curtains keep 1";
    sweep.At(500, 1000);  // s = ((10 + 1 - 2) × 16 + 1) / 2 = 72: columns 0 .. 4 open
    EXPECT_EQ(sweep.wipe.LastStep, 72);
    EXPECT_EQ(sweep.M(4), 255u);
    EXPECT_EQ(sweep.M(5), 0u);

    Prepared<TWipeCurtainH> groups(12, 2, 4, 1, true);  // f = 11 - x; d = (f / 4 + f % 4) × 16
    groups.At(1, 1000);
    EXPECT_EQ(groups.wipe.LastStep, 0);
    groups.At(500, 1000);  // s = ((3 + 2) × 16 + 1) / 2 = 40
    for (int32_t x = 0; x < 12; ++x) {
        const int32_t f = 11 - x, d = (f / 4 + f % 4) * 16;
        EXPECT_EQ(groups.M(x), 40 > d ? 255u : 0u) << x;
    }

    Prepared<TWipeCurtainV> rows(4, 6, 1, 1, true);
    rows.At(500, 1000);  // s = (5 × 16 + 1) / 2 = 40: from the bottom, rows 5, 4, 3 open
    EXPECT_EQ(rows.M(2, 3), 255u);
    EXPECT_EQ(rows.M(2, 2), 0u);
}

// On 640 × 480 with p0 = 80: 8 × 6 cells and a span of round(√(5² + 7²)) × 4 = 36, so 62 steps with
// p1 = 30. At step 4 cell (0, 0) holds a square of 4 × 80 div 30 = 10 pixels, value 4 × 255 div 30,
// centred 35 pixels in.
TEST(WipeGrid, SquaresGrowFromTheCellCentres) {
    Prepared<TWipeGrid> grid(640, 480, 80, 30);
    grid.At(4, 62);
    EXPECT_EQ(grid.wipe.LastStep, 4);
    EXPECT_FALSE(grid.wipe.BinaryMask);
    EXPECT_EQ(grid.M(35, 35), 34u);
    EXPECT_EQ(grid.M(44, 44), 34u);
    EXPECT_EQ(grid.M(34, 35), 0u);
    EXPECT_EQ(grid.M(45, 44), 0u);
    EXPECT_EQ(grid.M(115, 35), 0u) << "cell (0, 1) starts at step 4";
    grid.At(34, 62);  // cell (0, 0) full; cell (1, 1) (order 1) at step 30: full; (5, 7) order 9 not yet
    EXPECT_EQ(grid.M(0, 0), 255u);
    EXPECT_EQ(grid.M(80, 80), 255u);
    EXPECT_EQ(grid.M(600, 440), 0u);

    Prepared<TWipeGrid> reversed(640, 480, 80, 30, true);
    reversed.At(4, 62);
    EXPECT_EQ(reversed.M(600, 440), 34u) << "from the bottom-right";
    EXPECT_EQ(reversed.M(40, 40), 0u);
}

TEST(WipeGrid, ColumnAndRowOrders) {
    Prepared<TWipeGridH> columns(40, 50, 10, 1);
    EXPECT_EQ(columns.wipe.Mask().GetHeight(), 10) << "one row of cells";
    columns.At(500, 1000);  // span 16, s = 13 / 2 = 6: column 0 and 1 open (starts 0, 4)
    EXPECT_EQ(columns.M(5, 5), 255u);
    EXPECT_EQ(columns.M(15, 5), 255u);
    EXPECT_EQ(columns.M(25, 5), 0u);
    EXPECT_EQ(columns.s.dest->GetPixel(5, 45), columns.s.to->GetPixel(5, 45));

    Prepared<TWipeGridV> rows(40, 50, 10, 1, true);
    rows.At(500, 1000);  // span 20, s = 17 / 2 = 8: rows 4 and 3 open, from the bottom
    EXPECT_EQ(rows.M(5, 45), 255u);
    EXPECT_EQ(rows.M(5, 35), 255u);
    EXPECT_EQ(rows.M(5, 25), 0u);
}

TEST(WipeDither, AFixedOrderOpensTheTilePixelByPixel) {
    Prepared<TWipeDither> a(150, 70, 0, 0), b(10, 3, 0, 0);
    EXPECT_EQ(a.wipe.Order(), b.wipe.Order()) << "the same order every time";
    std::set<int16_t> seen(a.wipe.Order().begin(), a.wipe.Order().end());
    EXPECT_EQ(seen.size(), 4096u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 4095);

    a.At(0, 1000);
    EXPECT_EQ(a.M(5, 5), 0u);
    for (int32_t y = 0; y < 70; y += 7)
        EXPECT_EQ(RowOf(*a.s.dest, y), RowOf(*a.s.from, y)) << "step 0: the old picture";
    for (int32_t e : {300, 600, 999}) {
        a.At(e, 1000);
        const int64_t s = int64_t{e} * 4096 / 1000;
        int open = 0;
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
                open += a.M(x, y) == 255;
        EXPECT_EQ(open, s);
        EXPECT_EQ(a.M(64 + 3, 7), a.M(3, 7)) << "the tile repeats across";
        const int16_t first = a.wipe.Order()[0];
        EXPECT_EQ(a.M(first % 64, first / 64), 255u);
    }
    b.At(999, 1000);  // a screen narrower than the tile
    EXPECT_EQ(b.wipe.LastStep, 4091);
    // More than 8.7 minutes: e × 4096 is past 2^31.
    a.At(599999, 600000);
    EXPECT_EQ(a.wipe.LastStep, 4095);
}

// Frames a few steps apart change only the pixels between the two steps, forwards or back; the mask and
// the frame are what a fresh transition draws at that time, also across a jump and on a screen narrower
// than the tile.
TEST(WipeDither, FewStepsApartDrawWhatAFreshMaskDraws) {
    for (int32_t width : {150, 10})
        for (bool mmx : {true, false}) {
            SCOPED_TRACE(testing::Message() << width << " wide, mmx " << mmx);
            ScopedMMX path(mmx);
            Prepared<TWipeDither> w(width, 70, 0, 0);
            w.s.Randomize(7);
            for (int32_t e : {0, 1, 2, 5, 40, 39, 25, 200, 150, 600, 601, 605, 998}) {
                w.At(e, 1000);
                Prepared<TWipeDither> fresh(width, 70, 0, 0);
                fresh.At(e, 1000);
                for (int32_t y = 0; y < 70; ++y)
                    for (int32_t x = 0; x < width; ++x) {
                        ASSERT_EQ(w.M(x, y % 64), fresh.M(x, y % 64)) << e << ": " << x << "," << y;
                        ASSERT_EQ(w.s.dest->GetPixel(x, y),
                                  w.M(x, y % 64) ? w.s.to->GetPixel(x, y) : w.s.from->GetPixel(x, y))
                            << e << ": " << x << "," << y;
                    }
            }
        }
}

// Script parameters make (p1 + 2 p0 - 2) × e and the grid sizes far larger than 32 bits hold.
TEST(WipeTiming, LargeParametersAndLongTimesStayExact) {
    Prepared<TWipeBlindH> blind(30, 2, INT32_MAX, INT32_MAX);
    blind.At(INT32_MAX - 1, INT32_MAX);
    const int64_t steps = int64_t{INT32_MAX} * 3 - 2;
    EXPECT_EQ(blind.wipe.LastStep,
              static_cast<int64_t>(static_cast<__int128>(steps) * (INT32_MAX - 1) / INT32_MAX));
    Prepared<TWipeCurtainH> curtain(30, 2, INT32_MAX, INT32_MAX);
    curtain.At(INT32_MAX / 2, INT32_MAX);
    EXPECT_GT(curtain.wipe.LastStep, int64_t{INT32_MAX} * 8);
    Prepared<TWipeGrid> grid(30, 20, INT32_MAX, INT32_MAX);
    grid.At(INT32_MAX - 1, INT32_MAX);
    // One cell far larger than the screen: its square grows from the cell's centre and reaches in at the end.
    EXPECT_EQ(grid.M(1, 1), 0u);
    EXPECT_EQ(grid.M(2, 2), 254u);
}

// Every pattern kind's frame is the composition of the two pictures through its mask, at every depth on
// both paths.
template <typename Kind>
void ExpectComposedFrames(const char* name, int32_t p0, int32_t p1) {
    for (int32_t bits : {15, 16, 32})
        for (bool mmx : {true, false}) {
            SCOPED_TRACE(testing::Message() << name << " " << bits << " bits, mmx " << mmx);
            ScopedMMX path(mmx);
            Prepared<Kind> w(70, 23, p0, p1, false, bits);
            w.s.Randomize(bits + 11 * mmx);
            w.At(437, 1000);
            const int32_t maskHeight = w.wipe.Mask().GetHeight();
            for (int32_t y = 0; y < 23; ++y)
                for (int32_t x = 0; x < 70; ++x)
                    ASSERT_EQ(w.s.dest->GetPixel(x, y),
                              ExpectedComposition(bits, mmx, w.s.from->GetPixel(x, y), w.s.to->GetPixel(x, y),
                                                  w.M(x, y % maskHeight)))
                        << x << "," << y;
        }
}

TEST(WipePatterns, FramesAreExactAtEveryDepthOnBothPaths) {
    ExpectComposedFrames<TWipeBlindH>("blind h", 9, 6);
    ExpectComposedFrames<TWipeBlindV>("blind v", 7, 1);
    ExpectComposedFrames<TWipeCurtainH>("curtain h", 5, 20);
    ExpectComposedFrames<TWipeCurtainV>("curtain v", 3, 1);
    ExpectComposedFrames<TWipeGrid>("grid", 9, 5);
    ExpectComposedFrames<TWipeGridH>("grid h", 8, 1);
    ExpectComposedFrames<TWipeGridV>("grid v", 6, 3);
    ExpectComposedFrames<TWipeDither>("dither", 0, 0);
}

TEST(WipePatterns, CreateWipeMakesEachKindWithItsDefaults) {
    WipeSurfaces s(32, 8, 8);
    const std::array<std::pair<uint8_t, std::array<int32_t, 2>>, 8> kinds{{{WP_BLINDH, {20, 1}},
                                                                           {WP_BLINDV, {20, 1}},
                                                                           {WP_CURTAINH, {30, 1}},
                                                                           {WP_CURTAINV, {30, 1}},
                                                                           {WP_GRID, {80, 30}},
                                                                           {WP_GRIDH, {80, 30}},
                                                                           {WP_GRIDV, {80, 30}},
                                                                           {WP_DITHER, {2, 1}}}};
    for (auto [type, params] : kinds) {
        auto wipe = CreateWipe(type, *s.dest, *s.from, *s.to);
        ASSERT_NE(wipe, nullptr) << int{type};
        EXPECT_NE(dynamic_cast<TWipeMask*>(wipe.get()), nullptr);
        EXPECT_EQ(wipe->GetParam(0), params[0]) << int{type};
        EXPECT_EQ(wipe->GetParam(1), params[1]) << int{type};
    }
}

}  // namespace
}  // namespace kavo::test
