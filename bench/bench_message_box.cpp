// A full message box of 800 x 200 holding 400 characters of 20 pixels (40 columns, 10 rows), in the
// installed fonts: the frame's work of the box (one reveal step and the paint of every shown character
// onto an 800 x 600 screen) beside painting the whole box through its coverage in one masked draw,
// interleaved in one loop. The page's rendering into the work surfaces, done once per page, is measured
// beside the least program rendering it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/plain_rows.h"
#include "bench/side_by_side.h"
#include "graphics/dibx.h"
#include "graphics/font_pixel_manager.h"
#include "graphics/qr_word.h"
#include "graphics/wd_page_reveal.h"
#include "graphics/wd_render.h"
#include "platform/text_encoding.h"
#include "script/run_state.h"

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

// The least program rendering a page: its characters' coverages, taken once from the glyph cache, each
// composited plainly at the place ours gives it into a colour and an alpha surface of the box's size,
// both cleared first.
struct CachedPage {
    struct Placed {
        const std::vector<uint8_t>* coverage;
        int32_t x, y, width, height;
    };
    std::map<uint16_t, std::vector<uint8_t>> coverages;
    std::vector<Placed> placed;
    kavo::TDIBX colour, alpha;
    uint32_t text = 0;

    // False when a character cannot be placed as ours placed it.
    bool Take(Box& box) {
        colour.SetSize(kWidth, kHeight, 32);
        alpha.SetSize(kWidth, kHeight, 8);
        text = static_cast<uint32_t>(colour.ColorToPixel(box.document.color));
        kavo::TFontPixelManager& cache = kavo::FontPixelMan();
        auto place = [&](uint16_t code, const kavo::TRect& at) {
            kavo::TFontPixel& glyph = cache.GetGlyph(code, kavo::DefaultTextFace(), box.document.fontSize, 0);
            auto [entry, fresh] = coverages.try_emplace(code);
            const int32_t w = glyph.GetWidth(), h = glyph.GetHeight();
            if (fresh)
                for (int32_t y = 0; y < h; ++y) {
                    const uint8_t* row = glyph.Coverage().Lock(0, y);
                    entry->second.insert(entry->second.end(), row, row + w);
                }
            if (at.Right - at.Left != w || at.Bottom - at.Top != h) return false;
            placed.push_back({&entry->second, at.Left, at.Top, w, h});
            return true;
        };
        kavo::TWdGlyph& page = *box.pages.at(0);
        for (int i = 0; i < page.GetChildCount(); ++i) {
            kavo::TWdGlyph& row = *page.GetChild(i);
            for (int j = 0; j < row.GetChildCount(); ++j) {
                kavo::TWdGlyph& glyph = *row.GetChild(j);
                if (glyph.GetKind() == kavo::kGlyphKindSlice) {
                    auto& slice = static_cast<kavo::TWdCharSlice&>(glyph);
                    for (const auto& drawn : slice.Drawn())
                        if (!place(slice.CodeAt(drawn.index), drawn.rect)) return false;
                } else if (glyph.GetKind() == kavo::kGlyphKindChar) {
                    auto& character = static_cast<kavo::TWdChar&>(glyph);
                    if (!RectIsEmpty(character.DrawnRect()) &&
                        !place(character.GetCode(), character.DrawnRect()))
                        return false;
                }
            }
        }
        return !placed.empty();
    }
    void Render() {
        for (int32_t y = 0; y < kHeight; ++y) {
            std::memset(colour.Lock(0, y), 0, size_t{kWidth} * 4);
            std::memset(alpha.Lock(0, y), 0, size_t{kWidth});
        }
        for (const Placed& p : placed) {
            const int32_t x0 = std::max(p.x, 0), x1 = std::min(p.x + p.width, kWidth);
            for (int32_t r = std::max(-p.y, 0); r < p.height && p.y + r < kHeight && x0 < x1; ++r)
                kavo::bench::CompositeCoverage(
                    reinterpret_cast<uint32_t*>(colour.Lock(x0, p.y + r)), alpha.Lock(x0, p.y + r),
                    p.coverage->data() + r * p.width + (x0 - p.x), static_cast<size_t>(x1 - x0), text);
        }
    }
    // Whether both surfaces hold what ours rendered.
    bool Matches(kavo::TWdRenderer& renderer) {
        for (int32_t y = 0; y < kHeight; ++y)
            if (std::memcmp(colour.Lock(0, y), renderer.ColorSurface().Lock(0, y), size_t{kWidth} * 4) != 0 ||
                std::memcmp(alpha.Lock(0, y), renderer.AlphaSurface().Lock(0, y), size_t{kWidth}) != 0)
                return false;
        return true;
    }
};

// Once per page: the characters rendered into the work surfaces, beside the least program doing it, the
// page's coverages cached once and composited (goal: at most 1.3 times). The two must render the same
// surfaces, or the pair reports that the sides disagree.
void BM_MessageBoxRenderPage(benchmark::State& state) {
    Box box;
    CachedPage floor;
    if (box.renderer.ColorSurface().GetBitCount() != 32 || !floor.Take(box))
        return state.SkipWithError("the page's characters could not be taken as ours placed them");
    Compare(
        state, 1.3, [&] { box.renderer.Draw(*box.pages[0], true); }, [&] { floor.Render(); });
    if (!floor.Matches(box.renderer)) state.SkipWithError("the sides disagree");
    state.counters["characters"] = static_cast<double>(floor.placed.size());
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
