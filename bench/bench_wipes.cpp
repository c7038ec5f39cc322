// Transition frames on 800 x 600 32-bit screens, each timed beside its reference in one loop, the two
// taking turns: a soft blind frame (p1 = 10, a new step every frame) against a memcpy of the old picture
// plus pixman's OVER of the new one through the same a8 mask (goal: at most 1.2 times); a dither frame
// against the least pass over both pictures (goal: at most 1.1 times) and against pixman's OVER through
// its mask; the blur's set-up (both pictures copied and blurred at radius 30) against one plain
// running-sum box blur of one picture. pixman and the plain blur are only speed references: their
// arithmetic differs.
#include <benchmark/benchmark.h>
#include <pixman.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "bench/side_by_side.h"
#include "bench/wipe_screens.h"
#include "graphics/dibx.h"
#include "graphics/wipe_patterns.h"
#include "graphics/wipe_tones.h"

namespace {

using kavo::bench::kHeight;
using kavo::bench::kWidth;
using kavo::bench::Screens;
using kavo::bench::Shared;

using kavo::bench::Compare;

void BM_SoftBlindFrame(benchmark::State& state) {
    Screens& s = Shared();
    kavo::TWipeBlindH blind(s.dest, s.from, s.to);
    blind.SetParam(0, 20);
    blind.SetParam(1, 10);
    blind.TotalTime = 48000;  // 48 steps of 1000 ms
    blind.Prepare();
    // The reference's masks, one a step, made before: it goes through the steps on its own count, as
    // the side that runs first alternates and the blind's own mask may already be a step on.
    constexpr int kSteps = 48;
    std::vector<std::vector<uint8_t>> masks(kSteps);
    for (int k = 0; k < kSteps; ++k) {
        blind.ElapsedTime = k * 1000;
        blind.Step();
        const uint8_t* row = blind.Mask().Image().Bits();
        masks[k].assign(row, row + kWidth);
    }
    int32_t e = 0;
    int referenceStep = 0;
    pixman_image_t* dest = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, nullptr, 0);
    pixman_image_t* to = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, nullptr, 0);
    pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, kWidth, 1, nullptr, 0);
    pixman_image_set_repeat(mask, PIXMAN_REPEAT_NORMAL);
    std::memcpy(pixman_image_get_data(to), s.Bits(s.to), s.Bytes());
    auto* destBits = reinterpret_cast<uint8_t*>(pixman_image_get_data(dest));
    Compare(
        state, 1.2,
        [&] {
            e = (e + 1000) % 48000;
            blind.ElapsedTime = e;
            blind.Step();
        },
        [&] {
            referenceStep = (referenceStep + 1) % kSteps;
            std::memcpy(pixman_image_get_data(mask), masks[referenceStep].data(), kWidth);
            std::memcpy(destBits, s.Bits(s.from), s.Bytes());
            pixman_image_composite32(PIXMAN_OP_OVER, to, mask, dest, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        });
    for (auto* image : {dest, to, mask})
        pixman_image_unref(image);
}

// The least any frame of two pictures costs: one pass that reads both pictures and writes the frame, each
// byte the OR of the two (no choice per pixel, no mask).
void OrPicturesPlain(uint8_t* d, const uint8_t* a, const uint8_t* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        d[i] = a[i] | b[i];
}

#if defined(__x86_64__)
__attribute__((noinline, target("avx2"))) void OrPicturesAvx2(uint8_t* d, const uint8_t* a, const uint8_t* b,
                                                              size_t n) {
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                            _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i)),
                                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i))));
    OrPicturesPlain(d + i, a + i, b + i, n - i);
}
#endif

void OrPictures(uint8_t* d, const uint8_t* a, const uint8_t* b, size_t n) {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) return OrPicturesAvx2(d, a, b, n);
#endif
    OrPicturesPlain(d, a, b, n);
}

// A dither frame beside the least pass over the two pictures it mixes: a choice per pixel through the
// tile costs that pass and a little, so the goal is at most 1.1 times. (A memcpy of one picture, the
// reference before, reads half of what a frame must: on a quiet machine the least pass alone took 1.50 to
// 1.54 times it, BM_TwoPicturePass.)
void BM_DitherFrame(benchmark::State& state) {
    Screens& s = Shared();
    kavo::TWipeDither dither(s.dest, s.from, s.to);
    dither.TotalTime = 4096 * 100;
    dither.Prepare();
    int32_t e = 0;
    // Into the frame's own screen: writing a buffer of its own, the pass met the caches otherwise than the
    // frame does and came out some 5 % quicker.
    Compare(
        state, 1.1,
        [&] {
            e = (e + 997) % (4096 * 100);
            dither.ElapsedTime = e;
            dither.Step();
        },
        [&] { OrPictures(s.Bits(s.dest), s.Bits(s.from), s.Bits(s.to), s.Bytes()); });
}

// The same dither frame beside a reference that, like it, reads both pictures: a copy of the old
// picture, then pixman's OVER of the new one through the frame's own binary mask (its 64-row tile,
// repeated). The floor, the least pass over both pictures, runs in the same turns, so the goal is 1.1
// times the least pass over pixman's, as BM_DitherFrame holds the frame to 1.1 times the least pass.
void BM_DitherFrameOver(benchmark::State& state) {
    Screens& s = Shared();
    kavo::TWipeDither dither(s.dest, s.from, s.to);
    dither.TotalTime = 4096 * 100;
    dither.Prepare();
    int32_t e = 0;
    constexpr int32_t kTile = kavo::TWipeDither::kTile;
    pixman_image_t* dest = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, nullptr, 0);
    pixman_image_t* to = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, nullptr, 0);
    pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, kWidth, kTile, nullptr, 0);
    pixman_image_set_repeat(mask, PIXMAN_REPEAT_NORMAL);
    std::memcpy(pixman_image_get_data(to), s.Bits(s.to), s.Bytes());
    auto* destBits = reinterpret_cast<uint8_t*>(pixman_image_get_data(dest));
    const std::array<std::function<void()>, 3> sides = {
        [&] {
            e = (e + 997) % (4096 * 100);
            dither.ElapsedTime = e;
            dither.Step();
        },
        [&] {
            // When it runs before ours, the mask is a step behind: a few pixels of 4,096, no measurable
            // difference to pixman's pass.
            std::memcpy(pixman_image_get_data(mask), dither.Mask().Image().Bits(), kWidth * kTile);
            std::memcpy(destBits, s.Bits(s.from), s.Bytes());
            pixman_image_composite32(PIXMAN_OP_OVER, to, mask, dest, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        },
        [&] { OrPictures(s.Bits(s.dest), s.Bits(s.from), s.Bits(s.to), s.Bytes()); }};
    std::array<double, 3> seconds{};
    size_t first = 0;
    for (auto _ : state) {
        kavo::bench::RunInTurns(first, sides, seconds);
        first = (first + 1) % sides.size();
    }
    for (auto* image : {dest, to, mask})
        pixman_image_unref(image);
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = seconds[0] / n * 1e3;
    state.counters["reference_ms"] = seconds[1] / n * 1e3;
    state.counters["least_pass_ms"] = seconds[2] / n * 1e3;
    state.counters["ratio"] = seconds[0] / seconds[1];
    state.counters["goal"] = 1.1 * seconds[2] / seconds[1];
}

// The least pass beside a memcpy of one picture: what any frame of two pictures costs over the copy of
// one. Not a pair of ours and a reference, so its figure is printed as a measure, not a ratio.
void BM_TwoPicturePass(benchmark::State& state) {
    Screens& s = Shared();
    std::vector<uint8_t> copy(s.Bytes());
    Compare(
        state, 0, [&] { OrPictures(s.Bits(s.dest), s.Bits(s.from), s.Bits(s.to), s.Bytes()); },
        [&] { std::memcpy(copy.data(), s.Bits(s.from), s.Bytes()); });
    state.counters["least_pass_over_memcpy"] = state.counters["ratio"];
    state.counters.erase("ratio");
}

// A running-sum box blur of a 32-bit picture written plainly into another: the three colour bytes
// summed along each row into a buffer of sums, then a running sum down each column, each window's sums
// divided by its pixel count (a reciprocal per pixel).
void PlainBoxBlur(const uint8_t* in, uint8_t* out, int width, int height, int radius) {
    const size_t stride = static_cast<size_t>(width) * 3;
    std::vector<uint32_t> rows(stride * height), columns(stride, 0);
    auto span = [radius](int i, int count) {
        return std::min(i + radius, count - 1) - std::max(i - radius, 0) + 1;
    };
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = in + static_cast<size_t>(y) * width * 4;
        uint32_t* sums = rows.data() + stride * y;
        for (int c = 0; c < 3; ++c) {
            uint32_t sum = 0;
            for (int x = 0; x <= std::min(radius, width - 1); ++x)
                sum += p[x * 4 + c];
            for (int x = 0; x < width; ++x) {
                sums[x * 3 + c] = sum;
                if (x + radius + 1 < width) sum += p[(x + radius + 1) * 4 + c];
                if (x - radius >= 0) sum -= p[(x - radius) * 4 + c];
            }
        }
    }
    for (int y = 0; y <= std::min(radius, height - 1); ++y)
        for (size_t i = 0; i < stride; ++i)
            columns[i] += rows[stride * y + i];
    for (int y = 0; y < height; ++y) {
        uint8_t* p = out + static_cast<size_t>(y) * width * 4;
        const int rowsIn = span(y, height);
        for (int x = 0; x < width; ++x) {
            const int count = rowsIn * span(x, width);
            const float reciprocal = 1.0f / static_cast<float>(count);
            for (int c = 0; c < 3; ++c)
                p[x * 4 + c] = static_cast<uint8_t>((columns[x * 3 + c] + count / 2) * reciprocal);
        }
        if (y + radius + 1 < height)
            for (size_t i = 0; i < stride; ++i)
                columns[i] += rows[stride * (y + radius + 1) + i];
        if (y - radius >= 0)
            for (size_t i = 0; i < stride; ++i)
                columns[i] -= rows[stride * (y - radius) + i];
    }
}

// Two blurs beside one plain blur: ours already takes less than two plain ones, so no lesser floor is at
// hand; the goal is 1.3 times the 1.3 it took on a quiet machine.
void BM_BlurSetUp(benchmark::State& state) {
    Screens& s = Shared();
    std::vector<uint8_t> blurred(s.Bytes());
    Compare(
        state, 1.69,
        [&] {
            kavo::TWipeBlurWhite blur(s.dest, s.from, s.to);
            benchmark::DoNotOptimize(&blur);
        },
        [&] {
            PlainBoxBlur(s.Bits(s.from), blurred.data(), kWidth, kHeight, std::min(kWidth, kHeight) / 20);
            benchmark::DoNotOptimize(blurred.data());
        });
}

}  // namespace

BENCHMARK(BM_SoftBlindFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DitherFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DitherFrameOver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoPicturePass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurSetUp)->Unit(benchmark::kMillisecond);
