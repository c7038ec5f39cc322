// Rotated, stretched and tiled draws on 800 x 600 32-bit surfaces, each beside its reference interleaved
// in one loop: DrawRotateZoom beside pixman's affine transform with nearest filtering clipped to the same
// pixels and the stretched copy beside pixman's nearest scaling, a peer (goals 1.3 times the quiet
// ratios), the stretched blend beside the least program doing it, TileRect beside the C library's memcpy
// of the tile's rows. pixman is a speed reference only: its arithmetic differs.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

#include "bench/plain_rows.h"
#include "bench/side_by_side.h"
#include "graphics/dibx.h"

namespace {

using kavo::bench::BlendHalf;
using kavo::bench::Compare;
using kavo::bench::CopyBytes;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int32_t kAngle = 21;  // about 30 degrees

struct Images {
    // floorDst: where the least programs draw, laid out as dst.
    kavo::TDIBX dst, src, half, tile, floorDst;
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
        floorDst.SetSize(kWidth, kHeight, 32);
        for (kavo::TDIBX* s : {&dst, &src, &half, &tile, &floorDst})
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

// The destination rows' spans that the turned source covers, as a clip for pixman: so that both sides
// draw the same pixels (unclipped, pixman would fill the corners the source does not reach too).
pixman_region32_t CoveredRegion() {
    const double t = 2.0 * kAngle * std::numbers::pi / 256.0, c = std::cos(t), sn = std::sin(t);
    const double cx = kWidth / 2.0, cy = kHeight / 2.0;
    std::vector<pixman_box32_t> boxes;
    for (int y = 0; y < kHeight; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < kWidth; ++x) {
            const double px = x + 0.5 - cx, py = y + 0.5 - cy;
            const double sx = c * px + sn * py + cx, sy = -sn * px + c * py + cy;
            if (sx < 0 || sy < 0 || sx >= kWidth || sy >= kHeight) continue;
            if (first < 0) first = x;
            last = x;
        }
        if (first >= 0) boxes.push_back({first, y, last + 1, y + 1});
    }
    pixman_region32_t region;
    pixman_region32_init_rects(&region, boxes.data(), static_cast<int>(boxes.size()));
    return region;
}

// Ours turned onto the destination beside pixman's affine nearest composite clipped to the same pixels
// (SRC for the copy, OVER with a solid mask for the blend). pixman is a peer, its rules not ours (our
// pixel rules sample and round as the draws' own rules say, where pixman takes its own shortcuts): each
// goal is 1.3 times what the pair read on a quiet machine, the copy 1.3 (read 1.02 to 1.04), the blend
// 1.1 (0.83 to 0.85; 0.89 to 1.05 with the machine loaded).
void Rotate(benchmark::State& state, int32_t opacity, double goal) {
    Images& s = Shared();
    const bool blend = opacity != 255;
    SetRotation(s.psrc);
    pixman_region32_t covered = CoveredRegion();
    pixman_image_set_clip_region32(s.pdst, &covered);
    Compare(
        state, goal,
        [&] {
            s.dst.DrawRotateZoom(kWidth / 2, kHeight / 2, 256, 256, s.src, {0, 0, kWidth, kHeight},
                                 kWidth / 2, kHeight / 2, kAngle, false, false, false, opacity);
        },
        [&] {
            pixman_image_composite32(blend ? PIXMAN_OP_OVER : PIXMAN_OP_SRC, s.psrc,
                                     blend ? s.solidMask : nullptr, s.pdst, 0, 0, 0, 0, 0, 0, kWidth,
                                     kHeight);
        });
    pixman_image_set_clip_region32(s.pdst, nullptr);
    pixman_region32_fini(&covered);
    ClearTransform(s.psrc);
    Count(state);
}

void BM_DrawRotateZoom_Copy_BesidePixmanAffineNearestSrc(benchmark::State& state) {
    Rotate(state, 255, 1.3);
}
void BM_DrawRotateZoom_Blend128_BesidePixmanAffineNearestOverSolidMask(benchmark::State& state) {
    Rotate(state, 128, 1.1);
}

// Ours stretched beside pixman's nearest scaling of the same half-size picture, a peer. The copy widens
// each source row once and copies it to the row that repeats it: goal 0.85, 1.3 times what the pair read
// on a quiet machine (0.67 to 0.68; 0.53 to 0.78 with the machine loaded).
void BM_StretchDrawAlpha_Copy_BesidePixmanNearestScaleSrc(benchmark::State& state) {
    Images& s = Shared();
    SetScale(s.phalf, 0.5);
    Compare(
        state, 0.85,
        [&] {
            s.dst.StretchDrawAlpha({0, 0, kWidth, kHeight}, s.half, {0, 0, kWidth / 2, kHeight / 2}, false,
                                   false, false, 255);
        },
        [&] {
            pixman_image_composite32(PIXMAN_OP_SRC, s.phalf, nullptr, s.pdst, 0, 0, 0, 0, 0, 0, kWidth,
                                     kHeight);
        });
    ClearTransform(s.phalf);
    Count(state);
}

// The stretched blend at 128 beside the least program doing it (the floor): each source row widened
// once, every pixel twice, and blended by a plain AVX2 loop into the two rows that repeat it, the rows
// taken in the order of their addresses as ours takes them, into a surface laid out as ours. Goal: at
// most 1.3 times the floor, as for the blended tile (the blend goes through the scaled draws' column
// table). pixman's nearest scaling through a solid half mask runs in the same turns, for speed only.
void BM_StretchDrawAlpha_Blend128_BesideWidenedRowsBlend(benchmark::State& state) {
    Images& s = Shared();
    SetScale(s.phalf, 0.5);
    std::vector<uint32_t> wide(kWidth);
    const std::array<std::function<void()>, 3> sides = {
        [&] {
            s.dst.StretchDrawAlpha({0, 0, kWidth, kHeight}, s.half, {0, 0, kWidth / 2, kHeight / 2}, false,
                                   false, false, 128);
        },
        [&] {
            pixman_image_composite32(PIXMAN_OP_OVER, s.phalf, s.solidMask, s.pdst, 0, 0, 0, 0, 0, 0, kWidth,
                                     kHeight);
        },
        [&] {
            for (int sy = kHeight / 2 - 1; sy >= 0; --sy) {
                const auto* in = reinterpret_cast<const uint32_t*>(s.half.Image().ScanLine(sy));
                for (int x = 0; x < kWidth; ++x)
                    wide[static_cast<size_t>(x)] = in[x / 2];
                for (int y : {2 * sy + 1, 2 * sy})
                    BlendHalf(s.floorDst.Image().ScanLine(y),
                              reinterpret_cast<const uint8_t*>(wide.data()), size_t{kWidth} * 4);
            }
        }};
    std::array<double, 3> seconds{};
    size_t first = 0;
    for (auto _ : state) {
        kavo::bench::RunInTurns(first, sides, seconds);
        first = (first + 1) % sides.size();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = seconds[0] / n * 1e3;
    state.counters["pixman_ms"] = seconds[1] / n * 1e3;
    state.counters["floor_ms"] = seconds[2] / n * 1e3;
    state.counters["ours/pixman"] = seconds[0] / seconds[1];
    state.counters["ratio"] = seconds[0] / seconds[2];
    state.counters["goal"] = 1.3;
    ClearTransform(s.phalf);
    Count(state);
}

// TileRect beside memcpy of the tile's rows across the same rectangle (reading, as TileRect does, a
// picture that stays in the first-level cache): the same copies are the least a tiling does, so the goal
// is at most 1.1 times.
void BM_TileRect_BesideMemcpyTileRows(benchmark::State& state) {
    Images& s = Shared();
    constexpr int32_t kTile = 64, kOffsetX = 13, kOffsetY = 7;
    Compare(
        state, 1.1,
        [&] {
            s.dst.TileRect({0, 0, kWidth, kHeight}, s.tile, kOffsetX, kOffsetY, false, false);
        },
        [&] {
            for (int y = 0; y < kHeight; ++y) {
                const auto* row =
                    static_cast<const uint8_t*>(s.tile.Image().ScanLine((y + kOffsetY) % kTile));
                auto* out = static_cast<uint8_t*>(s.dst.Image().ScanLine(y));
                size_t n = size_t{kTile - kOffsetX} * 4;
                CopyBytes(out, row + size_t{kOffsetX} * 4, n);
                for (size_t done = n; done < size_t{kWidth} * 4; done += n) {
                    n = std::min(size_t{kTile} * 4, size_t{kWidth} * 4 - done);
                    CopyBytes(out + done, row, n);
                }
            }
        });
    Count(state);
}

}  // namespace

BENCHMARK(BM_DrawRotateZoom_Copy_BesidePixmanAffineNearestSrc);
BENCHMARK(BM_DrawRotateZoom_Blend128_BesidePixmanAffineNearestOverSolidMask);
BENCHMARK(BM_StretchDrawAlpha_Copy_BesidePixmanNearestScaleSrc);
BENCHMARK(BM_StretchDrawAlpha_Blend128_BesideWidenedRowsBlend);
BENCHMARK(BM_TileRect_BesideMemcpyTileRows);
