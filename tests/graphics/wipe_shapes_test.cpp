// The mask-image fade, the sweeps, the circle and the block kinds: their masks at chosen steps, mask files
// read through the file system, and the sizes and parameters at their limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "files/error.h"
#include "files/vr_file_manager.h"
#include "graphics/custom_wipe.h"
#include "graphics/wipe_shapes.h"
#include "script/shared_random.h"
#include "tests/graphics/wipe_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vesk_writer.h"

namespace kavo::test {
namespace {

// A layered image in the project folder for the mask kinds to read.
class MaskFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The file manager is set up before its base folder is given, so that bare names such as
        // mask.vsk are looked up in the temporary folder.
        CreateFileSystem();
        VrFileManager()->SetBaseDir(dir.Path().string());
    }
    // TearDown runs before the fixture's members are destroyed, so the file system is released
    // while dir still exists.
    void TearDown() override { FreeFileSystem(); }

    TempDir dir;
};

TEST(WipeShadow, WithoutAMaskFileTheScreenCrossFadesInTheFirstHalf) {
    PreparedWipe<TWipeShadow> w(6, 4, {}, {});
    w.At(0, 1000);
    // A white mask pixel gives 255 + t - 256, which is -1 at t = 0 and is held at 0.
    EXPECT_EQ(w.M(0, 0), 0u);
    w.At(250, 1000);  // t = 128: 128 + 255 - 256
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(w.M(x, y), 127u);
    // t = 256 brings white to 255, so without a file the fade is complete halfway through the
    // time.
    w.At(500, 1000);
    EXPECT_EQ(w.M(3, 2), 255u);
    EXPECT_FALSE(w.wipe.BinaryMask);
}

TEST_F(MaskFiles, WhiteTurnsFirstAndReverseTurnsBlackFirst) {
    // Two columns, white and black, tiled across the screen.
    dir.Write("mask.vsk", WriteVeskPicture(2, 1, [](int32_t x, int32_t) { return x == 0 ? 0xFFFFFFu : 0u; }));
    // A grey g yields g + t - 256, held within 0 to 255; reverse uses 255 - g in its place. At e =
    // 750, t is 384, so black reaches 0 + 384 - 256 = 128 while white has been full since t = 256.
    struct Case {
        bool reverse;
        int32_t e;  // of 1000: t = 512 e div 1000
        uint32_t white, black;
    } cases[] = {
        {false, 500, 255, 0}, {false, 750, 255, 128}, {false, 999, 255, 255},
        {true, 500, 0, 255},  {true, 750, 128, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "reverse " << c.reverse << " e " << c.e);
        PreparedWipe<TWipeShadow> w(5, 3, {}, {}, c.reverse, "mask.vsk");
        w.At(c.e, 1000);
        EXPECT_EQ(w.M(0, 0), c.white);
        // Tiling repeats the two columns, so column 2 is white again and column 3 black; the
        // single mask row serves each of the three screen rows.
        EXPECT_EQ(w.M(2, 2), c.white);
        EXPECT_EQ(w.M(3, 1), c.black);
    }
}

TEST_F(MaskFiles, AGreyRampTurnsItsWhiteEndFirst) {
    dir.Write("ramp.vsk", WriteVeskGreyRamp(256, 4));
    PreparedWipe<TWipeShadow> w(256, 4, {}, {}, false, "ramp.vsk");
    w.At(250, 1000);  // t = 128: grey g gives g - 128
    EXPECT_EQ(w.M(255, 0), 127u);
    EXPECT_EQ(w.M(200, 3), 72u);
    EXPECT_EQ(w.M(100, 1), 0u);
}

TEST_F(MaskFiles, AMissingEmptyOrDamagedFileRunsAsAllWhite) {
    VeskFileSpec empty;
    // The file is well formed but its one frame is left at its defaults, unlike damaged.vsk, whose
    // contents are not an image at all.
    empty.frames.push_back({});
    dir.Write("empty.vsk", WriteVesk(empty));
    dir.Write("damaged.vsk", "not a layered image");
    {
        // The kind raises after making its mask; the callers' PrepareWipe contains it.
        WipeSurfaces s(32, 4, 2);
        TWipeShadow wipe(*s.dest, *s.from, *s.to);
        wipe.SetMaskFile("damaged.vsk");
        EXPECT_THROW(wipe.Prepare(), EKavoError);
    }
    for (const char* name : {"missing.vsk", "empty.vsk", "damaged.vsk"}) {
        SCOPED_TRACE(name);
        WipeSurfaces s(32, 4, 2);
        TWipeShadow wipe(*s.dest, *s.from, *s.to);
        wipe.SetMaskFile(name);
        // PrepareWipe is used in place of Prepare so that the damaged file's error does not end
        // the test. Afterwards the wipe must still step with a usable mask.
        PrepareWipe(wipe);
        wipe.TotalTime = 1000;
        wipe.ElapsedTime = 500;
        wipe.Step();
        // At t = 256 an all-white mask has just reached 255, whereas an all-black one would still
        // be at 0.
        EXPECT_EQ(wipe.Mask().GetPixel(3, 1), 255u);
    }
}

TEST(WipeSweeps, TheClockHandTurnsClockwiseFromItsStartAngle) {
    // 41 x 41 about (20, 20): probes right and a little down (22°), below-right (60°), above-right (-45°).
    struct Case {
        // The start angle is in degrees clockwise from straight up, so 90 points right. The hand
        // covers 360° × e / 1000, which makes e = 125 an eighth of a turn.
        int32_t p0;
        bool reverse;
        int32_t e;
        uint32_t right, belowRight, aboveRight, left;
    } cases[] = {
        {90, false, 125, 255, 0, 0, 0},    // 45° from pointing right
        {90, false, 250, 255, 255, 0, 0},  // 90°
        {90, true, 125, 0, 0, 255, 0},     // counter-clockwise
        {0, false, 250, 0, 0, 255, 0},     // from straight up to pointing right
        {0, false, 999, 255, 255, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "p0 " << c.p0 << " reverse " << c.reverse << " e " << c.e);
        PreparedWipe<TWipeClockhand> w(41, 41, c.p0, 0, c.reverse);
        w.At(c.e, 1000);
        EXPECT_EQ(w.M(35, 26), c.right);
        EXPECT_EQ(w.M(26, 32), c.belowRight);
        EXPECT_EQ(w.M(30, 10), c.aboveRight);
        EXPECT_EQ(w.M(5, 20), c.left);
        EXPECT_TRUE(w.wipe.BinaryMask);
    }
}

TEST(WipeSweeps, ASweepUnderAPixelAtTheRimDrawsNothing) {
    PreparedWipe<TWipeClockhand> w(41, 41, 0, 0);
    // A millionth of a turn moves the hand's tip by about 0.0002 pixel even at the corner, so its
    // start and end fall on the same pixel. Taking equal ends for a full turn would fill the mask.
    w.At(1, 1000000);
    for (int32_t y = 0; y < 41; ++y)
        for (int32_t x = 0; x < 41; ++x)
            ASSERT_EQ(w.M(x, y), 0u) << x << ", " << y;
}

TEST(WipeSweeps, FansOpenAboutTheirAxis) {
    PreparedWipe<TWipeFan> fan(41, 41, 0, 0);
    // The fan opens by 180° × e / T to either side of its axis, here 90° each way from straight
    // up.
    fan.At(500, 1000);  // the upper half disc
    EXPECT_EQ(fan.M(20, 5), 255u);
    EXPECT_EQ(fan.M(5, 15), 255u);
    EXPECT_EQ(fan.M(20, 35), 0u);
    PreparedWipe<TWipeWFan> wfan(41, 41, 90, 0);
    // Two opposite fans share the turn, so each opens only half as far to a side as the single
    // fan: 90° × e / T.
    wfan.At(500, 1000);  // 45° either side of pointing right, and of pointing left
    EXPECT_EQ(wfan.M(35, 22), 255u);
    EXPECT_EQ(wfan.M(5, 18), 255u);
    EXPECT_EQ(wfan.M(20, 5), 0u);
    EXPECT_EQ(wfan.M(20, 35), 0u);
}

TEST(WipeCircle, GrowsFromTheCentreOrShrinksReversed) {
    PreparedWipe<TWipeCircle> w(41, 31, {}, {});
    // The first step is driven by hand to look at LastRadius: a step whose radius equals the last
    // one is skipped, and at the start both are 0.
    w.wipe.TotalTime = 1000;
    w.wipe.ElapsedTime = 0;
    w.wipe.Step();
    EXPECT_EQ(w.wipe.LastRadius, 0) << "radius 0 is the first radius: nothing drawn";
    w.At(500, 1000);  // R = 25, r = 12 (12.5 to even)
    EXPECT_EQ(w.wipe.LastRadius, 12);
    EXPECT_EQ(w.M(20, 15), 255u);
    // The probes lie 11 and 14 from the centre (20, 15), on either side of the radius of 12.
    EXPECT_EQ(w.M(31, 15), 255u);
    EXPECT_EQ(w.M(34, 15), 0u);
    EXPECT_EQ(w.M(0, 0), 0u);
    PreparedWipe<TWipeCircle> r(41, 31, {}, {}, true);
    // Reversed, the new picture closes in from the corners, so halfway the centre still shows the
    // old one.
    r.At(500, 1000);
    EXPECT_EQ(r.M(20, 15), 0u);
    EXPECT_EQ(r.M(0, 0), 255u);
}

TEST(WipeBlocks, TheCoilSpiralsInwardsFromTheTopLeft) {
    PreparedWipe<TWipeBlockCoil> w(100, 100, 40, 0);
    // 100 / 40 rounds up to 3 squares each way. The list keeps whole squares that reach to 120,
    // beyond the screen; cutting happens when they are drawn.
    const std::vector<TRect> expected{{0, 0, 40, 40},     {40, 0, 80, 40},   {80, 0, 120, 40},
                                      {80, 40, 120, 80},  {80, 80, 120, 120}, {40, 80, 80, 120},
                                      {0, 80, 40, 120},   {0, 40, 40, 80},   {40, 40, 80, 80}};
    EXPECT_EQ(w.wipe.Blocks(), expected);
    // The squares up to and including index a are filled, and 8 is the last index. Row 40 at the
    // right edge belongs to the fourth square, index 3, which is not yet due.
    w.At(250, 1000);  // a = 8 × 250 div 1000 = 2: the first three squares, cut at the right edge
    EXPECT_EQ(w.M(99, 39), 255u);
    EXPECT_EQ(w.M(99, 40), 0u);
    PreparedWipe<TWipeBlockCoil> r(100, 100, 40, 0, true);
    r.At(0, 1000);  // reversed, the centre first
    EXPECT_EQ(r.M(50, 50), 255u);
    EXPECT_EQ(r.M(10, 10), 0u);
}

TEST(WipeBlocks, SizesAreKeptBetweenTenAndTheSmallerSide) {
    struct Case {
        // The smaller side wins over the minimum of ten: 5 is raised to 10 and 1000 lowered to
        // 480, but a 6 x 50 screen gets 6. A side of 0 leaves a size of 0 and no blocks.
        int32_t width, height, p0, used;
    } cases[] = {{640, 480, 5, 10}, {640, 480, 1000, 480}, {6, 50, 60, 6}, {0, 50, 60, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " p0 " << c.p0);
        PreparedWipe<TWipeBlockCoil> coil(c.width, c.height, c.p0, 0);
        PreparedWipe<TWipeBlockRandom> random(c.width, c.height, c.p0, 0);
        if (c.used == 0) {
            EXPECT_TRUE(coil.wipe.Blocks().empty());
            EXPECT_TRUE(random.wipe.Blocks().empty());
            // With an empty list the step must still run, and the checks below are skipped because
            // front() needs at least one block.
            coil.At(500, 1000);
            random.At(500, 1000);
            continue;
        }
        EXPECT_EQ(coil.wipe.GetParam(0), c.used);
        EXPECT_EQ(random.wipe.Blocks().front().Width(), c.used);
    }
}

TEST(WipeBlocks, RandomBlocksCoverEverySquareOnceAndStartWithOne) {
    // The order of the blocks is drawn from the shared random numbers, so the seed comes before
    // the preparation.
    SeedRandom(12345);
    PreparedWipe<TWipeBlockRandom> w(95, 40, 20, 0);
    const auto& blocks = w.wipe.Blocks();
    ASSERT_EQ(blocks.size(), 10u);  // 5 columns, 2 rows
    std::set<std::pair<int32_t, int32_t>> corners;
    for (const TRect& b : blocks)
        corners.insert({b.Left, b.Top});
    // Ten blocks with ten different corners means that no square is repeated.
    EXPECT_EQ(corners.size(), 10u);
    w.At(0, 1000);
    // The first block of the shuffled list is already filled at time 0, as with the coil.
    EXPECT_EQ(w.M(blocks[0].Left, blocks[0].Top), 255u);
    EXPECT_EQ(w.M(blocks[1].Left, blocks[1].Top), 0u);
}

// Every shape kind's frame is the composition of the two pictures through its mask, at every depth on
// both paths, at a few steps (the mask changing in between).
template <typename Kind>
void ExpectComposedFrames(const char* name, std::optional<int32_t> p0, std::optional<int32_t> p1) {
    for (int32_t bits : {15, 16, 32})
        for (bool mmx : {true, false}) {
            SCOPED_TRACE(testing::Message() << name << " " << bits << " bits, mmx " << mmx);
            ScopedMMX path(mmx);
            // Seeding again for each depth and path gives the random kinds the same sequence every
            // time.
            SeedRandom(7);
            PreparedWipe<Kind> w(53, 37, p0, p1, false, {}, bits);
            w.s.Randomize(bits + 11 * mmx);
            // One wipe runs through the three steps in turn, so later frames also test a mask that
            // builds on an earlier one.
            for (int32_t e : {150, 437, 800}) {
                w.At(e, 1000);
                const int32_t maskHeight = w.wipe.Mask().GetHeight();
                // The mask may be lower than the screen and then repeats downwards, so its height
                // is used as a divisor below and must not be 0. A failed ASSERT returns from this
                // helper, which therefore has to return void.
                ASSERT_GT(maskHeight, 0);
                for (int32_t y = 0; y < 37; ++y)
                    for (int32_t x = 0; x < 53; ++x)
                        ASSERT_EQ(w.D(x, y), ExpectedComposition(bits, mmx, w.s.from->GetPixel(x, y),
                                                                 w.s.to->GetPixel(x, y), w.M(x, y % maskHeight)))
                            << "e " << e << " at " << x << "," << y;
            }
        }
}

TEST(WipeShapes, FramesAreExactAtEveryDepthOnBothPaths) {
    ExpectComposedFrames<TWipeShadow>("shadow", {}, {});
    ExpectComposedFrames<TWipeClockhand>("clock hand", 30, 0);
    ExpectComposedFrames<TWipeFan>("fan", 0, 0);
    ExpectComposedFrames<TWipeWFan>("double fan", 90, 0);
    ExpectComposedFrames<TWipeCircle>("circle", {}, {});
    // At size 10 the 53 x 37 screen takes 6 x 4 squares, with the last column and row cut by the
    // edges.
    ExpectComposedFrames<TWipeBlockCoil>("block coil", 10, 0);
    ExpectComposedFrames<TWipeBlockRandom>("random blocks", 10, 0);
}

TEST(PickList, TakesEntriesByTheirPlaceAmongThoseLeft) {
    // The list starts as 0 to 5, and Take's argument counts among the entries still there, in
    // ascending order. After 2 is taken, 0 1 3 4 5 remain, so the same argument now gives 3; after
    // 0 goes too, 1 4 5 remain and it gives 5.
    TPickList list(6);
    EXPECT_EQ(list.Take(2), 2);
    EXPECT_EQ(list.Take(2), 3);
    EXPECT_EQ(list.Take(0), 0);
    EXPECT_EQ(list.Take(2), 5);
    EXPECT_EQ(list.Left(), 2);
    EXPECT_EQ(list.Take(1), 4);
    EXPECT_EQ(list.Take(0), 1);
}

}  // namespace
}  // namespace kavo::test
