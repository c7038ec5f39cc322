// The drawing panel and the component globals: start-up and shut-down, the pattern surfaces, the
// colour tables of each display depth and the repaint.
#include <gtest/gtest.h>

#include "components/base_panel.h"
#include "components/clip_manager.h"
#include "components/fire_palette.h"
#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "components/kavo_read_list.h"
#include "graphics/dibx.h"
#include "graphics/screen_manager.h"
#include "graphics/vesk_collection.h"
#include "script/scene_link.h"
#include "tests/support/fake_display.h"

namespace kavo {
namespace {

// Exercises the panel together with the globals it creates, on a fake display that records what is
// drawn. A test that needs a particular pixel format builds a screen manager first, because
// KavoInitColor and the repaint both depend on the global ScreenManager. The globals outlive a
// test, so the destructor takes them down while the panel and the manager still exist, and only
// then are the fixture's members destroyed.
class BasePanelTest : public ::testing::Test {
protected:
    ~BasePanelTest() override {
        KavoFinalize();
        ScreenManager = nullptr;
        // With ScreenManager null again this rebuilds the tables of the default depth; otherwise
        // the 15-bit tables of one test would still be in place for the next.
        KavoInitColor();
    }
    // A screen manager over a display of the desktop format.
    void MakeScreenManager(platform::TDisplayFormat format) {
        display.desktop = format;
        manager = std::make_unique<TScreenManager>(display, 32, 24, 32, 24, false);
        // The global only points at the manager; the fixture owns it.
        ScreenManager = manager.get();
    }

    // Declared before the manager, so it is destroyed after the manager that was built over it.
    test::FakeDisplay display;
    std::unique_ptr<TScreenManager> manager;
    TBasePanel panel;
};

TEST_F(BasePanelTest, GlobalsComeAndGoTogether) {
    panel.CreateGlobals();
    EXPECT_EQ(DrawingPanel, &panel);
    ASSERT_NE(Bases, nullptr);
    EXPECT_EQ(SceneLink, &Bases->Link());
    EXPECT_NE(TextRead, nullptr);
    EXPECT_NE(VeskCollection, nullptr);
    EXPECT_NE(ClipMan, nullptr);
    ASSERT_NE(SelRectDIB, nullptr);
    ASSERT_NE(TransBGDIB, nullptr);
    TKavoBaseList* scene = Bases;
    panel.CreateGlobals();
    EXPECT_EQ(Bases, scene) << "a second start-up keeps the scene";

    const uint32_t white = static_cast<uint32_t>(SelRectDIB->ColorToPixel(0xFFFFFF));
    // The three pixels fit a one-pixel checkerboard: white where x + y is even, 0 where it is odd.
    EXPECT_EQ(SelRectDIB->GetPixel(0, 0), white);
    EXPECT_EQ(SelRectDIB->GetPixel(1, 1), white);
    EXPECT_EQ(SelRectDIB->GetPixel(1, 0), 0u);
    const uint32_t grey = static_cast<uint32_t>(TransBGDIB->ColorToPixel(0x808080));
    const uint32_t silver = static_cast<uint32_t>(TransBGDIB->ColorToPixel(0xC0C0C0));
    // These fit squares of 16 pixels: (31, 31) lies in square (1, 1), an even sum and so silver,
    // while (16, 0) lies in square (1, 0) and is grey.
    EXPECT_EQ(TransBGDIB->GetPixel(0, 0), silver);
    EXPECT_EQ(TransBGDIB->GetPixel(16, 0), grey);
    EXPECT_EQ(TransBGDIB->GetPixel(0, 31), grey);
    EXPECT_EQ(TransBGDIB->GetPixel(31, 31), silver);

    // The destructor calls this once more, so it must also cope with globals that are already
    // gone.
    KavoFinalize();
    EXPECT_EQ(Bases, nullptr);
    EXPECT_EQ(SceneLink, nullptr);
    EXPECT_EQ(TextRead, nullptr);
    EXPECT_EQ(VeskCollection, nullptr);
    EXPECT_EQ(ClipMan, nullptr);
    EXPECT_EQ(SelRectDIB, nullptr);
    EXPECT_EQ(TransBGDIB, nullptr);
    EXPECT_EQ(DrawingPanel, nullptr);
}

TEST_F(BasePanelTest, ColourTablesOfA32BitDisplay) {
    KavoInitColor();
    EXPECT_EQ(FirePalette16Work, FirePalette16);
    EXPECT_EQ(GreyRamp16[255], 0xFFFFu);
    // Grey 128 in 5-6-5 bits: 128 >> 3 = 16 for red and blue, 128 >> 2 = 32 for green.
    EXPECT_EQ(GreyRamp16[128], (16u << 11) | (32u << 5) | 16u);
    EXPECT_EQ(GreyRamp32[128] & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(GreyRamp32[0], 0u);
}

TEST_F(BasePanelTest, ColourTablesOfA15BitDisplay) {
    // The three masks cover five bits each, so a 16-bit pixel counts as 15 bits deep.
    MakeScreenManager({16, 0x7C00, 0x03E0, 0x001F});
    ASSERT_EQ(ScreenManager->ScreenBitCount, 15);
    KavoInitColor();
    ASSERT_EQ(FirePalette16[4], 0x0820);
    // 0x0820 is red 1, green 1, blue 0 in 5-6-5. Green loses its lowest bit and becomes 0, and red
    // 1 moves to bit 10: 0x0400.
    EXPECT_EQ(FirePalette16Work[4], 0x0400);
    ASSERT_EQ(FirePalette16[255], 0xFF35);
    // 0xFF35 is red 31, green 57, blue 21; green halves to 28, giving 0x7C00 + 0x0380 + 0x15 =
    // 0x7F95.
    EXPECT_EQ(FirePalette16Work[255], 0x7F95);
    EXPECT_EQ(GreyRamp16[255], 0x7FFFu);
    EXPECT_EQ(GreyRamp32[128] & 0xFFFFFF, 0x808080u);
}

TEST_F(BasePanelTest, RepaintWaitsForTheSceneAndTheScreenManager) {
    int videoRepaints = 0;
    TBasePanel::TServices services;
    services.videoRepaint = [&] { ++videoRepaints; };
    panel.SetServices(services);
    panel.SetDisplay(&display);
    panel.SetClientSize(64, 48);
    // Display, size and services are set, yet without a scene and a screen manager nothing may be
    // drawn or called.
    panel.WMPaint();
    EXPECT_EQ(videoRepaints, 0);
    EXPECT_EQ(display.begins, 0);

    MakeScreenManager({32, 0xFF0000, 0xFF00, 0xFF});
    panel.CreateGlobals();
    ScreenManager->ScreenSurface()->Clear(0x00ABCDEF);
    panel.WMPaint();
    EXPECT_EQ(videoRepaints, 1);
    ASSERT_EQ(display.copies.size(), 1u);
    EXPECT_EQ(display.copies[0].source, (platform::TDisplayRect{0, 0, 32, 24}));
    // The whole 32 x 24 screen surface is stretched over the 64 x 48 client area in one copy.
    EXPECT_EQ(display.copies[0].dest, (platform::TDisplayRect{0, 0, 64, 48}));
    EXPECT_EQ(display.copies[0].firstPixel & 0xFFFFFF, 0xABCDEFu);
    EXPECT_EQ(display.begins, display.ends);
}

TEST_F(BasePanelTest, CursorServicesOfThePanel) {
    int shown = -1;
    TBasePanel::TServices services;
    services.showCursor = [&](int cursor) { shown = cursor; };
    services.cursorPos = [](TPoint& point) {
        point = {7, 9};
        return true;
    };
    panel.SetServices(services);
    panel.SetCursor(1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(panel.GetCursor(), 1);
    panel.CreateGlobals();
    Bases->SetWidth(32);
    Bases->SetHeight(24);
    // The scene reaches the pointer through the panel's cursorPos service, and the reset hands the
    // position to both bases checked below.
    Bases->Reset();
    EXPECT_EQ(Bases->Base(0)->GetMousePos(), (TPoint{7, 9})) << "a reset takes the pointer position";
    EXPECT_EQ(Bases->Base(1)->GetMousePos(), (TPoint{7, 9}));
}

}  // namespace
}  // namespace kavo
