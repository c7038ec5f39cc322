/*
 * Keeps the document's glyphs in one owning list and translates between two ways of counting it:
 * list indexes, and places or text positions, where each character of a compact run counts by
 * itself. Insertion and deletion leave a remembered index in the glyphs, which lookups start from
 * and correct. Copying selects by places, while variable evaluation works on indexes and may
 * change the list as it goes. Glyphs use the shared styles until they are freed, so emptying the
 * document frees them first.
 */
#include "graphics/qr_word.h"

#include <algorithm>
#include <unordered_set>

#include "graphics/wd_text_glyphs.h"
#include "platform/text_encoding.h"

namespace kavo {

// Converted on the first call and kept for the program's life, so the returned reference stays
// valid.
const std::string& DefaultTextFace() {
    static const std::string face = platform::Utf8ToCp932("ＭＳ ゴシック");
    return face;
}

TQrWord::TQrWord() : face(DefaultTextFace()) {}

TQrWord::~TQrWord() {
    Clear();
}

// The settings and the collected dirty rectangles stay as they are.
void TQrWord::Clear() {
    // Front to back: a variable glyph lets go of its inserted glyphs before they are freed.
    for (auto& glyph : glyphs_)
        glyph.reset();
    glyphs_.clear();
    // Only now is no glyph left that could still release a style.
    styles_.Clear();
    styleBase_ = 0;
    variableValues_.clear();
}

TWdGlyph* TQrWord::GetGlyph(int index) const {
    return index >= 0 && index < GetGlyphCount() ? glyphs_[static_cast<size_t>(index)].get() : nullptr;
}

int TQrWord::IndexOfGlyph(const TWdGlyph* glyph) const {
    const int count = GetGlyphCount();
    // An empty list has to leave here: the clamp below needs an upper bound of at least 0.
    if (glyph == nullptr || count == 0) return -1;
    const int hint = std::clamp(glyph->IndexHint(), 0, count - 1);
    // Searches outwards from the hint: with 5 glyphs and hint 3 it looks at 3, 2, 4, 1, 0.
    // Insertions and deletions elsewhere leave hints stale, so a hint is only a starting point,
    // and the pointer comparison decides.
    for (int distance = 0; distance < count; ++distance) {
        const int below = hint - distance;
        const int above = hint + distance;
        if (below < 0 && above >= count) break;
        if (below >= 0 && glyphs_[static_cast<size_t>(below)].get() == glyph) {
            glyph->SetIndexHint(below);
            return below;
        }
        if (above < count && glyphs_[static_cast<size_t>(above)].get() == glyph) {
            glyph->SetIndexHint(above);
            return above;
        }
    }
    return -1;
}

void TQrWord::InsertGlyph(int index, std::unique_ptr<TWdGlyph> glyph) {
    if (glyph == nullptr) return;
    index = std::clamp(index, 0, GetGlyphCount());
    // Only the new glyph gets an exact hint; those behind it are now one off and are found a step
    // away.
    glyph->SetIndexHint(index);
    glyphs_.insert(glyphs_.begin() + index, std::move(glyph));
}

void TQrWord::InsertGlyphs(int index, std::vector<std::unique_ptr<TWdGlyph>> glyphs) {
    index = std::clamp(index, 0, GetGlyphCount());
    // Done before the move below empties the pointers; no element may be null.
    for (size_t i = 0; i < glyphs.size(); ++i)
        glyphs[i]->SetIndexHint(index + static_cast<int>(i));
    glyphs_.insert(glyphs_.begin() + index, std::make_move_iterator(glyphs.begin()),
                   std::make_move_iterator(glyphs.end()));
}

void TQrWord::DeleteGlyph(int index) {
    if (index < 0 || index >= GetGlyphCount()) return;
    // Held until the function returns, so the glyph is destroyed after the list has closed up and
    // its destructor never meets an empty slot.
    std::unique_ptr<TWdGlyph> freed = std::move(glyphs_[static_cast<size_t>(index)]);
    glyphs_.erase(glyphs_.begin() + index);
}

void TQrWord::DeleteGlyphs(const std::vector<TWdGlyph*>& glyphs) {
    if (glyphs.empty()) return;
    std::vector<std::unique_ptr<TWdGlyph>> freed;
    // Inserted glyphs usually stand together in order: one erase.
    const int first = IndexOfGlyph(glyphs.front());
    const auto n = static_cast<int>(glyphs.size());
    // The bounds are tested first, so that the comparison loop cannot read past the list.
    bool together = first >= 0 && first + n <= GetGlyphCount();
    for (int i = 0; together && i < n; ++i)
        together = glyphs_[static_cast<size_t>(first + i)].get() == glyphs[static_cast<size_t>(i)];
    if (together) {
        for (int i = 0; i < n; ++i)
            freed.push_back(std::move(glyphs_[static_cast<size_t>(first + i)]));
        glyphs_.erase(glyphs_.begin() + first, glyphs_.begin() + first + n);
        return;
    }
    // For scattered or reordered glyphs: deleting D and B from A B C D keeps A and C in one pass,
    // where separate erases would shift the tail each time.
    const std::unordered_set<const TWdGlyph*> doomed(glyphs.begin(), glyphs.end());
    // Until the first doomed glyph, kept points at the glyph being visited; a unique_ptr moved
    // onto itself keeps its object.
    auto kept = glyphs_.begin();
    for (auto& glyph : glyphs_) {
        if (doomed.count(glyph.get()) != 0)
            freed.push_back(std::move(glyph));
        else
            *kept++ = std::move(glyph);
    }
    glyphs_.erase(kept, glyphs_.end());
}

std::unique_ptr<TWdGlyph> TQrWord::CreateGlyph(uint8_t kind) {
    // The top bit is ignored. Runs and slices have no case here, so CopyGlyphs must build its runs
    // itself.
    switch (kind & 0x7F) {
        case kGlyphKindChar:
            return std::make_unique<TWdChar>(*this);
        case kGlyphKindAlign:
            return std::make_unique<TWdOpeAlign>(*this);
        case kGlyphKindReturn:
            return std::make_unique<TWdOpeReturn>(*this);
        case kGlyphKindIndent:
            return std::make_unique<TWdOpeIndent>(*this);
        case kGlyphKindUndent:
            return std::make_unique<TWdOpeUndent>(*this);
        case kGlyphKindEvent:
            return std::make_unique<TWdOpeEvent>(*this);
        case kGlyphKindVar:
            return std::make_unique<TWdOpeVar>(*this);
        case kGlyphKindImage:
            return std::make_unique<TWdImg>(*this);
        default:
            return nullptr;
    }
}

void TQrWord::CopyGlyphs(const TQrWord& source, int first, int last) {
    const int places = source.GetPlaceCount();
    // Fixed before anything is appended, so the loop ends even when the source is this document.
    // An empty source gives -1 and copies nothing.
    if (last < 0 || last >= places) last = places - 1;
    first = std::max(first, 0);
    // place: where the source glyph stands when every character of a run counts as a glyph.
    int place = 0;
    for (int i = 0; i < source.GetGlyphCount() && place <= last; ++i) {
        const TWdGlyph* original = source.GetGlyph(i);
        if (original->GetKind() == kGlyphKindRun) {
            const int chars = original->GetCharCount();
            // For a character, a run of 5 and the range 3 to 4, the run starts at place 1, so its
            // characters 2 to 3 are copied. A run outside the range, or an empty one, gives from >
            // to.
            const int from = std::max(first - place, 0);
            const int to = std::min(last - place, chars - 1);
            place += chars;
            if (from > to) continue;
            auto copy = std::make_unique<TWdCharRun>(*this);
            copy->AssignPart(static_cast<const TWdCharRun&>(*original), static_cast<size_t>(from),
                             static_cast<size_t>(to - from + 1));
            AddGlyph(std::move(copy));
            continue;
        }
        // The place advances for skipped glyphs too, and for those CreateGlyph has no class for;
        // otherwise later ones would be counted wrongly.
        if (place++ < first) continue;
        std::unique_ptr<TWdGlyph> copy = CreateGlyph(original->GetKind());
        if (copy == nullptr) continue;
        copy->AssignGlyph(*original);
        AddGlyph(std::move(copy));
    }
}

int TQrWord::GetPlaceCount() const {
    int places = 0;
    for (const auto& glyph : glyphs_)
        places += glyph->GetKind() == kGlyphKindRun ? glyph->GetCharCount() : 1;
    return places;
}

// A slice is not in the list itself, so its run is looked up and the slice's first character
// added. Null or a glyph not found gives the total of all characters.
int TQrWord::GetTextPos(const TWdGlyph* glyph) const {
    if (const auto* slice = dynamic_cast<const TWdCharSlice*>(glyph))
        return GetTextPos(&slice->Run()) + slice->First();
    int end = IndexOfGlyph(glyph);
    if (end < 0) end = GetGlyphCount();
    int position = 0;
    for (int i = 0; i < end; ++i)
        position += glyphs_[static_cast<size_t>(i)]->GetCharCount();
    return position;
}

int TQrWord::FirstTextPos(TWdGlyph& composite) const {
    return GetTextPos(composite.FirstTextGlyph());
}

int TQrWord::LastTextPos(TWdGlyph& composite) const {
    const TWdGlyph* last = composite.LastTextGlyph();
    const int position = GetTextPos(last);
    if (last == nullptr || last->GetKind() != kGlyphKindSlice) return position;
    // A slice starting at character 10 with 4 characters ends at 13; the max keeps an empty slice
    // at its start.
    return position + std::max(static_cast<const TWdCharSlice*>(last)->Count() - 1, 0);
}

int TQrWord::GlyphAtTextPos(int position, int32_t* offset) const {
    if (offset != nullptr) *offset = 0;
    int rest = position;
    for (int i = 0; i < GetGlyphCount(); ++i) {
        // Tested before the glyph is counted, so a position on a boundary gives the first glyph
        // there, even one that counts nothing. With a character, a run of 5 and a character,
        // position 3 gives index 1 with offset 2, and position 6 gives index 2. Zero or less gives
        // index 0 unless the list is empty.
        if (rest <= 0) return i;
        const int chars = glyphs_[static_cast<size_t>(i)]->GetCharCount();
        // Inside a run (no other glyph counts more than one).
        if (rest < chars) {
            if (offset != nullptr) *offset = rest;
            return i;
        }
        rest -= chars;
    }
    return -1;
}

void TQrWord::EvaluateVariables(int first, int last) {
    if (last < 0 || last >= GetGlyphCount()) last = GetGlyphCount() - 1;
    // Backwards: what a glyph inserts after itself moves none of the glyphs still to visit.
    for (int i = last; i >= std::max(first, 0); --i)
        glyphs_[static_cast<size_t>(i)]->EvaluateVariable();
}

void TQrWord::ResetVariables(int first, int last) {
    if (last < 0 || last >= GetGlyphCount()) last = GetGlyphCount() - 1;
    // Backwards here as well: whatever a glyph removes behind itself leaves the lower indexes
    // valid.
    for (int i = last; i >= std::max(first, 0); --i)
        glyphs_[static_cast<size_t>(i)]->ResetVariable();
}

void TQrWord::AddDirtyRect(const TRect& rect) {
    // Rectangles are collected without merging until ClearDirtyRects.
    if (!RectIsEmpty(rect)) dirtyRects_.push_back(rect);
}

void TQrWord::DoEvent(const std::string& text) {
    // Without a callback the event is dropped.
    if (eventCallback) eventCallback(*this, text);
}

void TQrWord::ReleaseSurfaces() {
    for (auto& glyph : glyphs_)
        glyph->ReleaseSurfaces();
}

void TQrWord::RestoreSurfaces() {
    for (auto& glyph : glyphs_)
        glyph->RestoreSurfaces();
}

}  // namespace kavo
