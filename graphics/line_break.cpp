#include "graphics/line_break.h"

#include <bitset>
#include <string>
#include <string_view>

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

bool IsWordCode(uint16_t code) {
    return code >= 33 && code <= 255;
}

bool IsLineBreak(const TWdGlyph& glyph) {
    return glyph.GetKind() == kGlyphKindReturn;
}

}  // namespace

bool MayNotBeginLine(uint16_t code) {
    return NoBeginSet().test(code);
}

bool MayNotEndLine(uint16_t code) {
    return NoEndSet().test(code);
}

bool CanBreakBefore(const TWdGlyph& glyph, const TWdGlyph* previous) {
    const uint16_t code = glyph.GetCode();
    if (previous != nullptr) {
        if (glyph.GetNoBreak() != 0 && previous->GetNoBreak() != 0) return false;
        const std::string& ruby = glyph.GetRuby();
        if (!ruby.empty() && ruby == previous->GetRuby()) return false;
        const uint16_t before = previous->GetCode();
        if (IsWordCode(code) && IsWordCode(before)) return false;
        if (code == ' ' && before != ' ') return false;
    }
    return !MayNotBeginLine(code);
}

TWordRun WordWidth(const TQrWord& document, int index, int last) {
    const TWdGlyph* first = document.GetGlyph(index);
    TWordRun run{first->GetWidth(), 1};
    if (IsLineBreak(*first) || index >= last) return run;

    // Joins the glyphs from next on while no break is allowed before them; false when a line break
    // that joined ends the run.
    auto joinFrom = [&](int next) {
        for (int j = next; j <= last; ++j) {
            const TWdGlyph* glyph = document.GetGlyph(j);
            if (CanBreakBefore(*glyph, document.GetGlyph(j - 1))) return;
            run.width = AddClamped(run.width, glyph->GetWidth());
            ++run.count;
            if (IsLineBreak(*glyph)) return;
        }
    };
    joinFrom(index + 1);

    // An opening bracket is glued to what follows it.
    if (run.count == 1 && first->GetKind() == kGlyphKindChar && MayNotEndLine(first->GetCode())) {
        const TWdGlyph* next = document.GetGlyph(index + 1);
        if (next != nullptr && !IsLineBreak(*next)) {
            run.width = AddClamped(run.width, next->GetWidth());
            ++run.count;
            joinFrom(index + 2);
        }
    }
    return run;
}

}  // namespace kavo
