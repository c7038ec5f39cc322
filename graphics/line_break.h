#pragma once
// Japanese line breaking: where a line may end, and the runs of glyphs that must stay on one line.
#include <cstdint>

namespace kavo {

class TQrWord;
class TWdGlyph;

bool MayNotBeginLine(uint16_t code);
bool MayNotEndLine(uint16_t code);

// Whether a line may break between previous (nullptr: none) and glyph.
bool CanBreakBefore(const TWdGlyph& glyph, const TWdGlyph* previous);

struct TWordRun {
    int32_t width = 0;
    int count = 0;
};

// The run that starts at the glyph at index and must stay on one line, within glyphs index .. last.
TWordRun WordWidth(const TQrWord& document, int index, int last);

}  // namespace kavo
