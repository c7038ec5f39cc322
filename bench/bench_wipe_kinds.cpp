// Frames of the transition kinds that compute every pixel or move many pieces, on 800 x 600 32-bit
// screens, each beside the blend pixman does for a frame (a copy of the old picture, then the new one
// OVER it through a solid 50 % mask; goal: at most 1.5 times); the ripple beside its floor instead
// (goal: at most 1.3 times), pixman for information; smooth resampling to twice and half the size beside
// pixman's bilinear scaling (goal: at most 2 times). Both sides run in turns in one loop and the ratio
// is reported; pixman is only a speed reference, its arithmetic differs.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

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
void KindFrame(benchmark::State& state, int32_t p0, int32_t p1, double goal = 1.5) {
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
        state, goal,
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
// Beside pixman for information: the ripple's floor is below.
void BM_RippleFrame(benchmark::State& state) {
    KindFrame<kavo::TWipeRipple>(state, 5, 0, 0);
}

// The least program drawing a ripple frame (the floor): the same tables of distances and directions and
// the same wave, on plain top-down arrays; each quarter point copies its pixel and its three mirror
// images, from the old or the new picture where the wave has not reached or has passed (a run of them as
// four spans), else from the new picture where the wave displaces it.
class PlainRipple {
public:
    PlainRipple(Screens& s, int64_t amplitude)
        : from_(Plain(s.from)), to_(Plain(s.to)), dest_(size_t{kWidth} * kHeight) {
        for (int64_t y = 0; y < kCy; ++y)
            for (int64_t x = 0; x < kCx; ++x) {
                distances_.push_back(static_cast<int32_t>(Distance(x - kCx, y - kCy)));
                const double theta = std::atan2(static_cast<double>(y - kCy), static_cast<double>(x - kCx));
                cos_.push_back(static_cast<int32_t>(std::nearbyint(std::cos(theta) * 65536)));
                sin_.push_back(static_cast<int32_t>(std::nearbyint(std::sin(theta) * 65536)));
            }
        for (int64_t i = 0; i < kN; ++i)
            wave_.push_back((i % (kN / 4)) * amplitude / (kN / 4));
    }

    void Frame(int64_t elapsed, int64_t total) {
        const int64_t front = (Distance(kCx, kCy) + kN) * elapsed / total;
        for (int64_t y = 0; y < kCy; ++y) {
            const int64_t my = kHeight - 1 - y;
            uint32_t* top = &dest_[size_t(y * kWidth)];
            uint32_t* bottom = &dest_[size_t(my * kWidth)];
            const int32_t* row = &distances_[size_t(y * kCx)];
            for (int64_t x = 0; x < kCx;) {
                const int64_t i = y * kCx + x, j = row[x] + (kN - 1) - front;
                if (j > kN - 1 || j < 0) {
                    const bool old = j > kN - 1;
                    int64_t end = x + 1;
                    while (end < kCx && (old ? row[end] + (kN - 1) - front > kN - 1
                                             : row[end] + (kN - 1) - front < 0))
                        ++end;
                    const uint32_t* picture = old ? from_.data() : to_.data();
                    const size_t bytes = size_t(end - x) * 4;
                    const int64_t mx = kWidth - end;
                    std::memcpy(top + x, picture + y * kWidth + x, bytes);
                    std::memcpy(top + mx, picture + y * kWidth + mx, bytes);
                    std::memcpy(bottom + x, picture + my * kWidth + x, bytes);
                    std::memcpy(bottom + mx, picture + my * kWidth + mx, bytes);
                    x = end;
                    continue;
                }
                const int64_t r = row[x] + wave_[size_t(j)];
                int64_t sx = r * cos_[size_t(i)] / 65536 + kCx, sy = r * sin_[size_t(i)] / 65536 + kCy;
                if (sx < 0 || sx >= kWidth || sy < 0 || sy >= kHeight) {
                    sx = x;
                    sy = y;
                }
                const uint32_t* upper = &to_[size_t(sy * kWidth)];
                const uint32_t* lower = &to_[size_t((kHeight - 1 - sy) * kWidth)];
                top[x] = upper[sx];
                top[kWidth - 1 - x] = upper[kWidth - 1 - sx];
                bottom[x] = lower[sx];
                bottom[kWidth - 1 - x] = lower[kWidth - 1 - sx];
                ++x;
            }
        }
    }

    bool Matches(kavo::TDIBX& ours) const {
        for (int y = 0; y < kHeight; ++y)
            if (std::memcmp(ours.Image().ScanLine(y), &dest_[size_t(y) * kWidth], kWidth * 4) != 0)
                return false;
        return true;
    }

private:
    static constexpr int64_t kCx = kWidth / 2, kCy = kHeight / 2, kN = std::min(kCx, kCy) * 2 / 3;
    static int64_t Distance(int64_t a, int64_t b) {
        return static_cast<int64_t>(std::nearbyint(std::sqrt(static_cast<double>(a * a + b * b))));
    }
    static std::vector<uint32_t> Plain(kavo::TDIBX& picture) {
        std::vector<uint32_t> pixels(size_t{kWidth} * kHeight);
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(&pixels[size_t(y) * kWidth], picture.Image().ScanLine(y), kWidth * 4);
        return pixels;
    }
    std::vector<uint32_t> from_, to_, dest_;
    std::vector<int32_t> distances_, cos_, sin_;
    std::vector<int64_t> wave_;
};

// A ripple frame beside its floor, at the same moments: at most 1.3 times.
void BM_RippleFrameBesideFloor(benchmark::State& state) {
    Screens& s = Shared();
    constexpr int64_t kTotal = 100000;
    kavo::SeedRandom(5);
    kavo::TWipeRipple wipe(s.dest, s.from, s.to);
    wipe.SetParam(0, 5);
    wipe.TotalTime = kTotal;
    wipe.SetReverse(false);
    wipe.Prepare();
    PlainRipple floor(s, 5);
    int32_t e = 0, f = 0;
    Compare(
        state, 1.3,
        [&] {
            e = (e + 1237) % kTotal;
            wipe.ElapsedTime = e;
            wipe.Step();
        },
        [&] {
            f = (f + 1237) % kTotal;
            floor.Frame(f, kTotal);
        });
    // The same moment on both, in the middle of the wave's way.
    wipe.ElapsedTime = kTotal / 2;
    wipe.Step();
    floor.Frame(kTotal / 2, kTotal);
    if (!floor.Matches(s.dest)) state.SkipWithError("the sides disagree");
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
BENCHMARK(BM_RippleFrameBesideFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwistFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrackFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleDouble)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleHalf)->Unit(benchmark::kMillisecond);
