// The wave and the fire on an 800 x 600 32-bit back buffer. Wave: an 800 x 600 picture drawn at opacity
// 128 through a raster wave of amplitude 10 and wave length 200, against the same DrawAlpha straight into
// the back buffer (goal 1.5 times). Fire: one step of a 200 x 150 grid plus its stretched indexed draw at
// zoom 1024 (800 x 600), beside the least program doing both (the floor: the same step and the same
// sampled, saturating add written plainly on plain arrays, checked to give the same grid and picture;
// goal 1.3 times), and, for information, beside pixman's ADD of a whole 800 x 600 image.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bench/side_by_side.h"
#include "components/fire_palette.h"
#include "components/kavo_fire.h"
#include "graphics/dibx.h"
#include "graphics/dibx_wave.h"
#include "script/run_state.h"
#include "script/shared_random.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

void Randomize(kavo::TDIBX& surface, uint32_t seed) {
    std::mt19937 rng(seed);
    uint8_t* bytes = surface.Image().Bits();
    for (size_t i = 0; i < surface.Image().Size(); ++i)
        bytes[i] = static_cast<uint8_t>(rng());
}

void WaveDraw(benchmark::State& state) {
    kavo::TDIBX back, straight, picture;
    back.SetSize(kWidth, kHeight, 32);
    straight.SetSize(kWidth, kHeight, 32);
    picture.SetSize(kWidth, kHeight, 32);
    Randomize(picture, 1);
    kavo::TDIBXWave wave;
    wave.SetSize(kWidth, kHeight, 0);
    wave.Target = &back;
    int32_t phase = 0;
    kavo::bench::Compare(
        state, 1.5,
        [&] {
            // The sine moves on a step per frame, as a wave of 2000 ms a turn does at 60 frames a second.
            phase = (phase + 255) % 256;
            const double step = 2 * std::numbers::pi / 200;
            double angle = 200 * (phase / 256.0) * step;
            for (int32_t& offset : wave.Offsets) {
                offset = static_cast<int32_t>(std::nearbyint(10 * std::sin(angle)));
                angle += step;
            }
            wave.DrawAlpha(0, 0, picture, picture.GetBoundsRect(), false, false, false, 128);
        },
        [&] { straight.DrawAlpha(0, 0, picture, picture.GetBoundsRect(), false, false, false, 128); });
}
BENCHMARK(WaveDraw)->Unit(benchmark::kMillisecond);

constexpr int kCols = 200, kRows = 150, kZoom = 1024;

// The fire as the benchmarks run it: seeded, started and stepped 200 times, and the back buffer of noise
// it is drawn onto.
struct Fire {
    kavo::TKavoFire fire{nullptr};
    kavo::TDIBX back;
    Fire() {
        kavo::SeedRandom(9);
        fire.SetZoomX(kZoom);
        fire.SetZoomY(kZoom);
        fire.SetOrigWidth(kCols);
        fire.SetOrigHeight(kRows);
        fire.SetPower(128);
        kavo::TickGap = 0;
        fire.Update();
        for (int i = 0; i < 200; ++i)
            fire.Step();
        back.SetSize(kWidth, kHeight, 32);
        Randomize(back, 2);
    }
    void StepAndDraw() {
        fire.Step();
        Draw();
    }
    void Draw() {
        back.StretchDrawIndexed({0, 0, kWidth, kHeight}, fire.Grid(), fire.Grid().GetBoundsRect(),
                                kavo::TKavoFire::kDrawThreshold, false, false, 255, kavo::FirePalette32);
    }
};

// The floor: the same grid, noise and cooling stepped by a plain loop on a plain array, and the same
// draw (the ramp scaled by the factor, each grid row sampled once into a row of colours through its runs
// of equal columns, its warm span added with saturation to the rows it covers) on a plain picture. It
// draws its noise from the same seed as the fire does and takes the same 200 steps first.
struct PlainFire {
    static constexpr int kCold = 16, kHot = 254, kFloorRows = 4;
    std::vector<uint8_t> grid = std::vector<uint8_t>(size_t{kCols} * kRows, kCold);
    // Each noise row twice over, so that a row read from any column offset needs no wrap.
    std::vector<uint8_t> noise = std::vector<uint8_t>(size_t{kCols} * 2 * kRows);
    std::array<uint8_t, 1024> cooling{};
    int rowOffset = 0, columnOffset = 0;
    std::vector<uint32_t> picture = std::vector<uint32_t>(size_t{kWidth} * kHeight);
    std::vector<uint32_t> sampled = std::vector<uint32_t>(kWidth);
    std::vector<std::pair<int, int>> runs;

    explicit PlainFire(Fire& ours) {
        cooling = ours.fire.CoolingTable();
        kavo::SeedRandom(9);
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kCols; ++x)
                noise[size_t(y) * 2 * kCols + size_t(x)] = noise[size_t(y) * 2 * kCols + size_t(x + kCols)] =
                    static_cast<uint8_t>(kavo::Random(9));
        for (int i = 0; i < 200; ++i)
            Step();
        TakePicture(ours);
    }
    void TakePicture(Fire& ours) {
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(&picture[size_t(y) * kWidth], ours.back.Lock(0, y), kWidth * 4);
    }
    void Step() {
        rowOffset = (rowOffset + 1) % kRows;
        if (rowOffset % 8 == 0) columnOffset = (columnOffset + 1) % kCols;
        std::memset(&grid[size_t(kRows - kFloorRows) * kCols], kHot, size_t{kFloorRows} * kCols);
        for (int y = 0; y + 2 < kRows; ++y) {
            uint8_t* row = &grid[size_t(y) * kCols];
            const uint8_t* below = row + kCols;
            const uint8_t* below2 = below + kCols;
            const uint8_t* n = &noise[size_t((rowOffset + y + 1) % kRows) * 2 * kCols + size_t(columnOffset)];
            for (int x = 1; x + 1 < kCols; ++x) {
                const int v = cooling[size_t(row[x] + below[x - 1] + below[x + 1] + below2[x])] - n[x];
                row[x] = static_cast<uint8_t>(std::max(v, kCold));
            }
        }
    }
    void Draw() {
        std::array<uint32_t, 256> scaled{};
        for (size_t v = kavo::TKavoFire::kDrawThreshold; v < scaled.size(); ++v)
            for (int shift = 0; shift < 32; shift += 8)
                scaled[v] |= std::min((((kavo::FirePalette32[v] >> shift) & 0xFF) * 255) >> 8, 255u) << shift;
        // Nearest sampling in 16.16, as a stretch of any size takes it; equal columns make a run.
        const uint32_t xStep = (uint32_t{kCols} << 16) / kWidth, yStep = (uint32_t{kRows} << 16) / kHeight;
        runs.clear();
        for (uint32_t i = 0, at = 0; i < uint32_t{kWidth}; ++i, at += xStep) {
            const int column = static_cast<int>(at >> 16);
            if (!runs.empty() && runs.back().first == column)
                ++runs.back().second;
            else
                runs.push_back({column, 1});
        }
        int sampledRow = -1;
        size_t first = 0, last = 0;
        for (uint32_t j = 0, at = 0; j < uint32_t{kHeight}; ++j, at += yStep) {
            const int source = static_cast<int>(at >> 16);
            if (source != sampledRow) {
                // The span of the row that adds anything: a fire's cold ends are left alone.
                const uint8_t* cells = &grid[size_t(source) * kCols];
                first = kWidth;
                last = 0;
                size_t to = 0;
                for (const auto& [column, count] : runs) {
                    const uint32_t value = scaled[cells[column]];
                    if (value != 0) {
                        first = std::min(first, to);
                        last = to + size_t(count);
                    }
                    for (int k = 0; k < count; ++k)
                        sampled[to++] = value;
                }
                sampledRow = source;
            }
            uint32_t* d = &picture[size_t(j) * kWidth];
            size_t i = first;
#if defined(__SSE2__)
            for (; i + 4 <= last; i += 4) {
                auto* p = reinterpret_cast<__m128i*>(d + i);
                _mm_storeu_si128(
                    p, _mm_adds_epu8(_mm_loadu_si128(p),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(&sampled[i]))));
            }
#endif
            for (; i < last; ++i) {
                uint32_t out = 0;
                for (int shift = 0; shift < 32; shift += 8)
                    out |= std::min(((d[i] >> shift) & 0xFF) + ((sampled[i] >> shift) & 0xFF), 255u) << shift;
                d[i] = out;
            }
        }
    }
    // Whether the grid holds what ours holds, and one more draw of it onto the same noise gives the same
    // picture (the pictures of the loop are mostly saturated by then).
    bool Matches(Fire& ours) {
        kavo::TDIBX& cells = ours.fire.Grid();
        for (int y = 0; y < kRows; ++y)
            if (std::memcmp(cells.Lock(0, y), &grid[size_t(y) * kCols], kCols) != 0) return false;
        Randomize(ours.back, 2);
        TakePicture(ours);
        ours.Draw();
        Draw();
        for (int y = 0; y < kHeight; ++y)
            if (std::memcmp(ours.back.Lock(0, y), &picture[size_t(y) * kWidth], kWidth * 4) != 0)
                return false;
        return true;
    }
};

// A step and a draw beside the floor, the same step and draw on plain arrays: at most 1.3 times.
void FireStepAndDraw(benchmark::State& state) {
    Fire ours;
    PlainFire floor(ours);
    kavo::bench::Compare(
        state, 1.3, [&] { ours.StepAndDraw(); },
        [&] {
            floor.Step();
            floor.Draw();
        });
    if (!floor.Matches(ours)) state.SkipWithError("the sides disagree");
}
BENCHMARK(FireStepAndDraw)->Unit(benchmark::kMillisecond);

// Beside pixman's ADD of a whole 800 x 600 image: for information.
void FireStepAndDrawBesidePixmanAdd(benchmark::State& state) {
    Fire ours;
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, nullptr, 0);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, nullptr, 0);
    std::mt19937 rng(3);
    for (pixman_image_t* image : {src, dst}) {
        auto* bytes = reinterpret_cast<uint8_t*>(pixman_image_get_data(image));
        for (int i = 0; i < pixman_image_get_stride(image) * kHeight; ++i)
            bytes[i] = static_cast<uint8_t>(rng() & 0x3F);
    }
    kavo::bench::Compare(
        state, 0, [&] { ours.StepAndDraw(); },
        [&] {
            pixman_image_composite32(PIXMAN_OP_ADD, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        });
    pixman_image_unref(src);
    pixman_image_unref(dst);
}
BENCHMARK(FireStepAndDrawBesidePixmanAdd)->Unit(benchmark::kMillisecond);

}  // namespace
