// A preview menu of 64 items (8 x 8 pictures of 64 x 48 with capture masks, a hover picture and a hover
// overlay each) on an 800 x 600 32-bit scene, the pointer on a new item every tick: the input step
// (hit tests, the hover's picture swaps from the held pictures, the overlay), the update and the draw of
// the dirty rectangles. Interleaved in one loop with the project's simpler path on a scene of its own:
// the same 64 pictures as plain image components, the one under the moving pointer given the hover
// picture and an overlay image beside it by hand, the two in turns. Goal: within 1.3 times. Beside it,
// loading a menu file of 64 buttons that name 17 pictures each.
#include <benchmark/benchmark.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "bench/side_by_side.h"
#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "components/kavo_images.h"
#include "components/kavo_prev_menu.h"
#include "files/vr_file_manager.h"
#include "graphics/custom_dibx.h"
#include "graphics/vesk_collection.h"
#include "script/run_state.h"
#include "tests/support/prev_menu_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vesk_writer.h"

namespace {

using kavo::test::PrevMenuButtonSpec;
using kavo::test::PrevMenuSpec;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kItems = 64;
constexpr int kItemWidth = 64, kItemHeight = 48, kPitchX = 96, kPitchY = 72;

std::string Picture(int32_t width, int32_t height, uint32_t colour) {
    kavo::test::VeskFrameSpec frame;
    frame.width = width;
    frame.height = height;
    kavo::test::VeskLayerSpec layer;
    layer.pixels = kavo::test::PackPixels(width, height, 24, [&](int32_t x, int32_t y) {
        return (x + y) % 7 == 0 ? colour ^ 0x3F3F3F : colour;
    });
    frame.layers.push_back(layer);
    kavo::test::VeskFileSpec file;
    file.frames.push_back(frame);
    return kavo::test::WriteVesk(file);
}

kavo::TPoint ItemCentre(int item) {
    return {(item % 8) * kPitchX + 16 + kItemWidth / 2, (item / 8) * kPitchY + 16 + kItemHeight / 2};
}

struct Project {
    kavo::test::TempDir dir;
    kavo::TVeskCollection cache;

    Project() {
        kavo::CreateFileSystem();
        kavo::VrFileManager()->SetBaseDir(dir.Path().string());
        kavo::VeskCollection = &cache;
        kavo::TickGap = 16;
        dir.Write("img.vsk", Picture(kItemWidth, kItemHeight, 0x204080));
        dir.Write("hover.vsk", Picture(kItemWidth, kItemHeight, 0x40C0F0));
        dir.Write("overlay.vsk", Picture(16, 16, 0xF0F040));
        PrevMenuSpec layout;
        layout.width = kWidth;
        layout.height = kHeight;
        for (int i = 0; i < kItems; ++i) {
            PrevMenuButtonSpec b;
            b.name = "item" + std::to_string(i);
            b.x = ItemCentre(i).x - kItemWidth / 2;
            b.y = ItemCentre(i).y - kItemHeight / 2;
            b.captureMask = 1;
            b.image = "img.vsk";
            b.hoverImage = "hover.vsk";
            b.hoverOverlay = "overlay.vsk";
            b.overlayX = b.x + kItemWidth - 8;
            b.overlayY = b.y - 8;
            layout.buttons.push_back(b);
        }
        dir.Write("menu.kpm", kavo::test::WritePrevMenu(layout));
    }
    ~Project() {
        kavo::VeskCollection = nullptr;
        kavo::FreeFileSystem();
    }
};

struct Scene {
    kavo::TKavoBaseList scene;
    Scene() {
        scene.SetWidth(kWidth);
        scene.SetHeight(kHeight);
        scene.SetColor(0x202020);
    }
    kavo::TKavoBase& Screen() { return *scene.Base(scene.GetActiveIndex()); }
    void Tick(int item) {
        Screen().SetMousePos(ItemCentre(item));
        scene.ProcessInput();
        scene.Update();
        scene.Draw();
        scene.Base(0)->DirtyRects().Clear();
        scene.Base(1)->DirtyRects().Clear();
    }
};

// The simpler path: plain pictures, the hover done by hand.
struct PlainImages : Scene {
    std::vector<kavo::TKavoImages*> images;
    kavo::TKavoImages* overlay = nullptr;
    int hovered = -1;

    PlainImages() {
        for (int i = 0; i < kItems; ++i) {
            auto& image = kavo::CreateComponent<kavo::TKavoImages>(scene);
            image.SetParent(scene.ActiveBase());
            image.SetCaptureMask(true);
            image.SetSource("img.vsk");
            image.SetRepeat(true);
            image.SetLeft(ItemCentre(i).x - kItemWidth / 2);
            image.SetTop(ItemCentre(i).y - kItemHeight / 2);
            images.push_back(&image);
        }
        overlay = &kavo::CreateComponent<kavo::TKavoImages>(scene);
        overlay->SetParent(scene.ActiveBase());
        overlay->SetRepeat(true);
    }
    void Hover(int item) {
        Screen().SetMousePos(ItemCentre(item));
        scene.ProcessInput();
        kavo::TKavoObject* hit = Screen().HitTest(ItemCentre(item), 29);
        if (hovered >= 0) images[static_cast<size_t>(hovered)]->SetSource("img.vsk");
        hovered = -1;
        for (int i = 0; i < kItems; ++i)
            if (images[static_cast<size_t>(i)] == hit) hovered = i;
        if (hovered >= 0) {
            kavo::TKavoImages& image = *images[static_cast<size_t>(hovered)];
            image.SetSource("hover.vsk");
            overlay->SetSource({});
            overlay->SetSource("overlay.vsk");
            overlay->SetLeft(image.GetLeft() + kItemWidth - 8);
            overlay->SetTop(image.GetTop() - 8);
        }
        scene.Update();
        scene.Draw();
        scene.Base(0)->DirtyRects().Clear();
        scene.Base(1)->DirtyRects().Clear();
    }
};

void BM_PrevMenuPointerTick(benchmark::State& state) {
    Project project;
    Scene menuScene;
    auto& menu = kavo::CreateComponent<kavo::TKavoPrevMenu>(menuScene.scene);
    menu.SetParent(menuScene.scene.ActiveBase());
    menu.SetSource("menu.kpm");
    PlainImages plain;
    menuScene.Tick(0);
    plain.Hover(0);
    // Both sides in turns, the one that goes first going round: in a fixed order each found the caches as
    // the other left them.
    int tick = 0, item = 0;
    const std::array<std::function<void()>, 2> sides = {[&] { menuScene.Tick(item); }, [&] { plain.Hover(item); }};
    std::array<double, 2> seconds{};
    size_t first = 0;
    for (auto _ : state) {
        // Seven items on: a new row and column each time.
        item = (tick++ * 7 + 1) % kItems;
        kavo::bench::RunInTurns(first, sides, seconds);
        first ^= 1;
        if (menu.HoverIndex() != item || plain.hovered != item)
            state.SkipWithError("the pointer missed an item");
    }
    state.counters["tick_us"] = seconds[0] * 1e6 / static_cast<double>(state.iterations());
    state.counters["ratio"] = seconds[0] / seconds[1];
    state.counters["goal"] = 1.3;
}
BENCHMARK(BM_PrevMenuPointerTick)->Unit(benchmark::kMicrosecond)->Iterations(3000);

void BM_LoadMenuOf64ButtonsWith17Pictures(benchmark::State& state) {
    Project project;
    PrevMenuSpec layout;
    layout.width = kWidth;
    layout.height = kHeight;
    for (int i = 0; i < kItems; ++i) {
        PrevMenuButtonSpec b;
        b.name = "item" + std::to_string(i);
        std::string* names[] = {&b.image,
                                &b.hoverImage,
                                &b.leaveImage,
                                &b.chooseImage,
                                &b.disabledImage,
                                &b.hoverOverlay,
                                &b.leaveOverlay,
                                &b.chooseOverlay,
                                &b.disabledHoverOverlay,
                                &b.disabledLeaveOverlay,
                                &b.selectedImage,
                                &b.selectedChooseOverlay,
                                &b.unselectedChooseOverlay,
                                &b.selectedHoverImage,
                                &b.selectedLeaveImage,
                                &b.selectedHoverOverlay,
                                &b.selectedLeaveOverlay};
        int n = 0;
        for (std::string* name : names) {
            *name = "p" + std::to_string(i) + "_" + std::to_string(n) + ".vsk";
            project.dir.Write(*name, Picture(32, 24, static_cast<uint32_t>(0x101010 * (n % 15 + 1))));
            ++n;
        }
        layout.buttons.push_back(b);
    }
    project.dir.Write("big.kpm", kavo::test::WritePrevMenu(layout));
    Scene s;
    for (auto _ : state) {
        auto& menu = kavo::CreateComponent<kavo::TKavoPrevMenu>(s.scene);
        menu.SetSource("big.kpm");
        benchmark::DoNotOptimize(menu.GetCount());
        state.PauseTiming();
        kavo::FreeObject(menu);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadMenuOf64ButtonsWith17Pictures)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
