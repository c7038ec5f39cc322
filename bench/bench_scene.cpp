// One tick of a scene of 200 boxes of 64 x 64 at random opacities (blended, copied and added) on an
// 800 x 600 32-bit screen: the input, the update, the draw of the dirty rectangles, the clearing of the
// dirty lists and the present (a copy of the frame), beside the same boxes drawn straight onto a back
// buffer with the surface's fills and the same present, interleaved in one loop (goal: at most 1.3
// times). Two loads: every box moves one pixel each tick, and the whole screen is redrawn each tick. An
// idle tick of 1,000 boxes that nothing moves is measured beside the present alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "bench/side_by_side.h"
#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "components/kavo_box.h"
#include "components/kavo_handle.h"
#include "graphics/color.h"
#include "graphics/custom_dibx.h"
#include "graphics/dibx.h"
#include "script/run_state.h"

namespace {

using kavo::TRect;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kBoxes = 200;
constexpr int kBoxSize = 64;

using kavo::bench::Compare;

// The present: the finished frame copied out.
struct Present {
    std::vector<uint8_t> to = std::vector<uint8_t>(size_t{kWidth} * kHeight * 4);
    void Copy(kavo::TCustomDIBX& frame) {
        for (int32_t y = 0; y < kHeight; ++y)
            std::memcpy(to.data() + size_t(y) * kWidth * 4, frame.Lock(0, y), size_t{kWidth} * 4);
    }
};

struct Scene {
    kavo::TKavoBaseList scene;
    std::vector<kavo::TKavoBox*> boxes;
    Present present;
    int tick = 0;

    explicit Scene(int count = kBoxes) {
        kavo::TickGap = 16;
        scene.SetWidth(kWidth);
        scene.SetHeight(kHeight);
        scene.SetColor(0x202020);
        std::mt19937 rng(11);
        for (int i = 0; i < count; ++i) {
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
        scene.ProcessInput();
        scene.Update();
        scene.Draw();
        scene.Base(0)->DirtyRects().Clear();
        scene.Base(1)->DirtyRects().Clear();
        present.Copy(*scene.GetImage());
    }
};

// The same boxes drawn straight onto a back buffer of their own, with the fills the boxes use.
struct DirectDraw {
    kavo::TDIBX back;
    Present present;
    explicit DirectDraw(const Scene& s) {
        back.SetSize(kWidth, kHeight, 32);
        for (const kavo::TKavoBox* box : s.boxes)
            boxes.push_back({box->GetColor(), box->GetAlpha()});
        for (kavo::TKavoBox* box : s.boxes)
            rects.push_back(box->GetScreenRect());
    }
    void Frame(int32_t shift) {
        back.FillRect(back.GetBoundsRect(), static_cast<uint32_t>(back.ColorToPixel(0x202020)));
        for (size_t i = 0; i < boxes.size(); ++i) {
            const TRect r{rects[i].Left + shift, rects[i].Top, rects[i].Right + shift, rects[i].Bottom};
            const int32_t alpha = boxes[i].alpha;
            if (alpha >= 256)
                back.FillRectAdd(r, static_cast<uint32_t>(
                                        back.ColorToPixel(kavo::ScaleColor(boxes[i].color, alpha - 256))));
            else if (alpha == 255)
                back.FillRect(r, static_cast<uint32_t>(back.ColorToPixel(boxes[i].color)));
            else
                back.FillRectAlpha(r, static_cast<uint32_t>(back.ColorToPixel(boxes[i].color)), alpha);
        }
        present.Copy(back);
    }
    struct Box {
        int32_t color;
        int32_t alpha;
    };
    std::vector<Box> boxes;
    std::vector<TRect> rects;
};

void BM_SceneTickMovingBoxes(benchmark::State& state) {
    Scene s;
    DirectDraw direct(s);
    // Each side keeps its own count, as the side that runs first alternates: the boxes of both go one
    // pixel right and back.
    int directTick = 0;
    Compare(
        state, 1.3,
        [&] {
            const int32_t step = (s.tick++ & 1) ? -1 : 1;
            for (kavo::TKavoBox* box : s.boxes)
                box->SetLeft(box->GetLeft() + step);
            s.Tick();
        },
        [&] { direct.Frame((directTick++ & 1) ? 0 : 1); });
    benchmark::DoNotOptimize(s.scene.GetImage()->GetPixel(0, 0));
}
BENCHMARK(BM_SceneTickMovingBoxes)->Unit(benchmark::kMicrosecond);

void BM_SceneTickFullRedraw(benchmark::State& state) {
    Scene s;
    DirectDraw direct(s);
    Compare(
        state, 1.3,
        [&] {
            s.scene.ActiveBase()->AddDirtyRect({0, 0, kWidth, kHeight});
            s.Tick();
        },
        [&] { direct.Frame(0); });
    benchmark::DoNotOptimize(s.scene.GetImage()->GetPixel(0, 0));
}
BENCHMARK(BM_SceneTickFullRedraw)->Unit(benchmark::kMicrosecond);

// A thousand boxes that nothing moves, the pointer still over them: the tick's own work, beside the
// present alone (goal: at most 1.5 times, the tick walking the boxes for the pointer and the dirty places).
void BM_SceneIdleTick1000(benchmark::State& state) {
    Scene s(1000);
    s.scene.ActiveBase()->SetMousePos({400, 300});
    s.Tick();
    Present present;
    Compare(
        state, 1.5, [&] { s.Tick(); }, [&] { present.Copy(*s.scene.GetImage()); });
}
BENCHMARK(BM_SceneIdleTick1000)->Unit(benchmark::kMicrosecond);

// Many named boxes: creating N boxes, each named and put on the screen, then one tick's resolution of a
// stored reference to each, for N of 1,000, 10,000 and 100,000; each box with a name of its own (/0) or
// all with one name (/1), where each new box renames the one that held it before ("box_2", "box_3" ...,
// the older boxes keeping theirs). "ratio" is the largest N's time per box
// over the smallest N's, which stays within 2 while the cost of a box does not grow with their number;
// "free_ratio" is the same for freeing them all with the scene (the screen takes its boxes, one by one
// from the head). Each N runs in a process of its own forked from this one, so that each takes its
// memory from the system as a project's first scene does. In one process ("warm_"), a small N reuses
// memory a larger one freed and stays in the processor's cache while the largest cannot: that ratio
// weighs page faults and cache misses as much as the boxes, so beside it runs the least any scene
// could do ("warm_bare_ratio"): objects of a box's size, each named, listed and kept in two hash maps,
// and each found once.
struct TBoxSeconds {
    double build;
    double free;
};
TBoxSeconds BuildResolveAndFreeSeconds(int count, bool sharedName) {
    auto scene = std::make_unique<kavo::TKavoBaseList>();
    scene->SetWidth(kWidth);
    scene->SetHeight(kHeight);
    std::vector<kavo::TKavoHandle> handles;
    handles.reserve(static_cast<size_t>(count));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        auto& box = kavo::CreateComponent<kavo::TKavoBox>(*scene);
        box.SetName(sharedName ? std::string("box") : "box" + std::to_string(i));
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

double BareSeconds(int count) {
    struct TBare {
        std::array<char, sizeof(kavo::TKavoBox)> bytes;
        std::string name;
    };
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<TBare>> objects;
    std::unordered_map<uint64_t, TBare*> bySerial;
    std::unordered_map<std::string, TBare*> byName;
    std::vector<TBare*> children;
    for (int i = 0; i < count; ++i) {
        auto object = std::make_unique<TBare>();
        object->bytes[0] = 1;
        object->name = "box" + std::to_string(i);
        bySerial[static_cast<uint64_t>(i)] = object.get();
        byName[object->name] = object.get();
        children.push_back(object.get());
        objects.push_back(std::move(object));
    }
    size_t found = 0;
    for (int i = 0; i < count; ++i)
        found += static_cast<size_t>(bySerial.find(static_cast<uint64_t>(i))->second->bytes[0]);
    benchmark::DoNotOptimize(found);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TBoxSeconds InOwnProcess(int count, bool sharedName) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) std::abort();
    const pid_t child = fork();
    if (child < 0) std::abort();
    if (child == 0) {
        const TBoxSeconds seconds = BuildResolveAndFreeSeconds(count, sharedName);
        const bool written = write(pipeEnds[1], &seconds, sizeof seconds) == sizeof seconds;
        _exit(written ? 0 : 1);
    }
    close(pipeEnds[1]);
    TBoxSeconds seconds{};
    const bool read = ::read(pipeEnds[0], &seconds, sizeof seconds) == sizeof seconds;
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    return seconds;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Medians of the runs, so that a run disturbed by another process on the machine weighs little.
void BM_ManyNamedBoxes(benchmark::State& state) {
    constexpr int kCounts[] = {1000, 10000, 100000};
    const bool sharedName = state.range(0) != 0;
    std::vector<double> perBox[3], perFree[3], warmPerBox[3], warmBare[3];
    // Every process starts with the code's first run behind it.
    BuildResolveAndFreeSeconds(kCounts[0], sharedName);
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            const TBoxSeconds seconds = InOwnProcess(kCounts[i], sharedName);
            perBox[i].push_back(seconds.build / kCounts[i] * 1e9);
            perFree[i].push_back(seconds.free / kCounts[i] * 1e9);
            if (i == 2) state.SetIterationTime(seconds.build / kCounts[i]);
        }
    }
    // No fork in between: after one, this process's first writes to its memory fault again. The first
    // round warms up.
    constexpr int kWarmRounds = 5;
    for (int round = 0; round <= kWarmRounds; ++round)
        for (int i = 0; i < 3; ++i) {
            const double seconds = BuildResolveAndFreeSeconds(kCounts[i], sharedName).build / kCounts[i] * 1e9;
            const double bare = BareSeconds(kCounts[i]) / kCounts[i] * 1e9;
            if (round == 0) continue;
            warmPerBox[i].push_back(seconds);
            warmBare[i].push_back(bare);
        }
    state.counters["ns_per_box_1k"] = Median(perBox[0]);
    state.counters["ns_per_box_10k"] = Median(perBox[1]);
    state.counters["ns_per_box_100k"] = Median(perBox[2]);
    state.counters["ratio"] = Median(perBox[2]) / Median(perBox[0]);
    state.counters["ns_per_free_1k"] = Median(perFree[0]);
    state.counters["ns_per_free_100k"] = Median(perFree[2]);
    state.counters["free_ratio"] = Median(perFree[2]) / Median(perFree[0]);
    state.counters["warm_ns_per_box_1k"] = Median(warmPerBox[0]);
    state.counters["warm_ns_per_box_100k"] = Median(warmPerBox[2]);
    state.counters["warm_ratio"] = Median(warmPerBox[2]) / Median(warmPerBox[0]);
    state.counters["warm_bare_ratio"] = Median(warmBare[2]) / Median(warmBare[0]);
    state.counters["goal"] = 2;
}
BENCHMARK(BM_ManyNamedBoxes)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kNanosecond)->Iterations(5);

}  // namespace
