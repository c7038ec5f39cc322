#pragma once
// What the list box, menu, slider and scroll bar tests stand on: a fake scene with a panel whose
// children draw into real pixels, pictures of numbered cells served by the image cache from a project
// folder, the variable store for the selection variables, the fake rasteriser and the clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "components/kavo_control.h"
#include "files/vr_file_manager.h"
#include "graphics/dibx.h"
#include "graphics/font_pixel_manager.h"
#include "graphics/vesk_collection.h"
#include "script/param_store.h"
#include "script/run_state.h"
#include "tests/components/fake_scene.h"
#include "tests/support/fake_font_rasterizer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vesk_writer.h"

namespace kavo::test {

// A control that lends its children a 32-bit surface with pixels.
class TPixelPanel : public TKavoControl {
public:
    explicit TPixelPanel(TKavoScene* owner) : TKavoControl(owner) {}
    TCustomDIBX* GetTargetSurface() const override { return &pixels; }
    mutable TDIBX pixels;
};

// The native pixel of cell k of a strip: cells differ in their red byte, rows in their blue byte.
constexpr uint32_t CellPixel(int32_t cell, int32_t row = 0) {
    return 0x100000u * static_cast<uint32_t>(cell + 1) + static_cast<uint32_t>(row);
}

// A strip of cells side by side, each cellWidth x height, painted CellPixel(cell, row).
inline std::string CellStrip(int32_t cells, int32_t cellWidth, int32_t height, std::string alpha = {}) {
    return WriteVeskPicture(
        cells * cellWidth, height, [=](int32_t x, int32_t y) { return CellPixel(x / cellWidth, y); },
        std::move(alpha));
}

class ListFixture : public ::testing::Test {
protected:
    static constexpr int32_t kPanelWidth = 160;
    static constexpr int32_t kPanelHeight = 120;

    ListFixture() {
        // Every character 8 wide, its 6 x 10 box at x 1 from the cell top; cells 16 high.
        fake.defaultGlyph = platform::TFakeGlyph::Solid(6, 10, 1, 12, 8);
        FontPixelMan().SetRasterizer(&fake);
        CreateFileSystem();
        VrFileManager()->SetBaseDir(dir.Path().string());
        VeskCollection = &cache;
        ParamMan = &store;
        GlobalClock = 0;
        TickGap = 16;
        panel = &CreateComponent<TPixelPanel>(scene);
        panel->pixels.SetSize(kPanelWidth, kPanelHeight, 32);
        panel->pixels.Clear(0);
        panel->SetParent(&scene.Screen(0));
        panel->SetBounds(0, 0, kPanelWidth, kPanelHeight);
    }
    ~ListFixture() override {
        // The components let go of their cache entries before the cache goes.
        while (scene.GetObjectCount() > 0)
            FreeObject(*scene.GetObjectAt(scene.GetObjectCount() - 1));
        ParamMan = nullptr;
        VeskCollection = nullptr;
        FreeFileSystem();
        FontPixelMan().SetRasterizer(nullptr);
    }

    uint32_t Pixel(int32_t x, int32_t y) const { return panel->pixels.GetPixel(x, y) & 0xFFFFFF; }
    uint32_t Native(int32_t colour) const {
        return static_cast<uint32_t>(panel->pixels.ColorToPixel(colour)) & 0xFFFFFF;
    }
    // What text of a colour leaves on black under full coverage.
    uint32_t Ink(int32_t colour) const {
        TDIBX pixel, mask;
        pixel.SetSize(1, 1, 32);
        pixel.Clear(0);
        mask.SetSize(1, 1, 8);
        mask.Clear(255);
        pixel.DrawMaskColor(0, 0, mask, mask.GetBoundsRect(), false, false,
                            static_cast<uint32_t>(pixel.ColorToPixel(colour)), 255);
        return pixel.GetPixel(0, 0) & 0xFFFFFF;
    }
    void Redraw() {
        panel->pixels.Clear(0);
        panel->Draw();
    }
    void MouseAt(int32_t x, int32_t y) { scene.Screen(0).mouse = {x, y}; }
    // One frame of the clock.
    void Advance(uint32_t ms) {
        GlobalClock += ms;
        TickGap = static_cast<int32_t>(ms);
    }

    TempDir dir;
    platform::TFakeFontRasterizer fake;
    TVeskCollection cache;
    TParamCollection store;
    TFakeScene scene{kPanelWidth, kPanelHeight};
    TPixelPanel* panel = nullptr;
};

}  // namespace kavo::test
