/*
 * Applies the header's breaking rules to document glyphs. Each TWdGlyph is reduced to a
 * TBreakGlyph, whose class bits come from a table built once, on first use, out of the two
 * character sets below. The single-pair test and WordWidth both go through that reduction, so they
 * judge a glyph alike.
 */
#include "graphics/line_break.h"

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/qr_word.h"
#include "graphics/sjis_codes.h"
#include "platform/text_encoding.h"

namespace kavo {

namespace {

using TCodeSet = std::bitset<65536>;

// The codes of the characters of a CP932 text.
TCodeSet CodesOf(const char* utf8) {
    TCodeSet set;
    for (const uint16_t code : SjisCodes(platform::Utf8ToCp932(utf8)))
        set.set(code);
    return set;
}

const TCodeSet& NoBeginSet() {
    static const TCodeSet set = CodesOf("。、｣」』)）､｡!?！？】");
    return set;
}

const TCodeSet& NoEndSet() {
    static const TCodeSet set = CodesOf("｢「『（([<【");
    return set;
}

// Glyphs index .. last of a document, one position each.
struct TGlyphSequence {
    std::vector<TBreakGlyph> glyphs;
    std::vector<int32_t> widths;
    TBreakGlyph Glyph(int i) const { return glyphs[static_cast<size_t>(i)]; }
    int32_t Width(int i) const { return widths[static_cast<size_t>(i)]; }
    int After(int i) const { return i + 1; }
};

}  // namespace

bool MayNotBeginLine(uint16_t code) {
    return NoBeginSet().test(code);
}

bool MayNotEndLine(uint16_t code) {
    return NoEndSet().test(code);
}

const uint8_t* CodeClasses() {
    static const std::vector<uint8_t> classes = [] {
        std::vector<uint8_t> table(65536);
        for (uint32_t c = 0; c < table.size(); ++c) {
            uint8_t bits = 0;
            // Space is 32, just below this range, so it gets kSpace without kWordCode: in "a b" a
            // break is refused before the space but allowed before the b.
            if (c >= 33 && c <= 255) bits |= TBreakGlyph::kWordCode;
            if (c == ' ') bits |= TBreakGlyph::kSpace;
            if (MayNotBeginLine(static_cast<uint16_t>(c))) bits |= TBreakGlyph::kNoBegin;
            if (MayNotEndLine(static_cast<uint16_t>(c))) bits |= TBreakGlyph::kNoEnd;
            table[c] = bits;
        }
        return table;
    }();
    return classes.data();
}

TBreakGlyph BreakGlyphOf(const TWdGlyph& glyph) {
    TBreakGlyph b;
    b.code = glyph.GetCode();
    b.codeClass = CodeClass(b.code);
    b.noBreak = glyph.GetNoBreak();
    const uint8_t kind = glyph.GetKind();
    b.lineBreak = kind == kGlyphKindReturn;
    b.character = kind == kGlyphKindChar;
    const std::string& ruby = glyph.GetRuby();
    // Borrowed from the glyph, which must outlive the result. Empty ruby stays nullptr, otherwise
    // two glyphs without ruby would compare equal and be held together.
    if (!ruby.empty()) b.ruby = &ruby;
    return b;
}

bool CanBreakBefore(const TWdGlyph& glyph, const TWdGlyph* previous) {
    if (previous == nullptr) return CanBreakBefore(BreakGlyphOf(glyph), nullptr);
    const TBreakGlyph before = BreakGlyphOf(*previous);
    return CanBreakBefore(BreakGlyphOf(glyph), &before);
}

TWordRun WordWidth(const TQrWord& document, int index, int last) {
    TGlyphSequence sequence;
    for (int i = index; i <= last; ++i) {
        const TWdGlyph& glyph = *document.GetGlyph(i);
        sequence.glyphs.push_back(BreakGlyphOf(glyph));
        sequence.widths.push_back(glyph.GetWidth());
    }
    // Positions here count from 0, so the end position is also the number of glyphs in the run:
    // with index 5 and last 9 they are 0 to 4, and a run of glyphs 5 and 6 ends at 2. index must
    // not exceed last, as position 0 is read regardless.
    const auto [width, end] = WordRunOf(sequence, 0, last - index);
    return {width, end};
}

}  // namespace kavo
