// A tile of 800 x 600 on a 32-bit screen, its 64 x 64 picture scrolled a pixel per frame: seamless and
// opaque (the plain tile fill), seamless at opacity 128, and spaced in 96-pixel cells drawing only the
// picture's content rectangle. Beside ours run pixman's repeat-normal composite of the same picture (SRC,
// or OVER through a solid half mask) and the least program doing the same drawing (the floor): the
// picture's rows copied with the C library's memcpy across the frame; or each picture row widened once,
// before the loop, to the frame's width and a picture more, and blended whole from the scroll's shift on
// into the frame's rows in a plain AVX2 loop (as the stretched blend's floor does); or the content
// rectangle's rows copied into each cell. It reads, as ours does, a picture (or its widened rows) that
// stays in the caches and writes a surface laid out as the scene's, which starts as ours: after the loop
// the two frames must be the same, or the pair reports that the sides disagree. The three run in turns,
// the one that goes first going round, as each finds the caches as the one before left them. Each
// benchmark reports the time of each, "ratio" (ours over the floor) and ours over pixman. pixman is a
// speed reference only: its arithmetic differs.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "bench/plain_rows.h"
#include "bench/side_by_side.h"
#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "components/kavo_tile.h"
#include "graphics/dibx.h"
#include "script/run_state.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kPicture = 64;

using kavo::bench::BlendHalf;
using kavo::bench::CopyBytes;

struct Fixture {
    kavo::TKavoBaseList scene;
    kavo::TDIBX picture;
    kavo::TKavoTile* tile = nullptr;
    pixman_image_t* psrc = nullptr;
    pixman_image_t* pdst = nullptr;
    pixman_image_t* halfMask = nullptr;
    // The copy's frame: a surface laid out as the scene's, its rows from the bottom up.
    kavo::TDIBX to;
    // The picture's rows widened once, each repeated across the frame's width and a picture more, so
    // that a row scrolled by any shift starts inside it.
    static constexpr size_t kWideRow = size_t{kWidth + kPicture} * 4;
    std::vector<uint8_t> wide = std::vector<uint8_t>(size_t{kPicture} * kWideRow);

    Fixture() {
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
        to.SetSize(kWidth, kHeight, 32);
        const uint8_t* rows = picture.Lock(0, 0);
        for (int r = 0; r < kPicture; ++r)
            for (size_t x = 0; x < kWideRow; x += size_t{kPicture} * 4)
                std::memcpy(wide.data() + r * kWideRow + x, rows + r * picture.GetPitch(),
                            std::min(size_t{kPicture} * 4, kWideRow - x));
    }
    // A picture row, scrolled, copied (or blended) across a row of the frame's width: the first piece
    // starts inside the picture's row, the others at its start.
    template <typename Piece>
    static void Across(uint8_t* out, const uint8_t* row, size_t shift, Piece piece) {
        constexpr size_t kRow = size_t{kPicture} * 4;
        size_t n = kRow - shift;
        piece(out, row + shift, n);
        for (size_t done = n; done < size_t{kWidth} * 4; done += n) {
            n = std::min(kRow, size_t{kWidth} * 4 - done);
            piece(out + done, row, n);
        }
    }
    // The picture's rows, scrolled, copied across every row of a frame.
    void Tiled(int32_t scroll) {
        const size_t shift = static_cast<size_t>(scroll % kPicture) * 4;
        const uint8_t* rows = picture.Lock(0, 0);
        uint8_t* outs = to.Lock(0, 0);
        const ptrdiff_t rowPitch = picture.GetPitch(), outPitch = to.GetPitch();
        for (int y = 0; y < kHeight; ++y)
            Across(outs + y * outPitch, rows + (y + scroll) % kPicture * rowPitch, shift, CopyBytes);
    }
    // The widened picture row, scrolled, blended whole into every frame row that shows it.
    void WidenedBlend(int32_t scroll) {
        const size_t shift = static_cast<size_t>(scroll % kPicture) * 4;
        uint8_t* outs = to.Lock(0, 0);
        const ptrdiff_t outPitch = to.GetPitch();
        for (int y = 0; y < kHeight; ++y)
            BlendHalf(outs + y * outPitch, wide.data() + (y + scroll) % kPicture * kWideRow + shift,
                      size_t{kWidth} * 4);
    }
    // The content rectangle's rows copied into every cell of the given size that the frame shows.
    void CopyContent(int32_t scroll, int32_t cell) {
        const kavo::TRect q = picture.ContentRects.front();
        const uint8_t* rows = picture.Lock(0, 0);
        uint8_t* outs = to.Lock(0, 0);
        const ptrdiff_t rowPitch = picture.GetPitch(), outPitch = to.GetPitch();
        const int32_t phase = scroll % cell;
        for (int32_t top = q.Top - phase; top < kHeight; top += cell)
            for (int32_t left = q.Left - phase; left < kWidth; left += cell) {
                const int32_t x0 = std::max(left, 0), x1 = std::min(left + q.Width(), kWidth);
                const int32_t y0 = std::max(top, 0), y1 = std::min(top + q.Height(), kHeight);
                for (int32_t y = y0; y < y1 && x0 < x1; ++y)
                    CopyBytes(outs + y * outPitch + x0 * 4,
                              rows + (q.Top + y - top) * rowPitch + (q.Left + x0 - left) * 4,
                              static_cast<size_t>(x1 - x0) * 4);
            }
    }
    ~Fixture() {
        tile->SetImage(nullptr);
        for (auto* image : {psrc, pdst, halfMask})
            pixman_image_unref(image);
    }
};

// Ours, pixman and the floor in turns, one frame each per turn, the side that goes first going round, the
// scroll moving on by a pixel each turn.
void Run(benchmark::State& state, int32_t alpha, int32_t distance, double goal) {
    Fixture f;
    f.tile->SetAlpha(alpha);
    f.tile->SetDistanceX(distance);
    f.tile->SetDistanceY(distance);
    const bool blend = alpha != 255;
    int32_t scroll = 0;
    const std::array<std::function<void()>, 3> sides = {
        [&] {
            f.tile->SetScrollX(scroll);
            f.tile->SetScrollY(scroll);
            f.tile->Draw();
        },
        [&] {
            pixman_image_composite32(blend ? PIXMAN_OP_OVER : PIXMAN_OP_SRC, f.psrc,
                                     blend ? f.halfMask : nullptr, f.pdst, scroll, scroll, 0, 0, 0, 0, kWidth,
                                     kHeight);
        },
        [&] {
            if (distance > 0)
                f.CopyContent(scroll, distance);
            else if (blend)
                f.WidenedBlend(scroll);
            else
                f.Tiled(scroll);
        }};
    // The floor's frame starts as ours: the blends and the spaced cells keep what lies under them.
    kavo::TCustomDIBX& screen = *f.scene.ActiveBase()->GetImage();
    auto same = [&](bool copy) {
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* floorRow = f.to.Lock(0, y);
            const uint8_t* oursRow = screen.Lock(0, y);
            if (copy) std::memcpy(floorRow, oursRow, size_t{kWidth} * 4);
            if (std::memcmp(floorRow, oursRow, size_t{kWidth} * 4) != 0) return false;
        }
        return true;
    };
    if (screen.GetBitCount() != 32 || screen.GetWidth() != kWidth || screen.GetHeight() != kHeight)
        return state.SkipWithError("the screen is not of 800 x 600 x 32");
    same(true);
    std::array<double, 3> seconds{};
    size_t first = 0;
    for (auto _ : state) {
        ++scroll;
        kavo::bench::RunInTurns(first, sides, seconds);
        first = (first + 1) % sides.size();
    }
    // Both drew the same frames from the same start.
    if (!same(false)) return state.SkipWithError("the sides disagree");
    const double n = static_cast<double>(state.iterations());
    const double ours = seconds[0] * 1e6, reference = seconds[1] * 1e6, floor = seconds[2] * 1e6;
    state.counters["ours_us"] = ours / n;
    state.counters["pixman_us"] = reference / n;
    state.counters["floor_us"] = floor / n;
    state.counters["ours/pixman"] = ours / reference;
    state.counters["ratio"] = ours / floor;
    state.counters["goal"] = goal;
}

// Goals over the floor: the opaque tile at most 1.1 times (the same copies); blended or spaced at most 1.3
// times (the blend goes through the scaled draws' column table, each cell of the spaced tile is a draw of
// its own with its clip).
void BM_TileSeamlessOpaque(benchmark::State& state) {
    Run(state, 255, 0, 1.1);
}
void BM_TileSeamlessBlend128(benchmark::State& state) {
    Run(state, 128, 0, 1.3);
}
void BM_TileSpacedContentRects(benchmark::State& state) {
    Run(state, 255, 96, 1.3);
}
BENCHMARK(BM_TileSeamlessOpaque)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TileSeamlessBlend128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TileSpacedContentRects)->Unit(benchmark::kMicrosecond);

}  // namespace
