// Rich text on long messages: tagged text parsed into glyphs, timed alone; and laid out into rows and
// pages of a 640 x 480 box beside the floor: the least program laying out the same glyphs on plain
// arrays, by the same rules (a line may not break inside a word of single-byte characters, before a
// space that follows a non-space, before a character that may not begin a line, between glyphs of one
// ruby text or that both keep together; an opening bracket goes with what follows), each glyph measured
// from its style's cell, rows as high as their highest glyph cut into pages of the box's height. The two
// must give the same pages, rows and row sizes; they take their turns in one loop (goal: at most 1.3
// times). Sizes from 2,500 to 20,000 characters show that the cost grows linearly.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/turns_released.h"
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

// The floor's layout: the document's glyphs as plain arrays, one entry per character or line break.
struct PlainLayout {
    enum : uint8_t { kWordCode = 1, kSpace = 2, kNoBegin = 4, kNoEnd = 8 };
    struct Style {
        int32_t size;
        uint8_t flags;
        bool ruby;
        int32_t border, shadow;
    };
    struct Row {
        uint32_t first, count;
        int32_t y, width, height;
    };
    // Of each glyph.
    std::vector<uint16_t> codes, styles;
    std::vector<uint32_t> rubies;  // 0: none; glyphs of one ruby text share a number
    std::vector<uint8_t> breaks;   // 1: a line break, 2 one that ends its page
    std::vector<uint8_t> noBreak;
    std::vector<Style> styleList;
    std::vector<uint8_t> classes = std::vector<uint8_t>(65536);
    int32_t width = 0, height = 0, fontSize = 0, lineSpacing = 0, border = 0, shadow = 0;
    bool pageBreak = true;
    // The result: rows, where each page's rows begin, and each glyph's place in its row.
    std::vector<Row> rows;
    std::vector<uint32_t> pages;
    std::vector<int32_t> x, y;

    // False for a glyph the floor does not lay out (the message holds characters and line breaks only).
    bool Take(kavo::TQrWord& document) {
        width = document.width;
        height = document.height;
        fontSize = document.fontSize;
        lineSpacing = document.lineSpacing;
        border = document.borderWidth;
        shadow = document.shadowOffset;
        pageBreak = document.pageBreak != 0;
        for (int c = 33; c <= 255; ++c)
            classes[static_cast<size_t>(c)] |= kWordCode;
        classes[' '] |= kSpace;
        auto mark = [&](const char* utf8, uint8_t bit) {
            const std::string sjis = kavo::platform::Utf8ToCp932(utf8);
            for (size_t i = 0; i < sjis.size(); ++i) {
                const auto b = static_cast<uint8_t>(sjis[i]);
                const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
                const uint16_t code =
                    lead ? static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(sjis[++i])) : b;
                classes[code] |= bit;
            }
        };
        mark("。、｣」』)）､｡!?！？】", kNoBegin);
        mark("｢「『（([<【", kNoEnd);
        std::map<const void*, uint16_t> styleIndex;
        std::map<std::string, uint32_t> rubyIndex;
        auto add = [&](uint16_t code, const kavo::TDecorate* style, const kavo::TDecorateValues& values) {
            auto [at, fresh] = styleIndex.try_emplace(style, static_cast<uint16_t>(styleList.size()));
            if (fresh)
                styleList.push_back(
                    {values.size, values.style, !values.ruby.empty(), values.borderWidth, values.shadow});
            uint32_t ruby = 0;
            if (!values.ruby.empty())
                ruby = rubyIndex.try_emplace(values.ruby, static_cast<uint32_t>(rubyIndex.size() + 1))
                           .first->second;
            codes.push_back(code);
            styles.push_back(at->second);
            rubies.push_back(ruby);
            breaks.push_back(0);
            noBreak.push_back(values.noBreak);
        };
        for (int i = 0; i < document.GetGlyphCount(); ++i) {
            kavo::TWdGlyph& glyph = *document.GetGlyph(i);
            if (glyph.GetKind() == kavo::kGlyphKindRun) {
                auto& run = static_cast<kavo::TWdCharRun&>(glyph);
                for (uint16_t code : run.Codes())
                    add(code, run.Style(), run.StyleValues());
            } else if (glyph.GetKind() == kavo::kGlyphKindChar) {
                auto& character = static_cast<kavo::TWdChar&>(glyph);
                add(character.GetCode(), character.Style(), character.StyleValues());
            } else if (glyph.GetKind() == kavo::kGlyphKindReturn) {
                codes.push_back(0);
                styles.push_back(0);
                rubies.push_back(0);
                breaks.push_back(glyph.GetPageBreak() != 0 ? 2 : 1);
                noBreak.push_back(glyph.GetNoBreak());
            } else {
                return false;
            }
        }
        return !styleList.empty();
    }

    // The result let go; its memory is kept for the next layout, as ours keeps its own.
    void Clear() {
        rows.clear();
        pages.clear();
        x.clear();
        y.clear();
    }

    void Layout() {
        // Every style's cell, measured again as each layout measures its glyphs.
        struct Cell {
            int32_t width, height;
        };
        std::vector<Cell> cells(styleList.size());
        for (size_t s = 0; s < styleList.size(); ++s) {
            const Style& style = styleList[s];
            int32_t h = std::clamp(style.size == 0 ? fontSize : style.size, 0, 1000);
            int32_t w = h;
            if ((style.flags & 2) != 0) w += h / 5;
            if (style.ruby) h += std::max(1, h / 2);
            const int32_t grow =
                2 * (style.border < 0 ? border : style.border) + (style.shadow < 0 ? shadow : style.shadow);
            cells[s] = {w + grow, h + grow};
        }
        auto glyphWidth = [&](size_t i) { return breaks[i] != 0 ? 0 : cells[styles[i]].width; };
        auto canBreakBefore = [&](size_t g, size_t p) {
            if (noBreak[g] != 0 && noBreak[p] != 0) return false;
            if (rubies[g] != 0 && rubies[g] == rubies[p]) return false;
            const uint8_t cg = classes[codes[g]], cp = classes[codes[p]];
            if ((cg & cp & kWordCode) != 0) return false;
            if ((cg & kSpace) != 0 && (cp & kSpace) == 0) return false;
            return (cg & kNoBegin) == 0;
        };
        const size_t count = codes.size();
        // The run from i on that must stay on one line: its width and the glyph after it.
        auto word = [&](size_t i, int32_t& w) {
            w = glyphWidth(i);
            size_t j = i + 1;
            if (breaks[i] != 0 || j == count) return j;
            auto join = [&] {
                while (j < count && !canBreakBefore(j, j - 1)) {
                    w += glyphWidth(j++);
                    if (breaks[j - 1] != 0) break;
                }
            };
            join();
            // An opening bracket goes with what follows it.
            if (j == i + 1 && (classes[codes[i]] & kNoEnd) != 0 && j < count && breaks[j] == 0) {
                w += glyphWidth(j++);
                join();
            }
            return j;
        };
        x.resize(count);
        y.resize(count);
        auto glyphHeight = [&](size_t k, bool alone) {
            return breaks[k] != 0 ? (alone ? fontSize : 0) : cells[styles[k]].height;
        };
        // A row's glyphs side by side from its left, each standing on the row's base line (one of no
        // height at its top).
        auto arrange = [&](const Row& row) {
            int32_t at = 0;
            for (size_t k = row.first; k < row.first + row.count; ++k) {
                x[k] = at;
                const int32_t h = glyphHeight(k, row.count == 1);
                y[k] = h == 0 ? 0 : row.height - h;
                at += glyphWidth(k);
            }
        };
        int32_t top = 0;
        bool rowOpen = false, pageOpen = false;
        size_t pageFirstRow = 0;
        for (size_t i = 0; i < count;) {
            if (!rowOpen) {
                if (!pageOpen) {
                    pages.push_back(static_cast<uint32_t>(rows.size()));
                    pageFirstRow = rows.size();
                    top = 0;
                    pageOpen = true;
                }
                rows.push_back({static_cast<uint32_t>(i), 0, top, 0, 0});
                rowOpen = true;
            }
            Row& row = rows.back();
            int32_t w = 0;
            const size_t end = word(i, w);
            if (row.count > 0 && row.width != 0 && width != 0 && row.width + w > width) {
                top += row.height + lineSpacing;
                arrange(row);
                rowOpen = false;
                continue;
            }
            bool moved = false;
            for (size_t k = i; k < end; ++k) {
                // A line break alone in its row is as high as the font.
                row.height = std::max(row.height, glyphHeight(k, row.count == 0));
                ++row.count;
                if (pageBreak && rows.size() - pageFirstRow > 1 && row.height + top > height) {
                    // The row goes whole to a new page.
                    i = row.first;
                    rows.pop_back();
                    rowOpen = pageOpen = false;
                    moved = true;
                    break;
                }
            }
            if (moved) continue;
            row.width += w;
            if (breaks[end - 1] != 0) {
                top += row.height + lineSpacing;
                arrange(row);
                rowOpen = false;
                if (breaks[end - 1] == 2) pageOpen = false;
            }
            i = end;
        }
        if (rowOpen) arrange(rows.back());
    }

    // Whether ours gave the same pages, rows and row sizes.
    bool Matches(const std::vector<std::unique_ptr<kavo::TWdPage>>& ours) const {
        if (ours.size() != pages.size()) return false;
        for (size_t p = 0; p < pages.size(); ++p) {
            const size_t first = pages[p], last = p + 1 < pages.size() ? pages[p + 1] : rows.size();
            const kavo::TWdPage& page = *ours[p];
            if (static_cast<size_t>(page.GetChildCount()) != last - first) return false;
            for (size_t r = first; r < last; ++r) {
                const kavo::TWdGlyph& row = *page.GetChild(static_cast<int>(r - first));
                uint32_t glyphs = 0;
                for (int g = 0; g < row.GetChildCount(); ++g) {
                    const kavo::TWdGlyph& child = *row.GetChild(g);
                    const auto* slice = child.GetKind() == kavo::kGlyphKindSlice
                                            ? static_cast<const kavo::TWdCharSlice*>(&child)
                                            : nullptr;
                    const int32_t n = slice != nullptr ? slice->Count() : 1;
                    // Each character where the floor placed it.
                    for (int32_t k = 0; k < n; ++k) {
                        const size_t at = rows[r].first + glyphs + static_cast<uint32_t>(k);
                        if (at >= x.size() ||
                            child.X() + (slice != nullptr ? slice->CellWidth() * k : 0) != x[at] ||
                            child.Y() != y[at])
                            return false;
                    }
                    glyphs += static_cast<uint32_t>(n);
                }
                if (glyphs != rows[r].count || row.Y() != rows[r].y || row.GetWidth() != rows[r].width ||
                    row.GetHeight() != rows[r].height)
                    return false;
            }
        }
        return true;
    }
};

// The layout beside its floor (goal: at most 1.3 times).
void BM_LayoutBesideFloor(benchmark::State& state) {
    kavo::TQrWord document;
    Box(document).ParseTags({Message(static_cast<int>(state.range(0)))});
    PlainLayout floor;
    if (!floor.Take(document))
        return state.SkipWithError("the message holds a glyph the floor does not lay out");
    std::vector<std::unique_ptr<kavo::TWdPage>> pages;
    const std::array<std::function<void()>, 2> sides = {[&] { document.Layout(pages, 0, -1); },
                                                        [&] { floor.Layout(); }};
    std::array<double, 2> seconds{};
    kavo::bench::RunInTurnsReleased(
        state, sides,
        [&](size_t side) {
            // What the layout before made is let go outside the timing.
            if (side == 0)
                pages.clear();
            else
                floor.Clear();
        },
        seconds);
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = seconds[0] / n * 1e3;
    state.counters["floor_ms"] = seconds[1] / n * 1e3;
    state.counters["ratio"] = seconds[0] / seconds[1];
    state.counters["goal"] = 1.3;
    if (!floor.Matches(pages)) return state.SkipWithError("the sides disagree");
    state.SetItemsProcessed(state.iterations() * document.GetTextPos(nullptr));
    state.SetComplexityN(state.range(0));
    state.counters["pages"] = static_cast<double>(pages.size());
}

BENCHMARK(BM_ParseTags)->RangeMultiplier(2)->Range(2500, 20000)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(BM_LayoutBesideFloor)
    ->RangeMultiplier(2)
    ->Range(2500, 20000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

}  // namespace
