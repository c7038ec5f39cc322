#pragma once
// The glyph rasteriser: fonts made from logical-font records, their outline text metrics, glyph
// bitmaps, ABC widths and text widths, with the meanings the text code was written against.
//
// - A positive font height is the cell height (ascent + descent), a negative one the em height, 0 a
//   default cell height.
// - Character codes are Shift-JIS: a single byte, or lead byte * 256 + trail byte.
// - Glyph bitmaps: the monochrome form has rows padded to 32 bits, most significant bit first; the grey
//   forms have one byte per pixel with levels 0-4, 0-16 or 0-64 and rows padded to 4 bytes. Rows run
//   from the top of the black box down.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/fonts.h"

namespace kavo::platform {

// In the order of the glyph cache's quality index.
enum class TGlyphFormat : uint8_t { Mono, Gray2, Gray4, Gray8 };

inline constexpr int32_t kDefaultCellHeight = 16;
// Font heights come from scripts and files; beyond this a glyph bitmap would be an allocation of no use.
inline constexpr int32_t kMaxFontHeight = 1024;

constexpr int32_t BoundFontHeight(int32_t height) {
    return height > kMaxFontHeight ? kMaxFontHeight : height < -kMaxFontHeight ? -kMaxFontHeight : height;
}

// Bytes of one bitmap row of a black box that is width pixels wide.
constexpr int64_t GlyphRowBytes(TGlyphFormat format, int64_t width) {
    return format == TGlyphFormat::Mono ? (width + 31) / 32 * 4 : (width + 3) / 4 * 4;
}

// The highest raw level of a format.
constexpr int32_t GlyphMaxLevel(TGlyphFormat format) {
    switch (format) {
        case TGlyphFormat::Mono:
            return 1;
        case TGlyphFormat::Gray2:
            return 4;
        case TGlyphFormat::Gray4:
            return 16;
        case TGlyphFormat::Gray8:
            return 64;
    }
    return 1;
}

struct TGlyphMetrics {
    int32_t BlackBoxX = 0;
    int32_t BlackBoxY = 0;
    // The black box's left edge right of the pen and its top edge above the baseline.
    int32_t OriginX = 0;
    int32_t OriginY = 0;
    int32_t CellIncX = 0;
    int32_t CellIncY = 0;
};

struct TAbcWidths {
    int32_t A = 0;  // space before the black box
    int32_t B = 0;  // the black box
    int32_t C = 0;  // space after it; negative when the glyph reaches over into the next cell
};

// The outline text metrics that the text code reads, in pixels.
struct TOutlineTextMetrics {
    int32_t Height = 0;  // ascent + descent
    int32_t Ascent = 0;
    int32_t Descent = 0;
    int32_t Overhang = 0;  // width a synthesised style adds to a string
    int32_t EmSquare = 0;  // the em height in pixels
    int32_t UnderscoreSize = 0;
    int32_t UnderscorePosition = 0;  // above the baseline; negative below it
    int32_t StrikeoutSize = 0;
    int32_t StrikeoutPosition = 0;  // above the baseline
};

class IFont {
public:
    virtual ~IFont() = default;

    virtual bool GetOutlineTextMetrics(TOutlineTextMetrics& metrics) = 0;
    // The byte size of code's bitmap in the format, 0 for a character without outline (a blank; its
    // black box is then 1 x 1), -1 when the glyph is not available in that format. metrics is filled
    // unless the result is -1. With a buffer, at most bufferSize bytes of the bitmap are written and
    // the result is the number written.
    virtual int64_t GetGlyphOutline(uint16_t code, TGlyphFormat format, TGlyphMetrics& metrics,
                                    uint8_t* buffer, size_t bufferSize) = 0;
    virtual bool GetCharAbcWidths(uint16_t code, TAbcWidths& widths) = 0;
    // The width of a Shift-JIS text in one line: the cell increments of its characters.
    virtual int32_t GetTextWidth(std::string_view text) = 0;
};

class IFontRasterizer {
public:
    virtual ~IFontRasterizer() = default;

    virtual IFontCatalog& Catalog() = 0;
    // A font of the record. A face name the catalog does not know gives the font of a default face;
    // nil only when there is no face at all.
    virtual std::unique_ptr<IFont> CreateFont(const TLogFont& font) = 0;
};

// FreeType over a catalog; the catalog outlives the rasteriser.
std::unique_ptr<IFontRasterizer> CreateFreeTypeRasterizer(IFontCatalog& catalog);

// The process's rasteriser: FreeType over SystemFontCatalog().
IFontRasterizer& SystemFontRasterizer();

}  // namespace kavo::platform
