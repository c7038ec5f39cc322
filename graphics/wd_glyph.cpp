/*
 * Keeps a tree of glyphs in which a page holds rows and rows hold glyphs. Child lists are plain
 * pointers, while ownership lies in owned_ or in the page's pools of rows and slices, so
 * destructors cut the links between parent and child before memory goes. A row gathers children
 * and widens its bands, then Arrange places them from scratch; the page arranges its rows and fits
 * its height to them. A page can also drop its newest row, or take over another page's rows along
 * with the memory they live in.
 */
#include "graphics/wd_glyph.h"

#include <algorithm>
#include <iterator>

#include "graphics/qr_word.h"
#include "graphics/wd_text_glyphs.h"

namespace kavo {

namespace {

// Floating images keep the place layout gave them and take no part in the row's bands.
bool IsFloat(const TWdGlyph& glyph) {
    if (glyph.GetKind() != kGlyphKindImage) return false;
    const uint8_t align = glyph.GetAlign();
    return align == kAlignLeft || align == kAlignRight;
}

}  // namespace

// A dying glyph takes itself off its parent's list so that no dangling pointer stays there. This
// needs parent_ to be either null or still alive, which is why parents clear the link when they go
// first.
TWdGlyph::~TWdGlyph() {
    if (auto* composite = dynamic_cast<TWdComposite*>(parent_)) composite->ForgetChild(this);
}

const std::string& TWdGlyph::EmptyText() {
    static const std::string empty;
    return empty;
}

TWdPage* TWdGlyph::GetPage() {
    return parent_ != nullptr ? parent_->GetPage() : nullptr;
}

// Positions are relative to the parent, so the sum runs up the tree until the page answers with
// the document's own position. With the document at 100, a row at 0 and a glyph at 30, the result
// is 130.
int32_t TWdGlyph::GetScreenX() const {
    return parent_ != nullptr ? parent_->GetScreenX() + x_ : x_;
}

int32_t TWdGlyph::GetScreenY() const {
    return parent_ != nullptr ? parent_->GetScreenY() + y_ : y_;
}

int32_t TWdGlyph::GetSurfaceX() const {
    return parent_ != nullptr ? parent_->GetSurfaceX() + x_ : x_;
}

int32_t TWdGlyph::GetSurfaceY() const {
    return parent_ != nullptr ? parent_->GetSurfaceY() + y_ : y_;
}

// Codes above 255 become two bytes, high byte first: 0x8140 gives 81 40. Smaller codes give one
// byte, and code 0 still gives a string of length one.
std::string TWdGlyph::GetText() const {
    const uint16_t code = GetCode();
    if (code > 255) return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    return std::string(1, static_cast<char>(code));
}

void TWdGlyph::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
}

void TWdGlyph::Invalidate() {
    document_->AddDirtyRect(Bounds(GetScreenX(), GetScreenY(), width_, height_));
}

void TWdGlyph::AssignGlyph(const TWdGlyph& source) {
    x_ = source.x_;
    y_ = source.y_;
    width_ = source.width_;
    height_ = source.height_;
}

// A glyph the document does not know (index -1) and the first one both have no predecessor. A
// return glyph ends the search too, so the walk stays within one line.
TWdGlyph* TWdGlyph::PrevGlyph() const {
    const int index = document_->IndexOfGlyph(this);
    if (index <= 0) return nullptr;
    TWdGlyph* previous = document_->GetGlyph(index - 1);
    return previous->GetKind() == kGlyphKindReturn ? nullptr : previous;
}

TWdGlyph* TWdGlyph::NextGlyph() const {
    if (GetKind() == kGlyphKindReturn) return nullptr;
    const int index = document_->IndexOfGlyph(this);
    return index < 0 ? nullptr : document_->GetGlyph(index + 1);
}

bool TWdGlyph::HasRealChild() const {
    for (int i = 0; i < GetChildCount(); ++i)
        if (dynamic_cast<const TWdReal*>(GetChild(i)) != nullptr) return true;
    return false;
}

// Links are cut before the owned glyphs are freed; otherwise each would call ForgetChild on this
// half-destroyed object. The second loop is needed because an owned glyph may no longer be in
// children_. A glyph that has moved to another parent keeps its link.
TWdComposite::~TWdComposite() {
    for (TWdGlyph* child : children_)
        if (child->parent_ == this) child->parent_ = nullptr;
    children_.clear();
    for (auto& glyph : owned_)
        if (glyph->parent_ == this) glyph->parent_ = nullptr;
    owned_.clear();
}

TWdGlyph* TWdComposite::GetChild(int index) const {
    return index >= 0 && index < GetChildCount() ? children_[static_cast<size_t>(index)] : nullptr;
}

std::string TWdComposite::GetText() const {
    std::string text;
    for (const TWdGlyph* child : children_)
        text += child->GetText();
    return text;
}

// Text is taken in order up to the first child with no alpha, so a visible child after a hidden
// one does not count.
std::string TWdComposite::GetShownText() const {
    std::string text;
    for (const TWdGlyph* child : children_) {
        if (child->GetAlpha() <= 0) break;
        text += child->GetShownText();
        // A slice of characters shown in part ends the text inside itself, as its characters would.
        if (child->GetKind() == kGlyphKindSlice) {
            const auto& slice = static_cast<const TWdCharSlice&>(*child);
            if (slice.ShownCount() < slice.Count()) break;
        }
    }
    return text;
}

int TWdComposite::IndexOfChild(const TWdGlyph* child) const {
    const auto it = std::find(children_.begin(), children_.end(), child);
    return it == children_.end() ? -1 : static_cast<int>(it - children_.begin());
}

void TWdComposite::AddOwned(std::unique_ptr<TWdGlyph> glyph) {
    owned_.push_back(std::move(glyph));
}

// Only unlinks the child: if owned_ holds it, it lives on until this composite is destroyed.
void TWdComposite::DeleteChild(int index) {
    if (index < 0 || index >= GetChildCount()) return;
    TWdGlyph* child = children_[static_cast<size_t>(index)];
    if (child->parent_ == this) child->parent_ = nullptr;
    children_.erase(children_.begin() + index);
}

void TWdComposite::ClearChildren() {
    for (TWdGlyph* child : children_)
        if (child->parent_ == this) child->parent_ = nullptr;
    children_.clear();
}

// Leaves the child's parent_ alone, as the caller is the child's own destructor.
void TWdComposite::ForgetChild(const TWdGlyph* child) {
    const auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) children_.erase(it);
}

void TWdComposite::SetAlphaAll(int32_t alpha) {
    for (TWdGlyph* child : children_)
        child->SetAlphaAll(alpha);
}

void TWdComposite::Hide() {
    for (TWdGlyph* child : children_)
        child->Hide();
}

void TWdComposite::ReleaseSurfaces() {
    for (TWdGlyph* child : children_)
        child->ReleaseSurfaces();
}

void TWdComposite::RestoreSurfaces() {
    for (TWdGlyph* child : children_)
        child->RestoreSurfaces();
}

TWdGlyph* TWdComposite::FirstTextGlyph() {
    for (TWdGlyph* child : children_)
        if (TWdGlyph* found = child->FirstTextGlyph()) return found;
    return nullptr;
}

TWdGlyph* TWdComposite::LastTextGlyph() {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        if (TWdGlyph* found = (*it)->LastTextGlyph()) return found;
    return nullptr;
}

void TWdComposite::CollectVariables(std::vector<std::string>& lines) const {
    for (const TWdGlyph* child : children_)
        child->CollectVariables(lines);
}

TWdRow::TWdRow(TQrWord& document, std::pmr::memory_resource* memory) : TWdComposite(document, memory) {}

TWdRow::~TWdRow() {
    // Its slices, which the page frees after its rows, find no row to leave.
    TWdComposite::ClearChildren();
}

// Does not set the child's parent. A float joins the list, but adds nothing to the row's extent.
void TWdRow::AddChild(TWdGlyph* child) {
    children_.push_back(child);
    if (!IsFloat(*child)) Widen(child->GetHeight(), child->GetAlign());
}

void TWdRow::WidenBands(int32_t h, uint8_t align) {
    switch (align) {
        case kAlignCenter: {
            // A centred child taller than the base spreads its excess over both bands, half each
            // and rounded up: height 25 on base 20 gives (5 + 1) / 2 = 3 above and 3 below. The
            // bands use the base known so far, and Arrange recomputes them once all children are
            // there.
            const int32_t band = AddClamped(AddClamped(h, -int64_t{base_}), 1) / 2;
            above_ = std::max(above_, band);
            below_ = std::max(below_, band);
            break;
        }
        case kAlignTop:
            below_ = std::max(below_, AddClamped(h, -int64_t{base_}));
            break;
        case kAlignBottom:
            above_ = std::max(above_, AddClamped(h, -int64_t{base_}));
            break;
        default:
            base_ = std::max(base_, h);
            break;
    }
    UpdateHeight();
}

void TWdRow::Arrange() {
    // Reused by all rows arranged on a thread to spare an allocation for each, so its contents
    // hold only until the next row is arranged.
    thread_local std::vector<TRowChild> measured;
    measured.clear();
    measured.reserve(children_.size());
    for (const TWdGlyph* child : children_)
        measured.push_back({child->GetWidth(), child->GetHeight(), child->GetAlign(), IsFloat(*child)});
    Arrange(measured);
}

void TWdRow::Arrange(const std::vector<TRowChild>& measured) {
    // Any alignment other than right or centre starts at the left limit. Centred, with limits 10
    // and 110 and width 60, the row starts at 10 + (100 - 60) / 2 = 30.
    int32_t start = leftLimit_;
    if (alignment_ == kAlignRight)
        start = AddClamped(rightLimit_, -int64_t{width_});
    else if (alignment_ == kAlignCenter)
        start = AddClamped(leftLimit_, (int64_t{rightLimit_} - leftLimit_ - width_) / 2);
    width_ = AddClamped(width_, start);

    const size_t count = std::min(measured.size(), children_.size());
    int32_t position = start;
    // The base must be final before the bands are measured, hence two passes: this one sets x and
    // finds the tallest ordinarily aligned child, the next measures the others against it.
    base_ = 0;
    for (size_t i = 0; i < count; ++i) {
        const TRowChild& c = measured[i];
        if (c.floating) continue;
        children_[i]->SetX(position);
        position = AddClamped(position, c.width);
        if (c.align != kAlignCenter && c.align != kAlignTop && c.align != kAlignBottom)
            base_ = std::max(base_, c.height);
    }
    above_ = 0;
    below_ = 0;
    for (size_t i = 0; i < count; ++i) {
        const TRowChild& c = measured[i];
        const int32_t rise = AddClamped(c.height, -int64_t{base_});
        switch (c.align) {
            case kAlignCenter:
                if (!c.floating) {
                    above_ = std::max(above_, AddClamped(rise, 1) / 2);
                    below_ = std::max(below_, AddClamped(rise, 1) / 2);
                }
                break;
            case kAlignTop:
                below_ = std::max(below_, rise);
                break;
            case kAlignBottom:
                above_ = std::max(above_, rise);
                break;
            default:
                break;
        }
    }
    UpdateHeight();
    // Vertical places need the final bands and height_, so they come last. On base 20, a centred
    // child of height 30 makes above_ 5 and lands at 5 + (20 - 30) / 2 = 0. Bottom-aligned
    // children share the last branch with ordinary ones, and stand on the lower edge of the base.
    for (size_t i = 0; i < count; ++i) {
        TWdGlyph* child = children_[i];
        const TRowChild& c = measured[i];
        const int32_t h = c.height;
        if (c.floating)
            child->SetY(0);
        else if (h == 0)
            child->SetY(above_);
        else if (c.align == kAlignCenter)
            child->SetY(AddClamped(above_, (int64_t{base_} - h) / 2));
        else if (c.align == kAlignTop)
            child->SetY(above_);
        else
            child->SetY(AddClamped(AddClamped(height_, -int64_t{below_}), -int64_t{h}));
    }
}

TWdPage::TWdPage(TQrWord& document) : TWdComposite(document) {}

TWdPage::~TWdPage() {
    // The rows go before the composite's own end: let them find no page to leave.
    TWdComposite::ClearChildren();
}

// The size counts only on the call that creates the memory; later calls return what exists. A
// reservation therefore has to come before the first row. Rows and slices draw from the same
// memory.
std::pmr::memory_resource& TWdPage::RowMemory(size_t bytes) {
    if (rowMemory_ == nullptr) {
        rowMemory_ = std::make_unique<TRowMemory>(bytes);
        rows_.SetMemory(rowMemory_.get());
        slices_.SetMemory(rowMemory_.get());
    }
    return *rowMemory_;
}

size_t TWdPage::RowBytes() const {
    return rowMemory_ != nullptr ? rowMemory_->Used() : 0;
}

size_t TWdPage::RowMemoryHeld() const {
    size_t held = rowMemory_ != nullptr ? rowMemory_->Held() : 0;
    for (const auto& memory : takenMemory_)
        held += memory->Held();
    return held;
}

void TWdPage::ReserveRowsAs(const TWdPage& page) {
    // And the row that finds no room and moves to the next page, made before it knows.
    const auto count = static_cast<size_t>(page.GetChildCount()) + 1;
    RowMemory(page.RowBytes());
    children_.reserve(children_.size() + count);
    rows_.Reserve(count);
    // slicesMade_ also counts slices that were dropped again, since DropLastRow does not lower it,
    // so the reservation covers the page's peak need.
    slices_.Reserve(page.slicesMade_);
}

TWdRow& TWdPage::AddRow() {
    std::pmr::memory_resource& memory = RowMemory();
    TWdRow& row = rows_.Emplace(Document(), &memory);
    row.SetParent(this);
    children_.push_back(&row);
    // Marks where the new row's slices begin, which lets DropLastRow remove exactly those. There
    // is one mark only, for the newest row.
    lastRowSlices_ = slices_.Size();
    return row;
}

// Needs a row made by AddRow, as the slice's parent is the last one in the pool. The slice is not
// put on that row's child list here.
TWdCharSlice& TWdPage::MakeSlice(TWdCharRun& run, int32_t first, int32_t count) {
    TWdCharSlice& slice = slices_.Emplace(run, first, count);
    slice.SetParent(&rows_.Back());
    ++slicesMade_;
    return slice;
}

void TWdPage::DropLastRow() {
    if (rows_.Size() == 0) return;
    TWdRow& row = rows_.Back();
    // Searched from the back, where the newest row normally is. A reverse iterator's base() points
    // one past its element, so std::next is needed to erase the row itself.
    const auto it = std::find(children_.rbegin(), children_.rend(), &row);
    if (it != children_.rend()) children_.erase(std::next(it).base());
    row.SetParent(nullptr);
    rows_.PopBack();
    while (slices_.Size() > lastRowSlices_)
        slices_.PopBack();
}

int32_t TWdPage::GetWidth() const {
    return Document().width;
}

int32_t TWdPage::GetScreenX() const {
    return Document().x;
}

int32_t TWdPage::GetScreenY() const {
    // Scrolling shifts the page only when the document has no page breaks.
    return Document().pageBreak != 0 ? Document().y : AddClamped(Document().y, -int64_t{scroll_});
}

// Moves all rows of source here, shifted by dy, and returns the bottom edge of the last one, or
// top if there were none. Rows in owned_ change hands one at a time, pooled ones by the splice
// below; children_ keeps the same pointers, so the splice must leave rows at their addresses.
int64_t TWdPage::TakeRows(TWdPage& source, int64_t dy, int64_t top) {
    int64_t bottom = top;
    for (TWdGlyph* row : source.children_) {
        row->SetY(AddClamped(row->Y(), dy));
        row->SetParent(this);
        children_.push_back(row);
        const auto it = std::find_if(source.owned_.begin(), source.owned_.end(),
                                     [&](const auto& owned) { return owned.get() == row; });
        if (it != source.owned_.end()) {
            owned_.push_back(std::move(*it));
            source.owned_.erase(it);
        }
        bottom = int64_t{row->Y()} + row->GetHeight();
        height_ = std::max(height_, AddClamped(bottom, 0));
    }
    source.children_.clear();
    slices_.Splice(source.slices_);
    rows_.Splice(source.rows_);
    // The slices taken over now lie below the mark, so dropping a row added later leaves them
    // alone.
    lastRowSlices_ = slices_.Size();
    // Their memory comes along; the source makes its own anew for any row it makes later.
    if (source.rowMemory_ != nullptr) takenMemory_.push_back(std::move(source.rowMemory_));
    // Memory that source had itself taken from other pages must come too, because rows just moved
    // may live in it.
    for (auto& memory : source.takenMemory_)
        takenMemory_.push_back(std::move(memory));
    source.takenMemory_.clear();
    return bottom;
}

// Rows go first because arranging can change their heights, which FitHeight then reads.
void TWdPage::Arrange() {
    for (TWdGlyph* row : children_)
        row->Arrange();
    FitHeight();
}

// The height is the lowest bottom edge, not the sum of the rows: rows at 0 with height 20 and at
// 15 with height 10 give 25. A page without rows gets 0.
void TWdPage::FitHeight() {
    height_ = 0;
    for (const TWdGlyph* row : children_)
        height_ = std::max(height_, AddClamped(row->Y(), row->GetHeight()));
}

}  // namespace kavo
