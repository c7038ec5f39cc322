#pragma once
// A rasteriser for tests: glyphs of known boxes and levels, fonts that record how they were asked for,
// and switches for the failures a real rasteriser may show.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/font_rasterizer.h"
#include "tests/support/fake_font_catalog.h"

namespace kavo::platform {

struct TFakeGlyph {
    // The black box; 0 x 0 is a character without outline.
    int32_t width = 0;
    int32_t height = 0;
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t advance = 0;
    // width * height levels 0..64, top row first; the other formats take level / 16, level / 4 and
    // level >= 32 (monochrome).
    std::vector<uint8_t> levels;
    // Else A = originX, B = width, C = advance - A - B.
    std::optional<TAbcWidths> abc;

    static TFakeGlyph Solid(int32_t width, int32_t height, int32_t originX, int32_t originY, int32_t advance,
                            uint8_t level = 64);
    static TFakeGlyph Blank(int32_t advance);
};

class TFakeFontRasterizer : public IFontRasterizer {
public:
    // A catalog with "ＭＳ ゴシック" and "ＭＳ Ｐゴシック", metrics of a 16-pixel cell with the ascent 12,
    // and a 2 x 2 glyph for every code without a glyph of its own.
    TFakeFontRasterizer();

    IFontCatalog& Catalog() override { return catalog; }
    std::unique_ptr<IFont> CreateFont(const TLogFont& font) override;

    const TFakeGlyph& GlyphOf(uint16_t code) const;

    TFakeFontCatalog catalog;
    std::map<uint16_t, TFakeGlyph> glyphs;
    TFakeGlyph defaultGlyph;
    TOutlineTextMetrics metrics;
    std::vector<TGlyphFormat> failingFormats;
    // Bitmap results this many bytes shorter than the box needs.
    int64_t shortBy = 0;
    bool failMetrics = false;
    bool failAbc = false;
    bool failCreate = false;
    // Every record a font was made of; the bitmap sizes and ABC widths asked for.
    std::vector<TLogFont> created;
    int outlineQueries = 0;
    int abcQueries = 0;
};

}  // namespace kavo::platform
