/*
 * Edits and draws a single-line edit or a memo whose text is kept as bytes, one or two to a
 * character. Keys, typed text and pastes end in MoveCaret or ReplaceSelection, and each change of
 * the text goes through Replace, which keeps a memo's line starts in step. Snap and NextBoundary
 * keep the caret on character boundaries. Layout turns one line into glyph codes and positions;
 * scrolling, vertical moves and drawing share its result in scratch_, which the next call
 * overwrites. Picture renders again only when the version has moved on.
 */
#include "components/text_box.h"

#include <algorithm>

#include "components/coordinates.h"
#include "files/error.h"
#include "files/sjis_case.h"
#include "graphics/font_pixel_manager.h"
#include "platform/font_rasterizer.h"
#include "platform/key_table.h"

namespace kavo {
namespace {

constexpr int32_t kMarginX = 2;
constexpr int32_t kMarginY = 1;
constexpr int32_t kHighlight = 0xD77800;  // 0x00BBGGRR
constexpr int32_t kHighlightText = 0xFFFFFF;
constexpr int32_t kGrayText = 0x808080;
constexpr int32_t kScrollTrack = 0xF0F0F0;
constexpr int32_t kScrollThumb = 0xC0C0C0;

using platform::VK_BACK;
using platform::VK_DELETE;
using platform::VK_DOWN;
using platform::VK_END;
using platform::VK_HOME;
using platform::VK_LEFT;
using platform::VK_NEXT;
using platform::VK_PRIOR;
using platform::VK_RETURN;
using platform::VK_RIGHT;
using platform::VK_UP;

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

// The bytes of the character at `at`, the one rule of every walk of the box: a lead byte takes the byte
// after it as its trail unless the text ends there or that byte is a CR or LF (a line end is never half
// of a character, so a memo's lines and its characters agree); a memo's CR LF is one character.
size_t CharSize(std::string_view text, size_t at, bool multiLine) {
    // The last byte counts as one character even when it is a lead byte, so a walk never steps
    // past the end.
    if (at + 1 >= text.size()) return 1;
    if (IsLeadByte(text[at])) return IsLineBreak(text[at + 1]) ? 1 : 2;
    return multiLine && text[at] == '\r' && text[at + 1] == '\n' ? 2 : 1;
}

// The text cut to at most limit bytes, never inside a character.
std::string_view CutAtCharacter(std::string_view text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t end = 0;
    while (end < limit) {
        const size_t next = end + CharSize(text, end, false);
        if (next > limit) break;
        end = next;
    }
    return text.substr(0, end);
}

// A memo keeps CR LF line ends: a lone CR or LF becomes one. An edit keeps the first line only.
// A lead byte ending the inserted text is dropped.
std::string PrepareInsert(std::string_view text, bool multiLine) {
    // For a memo "a\nb\r\nc" becomes "a\r\nb\r\nc"; for an edit the result is "a".
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsLeadByte(c)) {
            if (CharSize(text, i, false) == 2) {
                out += c;
                out += text[++i];
                continue;
            }
            // A lead byte without its trail would take the next character's first byte as its own;
            // before a memo's line end it stays a character of its own.
            if (!multiLine || i + 1 == text.size()) break;
            out += c;
            continue;
        }
        if (c != '\r' && c != '\n') {
            out += c;
            continue;
        }
        if (!multiLine) break;
        // Steps over the LF of a pair, which would otherwise add a second line end.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out += "\r\n";
    }
    return out;
}

}  // namespace

TTextBox::TTextBox(ITextBoxOwner& owner, bool multiLine) : owner_(owner), multiLine_(multiLine) {}

void TTextBox::SetText(std::string_view text) {
    // Replace leaves the caret, anchor and scroll position alone; they may lie beyond the new
    // text, so they are all reset after it.
    Replace(0, text_.size(), text);
    caret_ = anchor_ = 0;
    topLine_ = 0;
    scrollX_ = 0;
    wantedX_ = -1;
}

void TTextBox::SetFontName(std::string_view name) {
    fontName_ = name;
    Changed();
}

void TTextBox::SetFontHeight(int32_t height) {
    fontHeight_ = height;
    Changed();
}

void TTextBox::SetFontStyle(uint8_t style) {
    fontStyle_ = style;
    Changed();
}

void TTextBox::SetFontColor(int32_t colour) {
    fontColor_ = colour;
    Changed();
}

void TTextBox::SetColor(int32_t colour) {
    color_ = colour;
    Changed();
}

void TTextBox::SetEnabled(bool value) {
    enabled_ = value;
    Changed();
}

void TTextBox::SetAlignment(uint8_t value) {
    alignment_ = value;
    Changed();
}

void TTextBox::SetBounds(const TRect& bounds) {
    if (bounds == bounds_) return;
    bounds_ = bounds;
    Changed();
}

void TTextBox::SetFocused(bool value) {
    if (focused_ == value) return;
    focused_ = value;
    // The composition is not yet part of text_, so losing the focus drops it without changing the
    // text.
    if (!value) composition_.clear();
    Changed();
}

// Expects from <= to <= the text's size and leaves the caret to the caller. The search begins
// after from, so a line start equal to from stays, and with it the 0 of the first line. In
// "ab\r\ncd", with starts 0 and 4, replacing bytes 1 to 4 by "x" drops the 4 and leaves "axcd" as
// one line.
void TTextBox::Replace(size_t from, size_t to, std::string_view insert) {
    text_.replace(from, to - from, insert);
    if (multiLine_) {
        // Starts inside the replaced part go, those after it move, the inserted line ends add theirs.
        auto first = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), from);
        auto last = std::upper_bound(first, lineStarts_.end(), to);
        first = lineStarts_.erase(first, last);
        // Signed, because the text may shrink: replacing 5 bytes by 2 moves the later starts by
        // -3.
        const ptrdiff_t delta = static_cast<ptrdiff_t>(insert.size()) - static_cast<ptrdiff_t>(to - from);
        for (auto it = first; it != lineStarts_.end(); ++it)
            *it = static_cast<size_t>(static_cast<ptrdiff_t>(*it) + delta);
        std::vector<size_t> added;
        for (size_t i = 0; i < insert.size(); ++i)
            if (insert[i] == '\n') added.push_back(from + i + 1);
        lineStarts_.insert(first, added.begin(), added.end());
    }
    Changed();
}

void TTextBox::ReplaceSelection(std::string_view insert) {
    const size_t from = GetSelStart(), to = from + GetSelLength();
    Replace(from, to, insert);
    // After a lone lead byte that ended the text the first inserted byte became its trail.
    caret_ = anchor_ = Snap(from + insert.size());
}

// With extend the anchor stays, so the selection reaches from it to the new caret. The offset must
// already be a character boundary; it is not snapped here.
void TTextBox::MoveCaret(size_t to, bool extend) {
    caret_ = to;
    if (!extend) anchor_ = to;
    Changed();
}

size_t TTextBox::LineOf(size_t offset) const {
    return static_cast<size_t>(std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset) -
                               lineStarts_.begin()) - 1;
}

size_t TTextBox::LineEnd(size_t line) const {
    if (line + 1 >= lineStarts_.size()) return text_.size();
    size_t end = lineStarts_[line + 1] - 1;
    // Starts are recorded after each LF, so the CR before it is taken off only if there is one.
    // The first test keeps a line that is nothing but its LF from looking at the byte before it.
    if (end > lineStarts_[line] && text_[end - 1] == '\r') --end;
    return end;
}

size_t TTextBox::NextBoundary(size_t offset) const {
    if (offset >= text_.size()) return text_.size();
    return offset + CharSize(text_, offset, multiLine_);
}

// Moves an offset back to the start of the character that holds it. The walk begins at the line's
// start, which is a boundary since a lead byte never pairs with a line end, and so need not read
// the whole memo. In a memo "ab\r\ncd" offset 3, between CR and LF, gives 2.
size_t TTextBox::Snap(size_t offset) const {
    offset = std::min(offset, text_.size());
    size_t at = lineStarts_[LineOf(offset)];
    // At the end of the text NextBoundary returns its own argument; the second test then ends the
    // loop.
    for (size_t next = NextBoundary(at); next <= offset && next != at; next = NextBoundary(at)) at = next;
    return at;
}

size_t TTextBox::PrevBoundary(size_t offset) const {
    if (offset == 0) return 0;
    // One byte back lies somewhere in the character before, and Snap finds its start; going back
    // by a fixed size would split a two-byte character or a CR LF.
    return Snap(offset - 1);
}

std::string TTextBox::FaceName() const {
    return fontName_.empty() ? GothicFace() : fontName_;
}

int32_t TTextBox::LineHeight() const {
    // Widened before the sign is turned, since the lowest 32-bit value has no positive
    // counterpart.
    const int32_t height = platform::BoundFontHeight(fontHeight_ < 0 ? -int64_t{fontHeight_} : fontHeight_);
    // The result is always above 0, which VisibleLines needs as it divides by it.
    return height > 0 ? height : 12;
}

int32_t TTextBox::TextAreaWidth() const {
    const int64_t width =
        int64_t{bounds_.Right} - bounds_.Left - 2 * kMarginX - (multiLine_ ? kScrollBarWidth : 0);
    return static_cast<int32_t>(std::max<int64_t>(width, 1));
}

size_t TTextBox::VisibleLines() const {
    const int64_t height = int64_t{bounds_.Bottom} - bounds_.Top - 2 * kMarginY;
    // A box 50 high with lines of 12 shows 48 / 12 = 4. At least 1 is returned, so scrolling and
    // paging have a line to work with even in a flat box.
    return static_cast<size_t>(std::max<int64_t>(height / LineHeight(), 1));
}

// Fills parallel arrays, one entry per character, then adds a closing entry to x and offsets, so
// x[i + 1] is valid for each code and the last x is the line's width. Composed characters all
// carry the caret's offset, as they have none in text_.
void TTextBox::Layout(size_t line, TLineLayout& layout, bool withComposition) {
    layout.codes.clear();
    layout.x.clear();
    layout.offsets.clear();
    layout.compositionFrom = layout.compositionTo = 0;
    TFontPixelManager& cache = FontPixelMan();
    const std::string face = FaceName();
    const int32_t height = LineHeight();
    const size_t start = lineStarts_[line], end = LineEnd(line);
    const bool composing = withComposition && focused_ && !composition_.empty() && LineOf(caret_) == line;
    int64_t x = 0;
    auto add = [&](std::string_view text, size_t at, size_t offset) {
        const auto lead = static_cast<uint8_t>(text[at]);
        // Two bytes are packed lead first: 0x82 0xA0 gives 0x82A0, while 0x82 standing alone gives
        // 0x8200.
        uint16_t code = lead;
        // A lead byte standing alone pairs with nothing.
        if (IsLeadByte(lead))
            code = static_cast<uint16_t>(
                lead << 8 | (CharSize(text, at, false) == 2 ? static_cast<uint8_t>(text[at + 1]) : 0));
        layout.codes.push_back(code);
        layout.x.push_back(ClampToInt32(x));
        layout.offsets.push_back(offset);
        x += cache.GetGlyph(code, face, height, fontStyle_).Advance();
    };
    // Runs once more at the line's end, so a composition is placed there too, even on an empty
    // line; the break then stops before the end is taken for a character.
    for (size_t at = start; at <= end; at = NextBoundary(at)) {
        if (composing && at == caret_) {
            layout.compositionFrom = layout.codes.size();
            for (size_t c = 0; c < composition_.size(); c += CharSize(composition_, c, false))
                add(composition_, c, caret_);
            layout.compositionTo = layout.codes.size();
        }
        if (at >= end) break;
        add(text_, at, at);
    }
    layout.x.push_back(ClampToInt32(x));
    layout.offsets.push_back(end);
}

int32_t TTextBox::AlignOffset(int32_t lineWidth) const {
    const int32_t room = TextAreaWidth() - lineWidth;
    if (room <= 0 || alignment_ == 0) return 0;
    // With 60 pixels of room, alignment 1 shifts the line by 60 to the right edge and any other
    // value but 0 by 30 to the middle.
    return alignment_ == 1 ? room : room / 2;
}

void TTextBox::ScrollToCaret() {
    const size_t line = LineOf(caret_);
    if (multiLine_) {
        const size_t shown = VisibleLines();
        if (line < topLine_) topLine_ = line;
        if (line >= topLine_ + shown) topLine_ = line - shown + 1;
    }
    Layout(line, scratch_, true);
    const int32_t width = scratch_.x.back();
    // A shifted line fits the area whole, so a scroll left over from a longer line must go.
    if (AlignOffset(width) > 0) {
        scrollX_ = 0;
        return;
    }
    const int32_t caretX = CaretX(scratch_);
    const int32_t area = TextAreaWidth();
    if (caretX < scrollX_) scrollX_ = caretX;
    // In an area 100 wide a caret at 130 gives a scroll of 31, which puts it in the last column,
    // 99.
    if (caretX > scrollX_ + area - 1) scrollX_ = caretX - area + 1;
}

// The layout must be that of the caret's line; for an earlier line the search could run past the
// last offset. While composing, the caret stands after the composed text.
int32_t TTextBox::CaretX(const TLineLayout& layout) const {
    if (layout.compositionTo > layout.compositionFrom) return layout.x[layout.compositionTo];
    const auto at = std::lower_bound(layout.offsets.begin(), layout.offsets.end(), caret_);
    return layout.x[static_cast<size_t>(at - layout.offsets.begin())];
}

// Takes x from the line's own start, without alignment or scroll, as CaretX gives it.
size_t TTextBox::OffsetAtX(size_t line, int32_t x) {
    Layout(line, scratch_, false);
    // The middle of a character decides: with edges at 0, 10 and 20, x 4 gives the first offset
    // and x 5 the second. Anything beyond the last middle gives the line's end.
    for (size_t i = 0; i + 1 < scratch_.x.size(); ++i)
        if (x < (int64_t{scratch_.x[i]} + scratch_.x[i + 1]) / 2) return scratch_.offsets[i];
    return scratch_.offsets.back();
}

void TTextBox::KeyDown(uint8_t key, bool shift, bool ctrl) {
    const size_t line = LineOf(caret_);
    const bool selected = GetSelLength() != 0;
    bool vertical = false;
    if (ctrl) {
        switch (key) {
            case 'A':
                anchor_ = 0;
                MoveCaret(text_.size(), true);
                break;
            case 'C':
            case 'X':
                if (selected && clipboardSet) clipboardSet(text_.substr(GetSelStart(), GetSelLength()));
                if (key == 'X' && selected && !readOnly_) ReplaceSelection({});
                break;
            case 'V':
                // Type does its own scrolling and resets wantedX_, hence the return instead of the
                // break.
                if (!readOnly_ && clipboardGet) Type(clipboardGet());
                return;
            case VK_HOME:
                MoveCaret(0, shift);
                break;
            case VK_END:
                MoveCaret(text_.size(), shift);
                break;
            default:
                return;
        }
        wantedX_ = -1;
        ScrollToCaret();
        return;
    }
    switch (key) {
        case VK_LEFT:
            // Without shift a selection collapses to its near edge and the caret does not step on
            // from there.
            MoveCaret(selected && !shift ? GetSelStart() : PrevBoundary(caret_), shift);
            break;
        case VK_RIGHT:
            MoveCaret(selected && !shift ? GetSelStart() + GetSelLength() : NextBoundary(caret_), shift);
            break;
        case VK_HOME:
            MoveCaret(lineStarts_[line], shift);
            break;
        case VK_END:
            MoveCaret(Snap(LineEnd(line)), shift);
            break;
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT: {
            if (!multiLine_) return;
            // Remembers the column of the first vertical move, so passing through a short line
            // does not lose it. Other handled keys set it back to -1.
            if (wantedX_ < 0) {
                Layout(line, scratch_, false);
                wantedX_ = CaretX(scratch_);
            }
            // A page is one line less than the box shows, so one line stays in view: 4 shown lines
            // move by 3.
            const size_t step = key == VK_UP || key == VK_DOWN ? 1 : std::max<size_t>(VisibleLines() - 1, 1);
            const size_t last = lineStarts_.size() - 1;
            const size_t target =
                key == VK_UP || key == VK_PRIOR ? (line > step ? line - step : 0) : std::min(line + step, last);
            MoveCaret(OffsetAtX(target, wantedX_), shift);
            vertical = true;
            break;
        }
        case VK_BACK:
            if (readOnly_) return;
            if (selected)
                ReplaceSelection({});
            else if (caret_ > 0) {
                // Selects the character before the caret and removes it as a selection, so a
                // memo's CR LF goes in one stroke.
                anchor_ = PrevBoundary(caret_);
                ReplaceSelection({});
            }
            break;
        case VK_DELETE:
            if (readOnly_) return;
            // At the end of the text the boundary is the caret itself, so the selection stays
            // empty and nothing is removed.
            if (!selected) anchor_ = NextBoundary(caret_);
            ReplaceSelection({});
            break;
        case VK_RETURN:
            if (!multiLine_ || readOnly_) return;
            ReplaceSelection("\r\n");
            break;
        default:
            return;
    }
    if (!vertical) wantedX_ = -1;
    ScrollToCaret();
}

void TTextBox::Type(std::string_view text) {
    if (readOnly_ || text.empty()) return;
    // The limit applies to the text before its line ends are made into CR LF, so a memo may
    // receive more bytes than kMaxPaste. If the cut parts a CR from its LF, the CR still becomes a
    // full line end.
    const std::string insert = PrepareInsert(CutAtCharacter(text, kMaxPaste), multiLine_);
    ReplaceSelection(insert);
    wantedX_ = -1;
    ScrollToCaret();
}

void TTextBox::Compose(std::string_view text) {
    // Empty text passes even when read-only, so a composition can still be cleared.
    if (readOnly_ && !text.empty()) return;
    composition_ = PrepareInsert(CutAtCharacter(text, 4096), false);
    Changed();
    ScrollToCaret();
}

TDIBX& TTextBox::Picture() {
    if (drawnVersion_ != version_) {
        drawnVersion_ = version_;
        Render();
    }
    return picture_;
}

// Gives the caret in the coordinates of bounds_, whereas Render works from the picture's own
// corner; the terms for alignment and scroll must match those in Render.
TRect TTextBox::CaretRect() {
    const size_t line = LineOf(caret_);
    Layout(line, scratch_, true);
    const int64_t x = int64_t{bounds_.Left} + kMarginX + AlignOffset(scratch_.x.back()) - scrollX_ + CaretX(scratch_);
    // A caret above the first shown line is put on row 0, as the unsigned difference would wrap.
    const int64_t row = line >= topLine_ ? static_cast<int64_t>(line - topLine_) : 0;
    const int64_t y = int64_t{bounds_.Top} + kMarginY + row * LineHeight();
    return ClampedBounds(x, y, 1, LineHeight());
}

void TTextBox::Render() {
    const int32_t width = std::max(bounds_.Right - bounds_.Left, 0);
    const int32_t height = std::max(bounds_.Bottom - bounds_.Top, 0);
    if (width == 0 || height == 0) {
        picture_.SetSize(0, 0, 32);
        return;
    }
    // The ink and mask surfaces are resized along with the picture, because glyphs, mask and
    // picture share the same coordinates.
    if (picture_.GetWidth() != width || picture_.GetHeight() != height || picture_.GetBitCount() != 32) {
        picture_.SetSize(width, height, 32);
        ink_.SetSize(width, height, 32);
        mask_.SetSize(width, height, 8);
    }
    picture_.Clear(static_cast<uint32_t>(picture_.ColorToPixel(color_)));
    mask_.Clear(0);
    const int32_t lineHeight = LineHeight();
    const int32_t areaRight = width - (multiLine_ ? kScrollBarWidth : 0) - kMarginX;
    const TRect area{kMarginX, 0, std::max(areaRight, kMarginX), height};
    const auto ink = static_cast<uint32_t>(picture_.ColorToPixel(enabled_ ? fontColor_ : kGrayText));
    const size_t selFrom = GetSelStart(), selTo = selFrom + GetSelLength();
    std::vector<TRect> selected;
    TRect caret;
    const size_t caretLine = LineOf(caret_);
    // One line more than fits whole, so a line cut by the lower edge is drawn too; the number of
    // lines bounds it.
    const size_t last = std::min(lineStarts_.size(), topLine_ + VisibleLines() + 1);
    try {
        TFontPixelManager& cache = FontPixelMan();
        cache.SetQuality(3);
        const std::string face = FaceName();
        for (size_t line = topLine_; line < last; ++line) {
            Layout(line, scratch_, true);
            const int64_t left = int64_t{kMarginX} + AlignOffset(scratch_.x.back()) - scrollX_;
            const int64_t top = kMarginY + static_cast<int64_t>(line - topLine_) * lineHeight;
            const size_t count = scratch_.codes.size();
            for (size_t i = 0; i < count; ++i) {
                const int64_t x = left + scratch_.x[i];
                const int32_t advance = scratch_.x[i + 1] - scratch_.x[i];
                if (x + advance <= area.Left || x >= area.Right) continue;
                const TRect cell = ClampedBounds(x, top, advance, lineHeight);
                const bool composed = i >= scratch_.compositionFrom && i < scratch_.compositionTo;
                // Composed characters are left out because they share the caret's offset, which
                // lies inside the selection when the caret is at its start. The cells are only
                // collected here, since the highlight must be filled before any text is put on the
                // picture.
                if (!composed && scratch_.offsets[i] >= selFrom && scratch_.offsets[i] < selTo)
                    selected.push_back(cell);
                TRect covered;
                cache.GetGlyph(scratch_.codes[i], face, lineHeight, fontStyle_)
                    .Draw(ink_, mask_, cell, 0, 0, i == 0, i + 1 == count, ink, 0, 0, covered);
            }
            if (scratch_.compositionTo > scratch_.compositionFrom)
                picture_.FillRect(ClampedBounds(left + scratch_.x[scratch_.compositionFrom], top + lineHeight - 1,
                                                int64_t{scratch_.x[scratch_.compositionTo]} -
                                                    scratch_.x[scratch_.compositionFrom],
                                                1),
                                  ink);
            if (line == caretLine && focused_ && enabled_) {
                caret = ClampedBounds(left + CaretX(scratch_), top, 1, lineHeight);
            }
        }
    } catch (const EKavoError&) {
        // A font without metrics shows the box without text.
    }
    // Glyphs reaching past the text area leave no ink there.
    mask_.FillRect({0, 0, area.Left, height}, 0);
    mask_.FillRect({area.Right, 0, width, height}, 0);
    const auto highlight = static_cast<uint32_t>(picture_.ColorToPixel(kHighlight));
    // The order matters from here: highlights first, then all text through the mask, then the
    // selected cells again in their own text colour. A fill after the text would cover it.
    for (const TRect& rect : selected) picture_.FillRect(rect, highlight);
    picture_.DrawMaskColor(0, 0, mask_, mask_.GetBoundsRect(), false, false, ink, 255);
    const auto highlightText = static_cast<uint32_t>(picture_.ColorToPixel(kHighlightText));
    for (const TRect& rect : selected)
        picture_.DrawMaskColor(rect.Left, rect.Top, mask_, rect, false, false, highlightText, 255);
    // The rectangle is still empty unless the caret's line was drawn with the box focused and
    // enabled.
    if (!RectIsEmpty(caret)) picture_.FillRect(caret, ink);
    if (multiLine_) {
        const int32_t barLeft = std::max(width - kScrollBarWidth, 0);
        picture_.FillRect({barLeft, 0, width, height}, static_cast<uint32_t>(picture_.ColorToPixel(kScrollTrack)));
        const size_t lines = lineStarts_.size(), shown = VisibleLines();
        if (lines > shown) {
            const int64_t thumbTop = static_cast<int64_t>(topLine_) * height / static_cast<int64_t>(lines);
            const int64_t thumbHeight =
                std::max<int64_t>(static_cast<int64_t>(shown) * height / static_cast<int64_t>(lines), 8);
            picture_.FillRect(ClampedBounds(barLeft + 2, thumbTop, kScrollBarWidth - 4, thumbHeight),
                              static_cast<uint32_t>(picture_.ColorToPixel(kScrollThumb)));
        }
    }
}

}  // namespace kavo
