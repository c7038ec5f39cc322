// A full message box of 800 x 200 holding 400 characters of 20 pixels (40 columns, 10 rows), in the
// installed fonts. The frame's work of the box (one reveal step and the paint of every shown character
// onto an 800 x 600 screen) with every character shown, beside painting the whole box through its
// coverage in one masked draw; while it reveals, beside the floor: the same reveal step and paint on
// plain arrays, each started character blended from the box's coverage at its own opacity, checked to
// leave the same screen. The page's rendering into the work surfaces, done once per page, beside the
// least program rendering it; and that of a page holding one word of 50,000 characters. Each pair takes
// its turns in one loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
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

// A solid colour through an 8-bit mask at an opacity below 255 by the draws' rule, written plainly: where
// m is 0 or the pixel equals the colour it stays, else it moves toward the colour by the weight, a where
// m is 255 and (m × a) >> 8 elsewhere.
void BlendColourMaskAtPlain(uint32_t* d, const uint8_t* m, size_t n, uint32_t colour, uint32_t a) {
    for (size_t i = 0; i < n; ++i) {
        if (m[i] == 0 || d[i] == colour) continue;
        const uint32_t w = m[i] == 255 ? a : (m[i] * a) >> 8;
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8)
            out |= ((((d[i] >> shift) & 0xFF) * (255u - w) + ((colour >> shift) & 0xFF) * w) >> 8) << shift;
        d[i] = out;
    }
}

#if defined(__x86_64__)
__attribute__((noinline, target("avx2"))) void BlendColourMaskAtAvx2(uint32_t* d, const uint8_t* m, size_t n,
                                                                     uint32_t colour, uint32_t a) {
    const __m256i zero = _mm256_setzero_si256(), cv = _mm256_set1_epi32(static_cast<int32_t>(colour));
    const __m256i full = _mm256_set1_epi16(255), av = _mm256_set1_epi16(static_cast<int16_t>(a));
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i coverage = kavo::bench::SpreadEight(m + i);
        const __m256i w = _mm256_blendv_epi8(_mm256_srli_epi16(_mm256_mullo_epi16(coverage, av), 8), av,
                                             _mm256_cmpeq_epi16(coverage, full));
        const __m256i keep = _mm256_or_si256(_mm256_cmpeq_epi32(coverage, zero), _mm256_cmpeq_epi32(dv, cv));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                            _mm256_blendv_epi8(kavo::bench::BlendEight(dv, cv, w), dv, keep));
    }
    BlendColourMaskAtPlain(d + i, m + i, n - i, colour, a);
}
#endif

void BlendColourMaskAt(uint32_t* d, const uint8_t* m, size_t n, uint32_t colour, uint32_t a) {
    if (a >= 255) return kavo::bench::BlendColourMask(d, m, n, colour);
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) return BlendColourMaskAtAvx2(d, m, n, colour, a);
#endif
    BlendColourMaskAtPlain(d, m, n, colour, a);
}

// The floor of a revealing frame: the page's characters in reading order on plain arrays (where each was
// drawn on the work surfaces, its wait, its text and where the cursor goes once it has started), the
// reveal step of the box (waits, the characters started, their fading in, the cursor, the text shown and
// the rectangles marked), then every started character blended from the box's coverage onto the screen
// at its own opacity, in the order ours paints them. The coverage is the box's own, rendered once.
struct RevealFloor {
    struct Character {
        kavo::TRect drawn;  // on the work surfaces; empty where nothing was drawn
        kavo::TRect cell;   // on the screen, marked while the character fades in
        int32_t wait = 0;
        int32_t cursorX = 0, cursorY = 0, cursorHeight = 0;  // once it has started
        char text[2] = {};
        uint8_t length = 0;
    };
    std::vector<Character> characters;
    std::vector<uint8_t> alphas;
    std::vector<uint8_t> coverage;
    std::vector<uint32_t> screen;
    std::vector<size_t> fading;
    std::vector<kavo::TRect> dirty;
    std::string shown;
    size_t next = 0;
    int64_t wait = 0, rest = 0;
    int32_t skip = 1, cursorX = 0, cursorY = 0, cursorHeight = 0;
    bool finished = false;
    int32_t delay = 0, divisor = 1, left = 0, top = 0;
    uint32_t ink = 0;

    explicit RevealFloor(Box& box) {
        kavo::TQrWord& document = box.document;
        delay = document.textDelay;
        divisor = document.fadeDivisor;
        left = document.x;
        top = document.y;
        ink = static_cast<uint32_t>(box.screen.ColorToPixel(document.color));
        kavo::TWdGlyph& page = *box.pages.at(0);
        for (int r = 0; r < page.GetChildCount(); ++r) {
            kavo::TWdGlyph& row = *page.GetChild(r);
            for (int g = 0; g < row.GetChildCount(); ++g) {
                kavo::TWdGlyph& glyph = *row.GetChild(g);
                const uint8_t kind = glyph.GetKind();
                if (kind != kavo::kGlyphKindSlice && kind != kavo::kGlyphKindChar) continue;
                auto* slice =
                    kind == kavo::kGlyphKindSlice ? static_cast<kavo::TWdCharSlice*>(&glyph) : nullptr;
                const int32_t count = slice != nullptr ? slice->Count() : 1;
                const int32_t cell = slice != nullptr ? slice->CellWidth() : glyph.GetWidth();
                for (int32_t k = 0; k < count; ++k) {
                    Character c;
                    std::string text;
                    if (slice != nullptr) {
                        for (const auto& d : slice->Drawn())
                            if (d.index == k) c.drawn = d.rect;
                        slice->AppendText(text, k, k);
                    } else {
                        c.drawn = static_cast<kavo::TWdChar&>(glyph).DrawnRect();
                        text = glyph.GetShownText();
                    }
                    const int32_t x = glyph.GetScreenX() + cell * k;
                    c.cell = kavo::Bounds(x, glyph.GetScreenY(), cell, glyph.GetHeight());
                    c.wait = glyph.GetWait();
                    c.length = static_cast<uint8_t>(std::min<size_t>(text.size(), 2));
                    std::memcpy(c.text, text.data(), c.length);
                    c.cursorX = x + cell - left;
                    c.cursorY = row.GetScreenY() - top;
                    c.cursorHeight = row.GetHeight();
                    // The cursor stands before the character that follows, where there is one.
                    if (!characters.empty()) {
                        Character& before = characters.back();
                        before.cursorX = x - left;
                        before.cursorY = c.cursorY;
                        before.cursorHeight = c.cursorHeight;
                    }
                    characters.push_back(c);
                }
            }
        }
        alphas.assign(characters.size(), 0);
        kavo::TDIBX& alpha = box.renderer.AlphaSurface();
        for (int32_t y = 0; y < alpha.GetHeight(); ++y)
            coverage.insert(coverage.end(), alpha.Lock(0, y), alpha.Lock(0, y) + alpha.GetWidth());
        for (int32_t y = 0; y < box.screen.GetHeight(); ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(box.screen.Lock(0, y));
            screen.insert(screen.end(), row, row + box.screen.GetWidth());
        }
    }
    void Step(int64_t tickGap) {
        shown.clear();
        dirty.clear();
        if (!finished && next >= characters.size() && fading.empty()) finished = true;
        if (skip > 0) {
            --skip;
            return;
        }
        int64_t elapsed = tickGap;
        if (next < characters.size()) {
            if (next == 0) {
                wait = 0;
                rest = 0;
                elapsed = 0;
            }
            wait -= elapsed;
            const size_t from = next;
            while (next < characters.size() && wait <= 0) {
                const Character& c = characters[next];
                alphas[next] = 0;
                if (c.wait >= 0)
                    wait += static_cast<int64_t>((static_cast<uint64_t>(c.wait) * std::max(0, delay)) >> 8);
                else if (delay >= 0)
                    wait -= c.wait;
                wait = std::min<int64_t>(wait, INT32_MAX);
                fading.push_back(next);
                shown.append(c.text, c.length);
                ++next;
            }
            if (next > from) {
                const Character& last = characters[next - 1];
                cursorX = last.cursorX;
                cursorY = last.cursorY;
                cursorHeight = last.cursorHeight;
            }
        }
        const int64_t d = elapsed * 256 + rest;
        rest = d;
        const int64_t step = divisor > 0 ? d / divisor : 255;
        if (step > 0) {
            rest %= std::max(divisor, 1);
            for (size_t i = fading.size(); i-- > 0;) {
                uint8_t& a = alphas[fading[i]];
                a = static_cast<uint8_t>(std::min<int64_t>(a + step, 255));
                dirty.push_back(characters[fading[i]].cell);
            }
            std::erase_if(fading, [&](size_t c) { return alphas[c] > 254; });
        }
    }
    void Paint() {
        const size_t pitch = static_cast<size_t>(kWidth);
        for (size_t i = 0; i < characters.size(); ++i) {
            const kavo::TRect& r = characters[i].drawn;
            if (alphas[i] == 0 || RectIsEmpty(r)) continue;
            const int32_t x0 = std::max(r.Left, 0), x1 = std::min(r.Right, kWidth);
            for (int32_t y = std::max(r.Top, 0); y < std::min(r.Bottom, kHeight) && x0 < x1; ++y)
                BlendColourMaskAt(screen.data() + static_cast<size_t>(top + y) * pitch + left + x0,
                                  coverage.data() + static_cast<size_t>(y) * pitch + x0,
                                  static_cast<size_t>(x1 - x0), ink, alphas[i]);
        }
    }
    // The box's frame, started again once every character is shown.
    void Frame() {
        Step(kavo::TickGap);
        Paint();
        if (fading.empty() && next >= characters.size()) {
            next = 0;
            wait = rest = 0;
            skip = divisor > 0 ? 1 : 0;
            finished = false;
            std::fill(alphas.begin(), alphas.end(), 0);
        }
        benchmark::DoNotOptimize(shown.data());
    }
    bool Matches(Box& box) {
        for (int32_t y = 0; y < box.screen.GetHeight(); ++y)
            if (std::memcmp(box.screen.Lock(0, y),
                            screen.data() + static_cast<size_t>(y) * box.screen.GetWidth(),
                            static_cast<size_t>(box.screen.GetWidth()) * 4) != 0)
                return false;
        return cursorX == box.document.cursorX && cursorY == box.document.cursorY &&
               cursorHeight == box.document.cursorHeight;
    }
};

// Revealing at the default speed (50 ms a glyph, fading in over 64 ms), started again when complete,
// beside the floor (goal: at most 1.3 times); one masked draw of the whole box for information
// ("x_one_draw").
void BM_MessageBoxFrameRevealing(benchmark::State& state) {
    Box box;
    box.document.textDelay = 256;
    box.document.SetFadeSpeed(64);
    kavo::TickGap = 16;
    if (box.screen.GetBitCount() != 32) return state.SkipWithError("the screen is not of 32 bits");
    RevealFloor floor(box);
    OneMaskedDraw reference(box);
    const std::array<std::function<void()>, 3> sides = {[&] {
                                                            box.Tick();
                                                            if (!box.reveal->IsBusy()) {
                                                                box.reveal->Rewind();
                                                                box.pages[0]->SetAlphaAll(0);
                                                            }
                                                        },
                                                        [&] { floor.Frame(); }, [&] { reference.Draw(); }};
    std::array<double, 3> seconds{};
    size_t first = 0;
    for (auto _ : state) {
        kavo::bench::RunInTurns(first, sides, seconds);
        first = (first + 1) % sides.size();
    }
    if (!floor.Matches(box)) return state.SkipWithError("the sides disagree");
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_us"] = seconds[0] / n * 1e6;
    state.counters["floor_us"] = seconds[1] / n * 1e6;
    state.counters["ratio"] = seconds[0] / seconds[1];
    state.counters["goal"] = 1.3;
    state.counters["x_one_draw"] = seconds[0] / seconds[2];
}

// The least program rendering a page: its characters' coverages, taken once from the glyph cache, each
// composited plainly at the place ours gives it into a colour and an alpha surface of the box's size,
// both cleared first, and every character's opacity reset (it is hidden until revealed again).
struct CachedPage {
    struct Placed {
        const std::vector<uint8_t>* coverage;
        int32_t x, y, width, height;
    };
    std::map<uint16_t, std::vector<uint8_t>> coverages;
    std::vector<Placed> placed;
    std::vector<uint8_t> alphas;
    kavo::TDIBX colour, alpha;
    uint32_t text = 0;

    // False when a character cannot be placed as ours placed it.
    bool Take(kavo::TQrWord& document, kavo::TWdGlyph& page) {
        colour.SetSize(kWidth, kHeight, 32);
        alpha.SetSize(kWidth, kHeight, 8);
        text = static_cast<uint32_t>(colour.ColorToPixel(document.color));
        kavo::TFontPixelManager& cache = kavo::FontPixelMan();
        size_t characters = 0;
        auto place = [&](uint16_t code, const kavo::TRect& at) {
            kavo::TFontPixel& glyph = cache.GetGlyph(code, kavo::DefaultTextFace(), document.fontSize, 0);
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
        for (int i = 0; i < page.GetChildCount(); ++i) {
            kavo::TWdGlyph& row = *page.GetChild(i);
            for (int j = 0; j < row.GetChildCount(); ++j) {
                kavo::TWdGlyph& glyph = *row.GetChild(j);
                if (glyph.GetKind() == kavo::kGlyphKindSlice) {
                    auto& slice = static_cast<kavo::TWdCharSlice&>(glyph);
                    characters += static_cast<size_t>(slice.Count());
                    for (const auto& drawn : slice.Drawn())
                        if (!place(slice.CodeAt(drawn.index), drawn.rect)) return false;
                } else if (glyph.GetKind() == kavo::kGlyphKindChar) {
                    auto& character = static_cast<kavo::TWdChar&>(glyph);
                    ++characters;
                    if (!RectIsEmpty(character.DrawnRect()) &&
                        !place(character.GetCode(), character.DrawnRect()))
                        return false;
                }
            }
        }
        alphas.assign(characters, 255);
        return !placed.empty();
    }
    void Render() {
        std::memset(alphas.data(), 0, alphas.size());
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
    if (box.renderer.ColorSurface().GetBitCount() != 32 || !floor.Take(box.document, *box.pages[0]))
        return state.SkipWithError("the page's characters could not be taken as ours placed them");
    Compare(
        state, 1.3, [&] { box.renderer.Draw(*box.pages[0], true); }, [&] { floor.Render(); });
    if (!floor.Matches(box.renderer)) state.SkipWithError("the sides disagree");
    state.counters["characters"] = static_cast<double>(floor.placed.size());
}

// A message of 50,000 characters without a break point (one word: one row that runs far past the box)
// rendered into the work surfaces, beside the least program rendering it: the characters that reach the
// surfaces composited from their coverages taken once, every character's opacity reset (goal 1.3).
// Rendering a row costs what reaches the box, not the row's length.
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
    std::string word;
    for (int i = 0; i < kChars; ++i)
        word += static_cast<char>('a' + i % 26);
    LongText oneWord(word);
    oneWord.Render();
    CachedPage floor;
    if (oneWord.pages.size() != 1 || oneWord.renderer.ColorSurface().GetBitCount() != 32 ||
        !floor.Take(oneWord.document, *oneWord.pages[0]))
        return state.SkipWithError("the word's characters could not be taken as ours placed them");
    Compare(
        state, 1.3, [&] { oneWord.Render(); }, [&] { floor.Render(); });
    if (!floor.Matches(oneWord.renderer) || floor.alphas.size() != kChars)
        state.SkipWithError("the sides disagree");
    state.counters["rows_of_the_word"] = static_cast<double>(oneWord.pages.at(0)->GetChildCount());
    state.counters["characters_drawn"] = static_cast<double>(floor.placed.size());
}
BENCHMARK(BM_RenderOneLongWord)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_MessageBoxFrameShown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MessageBoxFrameRevealing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MessageBoxRenderPage)->Unit(benchmark::kMicrosecond);

}  // namespace
