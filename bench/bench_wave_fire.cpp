// The wave and the fire on an 800 x 600 32-bit back buffer. Wave: an 800 x 600 picture drawn at opacity
// 128 through a raster wave of amplitude 10 and wave length 200, against the same DrawAlpha straight into
// the back buffer (goal 1.5 times). Fire: one step of a 200 x 150 grid plus its stretched indexed draw at
// zoom 1024 (800 x 600), against pixman's ADD of an 800 x 600 image (goal 2 times; pixman is a speed
// reference only).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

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

void FireStepAndDraw(benchmark::State& state) {
    kavo::SeedRandom(9);
    kavo::TKavoFire fire(nullptr);
    fire.SetZoomX(1024);
    fire.SetZoomY(1024);
    fire.SetOrigWidth(200);
    fire.SetOrigHeight(150);
    fire.SetPower(128);
    kavo::TickGap = 0;
    fire.Update();
    for (int i = 0; i < 200; ++i)
        fire.Step();
    kavo::TDIBX back;
    back.SetSize(kWidth, kHeight, 32);
    Randomize(back, 2);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, nullptr, 0);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, nullptr, 0);
    std::mt19937 rng(3);
    for (pixman_image_t* image : {src, dst}) {
        auto* bytes = reinterpret_cast<uint8_t*>(pixman_image_get_data(image));
        for (int i = 0; i < pixman_image_get_stride(image) * kHeight; ++i)
            bytes[i] = static_cast<uint8_t>(rng() & 0x3F);
    }
    kavo::bench::Compare(
        state, 2.0,
        [&] {
            fire.Step();
            back.StretchDrawIndexed({0, 0, kWidth, kHeight}, fire.Grid(), fire.Grid().GetBoundsRect(),
                                    kavo::TKavoFire::kDrawThreshold, false, false, 255, kavo::FirePalette32);
        },
        [&] { pixman_image_composite32(PIXMAN_OP_ADD, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight); });
    pixman_image_unref(src);
    pixman_image_unref(dst);
}
BENCHMARK(FireStepAndDraw)->Unit(benchmark::kMillisecond);

}  // namespace
