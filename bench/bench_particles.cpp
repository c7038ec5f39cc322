// One scene tick (update, draw of the dirty rectangles, clearing the dirty lists) of an 800 x 600 scene
// with one emitter of N living 16 x 16 particles blended at 200, snow or twister, beside a plain loop
// drawing the same N pictures at the same places and sizes (the twister's zoomed ones stretched) with the
// surface's alpha draws over a cleared screen, in the emitter's drawing order: where particles overlap
// that order makes the picture, and a loop in the order of emission would also walk the particles in the
// order they lie in memory, which ours cannot. The particles move on every tick (the snow sways, the
// twister turns, re-sorting its children) and none leaves, so N stays put: the ratio should stay within
// 3 and flat from N = 500 to 8,000, which BM_ParticleTickTwisterGrowth holds to at most 1.1.
#include <benchmark/benchmark.h>

#include <chrono>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/side_by_side.h"
#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "components/kavo_particle.h"
#include "graphics/custom_dibx.h"
#include "graphics/dibx.h"
#include "graphics/vesk_format.h"
#include "script/run_state.h"
#include "script/shared_random.h"
#include "tests/support/memory_pictures.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSize = 16;
constexpr int32_t kAlpha = 200;

void Setup() {
    static bool done = [] {
        kavo::TVeskFrameList picture;
        kavo::TVeskFrame& frame = picture.AddFrame();
        frame.Composite.SetSize(kSize, kSize, 24);
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x)
                frame.Composite.SetPixel(x, y, static_cast<uint32_t>(0x0F0F0F * (1 + (x ^ y) % 15)));
        kavo::test::ServeMemoryPicture("p.vsk", picture);
        return true;
    }();
    (void)done;
}

struct ParticleScene {
    kavo::TKavoBaseList scene;
    kavo::TKavoParticle* emitter = nullptr;
    kavo::TDIBX reference;
    kavo::TCustomDIBX* picture = nullptr;

    int count;

    ParticleScene(int n, uint8_t motion) : count(n) {
        Setup();
        // Not the global scene: that one draws into the screen manager's surface, which a benchmark has
        // not; this one draws into a surface of its own.
        kavo::SeedRandom(5);
        kavo::TickGap = 16;
        scene.SetWidth(kWidth);
        scene.SetHeight(kHeight);
        scene.SetColor(0x202020);
        kavo::TKavoParticle::MaxParticles = count;
        emitter = dynamic_cast<kavo::TKavoParticle*>(scene.CreateComponent(kavo::LT_PARTICLE));
        emitter->SetName("p");
        emitter->SetParent(scene.ActiveBase());
        emitter->SetBounds(0, 0, kWidth, kHeight);
        emitter->SetSource("p.vsk");
        emitter->SetAlpha(kAlpha);
        emitter->SetPartMotion(motion);
        // Slow enough that nobody leaves while the benchmark runs.
        emitter->SetParam(0, motion == kavo::PM_SNOW ? 1e-6 : 1e-5);
        emitter->SetParam(1, motion == kavo::PM_SNOW ? 40 : 60);
        emitter->SetParam(2, motion == kavo::PM_SNOW ? 80 : 0.08);
        auto range = std::make_unique<kavo::TKavoParticleParam>();
        range->XBase = motion == kavo::PM_SNOW ? 90 : 40;
        range->YBase = 8;
        range->XRange = kWidth - (motion == kavo::PM_SNOW ? 180 : 80);
        range->YRange = kHeight - 16;
        range->IntervalBase = 2;
        emitter->SetRange(std::move(range));
        emitter->SetIndex(count * 2 + 16);
        Tick();
        picture = emitter->Particles().GetParticle(0)->GetImage();
        reference.SetSize(kWidth, kHeight, 32);
    }
    ~ParticleScene() { kavo::TKavoParticle::MaxParticles = 10000; }
    void Tick() {
        // The emitter's limit is shared: each scene's own, so that none grows while another ticks.
        kavo::TKavoParticle::MaxParticles = count;
        scene.Update();
        scene.Draw();
        scene.Base(0)->DirtyRects().Clear();
        scene.Base(1)->DirtyRects().Clear();
    }
    // The same pictures at the same places and sizes, drawn by hand.
    void DrawReference() {
        reference.Clear(0x202020);
        const kavo::TRect all = picture->GetBoundsRect();
        for (int i = 0; i < emitter->GetChildCount(); ++i) {
            const kavo::TKavoControl& p = *emitter->GetChild(i);
            const kavo::TRect place = p.GetScreenRect();
            if (place.Width() == all.Width() && place.Height() == all.Height())
                reference.DrawAlpha(place.Left, place.Top, *picture, all, false, false, false, kAlpha);
            else
                reference.StretchDrawAlpha(place, *picture, all, false, false, false, kAlpha);
        }
    }
};

void BM_ParticleTick(benchmark::State& state, uint8_t motion) {
    ParticleScene s(static_cast<int>(state.range(0)), motion);
    if (s.emitter->Particles().Count() != state.range(0)) state.SkipWithError("particles not all living");
    if (s.scene.GetImage() == nullptr || s.scene.GetImage()->IsEmpty())
        state.SkipWithError("nothing to draw on");
    kavo::bench::Compare(
        state, 3.0, [&] { s.Tick(); }, [&] { s.DrawReference(); });
    state.counters["living"] = s.emitter->Particles().Count();
}

void BM_ParticleTickSnow(benchmark::State& state) {
    BM_ParticleTick(state, kavo::PM_SNOW);
}
void BM_ParticleTickTwister(benchmark::State& state) {
    BM_ParticleTick(state, kavo::PM_TWISTER);
}
// How the twister's ratio grows from 500 particles to 8,000: both scenes tick beside their references in
// one loop, and "ratio" is the ratio at 8,000 over the ratio at 500 (goal: at most 1.1).
void BM_ParticleTickTwisterGrowth(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    ParticleScene few(500, kavo::PM_TWISTER), many(8000, kavo::PM_TWISTER);
    if (few.emitter->Particles().Count() != 500 || many.emitter->Particles().Count() != 8000)
        state.SkipWithError("particles not all living");
    double seconds[2][2] = {};
    auto time = [](double& total, auto work) {
        const auto t0 = Clock::now();
        work();
        benchmark::ClobberMemory();
        total += std::chrono::duration<double>(Clock::now() - t0).count();
    };
    // The small scene ticks once untimed and then eight times in a row, so that its particles are back in
    // the caches that the large one took over, as they are when it ticks alone.
    for (auto _ : state) {
        few.Tick();
        few.DrawReference();
        for (int i = 0; i < 8; ++i) {
            time(seconds[0][0], [&] { few.Tick(); });
            time(seconds[0][1], [&] { few.DrawReference(); });
        }
        time(seconds[1][0], [&] { many.Tick(); });
        time(seconds[1][1], [&] { many.DrawReference(); });
    }
    const double few_ratio = seconds[0][0] / seconds[0][1], many_ratio = seconds[1][0] / seconds[1][1];
    state.counters["ratio_at_500"] = few_ratio;
    state.counters["ratio_at_8000"] = many_ratio;
    state.counters["ratio"] = many_ratio / few_ratio;
    state.counters["goal"] = 1.1;
}

BENCHMARK(BM_ParticleTickSnow)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParticleTickTwister)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParticleTickTwisterGrowth)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
