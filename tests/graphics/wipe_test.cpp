// The transition framework: the factory and its defaults, the fade, the mask composition on both paths
// at every screen depth, and the guards of a step (times, sizes, preparation).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>

#include "graphics/custom_wipe.h"
#include "graphics/dibx.h"
#include "graphics/wipe_mask.h"
#include "tests/graphics/surface_test_util.h"
#include "tests/graphics/wipe_fixture.h"

namespace kavo::test {
namespace {

TEST(WipeFactory, MakesNothingForNoneAndUnknownTypes) {
    WipeSurfaces s(32, 8, 8);
    for (uint8_t type : {uint8_t{0}, uint8_t{39}, uint8_t{200}, uint8_t{255}})
        EXPECT_EQ(CreateWipe(type, *s.dest, *s.from, *s.to), nullptr) << int{type};
    auto fade = CreateWipe(WP_FADE, *s.dest, *s.from, *s.to);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->GetParam(0), 0);
    EXPECT_EQ(fade->DestRect, (TRect{})) << "no step yet";
    fade->TotalTime = 10;
    fade->Step();
    EXPECT_EQ(fade->DestRect, (TRect{0, 0, 8, 8}));
    EXPECT_EQ(fade->GetParam(2), 0);
    fade->SetParam(-1, 5);  // an index outside the pair stores nothing
}

// Opacity (e × 256) div T; the to-image slides from (p0, p1) by round(p × (T − 1 − e) / T).
TEST(WipeFade, CrossFadesAndSlides) {
    struct Case {
        int32_t p0, total, elapsed;
        int32_t firstToColumn;  // where the to-image begins
        uint32_t opacity;
    };
    const Case cases[] = {
        {0, 1000, 0, 0, 0},     {0, 1000, 500, 0, 128}, {0, 1000, 999, 0, 255}, {100, 100, 0, 99, 0},
        {100, 100, 99, 0, 253}, {20, 40, 15, 12, 96},   {5, 4, 1, 2, 64},  // 2.5 rounds to the even 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p0 << " " << c.total << " " << c.elapsed);
        WipeSurfaces s(32, 120, 4, 0x00000000, 0x00C8C8C8);
        TWipeFade fade(*s.dest, *s.from, *s.to);
        fade.SetParam(0, c.p0);
        fade.TotalTime = c.total;
        fade.ElapsedTime = c.elapsed;
        EXPECT_FALSE(fade.Step());
        const uint32_t part = (0xC8 * c.opacity) >> 8;
        const uint32_t blended = part | part << 8 | part << 16;
        for (int32_t x : {0, 1, 2, 3, 11, 12, 98, 99, 119}) {
            const bool covered = x >= c.firstToColumn && c.opacity > 0;
            EXPECT_EQ(s.dest->GetPixel(x, 2), covered ? blended : 0u) << "x " << x;
        }
    }
}

TEST(WipeFade, AFinishedStepDrawsNothing) {
    WipeSurfaces s(32, 4, 4, 0x111111, 0x222222);
    TWipeFade fade(*s.dest, *s.from, *s.to);
    fade.TotalTime = 1000;
    fade.ElapsedTime = 1000;
    s.dest->Clear(0x7);
    EXPECT_TRUE(fade.Step());
    EXPECT_EQ(s.dest->GetPixel(1, 1), 0x7u);
    EXPECT_EQ(fade.DestRect, (TRect{0, 0, 4, 4}));
}

TEST(WipeMask, ParameterMinimumsOfTheMaskKinds) {
    WipeSurfaces s(32, 4, 4);
    TestMaskWipe wipe(*s.dest, *s.from, *s.to);
    wipe.SetParam(0, 1);
    wipe.SetParam(1, 0);
    EXPECT_EQ(wipe.GetParam(0), 2);
    EXPECT_EQ(wipe.GetParam(1), 1);
    wipe.SetParam(0, -50);
    EXPECT_EQ(wipe.GetParam(0), 2);
}

// Every mask value 0 .. 255 over random pictures, with a mask lower than the screen, at each depth on
// both paths: the frame is exactly the written rule of that path.
TEST(WipeMask, ComposesEveryMaskValueAtEveryDepthOnBothPaths) {
    for (int32_t bits : {15, 16, 32}) {
        for (bool mmx : {true, false}) {
            for (bool binary : {false, true}) {
                SCOPED_TRACE(testing::Message() << bits << " bits, mmx " << mmx << ", binary " << binary);
                ScopedMMX path(mmx);
                WipeSurfaces s(bits, 67, 9);
                s.Randomize(bits * 7 + mmx);
                TestMaskWipe wipe(*s.dest, *s.from, *s.to);
                wipe.maskHeight = 4;
                wipe.binary = binary;
                wipe.TotalTime = 100;
                wipe.ElapsedTime = 1;
                wipe.Prepare();
                EXPECT_FALSE(wipe.Step());
                for (int32_t y = 0; y < 9; ++y)
                    for (int32_t x = 0; x < 67; ++x) {
                        const uint32_t m = TestMaskWipe::Value(x, y % 4, binary);
                        const uint32_t want =
                            ExpectedComposition(bits, mmx, s.from->GetPixel(x, y), s.to->GetPixel(x, y), m);
                        ASSERT_EQ(s.dest->GetPixel(x, y), want) << x << "," << y << " mask " << m;
                    }
            }
        }
    }
}

TEST(WipeMask, AnUnchangedStepLeavesTheDestinationAlone) {
    WipeSurfaces s(32, 16, 4);
    s.Randomize(3);
    TestMaskWipe wipe(*s.dest, *s.from, *s.to);
    wipe.TotalTime = 5000;
    wipe.Prepare();
    wipe.ElapsedTime = 10;
    wipe.Step();
    EXPECT_EQ(wipe.draws, 1);
    s.dest->Clear(0x5A5A5A);
    wipe.ElapsedTime = 11;  // same step value
    wipe.Step();
    EXPECT_EQ(s.dest->GetPixel(3, 3), 0x5A5A5Au);
    EXPECT_EQ(wipe.draws, 1);
}

// The times are read as the kinds need them: a total below 1 counts as 1 and the elapsed time stays
// within 0 .. total (a film track may hand in anything).
TEST(WipeTimes, TotalBelowOneAndElapsedOutsideTheRange) {
    struct Case {
        int32_t total, elapsed;
        bool finished;
        int64_t step;  // TestMaskWipe's step: 1000 × e div T
    };
    const Case cases[] = {
        {0, 0, false, 0},      {-5, 0, false, 0},
        {0, 1, true, -1},      {100, -40, false, 0},
        {100, 50, false, 500}, {100, 100, true, -1},
        {100, 150, true, -1},  {INT32_MAX, INT32_MAX - 1, false, 999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << " " << c.elapsed);
        WipeSurfaces s(32, 8, 2);
        TestMaskWipe wipe(*s.dest, *s.from, *s.to);
        wipe.Prepare();
        wipe.TotalTime = c.total;
        wipe.ElapsedTime = c.elapsed;
        EXPECT_EQ(wipe.Step(), c.finished);
        EXPECT_EQ(wipe.LastStep, c.step);
    }
}

// A step draws nothing, and reads nothing out of bounds, when the pictures no longer match the screen
// (a screen's buffer resized mid-transition), before Prepare, or onto an empty screen.
TEST(WipeGuards, MismatchedOrUnpreparedSurfacesDrawNothing) {
    enum class Change { None, ResizeTo, DepthOfFrom, NoPrepare, EmptyDest, ResizeDestAfterPrepare };
    const std::pair<Change, bool> cases[] = {
        {Change::None, true},       {Change::ResizeTo, false},  {Change::DepthOfFrom, false},
        {Change::NoPrepare, false}, {Change::EmptyDest, false}, {Change::ResizeDestAfterPrepare, false},
    };
    for (auto [change, draws] : cases) {
        SCOPED_TRACE(static_cast<int>(change));
        for (bool mask : {true, false}) {
            WipeSurfaces s(32, 16, 8, 0x010101, 0x020202);
            std::unique_ptr<TCustomWipe> wipe;
            if (mask)
                wipe = std::make_unique<TestMaskWipe>(*s.dest, *s.from, *s.to);
            else
                wipe = std::make_unique<TWipeFade>(*s.dest, *s.from, *s.to);
            if (change == Change::EmptyDest) s.dest->SetSize(0, 0, 32);
            if (change != Change::NoPrepare) wipe->Prepare();
            if (change == Change::ResizeTo) s.to->SetSize(8, 8, 32);
            if (change == Change::DepthOfFrom) s.from->SetSize(16, 8, 16);
            if (change == Change::ResizeDestAfterPrepare) {
                s.dest->SetSize(20, 8, 32);
                s.from->SetSize(20, 8, 32);
                s.to->SetSize(20, 8, 32);
            }
            if (!s.dest->IsEmpty()) s.dest->Clear(0x777777);
            wipe->TotalTime = 100;
            wipe->ElapsedTime = 60;
            EXPECT_FALSE(wipe->Step());
            if (s.dest->IsEmpty()) continue;
            const bool drawn = s.dest->GetPixel(0, 0) != 0x777777u;
            // Without a mask, the fade needs no preparation.
            EXPECT_EQ(drawn, draws || (!mask && (change == Change::NoPrepare ||
                                                 change == Change::ResizeDestAfterPrepare)));
        }
    }
}

}  // namespace
}  // namespace kavo::test
