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

// The kWordCode, kSpace, kNoBegin and kNoEnd bits of every code, by code.
const uint8_t* CodeClasses();
inline const uint8_t* CodeClassTable() {
    static const uint8_t* const classes = CodeClasses();
    return classes;
}
inline uint8_t CodeClass(uint16_t code) {
    return CodeClassTable()[code];
}
TBreakGlyph BreakGlyphOf(const TWdGlyph& glyph);

// What the codes alone decide of a break between two characters (their CodeClass values): two
// single-byte non-space characters are one word, a space sticks to what it follows, and some characters
// may not begin a line.
inline bool CodesAllowBreak(uint8_t codeClass, uint8_t previousClass) {
    if ((codeClass & previousClass & TBreakGlyph::kWordCode) != 0) return false;
    if ((codeClass & TBreakGlyph::kSpace) != 0 && (previousClass & TBreakGlyph::kSpace) == 0) return false;
    return (codeClass & TBreakGlyph::kNoBegin) == 0;
}

// Whether a line may break between previous (nullptr: none) and glyph.
inline bool CanBreakBefore(const TBreakGlyph& glyph, const TBreakGlyph* previous) {
    if (previous == nullptr) return (glyph.codeClass & TBreakGlyph::kNoBegin) == 0;
    if (glyph.noBreak != 0 && previous->noBreak != 0) return false;
    if (glyph.ruby != nullptr && previous->ruby != nullptr &&
        (glyph.ruby == previous->ruby || *glyph.ruby == *previous->ruby))
        return false;
    return CodesAllowBreak(glyph.codeClass, previous->codeClass);
}
bool CanBreakBefore(const TWdGlyph& glyph, const TWdGlyph* previous);

struct TWordRun {
    int32_t width = 0;
    int count = 0;
};

// The run that starts at the glyph at index and must stay on one line, within glyphs index .. last.
TWordRun WordWidth(const TQrWord& document, int index, int last);

// Plain characters of one run of a sequence from a position on, up to the last position: their codes,
// the width of each and what they share as the rules read them (the code aside).
struct TRunCharacters {
    const uint16_t* codes = nullptr;
    int32_t count = 0;
    int32_t width = 0;
    TBreakGlyph shared;
    // The last of them is the last position.
    bool toLast = false;
};

// Characters of a run that may break apart (no style keeps them together): the end of the word that starts
// at the character from, which is not the last, as the codes alone decide it (count when it reaches the
// run's end).
inline int32_t WordEndByCodes(const uint16_t* codes, int32_t count, int32_t from, const uint8_t* classes) {
    uint8_t previous = classes[codes[from]];
    const bool opening = (previous & TBreakGlyph::kNoEnd) != 0;
    int32_t n = from + 1;
    auto join = [&] {
        for (; n < count; ++n) {
            const uint8_t current = classes[codes[n]];
            if (CodesAllowBreak(current, previous)) break;
            previous = current;
        }
    };
    join();
    // An opening bracket is glued to what follows it.
    if (n == from + 1 && opening) {
        previous = classes[codes[n]];
        ++n;
        join();
    }
    return n;
}

// The characters share their style: no break at all between them when it keeps them together.
inline bool RunHoldsTogether(const TRunCharacters& run) {
    return run.shared.noBreak != 0 || run.shared.ruby != nullptr;
}

// The number of characters of the word that starts at the run's character from, when the word ends
// among the run's characters (then they alone decide it); 0 when it may run on past them.
inline int32_t WordInRun(const TRunCharacters& run, int32_t from) {
    if (from + 1 >= run.count) return run.toLast && from < run.count ? 1 : 0;
    if (RunHoldsTogether(run)) return run.toLast ? run.count - from : 0;
    const int32_t n = WordEndByCodes(run.codes, run.count, from, CodeClassTable());
    return n < run.count || run.toLast ? n - from : 0;
}

// The end of the words of the run that follow one another from the character from on, as WordInRun
// finds them one after the other, while each ends at stop or before.
inline int32_t WordsInRunTo(const TRunCharacters& run, int32_t from, int64_t stop) {
    if (RunHoldsTogether(run)) {
        const int32_t n = WordInRun(run, from);
        return n > 0 && from + n <= stop ? from + n : from;
    }
    const uint8_t* const classes = CodeClassTable();
    int32_t taken = from;
    while (taken + 1 < run.count) {
        const int32_t n = WordEndByCodes(run.codes, run.count, taken, classes);
        if ((n == run.count && !run.toLast) || n > stop) return taken;
        taken = n;
    }
    if (taken + 1 == run.count && run.toLast && run.count <= stop) taken = run.count;
    return taken;
}

// The run of a sequence of glyphs that starts at start and must stay on one line, within start .. last:
// its width and the position after its last glyph. The sequence gives, at a position, the glyph as the
// rules read it (Glyph), its width (Width) and the next position (After); positions compare with <. A
// sequence that holds runs of plain characters may also give them (Characters) with the position k
// characters on (Skip), so that they are walked as codes.
template <typename Sequence, typename Position>
std::pair<int32_t, Position> WordRunOf(const Sequence& sequence, Position start, Position last) {
    if constexpr (requires { sequence.Characters(start, last); }) {
        // A run that starts among plain characters and ends before them: their codes alone decide.
        const TRunCharacters run = sequence.Characters(start, last);
        if (const int32_t n = run.count > 0 ? WordInRun(run, 0) : 0; n > 0)
            return {AddClamped(int64_t{run.width} * n, 0), sequence.Skip(start, n)};
        // A run's last character before another run that may begin a line after it (the commonest end of
        // a word at a run's end): it is a word of its own.
        if (run.count == 1 && !run.toLast) {
            const Position next = sequence.Skip(start, 1);
            if (const TRunCharacters following = sequence.Characters(next, last); following.count > 0) {
                TBreakGlyph before = run.shared;
                before.code = run.codes[0];
                before.codeClass = CodeClass(before.code);
                TBreakGlyph after = following.shared;
                after.code = following.codes[0];
                after.codeClass = CodeClass(after.code);
                if ((before.codeClass & TBreakGlyph::kNoEnd) == 0 && CanBreakBefore(after, &before))
                    return {run.width, next};
            }
        }
    }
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
            if constexpr (requires { sequence.Characters(next, last); }) {
                const TRunCharacters run = sequence.Characters(next, last);
                if (run.count > 0) {
                    TBreakGlyph glyph = run.shared;
                    int32_t k = 0;
                    for (; k < run.count; ++k) {
                        glyph.code = run.codes[k];
                        glyph.codeClass = CodeClass(glyph.code);
                        if (CanBreakBefore(glyph, &previous)) break;
                        width = AddClamped(width, run.width);
                        previous = glyph;
                    }
                    count += k;
                    if (k > 0) end = sequence.Skip(next, k);
                    if (k < run.count) return;
                    // Every character joined: on from the glyph after them.
                    next = end;
                    if (last < next) return;
                }
            }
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
