// Surface draws on 800 x 600 32-bit surfaces, each beside its reference interleaved in one loop: Draw
// beside memcpy of the same rows; DrawAlpha at opacity 128, DrawMask and DrawMaskColor beside pixman's
// nearest composite (OVER with a solid or an a8 mask). pixman is only a speed reference: its arithmetic
// differs.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>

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

void BM_Draw_BesideMemcpyRows(benchmark::State& state) {
    Surfaces& s = Shared();
    const kavo::TRect all{0, 0, kWidth, kHeight};
    Compare(
        state, 0, [&] { s.dst.Draw(0, 0, s.src, all, false, false, false); },
        [&] {
            for (int y = 0; y < kHeight; ++y)
                std::memcpy(s.dst.Image().ScanLine(y), s.src.Image().ScanLine(y), kWidth * 4);
        });
    Count(state);
}

void BM_DrawAlpha128_BesidePixmanOverSolidMask(benchmark::State& state) {
    Surfaces& s = Shared();
    const kavo::TRect all{0, 0, kWidth, kHeight};
    Compare(
        state, 0, [&] { s.dst.DrawAlpha(0, 0, s.src, all, false, false, false, 128); },
        [&] {
            pixman_image_composite32(PIXMAN_OP_OVER, s.psrc, s.solidMask, s.pdst, 0, 0, 0, 0, 0, 0, kWidth,
                                     kHeight);
        });
    Count(state);
}

void BM_DrawMask_BesidePixmanOverA8Mask(benchmark::State& state) {
    Surfaces& s = Shared();
    const kavo::TRect all{0, 0, kWidth, kHeight};
    Compare(
        state, 0, [&] { s.dst.DrawMask(0, 0, s.src, all, false, false, s.mask); },
        [&] {
            pixman_image_composite32(PIXMAN_OP_OVER, s.psrc, s.pmask, s.pdst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        });
    Count(state);
}

void BM_DrawMaskColor_BesidePixmanSolidOverA8Mask(benchmark::State& state) {
    Surfaces& s = Shared();
    const kavo::TRect all{0, 0, kWidth, kHeight};
    Compare(
        state, 0, [&] { s.dst.DrawMaskColor(0, 0, s.mask, all, false, false, 0x4080C0, 255); },
        [&] {
            pixman_image_composite32(PIXMAN_OP_OVER, s.solidColour, s.pmask, s.pdst, 0, 0, 0, 0, 0, 0, kWidth,
                                     kHeight);
        });
    Count(state);
}

}  // namespace

BENCHMARK(BM_Draw_BesideMemcpyRows);
BENCHMARK(BM_DrawAlpha128_BesidePixmanOverSolidMask);
BENCHMARK(BM_DrawMask_BesidePixmanOverA8Mask);
BENCHMARK(BM_DrawMaskColor_BesidePixmanSolidOverA8Mask);
