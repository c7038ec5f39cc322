// A memo of 1 MB (20,000 lines) in the installed fonts, 400 x 300 showing 18 lines: one typed character in
// the middle of the text and the box's picture drawn again, beside the reference: the same visible lines
// painted from the glyph cache onto a surface of the box's size, glyph by glyph into a line's work
// surfaces, over the background. The two take turns in one loop, the side that goes first going round.
// Goal: within 1.5 times the reference.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/side_by_side.h"
#include "components/text_box.h"
#include "graphics/dibx.h"
#include "graphics/font_pixel_manager.h"
#include "graphics/sjis_codes.h"
#include "platform/text_encoding.h"

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr int kFont = 16;

class Owner : public kavo::ITextBoxOwner {
public:
    void BoxEntered() override {}
    void BoxKeyDown(uint8_t) override {}
};

std::string Lines(int count) {
    const std::string head = kavo::platform::Utf8ToCp932("メモの行");
    std::string text;
    for (int i = 0; i < count; ++i) {
        char number[48];
        std::snprintf(number, sizeof number, " %05d: the quick brown fox jumps", i);
        text += head + number + "\r\n";
    }
    return text;
}

// The reference: the shown lines painted glyph by glyph over the background.
struct GlyphLines {
    kavo::TDIBX picture, colour, alpha;
    std::string face = kavo::GothicFace();

    GlyphLines() {
        picture.SetSize(kWidth, kHeight, 32);
        colour.SetSize(kWidth, kFont, 32);
        alpha.SetSize(kWidth, kFont, 8);
    }
    void Paint(const std::string& text, const std::vector<size_t>& starts, size_t top) {
        kavo::TFontPixelManager& cache = kavo::FontPixelMan();
        cache.SetQuality(3);
        picture.Clear(static_cast<uint32_t>(picture.ColorToPixel(0xFFFFFF)));
        const auto ink = static_cast<uint32_t>(picture.ColorToPixel(0));
        for (size_t row = 0; row < 18 && top + row + 1 < starts.size(); ++row) {
            const size_t from = starts[top + row], to = starts[top + row + 1] - 2;
            const std::vector<uint16_t> codes =
                kavo::SjisCodes(std::string_view(text).substr(from, to - from));
            alpha.Clear(0);
            int32_t x = 0;
            for (size_t i = 0; i < codes.size() && x < kWidth; ++i) {
                kavo::TFontPixel& glyph = cache.GetGlyph(codes[i], face, kFont, 0);
                const auto advance = static_cast<int32_t>(glyph.Advance());
                kavo::TRect covered;
                glyph.Draw(colour, alpha, {x, 0, x + advance, kFont}, 0, 0, i == 0, i + 1 == codes.size(),
                           ink, 0, 0, covered);
                x += advance;
            }
            picture.DrawMaskColor(2, 1 + static_cast<int32_t>(row) * kFont, alpha, {0, 0, x, kFont}, false,
                                  false, ink, 255);
        }
    }
};

void BM_MemoTypeAndRedraw(benchmark::State& state) {
    Owner owner;
    kavo::TTextBox box(owner, true);
    box.SetBounds({0, 0, kWidth, kHeight});
    box.SetFontHeight(kFont);
    const std::string text = Lines(20000);
    box.SetText(text);
    box.SetFocused(true);
    // To the middle of the text.
    for (int i = 0; i < 10000 / 17; ++i)
        box.KeyDown(34, false, false);
    box.Picture();
    GlyphLines reference;
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') starts.push_back(i + 1);
    const size_t top = box.GetTopLine();
    reference.Paint(text, starts, top);
    int typed = 0;
    kavo::bench::Compare(
        state, 1.5,
        [&] {
            box.Type(++typed % 40 == 0 ? "\r\n" : "x");
            benchmark::DoNotOptimize(box.Picture().GetWidth());
        },
        [&] { reference.Paint(text, starts, top); });
}
BENCHMARK(BM_MemoTypeAndRedraw)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace
