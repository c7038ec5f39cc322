// The slider and the scroll bar: thumb placement, the bar drawn in two tilings, dragging past the ends,
// clicks on the bar, held buttons and paging on the clock, the arrow keys per orientation; and the mended
// edges (a bar of no length, a picture without a whole cell, steps at the ends of the integer range, a
// scroll bar whose bar is no longer than its thumb).
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "components/kavo_scrollbar.h"
#include "components/kavo_slider.h"
#include "tests/components/list_fixture.h"

namespace kavo {
namespace {

using test::CellPixel;
using test::CellStrip;

// Cell, column and row of a bar picture: cells in the red byte, columns in the green, rows in the blue.
constexpr uint32_t BarPixel(int32_t cell, int32_t column, int32_t row) {
    return 0x100000u * static_cast<uint32_t>(cell + 1) + 0x100u * static_cast<uint32_t>(column) +
           static_cast<uint32_t>(row);
}

class Slider : public test::ListFixture {
protected:
    Slider() {
        // Bars of two 4 x 3 cells (horizontal) and two 3 x 4 cells (vertical).
        dir.Write("hbar.vsk", test::WriteVeskPicture(
                                  8, 3, [](int32_t x, int32_t y) { return BarPixel(x / 4, x % 4, y); }));
        dir.Write("vbar.vsk", test::WriteVeskPicture(
                                  6, 4, [](int32_t x, int32_t y) { return BarPixel(x / 3, x % 3, y); }));
        dir.Write("hthumb.vsk", CellStrip(3, 2, 5));
        dir.Write("vthumb.vsk", CellStrip(3, 5, 2));
        dir.Write("buttons.vsk", CellStrip(6, 3, 3));
        dir.Write("thin.vsk", test::WriteVeskPicture(1, 4, [](int32_t, int32_t) { return 0x123456u; }));
    }

    // A slider of class T at (10, 10) with a bar of the given length along its axis.
    template <typename T = TKavoSlider>
    T& Make(bool vertical, int32_t barSize, int32_t min, int32_t max, int32_t value) {
        T& slider = CreateComponent<T>(scene);
        slider.SetParent(panel);
        slider.SetLeft(10);
        slider.SetTop(10);
        slider.SetAlpha(255);
        slider.SetSmallChange(1);
        slider.SetOrientation(vertical ? OT_VERTICAL : OT_HORIZONTAL);
        slider.SetBarSize(barSize);
        slider.SetSource(vertical ? "vbar.vsk" : "hbar.vsk");
        slider.SetThumbSource(vertical ? "vthumb.vsk" : "hthumb.vsk");
        slider.SetButtonSource("buttons.vsk");
        slider.SetMin(min);
        slider.SetMax(max);
        slider.SetValue(value);
        slider.SetOnNotify("notify");
        slider.SetOnHold("hold");
        slider.SetOnRelease("release");
        return slider;
    }
    std::vector<std::string> Notified() const {
        std::vector<std::string> values;
        for (const test::TFakeEvent& e : scene.EventsWithId(PR_ONNOTIFY))
            values.push_back(e.args.at(0));
        return values;
    }
    void Move(TKavoSlider& slider, int32_t x, int32_t y) {
        MouseAt(x, y);
        slider.DoMouseMove();
    }
    void Hold(TKavoSlider& slider, uint32_t ms) {
        Advance(ms);
        slider.DoMouseHold();
    }
};

TEST_F(Slider, ThumbOffsetFollowsTheClampedValue) {
    struct Case {
        int32_t min, max, value;
        int32_t offset, read;
    };
    const Case cases[] = {
        {0, 100, 50, 100, 50}, {0, 100, 1, 2, 1},     {0, 0, 5, 0, 0},  {0, 100, 150, 200, 100},
        {0, 100, -5, 0, 0},    {10, 20, 15, 100, 15}, {0, 3, 1, 67, 1}, {0, 8, 1, 25, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " value " << c.value);
        TKavoSlider& slider = Make(false, 200, c.min, c.max, c.value);
        EXPECT_EQ(slider.GetThumbOffset(), c.offset);
        EXPECT_EQ(slider.GetValue(), c.read);
    }
    TKavoSlider& slider = Make(false, 200, 0, 100, 150);
    slider.SetMax(200);
    EXPECT_EQ(slider.GetValue(), 150) << "the stored value was kept";
    EXPECT_EQ(slider.GetThumbOffset(), 150);
    EXPECT_EQ(slider.GetWidth(), 200 + 2 + 2 * 3);
    EXPECT_EQ(slider.GetHeight(), 5);
}

TEST_F(Slider, HorizontalBarFillsUpToTheThumbInOneTiling) {
    // Bar at (14, 11), 20 x 3; value 5 of 20 puts the value point 5 pixels in.
    TKavoSlider& slider = Make(false, 20, 0, 20, 5);
    Redraw();
    for (int32_t x = 14; x < 34; ++x) {
        SCOPED_TRACE(x);
        if (x == 18 || x == 19) continue;  // the thumb
        const int32_t cell = x < 19 ? 1 : 0;
        EXPECT_EQ(Pixel(x, 12), BarPixel(cell, (x - 14) % 4, 1)) << "both parts continue one pattern";
    }
    EXPECT_EQ(Pixel(10, 11), CellPixel(0)) << "button 0";
    EXPECT_EQ(Pixel(10 + 28 - 3, 11), CellPixel(3)) << "button 1, normal";
    EXPECT_EQ(Pixel(13 + 5, 10), CellPixel(0)) << "thumb, normal, on the value point";
    Move(slider, 18, 12);
    Redraw();
    EXPECT_EQ(Pixel(18, 10), CellPixel(1)) << "thumb under the pointer";
    slider.SetMax(0);
    Redraw();
    EXPECT_EQ(Pixel(13, 10), 0u) << "no range: no thumb";
}

TEST_F(Slider, VerticalBarTilesFromItsBottomEnd) {
    // Bar at (11, 14), 3 x 10; value 3 of 10 fills the bottom 3 rows.
    Make(true, 10, 0, 10, 3);
    Redraw();
    for (int32_t y = 14; y < 24; ++y) {
        SCOPED_TRACE(y);
        if (y == 20 || y == 21) continue;  // the thumb
        EXPECT_EQ(Pixel(11, y), BarPixel(y >= 21 ? 1 : 0, 0, (y - 14 + 2) % 4));
    }
}

TEST_F(Slider, DraggingPastTheEndsClampsAndNotifiesEachChange) {
    TKavoSlider& slider = Make(false, 200, 0, 100, 50);
    // The thumb's value point is at x = 10 + 3 + 100 + 1.
    Move(slider, 114, 12);
    ASSERT_EQ(slider.GetThumbState(), 1);
    slider.DoLBtnDown();
    EXPECT_EQ(slider.GetPressState(), TKavoSlider::kPressThumb);
    EXPECT_EQ(slider.GetThumbState(), 2);
    EXPECT_EQ(scene.EventsWithId(PR_ONHOLD).size(), 1u);
    Move(slider, 116, 12);
    Move(slider, 400, 12);
    Move(slider, 500, 12);
    Move(slider, -300, 12);
    EXPECT_EQ(Notified(), (std::vector<std::string>{"51", "100", "0"}));
    slider.DoLBtnUp();
    EXPECT_EQ(scene.EventsWithId(PR_ONRELEASE).size(), 1u);
    EXPECT_EQ(slider.GetPressState(), TKavoSlider::kPressNone);
}

TEST_F(Slider, AClickOnTheBarJumpsThereAndDrags) {
    TKavoSlider& slider = Make(false, 200, 0, 100, 0);
    Move(slider, 14 + 60, 12);
    slider.DoLBtnDown();
    EXPECT_EQ(slider.GetValue(), 30);
    EXPECT_EQ(scene.EventsWithId(PR_ONHOLD).size(), 1u);
    Move(slider, 14 + 80, 12);
    EXPECT_EQ(slider.GetValue(), 40);
    slider.DoLBtnUp();
    EXPECT_EQ(scene.EventsWithId(PR_ONRELEASE).size(), 1u);

    // Vertical: the bar's last row is the minimum, its first row one step short of a full range.
    TKavoSlider& upright = Make<TKavoSlider>(true, 10, 0, 100, 50);
    Move(upright, 12, 14 + 9);
    upright.DoLBtnDown();
    EXPECT_EQ(upright.GetValue(), 0);
    upright.DoLBtnUp();
    Move(upright, 12, 14);
    upright.DoLBtnDown();
    EXPECT_EQ(upright.GetValue(), 90);
    upright.DoLBtnUp();
}

TEST_F(Slider, HeldButtonStepsAtOnceAfter300AndEvery50) {
    TKavoSlider& slider = Make(false, 20, 0, 100, 0);
    slider.SetSmallChange(5);
    const int32_t x = 10 + 28 - 2;
    Move(slider, x, 12);
    slider.DoLBtnDown();
    EXPECT_EQ(slider.GetValue(), 5);
    EXPECT_EQ(slider.GetButtonState(1), 2);
    Hold(slider, 150);
    Hold(slider, 149);
    EXPECT_EQ(slider.GetValue(), 5);
    Hold(slider, 1);
    EXPECT_EQ(slider.GetValue(), 10) << "after 300 ms";
    Hold(slider, 50);
    EXPECT_EQ(slider.GetValue(), 15) << "then every 50 ms";
    MouseAt(0, 0);
    Hold(slider, 50);
    EXPECT_EQ(slider.GetValue(), 15) << "off the button: paused";
    EXPECT_EQ(slider.GetButtonState(1), 0) << "and the normal look";
    MouseAt(x, 12);
    Hold(slider, 50);
    EXPECT_EQ(slider.GetValue(), 20);
    EXPECT_EQ(slider.GetButtonState(1), 2);
    slider.DoLBtnUp();
    EXPECT_EQ(slider.GetButtonState(1), 1) << "under the pointer after the release";
    EXPECT_TRUE(scene.EventsWithId(PR_ONRELEASE).empty()) << "only a thumb drag is released";
}

TEST_F(Slider, ArrowKeysStepByOrientation) {
    struct Case {
        bool vertical;
        uint8_t key;
        int32_t sliderDelta, scrollbarDelta;
    };
    const Case cases[] = {
        {false, 39, 5, 5}, {false, 37, -5, -5}, {false, 38, 0, 0},
        {true, 38, 5, -5}, {true, 40, -5, 5},   {true, 39, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertical << " key " << static_cast<int>(c.key));
        scene.keyRepeat = {c.key};
        TKavoSlider& slider = Make(c.vertical, 20, 0, 100, 50);
        slider.SetSmallChange(5);
        slider.DoKeyRepeat();
        EXPECT_EQ(slider.GetValue(), 50 + c.sliderDelta);
        TKavoScrollbar& bar = Make<TKavoScrollbar>(c.vertical, 20, 0, 100, 50);
        bar.SetSmallChange(5);
        bar.DoKeyRepeat();
        EXPECT_EQ(bar.GetValue(), 50 + c.scrollbarDelta);
    }
}

TEST_F(Slider, StepsAtTheEndsOfTheIntegerRangeStayInside) {
    TKavoSlider& slider = Make(false, 20, INT_MIN, INT_MAX, INT_MAX - 2);
    slider.SetSmallChange(INT_MAX);
    scene.keyRepeat = {39};
    slider.DoKeyRepeat();
    EXPECT_EQ(slider.GetValue(), INT_MAX);
    slider.SetValue(INT_MIN + 1);
    scene.keyRepeat = {37};
    slider.DoKeyRepeat();
    EXPECT_EQ(slider.GetValue(), INT_MIN);
    slider.SetValue(INT_MAX - 2);
    Move(slider, 10 + 28 - 2, 12);
    slider.DoLBtnDown();
    EXPECT_EQ(slider.GetValue(), INT_MAX) << "a button step, clamped";
    slider.DoLBtnUp();
}

TEST_F(Slider, ABarOfNoLengthOrNoWholeCellLeavesTheValueAndDrawsNothing) {
    // No bar picture: the size is 0 until the script sets it; a thumb drag maps nothing.
    TKavoSlider& slider = CreateComponent<TKavoSlider>(scene);
    slider.SetParent(panel);
    slider.SetAlpha(255);
    slider.SetThumbSource("hthumb.vsk");
    slider.SetMax(10);
    slider.SetValue(4);
    EXPECT_EQ(slider.GetWidth(), 0);
    slider.SetBounds(10, 10, 40, 10);
    Move(slider, 11, 12);
    ASSERT_EQ(slider.GetThumbState(), 1);
    slider.DoLBtnDown();
    Move(slider, 30, 12);
    EXPECT_EQ(slider.GetValue(), 4);
    EXPECT_TRUE(Notified().empty());
    slider.DoLBtnUp();

    // A picture one pixel wide has no whole cell to tile, and a missing file gives the cache's stand-in,
    // which has no size; a bar size and a size set by the script.
    for (const char* name : {"thin.vsk", "missing.vsk"}) {
        SCOPED_TRACE(name);
        TKavoSlider& thin = Make(true, 10, 0, 10, 5);
        thin.SetSource(name);
        EXPECT_EQ(thin.BarSize().x, 0);
        thin.SetBounds(10, 40, 10, 20);
        EXPECT_NO_THROW(Redraw());
        EXPECT_EQ(Pixel(12, 50), 0u);
        thin.Delete();
        scene.FreeScrapped();
    }
}

TEST_F(Slider, ScrollBarThumbTravelsInsideTheBar) {
    dir.Write("sthumb.vsk", CellStrip(3, 10, 3));
    struct Case {
        int32_t value, offset;
    };
    for (const Case& c : {Case{5, 50}, Case{10, 100}, Case{0, 0}, Case{1, 10}}) {
        TKavoScrollbar& bar = Make<TKavoScrollbar>(false, 110, 0, 10, c.value);
        bar.SetThumbSource("sthumb.vsk");
        EXPECT_EQ(bar.GetThumbOffset(), c.offset) << c.value;
        EXPECT_EQ(bar.GetWidth(), 110 + 2 * 3);
    }
}

TEST_F(Slider, ScrollBarPagesUntilTheThumbReachesThePointer) {
    // Bar at (13, 11), 40 long; the thumb 2 long; values 0..38 map one to one.
    TKavoScrollbar& bar = Make<TKavoScrollbar>(false, 40, 0, 38, 0);
    bar.SetLargeChange(3);
    const int32_t pointer = 13 + 12;
    Move(bar, pointer, 12);
    bar.DoLBtnDown();
    EXPECT_EQ(bar.GetPressState(), TKavoSlider::kPressPageAfter);
    EXPECT_EQ(bar.GetValue(), 3);
    EXPECT_TRUE(scene.EventsWithId(PR_ONHOLD).empty());
    Redraw();
    EXPECT_EQ(Pixel(13 + 30, 12), BarPixel(1, 30 % 4, 1)) << "the paged side is pressed";
    EXPECT_EQ(Pixel(13 + 2, 12), BarPixel(0, 2, 1));
    Hold(bar, 299);
    EXPECT_EQ(bar.GetValue(), 3);
    Hold(bar, 1);
    EXPECT_EQ(bar.GetValue(), 6);
    MouseAt(13 + 12, 40);
    Hold(bar, 50);
    EXPECT_EQ(bar.GetValue(), 6) << "off the bar: no step";
    EXPECT_FALSE(bar.GetBarPressed());
    MouseAt(pointer, 12);
    Hold(bar, 50);
    EXPECT_EQ(bar.GetValue(), 9);
    Hold(bar, 50);
    EXPECT_EQ(bar.GetValue(), 12);
    EXPECT_TRUE(bar.GetBarPressed());
    Hold(bar, 50);
    EXPECT_EQ(bar.GetValue(), 12) << "the thumb's end passed the pointer";
    EXPECT_FALSE(bar.GetBarPressed());
    Redraw();
    EXPECT_EQ(Pixel(13 + 30, 12), BarPixel(0, 30 % 4, 1)) << "the pressed look goes";
    bar.DoLBtnUp();

    // Before the thumb: pages down.
    Move(bar, 14, 12);
    bar.DoLBtnDown();
    EXPECT_EQ(bar.GetPressState(), TKavoSlider::kPressPageBefore);
    EXPECT_EQ(bar.GetValue(), 9);
    bar.DoLBtnUp();
}

TEST_F(Slider, ScrollBarWithoutTravelKeepsItsThumbAtTheStart) {
    dir.Write("long.vsk", CellStrip(3, 20, 3));
    TKavoScrollbar& bar = Make<TKavoScrollbar>(false, 20, 0, 10, 5);
    bar.SetThumbSource("long.vsk");
    EXPECT_EQ(bar.GetThumbOffset(), 0);
    Move(bar, 14, 12);
    ASSERT_EQ(bar.GetThumbState(), 1);
    bar.DoLBtnDown();
    Move(bar, 30, 12);
    Move(bar, -30, 12);
    EXPECT_EQ(bar.GetValue(), 5) << "the drag is ignored";
    bar.DoLBtnUp();

    // No range: the thumb is neither drawn nor pressed.
    TKavoScrollbar& flat = Make<TKavoScrollbar>(false, 40, 7, 7, 7);
    Move(flat, 14, 12);
    EXPECT_EQ(flat.GetThumbState(), 0);
    flat.DoLBtnDown();
    EXPECT_EQ(flat.GetPressState(), TKavoSlider::kPressNone);
}

}  // namespace
}  // namespace kavo
