// The fire: cooling by power, the step's timing, the heat rising from the hot floor, the grid's size and
// zoom, the drawing through the ramp at each depth, and the mended edges (sizes that cannot be a grid, a
// width past 32 bits).
#include "components/kavo_fire.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "components/base_panel.h"
#include "components/fire_palette.h"
#include "components/kavo_box.h"
#include "graphics/surface_budget.h"
#include "graphics/surface_lock.h"
#include "script/shared_random.h"
#include "tests/components/picture_scene.h"

namespace kavo {
namespace {

using test::TPictureRoot;

// Each test makes fires on a small scene and moves time by hand through Tick. The grid can be read
// only after a first tick, which seeds it cold at 16. Later ticks gather time until a step is due.
class FireTest : public test::PictureSceneTest {
protected:
    // The fixed seed makes the random part of the cooling repeat from run to run, so a check such
    // as "the flames climbed" gives the same result each time.
    FireTest() : PictureSceneTest(80, 40) { SeedRandom(7); }

    // Zooms are in 256ths, so the default 256 shows one cell as one pixel. The setters only record
    // the size; the tests tick once before they read cells.
    TKavoFire& NewFire(int32_t cols, int32_t rows, int32_t zoomX = 256, int32_t zoomY = 256) {
        TKavoFire& fire = CreateComponent<TKavoFire>(scene);
        fire.SetParent(root);
        fire.SetZoomX(zoomX);
        fire.SetZoomY(zoomY);
        fire.SetOrigWidth(cols);
        fire.SetOrigHeight(rows);
        return fire;
    }
    // TickGap is shared state that Update reads, and it keeps this value after the call, so set it
    // anew for each update.
    static void Tick(TKavoFire& fire, int32_t gap) {
        TickGap = gap;
        fire.Update();
    }
    // The lock lasts just for this read. Neither x nor y is checked here, so the caller must have
    // a seeded, non-empty grid and stay inside it.
    static uint8_t Cell(TKavoFire& fire, int32_t x, int32_t y) {
        TSurfaceLock lock(fire.Grid(), 0, 0);
        return lock.Row(y)[x];
    }
};

// The table's index is the sum of four cells, at most 4 x 255 = 1020, hence the 1024 entries. As
// made, 512 / 4.5 = 113.8 is stored as 114.
TEST_F(FireTest, CoolingFollowsThePower) {
    TKavoFire& fire = NewFire(4, 4);
    struct Case {
        int32_t power;
        int32_t stored;
        uint8_t at64, at512, at1023;
    };
    // Divisors 4.5 (as made), 5.5 (power 0), 4.2175 (128) and about 2.945 (255), whose top is cut at 254.
    EXPECT_EQ(fire.GetPower(), 1);
    EXPECT_EQ(fire.CoolingTable()[64], 14);
    EXPECT_EQ(fire.CoolingTable()[512], 114);
    EXPECT_EQ(fire.CoolingTable()[1023], 227);
    // One fire takes all four powers in turn, so each row also proves that the table is rebuilt
    // from the new power. -5 is stored as 0 and 300 as 255.
    for (const Case& c : {Case{1, 1, 14, 114, 227}, Case{-5, 0, 12, 93, 186}, Case{128, 128, 15, 122, 243},
                          Case{300, 255, 22, 174, 254}}) {
        fire.SetPower(c.power);
        EXPECT_EQ(fire.GetPower(), c.stored);
        EXPECT_EQ(fire.CoolingTable()[64], c.at64) << c.power;
        EXPECT_EQ(fire.CoolingTable()[512], c.at512) << c.power;
        EXPECT_EQ(fire.CoolingTable()[1023], c.at1023) << c.power;
    }
}

TEST_F(FireTest, OneStepPerFortyMillisecondsAtMostOncePerTick) {
    TKavoFire& fire = NewFire(10, 10);
    Tick(fire, 16);
    ASSERT_TRUE(fire.Started());
    EXPECT_EQ(fire.StepTime(), 0) << "the first update only seeds the grid";
    EXPECT_EQ(Cell(fire, 5, 9), 16);
    // 100 ms hold two full steps, but one is run and both are taken off the clock: 100 % 40 = 20
    // is kept, not 60. A long gap therefore leaves no backlog of steps.
    Tick(fire, 100);
    EXPECT_EQ(fire.StepTime(), 20) << "one step, the rest kept";
    // Seeding leaves even the bottom row at 16. The floor's 254 is laid by the step itself, so
    // this cell shows that a step ran.
    EXPECT_EQ(Cell(fire, 5, 9), 254);
    Tick(fire, 10);
    EXPECT_EQ(fire.StepTime(), 30);
    fire.SetAniPaused(true);
    Tick(fire, 30);
    EXPECT_EQ(fire.StepTime(), 30) << "AniPaused gathers nothing";
    fire.SetAniPaused(false);
    Tick(fire, INT32_MAX);
    // 30 + 2147483647 = 2147483677, which leaves 37. The sum does not fit in 32 bits, so it has to
    // be widened before the remainder is taken.
    EXPECT_EQ(fire.StepTime(), static_cast<int32_t>((30 + int64_t{INT32_MAX}) % 40)) << "no overflow";
}

TEST_F(FireTest, HeatRisesFromTheFloorOneRowAStep) {
    const int32_t w = 12, h = 16;
    TKavoFire& fire = NewFire(w, h);
    // A gap of 0 seeds the grid without gathering time, so the next tick of 40 ms is exactly one
    // step.
    Tick(fire, 0);
    Tick(fire, 40);
    const auto& cooling = fire.CoolingTable();
    for (int32_t x = 0; x < w; ++x) {
        const bool inner = x > 0 && x < w - 1;
        // The floor's two last rows stay; the two above it are cooled from it in the same step.
        for (int32_t y = h - 4; y < h; ++y) {
            // Four floor cells sum to 1016, and 1016 / 4.5 gives 226. The random part may take up
            // to 8 off, so the cell lies between 218 and 226.
            const int cell = Cell(fire, x, y), full = cooling[4 * 254];
            if (inner && y < h - 2)
                EXPECT_TRUE(cell <= full && cell >= full - 8) << x << "," << y << ": " << cell;
            else
                EXPECT_EQ(cell, 254) << x << "," << y;
        }
        // Row h-5 reads the floor twice below and once beside; row h-6 only the floor's top row.
        const int hot = cooling[16 + 3 * 254], warm = cooling[3 * 16 + 254];
        const int a = Cell(fire, x, h - 5), b = Cell(fire, x, h - 6);
        if (inner) {
            EXPECT_TRUE(a <= hot && a >= hot - 8) << x << ": " << a;
            EXPECT_TRUE(b <= warm && b >= std::max(16, warm - 8)) << x << ": " << b;
        } else {
            EXPECT_EQ(a, 16) << "edge columns are never recomputed";
        }
        // Four cold cells sum to 64, for which the table holds only 14. That these rows still read
        // 16 shows the lower bound at work.
        for (int32_t y = 0; y < h - 6; ++y)
            EXPECT_EQ(Cell(fire, x, y), 16) << x << "," << y;
    }
    for (int i = 0; i < 40; ++i)
        Tick(fire, 40);
    // Counts the inner cells above the cold value in the fourth row over the floor, which the
    // first step left cold. Heat there must have been passed up over several steps.
    int hotAbove = 0;
    for (int32_t x = 1; x < w - 1; ++x)
        hotAbove += Cell(fire, x, h - 8) > 16;
    EXPECT_GT(hotAbove, 0) << "the flames climbed";
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            ASSERT_GE(Cell(fire, x, y), 16);
}

TEST_F(FireTest, SizeIsTheGridTimesTheZoom) {
    // 40 x 512 / 256 = 80 wide and 30 x 256 / 256 = 30 high.
    TKavoFire& fire = NewFire(40, 30, 512, 256);
    EXPECT_EQ(fire.GetWidth(), 80);
    EXPECT_EQ(fire.GetHeight(), 30);
    fire.SetWidth(5);
    fire.SetHeight(5);
    EXPECT_EQ(fire.GetWidth(), 80) << "Width and Height follow the grid only";
    fire.SetZoomY(0);
    EXPECT_EQ(fire.GetZoomY(), 1);
    // The smallest zoom still rounds down to nothing here: 30 x 1 / 256 = 0.
    EXPECT_EQ(fire.GetHeight(), 0);
    fire.SetOrigWidth(1 << 30);
    fire.SetZoomX(1 << 20);
    // 2^30 columns x 2^20 / 256 = 2^42. No tick runs in this test, so it checks the size sums
    // without asking for a grid that wide.
    EXPECT_EQ(fire.GetWidth(), INT32_MAX) << "summed in 64 bits and clamped";
    EXPECT_EQ(FireExtent(-1000, 1 << 30), INT32_MIN);
}

// A film hands its values every tick: one stored clamped changes nothing the second time.
TEST_F(FireTest, AValueStoredClampedIsNoChangeWhenGivenAgain) {
    TKavoFire& fire = NewFire(10, 10);
    for (auto set : {&TKavoFire::SetZoomX, &TKavoFire::SetZoomY, &TKavoFire::SetPower}) {
        (fire.*set)(set == &TKavoFire::SetPower ? 1000 : -5);
        // The first call is a real change and may mark the screen dirty. Clearing the list here
        // leaves only what the repeated call adds.
        scene.Screen(0).dirty.clear();
        (fire.*set)(set == &TKavoFire::SetPower ? 1000 : -5);
        // The setter must clamp before it compares. Comparing the raw -5 with the stored 1 would
        // find a change, and a redraw, on every tick.
        EXPECT_TRUE(scene.Screen(0).dirty.empty());
    }
    EXPECT_EQ(fire.GetZoomX(), 1);
    EXPECT_EQ(fire.GetPower(), 255);
}

TEST_F(FireTest, OnlyANewGridSizeRestartsTheFire) {
    TKavoFire& fire = NewFire(10, 10);
    Tick(fire, 0);
    Tick(fire, 40);
    // The same width, a new zoom and a new power all leave the grid's size alone, so the flames
    // burn on.
    fire.SetOrigWidth(10);
    fire.SetZoomX(512);
    fire.SetPower(200);
    EXPECT_TRUE(fire.Started());
    fire.SetOrigHeight(12);
    EXPECT_FALSE(fire.Started());
    Tick(fire, 0);
    EXPECT_EQ(fire.Grid().GetHeight(), 12);
    // The bottom row was 254 after the step above. Reading 16 shows that the new grid is seeded
    // afresh and takes over no old heat.
    EXPECT_EQ(Cell(fire, 5, 11), 16) << "from cold";
}

TEST_F(FireTest, SizesThatCannotBeAGridMakeAnEmptyFireThatStillDrawsItsChildren) {
    // 2^20 x 2^20 is 2^40 cells, a product that would wrap to 0 in 32 bits. It is also the only
    // pair here with a positive width and height, so the pixel check below runs for it alone.
    for (const auto& [cols, rows] : {std::pair{0, 10}, {10, -3}, {INT32_MIN, 5}, {1 << 20, 1 << 20}}) {
        TKavoFire& fire = NewFire(cols, rows);
        fire.SetLeft(2);
        TKavoBox& box = CreateComponent<TKavoBox>(scene);
        box.SetParent(&fire);
        box.SetBounds(0, 0, 4, 4);
        box.SetColor(0x0000FF);
        Tick(fire, 0);
        // Started says that the first update has run, not that there is a grid to read.
        EXPECT_TRUE(fire.Started());
        EXPECT_TRUE(fire.Grid().IsEmpty()) << cols << " x " << rows;
        // These ticks bring a step due while the grid is empty, which the step and the draw after
        // it must bear.
        Tick(fire, 40);
        Tick(fire, 40);
        Redraw();
        // Only a fire with an area shows its children (they are clipped to it, as on any control).
        if (fire.GetWidth() > 0 && fire.GetHeight() > 0) {
            EXPECT_EQ(Pixel(3, 1), 0x0000FFu) << "the fake screen converts no colour";
        }
        FreeObject(fire);
    }
}

// All surfaces together are held to a budget: fires each well within what one surface may hold are
// refused as a size too large is once it is spent, and a fire freed gives its memory back.
TEST_F(FireTest, FiresPastTheSurfacesBudgetAreEmpty) {
    // The budget is shared by all surfaces, so the destructor puts it back however the test ends.
    // The old value is read as this object is made, which must come before SetSurfaceBudget below.
    struct TBudget {
        const int64_t saved = SurfaceBudget();
        ~TBudget() { SetSurfaceBudget(saved); }
    } restore;
    // Room for two fires of 1000 x 1000 cells: a byte a cell for the grid and one for the noise.
    SetSurfaceBudget(SurfaceBytesInUse() + 5'000'000);
    std::vector<TKavoFire*> fires;
    int burning = 0;
    for (int i = 0; i < 8; ++i) {
        fires.push_back(&NewFire(1000, 1000));
        Tick(*fires.back(), 0);
        EXPECT_TRUE(fires.back()->Started());
        burning += fires.back()->Grid().IsEmpty() ? 0 : 1;
    }
    // Two fires take 4,000,000 of the 5,000,000 bytes. One surface of a third would still fit but
    // not both, and such a fire must count as empty.
    EXPECT_EQ(burning, 2);
    EXPECT_LE(SurfaceBytesInUse(), SurfaceBudget());
    EXPECT_FALSE(fires[0]->Grid().IsEmpty());
    // This leaves fires[0] dangling, so it must not be used from here on.
    FreeObject(*fires[0]);
    TKavoFire& again = NewFire(1000, 1000);
    Tick(again, 0);
    EXPECT_FALSE(again.Grid().IsEmpty()) << "the freed fire's memory is counted back";
    // A smaller grid fits where the budget has room left.
    fires[7]->SetOrigWidth(10);
    // The new size makes this update try again, so a refusal is not final: 10 x 1000 cells need
    // 20,000 bytes, and about 1,000,000 are left.
    Tick(*fires[7], 0);
    EXPECT_EQ(fires[7]->Grid().GetWidth(), 10);
}

TEST_F(FireTest, NarrowGridsKeepOnlyTheFloor) {
    for (const auto& [cols, rows] : {std::pair{2, 2}, {1, 7}, {7, 1}, {300, 3}}) {
        TKavoFire& fire = NewFire(cols, rows);
        Tick(fire, 0);
        Tick(fire, 40);
        for (int32_t y = 0; y < rows; ++y) {
            for (int32_t x = 0; x < cols; ++x) {
                // With fewer than four rows the floor fills the whole grid. Only 300 x 3 has cells
                // to recompute, the inner ones of its top row; the other sizes lack inner columns
                // or rows above the last two.
                const bool floor = y >= rows - 4, recomputed = x > 0 && x < cols - 1 && y < rows - 2;
                const int cell = Cell(fire, x, y);
                if (!floor)
                    ASSERT_EQ(cell, 16) << cols << " x " << rows << " at " << x << "," << y;
                else if (!recomputed)
                    ASSERT_EQ(cell, 254) << cols << " x " << rows << " at " << x << "," << y;
                else
                    ASSERT_GE(cell, 16);
            }
        }
        FreeObject(fire);
    }
}

// The additive rule of the fire's draws: entry × 255 / 256 added per channel, saturating.
uint32_t AddFire32(uint32_t below, uint32_t entry) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        // For entry 0xDF7509 over 0x404040, red is 64 + 222, cut to 255, green 64 + 116 = 180 and
        // blue 64 + 8 = 72.
        const uint32_t v = ((below >> shift) & 0xFF) + ((((entry >> shift) & 0xFF) * 255) >> 8);
        out |= std::min<uint32_t>(v, 255) << shift;
    }
    return out;
}

TEST_F(FireTest, DrawsTheHotCellsAddedThroughTheRamp) {
    TKavoFire& fire = NewFire(20, 16);
    fire.SetLeft(10);
    fire.SetTop(4);
    Tick(fire, 0);
    for (int i = 0; i < 12; ++i)
        Tick(fire, 40);
    Redraw();
    int drawn = 0;
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 20; ++x) {
            const uint8_t cell = Cell(fire, x, y);
            // 16 is the cold value and is left undrawn, so the background must show there
            // unchanged; drawing starts at 17.
            const uint32_t want = cell >= 17 ? AddFire32(TPictureRoot::kBackground, FirePalette32[cell])
                                             : TPictureRoot::kBackground;
            ASSERT_EQ(Pixel(10 + x, 4 + y), want) << x << "," << y;
            drawn += cell >= 17;
        }
    }
    // The floor alone is 4 rows of 20 cells, so more than 80 means that flames above it were drawn
    // too.
    EXPECT_GT(drawn, 20 * 4);
    EXPECT_EQ(Pixel(9, 19), TPictureRoot::kBackground);
    EXPECT_EQ(Pixel(30, 19), TPictureRoot::kBackground);

    // Twice as wide on the stretched path: each cell covers two columns.
    fire.SetZoomX(512);
    Redraw();
    for (int32_t x = 0; x < 20; ++x) {
        // Row 14 is one of the floor's two last rows, all at 254, so every cell is drawn and the
        // cold case needs no test.
        const uint8_t cell = Cell(fire, x, 14);
        EXPECT_EQ(Pixel(10 + 2 * x, 18), AddFire32(TPictureRoot::kBackground, FirePalette32[cell])) << x;
        EXPECT_EQ(Pixel(11 + 2 * x, 18), Pixel(10 + 2 * x, 18)) << x;
    }
    EXPECT_EQ(Pixel(50, 18), TPictureRoot::kBackground);
}

// A parent with its own surface of a chosen depth: the controls under it draw there instead of on
// the scene's root. The surface starts black, so a non-zero pixel proves a draw.
class DepthRoot : public TKavoControl {
public:
    DepthRoot(TKavoScene* owner, int32_t bits) : TKavoControl(owner) {
        surface.SetSize(16, 16, bits);
        surface.Clear(0);
    }
    TCustomDIBX* GetTargetSurface() const override { return const_cast<TDIBX*>(&surface); }
    TDIBX surface;
};

TEST_F(FireTest, TheTargetsDepthChoosesTheRamp) {
    // The working ramp is shared state. It is set equal to FirePalette16 because the expected
    // pixel below is worked out from that table.
    FirePalette16Work = FirePalette16;
    for (const int32_t bits : {8, 16, 24}) {
        DepthRoot& depth = CreateComponent<DepthRoot>(scene, bits);
        depth.SetParent(&scene.Screen(0));
        depth.SetBounds(0, 0, 16, 16);
        TKavoFire& fire = NewFire(8, 8);
        fire.SetParent(&depth);
        TKavoBox& box = CreateComponent<TKavoBox>(scene);
        box.SetParent(&fire);
        box.SetBounds(0, 0, 2, 1);
        box.SetColor(0xFFFFFF);
        Tick(fire, 0);
        Tick(fire, 40);
        depth.Draw();
        EXPECT_NE(depth.surface.GetPixel(1, 0), 0u) << bits << ": the children are drawn";
        // Column 4 of the last row is hot floor at 254 and lies clear of the 2 x 1 box, so it
        // shows the fire alone.
        const uint32_t floor = depth.surface.GetPixel(4, 7);
        if (bits == 16) {
            // Each 5-6-5 channel of the entry × 255 / 256, added to black.
            const uint32_t e = FirePalette16[254];
            // The scaling costs a full channel one level: 31 x 255 >> 8 = 30 and 63 x 255 >> 8 =
            // 62.
            const uint32_t want = ((((e >> 11) & 31) * 255 >> 8) << 11) |
                                  ((((e >> 5) & 63) * 255 >> 8) << 5) | ((e & 31) * 255 >> 8);
            EXPECT_EQ(floor, want) << "5-6-5 ramp";
        } else {
            EXPECT_EQ(floor, 0u) << bits << ": no ramp at this depth";
        }
        FreeObject(depth);
    }
}

TEST(FirePalette, RampFromBlackToPaleYellow) {
    EXPECT_EQ(FirePalette32[0], 0u);
    EXPECT_EQ(FirePalette16[0], 0u);
    // Entry 1 is blue 0, green 1, red 3.
    EXPECT_EQ(FirePalette32[1], 0x00030100u);
    const struct {
        int index;
        uint32_t rgb;
    } kCases[] = {{32, 0x662703},  {112, 0xD56107}, {113, 0xD66207}, {114, 0xD66307}, {119, 0xD96A08},
                  {123, 0xDC6E08}, {128, 0xDF7509}, {192, 0xFFC037}, {255, 0xFFE6AF}};
    for (const auto& c : kCases) {
        EXPECT_EQ(FirePalette32[c.index], c.rgb) << c.index;
    }
    for (int i = 1; i < 256; ++i) {
        // The shift keeps all bits above green, so this compares red alone only because the next
        // check finds the top byte zero.
        EXPECT_GE(FirePalette32[i] >> 16, FirePalette32[i - 1] >> 16) << i;  // red never falls
        EXPECT_EQ(FirePalette32[i] >> 24, 0u);
    }
    // 5-6-5: red >> 3, green >> 2, blue >> 3.
    EXPECT_EQ(FirePalette16[255], (0xFF >> 3) << 11 | (0xE6 >> 2) << 5 | (0xAF >> 3));
    // The channels become 12, 9 and 0, packed as 0x6120.
    EXPECT_EQ(FirePalette16[32], (0x66 >> 3) << 11 | (0x27 >> 2) << 5 | (0x03 >> 3));
}

}  // namespace
}  // namespace kavo
