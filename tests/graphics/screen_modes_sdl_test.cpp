// The depth the SDL display tells for its desktop and for its modes, and the full-screen mode the screen
// manager picks from modes listed that way.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "graphics/screen_manager.h"
#include "platform/display.h"
#include "tests/support/fake_display.h"

namespace kavo {
namespace {

using platform::DisplayBitsOfFormat;

TEST(ScreenModes, OneDepthPerPixelFormat) {
    EXPECT_EQ(DisplayBitsOfFormat(SDL_PIXELFORMAT_RGB888), 32);  // 24 bits of colour in 32-bit pixels
    EXPECT_EQ(DisplayBitsOfFormat(SDL_PIXELFORMAT_ARGB8888), 32);
    EXPECT_EQ(DisplayBitsOfFormat(SDL_PIXELFORMAT_RGB24), 24);
    EXPECT_EQ(DisplayBitsOfFormat(SDL_PIXELFORMAT_RGB565), 16);
    EXPECT_EQ(DisplayBitsOfFormat(SDL_PIXELFORMAT_RGB555), 16);  // 15 bits of colour in 16-bit pixels
    EXPECT_EQ(DisplayBitsOfFormat(SDL_PIXELFORMAT_ARGB1555), 16);
    EXPECT_EQ(DisplayBitsOfFormat(SDL_PIXELFORMAT_INDEX8), 8);
    EXPECT_EQ(DisplayBitsOfFormat(SDL_PIXELFORMAT_UNKNOWN), 0);
}

// On a desktop of 32-bit pixels with 24 bits of colour, the modes listed the same way: the full screen
// takes the lowest refresh rate among the modes of the preferred size and depth.
TEST(ScreenModes, TheLowestRefreshOfThePreferredSizeAndDepthIsSelected) {
    const int32_t desktop = DisplayBitsOfFormat(SDL_PIXELFORMAT_RGB888);
    const int32_t shallow = DisplayBitsOfFormat(SDL_PIXELFORMAT_RGB565);
    test::FakeDisplay display;
    display.desktop = {desktop, 0xFF0000, 0xFF00, 0xFF};
    display.modes = {{1024, 768, desktop, 60}, {800, 600, desktop, 75}, {800, 600, shallow, 56},
                     {800, 600, desktop, 60},  {800, 600, desktop, 85}};
    TScreenManager manager(display, 640, 480, 800, 600, false);
    EXPECT_EQ(manager.PreferredBitCount(), 32);
    EXPECT_EQ(manager.SelectedModeIndex, 3);
}

// A 5-5-5 desktop keeps its modes, and full screen takes one; the screen surface is 5-5-5 by the masks.
TEST(ScreenModes, AFifteenBitDesktopKeepsItsFullScreenModes) {
    const int32_t depth = DisplayBitsOfFormat(SDL_PIXELFORMAT_RGB555);
    test::FakeDisplay display;
    display.desktop = {depth, 0x7C00, 0x03E0, 0x001F};
    display.fullScreenFormat = display.desktop;
    display.modes = {{800, 600, depth, 60}, {640, 480, depth, 60}};
    TScreenManager manager(display, 640, 480, 640, 480, false);
    EXPECT_EQ(manager.ScreenBitCount, 15);
    ASSERT_EQ(manager.GetModeCount(), 2);
    EXPECT_EQ(manager.SelectedModeIndex, 1);
    manager.SetModeIndex(manager.SelectedModeIndex);
    EXPECT_EQ(manager.IsFullScreen, 1);
    EXPECT_EQ(manager.ScreenBitCount, 15);
}

// The real display (the dummy driver where no other is set): its current mode is listed at the depth
// the desktop is read at.
TEST(ScreenModes, TheSdlDisplayListsItsModesAtTheDesktopsDepth) {
    const std::unique_ptr<platform::IDisplay> display = platform::CreateSdlDisplay(nullptr);
    if (!display->IsAvailable()) GTEST_SKIP() << "no video driver";
    platform::TDisplayFormat format;
    if (!display->ReadFormat(format)) GTEST_SKIP() << "the driver tells no desktop format";
    SDL_DisplayMode current;
    ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &current), 0);
    bool listed = false;
    for (const platform::TDisplayMode& mode : display->ListModes()) {
        if (mode.width != current.w || mode.height != current.h || mode.refreshRate != current.refresh_rate)
            continue;
        listed = true;
        EXPECT_EQ(mode.bitsPerPixel, format.bitsPerPixel) << mode.width << "x" << mode.height;
    }
    EXPECT_TRUE(listed);
}

}  // namespace
}  // namespace kavo
