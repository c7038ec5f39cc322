// One tick of a scene of 200 boxes of 64 x 64 at random opacities (blended, copied and added) on an
// 800 x 600 32-bit screen: the update, the draw of the dirty rectangles and the clearing of the dirty
// lists, beside a memcpy of one whole frame. Two loads: every box moves one pixel each tick, and the
// whole screen is redrawn each tick.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "components/kavo_box.h"
#include "components/kavo_handle.h"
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

// Many named boxes: creating N boxes, each named and put on the screen, then one tick's resolution of a
// stored reference to each, for N of 1,000, 10,000 and 100,000 in one loop. The time shown is the
// largest N's per box; "ratio" is its time per box over the smallest N's, which stays within 2 while the
// cost of a box does not grow with their number. "free_ratio" is the same for freeing them all with the
// scene (the screen takes its boxes, one by one from the head).
struct TBoxSeconds {
    double build;
    double free;
};
TBoxSeconds BuildResolveAndFreeSeconds(int count) {
    auto scene = std::make_unique<kavo::TKavoBaseList>();
    scene->SetWidth(kWidth);
    scene->SetHeight(kHeight);
    std::vector<kavo::TKavoHandle> handles;
    handles.reserve(static_cast<size_t>(count));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        auto& box = kavo::CreateComponent<kavo::TKavoBox>(*scene);
        box.SetName("box" + std::to_string(i));
        box.SetParent(scene->ActiveBase());
        handles.emplace_back(&box);
    }
    size_t found = 0;
    for (const kavo::TKavoHandle& handle : handles)
        found += handle.Get(*scene) != nullptr;
    const auto built = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(found);
    scene.reset();
    const auto freed = std::chrono::steady_clock::now();
    return {std::chrono::duration<double>(built - start).count(),
            std::chrono::duration<double>(freed - built).count()};
}

void BM_ManyNamedBoxes(benchmark::State& state) {
    constexpr int kCounts[] = {1000, 10000, 100000};
    double perBox[3] = {}, perFree[3] = {};
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            const TBoxSeconds seconds = BuildResolveAndFreeSeconds(kCounts[i]);
            perBox[i] += seconds.build / kCounts[i];
            perFree[i] += seconds.free / kCounts[i];
            if (i == 2) state.SetIterationTime(seconds.build / kCounts[i]);
        }
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["ns_per_box_1k"] = perBox[0] / n * 1e9;
    state.counters["ns_per_box_10k"] = perBox[1] / n * 1e9;
    state.counters["ns_per_box_100k"] = perBox[2] / n * 1e9;
    state.counters["ratio"] = perBox[2] / perBox[0];
    state.counters["ns_per_free_1k"] = perFree[0] / n * 1e9;
    state.counters["ns_per_free_100k"] = perFree[2] / n * 1e9;
    state.counters["free_ratio"] = perFree[2] / perFree[0];
}
BENCHMARK(BM_ManyNamedBoxes)->UseManualTime()->Unit(benchmark::kNanosecond)->Iterations(3);

}  // namespace
