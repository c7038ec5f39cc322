// 10,000 glyphs painted onto an 800 x 600 32-bit surface: from the glyph cache (cache hits, Draw into
// a colour and an alpha surface) beside the least program painting them (the floor: the cache's own
// coverages copied out once before the loop, each found by its character code and checked to be of the
// face, height, style and quality asked for, composited into a colour and an alpha surface by the plain
// rows of plain_rows.h, in SSE2; checked to paint the same pixels), and, for information, beside FreeType
// alone (load, render and blend each glyph every time), each pair in turns in one loop. All use the IPA
// Gothic face at the same size.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/plain_rows.h"
#include "bench/side_by_side.h"
#include "graphics/font_pixel_manager.h"
#include "platform/fonts.h"
#include "platform/text_encoding.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kGlyphs = 10000;
constexpr int kCell = 24;

constexpr size_t kDistinct = 160;

// 160 distinct characters, hiragana and kanji, cycled: every one stays in the cache.
std::vector<uint16_t> SjisCodes() {
    std::vector<uint16_t> distinct;
    for (uint16_t c = 0x829F; c <= 0x82F1; ++c)
        distinct.push_back(c);
    for (uint16_t c = 0x889F; distinct.size() < kDistinct; ++c)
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

// A glyph blended in white into a 32-bit surface, written plainly.
void BlendGlyph(std::vector<uint32_t>& surface, const uint8_t* coverage, ptrdiff_t pitch, int width, int rows,
                int x0, int y0) {
    for (int r = 0; r < rows; ++r) {
        const int y = y0 + r;
        if (y < 0 || y >= kHeight) continue;
        const uint8_t* src = coverage + static_cast<ptrdiff_t>(r) * pitch;
        uint32_t* dst = surface.data() + static_cast<size_t>(y) * kWidth;
        for (int c = 0; c < width; ++c) {
            const int x = x0 + c;
            if (x < 0 || x >= kWidth || src[c] == 0) continue;
            const uint32_t m = src[c], d = dst[x];
            uint32_t out = 0;
            for (uint32_t mask : {0xFF0000u, 0xFF00u, 0xFFu})
                out |= (((0xFFFFFFu & mask) * m + (d & mask) * (255 - m)) >> 8) & mask;
            dst[x] = out;
        }
    }
}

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
    bool Render(char32_t c) { return FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP) == 0; }
    // Every glyph loaded, rendered and blended.
    void Paint() {
        for (int i = 0; i < kGlyphs; ++i) {
            if (!Render(unicode[static_cast<size_t>(i)])) continue;
            const FT_Bitmap& b = face->glyph->bitmap;
            int x, y;
            CellOf(i, x, y);
            BlendGlyph(surface, b.buffer, b.pitch, static_cast<int>(b.width), static_cast<int>(b.rows),
                       x + face->glyph->bitmap_left, y + 20 - face->glyph->bitmap_top);
        }
        benchmark::DoNotOptimize(surface.data());
    }
};

// The floor: the cache's own coverages, copied out once before the loop, each placed where ours places
// it in its cell, found by its character code and composited plainly into a colour and an alpha
// surface as ours paints them. As a cache must, it checks that the glyph found is of the face, height,
// style and quality asked for, and marks it used for a recency order.
struct RenderedOnce {
    struct Bitmap {
        std::string face;
        int height = 0, quality = 0;
        uint8_t style = 0;
        uint64_t used = 0;
        std::vector<uint8_t> coverage;
        int width = 0, rows = 0, left = 0, top = 0;  // left and top from the cell's corner
    };
    std::vector<uint16_t> codes = SjisCodes();
    std::string face = kavo::platform::Utf8ToCp932("ＭＳ ゴシック");
    int quality = 0;
    std::vector<Bitmap> bitmaps;
    // The bitmaps by character code.
    std::vector<Bitmap*> byCode = std::vector<Bitmap*>(65536);
    uint64_t clock = 0;
    std::vector<uint32_t> colour = std::vector<uint32_t>(static_cast<size_t>(kWidth) * kHeight, 0);
    std::vector<uint8_t> alpha = std::vector<uint8_t>(static_cast<size_t>(kWidth) * kHeight, 0);
    // False when a glyph is not placed over its box.
    bool Take(CachePaint& ours) {
        kavo::TDIBX colourCell, alphaCell;
        colourCell.SetSize(kCell, kCell, 32);
        alphaCell.SetSize(kCell, kCell, 8);
        quality = ours.cache.GetQuality();
        bitmaps.reserve(kDistinct);
        for (size_t i = 0; i < kDistinct; ++i) {
            kavo::TFontPixel& glyph = ours.cache.GetGlyph(codes[i], ours.face, kCell, 0);
            kavo::TRect at;
            glyph.Draw(colourCell, alphaCell, kavo::Bounds(0, 0, kCell, kCell), 0, 0, true, true, 0xFFFFFF, 0,
                       0, at);
            Bitmap b;
            b.face = glyph.GetFace();
            b.height = glyph.GetFontHeight();
            b.style = glyph.GetStyle();
            b.quality = glyph.GetQuality();
            b.width = glyph.GetWidth();
            b.rows = glyph.GetHeight();
            b.left = at.Left;
            b.top = at.Top;
            if (at.Right - at.Left != b.width || at.Bottom - at.Top != b.rows) return false;
            for (int r = 0; r < b.rows; ++r) {
                const uint8_t* row = glyph.Coverage().Lock(0, r);
                if (row == nullptr) return false;
                b.coverage.insert(b.coverage.end(), row, row + b.width);
            }
            bitmaps.push_back(std::move(b));
        }
        for (size_t i = 0; i < kDistinct; ++i)
            byCode[codes[i]] = &bitmaps[i];
        return true;
    }
    void Paint() {
        for (int i = 0; i < kGlyphs; ++i) {
            Bitmap* found = byCode[codes[static_cast<size_t>(i)]];
            // Never missed here: the check that both sides painted the same pixels tells.
            if (found == nullptr || found->height != kCell || found->style != 0 ||
                found->quality != quality || found->face != face)
                continue;
            found->used = ++clock;
            const Bitmap& b = *found;
            int x, y;
            CellOf(i, x, y);
            x += b.left;
            y += b.top;
            // Clipped to the surfaces.
            const int x0 = std::max(x, 0), x1 = std::min(x + b.width, kWidth);
            for (int r = std::max(-y, 0); r < b.rows && y + r < kHeight && x0 < x1; ++r) {
                const size_t at = static_cast<size_t>(y + r) * kWidth + static_cast<size_t>(x0);
                kavo::bench::CompositeCoverage(colour.data() + at, alpha.data() + at,
                                               b.coverage.data() + static_cast<size_t>(r * b.width + x0 - x),
                                               static_cast<size_t>(x1 - x0), 0xFFFFFF);
            }
        }
        benchmark::DoNotOptimize(colour.data());
        benchmark::DoNotOptimize(alpha.data());
    }
    // Whether both surfaces hold what ours painted.
    bool Matches(CachePaint& ours) {
        for (int y = 0; y < kHeight; ++y) {
            const size_t at = static_cast<size_t>(y) * kWidth;
            if (std::memcmp(ours.colour.Lock(0, y), colour.data() + at, size_t{kWidth} * 4) != 0 ||
                std::memcmp(ours.alpha.Lock(0, y), alpha.data() + at, size_t{kWidth}) != 0)
                return false;
        }
        return true;
    }
};

// A cached glyph is drawn without being rendered again: beside the floor, the same coverages kept once
// and composited plainly, at most 1.3 times. The two must paint the same surfaces, or the pair reports
// that the sides disagree.
void BM_GlyphCachePaintBesideRenderedOnce(benchmark::State& state) {
    if (FreeTypeOnly().face == nullptr) return kavo::bench::Skip(state, "IPAGothic is not installed");
    CachePaint ours;
    RenderedOnce floor;
    if (!floor.Take(ours)) return state.SkipWithError("the glyphs could not be taken as ours places them");
    kavo::bench::Compare(
        state, 1.3, [&] { ours.Paint(); }, [&] { floor.Paint(); });
    if (!floor.Matches(ours)) state.SkipWithError("the sides disagree");
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}

// Beside FreeType loading, rendering and blending every glyph every time: for information.
void BM_GlyphCachePaintBesideFreeTypeOnly(benchmark::State& state) {
    CachePaint ours;
    FreeTypeOnly freetype;
    if (freetype.face == nullptr) return kavo::bench::Skip(state, "IPAGothic is not installed");
    kavo::bench::Compare(
        state, 0, [&] { ours.Paint(); }, [&] { freetype.Paint(); });
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(BM_GlyphCachePaintBesideRenderedOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphCachePaintBesideFreeTypeOnly)->Unit(benchmark::kMillisecond);

}  // namespace
