// A tile of 800 x 600 on a 32-bit screen, its 64 x 64 picture scrolled a pixel per frame: seamless and
// opaque (the plain tile fill), seamless at opacity 128, and spaced in 96-pixel cells drawing only the
// picture's content rectangle. Each loop draws ours, then pixman's repeat-normal composite of the same
// picture (SRC, or OVER through a solid half mask), then the picture's rows copied with memcpy across a
// frame (reading, as ours does, a picture that stays in the first-level cache), and reports the time of
// each, "ratio" (ours over the copy) and ours over pixman. pixman is a speed reference only: its
// arithmetic differs.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "components/kavo_tile.h"
#include "engine/run_state.h"
#include "graphics/dibx.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kPicture = 64;

using Clock = std::chrono::steady_clock;

struct Fixture {
    kavo::TKavoBaseList scene;
    kavo::TDIBX picture;
    kavo::TKavoTile* tile = nullptr;
    pixman_image_t* psrc = nullptr;
    pixman_image_t* pdst = nullptr;
    pixman_image_t* halfMask = nullptr;
    std::vector<uint8_t> to;

    Fixture() : to(static_cast<size_t>(kWidth) * kHeight * 4) {
        kavo::TickGap = 16;
        scene.SetWidth(kWidth);
        scene.SetHeight(kHeight);
        std::mt19937 rng(5);
        picture.SetSize(kPicture, kPicture, 32);
        for (int y = 0; y < kPicture; ++y)
            for (int x = 0; x < kPicture; ++x)
                picture.SetPixel(x, y, rng() & 0xFFFFFF);
        picture.ContentRects.push_back({8, 8, 56, 56});
        tile = &kavo::CreateComponent<kavo::TKavoTile>(scene);
        tile->SetParent(scene.ActiveBase());
        tile->SetImage(&picture);
        tile->SetBounds(0, 0, kWidth, kHeight);
        psrc = pixman_image_create_bits(PIXMAN_x8r8g8b8, kPicture, kPicture, nullptr, 0);
        for (int y = 0; y < kPicture; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixman_image_get_data(psrc)) +
                                                    y * pixman_image_get_stride(psrc));
            for (int x = 0; x < kPicture; ++x)
                row[x] = picture.GetPixel(x, y);
        }
        pixman_image_set_repeat(psrc, PIXMAN_REPEAT_NORMAL);
        pdst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, nullptr, 0);
        const pixman_color_t half = {0, 0, 0, 0x8080};
        halfMask = pixman_image_create_solid_fill(&half);
    }
    // The picture's rows, scrolled, copied across every row of a frame.
    void CopyTiled(int32_t scroll) {
        constexpr size_t kRow = size_t{kPicture} * 4;
        const size_t shift = static_cast<size_t>(scroll % kPicture) * 4;
        for (int y = 0; y < kHeight; ++y) {
            const uint8_t* row = picture.Lock(0, (y + scroll) % kPicture);
            uint8_t* out = to.data() + size_t(y) * kWidth * 4;
            size_t done = 0;
            // The first piece starts inside the picture's row, the others at its start.
            size_t n = kRow - shift;
            std::memcpy(out, row + shift, n);
            for (done = n; done < size_t{kWidth} * 4; done += n) {
                n = std::min(kRow, size_t{kWidth} * 4 - done);
                std::memcpy(out + done, row, n);
            }
        }
    }
    ~Fixture() {
        tile->SetImage(nullptr);
        for (auto* image : {psrc, pdst, halfMask})
            pixman_image_unref(image);
    }
};

// Ours, pixman and memcpy interleaved, one frame each per iteration, the scroll moving on by a pixel.
void Run(benchmark::State& state, int32_t alpha, int32_t distance, double goal) {
    Fixture f;
    f.tile->SetAlpha(alpha);
    f.tile->SetDistanceX(distance);
    f.tile->SetDistanceY(distance);
    const bool blend = alpha != 255;
    double ours = 0, reference = 0, copy = 0;
    int32_t scroll = 0;
    for (auto _ : state) {
        ++scroll;
        const auto t0 = Clock::now();
        f.tile->SetScrollX(scroll);
        f.tile->SetScrollY(scroll);
        f.tile->Draw();
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        pixman_image_composite32(blend ? PIXMAN_OP_OVER : PIXMAN_OP_SRC, f.psrc, blend ? f.halfMask : nullptr,
                                 f.pdst, scroll, scroll, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        f.CopyTiled(scroll);
        benchmark::ClobberMemory();
        const auto t3 = Clock::now();
        ours += std::chrono::duration<double, std::micro>(t1 - t0).count();
        reference += std::chrono::duration<double, std::micro>(t2 - t1).count();
        copy += std::chrono::duration<double, std::micro>(t3 - t2).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_us"] = ours / n;
    state.counters["pixman_us"] = reference / n;
    state.counters["memcpy_us"] = copy / n;
    state.counters["ours/pixman"] = ours / reference;
    state.counters["ratio"] = ours / copy;
    state.counters["goal"] = goal;
    benchmark::DoNotOptimize(f.to.data());
}

// Goals over the copy: the opaque tile at most 1.1 times; blended at most 3 times, as it reads and mixes
// the screen's pixels where the copy only writes; spaced no slower, as it draws less than the copy.
void BM_TileSeamlessOpaque(benchmark::State& state) {
    Run(state, 255, 0, 1.1);
}
void BM_TileSeamlessBlend128(benchmark::State& state) {
    Run(state, 128, 0, 3);
}
void BM_TileSpacedContentRects(benchmark::State& state) {
    Run(state, 255, 96, 1);
}
BENCHMARK(BM_TileSeamlessOpaque)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TileSeamlessBlend128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TileSpacedContentRects)->Unit(benchmark::kMicrosecond);

}  // namespace
