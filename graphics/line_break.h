#pragma once
// Japanese line breaking: where a line may end, and the runs of glyphs that must stay on one line.
#include <cstdint>
#include <string>
#include <utility>

#include "graphics/wd_glyph.h"

namespace kavo {

class TQrWord;

bool MayNotBeginLine(uint16_t code);
bool MayNotEndLine(uint16_t code);

// A glyph as the breaking rules read it.
struct TBreakGlyph {
    // What the rules ask of the code, worked out once (CodeClass).
    enum : uint8_t { kWordCode = 1, kSpace = 2, kNoBegin = 4, kNoEnd = 8 };

    uint16_t code = 0;
    uint8_t codeClass = 0;
    uint8_t noBreak = 0;
    bool lineBreak = false;
    // A character glyph: an opening bracket glues it to what follows.
    bool character = false;
    // nullptr: no ruby.
    const std::string* ruby = nullptr;
};

// The kWordCode, kSpace, kNoBegin and kNoEnd bits of a code.
uint8_t CodeClass(uint16_t code);
TBreakGlyph BreakGlyphOf(const TWdGlyph& glyph);

// Whether a line may break between previous (nullptr: none) and glyph.
inline bool CanBreakBefore(const TBreakGlyph& glyph, const TBreakGlyph* previous) {
    if (previous != nullptr) {
        if (glyph.noBreak != 0 && previous->noBreak != 0) return false;
        if (glyph.ruby != nullptr && previous->ruby != nullptr &&
            (glyph.ruby == previous->ruby || *glyph.ruby == *previous->ruby))
            return false;
        // Two single-byte non-space characters are one word; a space sticks to what it follows.
        if ((glyph.codeClass & previous->codeClass & TBreakGlyph::kWordCode) != 0) return false;
        if ((glyph.codeClass & TBreakGlyph::kSpace) != 0 && (previous->codeClass & TBreakGlyph::kSpace) == 0)
            return false;
    }
    return (glyph.codeClass & TBreakGlyph::kNoBegin) == 0;
}
bool CanBreakBefore(const TWdGlyph& glyph, const TWdGlyph* previous);

struct TWordRun {
    int32_t width = 0;
    int count = 0;
};

// The run that starts at the glyph at index and must stay on one line, within glyphs index .. last.
TWordRun WordWidth(const TQrWord& document, int index, int last);

// The run of a sequence of glyphs that starts at start and must stay on one line, within start .. last:
// its width and the position after its last glyph. The sequence gives, at a position, the glyph as the
// rules read it (Glyph), its width (Width) and the next position (After); positions compare with <.
template <typename Sequence, typename Position>
std::pair<int32_t, Position> WordRunOf(const Sequence& sequence, Position start, Position last) {
    int32_t width = sequence.Width(start);
    Position end = sequence.After(start);
    const TBreakGlyph first = sequence.Glyph(start);
    if (first.lineBreak || !(start < last)) return {width, end};
    TBreakGlyph previous = first;
    int count = 1;
    // Joins the glyphs from next on while no break is allowed before them; a line break that joined
    // ends the run.
    auto joinFrom = [&](Position next) {
        for (; !(last < next); next = sequence.After(next)) {
            const TBreakGlyph glyph = sequence.Glyph(next);
            if (CanBreakBefore(glyph, &previous)) return;
            width = AddClamped(width, sequence.Width(next));
            ++count;
            end = sequence.After(next);
            previous = glyph;
            if (glyph.lineBreak) return;
        }
    };
    joinFrom(end);
    // An opening bracket is glued to what follows it.
    if (count == 1 && first.character && (first.codeClass & TBreakGlyph::kNoEnd) != 0) {
        const TBreakGlyph next = sequence.Glyph(end);
        if (!next.lineBreak) {
            width = AddClamped(width, sequence.Width(end));
            previous = next;
            end = sequence.After(end);
            joinFrom(end);
        }
    }
    return {width, end};
}

}  // namespace kavo
