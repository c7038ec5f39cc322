// Transition frames on 800 x 600 32-bit screens, each timed beside its reference in one loop, the two
// taking turns: a soft blind frame (p1 = 10, a new step every frame) against the least program drawing
// it, its mask row and the composition on plain arrays (goal: at most 1.3 times); a dither frame
// against the least pass over both pictures (goal: at most 1.1 times) and, for information, against
// pixman's OVER through its mask; the blur's set-up (both pictures copied and blurred at radius 30)
// against the least program doing it, two vectorised running-sum blurs into pictures of their own (goal:
// at most 1.3 times). pixman is only a speed reference: its arithmetic differs.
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
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "bench/plain_rows.h"
#include "bench/side_by_side.h"
#include "bench/wipe_screens.h"
#include "graphics/dibx.h"
#include "graphics/wipe_patterns.h"
#include "graphics/wipe_tones.h"

namespace {

using kavo::bench::kHeight;
using kavo::bench::kWidth;
using kavo::bench::PlainFrame;
using kavo::bench::Screens;
using kavo::bench::Shared;

using kavo::bench::Compare;

// A soft blind frame (stripes 20 pixels wide, each column ramping over 10 steps, a new step every frame)
// beside the least program drawing it (the floor): the stripes' one mask row at the step by the same
// ramp, then every row of the frame composed from the two pictures through it, on plain arrays, in AVX2.
// Goal: at most 1.3 times. The floor's frame must be ours, or the pair reports that the sides disagree.
// (Beside a copy and pixman's OVER through the mask, other work, ours read 0.6.)
void BM_SoftBlindFrame(benchmark::State& state) {
    Screens& s = Shared();
    constexpr int64_t kStripe = 20, kSoftness = 10, kTotal = 48000, kFrame = 1000;
    kavo::TWipeBlindH blind(s.dest, s.from, s.to);
    blind.SetParam(0, kStripe);
    blind.SetParam(1, kSoftness);
    blind.TotalTime = kTotal;
    blind.Prepare();
    PlainFrame floor(s);
    std::vector<uint8_t> mask(kWidth);
    auto floorFrame = [&](int64_t e) {
        const int64_t step = (kSoftness + 2 * kStripe - 2) * e / kTotal;
        for (int64_t x = 0; x < kWidth; ++x) {
            const int64_t start = 2 * (x % kStripe);
            mask[size_t(x)] =
                step < start ? 0
                             : static_cast<uint8_t>(std::min<int64_t>((step - start) * 255 / kSoftness, 255));
        }
        for (int y = kHeight - 1; y >= 0; --y)
            kavo::bench::ComposeMask(floor.Row(y), floor.From(y), floor.To(y), mask.data(), kWidth);
    };
    // Each side on its own count, as the side that runs first alternates.
    int32_t e = 0, f = 0;
    auto ours = [&] {
        e = static_cast<int32_t>((e + kFrame) % kTotal);
        blind.ElapsedTime = e;
        blind.Step();
    };
    auto plain = [&] {
        f = static_cast<int32_t>((f + kFrame) % kTotal);
        floorFrame(f);
    };
    Compare(state, 1.3, ours, plain);
    ours();
    plain();
    if (!floor.Matches(s.dest)) state.SkipWithError("the sides disagree");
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
// repeated). For information: what it would hold the frame to is BM_DitherFrame's check.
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
            // When it runs before ours, the mask is a step behind: a few pixels of 4,096, no measurable
            // difference to pixman's pass.
            std::memcpy(pixman_image_get_data(mask), dither.Mask().Image().Bits(), kWidth * kTile);
            std::memcpy(destBits, s.Bits(s.from), s.Bytes());
            pixman_image_composite32(PIXMAN_OP_OVER, to, mask, dest, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        });
    for (auto* image : {dest, to, mask})
        pixman_image_unref(image);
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

#if defined(__x86_64__)
// The least program blurring a 32-bit picture into another as the blur does: each byte the rounded mean
// of the (2r + 1) x (2r + 1) window around it within the picture, the fourth byte of a pixel kept. Running
// sums, vectorised: down the columns, 16 bytes at a time in 16-bit sums; along each row, a pixel's four
// sums at a time; the means 8 at a time, each divided by a multiplication that is exact for windows of
// at most 4,096 pixels (the rounded mean n / d, n below 256 d, is the high half of n ceil(2^32 / d)).
__attribute__((target("avx2"))) void RunningSumBlur(const uint8_t* in, uint8_t* out, int width, int height,
                                                    int radius) {
    const int rx = std::min(radius, width - 1), ry = std::min(radius, height - 1);
    const size_t rowBytes = size_t{4} * static_cast<size_t>(width);
    // The column sums with rx + 1 pixels of zeros on each side, so that each step along a row adds one
    // pixel and takes one away, edges included.
    const size_t pad = size_t{4} * static_cast<size_t>(rx + 1);
    std::vector<uint16_t> columns(rowBytes + 2 * pad, 0);
    uint16_t* column = columns.data() + pad;
    std::vector<uint32_t> sums(rowBytes), reciprocal(rowBytes), half(rowBytes);
    std::vector<std::pair<uint32_t, uint32_t>> byColumns(static_cast<size_t>(2 * rx + 2));
    auto span = [](int i, int r, int count) { return std::min(i + r, count - 1) - std::max(i - r, 0) + 1; };
    // Adds a row of the picture to the column sums, or takes it away.
    auto addRow = [&](int y, bool add) __attribute__((target("avx2"))) {
        const uint8_t* row = in + rowBytes * static_cast<size_t>(y);
        size_t i = 0;
        for (; i + 16 <= rowBytes; i += 16) {
            auto* c = reinterpret_cast<__m256i*>(column + i);
            const __m256i bytes =
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)));
            const __m256i now = _mm256_loadu_si256(c);
            _mm256_storeu_si256(c, add ? _mm256_add_epi16(now, bytes) : _mm256_sub_epi16(now, bytes));
        }
        for (; i < rowBytes; ++i)
            column[i] = static_cast<uint16_t>(add ? column[i] + row[i] : column[i] - row[i]);
    };
    for (int y = 0; y <= ry; ++y)
        addRow(y, true);
    int divisorsFor = -1;
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256i fourth = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    for (int y = 0; y < height; ++y) {
        const int rowsIn = span(y, ry, height);
        // The divisors change with the rows the window holds, near the top and the bottom; along a row
        // they take one of the 2 rx + 1 column counts.
        if (rowsIn != divisorsFor) {
            divisorsFor = rowsIn;
            for (int columnsIn = 1; columnsIn <= 2 * rx + 1; ++columnsIn) {
                const uint64_t d = static_cast<uint64_t>(rowsIn) * static_cast<uint64_t>(columnsIn);
                byColumns[static_cast<size_t>(columnsIn)] = {
                    static_cast<uint32_t>(((uint64_t{1} << 32) + d - 1) / d), static_cast<uint32_t>(d / 2)};
            }
            for (int x = 0; x < width; ++x) {
                const auto [r, h] = byColumns[static_cast<size_t>(span(x, rx, width))];
                for (size_t c = 0; c < 4; ++c) {
                    reciprocal[4 * static_cast<size_t>(x) + c] = r;
                    half[4 * static_cast<size_t>(x) + c] = h;
                }
            }
        }
        // Along the row: each pixel's four sums from the last pixel's.
        __m128i sum = _mm_setzero_si128();
        for (int x = -rx - 1; x < rx; ++x)
            sum = _mm_add_epi32(sum, _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(
                                         column + 4 * static_cast<ptrdiff_t>(x)))));
        for (int x = 0; x < width; ++x) {
            const uint16_t* c = column + 4 * static_cast<ptrdiff_t>(x);
            sum = _mm_add_epi32(
                sum, _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c + 4 * rx))));
            sum = _mm_sub_epi32(
                sum, _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c - 4 * (rx + 1)))));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sums.data() + 4 * static_cast<size_t>(x)), sum);
        }
        // The means, 8 pixels at a time, the fourth byte from the picture.
        const uint8_t* source = in + rowBytes * static_cast<size_t>(y);
        uint8_t* target = out + rowBytes * static_cast<size_t>(y);
        auto means = [&](size_t i) __attribute__((target("avx2"))) {
            const __m256i n =
                _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums.data() + i)),
                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(half.data() + i)));
            const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(reciprocal.data() + i));
            const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(n, m), 32);
            const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(n, 32), _mm256_srli_epi64(m, 32));
            return _mm256_blend_epi32(even, odd, 0xAA);
        };
        size_t i = 0;
        for (; i + 32 <= rowBytes; i += 32) {
            const __m256i packed = _mm256_packus_epi16(_mm256_packus_epi32(means(i), means(i + 8)),
                                                       _mm256_packus_epi32(means(i + 16), means(i + 24)));
            const __m256i blurred = _mm256_permutevar8x32_epi32(packed, order);
            const __m256i kept = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i),
                                _mm256_blendv_epi8(blurred, kept, fourth));
        }
        for (; i < rowBytes; ++i)
            target[i] = i % 4 == 3
                            ? source[i]
                            : static_cast<uint8_t>((uint64_t{sums[i] + half[i]} * reciprocal[i]) >> 32);
        if (y + ry + 1 < height) addRow(y + ry + 1, true);
        if (y - ry >= 0) addRow(y - ry, false);
    }
}
#endif

// The blur's set-up beside the least program doing it: two running-sum blurs, each into a picture of its
// own made for it and let go with it, as the transition makes its two and lets them go when it ends.
// Goal: at most 1.3 times. The floor's pictures must equal what the blur makes of the same pictures, or
// the pair reports that the sides disagree.
void BM_BlurSetUp(benchmark::State& state) {
#if defined(__x86_64__)
    if (!__builtin_cpu_supports("avx2")) return kavo::bench::Skip(state, "no AVX2");
    Screens& s = Shared();
    const int radius = std::min(kWidth, kHeight) / 20;
    // Exact division needs windows of at most 4,096 pixels.
    if ((2 * radius + 1) * (2 * radius + 1) > 4096) return state.SkipWithError("the window is too large");
    auto floor = [&](const std::function<void(const uint8_t* blurredFrom, const uint8_t* blurredTo)>& use) {
        std::unique_ptr<uint8_t[]> blurredFrom(new uint8_t[s.Bytes()]), blurredTo(new uint8_t[s.Bytes()]);
        RunningSumBlur(s.Bits(s.from), blurredFrom.get(), kWidth, kHeight, radius);
        RunningSumBlur(s.Bits(s.to), blurredTo.get(), kWidth, kHeight, radius);
        use(blurredFrom.get(), blurredTo.get());
    };
    Compare(
        state, 1.3,
        [&] {
            kavo::TWipeBlurWhite blur(s.dest, s.from, s.to);
            benchmark::DoNotOptimize(&blur);
        },
        [&] { floor([](const uint8_t* a, const uint8_t* b) { benchmark::DoNotOptimize(a + b[0]); }); });
    floor([&](const uint8_t* blurredFrom, const uint8_t* blurredTo) {
        for (auto [picture, blurred] : {std::pair{&s.from, blurredFrom}, std::pair{&s.to, blurredTo}}) {
            kavo::TDIBX copy;
            copy.SetSize(kWidth, kHeight, 32);
            copy.Assign(*picture);
            copy.Image().Blur(radius);
            if (std::memcmp(copy.Image().Bits(), blurred, s.Bytes()) != 0)
                return state.SkipWithError("the sides disagree");
        }
    });
#else
    kavo::bench::Skip(state, "no AVX2");
#endif
}

}  // namespace

BENCHMARK(BM_SoftBlindFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DitherFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DitherFrameOver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoPicturePass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurSetUp)->Unit(benchmark::kMillisecond);
