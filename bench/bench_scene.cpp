// One tick of a scene of 200 boxes of 64 x 64 at random opacities (blended, copied and added) on an
// 800 x 600 32-bit screen: the update, the draw of the dirty rectangles and the clearing of the dirty
// lists, beside a memcpy of one whole frame. Two loads: every box moves one pixel each tick, and the
// whole screen is redrawn each tick.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "components/kavo_box.h"
#include "engine/run_state.h"
#include "graphics/custom_dibx.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kBoxes = 200;
constexpr int kBoxSize = 64;

struct Scene {
    kavo::TKavoBaseList scene;
    std::vector<kavo::TKavoBox*> boxes;
    int tick = 0;

    Scene() {
        kavo::TickGap = 16;
        scene.SetWidth(kWidth);
        scene.SetHeight(kHeight);
        scene.SetColor(0x202020);
        std::mt19937 rng(11);
        for (int i = 0; i < kBoxes; ++i) {
            auto& box = kavo::CreateComponent<kavo::TKavoBox>(scene);
            box.SetParent(scene.ActiveBase());
            box.SetBounds(static_cast<int32_t>(rng() % (kWidth - kBoxSize)),
                          static_cast<int32_t>(rng() % (kHeight - kBoxSize)), kBoxSize, kBoxSize);
            box.SetColor(static_cast<int32_t>(rng() & 0xFFFFFF));
            box.SetAlpha(static_cast<int32_t>(1 + rng() % 511));
            boxes.push_back(&box);
        }
        Tick();
    }
    void Tick() {
        scene.Update();
        scene.Draw();
        scene.Base(0)->DirtyRects().Clear();
        scene.Base(1)->DirtyRects().Clear();
    }
};

void BM_SceneTickMovingBoxes(benchmark::State& state) {
    Scene s;
    for (auto _ : state) {
        const int32_t step = (s.tick++ & 1) ? -1 : 1;
        for (kavo::TKavoBox* box : s.boxes)
            box->SetLeft(box->GetLeft() + step);
        s.Tick();
    }
    benchmark::DoNotOptimize(s.scene.GetImage()->GetPixel(0, 0));
}
BENCHMARK(BM_SceneTickMovingBoxes)->Unit(benchmark::kMicrosecond);

void BM_SceneTickFullRedraw(benchmark::State& state) {
    Scene s;
    for (auto _ : state) {
        s.scene.ActiveBase()->AddDirtyRect({0, 0, kWidth, kHeight});
        s.Tick();
    }
    benchmark::DoNotOptimize(s.scene.GetImage()->GetPixel(0, 0));
}
BENCHMARK(BM_SceneTickFullRedraw)->Unit(benchmark::kMicrosecond);

// The reference: one whole 32-bit frame copied.
void BM_MemcpyFullFrame(benchmark::State& state) {
    std::vector<uint8_t> from(static_cast<size_t>(kWidth) * kHeight * 4, 1), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(to.data());
}
BENCHMARK(BM_MemcpyFullFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
