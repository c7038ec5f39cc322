// A full message box of 800 x 200 holding 400 characters of 20 pixels (40 columns, 10 rows), in the
// installed fonts: the frame's work of the box (one reveal step and the paint of every shown character
// onto an 800 x 600 screen) beside painting the whole box through its coverage in one masked draw,
// interleaved in one loop. The page's rendering into the work surfaces, done once per page, is measured
// beside a memcpy of the box's area.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/side_by_side.h"
#include "engine/run_state.h"
#include "graphics/dibx.h"
#include "graphics/qr_word.h"
#include "graphics/wd_page_reveal.h"
#include "graphics/wd_render.h"
#include "platform/text_encoding.h"

namespace {

using kavo::bench::Compare;

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 200;

struct Box {
    Box() {
        screen.SetSize(800, 600, 32);
        screen.Clear(0);
        document.width = kWidth;
        document.height = kHeight;
        document.fontSize = 20;
        document.color = 0xFFFFFF;
        document.x = 0;
        document.y = 400;
        document.target = &screen;
        document.clipRect = screen.GetBoundsRect();
        document.textDelay = 0;
        const std::string line = kavo::platform::Utf8ToCp932(
            "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗い所");
        std::string text;
        for (int row = 0; row < 10; ++row)
            text += line;
        document.ParseTags({text});
        document.Layout(pages, 0, -1);
        renderer.Draw(*pages.at(0), true);
        reveal = std::make_unique<kavo::TWdPageReveal>(*pages[0], renderer);
    }
    void Tick() {
        bool finished = false;
        std::string shown;
        reveal->RevealTick(finished, shown);
        renderer.Paint(*pages[0]);
        benchmark::DoNotOptimize(shown.data());
    }

    kavo::TDIBX screen;
    kavo::TQrWord document;
    kavo::TWdRenderer renderer{document};
    std::vector<std::unique_ptr<kavo::TWdPage>> pages;
    std::unique_ptr<kavo::TWdPageReveal> reveal;
};

// The reference of a frame: the whole box painted through its coverage in one masked draw, onto a
// screen of its own that holds what the box's screen holds.
struct OneMaskedDraw {
    explicit OneMaskedDraw(Box& box) : alpha(box.renderer.AlphaSurface()) {
        screen.SetSize(800, 600, 32);
        screen.Clear(0);
        ink = static_cast<uint32_t>(screen.ColorToPixel(0xFFFFFF));
    }
    void Draw() { screen.DrawMaskColor(0, 400, alpha, alpha.GetBoundsRect(), false, false, ink, 255); }

    kavo::TDIBX screen;
    kavo::TDIBX& alpha;
    uint32_t ink = 0;
};

// Every character shown: the heaviest frame of the box (goal: at most 1.2 times one masked draw).
void BM_MessageBoxFrameShown(benchmark::State& state) {
    Box box;
    kavo::TickGap = 16;
    for (int i = 0; i < 4; ++i)
        box.Tick();
    OneMaskedDraw reference(box);
    Compare(
        state, 1.2, [&] { box.Tick(); }, [&] { reference.Draw(); });
    state.counters["glyphs"] = box.pages[0]->GetText().size() / 2.0;
}

// Revealing at the default speed (50 ms a glyph, fading in over 64 ms), started again when complete,
// beside one masked draw of the box (goal: at most 3 times, a revealing frame painting glyph by glyph).
void BM_MessageBoxFrameRevealing(benchmark::State& state) {
    Box box;
    box.document.textDelay = 256;
    box.document.SetFadeSpeed(64);
    kavo::TickGap = 16;
    OneMaskedDraw reference(box);
    Compare(
        state, 3,
        [&] {
            box.Tick();
            if (!box.reveal->IsBusy()) {
                box.reveal->Rewind();
                box.pages[0]->SetAlphaAll(0);
            }
        },
        [&] { reference.Draw(); });
}

// Once per page: the characters rendered into the work surfaces, beside a memcpy of the box's area. No
// plain program rendering the page is at hand to measure beside it: the goal is 1.3 times the 7.5 it took
// on a quiet machine.
void BM_MessageBoxRenderPage(benchmark::State& state) {
    Box box;
    kavo::TDIBX source, target;
    source.SetSize(kWidth, kHeight, 32);
    source.Clear(0x123456);
    target.SetSize(800, 600, 32);
    Compare(
        state, 9.5, [&] { box.renderer.Draw(*box.pages[0], true); },
        [&] {
            for (int32_t y = 0; y < kHeight; ++y)
                std::memcpy(target.Lock(0, 400 + y), source.Lock(0, y), size_t{kWidth} * 4);
        });
}

// A message of 50,000 characters without a break point (one word: one row that runs far past the box)
// rendered into the work surfaces, beside the same characters with a space after every tenth (rows and
// pages of ordinary length, every page rendered), interleaved in one loop: "ratio" is the word's time
// over the spaced text's, within 2 while rendering a row is linear in its length.
struct LongText {
    explicit LongText(const std::string& text) {
        document.width = kWidth;
        document.height = kHeight;
        document.fontSize = 20;
        document.color = 0xFFFFFF;
        document.textDelay = 0;
        document.ParseTags({text});
        document.Layout(pages, 0, -1);
    }
    void Render() {
        for (const auto& page : pages)
            renderer.Draw(*page, true);
    }
    kavo::TQrWord document;
    kavo::TWdRenderer renderer{document};
    std::vector<std::unique_ptr<kavo::TWdPage>> pages;
};

void BM_RenderOneLongWord(benchmark::State& state) {
    constexpr int kChars = 50000;
    std::string word, spaced;
    for (int i = 0; i < kChars; ++i) {
        word += static_cast<char>('a' + i % 26);
        spaced += static_cast<char>('a' + i % 26);
        if (i % 10 == 9) spaced += ' ';
    }
    LongText oneWord(word), words(spaced);
    Compare(
        state, 2, [&] { oneWord.Render(); }, [&] { words.Render(); });
    state.counters["rows_of_the_word"] = static_cast<double>(oneWord.pages.at(0)->GetChildCount());
    state.counters["pages_of_the_words"] = static_cast<double>(words.pages.size());
}
BENCHMARK(BM_RenderOneLongWord)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_MessageBoxFrameShown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MessageBoxFrameRevealing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MessageBoxRenderPage)->Unit(benchmark::kMicrosecond);

}  // namespace
