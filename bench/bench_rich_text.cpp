// Rich text on long messages: tagged text parsed into glyphs and laid out into rows and pages of a
// 640 x 480 box; the layout beside the reference of a plain greedy wrap of the same character codes
// into vectors of rows (the least work any line breaker does: no rule, no style, no row or page object),
// interleaved in one loop, with the goal of at most five times that. Sizes from 2,500 to 20,000
// characters show that the cost grows linearly.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/side_by_side.h"
#include "graphics/qr_word.h"
#include "graphics/wd_text_glyphs.h"
#include "platform/text_encoding.h"

namespace {

// A message of about n characters: Japanese prose with punctuation, styled runs, ruby and line breaks.
std::string Message(int n) {
    const std::string sentence = kavo::platform::Utf8ToCp932(
        "吾輩は猫である。名前はまだ無い。<B>どこで生れたか</B>とんと見当がつかぬ。"
        "<FONT SIZE=24 COLOR=#FF8000>何でも</FONT>薄暗いじめじめした所で泣いていた事だけは記憶している。"
        "<RUBY VALUE=\"にんげん\">人間</RUBY>というものを見た。Some English words, too.<BR>");
    kavo::TQrWord probe;
    probe.ParseTags({sentence});
    std::string text;
    for (int chars = 0; chars < n; chars += probe.GetGlyphCount())
        text += sentence;
    return text;
}

kavo::TQrWord& Box(kavo::TQrWord& document) {
    document.width = 640;
    document.height = 480;
    document.fontSize = 20;
    document.lineSpacing = 4;
    return document;
}

void BM_ParseTags(benchmark::State& state) {
    const std::string text = Message(static_cast<int>(state.range(0)));
    kavo::TQrWord document;
    for (auto _ : state) {
        document.ParseTags({text});
        benchmark::DoNotOptimize(document.GetGlyphCount());
    }
    state.SetItemsProcessed(state.iterations() * document.GetTextPos(nullptr));
    state.SetComplexityN(state.range(0));
}

// The layout beside the reference: the characters' codes wrapped greedily into rows of 32 cells, rows
// cut into pages, interleaved in one loop (goal: at most 5 times).
void BM_LayoutBesideGreedyWrap(benchmark::State& state) {
    kavo::TQrWord document;
    Box(document).ParseTags({Message(static_cast<int>(state.range(0)))});
    // Every character's code, those a run of plain characters keeps included.
    std::vector<uint16_t> codes;
    for (int i = 0; i < document.GetGlyphCount(); ++i) {
        const kavo::TWdGlyph& glyph = *document.GetGlyph(i);
        if (glyph.GetKind() == kavo::kGlyphKindRun) {
            const auto& run = static_cast<const kavo::TWdCharRun&>(glyph).Codes();
            codes.insert(codes.end(), run.begin(), run.end());
        } else {
            codes.push_back(glyph.GetCode());
        }
    }
    size_t pageCount = 0;
    kavo::bench::Compare(
        state, 5,
        [&] {
            std::vector<std::unique_ptr<kavo::TWdPage>> pages;
            document.Layout(pages, 0, -1);
            pageCount = pages.size();
            benchmark::DoNotOptimize(pages.data());
        },
        [&] {
            std::vector<std::vector<std::vector<uint16_t>>> pages(1);
            pages.back().emplace_back();
            int width = 0;
            for (uint16_t code : codes) {
                if (width + 20 > 640) {
                    if (pages.back().size() == 20) pages.emplace_back();
                    pages.back().emplace_back();
                    width = 0;
                }
                pages.back().back().push_back(code);
                width += 20;
            }
            benchmark::DoNotOptimize(pages.data());
        });
    state.SetItemsProcessed(state.iterations() * document.GetTextPos(nullptr));
    state.SetComplexityN(state.range(0));
    state.counters["pages"] = static_cast<double>(pageCount);
}

BENCHMARK(BM_ParseTags)->RangeMultiplier(2)->Range(2500, 20000)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(BM_LayoutBesideGreedyWrap)
    ->RangeMultiplier(2)
    ->Range(2500, 20000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

}  // namespace
