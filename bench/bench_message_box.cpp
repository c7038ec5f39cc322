// A full message box of 800 x 200 holding 400 characters of 20 pixels (40 columns, 10 rows), in the
// installed fonts: the frame's work of the box (one reveal step and the paint of every shown character
// onto an 800 x 600 screen), against the reference of copying the box's area with memcpy and of painting
// the whole box through its coverage in one masked draw. The page's rendering into the work surfaces,
// done once per page, is measured beside them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/run_state.h"
#include "graphics/dibx.h"
#include "graphics/qr_word.h"
#include "graphics/wd_page_reveal.h"
#include "graphics/wd_render.h"
#include "platform/text_encoding.h"

namespace {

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

// Every character shown: the heaviest frame of the box.
void BM_MessageBoxFrameShown(benchmark::State& state) {
    Box box;
    kavo::TickGap = 16;
    for (int i = 0; i < 4; ++i)
        box.Tick();
    for (auto _ : state)
        box.Tick();
    state.counters["glyphs"] = box.pages[0]->GetText().size() / 2.0;
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight * 4);
}

// Revealing at the default speed (50 ms a glyph, fading in over 64 ms), started again when complete.
void BM_MessageBoxFrameRevealing(benchmark::State& state) {
    Box box;
    box.document.textDelay = 256;
    box.document.SetFadeSpeed(64);
    kavo::TickGap = 16;
    for (auto _ : state) {
        box.Tick();
        if (!box.reveal->IsBusy()) {
            state.PauseTiming();
            box.reveal->Rewind();
            box.pages[0]->SetAlphaAll(0);
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight * 4);
}

// Once per page: the characters rendered into the work surfaces.
void BM_MessageBoxRenderPage(benchmark::State& state) {
    Box box;
    for (auto _ : state)
        box.renderer.Draw(*box.pages[0], true);
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight * 4);
}

// Reference: the box's area copied row by row.
void BM_MemcpyBoxReference(benchmark::State& state) {
    kavo::TDIBX source, target;
    source.SetSize(kWidth, kHeight, 32);
    source.Clear(0x123456);
    target.SetSize(800, 600, 32);
    for (auto _ : state) {
        for (int32_t y = 0; y < kHeight; ++y)
            std::memcpy(target.Lock(0, 400 + y), source.Lock(0, y), size_t{kWidth} * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight * 4);
}

// Reference: the whole box painted through its coverage in one draw.
void BM_OneMaskedDrawReference(benchmark::State& state) {
    Box box;
    kavo::TDIBX& alpha = box.renderer.AlphaSurface();
    const uint32_t ink = static_cast<uint32_t>(box.screen.ColorToPixel(0xFFFFFF));
    for (auto _ : state) {
        box.screen.DrawMaskColor(0, 400, alpha, alpha.GetBoundsRect(), false, false, ink, 255);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight * 4);
}

// A message of 50,000 characters without a break point (one word: one row that runs far past the box)
// rendered into the work surfaces, beside the same characters with a space after every tenth (rows and
// pages of ordinary length, every page rendered), interleaved in one loop. The time shown is the word's;
// "ratio" is the word's time over the spaced text's, within 2 while rendering a row is linear in its
// length.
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
    using Clock = std::chrono::steady_clock;
    double ours = 0, reference = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        oneWord.Render();
        const auto t1 = Clock::now();
        words.Render();
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        reference += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["ratio"] = ours / reference;
    state.counters["rows_of_the_word"] = static_cast<double>(oneWord.pages.at(0)->GetChildCount());
    state.counters["pages_of_the_words"] = static_cast<double>(words.pages.size());
}
BENCHMARK(BM_RenderOneLongWord)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_MessageBoxFrameShown);
BENCHMARK(BM_MessageBoxFrameRevealing);
BENCHMARK(BM_MessageBoxRenderPage);
BENCHMARK(BM_MemcpyBoxReference);
BENCHMARK(BM_OneMaskedDrawReference);

}  // namespace
