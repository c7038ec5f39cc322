/*
 * Reveals the glyphs of one laid-out page over time and follows the link under the pointer. Each
 * RevealTick starts glyphs in row order as their waits run out and lists them in fading_; Fade
 * raises the listed ones until they are opaque and then drops them. Event texts met on the way
 * hold back new glyphs until the fades are over, and then go to the document. The hover methods
 * turn a screen point into a glyph and redraw the whole link it belongs to. Both halves read
 * positions from the page's rows, so the page has to be arranged first.
 */
#include "graphics/wd_page_reveal.h"

#include <algorithm>
#include <limits>

#include "graphics/qr_word.h"
#include "graphics/wd_render.h"
#include "graphics/wd_text_glyphs.h"
#include "script/run_state.h"

namespace kavo {

namespace {

// Waits beyond this are for ever in practice; the bound keeps the sums from overflowing.
constexpr int64_t kMaxWait = std::numeric_limits<int32_t>::max();

// Half-open on both axes, so neighbours never both claim a point: at X 10 with width 20 it holds
// 10 to 29, and a glyph of zero width holds nothing. The sums are 64-bit because a position plus a
// size may pass the 32-bit range.
bool Holds(const TWdGlyph& glyph, int64_t x, int64_t y) {
    return glyph.X() <= x && x < int64_t{glyph.X()} + glyph.GetWidth() && glyph.Y() <= y &&
           y < int64_t{glyph.Y()} + glyph.GetHeight();
}

}  // namespace

// Keeps references only: the page, the renderer and the page's document must outlive this object.
TWdPageReveal::TWdPageReveal(TWdPage& page, TWdRenderer& renderer)
    : page_(page), renderer_(renderer), document_(page.Document()) {}

// Answers nullptr when the page has no such row or the row no such glyph. The character is -1 for
// anything but a slice, so callers tell by its sign whether to count in cells.
TWdGlyph* TWdPageReveal::GlyphOf(const TPlace& place, int32_t& character) const {
    const TWdGlyph* row = page_.GetChild(place.row);
    TWdGlyph* glyph = row != nullptr ? row->GetChild(place.glyph) : nullptr;
    character = glyph != nullptr && glyph->GetKind() == kGlyphKindSlice ? place.character : -1;
    return glyph;
}

// Puts the text cursor where the next glyph will appear, so after the last glyph of a row it
// already stands at the start of the next one. With nothing to follow, it goes behind what was
// started last: behind that character's cell in a slice, else behind the whole glyph.
void TWdPageReveal::PlaceCursor(const TWdGlyph& started, int32_t character, const TPlace& next) {
    int32_t nextCharacter = -1;
    const TWdGlyph* following = GlyphOf(next, nextCharacter);
    const TWdGlyph* row = following != nullptr ? following->Parent() : started.Parent();
    if (row == nullptr) return;
    int64_t x;
    if (following != nullptr) {
        x = following->GetScreenX();
        // With the slice at screen x 100, cells 20 wide and character 3 next, x becomes 160.
        if (nextCharacter >= 0) x += int64_t{static_cast<const TWdCharSlice*>(following)->CellWidth()} * nextCharacter;
    } else if (character >= 0) {
        const auto& slice = static_cast<const TWdCharSlice&>(started);
        x = started.GetScreenX() + int64_t{slice.CellWidth()} * (character + 1);
    } else {
        x = int64_t{started.GetScreenX()} + started.GetWidth();
    }
    // The cursor is kept relative to the document's own position, and takes the height of the row,
    // not of the glyph.
    document_.cursorX = AddClamped(x, -int64_t{document_.x});
    document_.cursorY = AddClamped(row->GetScreenY(), -int64_t{document_.y});
    document_.cursorHeight = row->GetHeight();
}

void TWdPageReveal::RevealTick(bool& finishedNow, std::string& shownText) {
    const int rowCount = page_.GetChildCount();
    // True in a single tick, the one after the last fade ended; finished_ then keeps it from being
    // reported again until Rewind. A page without rows finishes on its first tick.
    finishedNow = !finished_ && rowIndex_ >= rowCount && fading_.empty();
    if (finishedNow) finished_ = true;
    shownText.clear();
    document_.ClearDirtyRects();
    if (skip_ > 0) {
        --skip_;
        return;
    }
    int64_t elapsed = TickGap.load();

    // When no glyph may start, elapsed keeps the full tick gap, so glyphs already started go on
    // fading during a hold or before a pending event.
    if (rowIndex_ < rowCount && document_.hold == 0 && pendingEvents_.empty()) {
        if (rowIndex_ == 0 && glyphIndex_ == 0 && charIndex_ == 0) {
            wait_ = 0;
            fadeRest_ = 0;
            elapsed = 0;
        } else if (eventPassed_) {
            // The tick that hands an event on counts no time.
            eventPassed_ = false;
            elapsed = 0;
        }
        // Time overrun is carried as a negative wait, so a long tick starts several glyphs. With
        // wait_ 10, a gap of 50 and 30 per character, it goes to -40, then -10 and 20: two
        // characters start.
        wait_ -= elapsed;
        const int64_t delay = document_.textDelay;
        const size_t fadingBefore = fading_.size();
        // The text of the characters of a slice started last, added once they are all known.
        auto addStarted = [&] {
            // Entries up to fadingBefore come from earlier ticks, whose text was already handed
            // out. A negative first marks a whole glyph, which adds its own text below.
            if (fading_.size() <= fadingBefore || fading_.back().first < 0) return;
            const TFading& f = fading_.back();
            static_cast<const TWdCharSlice*>(f.glyph)->AppendText(shownText, f.first, f.last);
        };
        // The cursor follows the last glyph started, placed once the step is over.
        const TWdGlyph* lastStarted = nullptr;
        int32_t lastCharacter = -1;
        TPlace afterLast;
        while (rowIndex_ < rowCount && wait_ <= 0) {
            const TWdGlyph* row = page_.GetChild(rowIndex_);
            // A row below the box waits until the box scrolls or shows the next page.
            if (int64_t{row->Y()} - page_.Scroll() > document_.height) break;
            TWdGlyph* glyph = row->GetChild(glyphIndex_);
            // A slice's characters start one by one, as their glyphs would.
            int32_t character = -1;
            bool glyphDone = true;
            if (glyph != nullptr && glyph->GetKind() == kGlyphKindSlice) {
                character = charIndex_;
                glyphDone = ++charIndex_ >= static_cast<const TWdCharSlice*>(glyph)->Count();
                if (glyphDone) charIndex_ = 0;
            }
            // The place moves on before the glyph is handled, so after any break it already names
            // the next one to start. A row without glyphs is passed at once, at no cost in time.
            if (glyphDone && ++glyphIndex_ >= row->GetChildCount()) {
                glyphIndex_ = 0;
                ++rowIndex_;
            }
            if (glyph == nullptr) continue;
            const int64_t weight = glyph->GetWait();
            // Weights are in 256ths of the text delay: weight 128 at a delay of 30 adds 15. A
            // weight of -500 adds 500 whatever the delay. A negative delay drops both kinds of
            // wait, so the rows within reach start in one step.
            if (weight >= 0)
                wait_ +=
                    static_cast<int64_t>((static_cast<uint64_t>(weight) * std::max<int64_t>(0, delay)) >> 8);
            else if (delay >= 0)
                wait_ -= weight;
            wait_ = std::min(wait_, kMaxWait);
            if (character >= 0) {
                auto& slice = static_cast<TWdCharSlice&>(*glyph);
                slice.SetCharAlpha(character, 0);
                // Characters of a slice started in this step fade together; their text is added as one.
                if (fading_.size() > fadingBefore && fading_.back().glyph == glyph &&
                    fading_.back().last + 1 == character) {
                    fading_.back().last = character;
                } else {
                    // The finished run's text goes out before a new entry hides it from
                    // addStarted, which looks at the last entry only. This keeps shownText in
                    // reading order.
                    addStarted();
                    fading_.push_back({glyph, character, character});
                }
                lastStarted = glyph;
                lastCharacter = character;
                afterLast = {rowIndex_, glyphIndex_, charIndex_};
                continue;
            }
            addStarted();
            glyph->SetAlpha(0);
            fading_.push_back({glyph, -1, -1});
            if (glyph->IsAnimated()) animated_.push_back(glyph);
            lastStarted = glyph;
            lastCharacter = -1;
            afterLast = {rowIndex_, glyphIndex_, charIndex_};

            const uint8_t kind = glyph->GetKind();
            // The texts are joined by tabs and split again below. Once pendingEvents_ is filled,
            // later ticks start nothing until it has been delivered. With events switched off, an
            // event glyph passes like any other.
            if (kind == kGlyphKindEvent && document_.eventsOn != 0) {
                if (!pendingEvents_.empty()) pendingEvents_ += '\t';
                pendingEvents_ += glyph->GetValue();
                eventPassed_ = true;
                int32_t nextCharacter = -1;
                const TWdGlyph* next = GlyphOf({rowIndex_, glyphIndex_, charIndex_}, nextCharacter);
                // Consecutive event glyphs are collected together.
                if (static_cast<TWdOpeEvent*>(glyph)->EndFlag() != 0 ||
                    (next != nullptr && next->GetKind() != kGlyphKindEvent))
                    break;
            }
            if (kind == kGlyphKindChar)
                shownText += glyph->GetShownText();
            else if (kind == kGlyphKindImage)
                shownText += '*';
        }
        addStarted();
        if (lastStarted != nullptr) PlaceCursor(*lastStarted, lastCharacter, afterLast);
    }

    const int32_t divisor = document_.fadeDivisor;
    // A fade takes about divisor time units, as 256 alpha steps are spread over them. With divisor
    // 500 and a gap of 16, d is 4096: step 8, rest 96. Should d be smaller than the divisor, all
    // of it stays in fadeRest_, so slow fades still advance. A divisor of 0 or less shows glyphs
    // at once.
    const int64_t d = elapsed * 256 + fadeRest_;
    fadeRest_ = d;
    const int64_t step = divisor > 0 ? d / divisor : 255;
    if (step > 0) {
        fadeRest_ %= std::max(divisor, 1);
        Fade(step);
    }

    for (TWdGlyph* glyph : animated_)
        AnimateGlyph(*glyph);

    // Waiting for fading_ to empty means the text before an event is fully shown when the event
    // runs.
    if (!pendingEvents_.empty() && fading_.empty()) {
        // Done with the page: a callback may now free it, and this object with it.
        const std::string events = std::move(pendingEvents_);
        // A moved-from string need not be empty, and a leftover would keep further glyphs from
        // starting.
        pendingEvents_.clear();
        // From here on only locals are used, since a callback may destroy this object between two
        // events.
        TQrWord& document = document_;
        size_t start = 0;
        for (;;) {
            const size_t tab = events.find('\t', start);
            document.DoEvent(
                events.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
    }
}

// Raises every listed glyph by the same step, capped at 255, and marks its area dirty. Opaque
// entries are dropped in a separate pass afterwards, so the indices stay valid while looping.
void TWdPageReveal::Fade(int64_t step) {
    auto raise = [step](int32_t alpha) { return static_cast<int32_t>(std::min<int64_t>(int64_t{alpha} + step, 255)); };
    // Latest first, as each glyph's fade marks its rectangle.
    for (size_t i = fading_.size(); i-- > 0;) {
        TFading& f = fading_[i];
        if (f.first < 0) {
            f.glyph->SetAlpha(raise(f.glyph->GetAlpha()));
            f.glyph->Invalidate();
            continue;
        }
        auto& slice = static_cast<TWdCharSlice&>(*f.glyph);
        for (int32_t k = f.first; k <= f.last; ++k)
            slice.SetCharAlpha(k, raise(slice.CharAlpha(k)));
        // The cells side by side, marked as one rectangle.
        const int32_t w = slice.CellWidth();
        // With cells 20 wide and characters 2 to 4, the rectangle starts 40 into the slice and is
        // 60 wide.
        document_.AddDirtyRect(Bounds(AddClamped(slice.GetScreenX(), int64_t{w} * f.first), slice.GetScreenY(),
                                      AddClamped(int64_t{w} * (int64_t{f.last} - f.first + 1), 0),
                                      slice.GetHeight()));
    }
    // A slice's entry stays until all its characters are opaque.
    std::erase_if(fading_, [](const TFading& f) {
        if (f.first < 0) return f.glyph->GetAlpha() > 254;
        const auto& slice = static_cast<const TWdCharSlice&>(*f.glyph);
        for (int32_t k = f.first; k <= f.last; ++k)
            if (slice.CharAlpha(k) <= 254) return false;
        return true;
    });
}

// Running fades count as busy even during a hold. With page breaks off, rows left over count only
// while the next one fits the box entirely: in a box 300 high scrolled by 100, a row at 380 of
// height 30 ends at 310 and does not.
bool TWdPageReveal::IsBusy() const {
    const int rowCount = page_.GetChildCount();
    const bool remain = rowIndex_ < rowCount;
    if (!fading_.empty()) return true;
    if (document_.pageBreak != 0) return remain && document_.hold == 0;
    if (!remain) return false;
    const TWdGlyph* row = page_.GetChild(rowIndex_);
    return int64_t{document_.height} >= int64_t{row->Y()} - page_.Scroll() + row->GetHeight();
}

// When glyphs fade, the next RevealTick is skipped, so the time gap it would have read is not
// counted.
void TWdPageReveal::ResetFade() {
    wait_ = 0;
    fadeRest_ = 0;
    skip_ = document_.fadeDivisor > 0 ? 1 : 0;
}

// Both lists are emptied so that no glyph is listed twice when it starts again. Alphas are left
// alone here; RevealTick sets each to 0 as it starts the glyph.
void TWdPageReveal::Rewind() {
    rowIndex_ = 0;
    glyphIndex_ = 0;
    charIndex_ = 0;
    ResetFade();
    finished_ = false;
    fading_.clear();
    animated_.clear();
}

// Collects text in row order and stops at the first glyph or character not yet shown. For whole
// glyphs an alpha above 0 is enough, so one still fading in counts.
std::string TWdPageReveal::GetRevealedText() const {
    std::string text;
    for (int r = 0; r < page_.GetChildCount(); ++r) {
        const TWdGlyph& row = *page_.GetChild(r);
        for (int i = 0; i < row.GetChildCount(); ++i) {
            const TWdGlyph& glyph = *row.GetChild(i);
            if (glyph.GetKind() == kGlyphKindSlice) {
                const auto& slice = static_cast<const TWdCharSlice&>(glyph);
                const int32_t shown = slice.ShownCount();
                slice.AppendText(text, 0, shown - 1);
                if (shown < slice.Count()) return text;
                continue;
            }
            if (glyph.GetAlpha() <= 0) return text;
            text += glyph.GetShownText();
        }
    }
    return text;
}

// Replaces the previous capture; each line, the last included, ends in CR LF.
void TWdPageReveal::CaptureVariables() {
    std::vector<std::string> lines;
    page_.CollectVariables(lines);
    capturedVariables_.clear();
    for (const std::string& line : lines)
        capturedVariables_ += line + "\r\n";
}

// Takes the point in page coordinates and makes it relative to the row, as the children's
// positions are. Only fully opaque glyphs answer.
TWdGlyph* TWdPageReveal::RowGlyphAt(const TWdGlyph& row, int32_t x, int32_t y) const {
    const int64_t a = int64_t{x} - row.X();
    const int64_t b = int64_t{y} - row.Y();
    if (a < 0 || a >= row.GetWidth() || b < 0 || b >= row.GetHeight()) return nullptr;
    for (int i = 0; i < row.GetChildCount(); ++i) {
        TWdGlyph* child = row.GetChild(i);
        if (child->GetKind() == kGlyphKindSlice) {
            // The character under the point, when it is fully shown.
            const auto& slice = static_cast<const TWdCharSlice&>(*child);
            if (!Holds(*child, a, b)) continue;
            // With the slice at X 40 and cells 20 wide, a point at 95 falls on character 2. The
            // answer is the slice itself, not the character.
            const int64_t k = (a - child->X()) / std::max(slice.CellWidth(), 1);
            if (k >= 0 && k < slice.Count() && slice.CharAlpha(static_cast<int32_t>(k)) > 254) return child;
            continue;
        }
        if (child->GetAlpha() > 254 && Holds(*child, a, b)) return child;
    }
    return nullptr;
}

// Converts a screen point to page coordinates by taking off the document's position and adding the
// scroll offset. Opaque glyphs win over the images of the second pass.
TWdGlyph* TWdPageReveal::GlyphAt(int32_t x, int32_t y) const {
    const int64_t a = int64_t{x} - document_.x;
    const int64_t b = int64_t{y} - document_.y;
    if (a < 0 || a >= page_.GetWidth() || b < 0 || b >= document_.height) return nullptr;
    const int64_t d = page_.Scroll() + b;
    const int rowCount = page_.GetChildCount();
    for (int r = 0; r < rowCount; ++r) {
        const TWdGlyph& row = *page_.GetChild(r);
        if (row.Y() <= d && d < int64_t{row.Y()} + row.GetHeight())
            if (TWdGlyph* hit = RowGlyphAt(row, static_cast<int32_t>(a), static_cast<int32_t>(d))) return hit;
    }
    // Images answer whatever their alpha.
    for (int r = 0; r < rowCount; ++r) {
        const TWdGlyph& row = *page_.GetChild(r);
        for (int i = 0; i < row.GetChildCount(); ++i) {
            TWdGlyph* child = row.GetChild(i);
            // A floating image does not widen its row and may reach below it, so this pass tests
            // the child's own box and not the row's.
            if (child->GetAlign() == 0) continue;
            const int64_t top = int64_t{row.Y()} + child->Y();
            if (child->X() <= a && a < int64_t{child->X()} + child->GetWidth() && top <= d &&
                d < top + child->GetHeight())
                return child;
        }
    }
    return nullptr;
}

// Walks back to the first glyph of the link, so hovered_ is the same wherever the pointer stands
// on it and nothing is redrawn while it moves along. PrevGlyph ends at a line break, and so does
// the link. A negative coordinate switches the current link off.
void TWdPageReveal::HoverAt(int32_t x, int32_t y) {
    TWdGlyph* glyph = x < 0 || y < 0 ? nullptr : GlyphAt(x, y);
    if (glyph != nullptr && !glyph->GetLink().empty()) {
        for (TWdGlyph* previous = glyph->PrevGlyph();
             previous != nullptr && previous->GetLink() == glyph->GetLink(); previous = previous->PrevGlyph())
            glyph = previous;
    } else {
        glyph = nullptr;
    }
    if (glyph == hovered_) return;
    if (hovered_ != nullptr) SwitchLink(*hovered_, false);
    hovered_ = glyph;
    if (glyph != nullptr) SwitchLink(*glyph, true);
}

// A run spans several slices and has no place of its own in a row, so it is found through the
// slice whose First is 0. If that slice is on another page, nothing is drawn.
void TWdPageReveal::Redraw(TWdGlyph& glyph) {
    if (glyph.GetKind() == kGlyphKindRun) {
        // Its first character, in the slice of this page that holds it.
        for (int r = 0; r < page_.GetChildCount(); ++r) {
            const TWdGlyph& row = *page_.GetChild(r);
            for (int i = 0; i < row.GetChildCount(); ++i) {
                TWdGlyph* child = row.GetChild(i);
                if (child->GetKind() != kGlyphKindSlice) continue;
                auto& slice = static_cast<TWdCharSlice&>(*child);
                if (&slice.Run() != &glyph || slice.First() != 0) continue;
                renderer_.Erase(slice, 0);
                renderer_.DrawCharacter(slice, 0, false);
                return;
            }
        }
        return;
    }
    // A link may run on to the next page: the work surfaces hold this page only.
    if (glyph.GetPage() != &page_) return;
    renderer_.Erase(glyph);
    renderer_.Draw(glyph, false);
}

// Sets the hover flag on every glyph of the link from first on, those on other pages included, but
// redraws and marks dirty only what this page holds.
void TWdPageReveal::SwitchLink(TWdGlyph& first, bool on) {
    const std::string link = first.GetLink();
    TWdGlyph* glyph = &first;
    for (; glyph != nullptr && glyph->GetLink() == link; glyph = glyph->NextGlyph()) {
        glyph->SetHover(on ? 1 : 0);
        Redraw(*glyph);
        if (glyph->GetPage() == &page_) glyph->Invalidate();
    }
    // Borders and shadows of the link reach into the glyph after it.
    if (glyph != nullptr) Redraw(*glyph);
}

// As hovered_ is the link's first glyph, walking forward gives its whole text, whatever the
// glyphs' alpha.
std::string TWdPageReveal::GetHoverText() const {
    if (hovered_ == nullptr) return {};
    const std::string link = hovered_->GetLink();
    std::string text;
    for (const TWdGlyph* glyph = hovered_; glyph != nullptr && glyph->GetLink() == link;
         glyph = glyph->NextGlyph())
        text += glyph->GetText();
    return text;
}

}  // namespace kavo
