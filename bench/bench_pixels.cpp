// Surface draws on 800 x 600 32-bit surfaces, each beside its reference interleaved in one loop: Draw
// beside each way this processor offers to copy the same rows (the C library's memcpy, the string moves
// REP MOVSB and REP MOVSQ, an AVX2 loop; the row length known only at run time, as in a draw, and the
// rows in the order of their addresses), at most 1.05 times every one, so 1.05 times the best. A copy
// may also leave the surfaces costlier to touch afterwards (on the AMD processor measured, the string
// moves' own time looked half the C library's while the work after them took twice as long), so each
// copy has a second pair of its own: reading a word of every line of the two surfaces, as the next draw
// reads the source and the frame's presentation the destination, after our draw beside after that copy
// (at most 1.05 times). DrawAlpha at opacity 128, DrawMask and DrawMaskColor beside the least program
// doing the same blend (the floor: the draws' rule written plainly in AVX2, bench/plain_rows.h, over the
// rows in the order of their addresses, into a surface laid out as ours; at most 1.2 times), and pixman's
// nearest composite (OVER with a solid or an a8 mask) in the same turns, its ratio printed for speed
// only: its arithmetic differs. The floor's surface must end as ours does, or the pair reports that the
// sides disagree.
#include <benchmark/benchmark.h>
#include <pixman.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>

#include "bench/plain_rows.h"
#include "bench/side_by_side.h"
#include "graphics/dibx.h"

namespace {

using kavo::bench::Compare;

constexpr int kWidth = 800;
constexpr int kHeight = 600;

struct Surfaces {
    kavo::TDIBX dst, src, mask;
    pixman_image_t* pdst;
    pixman_image_t* psrc;
    pixman_image_t* pmask;
    pixman_image_t* solidMask;
    pixman_image_t* solidColour;

    Surfaces() {
        std::mt19937 rng(7);
        dst.SetSize(kWidth, kHeight, 32);
        src.SetSize(kWidth, kHeight, 32);
        mask.SetSize(kWidth, kHeight, 8);
        pdst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, nullptr, 0);
        psrc = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, nullptr, 0);
        pmask = pixman_image_create_bits(PIXMAN_a8, kWidth, kHeight, nullptr, 0);
        for (int y = 0; y < kHeight; ++y) {
            auto* pd = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixman_image_get_data(pdst)) +
                                                   y * pixman_image_get_stride(pdst));
            auto* ps = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixman_image_get_data(psrc)) +
                                                   y * pixman_image_get_stride(psrc));
            auto* pm =
                reinterpret_cast<uint8_t*>(pixman_image_get_data(pmask)) + y * pixman_image_get_stride(pmask);
            for (int x = 0; x < kWidth; ++x) {
                uint32_t d = rng() & 0xFFFFFF, s = rng() & 0xFFFFFF;
                // Glyph-like coverage: transparent, opaque and partial pixels.
                uint32_t r = rng() % 4;
                uint8_t m = r == 0 ? 0 : r == 1 ? 255 : static_cast<uint8_t>(rng());
                dst.SetPixel(x, y, d);
                src.SetPixel(x, y, s);
                mask.SetPixel(x, y, m);
                pd[x] = d;
                ps[x] = s;
                pm[x] = m;
            }
        }
        const pixman_color_t half = {0, 0, 0, 0x8080};
        const pixman_color_t colour = {0xC0C0, 0x8080, 0x4040, 0xFFFF};
        solidMask = pixman_image_create_solid_fill(&half);
        solidColour = pixman_image_create_solid_fill(&colour);
    }
    ~Surfaces() {
        for (auto* i : {pdst, psrc, pmask, solidMask, solidColour})
            pixman_image_unref(i);
    }
};

Surfaces& Shared() {
    static Surfaces s;
    return s;
}

void Count(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// The row copies: n comes from a run-time value, so the compiler cannot turn a copy into code for one
// size.
using RowCopy = void (*)(uint8_t* d, const uint8_t* s, size_t n);

__attribute__((noinline)) void CopyMemcpy(uint8_t* d, const uint8_t* s, size_t n) {
    std::memcpy(d, s, n);
}

#if defined(__x86_64__)
__attribute__((noinline)) void CopyRepMovsb(uint8_t* d, const uint8_t* s, size_t n) {
    asm volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
}

__attribute__((noinline)) void CopyRepMovsq(uint8_t* d, const uint8_t* s, size_t n) {
    size_t words = n / 8;
    asm volatile("rep movsq" : "+D"(d), "+S"(s), "+c"(words) : : "memory");
    std::memcpy(d, s, n % 8);
}

__attribute__((noinline, target("avx2"))) void CopyAvx2(uint8_t* d, const uint8_t* s, size_t n) {
    size_t i = 0;
    for (; i + 128 <= n; i += 128) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 32));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 64));
        const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 96));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 32), b);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 64), c);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 96), e);
    }
    for (; i + 32 <= n; i += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)));
    std::memcpy(d + i, s + i, n - i);
}
#endif

size_t RowBytes() {
    size_t n = kWidth * 4;
    benchmark::DoNotOptimize(n);
    return n;
}

// Reads a word of every cache line of the two surfaces.
void TouchLines(Surfaces& s) {
    uint64_t sum = 0;
    for (int y = kHeight - 1; y >= 0; --y) {
        const auto* d = reinterpret_cast<const uint64_t*>(s.dst.Image().ScanLine(y));
        const auto* r = reinterpret_cast<const uint64_t*>(s.src.Image().ScanLine(y));
        for (size_t i = 0; i < kWidth * 4 / 8; i += 64 / 8)
            sum += d[i] + r[i];
    }
    benchmark::DoNotOptimize(sum);
}

// Copies the rows of the source onto the destination with copy. The surfaces are stored bottom-up: the
// last row has the lowest address.
void CopyRows(Surfaces& s, RowCopy copy) {
    const size_t n = RowBytes();
    for (int y = kHeight - 1; y >= 0; --y)
        copy(s.dst.Image().ScanLine(y), s.src.Image().ScanLine(y), n);
}

void DrawBesideRowCopy(benchmark::State& state, RowCopy copy) {
    Surfaces& s = Shared();
    const kavo::TRect all{0, 0, kWidth, kHeight};
    Compare(
        state, 1.05, [&] { s.dst.Draw(0, 0, s.src, all, false, false, false); }, [&] { CopyRows(s, copy); });
    Count(state);
}

// The touch after our draw beside the touch after the copy: only the touches are timed.
void TouchAfterDrawBesideAfterRowCopy(benchmark::State& state, RowCopy copy) {
    using Clock = std::chrono::steady_clock;
    Surfaces& s = Shared();
    const kavo::TRect all{0, 0, kWidth, kHeight};
    const std::array<std::function<void()>, 2> copies = {
        [&] { s.dst.Draw(0, 0, s.src, all, false, false, false); }, [&] { CopyRows(s, copy); }};
    std::array<double, 2> seconds{};
    size_t first = 0;
    for (auto _ : state) {
        for (size_t k = 0; k < 2; ++k) {
            const size_t side = (first + k) % 2;
            copies[side]();
            benchmark::ClobberMemory();
            const auto start = Clock::now();
            TouchLines(s);
            seconds[side] += std::chrono::duration<double>(Clock::now() - start).count();
        }
        first ^= 1;
    }
    state.counters["ours_ms"] = seconds[0] / static_cast<double>(state.iterations()) * 1e3;
    state.counters["reference_ms"] = seconds[1] / static_cast<double>(state.iterations()) * 1e3;
    state.counters["ratio"] = seconds[0] / seconds[1];
    state.counters["goal"] = 1.05;
}

void BM_Draw_BesideMemcpyRows(benchmark::State& state) {
    DrawBesideRowCopy(state, CopyMemcpy);
}
void BM_TouchAfterDraw_BesideAfterMemcpyRows(benchmark::State& state) {
    TouchAfterDrawBesideAfterRowCopy(state, CopyMemcpy);
}
#if defined(__x86_64__)
void BM_Draw_BesideRepMovsbRows(benchmark::State& state) {
    DrawBesideRowCopy(state, CopyRepMovsb);
}
void BM_TouchAfterDraw_BesideAfterRepMovsbRows(benchmark::State& state) {
    TouchAfterDrawBesideAfterRowCopy(state, CopyRepMovsb);
}
void BM_Draw_BesideRepMovsqRows(benchmark::State& state) {
    DrawBesideRowCopy(state, CopyRepMovsq);
}
void BM_TouchAfterDraw_BesideAfterRepMovsqRows(benchmark::State& state) {
    TouchAfterDrawBesideAfterRowCopy(state, CopyRepMovsq);
}
void BM_Draw_BesideAvx2LoopRows(benchmark::State& state) {
    if (!__builtin_cpu_supports("avx2")) return kavo::bench::Skip(state, "no AVX2");
    DrawBesideRowCopy(state, CopyAvx2);
}
void BM_TouchAfterDraw_BesideAfterAvx2LoopRows(benchmark::State& state) {
    if (!__builtin_cpu_supports("avx2")) return kavo::bench::Skip(state, "no AVX2");
    TouchAfterDrawBesideAfterRowCopy(state, CopyAvx2);
}
#endif

// Ours, pixman and the floor in turns, the side that goes first going round, each on a destination of
// its own that starts as ours: the floor blends each row y of its own, in the order of their addresses,
// with row.
void BlendBesideFloor(benchmark::State& state, const std::function<void()>& ours,
                      const std::function<void()>& pixman,
                      const std::function<void(kavo::TDIBX& to, int y)>& row) {
    Surfaces& s = Shared();
    kavo::TDIBX floorDst;
    floorDst.SetSize(kWidth, kHeight, 32);
    for (int y = 0; y < kHeight; ++y)
        std::memcpy(floorDst.Image().ScanLine(y), s.dst.Image().ScanLine(y), size_t{kWidth} * 4);
    const std::array<std::function<void()>, 3> sides = {ours, pixman, [&] {
        for (int y = kHeight - 1; y >= 0; --y)
            row(floorDst, y);
    }};
    std::array<double, 3> seconds{};
    size_t first = 0;
    for (auto _ : state) {
        kavo::bench::RunInTurns(first, sides, seconds);
        first = (first + 1) % sides.size();
    }
    // Both blended the same rows as often, from the same start.
    for (int y = 0; y < kHeight; ++y)
        if (std::memcmp(floorDst.Image().ScanLine(y), s.dst.Image().ScanLine(y), size_t{kWidth} * 4) != 0)
            return state.SkipWithError("the sides disagree");
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = seconds[0] / n * 1e3;
    state.counters["pixman_ms"] = seconds[1] / n * 1e3;
    state.counters["floor_ms"] = seconds[2] / n * 1e3;
    state.counters["ours/pixman"] = seconds[0] / seconds[1];
    state.counters["ratio"] = seconds[0] / seconds[2];
    state.counters["goal"] = 1.2;
    Count(state);
}

uint32_t* Row32(kavo::TDIBX& surface, int y) {
    return reinterpret_cast<uint32_t*>(surface.Image().ScanLine(y));
}

void BM_DrawAlpha128_BesidePlainAvx2Blend(benchmark::State& state) {
    Surfaces& s = Shared();
    const kavo::TRect all{0, 0, kWidth, kHeight};
    BlendBesideFloor(
        state, [&] { s.dst.DrawAlpha(0, 0, s.src, all, false, false, false, 128); },
        [&] {
            pixman_image_composite32(PIXMAN_OP_OVER, s.psrc, s.solidMask, s.pdst, 0, 0, 0, 0, 0, 0, kWidth,
                                     kHeight);
        },
        [&](kavo::TDIBX& to, int y) {
            kavo::bench::BlendHalf(to.Image().ScanLine(y), s.src.Image().ScanLine(y), size_t{kWidth} * 4);
        });
}

void BM_DrawMask_BesidePlainAvx2MaskBlend(benchmark::State& state) {
    Surfaces& s = Shared();
    const kavo::TRect all{0, 0, kWidth, kHeight};
    BlendBesideFloor(
        state, [&] { s.dst.DrawMask(0, 0, s.src, all, false, false, s.mask); },
        [&] {
            pixman_image_composite32(PIXMAN_OP_OVER, s.psrc, s.pmask, s.pdst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        },
        [&](kavo::TDIBX& to, int y) {
            kavo::bench::BlendMask(Row32(to, y), Row32(s.src, y), s.mask.Image().ScanLine(y), kWidth);
        });
}

void BM_DrawMaskColor_BesidePlainAvx2ColourMaskBlend(benchmark::State& state) {
    Surfaces& s = Shared();
    const kavo::TRect all{0, 0, kWidth, kHeight};
    constexpr uint32_t kColour = 0x4080C0;
    BlendBesideFloor(
        state, [&] { s.dst.DrawMaskColor(0, 0, s.mask, all, false, false, kColour, 255); },
        [&] {
            pixman_image_composite32(PIXMAN_OP_OVER, s.solidColour, s.pmask, s.pdst, 0, 0, 0, 0, 0, 0, kWidth,
                                     kHeight);
        },
        [&](kavo::TDIBX& to, int y) {
            kavo::bench::BlendColourMask(Row32(to, y), s.mask.Image().ScanLine(y), kWidth, kColour);
        });
}

}  // namespace

BENCHMARK(BM_Draw_BesideMemcpyRows);
#if defined(__x86_64__)
BENCHMARK(BM_Draw_BesideRepMovsbRows);
BENCHMARK(BM_Draw_BesideRepMovsqRows);
BENCHMARK(BM_Draw_BesideAvx2LoopRows);
#endif
BENCHMARK(BM_TouchAfterDraw_BesideAfterMemcpyRows);
#if defined(__x86_64__)
BENCHMARK(BM_TouchAfterDraw_BesideAfterRepMovsbRows);
BENCHMARK(BM_TouchAfterDraw_BesideAfterRepMovsqRows);
BENCHMARK(BM_TouchAfterDraw_BesideAfterAvx2LoopRows);
#endif
BENCHMARK(BM_DrawAlpha128_BesidePlainAvx2Blend);
BENCHMARK(BM_DrawMask_BesidePlainAvx2MaskBlend);
BENCHMARK(BM_DrawMaskColor_BesidePlainAvx2ColourMaskBlend);
