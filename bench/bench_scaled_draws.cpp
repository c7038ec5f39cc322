// Rotated, stretched and tiled draws on 800 x 600 32-bit surfaces, each beside its reference in the same
// run: DrawRotateZoom against pixman's affine transform with nearest filtering, the stretched draws
// against pixman's nearest scaling (SRC for the copy, OVER with a solid mask for the blend), TileRect
// against memcpy of the same rows. pixman is a speed reference only: its arithmetic differs.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>

#include "graphics/dibx.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int32_t kAngle = 21;  // about 30 degrees

struct Images {
    kavo::TDIBX dst, src, half, tile;
    pixman_image_t* pdst;
    pixman_image_t* psrc;
    pixman_image_t* phalf;
    pixman_image_t* solidMask;

    static pixman_image_t* Mirror(kavo::TDIBX& s) {
        pixman_image_t* p =
            pixman_image_create_bits(PIXMAN_x8r8g8b8, s.GetWidth(), s.GetHeight(), nullptr, 0);
        for (int y = 0; y < s.GetHeight(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixman_image_get_data(p)) +
                                                    y * pixman_image_get_stride(p));
            for (int x = 0; x < s.GetWidth(); ++x)
                row[x] = s.GetPixel(x, y);
        }
        return p;
    }

    Images() {
        std::mt19937 rng(11);
        dst.SetSize(kWidth, kHeight, 32);
        src.SetSize(kWidth, kHeight, 32);
        half.SetSize(kWidth / 2, kHeight / 2, 32);
        tile.SetSize(64, 64, 32);
        for (kavo::TDIBX* s : {&dst, &src, &half, &tile})
            for (int y = 0; y < s->GetHeight(); ++y)
                for (int x = 0; x < s->GetWidth(); ++x)
                    s->SetPixel(x, y, rng() & 0xFFFFFF);
        pdst = Mirror(dst);
        psrc = Mirror(src);
        phalf = Mirror(half);
        const pixman_color_t grey = {0, 0, 0, 0x8080};
        solidMask = pixman_image_create_solid_fill(&grey);
    }
    ~Images() {
        for (auto* i : {pdst, psrc, phalf, solidMask})
            pixman_image_unref(i);
    }
};

Images& Shared() {
    static Images s;
    return s;
}

void Count(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// The source turned about its centre onto the destination's centre, as DrawRotateZoom maps it: a
// destination point p reads the source at R(-angle) (p - centre) + centre.
void SetRotation(pixman_image_t* image) {
    const double t = 2.0 * kAngle * std::numbers::pi / 256.0, c = std::cos(t), s = std::sin(t);
    const double cx = kWidth / 2.0, cy = kHeight / 2.0;
    pixman_transform_t m;
    m.matrix[0][0] = pixman_double_to_fixed(c);
    m.matrix[0][1] = pixman_double_to_fixed(s);
    m.matrix[0][2] = pixman_double_to_fixed(cx - c * cx - s * cy);
    m.matrix[1][0] = pixman_double_to_fixed(-s);
    m.matrix[1][1] = pixman_double_to_fixed(c);
    m.matrix[1][2] = pixman_double_to_fixed(cy + s * cx - c * cy);
    m.matrix[2][0] = 0;
    m.matrix[2][1] = 0;
    m.matrix[2][2] = pixman_fixed_1;
    pixman_image_set_transform(image, &m);
    pixman_image_set_filter(image, PIXMAN_FILTER_NEAREST, nullptr, 0);
}

void ClearTransform(pixman_image_t* image) {
    pixman_image_set_transform(image, nullptr);
}

void SetScale(pixman_image_t* image, double factor) {
    pixman_transform_t m;
    pixman_transform_init_scale(&m, pixman_double_to_fixed(factor), pixman_double_to_fixed(factor));
    pixman_image_set_transform(image, &m);
    pixman_image_set_filter(image, PIXMAN_FILTER_NEAREST, nullptr, 0);
}

void RotateOurs(benchmark::State& state, int32_t opacity) {
    Images& s = Shared();
    for (auto _ : state) {
        s.dst.DrawRotateZoom(kWidth / 2, kHeight / 2, 256, 256, s.src, {0, 0, kWidth, kHeight}, kWidth / 2,
                             kHeight / 2, kAngle, false, false, false, opacity);
        benchmark::ClobberMemory();
    }
    Count(state);
}

void RotatePixman(benchmark::State& state, bool blend) {
    Images& s = Shared();
    SetRotation(s.psrc);
    for (auto _ : state) {
        pixman_image_composite32(blend ? PIXMAN_OP_OVER : PIXMAN_OP_SRC, s.psrc,
                                 blend ? s.solidMask : nullptr, s.pdst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    ClearTransform(s.psrc);
    Count(state);
}

void BM_DrawRotateZoom_Copy(benchmark::State& state) {
    RotateOurs(state, 255);
}
void BM_DrawRotateZoom_Copy_PixmanAffineNearestSrc(benchmark::State& state) {
    RotatePixman(state, false);
}
void BM_DrawRotateZoom_Blend128(benchmark::State& state) {
    RotateOurs(state, 128);
}
void BM_DrawRotateZoom_Blend128_PixmanAffineNearestOverSolidMask(benchmark::State& state) {
    RotatePixman(state, true);
}

void StretchOurs(benchmark::State& state, int32_t opacity) {
    Images& s = Shared();
    for (auto _ : state) {
        s.dst.StretchDrawAlpha({0, 0, kWidth, kHeight}, s.half, {0, 0, kWidth / 2, kHeight / 2}, false, false,
                               false, opacity);
        benchmark::ClobberMemory();
    }
    Count(state);
}

void StretchPixman(benchmark::State& state, bool blend) {
    Images& s = Shared();
    SetScale(s.phalf, 0.5);
    for (auto _ : state) {
        pixman_image_composite32(blend ? PIXMAN_OP_OVER : PIXMAN_OP_SRC, s.phalf,
                                 blend ? s.solidMask : nullptr, s.pdst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    ClearTransform(s.phalf);
    Count(state);
}

void BM_StretchDrawAlpha_Copy(benchmark::State& state) {
    StretchOurs(state, 255);
}
void BM_StretchDrawAlpha_Copy_PixmanNearestScaleSrc(benchmark::State& state) {
    StretchPixman(state, false);
}
void BM_StretchDrawAlpha_Blend128(benchmark::State& state) {
    StretchOurs(state, 128);
}
void BM_StretchDrawAlpha_Blend128_PixmanNearestScaleOverSolidMask(benchmark::State& state) {
    StretchPixman(state, true);
}

void BM_TileRect(benchmark::State& state) {
    Images& s = Shared();
    for (auto _ : state) {
        s.dst.TileRect({0, 0, kWidth, kHeight}, s.tile, 13, 7, false, false);
        benchmark::ClobberMemory();
    }
    Count(state);
}

void BM_TileRect_MemcpyRows(benchmark::State& state) {
    Images& s = Shared();
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(s.dst.Image().ScanLine(y), s.src.Image().ScanLine(y), kWidth * 4);
        benchmark::ClobberMemory();
    }
    Count(state);
}

}  // namespace

BENCHMARK(BM_DrawRotateZoom_Copy);
BENCHMARK(BM_DrawRotateZoom_Copy_PixmanAffineNearestSrc);
BENCHMARK(BM_DrawRotateZoom_Blend128);
BENCHMARK(BM_DrawRotateZoom_Blend128_PixmanAffineNearestOverSolidMask);
BENCHMARK(BM_StretchDrawAlpha_Copy);
BENCHMARK(BM_StretchDrawAlpha_Copy_PixmanNearestScaleSrc);
BENCHMARK(BM_StretchDrawAlpha_Blend128);
BENCHMARK(BM_StretchDrawAlpha_Blend128_PixmanNearestScaleOverSolidMask);
BENCHMARK(BM_TileRect);
BENCHMARK(BM_TileRect_MemcpyRows);
