// 10,000 glyphs painted onto an 800 x 600 32-bit surface: from the glyph cache (cache hits, Draw into
// a colour and an alpha surface) beside FreeType alone (load, render and blend each glyph every time),
// interleaved in one loop. Both use the IPA Gothic face at the same size.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>
#include <vector>

#include "bench/side_by_side.h"
#include "graphics/font_pixel_manager.h"
#include "platform/fonts.h"
#include "platform/text_encoding.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kGlyphs = 10000;
constexpr int kCell = 24;

// 160 distinct characters, hiragana and kanji, cycled: every one stays in the cache.
std::vector<uint16_t> SjisCodes() {
    std::vector<uint16_t> distinct;
    for (uint16_t c = 0x829F; c <= 0x82F1; ++c)
        distinct.push_back(c);
    for (uint16_t c = 0x889F; distinct.size() < 160; ++c)
        distinct.push_back(c);
    std::vector<uint16_t> codes;
    for (int i = 0; i < kGlyphs; ++i)
        codes.push_back(distinct[static_cast<size_t>(i) % distinct.size()]);
    return codes;
}

char32_t ToUnicode(uint16_t code) {
    const std::string bytes{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    const std::string u = kavo::platform::Cp932ToUtf8(bytes);
    return ((static_cast<char32_t>(u[0]) & 0x0F) << 12) | ((static_cast<char32_t>(u[1]) & 0x3F) << 6) |
           (static_cast<char32_t>(u[2]) & 0x3F);
}

void CellOf(int i, int& x, int& y) {
    const int columns = kWidth / kCell, rows = kHeight / kCell;
    x = (i % columns) * kCell;
    y = (i / columns % rows) * kCell;
}

struct CachePaint {
    std::vector<uint16_t> codes = SjisCodes();
    std::string face = kavo::platform::Utf8ToCp932("ＭＳ ゴシック");
    kavo::TFontPixelManager& cache = kavo::FontPixelMan();
    kavo::TDIBX colour, alpha;
    CachePaint() {
        cache.SetQuality(3);
        colour.SetSize(kWidth, kHeight, 32);
        alpha.SetSize(kWidth, kHeight, 8);
        for (uint16_t code : codes)
            cache.GetGlyph(code, face, kCell, 0);
    }
    void Paint() {
        for (int i = 0; i < kGlyphs; ++i) {
            int x, y;
            CellOf(i, x, y);
            kavo::TRect covered;
            cache.GetGlyph(codes[static_cast<size_t>(i)], face, kCell, 0)
                .Draw(colour, alpha, kavo::Bounds(x, y, kCell, kCell), 0, 0, true, true, 0xFFFFFF, 0, 0,
                      covered);
        }
    }
};

struct FreeTypeOnly {
    std::vector<char32_t> unicode;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<uint32_t> surface = std::vector<uint32_t>(static_cast<size_t>(kWidth) * kHeight, 0);
    FreeTypeOnly() {
        for (uint16_t code : SjisCodes())
            unicode.push_back(ToUnicode(code));
        const kavo::platform::TFontFace* gothic =
            kavo::platform::FindTrueTypeFace(kavo::platform::SystemFontCatalog(), "IPAGothic");
        if (!gothic || FT_Init_FreeType(&library) != 0 ||
            FT_New_Face(library, gothic->file.c_str(), gothic->index, &face) != 0) {
            face = nullptr;
            return;
        }
        FT_Set_Pixel_Sizes(face, 0, 22);  // the em of a 24-pixel cell
    }
    ~FreeTypeOnly() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
    void Paint() {
        for (int i = 0; i < kGlyphs; ++i) {
            if (FT_Load_Char(face, unicode[static_cast<size_t>(i)], FT_LOAD_RENDER | FT_LOAD_NO_BITMAP) != 0)
                continue;
            const FT_Bitmap& b = face->glyph->bitmap;
            int x0, y0;
            CellOf(i, x0, y0);
            x0 += face->glyph->bitmap_left;
            y0 += 20 - face->glyph->bitmap_top;
            for (unsigned r = 0; r < b.rows; ++r) {
                const int y = y0 + static_cast<int>(r);
                if (y < 0 || y >= kHeight) continue;
                const uint8_t* src = b.buffer + static_cast<ptrdiff_t>(r) * b.pitch;
                uint32_t* dst = surface.data() + static_cast<size_t>(y) * kWidth;
                for (unsigned c = 0; c < b.width; ++c) {
                    const int x = x0 + static_cast<int>(c);
                    if (x < 0 || x >= kWidth || src[c] == 0) continue;
                    const uint32_t m = src[c], d = dst[x];
                    uint32_t out = 0;
                    for (uint32_t mask : {0xFF0000u, 0xFF00u, 0xFFu})
                        out |= (((0xFFFFFFu & mask) * m + (d & mask) * (255 - m)) >> 8) & mask;
                    dst[x] = out;
                }
            }
        }
        benchmark::DoNotOptimize(surface.data());
    }
};

void BM_GlyphCachePaintBesideFreeTypeOnly(benchmark::State& state) {
    CachePaint ours;
    FreeTypeOnly freetype;
    if (freetype.face == nullptr) {
        state.SkipWithError("IPAGothic is not installed");
        return;
    }
    // A cached glyph is drawn without being rendered again. No plain program painting the cached glyphs
    // is at hand to measure beside it: the goal is 1.3 times the 0.09 of FreeType's time it took on a
    // quiet machine.
    kavo::bench::Compare(
        state, 0.12, [&] { ours.Paint(); }, [&] { freetype.Paint(); });
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(BM_GlyphCachePaintBesideFreeTypeOnly)->Unit(benchmark::kMillisecond);

}  // namespace
