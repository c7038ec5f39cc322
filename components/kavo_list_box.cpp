/*
 * Draws a scrollable list of text lines inside a frame of nine image pieces and turns mouse and
 * keys into hovering, scrolling and selection. Each line is held twice, as a normal and a hover
 * label with the same index, beside a parallel array of check marks. Setters that affect the size
 * request a relayout, which Update carries out before the next animation step. Screen positions
 * are derived again from the current size, the piece sizes and topIndex_ at each use, so hit tests
 * and drawing must keep using the same sums. A press stores its kind in pressState_, which steers
 * moves, auto-repeat and release until the button comes up.
 */
#include "components/kavo_list_box.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "components/auto_repeat.h"
#include "components/coordinates.h"
#include "components/kavo_scene.h"
#include "components/kavo_screen.h"
#include "components/piece_blits.h"
#include "files/array_string.h"
#include "files/sjis_case.h"
#include "files/vr_file_manager.h"
#include "graphics/color.h"
#include "graphics/custom_dibx.h"
#include "graphics/vesk_collection.h"
#include "platform/key_table.h"
#include "script/param_store.h"
#include "script/run_state.h"

namespace kavo {
namespace {

// Pieces are numbered row by row through a grid of three by three: 0 to 2 on top, 3 to 5 in the
// middle, 6 to 8 at the bottom. The accessors use this check to ignore a bad number or answer it
// with an empty value.
bool ValidPiece(int piece) {
    return piece >= 0 && piece < 9;
}

// Stores a new value; false when it was already there.
template <typename T, typename V>
bool Change(T& field, const V& value) {
    // Callers repaint or lay out again on true, so setting the same value twice costs nothing.
    if (field == value) return false;
    field = static_cast<T>(value);
    return true;
}

// Control characters go from the front byte by byte and from the back character by character: the last
// character of a text ending in a lead byte and a control byte is a double-byte one and stays.
std::string TrimControls(std::string_view text) {
    size_t first = 0;
    while (first < text.size() && static_cast<uint8_t>(text[first]) < 32)
        ++first;
    text.remove_prefix(first);
    // The text ends with the last character that is not a single control byte. A byte below 32 is a
    // character of its own unless a lead byte stands before it: only then are the characters counted
    // from the start.
    size_t end = text.size();
    while (end > 0 && static_cast<uint8_t>(text[end - 1]) < 32 && (end < 2 || !IsLeadByte(text[end - 2])))
        --end;
    if (end > 0 && static_cast<uint8_t>(text[end - 1]) < 32) {
        // Counting from the start settles which bytes pair up. In 81 81 0A the first two bytes
        // form one character, so end stops at 2 and the line feed goes; in 41 81 0A the line feed
        // is the second half of a character, so end becomes 3 and it stays.
        end = 0;
        for (size_t p = 0; p < text.size();) {
            // A lead byte that is the very last byte has no partner and counts as a character of
            // one byte; the next line keeps it.
            const size_t size = IsLeadByte(text[p]) && p + 1 < text.size() ? 2 : 1;
            if (IsLeadByte(text[p]) || static_cast<uint8_t>(text[p]) >= 32) end = p + size;
            p += size;
        }
    }
    return std::string(text.substr(0, end));
}

// The pattern position at a band's start for an alignment: centred or right-aligned images start inside
// the image, so that the pattern is centred in or ends at the band.
int64_t AlignedPhase(uint8_t align, int64_t band, int64_t image, uint8_t center, uint8_t far) {
    if (align == center) return image >= band ? (band - image) / 2 : -((band % image) / 2);
    if (align == far) return image >= band ? band - image : -(band % image);
    // An alignment that is neither of the two starts the pattern at its first pixel.
    return 0;
}

}  // namespace

TKavoCustomListBox::TKavoCustomListBox(TKavoScene* owner) : TKavoControl(owner) {
    // -1 stands for no background: Draw skips the fill for it.
    SetColor(-1);
}

TKavoCustomListBox::~TKavoCustomListBox() {
    Invalidate();
}

// ---- items

void TKavoCustomListBox::SetText(std::string_view value) {
    // The label sets and checks_ are rebuilt together so that one index means the same line in all
    // three. Line breaks at the ends are trimmed away first, while blank lines inside stay items:
    // "a", two line feeds and "b" give three items. Every check mark starts cleared.
    Invalidate();
    normal_.Clear();
    hover_.Clear();
    text_ = TrimControls(value);
    checks_.clear();
    // CR and LF never occur as the second byte of a double-byte character.
    const std::string_view text = text_;
    size_t start = 0;
    auto addLine = [&](std::string_view line) {
        normal_.AddItem(line);
        hover_.AddItem(line);
        checks_.push_back(0);
    };
    // An empty text gives no items at all; without this test the final addLine would add one blank
    // item.
    if (!text.empty()) {
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\r' && text[i] != '\n') continue;
            addLine(text.substr(start, i - start));
            // CR LF is one break, so its LF is stepped over; otherwise each such pair would add an
            // empty item.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
        addLine(text.substr(start));
    }
    topIndex_ = 0;
    // The hovered item is kept while it still exists; one past the new items is no item.
    if (hovered_ >= GetCount()) hovered_ = -1;
    MarkRelayout();
}

std::string TKavoCustomListBox::ItemText(int32_t item) {
    const TQrLabelDIB* label = normal_.GetItem(item);
    return label ? label->GetText() : std::string();
}

// A number outside the list reads as unchecked.
bool TKavoCustomListBox::GetItemCheck(int item) const {
    return item >= 0 && static_cast<size_t>(item) < checks_.size() && checks_[static_cast<size_t>(item)] != 0;
}

void TKavoCustomListBox::SetItemCheck(int item, bool value) {
    if (item < 0 || static_cast<size_t>(item) >= checks_.size()) return;
    // A repaint is enough, because Relayout reserves the check column whether or not an item is
    // marked.
    if (Change(checks_[static_cast<size_t>(item)], value ? 1 : 0)) Invalidate();
}

// ---- style

void TKavoCustomListBox::LayoutChanged() {
    // The repaint is requested at the old size; measuring waits for Update, so several style
    // changes in a row need not each measure the text.
    Invalidate();
    MarkRelayout();
}

void TKavoCustomListBox::SetFontName(std::string_view value) {
    // Both label sets always get the same face here, so comparing one of them is enough.
    if (value == normal_.Face) return;
    normal_.Face = value;
    hover_.Face = value;
    LayoutChanged();
}

void TKavoCustomListBox::SetFontHeight(int32_t value) {
    if (value == normal_.Size) return;
    normal_.SetFontSize(value);
    hover_.SetFontSize(value);
    LayoutChanged();
}

void TKavoCustomListBox::SetFontStyle(FontStyleSet value) {
    if (Change(normal_.Style, FontStyleToInt(value))) LayoutChanged();
}

void TKavoCustomListBox::SetFontColor(int32_t value) {
    if (Change(normal_.Colour, value)) Invalidate();
}

void TKavoCustomListBox::SetLineSpace(int32_t value) {
    if (Change(lineSpace_, value)) LayoutChanged();
}

void TKavoCustomListBox::SetAntialias(bool value) {
    if (value == GetAntialias()) return;
    normal_.Quality = hover_.Quality = value ? 3 : 0;
    LayoutChanged();
}

void TKavoCustomListBox::SetAlpha(int32_t value) {
    if (value == alpha_) return;
    // Zero and below draws nothing of the list itself, 1 to 254 blends, 255 is opaque and higher
    // values add to the target. The labels carry their own copy, which has to stay equal to
    // alpha_.
    alpha_ = normal_.Opacity = hover_.Opacity = value;
    Invalidate();
}

void TKavoCustomListBox::SetMarginX(int32_t value) {
    if (Change(marginX_, value)) LayoutChanged();
}

void TKavoCustomListBox::SetMarginY(int32_t value) {
    if (Change(marginY_, value)) LayoutChanged();
}

void TKavoCustomListBox::SetRowCount(int32_t value) {
    if (Change(rowCount_, value)) LayoutChanged();
}

void TKavoCustomListBox::SetBorderWidth(int32_t value) {
    if (Change(borderWidth_, value)) LayoutChanged();
}

void TKavoCustomListBox::SetBorderColor(int32_t value) {
    // Relayout counts the border width whatever the colour is, so a colour of -1 hides the frame
    // but keeps its space.
    if (Change(borderColor_, value)) Invalidate();
}

void TKavoCustomListBox::SetHAlign(uint8_t value) {
    // The alignment moves the labels only within the text width Relayout has set, so no new layout
    // is needed.
    if (Change(hAlign_, value)) Invalidate();
}

void TKavoCustomListBox::SetFontBorder(int32_t value) {
    // The font border and shadow are part of the line height, unlike their colours, which need
    // just a repaint.
    if (Change(normal_.Border, value)) LayoutChanged();
}

void TKavoCustomListBox::SetFontShadow(int32_t value) {
    if (Change(normal_.Shadow, value)) LayoutChanged();
}

void TKavoCustomListBox::SetFontBorderColor(int32_t value) {
    if (Change(normal_.BorderColour, value)) Invalidate();
}

void TKavoCustomListBox::SetFontShadowColor(int32_t value) {
    if (Change(normal_.ShadowColour, value)) Invalidate();
}

void TKavoCustomListBox::SetFontHoverBorder(int32_t value) {
    if (Change(hover_.Border, value)) LayoutChanged();
}

void TKavoCustomListBox::SetFontHoverShadow(int32_t value) {
    if (Change(hover_.Shadow, value)) LayoutChanged();
}

void TKavoCustomListBox::SetFontHoverBorderColor(int32_t value) {
    if (Change(hover_.BorderColour, value)) Invalidate();
}

void TKavoCustomListBox::SetFontHoverShadowColor(int32_t value) {
    if (Change(hover_.ShadowColour, value)) Invalidate();
}

// ---- images

std::string TKavoCustomListBox::GetBorderSource(int piece) const {
    return ValidPiece(piece) ? pieceNames_[static_cast<size_t>(piece)] : std::string();
}

void TKavoCustomListBox::SetBorderSource(int piece, std::string_view name) {
    // The name is kept even when no such file exists, so the getter returns what was set; the
    // piece is then empty and takes no room.
    if (!ValidPiece(piece) || name == pieceNames_[static_cast<size_t>(piece)]) return;
    const size_t k = static_cast<size_t>(piece);
    pieceNames_[k] = name;
    TVrFileManager* files = VrFileManager();
    if (files && files->HasFile(name))
        pieces_[k].LoadImage(name, false);
    else
        pieces_[k].Clear();
    // The size is cleared first so that a piece without a usable image counts as zero in the
    // border sums. Frame 0 sets the size for the whole animation; later frames are tiled into the
    // same rectangle.
    pieceSizes_[k] = {};
    if (TKavoImageData* frame = pieces_[k].GetFrame(0))
        if (TCustomDIBX* surface = frame->GetSurface())
            pieceSizes_[k] = {surface->GetWidth(), surface->GetHeight()};
    MarkRelayout();
}

uint8_t TKavoCustomListBox::GetBorderHAlign(int piece) const {
    return ValidPiece(piece) ? pieceHAlign_[static_cast<size_t>(piece)] : 0;
}

void TKavoCustomListBox::SetBorderHAlign(int piece, uint8_t value) {
    // Alignment shifts the pattern inside the piece's rectangle, whose size stays as it is.
    if (ValidPiece(piece) && Change(pieceHAlign_[static_cast<size_t>(piece)], value)) Invalidate();
}

uint8_t TKavoCustomListBox::GetBorderVAlign(int piece) const {
    return ValidPiece(piece) ? pieceVAlign_[static_cast<size_t>(piece)] : 0;
}

void TKavoCustomListBox::SetBorderVAlign(int piece, uint8_t value) {
    if (ValidPiece(piece) && Change(pieceVAlign_[static_cast<size_t>(piece)], value)) Invalidate();
}

void TKavoCustomListBox::AcquireCellImage(TCachedImage& image, std::string& source, std::string_view name) {
    source = name;
    TVrFileManager* files = VrFileManager();
    if (!files || !files->HasFile(name)) return;
    image.Acquire(name);
    MarkRelayout();
}

void TKavoCustomListBox::SetScrollSource(std::string_view value) {
    if (value == scrollSource_) return;
    AcquireCellImage(scrollImage_, scrollSource_, value);
    // The image holds seven cells side by side: up button plain and pressed, down button plain and
    // pressed, track plain and pressed, and the thumb. An image 112 wide gives cells of 16; a
    // remainder of the division is not used.
    scrollCell_ = {scrollImage_.Width() / 7, scrollImage_.Height()};
}

void TKavoCustomListBox::SetCheckSource(std::string_view value) {
    if (value == checkSource_) return;
    AcquireCellImage(checkImage_, checkSource_, value);
    // Two cells side by side: the mark for a plain row, then the one for the hovered row.
    checkCell_ = {checkImage_.Width() / 2, checkImage_.Height()};
}

// ---- layout

int32_t TKavoCustomListBox::GetLeftBorder() const {
    // Each border is as thick as the largest piece along that side, so with left pieces 10, 6 and
    // 10 wide the border is 10. GetPieceRect places smaller pieces against the inner edge of it.
    return std::max({pieceSizes_[0].x, pieceSizes_[3].x, pieceSizes_[6].x});
}

int32_t TKavoCustomListBox::GetRightBorder() const {
    return std::max({pieceSizes_[2].x, pieceSizes_[5].x, pieceSizes_[8].x});
}

int32_t TKavoCustomListBox::GetTopBorder() const {
    return std::max({pieceSizes_[0].y, pieceSizes_[1].y, pieceSizes_[2].y});
}

int32_t TKavoCustomListBox::GetBottomBorder() const {
    return std::max({pieceSizes_[6].y, pieceSizes_[7].y, pieceSizes_[8].y});
}

int32_t TKavoCustomListBox::GetRowHeight() {
    // The first item stands for all rows, and the larger of its two labels counts, so a row keeps
    // its height when it becomes hovered. An empty list gives 0.
    int32_t height = 0;
    if (const TQrLabelDIB* label = normal_.GetItem(0)) height = label->GetHeight();
    if (const TQrLabelDIB* label = hover_.GetItem(0)) height = std::max(height, label->GetHeight());
    return height;
}

void TKavoCustomListBox::Relayout() {
    // Cleared before measuring, so a font that fails is not tried again at each Update but only
    // after the next request.
    relayoutPending_ = false;
    try {
        normal_.Measure();
        hover_.Measure();
    } catch (const std::exception&) {
        // A font without metrics: the size stays; the rows are drawn as the labels were measured last.
        return;
    }
    normal_.Invalidate();
    hover_.Invalidate();
    const int64_t border = borderWidth_;
    // For example, text 100 wide, border 1, side pieces of 8, margin 4, a scroll cell of 16 and a
    // check cell of 12 give 100 + 2 + 16 + 8 + 16 + 12 = 154. DrawRows takes the same parts away
    // again. The sums are 64-bit so that extreme settings are clamped at the end instead of
    // overflowing.
    const int64_t width = int64_t{std::max(normal_.GetMaxWidth(), hover_.GetMaxWidth())} + 2 * border +
                          GetLeftBorder() + GetRightBorder() + 2 * int64_t{marginX_} +
                          (HasScrollBar() ? scrollCell_.x : 0) + checkCell_.x;
    const int64_t rows = std::min(rowCount_, GetCount());
    // The line height comes from the font settings, taking the taller of the two styles: size 12
    // with border 1 and shadow 1 gives 15. Three such rows with a line space of 4 need 3 * 15 + 2
    // * 4 = 53 before borders and margins.
    const int64_t line = std::max(2 * int64_t{normal_.Border} + normal_.Size + normal_.Shadow,
                                  2 * int64_t{hover_.Border} + hover_.Size + hover_.Shadow);
    const int64_t height = rows * line + (rows - 1) * lineSpace_ + 2 * border + GetTopBorder() +
                           GetBottomBorder() + 2 * int64_t{marginY_};
    SetWidth(ClampToInt32(width));
    SetHeight(ClampToInt32(height));
}

TRect TKavoCustomListBox::GetPieceRect(int piece, const TRect& inner) const {
    // The inner rectangle is the control without its plain border. Corner and edge pieces lie
    // against the text area, so with a left border of 10 a piece 6 wide starts 4 inside; the
    // middle column and the middle row stretch between the borders.
    if (!ValidPiece(piece)) return {};
    const int64_t w = pieceSizes_[static_cast<size_t>(piece)].x;
    const int64_t h = pieceSizes_[static_cast<size_t>(piece)].y;
    const int64_t lb = GetLeftBorder(), rb = GetRightBorder(), tb = GetTopBorder(), bb = GetBottomBorder();
    const int column = piece % 3;
    const int row = piece / 3;
    int64_t left, right, top, bottom;
    if (column == 0) {
        left = inner.Left + lb - w;
        right = left + w;
    } else if (column == 1) {
        left = inner.Left + lb;
        right = inner.Right - rb;
    } else {
        left = inner.Right - rb;
        right = left + w;
    }
    if (row == 0) {
        top = inner.Top + tb - h;
        bottom = top + h;
    } else if (row == 1) {
        top = inner.Top + tb;
        bottom = inner.Bottom - bb;
    } else {
        // The bottom row vanishes while the top border does not fit.
        if (tb > int64_t{inner.Bottom} - inner.Top) return {};
        top = inner.Bottom - bb;
        bottom = top + h;
    }
    // Pieces are cut to the inner rectangle from above and below only. In a low control the result
    // can have no height, so whoever draws it has to test for an empty rectangle.
    top = std::max<int64_t>(top, inner.Top);
    bottom = std::min<int64_t>(bottom, inner.Bottom);
    return {ClampToInt32(left), ClampToInt32(top), ClampToInt32(right), ClampToInt32(bottom)};
}

void TKavoCustomListBox::SetTopIndex(int32_t value) {
    const int32_t top = ClampTopIndex(value);
    if (Change(topIndex_, top)) Invalidate();
}

int32_t TKavoCustomListBox::ClampTopIndex(int64_t value) const {
    // The last allowed top index fills the view exactly: 20 items in 5 rows allow 0 to 15. The
    // clamp is valid only while HasScrollBar means more items than rows, as its upper bound would
    // otherwise lie below zero.
    if (!HasScrollBar()) return 0;
    return ClampToInt32(std::clamp<int64_t>(value, 0, int64_t{GetCount()} - rowCount_));
}

void TKavoCustomListBox::SetPaused(bool value) {
    if (value == paused_) return;
    paused_ = value;
    TKavoScene* owner = GetOwner();
    if (!owner) return;
    TKavoControl* focused = owner->GetFocusedControl();
    const bool focusInside = focused && (focused == this || HasDescendant(focused));
    // Focus is given up in two cases: pausing while the focus is on the list or a descendant, and
    // resuming while nothing has it. Both ask the scene to search for a new control; a focus held
    // elsewhere is left alone.
    if ((value && focusInside) || (!value && !focused)) {
        owner->SetFocusedControl(nullptr);
        owner->SetFocusSearchPending(true);
    }
}

// ---- scroll bar geometry

bool TKavoCustomListBox::ScrollBarShown() const {
    // HasScrollBar alone does not suffice for drawing and hit tests: without a loaded image the
    // cell size is zero and there is nothing to show or press.
    return HasScrollBar() && scrollCell_.x > 0 && scrollCell_.y > 0;
}

int32_t TKavoCustomListBox::ScrollCellWidthIfShown() const {
    return HasScrollBar() ? scrollCell_.x : 0;
}

TKavoCustomListBox::TScrollGeometry TKavoCustomListBox::ScrollGeometry() const {
    TScrollGeometry g;
    if (!HasScrollBar()) return g;
    g.cellWidth = scrollCell_.x;
    g.cellHeight = scrollCell_.y;
    const int64_t border = borderWidth_;
    g.trackTop = int64_t{GetScreenTop()} + border + GetTopBorder() + g.cellHeight;
    // The travel is the way the thumb's top can move: the inner height less three cells, for the
    // two buttons and the thumb itself. A height of 200 with no borders and cells of 16 leaves
    // 152; in a very low control it can be zero or negative.
    g.travel = int64_t{GetHeight()} - 2 * border - GetTopBorder() - GetBottomBorder() - 3 * g.cellHeight;
    // With 20 items, 5 rows, top index 5 and a travel of 152 the thumb sits 152 * 5 / 15 = 50
    // below the track's top. The divisor is above zero only because HasScrollBar was tested first.
    g.thumbTop = g.trackTop + g.travel * topIndex_ / (int64_t{GetCount()} - rowCount_);
    g.columnLeft = int64_t{GetScreenLeft()} + GetWidth() - border - GetRightBorder() - g.cellWidth;
    return g;
}

int32_t TKavoCustomListBox::GetThumbTop() const {
    return HasScrollBar() ? ClampToInt32(ScrollGeometry().thumbTop) : 0;
}

bool TKavoCustomListBox::InScrollColumn(TPoint point) const {
    if (!ScrollBarShown()) return false;
    const TScrollGeometry g = ScrollGeometry();
    return point.x >= g.columnLeft && point.x < g.columnLeft + g.cellWidth;
}

bool TKavoCustomListBox::IsOverThumb(TPoint point) const {
    if (!InScrollColumn(point)) return false;
    const TScrollGeometry g = ScrollGeometry();
    return point.y >= g.thumbTop && point.y < g.thumbTop + g.cellHeight;
}

int TKavoCustomListBox::ButtonAt(TPoint point) const {
    // Gives -1 for the upper button, 1 for the lower and 0 for neither, the same signs as
    // TrackPartAt, so DoMouseHold can compare either result with one wanted direction.
    if (!InScrollColumn(point)) return 0;
    const int64_t ch = scrollCell_.y;
    const int64_t border = borderWidth_;
    const int64_t up = int64_t{GetScreenTop()} + border + GetTopBorder();
    if (point.y >= up && point.y < up + ch) return -1;
    const int64_t down = int64_t{GetScreenTop()} + GetHeight() - border - GetBottomBorder() - ch;
    if (point.y >= down && point.y < down + ch) return 1;
    return 0;
}

int TKavoCustomListBox::TrackPartAt(TPoint point) const {
    if (!InScrollColumn(point)) return 0;
    const TScrollGeometry g = ScrollGeometry();
    // The thumb itself belongs to neither part, so the answer changes as soon as the thumb moves
    // under the mouse.
    if (point.y >= g.trackTop && point.y < g.thumbTop) return -1;
    const int64_t bottom =
        int64_t{GetScreenTop()} + GetHeight() - int64_t{borderWidth_} - GetBottomBorder() - g.cellHeight;
    if (point.y >= g.thumbTop + g.cellHeight && point.y < bottom) return 1;
    return 0;
}

int32_t TKavoCustomListBox::TopIndexFromThumb(TPoint point) const {
    const TScrollGeometry g = ScrollGeometry();
    // Without travel the thumb has nowhere to go.
    if (g.travel <= 0) return topIndex_;
    const double range = static_cast<double>(int64_t{GetCount()} - rowCount_);
    // The inverse of ScrollGeometry: the grab offset and half a cell are taken off to find where
    // the thumb's top should be. With a travel of 152 and a range of 15, an offset of 60 gives
    // 5.92, rounded to top index 6.
    const double offset = static_cast<double>(int64_t{point.y} - grabOffset_ - g.trackTop - g.cellHeight / 2);
    const double top = std::clamp(offset / static_cast<double>(g.travel) * range, 0.0, range);
    return ClampTopIndex(static_cast<int64_t>(std::nearbyint(top)));
}

int32_t TKavoCustomListBox::ItemAt(TPoint point) {
    const int64_t lineSpace = lineSpace_;
    // The hit area reaches half a line space above the first row and below the last, but not
    // beyond the margin.
    const int64_t pad = std::min<int64_t>(lineSpace / 2, marginY_);
    const int64_t border = borderWidth_;
    const int64_t textTop = int64_t{GetScreenTop()} + border + GetTopBorder() + marginY_;
    const int64_t left = int64_t{GetScreenLeft()} + border + GetLeftBorder();
    const int64_t right =
        int64_t{GetScreenLeft()} + GetWidth() - border - GetRightBorder() - ScrollCellWidthIfShown();
    const int64_t bottom =
        int64_t{GetScreenTop()} + GetHeight() - border - GetBottomBorder() - marginY_ + pad;
    if (point.x < left || point.x >= right || point.y < textTop - pad || point.y >= bottom) return -1;
    // Rows start half a line space above their text; at most one row past the shown ones is counted.
    const int64_t first = textTop - lineSpace / 2;
    const int64_t step = int64_t{GetRowHeight()} + lineSpace;
    const int64_t limit = std::max<int64_t>(int64_t{rowCount_} + 1, 0);
    int64_t rows = 0;
    // With text from 100, rows 16 high and a line space of 4, rows start at 98 and repeat every
    // 20: y 117 counts one row and hits the top item, y 118 counts two and hits the next. A line
    // space negative enough to make the step zero or less cannot be divided by and takes the
    // limit.
    if (first <= point.y) rows = step > 0 ? std::min(limit, (point.y - first) / step + 1) : limit;
    const int64_t item = int64_t{topIndex_} - 1 + rows;
    // Below the last item (a Height set larger than the rows need) there is no item.
    return item >= 0 && item < GetCount() ? static_cast<int32_t>(item) : -1;
}

// ---- hover and selection

void TKavoCustomListBox::SetHovered(int32_t item) {
    // Only items are hovered.
    if (item < -1 || item >= GetCount()) item = -1;
    if (item == hovered_) return;
    // Going from one item straight to another fires the map-in event alone; map-out is fired when
    // no item is hovered any more. It must come before hovered_ changes, since its arguments are
    // the old item's text and number.
    if (item < 0) {
        TArrayString args;
        args.Add(ItemText(hovered_));
        args.Add(std::to_string(hovered_));
        FireEvent(onMapOut_, PR_ONMAPOUT, &args, true);
    }
    hovered_ = item;
    // A change of the hovered item drops the last selected index.
    index_ = -1;
    Invalidate();
    if (item >= 0) {
        TArrayString args;
        args.Add(ItemText(item));
        args.Add(std::to_string(item));
        FireEvent(onMapIn_, PR_ONMAPIN, &args, true);
    }
}

void TKavoCustomListBox::SelectHovered() {
    index_ = hovered_;
    const std::string text = ItemText(index_);
    // The selected text and index are stored before the event fires, so they are already in place
    // for its handler.
    if (ParamMan) {
        ParamMan->SetSelStr(text);
        ParamMan->SetSelIndex(index_);
    }
    TArrayString args;
    args.Add(text);
    args.Add(std::to_string(index_));
    FireEvent(onSelect_, PR_ONSELECT, &args, true);
}

// ---- mouse

TPoint TKavoCustomListBox::MousePos() const {
    TKavoScreen* base = GetOwnerBase();
    // Without a screen the mouse counts as being at 0, 0.
    return base ? base->GetMousePos() : TPoint{};
}

void TKavoCustomListBox::DoLBtnDown() {
    if (paused_) {
        TKavoControl::DoLBtnDown();
        return;
    }
    // The capture lets a drag of the thumb or a held button go on when the mouse leaves the list.
    if (TKavoScene* owner = GetOwner())
        if (TKavoScreen* base = owner->GetActiveBase()) base->CaptureButton(TMouseButton::Left);
    const TPoint mouse = MousePos();
    if (IsOverThumb(mouse)) {
        pressState_ = kPressThumb;
        // The distance from the thumb's middle is remembered so that the thumb does not jump at
        // the first move. Thumb top 66, cell 16 and mouse 70 give 70 - 74 = -4, and
        // TopIndexFromThumb gets 66 back from the same mouse position.
        grabOffset_ = ClampToInt32(int64_t{mouse.y} - (ScrollGeometry().thumbTop + scrollCell_.y / 2));
        return;
    }
    if (const int button = ButtonAt(mouse); button != 0) {
        pressState_ = button < 0 ? kPressUp : kPressDown;
    } else if (const int part = TrackPartAt(mouse); part != 0) {
        pressState_ = part < 0 ? kPressTrackAbove : kPressTrackBelow;
    } else {
        pressState_ = kPressRows;
        return;
    }
    // One step at the press, the next after the key-repeat delay.
    lastClock_ = GlobalClock.load(std::memory_order_relaxed);
    // A countdown of zero makes DoMouseHold step at once. It then sets the short repeat interval,
    // so the longer first delay has to be written after the call.
    repeatCountdown_ = 0;
    DoMouseHold();
    repeatCountdown_ = kAutoRepeatDelayMs;
}

void TKavoCustomListBox::DoMouseHold() {
    const bool buttons = pressState_ == kPressUp || pressState_ == kPressDown;
    const bool track = pressState_ == kPressTrackAbove || pressState_ == kPressTrackBelow;
    // Holding the thumb or a row repeats nothing.
    if (!buttons && !track) return;
    const TPoint mouse = MousePos();
    const int wanted = pressState_ == kPressUp || pressState_ == kPressTrackAbove ? -1 : 1;
    bool& inside = buttons ? buttonInside_ : trackInside_;
    const bool now = (buttons ? ButtonAt(mouse) : TrackPartAt(mouse)) == wanted;
    // Sliding off the pressed part shows it released and stops the stepping, but pressState_
    // stays, so coming back to it resumes.
    if (Change(inside, now)) Invalidate();
    // The clock wraps; the difference of two readings does not.
    const uint32_t clock = GlobalClock.load(std::memory_order_relaxed);
    const int64_t left = int64_t{repeatCountdown_} - static_cast<uint32_t>(clock - lastClock_);
    lastClock_ = clock;
    if (left > 0) {
        repeatCountdown_ = static_cast<int32_t>(left);
        return;
    }
    // The time by which this step is late is taken off the next wait: with an interval of 50, a
    // step 10 late waits 40. The countdown runs on outside the part too.
    repeatCountdown_ = ClampToInt32(left + kAutoRepeatIntervalMs);
    if (!inside) return;
    const int64_t top = topIndex_;
    const int64_t count = GetCount();
    switch (pressState_) {
        case kPressUp:
            if (top > 0) topIndex_ = ClampTopIndex(top - 1);
            break;
        case kPressDown:
            if (top + rowCount_ < count) topIndex_ = ClampTopIndex(top + 1);
            break;
        case kPressTrackAbove:
            // A press on the track moves a whole view of rows at a time and ends by itself: once
            // the thumb reaches the mouse, TrackPartAt no longer gives the wanted side.
            topIndex_ = ClampTopIndex(std::max<int64_t>(0, top - rowCount_));
            break;
        default:
            topIndex_ = ClampTopIndex(std::min(top + rowCount_, count - rowCount_));
            break;
    }
    Invalidate();
}

void TKavoCustomListBox::DoMouseMove() {
    if (pressState_ == kPressThumb) {
        SetTopIndex(TopIndexFromThumb(MousePos()));
        return;
    }
    // While a scroll button or the track is held, the rows under the mouse are not hovered.
    if (pressState_ != kPressNone && pressState_ != kPressRows) return;
    if (!paused_) SetHovered(ItemAt(MousePos()));
    TKavoControl::DoMouseMove();
}

void TKavoCustomListBox::DoLBtnUp() {
    // The selection happens at release and takes the item hovered then, which may differ from the
    // one pressed, as moves go on hovering during a press on the rows. A paused list never reaches
    // kPressRows, so it selects nothing.
    if (!IsClosing() && pressState_ == kPressRows && hovered_ >= 0) SelectHovered();
    pressState_ = kPressNone;
    buttonInside_ = trackInside_ = false;
    Invalidate();
}

void TKavoCustomListBox::DoMouseOut(TKavoObject* hit) {
    // A paused list, or one that ignores the mouse altogether, keeps its hovered item when the
    // mouse leaves.
    if (!paused_ && GetIgnoreMouse() != IM_ALL) SetHovered(-1);
    TKavoControl::DoMouseOut(hit);
}

// ---- keys

void TKavoCustomListBox::DoKeyRepeat() {
    TKavoScene* owner = GetOwner();
    const int64_t count = GetCount();
    // An empty list has no item to move to.
    if (owner && count > 0) {
        const int64_t hovered = hovered_;
        int64_t next = hovered;
        // One key is handled per call, with up tested first. When nothing is hovered, up and page
        // up start at the last item, down and page down at the first.
        if (owner->WasKeyRepeated(platform::VK_UP)) {
            if (hovered > 0)
                next = hovered - 1;
            else if (hovered < 0)
                next = count - 1;
        } else if (owner->WasKeyRepeated(platform::VK_DOWN)) {
            if (hovered < 0)
                next = 0;
            else if (hovered < count - 1)
                next = hovered + 1;
        } else if (owner->WasKeyRepeated(platform::VK_PRIOR)) {
            if (hovered > 0)
                next = std::max<int64_t>(0, hovered - rowCount_);
            else if (hovered < 0)
                next = count - 1;
        } else if (owner->WasKeyRepeated(platform::VK_NEXT)) {
            if (hovered < 0)
                next = 0;
            else if (hovered < count - 1)
                next = std::min(count - 1, hovered + rowCount_);
        }
        if (next != hovered) SetHovered(static_cast<int32_t>(std::clamp<int64_t>(next, -1, count - 1)));
        if (hovered_ != hovered) {
            // The view follows by the least amount: an item above it becomes the top row, one
            // below it the bottom row. Item 7 with 5 rows and top 0 gives top index 3, showing 3
            // to 7.
            if (hovered_ < topIndex_)
                SetTopIndex(hovered_);
            else if (int64_t{hovered_} >= int64_t{topIndex_} + rowCount_)
                SetTopIndex(ClampToInt32(int64_t{hovered_} - rowCount_ + 1));
        }
    }
    TKavoControl::DoKeyRepeat();
}

// ---- frame

bool TKavoCustomListBox::Update() {
    // The layout comes first so that the dirty rectangles of animated pieces fit the new size.
    if (relayoutPending_) Relayout();
    if (!GetAniPaused()) AnimatePieces();
    return false;
}

void TKavoCustomListBox::AnimatePieces() {
    TKavoScreen* base = GetOwnerBase();
    const int64_t border = borderWidth_;
    const TRect inner = ClampedBounds(int64_t{GetScreenLeft()} + border, int64_t{GetScreenTop()} + border,
                                      int64_t{GetWidth()} - 2 * border, int64_t{GetHeight()} - 2 * border);
    for (int piece = 0; piece < 9; ++piece)
        if (pieces_[static_cast<size_t>(piece)].Animate() && base)
            base->AddDirtyRect(GetPieceRect(piece, inner));
}

void TKavoCustomListBox::ReleaseSurfaces() {
    TKavoControl::ReleaseSurfaces();
    for (TKavoImageList& piece : pieces_)
        piece.ReleaseSurfaces();
}

void TKavoCustomListBox::RecreateSurfaces() {
    TKavoControl::RecreateSurfaces();
    for (TKavoImageList& piece : pieces_)
        piece.RecreateSurfaces();
    normal_.Invalidate();
    hover_.Invalidate();
}

uint32_t TKavoCustomListBox::PixelOf(TCustomDIBX& target, int32_t colour) const {
    // Added colours are scaled by the strength first.
    return static_cast<uint32_t>(
        target.ColorToPixel(alpha_ > 255 ? ScaleColor(colour, alpha_ - 256) : colour));
}

void TKavoCustomListBox::FillByOpacity(TCustomDIBX& target, const TRect& rect, int32_t colour) {
    const uint32_t pixel = PixelOf(target, colour);
    if (alpha_ > 255)
        target.FillRectAdd(rect, pixel);
    else if (alpha_ == 255)
        target.FillRect(rect, pixel);
    else
        target.FillRectAlpha(rect, pixel, alpha_);
}

void TKavoCustomListBox::Draw() {
    TCustomDIBX* target = GetTargetSurface();
    if (!target) return;
    const TRect outer = GetScreenRect();
    if (!RectsOverlap(outer, target->GetClipRect())) return;
    // The list draws nothing of itself here, but the base class still gets its turn.
    if (alpha_ <= 0 || GetWidth() <= 0 || GetHeight() <= 0) {
        TKavoControl::Draw();
        return;
    }
    // The label sets draw to the target stored here, so both need it before DrawRows runs.
    normal_.Target = target;
    hover_.Target = target;
    if (RectIsEmpty(outer)) return;
    const int64_t border = borderWidth_;
    const TRect inner = ClampedBounds(int64_t{outer.Left} + border, int64_t{outer.Top} + border,
                                      int64_t{outer.Right} - outer.Left - 2 * border,
                                      int64_t{outer.Bottom} - outer.Top - 2 * border);
    if (border > 0 && borderColor_ != -1 && border <= int64_t{outer.Bottom} - outer.Top) {
        const uint32_t pixel = PixelOf(*target, borderColor_);
        if (alpha_ > 255)
            target->FrameRectAdd(outer, borderWidth_, pixel);
        else if (alpha_ == 255)
            target->FrameRect(outer, borderWidth_, pixel);
        else
            target->FrameRectAlpha(outer, borderWidth_, pixel, alpha_);
        if (RectIsEmpty(inner)) return;
    }
    // From here on the order is back to front: fill, pieces, scroll bar, rows.
    if (GetColor() != -1 && !RectIsEmpty(inner)) FillByOpacity(*target, inner, GetColor());
    DrawPieces(*target, inner);
    if (menuState_ == 0) {
        DrawScrollBar(*target, inner);
        DrawRows(*target, inner);
    }
    TKavoControl::Draw();
}

void TKavoCustomListBox::DrawPieces(TCustomDIBX& target, const TRect& inner) {
    for (int piece = 0; piece < 9; ++piece) {
        const TKavoImageList& list = pieces_[static_cast<size_t>(piece)];
        // A negative frame index is drawn as the first frame.
        TKavoImageData* frame = list.GetFrame(std::max(list.FrameIndex, 0));
        if (!frame) continue;
        TRect rect = GetPieceRect(piece, inner);
        // The middle piece ends where the scroll bar begins, so that its image does not show
        // through a blended bar. When menuState_ is not zero no bar is drawn and the piece keeps
        // its full width.
        if (piece == 4 && menuState_ == 0 && HasScrollBar())
            rect.Right = ClampToInt32(int64_t{rect.Right} - scrollCell_.x);
        TCustomDIBX* surface = frame->GetSurface();
        // Besides skipping what cannot be seen, this keeps the remainders below from dividing by
        // zero.
        if (RectIsEmpty(rect) || !surface || surface->GetWidth() <= 0 || surface->GetHeight() <= 0) continue;
        const int64_t iw = surface->GetWidth(), ih = surface->GetHeight();
        int64_t ox = 0, oy = 0;
        // Alignment counts only along a direction in which the piece stretches: across for the
        // middle column, down for the middle row. Corners always start at their first pixel.
        if (piece == 1 || piece == 4 || piece == 7)
            ox = AlignedPhase(pieceHAlign_[static_cast<size_t>(piece)], int64_t{rect.Right} - rect.Left, iw,
                              HA_CENTER, HA_RIGHT);
        if (piece == 3 || piece == 4 || piece == 5)
            oy = AlignedPhase(pieceVAlign_[static_cast<size_t>(piece)], int64_t{rect.Bottom} - rect.Top, ih,
                              VA_CENTER, VA_BOTTOM);
        frame->TileRect(target, rect, static_cast<int32_t>(ox % iw), static_cast<int32_t>(oy % ih), alpha_);
    }
}

void TKavoCustomListBox::DrawScrollBar(TCustomDIBX& target, const TRect& inner) {
    const TVeskItemFrame* frame = scrollImage_.Frame();
    if (!ScrollBarShown() || !frame) return;
    const int64_t cw = scrollCell_.x, ch = scrollCell_.y;
    const int64_t x = int64_t{inner.Right} - GetRightBorder() - cw;
    const int64_t upTop = int64_t{inner.Top} + GetTopBorder();
    const int64_t downTop = int64_t{inner.Bottom} - GetBottomBorder() - ch;
    const int64_t thumbTop = ScrollGeometry().thumbTop;
    auto cell = [&](int k) { return ClampedBounds(k * cw, 0, cw, ch); };
    auto pressed = [&](int32_t state, bool inside) { return pressState_ == state && inside; };
    auto tile = [&](int64_t top, int64_t bottom, int k, int32_t phaseY) {
        const TRect dest = ClampedBounds(x, top, cw, bottom - top);
        // A part without height is left out, such as the upper track while the thumb is at the
        // top.
        if (!RectIsEmpty(dest)) TilePiece(*frame, target, dest, cell(k), 0, phaseY, false, false, alpha_);
    };
    tile(upTop, upTop + ch, pressed(kPressUp, buttonInside_) ? 1 : 0, 0);
    tile(downTop, downTop + ch, pressed(kPressDown, buttonInside_) ? 3 : 2, 0);
    tile(upTop + ch, thumbTop, pressed(kPressTrackAbove, trackInside_) ? 5 : 4, 0);
    // Blended and added tracks without a mask continue the upper track's pattern below the thumb.
    const int64_t lowerTop = thumbTop + ch;
    int32_t phase = 0;
    // With a track starting at 16, the lower part at 82 and cells of 16, the distance of 66 leaves
    // 2 and the phase is -2.
    if (!frame->Mask && alpha_ != 255) phase = -static_cast<int32_t>((lowerTop - (upTop + ch)) % ch);
    tile(lowerTop, downTop, pressed(kPressTrackBelow, trackInside_) ? 5 : 4, phase);
    tile(thumbTop, thumbTop + ch, 6, 0);
}

void TKavoCustomListBox::DrawRows(TCustomDIBX& target, const TRect& inner) {
    const int64_t checkWidth = checkCell_.x;
    // The check column is kept free before the text of every row, marked or not, so the texts line
    // up.
    const int64_t x0 = int64_t{inner.Left} + GetLeftBorder() + marginX_ + checkWidth;
    int64_t y = int64_t{inner.Top} + GetTopBorder() + marginY_;
    // With the example in Relayout the inner area runs from 1 to 153, text starts at 1 + 8 + 4 +
    // 12 = 25, and 153 - 8 - 4 - 25 - 16 = 100 is left, the widest label.
    const int64_t textWidth =
        int64_t{inner.Right} - GetRightBorder() - marginX_ - x0 - ScrollCellWidthIfShown();
    const int64_t rowHeight = GetRowHeight();
    const int64_t step = rowHeight + lineSpace_;
    const int64_t pad = std::min<int64_t>(lineSpace_ / 2, marginY_);
    // A negative line space makes the pad negative as well; the clip tests must still cover the
    // whole text, so they reach out by zero at least.
    const int64_t reach = std::max<int64_t>(pad, 0);
    const int32_t hoverColour = GetHoverColor();
    const TVeskItemFrame* check = checkImage_.Frame();
    const TRect clip = target.GetClipRect();
    const int64_t count = GetCount();
    for (int64_t k = 0, a = topIndex_; k < rowCount_ && a < count; ++k, ++a, y += step) {
        // Rows wholly outside the clip are passed over: a long list renders only what is seen.
        if (step > 0 && y - reach >= clip.Bottom) break;
        // Passing over a row still advances y, as the step is in the loop header.
        if (y + rowHeight + reach <= clip.Top || a < 0) continue;
        const bool hovered = a == hovered_;
        if (hovered && hoverColour != -1) {
            // The band covers margins, check column and text less one pixel on either side. Above
            // and below it takes at most half the line space, so that it does not cover the
            // neighbouring rows.
            const TRect band =
                ClampedBounds(int64_t{inner.Left} + GetLeftBorder() + 1, y - pad,
                              2 * int64_t{marginX_} + textWidth + checkWidth - 2, rowHeight + 2 * pad);
            if (!RectIsEmpty(band)) FillByOpacity(target, band, hoverColour);
        }
        TQrLabelDIB* label = (hovered ? hover_ : normal_).GetItem(static_cast<int>(a));
        if (label) {
            int64_t x = x0;
            if (hAlign_ == HA_CENTER)
                x = x0 + (textWidth - label->GetWidth()) / 2;
            else if (hAlign_ == HA_RIGHT)
                x = x0 + textWidth - label->GetWidth();
            try {
                label->DrawTo(ClampToInt32(x), ClampToInt32(y));
            } catch (const std::exception&) {
                // A line that cannot be rendered (too long for a surface) is left out.
            }
        }
        if (check && GetItemCheck(static_cast<int>(a))) {
            // The hovered row takes the second cell. The mark is centred on the row's height and
            // stays in its column whatever the text alignment is.
            const TRect cell = ClampedBounds(hovered ? checkWidth : 0, 0, checkWidth, checkCell_.y);
            DrawPiece(*check, target, ClampToInt32(x0 - checkWidth),
                      ClampToInt32(y + (rowHeight - checkCell_.y) / 2), cell, false, false, alpha_);
        }
    }
}

}  // namespace kavo
