/*
 * Runs TScreenManager against a fake display, which supplies modes, formats and failures and
 * records the calls it gets. Constructing a manager lists and filters the modes, picks a preferred
 * one and starts in the window at index -1. SetModeIndex then moves between window and full
 * screen, and Present turns a scene's rectangles and the overlay sources into copies and overlays
 * on the display. The tests read the outcome from the manager's state and the fake's records.
 * Failure flags are set after construction where the manager must first come up normally.
 */
#include "graphics/screen_manager.h"

#include <gtest/gtest.h>

#include "files/error.h"
#include "graphics/clip_list.h"
#include "graphics/dibx.h"
#include "platform/text_encoding.h"
#include "tests/support/fake_display.h"

namespace kavo {
namespace {

using platform::TDisplayMode;
using platform::TDisplayRect;
using test::FakeDisplay;

// A scene whose answers are plain fields. It does not own the image: the tests point it at the
// manager's own surface or leave it null. GetDirtyList indexes the two lists directly, so a screen
// number must be 0 or 1.
class FakeScene : public IPresentScene {
public:
    TCustomDIBX* image = nullptr;
    int32_t width = 64, height = 48, zoom = 100, active = 0;
    // Empty by default, which makes Present go by the dirty list of the active screen. A rectangle
    // set here is presented in place of that list.
    TRect present;
    TClipList dirty[2];

    TCustomDIBX* GetImage() override { return image; }
    int32_t GetWidth() override { return width; }
    int32_t GetHeight() override { return height; }
    int32_t GetZoom() override { return zoom; }
    int32_t GetActiveIndex() override { return active; }
    TRect GetPresentRect() override { return present; }
    TClipList& GetDirtyList(int screen) override { return dirty[screen]; }
};

TEST(ScreenManager, KeepsLargeEnoughModesAndSelectsThePreferredOne) {
    FakeDisplay display;
    display.modes = {{800, 600, 16, 60}, {640, 480, 16, 85}, {640, 480, 32, 60}, {640, 480, 32, 0},
                     {320, 240, 32, 60}, {640, 400, 32, 60}, {1024, 768, 8, 60}};
    // The selection after each kept mode, as the modes are reported one by one.
    const int expected[] = {0, 1, 2, 3};
    // Each round adds one more mode of the list. 800 x 600 wins while it is alone, 640 x 480 then
    // wins by its size, 32 bits win over 16, and the refresh rate 0 wins over 60 as the lower one.
    for (size_t n = 1; n <= 4; ++n) {
        FakeDisplay partial;
        partial.modes.assign(display.modes.begin(), display.modes.begin() + static_cast<ptrdiff_t>(n));
        TScreenManager manager(partial, 640, 480, 640, 480, false);
        EXPECT_EQ(manager.SelectedModeIndex, expected[n - 1]) << n;
    }
    TScreenManager manager(display, 640, 480, 640, 480, false);
    ASSERT_EQ(manager.GetModeCount(), 4);  // smaller ones and 8-bit ones are never listed
    DisplayModeRecord record;
    // Kept modes stay in the order reported, so index 3 is the fourth one. An index of 4, one past
    // the end, or of -1 is refused with false.
    ASSERT_TRUE(manager.GetMode(3, record));
    EXPECT_EQ(record, (DisplayModeRecord{640, 480, 32, 0}));
    EXPECT_FALSE(manager.GetMode(4, record));
    EXPECT_FALSE(manager.GetMode(-1, record));
    EXPECT_EQ(manager.PreferredBitCount(), 32);
    EXPECT_EQ(display.closes, 1);  // the enumeration's object was given back ...
    EXPECT_TRUE(display.open);     // ... and the window's made anew
    // The selected mode is just a candidate for full screen; construction leaves the manager in
    // the window.
    EXPECT_EQ(manager.ModeIndex(), -1);
    ASSERT_TRUE(manager.ScreenSurface());
    EXPECT_EQ(manager.ScreenBitCount, 32);
    EXPECT_EQ(manager.ScreenSurface()->GetWidth(), 640);
    EXPECT_EQ(manager.UseMemorySurfaces, 1);
}

TEST(ScreenManager, WithoutAPreferredSizeTheFirstKeptModeStays) {
    FakeDisplay display;
    display.modes = {{1024, 768, 32, 60}, {800, 600, 32, 60}};
    TScreenManager manager(display, 640, 480, 640, 480, false);
    // 800 x 600 lies closer to 640 x 480, but closeness does not count: without an exact match
    // index 0 is kept.
    EXPECT_EQ(manager.SelectedModeIndex, 0);
}

// The depth of the window's screen surface follows the desktop.
TEST(ScreenManager, WindowSurfaceDepth) {
    struct Case {
        const char* what;
        // Bits per pixel, then the colour masks. Both 5-6-5 and 5-5-5 desktops tell 16 bits, so
        // the masks decide: 0x07E0 holds six green bits and gives 16, 0x03E0 holds five and gives
        // 15.
        platform::TDisplayFormat desktop;
        bool available, preview;
        int32_t bits;
    } cases[] = {
        {"32-bit desktop", {32, 0xFF0000, 0xFF00, 0xFF}, true, false, 32},
        {"24-bit desktop", {24, 0xFF0000, 0xFF00, 0xFF}, true, false, 32},
        {"5-6-5 desktop", {16, 0xF800, 0x07E0, 0x1F}, true, false, 16},
        {"5-5-5 desktop", {16, 0x7C00, 0x03E0, 0x1F}, true, false, 15},
        {"8-bit desktop", {8, 0, 0, 0}, true, false, 16},
        {"no display", {32, 0xFF0000, 0xFF00, 0xFF}, false, false, 16},
        {"preview on a 16-bit desktop", {16, 0xF800, 0x07E0, 0x1F}, true, true, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDisplay display;
        display.desktop = c.desktop;
        display.available = c.available;
        // An 8-bit mode is not kept even at the preferred size, so the list stays empty and the
        // surface has to be made without any selected mode.
        display.modes = {{640, 480, 8, 60}};
        TScreenManager manager(display, 320, 200, 640, 480, c.preview);
        EXPECT_EQ(manager.GetModeCount(), 0);
        EXPECT_EQ(manager.SelectedModeIndex, -1);
        ASSERT_TRUE(manager.ScreenSurface());
        EXPECT_EQ(manager.ScreenBitCount, c.bits);
        EXPECT_EQ(manager.ScreenSurface()->GetBitCount(), c.bits);
        if (c.preview) {
            EXPECT_EQ(display.opens, 0);  // the preview never makes a display object
        }
    }
}

TEST(ScreenManager, ADisplayThatCannotBeOpenedIsAnError) {
    FakeDisplay display;
    display.openFails = true;
    try {
        TScreenManager manager(display, 320, 200, 640, 480, false);
        // Reached only when the constructor returns without throwing.
        FAIL() << "constructed";
    } catch (const EKavoError& e) {
        EXPECT_EQ(e.what(), platform::Utf8ToCp932("DirectDrawを初期化できません"));
    }
}

TEST(ScreenManager, SwitchesToFullScreenAndBack) {
    FakeDisplay display;
    display.modes = {{640, 480, 32, 60}, {800, 600, 16, 60}};
    display.fullScreenFormat = {16, 0xF800, 0x07E0, 0x1F};
    TScreenManager manager(display, 640, 480, 640, 480, false);
    manager.SetModeIndex(1);
    EXPECT_EQ(manager.ModeIndex(), 1);
    EXPECT_EQ(manager.IsFullScreen, 1);
    EXPECT_EQ(display.entered.back(), (TDisplayMode{800, 600, 16, 60}));
    EXPECT_EQ(manager.ScreenBitCount, 16);
    EXPECT_EQ(manager.ScreenSurface()->GetWidth(), 640);  // the project's size, whatever the mode
    // Construction has already closed the display once for the enumeration, so the check below
    // counts from here.
    const int closes = display.closes;
    manager.SetModeIndex(-1);
    EXPECT_EQ(display.closes, closes + 1);  // a new display object on the other side
    EXPECT_FALSE(display.fullScreen);
    EXPECT_EQ(manager.IsFullScreen, 0);
    EXPECT_EQ(manager.ScreenBitCount, 32);

    manager.FreeSurfaces();
    // -2 stands for no mode at all and differs from the window's -1. SetModeIndex ignores the
    // current index, so after freeing, a call with -1 or with a listed index still counts as a
    // change and sets the display up again.
    EXPECT_EQ(manager.ModeIndex(), -2);
    EXPECT_EQ(manager.ScreenSurface(), nullptr);
    manager.SetModeIndex(manager.SelectedModeIndex);
    EXPECT_EQ(manager.ModeIndex(), 0);
}

TEST(ScreenManager, AFailedOrUnlistedFullScreenModeLandsInTheWindow) {
    FakeDisplay display;
    display.modes = {{640, 480, 32, 60}};
    TScreenManager manager(display, 640, 480, 640, 480, false);
    // Set after construction, so that just the step into full screen fails.
    display.fullScreenFails = true;
    manager.SetModeIndex(0);
    EXPECT_EQ(manager.ModeIndex(), -1);
    EXPECT_EQ(manager.IsFullScreen, 0);
    ASSERT_TRUE(manager.ScreenSurface());
    EXPECT_EQ(manager.ScreenBitCount, 32);

    // With the failure lifted, an attempt at an index outside the list could no longer pass for a
    // refused mode. Index 1 is already one past the end, as a single mode is listed.
    display.fullScreenFails = false;
    const size_t attempts = display.entered.size();
    for (int32_t index : {1, 57, INT32_MAX}) {
        manager.SetModeIndex(index);
        EXPECT_EQ(manager.ModeIndex(), -1) << index;
        EXPECT_TRUE(manager.ScreenSurface());
    }
    EXPECT_EQ(display.entered.size(), attempts);  // never read, never tried

    FakeDisplay other;
    TScreenManager preview(other, 640, 480, 640, 480, true);
    preview.SetModeIndex(0);
    EXPECT_EQ(preview.ModeIndex(), -1);
}

TEST(ScreenManager, RefusedWindowModeLeavesNoSurface) {
    FakeDisplay display;
    TScreenManager manager(display, 64, 48, 64, 48, false);
    // Needed before the call below: the manager already stands at -1, and asking for the current
    // index would do nothing.
    manager.FreeSurfaces();
    display.leaveFails = true;
    manager.SetModeIndex(-1);
    EXPECT_EQ(manager.ScreenSurface(), nullptr);
    EXPECT_FALSE(display.open);
    FakeScene scene;
    manager.Present(&scene);  // no surface: nothing happens
    EXPECT_EQ(display.begins, 0);
}

TEST(ScreenManager, SettingTheCurrentIndexDoesNothing) {
    FakeDisplay display;
    TScreenManager manager(display, 64, 48, 64, 48, false);
    ASSERT_TRUE(manager.GetDC());
    TCustomDIBX* surface = manager.ScreenSurface();
    manager.SetModeIndex(-1);
    EXPECT_EQ(display.ends, 0);  // not even the drawing context is given back
    EXPECT_EQ(manager.ScreenSurface(), surface);
    manager.ReleaseDC();
    // The second release finds no context held and must not end drawing on the display again, so
    // the count stays at 1.
    manager.ReleaseDC();
    EXPECT_EQ(display.ends, 1);
}

TEST(ScreenManager, PresentCopiesDirtyRectanglesByZoom) {
    struct Case {
        int32_t zoom;
        TRect present;
        // Pairs of source, in surface pixels, and destination, scaled by zoom / 100. At 200 the
        // rectangle {2, 3, 10, 8} goes to {4, 6, 20, 16}. At 150 an edge at 3 would fall on 4.5,
        // and the whole surface is copied instead: 64 x 48 to 96 x 72.
        std::vector<std::pair<TDisplayRect, TDisplayRect>> copies;
    } cases[] = {
        {100, {}, {{{2, 3, 10, 8}, {2, 3, 10, 8}}, {{40, 30, 50, 40}, {40, 30, 50, 40}}}},
        {200, {}, {{{2, 3, 10, 8}, {4, 6, 20, 16}}, {{40, 30, 50, 40}, {80, 60, 100, 80}}}},
        {150, {}, {{{0, 0, 64, 48}, {0, 0, 96, 72}}}},
        {100, {0, 0, 64, 48}, {{{0, 0, 64, 48}, {0, 0, 64, 48}}}},
        {300, {5, 5, 6, 6}, {{{5, 5, 6, 6}, {15, 15, 18, 18}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom);
        FakeDisplay display;
        TScreenManager manager(display, 64, 48, 64, 48, false);
        // Marks the top left corner of the first dirty rectangle, so that the copy's first pixel
        // shows where its data starts.
        manager.ScreenSurface()->SetPixel(2, 3, 0x123456);
        FakeScene scene;
        scene.image = manager.ScreenSurface();
        scene.zoom = c.zoom;
        scene.present = c.present;
        scene.active = 1;
        scene.dirty[1].AddRect({2, 3, 10, 8});
        scene.dirty[1].AddRect({40, 30, 50, 40});
        // Screen 1 is active, so this rectangle of screen 0 must not show up as a copy, yet its
        // list is emptied too.
        scene.dirty[0].AddRect({0, 0, 1, 1});
        manager.Present(&scene);
        ASSERT_EQ(display.copies.size(), c.copies.size());
        for (size_t i = 0; i < c.copies.size(); ++i) {
            EXPECT_EQ(display.copies[i].source, c.copies[i].first);
            EXPECT_EQ(display.copies[i].dest, c.copies[i].second);
            EXPECT_EQ(display.copies[i].bitCount, 32);
        }
        if (c.zoom == 100 && RectIsEmpty(c.present)) {
            EXPECT_EQ(display.copies[0].firstPixel, 0x123456u);
        }
        // All copies of one present share a single begin and end.
        EXPECT_EQ(display.begins, 1);
        EXPECT_EQ(display.ends, 1);
        EXPECT_EQ(scene.dirty[0].Count(), 0);
        EXPECT_EQ(scene.dirty[1].Count(), 0);
    }
}

TEST(ScreenManager, PresentClearsBothListsAndKeepsInsideTheSurface) {
    FakeDisplay display;
    TScreenManager manager(display, 64, 48, 64, 48, false);
    FakeScene scene;
    scene.image = manager.ScreenSurface();
    scene.dirty[0].AddRect({60, 40, 100, 100});  // reaches beyond the surface
    scene.dirty[1].AddRect({1, 1, 2, 2});
    manager.Present(&scene);
    ASSERT_EQ(display.copies.size(), 1u);
    EXPECT_EQ(display.copies[0].source, (TDisplayRect{60, 40, 64, 48}));
    EXPECT_EQ(scene.dirty[1].Count(), 0);

    scene.dirty[0].AddRect({1, 1, 2, 2});
    scene.image = nullptr;  // nothing to show: nothing happens, not even the clearing
    manager.Present(&scene);
    manager.Present(nullptr);
    // The rectangle stays listed, so a later present that has an image can still show it. The one
    // begin counted is that of the first present.
    EXPECT_EQ(scene.dirty[0].Count(), 1);
    EXPECT_EQ(display.begins, 1);
}

// Overlays of a picture 4 x 2 in one plain colour.
class FakeOverlays : public IOverlaySource {
public:
    struct Shown {
        // Unique within its own source only; two sources may use the same id for different
        // overlays.
        uint64_t id;
        // Has to change when the pixels do, as an overlay with nothing changed is not handed to
        // the display again.
        uint32_t version;
        // The source is in pixels of the picture, the destination in pixels of the display, which
        // the scene's zoom does not scale.
        TRect source, dest;
    };
    std::vector<Shown> shown;
    uint32_t pixels[8] = {0x112233, 0x112233, 0x112233, 0x112233, 0x112233, 0x112233, 0x112233, 0x112233};

    // Appends without clearing the list. The picture points into this object's pixels, with rows
    // of 16 bytes for 4 pixels of 32 bits.
    void ListOverlays(std::vector<TScreenOverlay>& overlays) override {
        for (const Shown& s : shown)
            overlays.push_back({s.id,
                                s.version,
                                {reinterpret_cast<const uint8_t*>(pixels), 16, 4, 2, 32},
                                s.source,
                                s.dest});
    }
};

TEST(ScreenManager, OverlaysGoToTheDisplayAndLeaveTheScreenBehindThem) {
    FakeDisplay display;
    TScreenManager manager(display, 64, 48, 64, 48, false);
    FakeScene scene;
    scene.image = manager.ScreenSurface();
    scene.zoom = 200;
    FakeOverlays a, b;
    manager.AddOverlaySource(a);
    manager.AddOverlaySource(b);
    a.shown = {{7, 1, {0, 0, 4, 2}, {10, 10, 18, 14}}};
    b.shown = {{7, 1, {1, 0, 9, 2}, {20, 20, 28, 22}}};  // the same id in another source; cut to the picture
    manager.Present(&scene);
    ASSERT_EQ(display.overlays.size(), 2u);
    EXPECT_EQ(display.OverlayColourAt(12, 11), 0x112233u);
    EXPECT_EQ(display.OverlayColourAt(9, 11), std::nullopt);
    EXPECT_EQ(display.overlays.rbegin()->second.source, (TDisplayRect{1, 0, 4, 2}));
    // Nothing is dirty and no overlay has left its place, so the screen itself is not copied.
    EXPECT_TRUE(display.copies.empty());

    // Unchanged overlays are not handed over again; a new picture is.
    manager.Present(&scene);
    EXPECT_EQ(display.overlaySets, 2);
    a.shown[0].version = 2;
    manager.Present(&scene);
    EXPECT_EQ(display.overlaySets, 3);

    // One moves, the other goes: where they stood the screen surface is presented again, in its own
    // pixels at the zoom of 200 (rounded outward).
    a.shown[0].dest = {31, 10, 39, 15};
    b.shown.clear();
    manager.Present(&scene);
    EXPECT_EQ(display.overlays.size(), 1u);
    // Two copies, one for each place given up: {10, 10, 18, 14} halves to {5, 5, 9, 7}, and {20,
    // 20, 28, 22} to {10, 10, 14, 11}. The place the moved overlay now covers needs none.
    ASSERT_EQ(display.copies.size(), 2u);
    EXPECT_EQ(display.copies[0].source, (TDisplayRect{5, 5, 9, 7}));
    EXPECT_EQ(display.copies[0].dest, (TDisplayRect{10, 10, 18, 14}));
    EXPECT_EQ(display.copies[1].source, (TDisplayRect{10, 10, 14, 11}));
    EXPECT_EQ(display.OverlayColourAt(31, 10), 0x112233u);

    // A source that leaves takes its overlays along at the next present; freeing the surfaces drops all.
    manager.RemoveOverlaySource(b);
    manager.FreeSurfaces();
    EXPECT_TRUE(display.overlays.empty());
}

TEST(ScreenManager, ScreenDepthFollowsTheGlobalManager) {
    // Without a global manager the depth is taken as 32.
    EXPECT_EQ(ScreenDepth(), 32);
    FakeDisplay display;
    display.desktop = {16, 0x7C00, 0x03E0, 0x1F};
    TScreenManager manager(display, 64, 48, 64, 48, false);
    ScreenManager = &manager;
    EXPECT_EQ(ScreenDepth(), 15);
    // The global points at a local object, so it is cleared before that object goes; a later
    // ScreenDepth would otherwise read a destroyed manager.
    ScreenManager = nullptr;
}

}  // namespace
}  // namespace kavo
