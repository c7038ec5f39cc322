// A list box of 10,000 items showing 20 rows, in the installed fonts, scrolled one row per frame on an
// 800 x 600 32-bit scene: the list's part of the frame (the new top row, its background and rows drawn
// over its area), after a first pass through the list has rendered every label, interleaved in one loop with
// two references over the same area: a memcpy of it, and the same visible rows painted from the glyph cache
// every frame, glyph by glyph into a row's work surfaces and onto the screen, as a list without label images
// would. Goals: within 3 times the memcpy, at most half the glyph path. Beside it, setting 10,000 items with
// their relayout against setting 1,000: at most 12 times as long.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "components/kavo_list_box.h"
#include "graphics/dibx.h"
#include "graphics/font_pixel_manager.h"
#include "graphics/sjis_codes.h"
#include "platform/text_encoding.h"
#include "script/run_state.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kRows = 20;

std::string Items(int count) {
    const std::string head = kavo::platform::Utf8ToCp932("項目");
    const std::string tail = kavo::platform::Utf8ToCp932("の行");
    std::string text;
    for (int i = 0; i < count; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, " %05d ", i);
        text += head + number + tail + "\r\n";
    }
    return text;
}

struct Scene {
    kavo::TKavoBaseList scene;
    kavo::TKavoCustomListBox* list = nullptr;

    // background: the list's own colour under its rows, or none (its default).
    explicit Scene(int items, bool background = false) {
        kavo::TickGap = 16;
        scene.SetWidth(kWidth);
        scene.SetHeight(kHeight);
        scene.SetColor(0x202020);
        list = &kavo::CreateComponent<kavo::TKavoCustomListBox>(scene);
        list->SetParent(scene.ActiveBase());
        list->SetLeft(100);
        list->SetTop(100);
        list->SetAlpha(255);
        list->SetFontHeight(16);
        list->SetFontColor(0xFFFFFF);
        list->SetRowCount(kRows);
        if (background) list->SetColor(0x400000);
        list->SetText(Items(items));
        Tick();
    }
    void Tick() {
        scene.Update();
        scene.Draw();
        scene.Base(0)->DirtyRects().Clear();
        scene.Base(1)->DirtyRects().Clear();
    }
    // One row further, from the top again at the end, and the list drawn over its area: the list box's
    // part of the frame.
    void Scroll() {
        const int32_t next = list->GetTopIndex() + 1;
        list->SetTopIndex(next > list->GetCount() - kRows ? 0 : next);
        kavo::TCustomDIBX& screen = Screen();
        screen.SetClipRect(list->GetScreenRect());
        list->Draw();
        screen.ResetClip();
    }
    kavo::TCustomDIBX& Screen() { return *scene.GetImage(); }
};

// The reference without label images: each shown row painted glyph by glyph every frame.
struct GlyphRows {
    kavo::TDIBX colour, alpha;
    std::vector<std::vector<uint16_t>> codes;
    std::string face;

    bool background;

    GlyphRows(kavo::TKavoCustomListBox& list, bool withBackground)
        : face(list.GetFontName()), background(withBackground) {
        for (int i = 0; i < list.GetCount(); ++i)
            codes.push_back(kavo::SjisCodes(list.ItemText(i)));
    }
    void Paint(kavo::TCustomDIBX& screen, int32_t top, int32_t left, int32_t y0) {
        kavo::TFontPixelManager& cache = kavo::FontPixelMan();
        cache.SetQuality(3);
        const auto ink = static_cast<uint32_t>(screen.ColorToPixel(0xFFFFFF));
        if (background)
            screen.FillRect({left, y0, left + 160, y0 + kRows * 16},
                            static_cast<uint32_t>(screen.ColorToPixel(0x400000)));
        for (int row = 0; row < kRows; ++row) {
            const std::vector<uint16_t>& line = codes[static_cast<size_t>(top + row)];
            if (colour.GetWidth() == 0) {
                colour.SetSize(160, 16, 32);
                alpha.SetSize(160, 16, 8);
            }
            alpha.Clear(0);
            int32_t x = 0;
            for (size_t i = 0; i < line.size(); ++i) {
                kavo::TFontPixel& glyph = cache.GetGlyph(line[i], face, 16, 0);
                const int32_t advance = static_cast<int32_t>(glyph.Advance());
                kavo::TRect covered;
                glyph.Draw(colour, alpha, {x, 0, x + advance, 16}, 0, 0, i == 0, i + 1 == line.size(), ink, 0,
                           0, covered);
                x += advance;
            }
            screen.DrawMaskColor(left, y0 + row * 16, alpha, {0, 0, x, 16}, false, false, ink, 255);
        }
    }
};

void BM_ListBoxScrollFrame(benchmark::State& state) {
    const bool background = state.range(0) != 0;
    Scene s(10000, background);
    GlyphRows glyphs(*s.list, background);
    // Every label rendered once, as after the first pass through the list.
    const auto w0 = Clock::now();
    for (int32_t i = 0; i < s.list->GetCount() - kRows; ++i)
        s.Scroll();
    const double firstPass = std::chrono::duration<double, std::micro>(Clock::now() - w0).count();
    const kavo::TRect area = s.list->GetScreenRect();
    const size_t rowBytes = static_cast<size_t>(area.Width()) * 4;
    std::vector<uint8_t> copy(rowBytes * static_cast<size_t>(area.Height()), 7);
    kavo::TCustomDIBX& screen = s.Screen();
    Clock::duration ours{}, memcpyTime{}, glyphTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        s.Scroll();
        const auto t1 = Clock::now();
        for (int32_t y = 0; y < area.Height(); ++y)
            std::memcpy(screen.Lock(area.Left, area.Top + y), copy.data() + rowBytes * static_cast<size_t>(y),
                        rowBytes);
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        glyphs.Paint(screen, s.list->GetTopIndex(), area.Left, area.Top);
        const auto t3 = Clock::now();
        ours += t1 - t0;
        memcpyTime += t2 - t1;
        glyphTime += t3 - t2;
    }
    const double us =
        std::chrono::duration<double, std::micro>(ours).count() / static_cast<double>(state.iterations());
    state.counters["frame_us"] = us;
    state.counters["first_pass_frame_us"] = firstPass / (s.list->GetCount() - kRows);
    state.counters["ratio"] = static_cast<double>(ours.count()) / static_cast<double>(memcpyTime.count());
    state.counters["goal"] = 3;
    state.counters["x_glyphs"] = static_cast<double>(ours.count()) / static_cast<double>(glyphTime.count());
}
BENCHMARK(BM_ListBoxScrollFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(20000);

void BM_SetItems10000Against1000(benchmark::State& state) {
    const std::string small = Items(1000), large = Items(10000);
    Scene s(0);
    Clock::duration smallTime{}, largeTime{};
    auto timed = [&](const std::string& text) {
        const auto t0 = Clock::now();
        s.list->SetText(text);
        s.list->Relayout();
        const auto spent = Clock::now() - t0;
        // The items are freed outside the timing.
        s.list->SetText({});
        return spent;
    };
    for (auto _ : state) {
        smallTime += timed(small);
        largeTime += timed(large);
    }
    state.counters["ms_1000"] =
        std::chrono::duration<double, std::milli>(smallTime).count() / state.iterations();
    state.counters["ms_10000"] =
        std::chrono::duration<double, std::milli>(largeTime).count() / state.iterations();
    state.counters["ratio"] = static_cast<double>(largeTime.count()) / static_cast<double>(smallTime.count());
    state.counters["goal"] = 12;
}
BENCHMARK(BM_SetItems10000Against1000)->Unit(benchmark::kMillisecond);

}  // namespace
