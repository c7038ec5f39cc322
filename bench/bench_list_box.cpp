// A list box of 10,000 items showing 20 rows, in the installed fonts, scrolled one row per frame on an
// 800 x 600 32-bit scene: the list's part of the frame (the new top row, its background and rows drawn
// over its area), after a first pass through the list has rendered every label, beside the floor: the
// same rows' labels, their coverage copied out once, blended in the font colour into a picture of the
// area that starts as the scene's (over the background fill where there is one); the two pictures must
// end the same. For information beside it, the same rows painted from the glyph cache every frame,
// glyph by glyph, as a list without label images would ("x_glyphs"). Goal: at most 1.3 times the floor.
// Beside it, setting 1,000 and 10,000 items with their relayout, beside the floor: the lines cut where
// they lie and each measured with widths asked of the font once per code, into flat arrays; the items'
// texts, widths and the box's size must agree (1.3). Each pair takes its turns in one loop, the side
// that goes first going round.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/plain_rows.h"
#include "bench/side_by_side.h"
#include "bench/turns_released.h"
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

// The floor of a scrolled frame: each label's coverage, taken once from its rendered image (the part
// where it covers anything), blended row by row in the font colour into a picture of the list's area.
struct LabelRows {
    struct Label {
        int32_t left = 0, top = 0, width = 0, height = 0;  // the covered part, within the label
        size_t at = 0;                                     // its first coverage byte
    };
    std::vector<Label> labels;
    std::vector<uint8_t> coverage;
    std::vector<uint32_t> area;
    int32_t areaWidth = 0, areaHeight = 0, rowHeight = 0, top = 0, count = 0;
    uint32_t ink = 0, background = 0;
    bool fill = false;

    LabelRows(Scene& s, bool withBackground) : fill(withBackground) {
        kavo::TKavoCustomListBox& list = *s.list;
        kavo::TCustomDIBX& screen = s.Screen();
        const kavo::TRect rect = list.GetScreenRect();
        areaWidth = rect.Width();
        areaHeight = rect.Height();
        rowHeight = list.GetRowHeight();
        top = list.GetTopIndex();
        count = list.GetCount();
        ink = static_cast<uint32_t>(screen.ColorToPixel(0xFFFFFF));
        background = static_cast<uint32_t>(screen.ColorToPixel(0x400000));
        for (int i = 0; i < count; ++i) {
            kavo::TDIBX& alpha = list.NormalLabels().GetItem(i)->AlphaSurface();
            Label label;
            int32_t x0 = alpha.GetWidth(), x1 = 0, y0 = alpha.GetHeight(), y1 = 0;
            for (int32_t y = 0; y < alpha.GetHeight(); ++y) {
                const uint8_t* row = alpha.Lock(0, y);
                for (int32_t x = 0; x < alpha.GetWidth(); ++x)
                    if (row[x] != 0) {
                        x0 = std::min(x0, x), x1 = std::max(x1, x + 1);
                        y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
                    }
            }
            if (x0 < x1) label = {x0, y0, x1 - x0, y1 - y0, coverage.size()};
            for (int32_t y = label.top; y < label.top + label.height; ++y)
                coverage.insert(coverage.end(), alpha.Lock(label.left, y),
                                alpha.Lock(label.left, y) + label.width);
            labels.push_back(label);
        }
        for (int32_t y = 0; y < areaHeight; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(screen.Lock(rect.Left, rect.Top + y));
            area.insert(area.end(), row, row + areaWidth);
        }
    }
    void Frame() {
        top = top + 1 > count - kRows ? 0 : top + 1;
        // The picture of the area is one block: its fill is one.
        if (fill) std::fill(area.begin(), area.end(), background);
        for (int32_t row = 0; row < kRows && top + row < count; ++row) {
            const Label& label = labels[static_cast<size_t>(top + row)];
            const int32_t y0 = row * rowHeight + label.top;
            for (int32_t y = 0; y < label.height && y0 + y < areaHeight; ++y)
                kavo::bench::BlendColourMask(
                    area.data() + static_cast<size_t>(y0 + y) * areaWidth + label.left,
                    coverage.data() + label.at + static_cast<size_t>(y) * label.width,
                    static_cast<size_t>(label.width), ink);
        }
    }
    bool Matches(Scene& s) {
        const kavo::TRect rect = s.list->GetScreenRect();
        for (int32_t y = 0; y < areaHeight; ++y)
            if (std::memcmp(s.Screen().Lock(rect.Left, rect.Top + y),
                            area.data() + static_cast<size_t>(y) * areaWidth,
                            static_cast<size_t>(areaWidth) * 4) != 0)
                return false;
        return true;
    }
};

// Without label images: each shown row painted glyph by glyph every frame, onto a screen of its own.
struct GlyphRows {
    kavo::TDIBX screen, colour, alpha;
    std::vector<std::vector<uint16_t>> codes;
    std::string face;
    bool background;
    int32_t top = 0;
    int32_t count = 0;

    GlyphRows(kavo::TKavoCustomListBox& list, bool withBackground)
        : face(list.GetFontName()),
          background(withBackground),
          top(list.GetTopIndex()),
          count(list.GetCount()) {
        for (int i = 0; i < list.GetCount(); ++i)
            codes.push_back(kavo::SjisCodes(list.ItemText(i)));
        screen.SetSize(kWidth, kHeight, 32);
        colour.SetSize(160, 16, 32);
        alpha.SetSize(160, 16, 8);
    }
    void Paint(int32_t left, int32_t y0) {
        top = top + 1 > count - kRows ? 0 : top + 1;
        kavo::TFontPixelManager& cache = kavo::FontPixelMan();
        cache.SetQuality(3);
        const auto ink = static_cast<uint32_t>(screen.ColorToPixel(0xFFFFFF));
        if (background)
            screen.FillRect({left, y0, left + 160, y0 + kRows * 16},
                            static_cast<uint32_t>(screen.ColorToPixel(0x400000)));
        for (int row = 0; row < kRows; ++row) {
            const std::vector<uint16_t>& line = codes[static_cast<size_t>(top + row)];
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
    // Every label rendered once, as after the first pass through the list.
    const auto w0 = Clock::now();
    for (int32_t i = 0; i < s.list->GetCount() - kRows; ++i)
        s.Scroll();
    const double firstPass = std::chrono::duration<double, std::micro>(Clock::now() - w0).count();
    LabelRows floor(s, background);
    GlyphRows glyphs(*s.list, background);
    const kavo::TRect area = s.list->GetScreenRect();
    const std::array<std::function<void()>, 3> sides = {[&] { s.Scroll(); }, [&] { floor.Frame(); },
                                                        [&] { glyphs.Paint(area.Left, area.Top); }};
    std::array<double, 3> seconds{};
    size_t first = 0;
    for (auto _ : state) {
        kavo::bench::RunInTurns(first, sides, seconds);
        first = (first + 1) % sides.size();
    }
    if (!floor.Matches(s)) return state.SkipWithError("the sides disagree");
    state.counters["frame_us"] = seconds[0] / static_cast<double>(state.iterations()) * 1e6;
    state.counters["first_pass_frame_us"] = firstPass / (s.list->GetCount() - kRows);
    state.counters["ratio"] = seconds[0] / seconds[1];
    state.counters["goal"] = 1.3;
    state.counters["x_glyphs"] = seconds[0] / seconds[2];
}
BENCHMARK(BM_ListBoxScrollFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(20000);

// The floor of setting the items: the text kept without its outer control bytes, its lines found where
// they lie (one list of them serves both label lists, which hold the same texts), a check flag each, and
// each list measured with its font: every character's width asked of the font once per code, kept in one
// flat array, each line's width their sum; then the box's size.
struct PlainItems {
    struct Line {
        uint32_t start, length;
    };
    struct Measured {
        std::vector<int32_t> widths;  // every line's characters, line after line
        std::vector<uint32_t> firstWidth;
        std::vector<int32_t> lineWidth;
        int32_t height = 0;
    };
    std::string text;
    std::vector<Line> lines;
    std::vector<uint8_t> checks;
    std::array<Measured, 2> lists;
    int32_t width = 0, height = 0;

    // A list's lines measured in the list's font.
    static void Measure(kavo::TQrLabelList& style, const std::string& text, const std::vector<Line>& lines,
                        Measured& out) {
        kavo::TFontPixelManager& cache = kavo::FontPixelMan();
        std::unique_ptr<kavo::platform::IFont> font = cache.Rasterizer().CreateFont(
            cache.MakeLogFont(style.Face, kavo::platform::BoundFontHeight(style.Size), style.Style));
        kavo::platform::TOutlineTextMetrics metrics;
        if (!font || !font->GetOutlineTextMetrics(metrics)) return;
        const int32_t extra = metrics.Overhang + 2 * style.Border + style.Shadow;
        out.height = 2 * style.Border + style.Shadow + metrics.Height;
        struct Cell {
            int32_t width, c;
        };
        static std::array<Cell, 65536> cells;
        std::bitset<65536> known;
        out.widths.reserve(text.size());
        out.firstWidth.reserve(lines.size());
        out.lineWidth.reserve(lines.size());
        for (const Line& line : lines) {
            out.firstWidth.push_back(static_cast<uint32_t>(out.widths.size()));
            const auto* p = reinterpret_cast<const uint8_t*>(text.data()) + line.start;
            const uint8_t* end = p + line.length;
            int32_t total = 0;
            while (p < end) {
                uint16_t code = *p++;
                if ((code >= 0x81 && code <= 0x9F) || (code >= 0xE0 && code <= 0xFC))
                    code = static_cast<uint16_t>(code << 8 | (p < end ? *p++ : 0));
                if (!known[code]) {
                    kavo::platform::TAbcWidths abc;
                    if (!font->GetCharAbcWidths(code, abc)) abc = {};
                    cells[code] = {abc.A + abc.B + abc.C + extra, abc.C};
                    known[code] = true;
                }
                // A slanted last character reaches past its advance: the line keeps room for it.
                const int32_t w = cells[code].width - (p == end && cells[code].c < 0 ? cells[code].c : 0);
                out.widths.push_back(w);
                total += w;
            }
            out.lineWidth.push_back(total);
        }
    }

    void Set(std::string_view value, kavo::TKavoCustomListBox& box) {
        while (!value.empty() && static_cast<uint8_t>(value.front()) < 32)
            value.remove_prefix(1);
        while (!value.empty() && static_cast<uint8_t>(value.back()) < 32)
            value.remove_suffix(1);
        text = value;
        lines.reserve(text.size() / 2 + 1);
        size_t start = 0;
        if (!text.empty()) {
            for (size_t i = 0; i < text.size(); ++i) {
                if (text[i] != '\r' && text[i] != '\n') continue;
                lines.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(i - start)});
                if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
                start = i + 1;
            }
            lines.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(text.size() - start)});
        }
        checks.assign(lines.size(), 0);
        Measure(box.NormalLabels(), text, lines, lists[0]);
        Measure(box.HoverLabels(), text, lines, lists[1]);
        int32_t widest = 0;
        for (const Measured& list : lists)
            for (int32_t w : list.lineWidth)
                widest = std::max(widest, w);
        // No border, margins, pieces, scroll image or check image: the widest label, and the rows.
        width = widest;
        const int32_t rows = std::min(box.GetRowCount(), static_cast<int32_t>(lines.size()));
        const int32_t line =
            std::max(2 * box.NormalLabels().Border + box.NormalLabels().Size + box.NormalLabels().Shadow,
                     2 * box.HoverLabels().Border + box.HoverLabels().Size + box.HoverLabels().Shadow);
        height = rows * line + (rows - 1) * box.GetLineSpace();
    }

    // The items let go; the memory is kept for the next items, as ours keeps its widths'.
    void Clear() {
        text.clear();
        lines.clear();
        checks.clear();
        for (Measured& list : lists) {
            list.widths.clear();
            list.firstWidth.clear();
            list.lineWidth.clear();
        }
    }

    // Whether ours holds the same items, widths and size.
    bool Matches(kavo::TKavoCustomListBox& box) const {
        if (box.GetCount() != static_cast<int>(lines.size()) || box.GetWidth() != width ||
            box.GetHeight() != height)
            return false;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (box.ItemText(static_cast<int32_t>(i)) !=
                std::string_view(text).substr(lines[i].start, lines[i].length))
                return false;
            for (size_t k = 0; k < 2; ++k) {
                const kavo::TQrLabelDIB& label =
                    *(k == 0 ? box.NormalLabels() : box.HoverLabels()).GetItem(static_cast<int>(i));
                const Measured& list = lists[k];
                const size_t end = i + 1 < lines.size() ? list.firstWidth[i + 1] : list.widths.size();
                if (label.GetWidth() != list.lineWidth[i] || label.GetHeight() != list.height ||
                    !std::equal(label.CharWidths().begin(), label.CharWidths().end(),
                                list.widths.begin() + list.firstWidth[i],
                                list.widths.begin() + static_cast<ptrdiff_t>(end)))
                    return false;
            }
        }
        return true;
    }
};

void BM_SetItemsBesideFloor(benchmark::State& state) {
    const std::string text = Items(static_cast<int>(state.range(0)));
    Scene s(0);
    auto floor = std::make_unique<PlainItems>();
    const std::array<std::function<void()>, 2> sides = {[&] {
                                                            s.list->SetText(text);
                                                            s.list->Relayout();
                                                        },
                                                        [&] { floor->Set(text, *s.list); }};
    std::array<double, 2> seconds{};
    kavo::bench::RunInTurnsReleased(
        state, sides,
        [&](size_t side) {
            // The items of the turn before are let go outside the timing.
            if (side == 0)
                s.list->SetText({});
            else
                floor->Clear();
        },
        seconds);
    if (!floor->Matches(*s.list)) return state.SkipWithError("the sides disagree");
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = seconds[0] / n * 1e3;
    state.counters["floor_ms"] = seconds[1] / n * 1e3;
    state.counters["ratio"] = seconds[0] / seconds[1];
    state.counters["goal"] = 1.3;
}
BENCHMARK(BM_SetItemsBesideFloor)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
