#pragma once
// TFontPixel: one character rendered by the glyph cache as an 8-bit coverage image of its black box,
// with the metrics that place it in a cell, and the painting of it into a colour surface and an 8-bit
// alpha surface with text colour, border, drop shadow, underline and strike-out.
#include <cstdint>
#include <string>

#include "graphics/dibx.h"
#include "graphics/geometry.h"

namespace kavo {

class TFontPixelManager;

// Style bits of a glyph.
inline constexpr uint8_t kGlyphBold = 1;
inline constexpr uint8_t kGlyphItalic = 2;
inline constexpr uint8_t kGlyphUnderline = 4;
inline constexpr uint8_t kGlyphStrikeOut = 8;

class TFontPixel {
public:
    // Unrendered: a 1 x 1 zero coverage and zero metrics.
    TFontPixel(TFontPixelManager& manager, uint16_t code, std::string face, int32_t height, uint8_t style,
               int32_t quality);
    TFontPixel(const TFontPixel&) = delete;
    TFontPixel& operator=(const TFontPixel&) = delete;

    uint16_t GetCode() const { return code_; }
    const std::string& GetFace() const { return face_; }
    int32_t GetFontHeight() const { return height_; }
    uint8_t GetStyle() const { return style_; }
    int32_t GetQuality() const { return quality_; }
    TDIBX& Coverage() { return coverage_; }
    int32_t GetWidth() { return coverage_.GetWidth(); }
    int32_t GetHeight() { return coverage_.GetHeight(); }
    // The advance of the character: its black box and the space on either side.
    int64_t Advance() { return int64_t{GetWidth()} + OriginX + RightRest; }

    // Paints the glyph into a cell of a colour surface (15, 16 or 32 bits; colours are its native
    // values) and of an 8-bit alpha surface of the same size. first and last tell whether the glyph
    // starts or ends a run of text, where shadow strips start and main strips end. covered receives
    // every rectangle painted, empty when the glyph has no coverage.
    void Draw(TCustomDIBX& colour, TCustomDIBX& alpha, const TRect& cell, int32_t border, int32_t shadow,
              bool first, bool last, uint32_t text, uint32_t borderColour, uint32_t shadowColour,
              TRect& covered);

    // Blank columns left of the black box, rows from the cell top to it, space after it.
    int32_t OriginX = 0;
    int32_t OriginY = 0;
    int32_t RightRest = 0;
    // Line thicknesses of the underline and strike-out styles, 0 without them; the strike-out's top
    // from the cell top.
    int32_t Underline = 0;
    int32_t StrikeTop = 0;
    int32_t StrikeSize = 0;

private:
    // The shift that centres a narrow glyph in a cell of full-width proportion; the last one is kept, as
    // a run of text asks it for one cell width glyph after glyph.
    int64_t CentringOffset(int64_t cellWidth);
    int64_t Centring(int64_t cellWidth);

    TFontPixelManager& manager_;
    TDIBX coverage_;
    // The font's A, B and C widths of the character, asked once: a narrow glyph centres on every draw.
    bool abcKnown_ = false;
    int64_t abcA_ = 0, abcB_ = 0, abcC_ = 0;
    bool centredKnown_ = false;
    int64_t centredCell_ = 0, centred_ = 0;
    const uint16_t code_;
    const std::string face_;
    const int32_t height_;
    const uint8_t style_;
    const int32_t quality_;
};

}  // namespace kavo
