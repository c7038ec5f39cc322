/*
 * Builds a text glyph stream in memory. Style records and glyph records gather in two separate
 * buffers, each with its own count, so style and glyph calls may be mixed freely while each buffer
 * keeps its call order. The version given at construction picks the layout of a record as it is
 * added. Bytes then joins signature, style count, styles, glyph count and glyphs. Style indexes
 * are written as given, without a check against the styles added.
 */
#include "tests/support/glyph_stream_writer.h"

#include <cstdio>

#include "graphics/sjis_codes.h"

namespace kavo::test {

namespace {

// Lowest byte first whatever the host's order: 0x12345678 becomes 78 56 34 12, and -1 becomes four
// FF bytes.
void PutInt(std::string& out, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>(v >> shift & 0xFF);
}

void PutByte(std::string& out, uint8_t value) {
    out += static_cast<char>(value);
}

// The length goes first and no terminator follows, so zero bytes inside the string survive.
void PutString(std::string& out, std::string_view s) {
    PutInt(out, static_cast<int32_t>(s.size()));
    out.append(s);
}

}  // namespace

GlyphStreamWriter& GlyphStreamWriter::Style(const GlyphStreamStyle& style) {
    PutInt(styles_, style.refCount);
    PutInt(styles_, style.color);
    PutInt(styles_, style.borderColor);
    PutInt(styles_, style.size);
    PutByte(styles_, style.style);
    PutByte(styles_, style.noBreak);
    // The border width changes size here, so with the shadow fields below a record takes 38 bytes
    // plus its strings from version 100, and 27 before.
    if (version_ >= 100)
        PutInt(styles_, style.borderWidth);
    else
        PutByte(styles_, static_cast<uint8_t>(style.borderWidth != 0 ? 1 : 0));
    PutString(styles_, style.face);
    PutString(styles_, style.ruby);
    if (version_ >= 100) {
        PutInt(styles_, style.shadow);
        PutInt(styles_, style.shadowColor);
    }
    ++styleCount_;
    return *this;
}

GlyphStreamWriter& GlyphStreamWriter::Char(uint16_t code, int32_t styleIndex, std::string_view link,
                                           int32_t wait) {
    PutByte(glyphs_, 1);
    PutString(glyphs_, link);
    PutInt(glyphs_, wait);
    PutByte(glyphs_, static_cast<uint8_t>(code & 0xFF));
    PutByte(glyphs_, static_cast<uint8_t>(code >> 8));
    PutInt(glyphs_, styleIndex);
    ++glyphCount_;
    return *this;
}

GlyphStreamWriter& GlyphStreamWriter::Text(std::string_view text, int32_t styleIndex) {
    for (const uint16_t code : SjisCodes(text))
        Char(code, styleIndex);
    return *this;
}

GlyphStreamWriter& GlyphStreamWriter::Align(uint8_t alignment) {
    PutByte(glyphs_, 2);
    PutByte(glyphs_, alignment);
    ++glyphCount_;
    return *this;
}

GlyphStreamWriter& GlyphStreamWriter::Return(bool pageBreak) {
    PutByte(glyphs_, 3);
    PutByte(glyphs_, pageBreak ? 1 : 0);
    ++glyphCount_;
    return *this;
}

GlyphStreamWriter& GlyphStreamWriter::Indent() {
    return Raw(4);
}

GlyphStreamWriter& GlyphStreamWriter::Undent() {
    return Raw(5);
}

GlyphStreamWriter& GlyphStreamWriter::Event(std::string_view text, bool end) {
    PutByte(glyphs_, 6);
    // The end mark is part of the string and counts in its length: "ab" with end is stored as
    // length 3, then 01 61 62.
    PutString(glyphs_, end ? "\x01" + std::string(text) : std::string(text));
    ++glyphCount_;
    return *this;
}

GlyphStreamWriter& GlyphStreamWriter::Var(int32_t styleIndex, std::string_view expression,
                                          std::string_view compiled, int32_t wait, std::string_view link) {
    PutByte(glyphs_, 7);
    PutInt(glyphs_, styleIndex);
    // Three layouts result: up to version 100 the compiled bytes follow the style index directly,
    // 101 puts wait and link between them, and from 102 the expression's text replaces the
    // compiled bytes.
    if (version_ > 100) {
        PutInt(glyphs_, wait);
        PutString(glyphs_, link);
    }
    if (version_ < 102)
        glyphs_.append(compiled);
    else
        PutString(glyphs_, expression);
    ++glyphCount_;
    return *this;
}

GlyphStreamWriter& GlyphStreamWriter::Image(std::string_view fileName, uint8_t alignment,
                                            std::string_view link, int32_t wait) {
    PutByte(glyphs_, 9);
    PutString(glyphs_, link);
    PutInt(glyphs_, wait);
    PutString(glyphs_, fileName);
    PutByte(glyphs_, alignment);
    ++glyphCount_;
    return *this;
}

GlyphStreamWriter& GlyphStreamWriter::Raw(uint8_t kind, std::string_view record) {
    PutByte(glyphs_, kind);
    glyphs_.append(record);
    // Counts as one glyph whatever the record holds.
    ++glyphCount_;
    return *this;
}

GlyphStreamWriter& GlyphStreamWriter::StyleCount(int32_t count) {
    forcedStyleCount_ = count;
    return *this;
}

GlyphStreamWriter& GlyphStreamWriter::GlyphCount(int32_t count) {
    forcedGlyphCount_ = count;
    return *this;
}

// Changes no state, so a test may take the bytes, add more records and take them again. Forced
// counts replace only the stored numbers; the records are still written in full.
std::string GlyphStreamWriter::Bytes() const {
    std::string out;
    if (version_ != 0) {
        char signature[16];
        std::snprintf(signature, sizeof signature, "QrWord%03d", version_ % 1000);
        out += signature;
    }
    PutInt(out, forcedStyleCount_.value_or(styleCount_));
    out += styles_;
    PutInt(out, forcedGlyphCount_.value_or(glyphCount_));
    out += glyphs_;
    return out;
}

}  // namespace kavo::test
