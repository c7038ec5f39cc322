// Frames of the transition kinds that compute every pixel or move many pieces, on 800 x 600 32-bit
// screens, each beside the blend pixman does for a frame (a copy of the old picture, then the new one
// OVER it through a solid 50 % mask; goal: at most 1.5 times); smooth resampling to twice and half the
// size beside pixman's bilinear scaling (goal: at most 2 times). Both sides run in turns in one loop
// and the ratio is reported; pixman is only a speed reference, its arithmetic differs.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "bench/side_by_side.h"
#include "bench/wipe_screens.h"
#include "graphics/dibx.h"
#include "graphics/grey_ramp.h"
#include "graphics/wipe_motions.h"
#include "graphics/wipe_pixels.h"
#include "graphics/wipe_shapes.h"
#include "script/shared_random.h"

namespace {

using kavo::bench::kHeight;
using kavo::bench::kWidth;
using kavo::bench::Screens;
using kavo::bench::Shared;

using kavo::bench::Compare;

// A frame of a kind beside the same blend done by pixman: a copy of the old picture, then the new one
// OVER it through a solid 50 % mask.
template <typename Kind>
void KindFrame(benchmark::State& state, int32_t p0, int32_t p1) {
    Screens& s = Shared();
    kavo::FillGreyRamps(32);
    kavo::SeedRandom(5);
    Kind wipe(s.dest, s.from, s.to);
    wipe.SetParam(0, p0);
    wipe.SetParam(1, p1);
    wipe.TotalTime = 100000;
    wipe.SetReverse(false);
    wipe.Prepare();
    int32_t e = 0;
    pixman_image_t* dest = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, nullptr, 0);
    pixman_image_t* to = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, nullptr, 0);
    const pixman_color_t half{0, 0, 0, 0x8000};
    pixman_image_t* mask = pixman_image_create_solid_fill(&half);
    std::memcpy(pixman_image_get_data(to), s.Bits(s.to), s.Bytes());
    auto* destBits = reinterpret_cast<uint8_t*>(pixman_image_get_data(dest));
    Compare(
        state, 1.5,
        [&] {
            e = (e + 1237) % 100000;
            wipe.ElapsedTime = e;
            wipe.Step();
        },
        [&] {
            std::memcpy(destBits, s.Bits(s.from), s.Bytes());
            pixman_image_composite32(PIXMAN_OP_OVER, to, mask, dest, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        });
    for (auto* image : {dest, to, mask})
        pixman_image_unref(image);
}

void BM_MaskFadeFrame(benchmark::State& state) {
    KindFrame<kavo::TWipeShadow>(state, 0, 0);
}
void BM_SpotlightFrame(benchmark::State& state) {
    KindFrame<kavo::TWipeSpot>(state, 0, 0);
}
void BM_RippleFrame(benchmark::State& state) {
    KindFrame<kavo::TWipeRipple>(state, 5, 0);
}
void BM_TwistFrame(benchmark::State& state) {
    KindFrame<kavo::TWipeTwistH>(state, 0, 0);
}
void BM_CrackFrame(benchmark::State& state) {
    KindFrame<kavo::TWipeCrack>(state, 64, 3);
}

// A smooth resample of the 800 x 600 picture to twice or half its size beside pixman's bilinear
// scaling of the same picture to the same size.
void Resample(benchmark::State& state, int32_t width, int32_t height) {
    Screens& s = Shared();
    kavo::TDIBSurface picture;
    picture.AssignSurface(s.from.Image());
    picture.ConvertBitDepth(24, 0, false);
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, nullptr, 0);
    std::memcpy(pixman_image_get_data(source), s.Bits(s.from), s.Bytes());
    pixman_image_t* dest = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, nullptr, 0);
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, pixman_int_to_fixed(kWidth) / width, pixman_int_to_fixed(kHeight) / height);
    pixman_image_set_transform(source, &scale);
    pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    Compare(
        state, 2.0,
        [&] {
            kavo::TDIBSurface work;
            work.AssignSurface(picture);
            work.Resample(width, height, -1, true);
            benchmark::DoNotOptimize(work.Bits());
        },
        [&] { pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, dest, 0, 0, 0, 0, 0, 0, width, height); });
    pixman_image_unref(source);
    pixman_image_unref(dest);
}

void BM_ResampleDouble(benchmark::State& state) {
    Resample(state, 2 * kWidth, 2 * kHeight);
}
void BM_ResampleHalf(benchmark::State& state) {
    Resample(state, kWidth / 2, kHeight / 2);
}

}  // namespace

BENCHMARK(BM_MaskFadeFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpotlightFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RippleFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwistFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrackFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleDouble)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleHalf)->Unit(benchmark::kMillisecond);
