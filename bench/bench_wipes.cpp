// Transition frames on 800 x 600 32-bit screens, each timed beside its reference in one loop, the two
// taking turns: a soft blind frame (p1 = 10, a new step every frame) against a memcpy of the old picture
// plus pixman's OVER of the new one through the same a8 mask (goal: at most 1.2 times); a dither frame
// against a memcpy of a frame (goal: at most 1.5 times); the blur's set-up (both pictures blurred at
// radius 30) against memcpy of the two pictures. pixman is only a speed reference: its arithmetic
// differs.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <random>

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
    int32_t e = 0;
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
            std::memcpy(pixman_image_get_data(mask), blind.Mask().Image().Bits(), kWidth);
            std::memcpy(destBits, s.Bits(s.from), s.Bytes());
            pixman_image_composite32(PIXMAN_OP_OVER, to, mask, dest, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        });
    for (auto* image : {dest, to, mask})
        pixman_image_unref(image);
}

void BM_DitherFrame(benchmark::State& state) {
    Screens& s = Shared();
    kavo::TWipeDither dither(s.dest, s.from, s.to);
    dither.TotalTime = 4096 * 100;
    dither.Prepare();
    int32_t e = 0;
    std::vector<uint8_t> copy(s.Bytes());
    Compare(
        state, 1.5,
        [&] {
            e = (e + 997) % (4096 * 100);
            dither.ElapsedTime = e;
            dither.Step();
        },
        [&] { std::memcpy(copy.data(), s.Bits(s.from), s.Bytes()); });
}

// The same dither frame beside a reference that, like it, reads both pictures: a copy of the old
// picture, then pixman's OVER of the new one through the frame's own binary mask (its 64-row tile,
// repeated). For information: the memcpy above reads one picture where a frame must read two.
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
    Compare(
        state, 0,
        [&] {
            e = (e + 997) % (4096 * 100);
            dither.ElapsedTime = e;
            dither.Step();
        },
        [&] {
            std::memcpy(pixman_image_get_data(mask), dither.Mask().Image().Bits(), kWidth * kTile);
            std::memcpy(destBits, s.Bits(s.from), s.Bytes());
            pixman_image_composite32(PIXMAN_OP_OVER, to, mask, dest, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        });
    for (auto* image : {dest, to, mask})
        pixman_image_unref(image);
}

void BM_BlurSetUp(benchmark::State& state) {
    Screens& s = Shared();
    std::vector<uint8_t> a(s.Bytes()), b(s.Bytes());
    Compare(
        state, 0,
        [&] {
            kavo::TWipeBlurWhite blur(s.dest, s.from, s.to);
            benchmark::DoNotOptimize(&blur);
        },
        [&] {
            std::memcpy(a.data(), s.Bits(s.from), s.Bytes());
            std::memcpy(b.data(), s.Bits(s.to), s.Bytes());
        });
}

}  // namespace

BENCHMARK(BM_SoftBlindFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DitherFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DitherFrameOver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurSetUp)->Unit(benchmark::kMillisecond);
