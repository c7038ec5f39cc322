#pragma once
// Component tests that draw: layered images written into a project folder and served by the image cache,
// a fake scene, and a control whose children draw into a real 32-bit surface (the fake screens have no
// pixels).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "components/kavo_control.h"
#include "files/vr_file_manager.h"
#include "graphics/dibx.h"
#include "graphics/vesk_collection.h"
#include "script/run_state.h"
#include "tests/components/fake_scene.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vesk_writer.h"

namespace kavo::test {

// One frame of 24-bit pixels; on a 32-bit surface a file pixel 0x00RRGGBB is the native value.
template <typename F>
VeskFrameSpec PictureFrame(int32_t width, int32_t height, int32_t delay, F value) {
    VeskFrameSpec frame;
    frame.width = width;
    frame.height = height;
    frame.delay = delay;
    VeskLayerSpec layer;
    layer.pixels = PackPixels(width, height, 24, value);
    frame.layers.push_back(layer);
    return frame;
}

inline std::string PictureFile(std::vector<VeskFrameSpec> frames) {
    VeskFileSpec desc;
    desc.frames = std::move(frames);
    return WriteVesk(desc);
}

class TPictureRoot : public TKavoControl {
public:
    static constexpr uint32_t kBackground = 0x00404040;
    TPictureRoot(TKavoScene* owner, int32_t width = 40, int32_t height = 30) : TKavoControl(owner) {
        surface.SetSize(width, height, 32);
        surface.Clear(kBackground);
    }
    TCustomDIBX* GetTargetSurface() const override { return const_cast<TDIBX*>(&surface); }
    TDIBX surface;
};

class PictureSceneTest : public ::testing::Test {
protected:
    explicit PictureSceneTest(int32_t width = 40, int32_t height = 30) {
        CreateFileSystem();
        VrFileManager()->SetBaseDir(dir.Path().string());
        VeskCollection = &cache;
        TickGap = 0;
        root = &CreateComponent<TPictureRoot>(scene, width, height);
        root->SetParent(&scene.Screen(0));
        root->SetBounds(0, 0, width, height);
    }
    ~PictureSceneTest() override {
        VeskCollection = nullptr;
        FreeFileSystem();
    }

    uint32_t Pixel(int32_t x, int32_t y) { return root->surface.GetPixel(x, y) & 0xFFFFFF; }
    // Draws the scene's root afresh: the background, then its children.
    void Redraw() {
        root->surface.Clear(TPictureRoot::kBackground);
        root->Draw();
    }

    TempDir dir;
    TVeskCollection cache;
    TFakeScene scene;
    TPictureRoot* root = nullptr;
};

}  // namespace kavo::test
