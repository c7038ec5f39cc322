#pragma once
// Writes text glyph streams of any version: without signature for version 0, else "QrWord" and the
// version in three digits; style and glyph records carry the fields of their version.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavo::test {

struct GlyphStreamStyle {
    int32_t refCount = 0;  // as stored; the reader recounts
    int32_t color = -1;
    int32_t borderColor = -1;
    int32_t size = 0;
    uint8_t style = 0;
    uint8_t noBreak = 0;
    int32_t borderWidth = 0;  // a byte (non-zero: 1) before version 100
    std::string face;
    std::string ruby;
    int32_t shadow = 0;  // from version 100
    int32_t shadowColor = -1;
};

class GlyphStreamWriter {
public:
    explicit GlyphStreamWriter(int version) : version_(version) {}

    GlyphStreamWriter& Style(const GlyphStreamStyle& style);
    GlyphStreamWriter& Char(uint16_t code, int32_t styleIndex, std::string_view link = {}, int32_t wait = 0);
    // One character glyph per Shift-JIS character of text.
    GlyphStreamWriter& Text(std::string_view text, int32_t styleIndex);
    GlyphStreamWriter& Align(uint8_t alignment);
    GlyphStreamWriter& Return(bool pageBreak = false);
    GlyphStreamWriter& Indent();
    GlyphStreamWriter& Undent();
    GlyphStreamWriter& Event(std::string_view text, bool end = false);
    // Before version 102 the expression is stored compiled (compiled holds those bytes), from 102 on as
    // text; wait and link are stored from version 101.
    GlyphStreamWriter& Var(int32_t styleIndex, std::string_view expression, std::string_view compiled = {},
                           int32_t wait = 0, std::string_view link = {});
    GlyphStreamWriter& Image(std::string_view fileName, uint8_t alignment, std::string_view link = {},
                             int32_t wait = 0);
    // A kind byte followed by raw bytes.
    GlyphStreamWriter& Raw(uint8_t kind, std::string_view record = {});
    // Overrides the counts written (damaged streams).
    GlyphStreamWriter& StyleCount(int32_t count);
    GlyphStreamWriter& GlyphCount(int32_t count);

    std::string Bytes() const;

private:
    int version_;
    std::string styles_;
    std::string glyphs_;
    int32_t styleCount_ = 0;
    int32_t glyphCount_ = 0;
    std::optional<int32_t> forcedStyleCount_;
    std::optional<int32_t> forcedGlyphCount_;
};

}  // namespace kavo::test
