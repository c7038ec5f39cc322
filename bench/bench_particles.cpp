// One scene tick (update, draw of the dirty rectangles, clearing the dirty lists) of an 800 x 600 scene
// with one emitter of N living 16 x 16 particles blended at 200, snow or twister, beside the least program
// doing the same step (the floor): the same particles on plain arrays, started from the same draws of the
// shared generator, each moved a frame by the same motion, the twister's sorted by their new priorities
// (and their names, as siblings sort), then the frame cleared and every particle blended onto it in that
// order, the twister's zoomed ones sampled by the stretch's rule, in AVX2. Goal: at most 1.3 times. The
// floor's frame must be ours after the loop, or the pair reports that the sides disagree. The particles
// move on every tick and none leaves, so N stays put: the ratio should stay flat from N = 500 to 8,000,
// which BM_ParticleTickTwisterGrowth holds to at most 1.1. (Beside the surface's own draws of the same
// pictures at the places ours had reached, no motion, ours read 1.55 to 1.85 against a goal of 3.)
#include <benchmark/benchmark.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <numeric>
#include <string>
#include <vector>

#include "bench/plain_rows.h"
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

// The emitter's settings for a motion: where its particles appear and how they move.
struct Settings {
    int32_t xBase, xRange, yBase, yRange;
    double params[3];
};

Settings SettingsFor(uint8_t motion) {
    // Slow enough that nobody leaves while the benchmark runs.
    if (motion == kavo::PM_SNOW) return {90, kWidth - 180, 8, kHeight - 16, {1e-6, 40, 80}};
    return {40, kWidth - 80, 8, kHeight - 16, {1e-5, 60, 0.08}};
}

int32_t PreRunTime(int count) {
    return count * 2 + 16;
}

struct ParticleScene {
    kavo::TKavoBaseList scene;
    kavo::TKavoParticle* emitter = nullptr;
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
        const Settings settings = SettingsFor(motion);
        for (int i = 0; i < 3; ++i)
            emitter->SetParam(i, settings.params[i]);
        auto range = std::make_unique<kavo::TKavoParticleParam>();
        range->XBase = settings.xBase;
        range->YBase = settings.yBase;
        range->XRange = settings.xRange;
        range->YRange = settings.yRange;
        range->IntervalBase = 2;
        emitter->SetRange(std::move(range));
        emitter->SetIndex(PreRunTime(count));
        Tick();
        picture = emitter->Particles().GetParticle(0)->GetImage();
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
};

// The floor: the particles as plain records, emitted, started and moved as the emitter does (the same
// draws of the shared generator, the same arithmetic in doubles), and drawn onto a plain frame laid out
// as the scene's surface, its last row first.
class PlainParticles {
public:
    PlainParticles(int count, uint8_t motion, kavo::TCustomDIBX& picture)
        : motion_(motion), frame_(size_t{kWidth} * kHeight) {
        for (int y = 0; y < kSize; ++y)
            std::memcpy(&picture_[size_t(y) * kSize], picture.Lock(0, y), kSize * 4);
        // For each zoom, the stretch's source column (and row) of each pixel drawn: (i × step) >> 16 with
        // the step 65,536 × 16 / size, truncated.
        for (int zoom = 0; zoom <= 256; ++zoom) {
            const int size = kSize * zoom / 256;
            if (size <= 0) continue;
            const auto step = static_cast<int32_t>(std::trunc(65536.0 * kSize / size));
            for (int i = 0; i < size; ++i)
                samples_[size_t(zoom)][size_t(i)] = static_cast<uint8_t>((i * step) >> 16);
        }
        // Emission as the emitter's first update, its pre-run, makes it: each particle late by the time left
        // of the run, moved at once.
        kavo::SeedRandom(5);
        const Settings settings = SettingsFor(motion);
        const int64_t late = PreRunTime(count) / 16 * 16;
        for (int k = 0; k < count; ++k) {
            Particle p{};
            p.left = settings.xBase + kavo::Random(settings.xRange);
            p.top = settings.yBase + kavo::Random(settings.yRange);
            kavo::Random(0);  // the interval's range of 0
            std::copy(settings.params, settings.params + 3, p.params);
            p.zoom = 256;
            Start(p);
            const int64_t left = late - 2 * (k + 1);
            if (left > 0) Move(p, left / 16);
            particles_.push_back(p);
        }
        // Siblings of one priority sort by name: "\x01p\x01" and the particle's number, as text.
        std::vector<uint32_t> byName(particles_.size());
        std::iota(byName.begin(), byName.end(), 0u);
        std::sort(byName.begin(), byName.end(),
                  [](uint32_t a, uint32_t b) { return std::to_string(a) < std::to_string(b); });
        for (uint32_t i = 0; i < byName.size(); ++i)
            particles_[byName[i]].rank = i;
        order_ = byName;
    }

    // A frame of every particle, then the frame drawn.
    void Tick() {
        for (Particle& p : particles_)
            Move(p, 1);
        if (motion_ == kavo::PM_TWISTER)
            std::sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
                const Particle &pa = particles_[a], &pb = particles_[b];
                return pa.priority != pb.priority ? pa.priority < pb.priority : pa.rank < pb.rank;
            });
        Draw();
    }

    bool Matches(kavo::TCustomDIBX& screen) const {
        for (int y = 0; y < kHeight; ++y)
            if (std::memcmp(screen.Lock(0, y), Row(y), kWidth * 4) != 0) return false;
        return true;
    }

private:
    struct Particle {
        double params[3];
        double workB, workC, workD, workE, workF;
        int32_t baseX, left, top, zoom, priority;
        uint32_t rank;
    };

    static int32_t Round(double v) { return static_cast<int32_t>(std::nearbyint(v)); }
    static int32_t Trunc(double v) { return static_cast<int32_t>(std::trunc(v)); }

    void Start(Particle& p) const {
        if (motion_ == kavo::PM_SNOW) {
            p.baseX = p.left;
            p.workC = 0;
            p.workD = static_cast<double>(kavo::RandomReal()) * 0.02 + 0.02;
            if (p.params[2] > p.params[1])
                p.workC = static_cast<double>(kavo::RandomReal()) * (p.params[2] - p.params[1]);
        } else {
            p.baseX = p.left;
            p.workB = p.top;
            p.workC = static_cast<double>(kavo::RandomReal()) * (p.params[1] / 2 * 0.05) + p.params[1] / 2 * 0.95;
            p.workF = static_cast<double>(kavo::RandomReal()) * (p.params[2] * 0.5) + p.params[2] * 0.5;
        }
    }
    void Move(Particle& p, int64_t frames) const {
        const auto a = static_cast<double>(frames);
        if (motion_ == kavo::PM_SNOW) {
            p.workE += a * p.workD;
            p.left = p.baseX + Round(std::sin(p.workE) * (p.params[1] + p.workC));
            p.workB += a * p.params[0];
            if (p.workB >= 1) {
                const double k = std::trunc(p.workB);
                p.top += Trunc(k);
                p.workB -= k;
            }
            return;
        }
        constexpr double kTwoPi = std::numbers::pi * 2;
        p.workE += a * p.workF;
        if (p.workE > kTwoPi) {
            p.workE -= kTwoPi;
            if (p.workE > kTwoPi) p.workE = std::fmod(p.workE, kTwoPi);
        }
        const double z = std::abs(std::cos(p.workE / 2)) * 0.5 + 0.5;
        p.zoom = Round(z * 256);
        p.left = p.baseX + Trunc(std::sin(p.workE) * p.workC * z);
        p.workB -= p.params[0];
        p.top = Trunc(p.workB);
        p.priority = Round((z - 0.5) / 0.5 * 2000 - 1000);
    }

    uint32_t* Row(int y) { return &frame_[size_t(kHeight - 1 - y) * kWidth]; }
    const uint32_t* Row(int y) const { return &frame_[size_t(kHeight - 1 - y) * kWidth]; }

    // The frame cleared to the scene's colour, then each particle in drawing order: its picture at its
    // place (its centre less half its size), stretched by its zoom, blended at 200 by the draws' rule.
    void Draw() {
        std::fill(frame_.begin(), frame_.end(), 0x202020u);
        for (uint32_t i : order_) {
            const Particle& p = particles_[i];
            const int size = kSize * p.zoom / 256, half = p.zoom == 256 ? kSize / 2 : p.zoom * (kSize / 2) / 256;
            const int x = p.left - half, y = p.top - half;
            if (x >= 0 && y >= 0 && x + size <= kWidth && y + size <= kHeight) {
                const uint8_t* steps = samples_[size_t(p.zoom)].data();
                Put(x, y, size, steps, steps);
            } else {
                PutCut(x, y, size);
            }
        }
    }
    // The picture's rows and columns given as indices, drawn at (x, y) as size rows of size pixels.
    void Put(int x, int y, int size, const uint8_t* rows, const uint8_t* columns, int width = 0, int height = 0) {
        width = width ? width : size;
        height = height ? height : size;
        std::array<uint32_t, kSize> sampled;
        for (int j = 0; j < height; ++j) {
            const uint32_t* source = &picture_[size_t(rows[j]) * kSize];
            if (size != kSize || width != kSize) {
                for (int c = 0; c < width; ++c)
                    sampled[size_t(c)] = source[columns[c]];
                source = sampled.data();
            }
            kavo::bench::BlendWeight(reinterpret_cast<uint8_t*>(Row(y + j) + x),
                                     reinterpret_cast<const uint8_t*>(source), size_t(width) * 4, kAlpha);
        }
    }
    // A particle that reaches an edge, cut to the screen by the stretch's rule: the cut start's source
    // place in whole pixels and a fraction, 16.16 steps from there, the last pixel the source's last.
    void PutCut(int x, int y, int size) {
        std::array<uint8_t, kSize> rows{}, columns{};
        int left = x, top = y, width = 0, height = 0;
        if (!Cut(left, size, kWidth, columns.data(), width) || !Cut(top, size, kHeight, rows.data(), height))
            return;
        Put(left, top, kSize, rows.data(), columns.data(), width, height);
    }
    static bool Cut(int& start, int size, int end, uint8_t* indices, int& count) {
        const double ratio = static_cast<double>(kSize) / size;
        int64_t lo = start, hi = int64_t{start} + size, sourceLo = 0;
        double fraction = 0;
        if (lo < 0) {
            const double t = static_cast<double>(-lo) * ratio;
            sourceLo = static_cast<int64_t>(std::trunc(t));
            fraction = t - std::trunc(t);
            lo = 0;
        }
        hi = std::min<int64_t>(hi, end);
        if (lo >= hi) return false;
        const auto step = static_cast<int32_t>(std::trunc(65536 * ratio));
        const int64_t first = sourceLo * 65536 + static_cast<int32_t>(std::trunc(65536 * fraction));
        count = 0;
        for (int64_t i = 0; i < hi - lo; ++i) {
            const int64_t index = (first + i * step) / 65536;
            if (index >= kSize) break;
            indices[count++] = static_cast<uint8_t>(index);
        }
        start = static_cast<int>(lo);
        return count > 0;
    }

    uint8_t motion_;
    std::vector<Particle> particles_;
    std::vector<uint32_t> order_;
    std::array<uint32_t, kSize * kSize> picture_{};
    std::array<std::array<uint8_t, kSize>, 257> samples_{};
    std::vector<uint32_t> frame_;
};

void BM_ParticleTick(benchmark::State& state, uint8_t motion) {
    const int count = static_cast<int>(state.range(0));
    ParticleScene s(count, motion);
    if (s.emitter->Particles().Count() != count) return state.SkipWithError("particles not all living");
    if (s.scene.GetImage() == nullptr || s.scene.GetImage()->IsEmpty())
        return state.SkipWithError("nothing to draw on");
    PlainParticles floor(count, motion, *s.picture);
    kavo::bench::Compare(
        state, 1.3, [&] { s.Tick(); }, [&] { floor.Tick(); });
    state.counters["living"] = s.emitter->Particles().Count();
    if (!floor.Matches(*s.scene.GetImage())) state.SkipWithError("the sides disagree");
}

void BM_ParticleTickSnow(benchmark::State& state) {
    BM_ParticleTick(state, kavo::PM_SNOW);
}
void BM_ParticleTickTwister(benchmark::State& state) {
    BM_ParticleTick(state, kavo::PM_TWISTER);
}
// How the twister's ratio grows from 500 particles to 8,000: both scenes tick beside their floors in one
// loop, and "ratio" is the ratio at 8,000 over the ratio at 500 (goal: at most 1.1).
void BM_ParticleTickTwisterGrowth(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    ParticleScene few(500, kavo::PM_TWISTER), many(8000, kavo::PM_TWISTER);
    if (few.emitter->Particles().Count() != 500 || many.emitter->Particles().Count() != 8000)
        return state.SkipWithError("particles not all living");
    PlainParticles fewFloor(500, kavo::PM_TWISTER, *few.picture), manyFloor(8000, kavo::PM_TWISTER, *many.picture);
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
        fewFloor.Tick();
        for (int i = 0; i < 8; ++i) {
            time(seconds[0][0], [&] { few.Tick(); });
            time(seconds[0][1], [&] { fewFloor.Tick(); });
        }
        time(seconds[1][0], [&] { many.Tick(); });
        time(seconds[1][1], [&] { manyFloor.Tick(); });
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
