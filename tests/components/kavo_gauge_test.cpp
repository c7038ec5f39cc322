// The gauge: growth after a rise, the trail after a drop, clamping, the bar's length and place in both
// orientations and mirrored, and the mended edges (a range wider than 2^31, an overshooting step, the
// stand-in of a missing picture).
#include "components/kavo_gauge.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "tests/components/picture_scene.h"

namespace kavo {
namespace {

using test::PictureFile;
using test::PictureFrame;
using test::TPictureRoot;

constexpr uint32_t kTrail = 0x00FF00;

// The bar's piece is the left half (a ramp, so mirroring shows), the trail's the right half.
uint32_t GaugePixel(int32_t x, int32_t) {
    return x < 100 ? 0x010000u * static_cast<uint32_t>(x + 1) : kTrail;
}

class GaugeTest : public test::PictureSceneTest {
protected:
    GaugeTest() : PictureSceneTest(160, 80) {
        dir.Write("gauge.vsk", PictureFile({PictureFrame(200, 16, 100, GaugePixel)}));
    }
    TKavoGauge& NewGauge(int32_t min = 0, int32_t max = 100, int32_t delay = 1000) {
        TKavoGauge& gauge = CreateComponent<TKavoGauge>(scene);
        gauge.SetParent(root);
        gauge.SetAlpha(255);
        gauge.SetSource("gauge.vsk");
        gauge.SetMin(min);
        gauge.SetMax(max);
        gauge.SetDelay(delay);
        return gauge;
    }
    void Tick(TKavoGauge& gauge, int32_t gap) {
        TickGap = gap;
        gauge.Update();
    }
    // Columns of row y from x = 0 that are neither background nor trail: the bar's length.
    int32_t BarColumns(int32_t y = 0) {
        int32_t n = 0;
        for (int32_t x = 0; x < root->surface.GetWidth(); ++x)
            n += Pixel(x, y) != TPictureRoot::kBackground && Pixel(x, y) != kTrail;
        return n;
    }
    int32_t TrailColumns(int32_t y = 0) {
        int32_t n = 0;
        for (int32_t x = 0; x < root->surface.GetWidth(); ++x)
            n += Pixel(x, y) == kTrail;
        return n;
    }
};

TEST_F(GaugeTest, ARiseGrowsTheBarLinearly) {
    TKavoGauge& gauge = NewGauge();
    EXPECT_EQ(gauge.GetWidth(), 100);
    EXPECT_EQ(gauge.GetHeight(), 16);
    gauge.SetValue(40);
    EXPECT_TRUE(gauge.GetPlaying());
    std::vector<int32_t> shown;
    for (int i = 0; i < 30 && gauge.GetPlaying(); ++i) {
        Tick(gauge, 16);
        shown.push_back(gauge.ShownValue());
    }
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ((std::vector<int32_t>(shown.begin(), shown.begin() + 4)), (std::vector<int32_t>{1, 3, 4, 6}));
    EXPECT_EQ(shown.back(), 40);
    EXPECT_FALSE(gauge.GetPlaying());
    Redraw();
    EXPECT_EQ(BarColumns(), 40);
    EXPECT_EQ(Pixel(0, 15), 0x010000u) << "the piece starts at the bar's start";
    EXPECT_EQ(Pixel(0, 16), TPictureRoot::kBackground);
}

TEST_F(GaugeTest, ADropLeavesATrailThatWaitsThenShrinks) {
    TKavoGauge& gauge = NewGauge();
    gauge.SetValue(80);
    Tick(gauge, 10000);
    gauge.SetDuration(500);
    gauge.SetValue(50);
    EXPECT_EQ(gauge.ShownValue(), 50) << "the bar drops at once";
    EXPECT_EQ(gauge.Trail(), 30);
    Redraw();
    EXPECT_EQ(BarColumns(), 50);
    EXPECT_EQ(TrailColumns(), 30);
    EXPECT_EQ(Pixel(50, 0), kTrail);
    std::vector<int64_t> trail;
    for (int i = 0; i < 12 && gauge.GetPlaying(); ++i) {
        Tick(gauge, 100);
        trail.push_back(gauge.Trail());
    }
    EXPECT_EQ(trail, (std::vector<int64_t>{30, 30, 30, 30, 30, 20, 10, 0}));
    EXPECT_FALSE(gauge.GetPlaying());
    Redraw();
    EXPECT_EQ(TrailColumns(), 0);
}

TEST_F(GaugeTest, ValueIsClampedButKeptAsSet) {
    TKavoGauge& gauge = NewGauge(0, 100, 0);
    gauge.SetValue(150);
    EXPECT_EQ(gauge.GetValue(), 100);
    Tick(gauge, 16);
    EXPECT_EQ(gauge.ShownValue(), 100) << "Delay 0 jumps";
    gauge.SetValue(150);
    EXPECT_FALSE(gauge.GetPlaying()) << "the same value as set does nothing";
    // Min only bounds the value: the bar is the shown value over the range.
    TKavoGauge& wide = NewGauge(50, 100, 0);
    wide.SetValue(75);
    Tick(wide, 16);
    Redraw();
    EXPECT_EQ(BarColumns(), 150);
}

TEST_F(GaugeTest, ReverseAndVerticalPlaceTheBarAtTheFarEnd) {
    TKavoGauge& gauge = NewGauge(0, 100, 0);
    gauge.SetLeft(10);
    gauge.SetReverse(true);
    gauge.SetValue(40);
    Tick(gauge, 16);
    Redraw();
    EXPECT_EQ(BarColumns(), 40);
    EXPECT_EQ(Pixel(109, 0), 0x010000u) << "mirrored: the piece's start at the far end";
    EXPECT_EQ(Pixel(70, 0), 0x010000u * 40);
    EXPECT_EQ(Pixel(69, 0), TPictureRoot::kBackground);

    gauge.SetReverse(false);
    gauge.SetOrientation(OT_VERTICAL);
    gauge.SetBarSize(64);
    EXPECT_EQ(gauge.GetWidth(), 100);
    EXPECT_EQ(gauge.GetHeight(), 64);
    gauge.SetValue(25);
    Tick(gauge, 16);
    Redraw();
    // 16 of 64 rows, grown up from the bottom.
    EXPECT_EQ(Pixel(10, 63), 0x010000u);
    EXPECT_EQ(Pixel(10, 48), 0x010000u);
    EXPECT_EQ(Pixel(10, 47), TPictureRoot::kBackground);
}

// A range wider than 2^31: the span and the product of the length are 64-bit, the animated position is
// clamped, and a step that overshoots the value still ends the growth.
TEST_F(GaugeTest, WideRangesAndOvershootingStepsStayDefined) {
    TKavoGauge& gauge = NewGauge(INT32_MIN, INT32_MAX, 1);
    gauge.SetValue(INT32_MAX);
    Tick(gauge, 16);
    EXPECT_FALSE(gauge.GetPlaying());
    EXPECT_EQ(gauge.ShownValue(), INT32_MAX);
    Redraw();
    EXPECT_EQ(BarColumns(), 50);
    gauge.SetValue(INT32_MIN);
    EXPECT_EQ(gauge.ShownValue(), INT32_MIN);
    EXPECT_EQ(gauge.Trail(), int64_t{UINT32_MAX});
    Redraw();
    // The trail is 100 pixels long; it starts where the bar of -2^31 units ends, 50 pixels left of the
    // gauge (Min only bounds the value), so half of it lands on the surface.
    EXPECT_EQ(TrailColumns(), 50);
    Tick(gauge, 16);
    EXPECT_FALSE(gauge.GetPlaying());

    TKavoGauge& small = NewGauge(0, 100, 100);
    small.SetValue(5);
    Tick(small, 16);
    EXPECT_EQ(small.ShownValue(), 5) << "16 units passed 5: the growth ends on the value";
    EXPECT_FALSE(small.GetPlaying());
}

TEST_F(GaugeTest, AMissingPictureDrawsNothing) {
    TKavoGauge& gauge = NewGauge(0, 100, 0);
    gauge.SetSource("missing.vsk");
    gauge.SetOrientation(OT_VERTICAL);
    gauge.SetBarSize(50);
    gauge.SetWidth(10);
    gauge.SetValue(50);
    Tick(gauge, 16);
    Redraw();
    EXPECT_EQ(BarColumns(), 0);
    gauge.SetWidth(0);
    gauge.SetSource("gauge.vsk");
    EXPECT_EQ(gauge.GetWidth(), 100) << "the natural size comes back with the picture";
}

}  // namespace
}  // namespace kavo
