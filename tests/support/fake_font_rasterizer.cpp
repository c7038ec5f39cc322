/*
 * Answers font requests from glyphs held in memory instead of a font file. CreateFont logs the
 * request and returns a font that keeps only a reference to the rasteriser, where the glyphs,
 * metrics, failure switches and counters live. Fonts therefore share one set of glyphs whatever
 * record they were made of, see changes made after their creation, and must not outlive the
 * rasteriser. Glyph levels are converted to the requested format only while a bitmap is built.
 */
#include "tests/support/fake_font_rasterizer.h"

#include <algorithm>
#include <cstring>

namespace kavo::platform {
namespace {

// Level 40 becomes 1 in Mono, 2 in Gray2, 10 in Gray4 and stays 40 in Gray8; the full level 64
// becomes 1, 4, 16 and 64.
uint8_t LevelIn(TGlyphFormat format, uint8_t level) {
    switch (format) {
        case TGlyphFormat::Mono:
            return level >= 32 ? 1 : 0;
        case TGlyphFormat::Gray2:
            return static_cast<uint8_t>(level / 16);
        case TGlyphFormat::Gray4:
            return static_cast<uint8_t>(level / 4);
        case TGlyphFormat::Gray8:
            return level;
    }
    return 0;
}

class TFakeFont : public IFont {
public:
    explicit TFakeFont(TFakeFontRasterizer& owner) : owner_(owner) {}

    bool GetOutlineTextMetrics(TOutlineTextMetrics& metrics) override {
        if (owner_.failMetrics) return false;
        metrics = owner_.metrics;
        return true;
    }

    int64_t GetGlyphOutline(uint16_t code, TGlyphFormat format, TGlyphMetrics& metrics, uint8_t* buffer,
                            size_t bufferSize) override {
        // Only calls without a buffer count, so a size query followed by a fetch adds one. Queries
        // that then fail are counted too.
        if (!buffer) ++owner_.outlineQueries;
        const auto& failing = owner_.failingFormats;
        if (std::find(failing.begin(), failing.end(), format) != failing.end()) return -1;
        const TFakeGlyph& glyph = owner_.GlyphOf(code);
        metrics = {};
        metrics.CellIncX = glyph.advance;
        // A glyph without outline still succeeds: it reports its advance, a 1 x 1 box and the size
        // 0, which differs from the -1 of a failure.
        if (glyph.width <= 0 || glyph.height <= 0) {
            metrics.BlackBoxX = metrics.BlackBoxY = 1;
            return 0;
        }
        metrics.BlackBoxX = glyph.width;
        metrics.BlackBoxY = glyph.height;
        metrics.OriginX = glyph.originX;
        metrics.OriginY = glyph.originY;
        const auto rowBytes = static_cast<size_t>(GlyphRowBytes(format, glyph.width));
        // Starts zeroed, so Mono pixels only need their set bits added and bytes past the glyph's
        // width stay 0.
        std::vector<uint8_t> bits(rowBytes * static_cast<size_t>(glyph.height), 0);
        for (int32_t y = 0; y < glyph.height; ++y)
            for (int32_t x = 0; x < glyph.width; ++x) {
                const size_t i =
                    static_cast<size_t>(y) * static_cast<size_t>(glyph.width) + static_cast<size_t>(x);
                // A levels list shorter than the box leaves the remaining pixels at 0.
                const uint8_t level = LevelIn(format, i < glyph.levels.size() ? glyph.levels[i] : 0);
                uint8_t* row = bits.data() + static_cast<size_t>(y) * rowBytes;
                if (format == TGlyphFormat::Mono) {
                    // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
                    if (level) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                } else {
                    row[x] = level;
                }
            }
        // A negative shortBy is ignored, and the result is held at 1 or more because 0 would mean
        // a glyph without outline. For 8 bytes, shortBy 3 reports 5 and shortBy 20 reports 1.
        const auto size = static_cast<int64_t>(bits.size()) - std::max<int64_t>(owner_.shortBy, 0);
        const int64_t result = std::max<int64_t>(size, 1);
        if (!buffer) return result;
        // The copy stops at the smallest of the caller's buffer, the shortened size and the real
        // bitmap; the number of bytes copied is returned.
        const size_t n = std::min({bufferSize, static_cast<size_t>(result), bits.size()});
        std::memcpy(buffer, bits.data(), n);
        return static_cast<int64_t>(n);
    }

    bool GetCharAbcWidths(uint16_t code, TAbcWidths& widths) override {
        ++owner_.abcQueries;
        if (owner_.failAbc) return false;
        const TFakeGlyph& glyph = owner_.GlyphOf(code);
        if (glyph.abc) {
            widths = *glyph.abc;
        } else {
            // The three widths add up to the advance: the default glyph gives A = 1, B = 2 and C =
            // 4 - 1 - 2 = 1, while a blank one puts its whole advance in C.
            widths.A = glyph.width > 0 ? glyph.originX : 0;
            widths.B = std::max(glyph.width, 0);
            widths.C = glyph.advance - widths.A - widths.B;
        }
        return true;
    }

    int32_t GetTextWidth(std::string_view text) override {
        int32_t width = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            auto code = static_cast<uint16_t>(static_cast<uint8_t>(text[i]));
            // These are the Shift JIS lead byte ranges. The bytes 82 A0 are measured as the one
            // code 0x82A0; a lead byte that ends the text is measured alone.
            const bool lead = (code >= 0x81 && code <= 0x9F) || (code >= 0xE0 && code <= 0xFC);
            if (lead && i + 1 < text.size())
                code = static_cast<uint16_t>(code << 8 | static_cast<uint8_t>(text[++i]));
            width += owner_.GlyphOf(code).advance;
        }
        return width;
    }

private:
    TFakeFontRasterizer& owner_;
};

}  // namespace

TFakeGlyph TFakeGlyph::Solid(int32_t width, int32_t height, int32_t originX, int32_t originY, int32_t advance,
                             uint8_t level) {
    TFakeGlyph glyph;
    glyph.width = width;
    glyph.height = height;
    glyph.originX = originX;
    glyph.originY = originY;
    glyph.advance = advance;
    // Clamped before the cast, as a negative size would turn into a huge unsigned count.
    glyph.levels.assign(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)),
                        level);
    return glyph;
}

TFakeGlyph TFakeGlyph::Blank(int32_t advance) {
    TFakeGlyph glyph;
    glyph.advance = advance;
    return glyph;
}

TFakeFontRasterizer::TFakeFontRasterizer() {
    for (const char* name : {"ＭＳ ゴシック", "ＭＳ Ｐゴシック"}) {
        TFontFace face;
        face.names = {name};
        face.japanese = true;
        face.file = "/fake.ttf";
        catalog.faces.push_back(face);
    }
    defaultGlyph = TFakeGlyph::Solid(2, 2, 1, 10, 4);
    metrics.Height = 16;
    metrics.Ascent = 12;
    metrics.Descent = 4;
    metrics.EmSquare = 16;
    metrics.UnderscoreSize = 1;
    metrics.UnderscorePosition = -2;
    metrics.StrikeoutSize = 1;
    metrics.StrikeoutPosition = 5;
}

std::unique_ptr<IFont> TFakeFontRasterizer::CreateFont(const TLogFont& font) {
    // Logged before the failure check, so refused requests are seen too.
    created.push_back(font);
    if (failCreate) return nullptr;
    return std::make_unique<TFakeFont>(*this);
}

const TFakeGlyph& TFakeFontRasterizer::GlyphOf(uint16_t code) const {
    // Uses find so that a lookup adds no entry. The reference points into the map or at
    // defaultGlyph, so it must not be kept once that glyph is removed.
    auto it = glyphs.find(code);
    return it != glyphs.end() ? it->second : defaultGlyph;
}

}  // namespace kavo::platform
