// Breaking a range of the glyph list into rows and pages.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "graphics/line_break.h"
#include "graphics/qr_word.h"
#include "graphics/wd_clip_list.h"
#include "graphics/wd_text_glyphs.h"

namespace kavo {

namespace {

// A glyph of the range as layout reads it, gathered once so that breaking and placing walk a flat
// array instead of asking every glyph again. A run of plain characters is one entry for all of them.
struct TEntry {
    TWdGlyph* glyph = nullptr;
    // A run's characters (count of them), nullptr for any other glyph (count 1).
    const uint16_t* codes = nullptr;
    int32_t count = 1;
    // Of each character.
    int32_t width = 0;
    // -1: asked of the glyph once it stands in its row (a line break's height depends on its row).
    int32_t height = 0;
    // For a run, what all its characters share (the code aside).
    TBreakGlyph breaking;
    uint8_t kind = kGlyphKindNone;
    uint8_t align = kAlignNone;
    bool floating = false;
    bool pageBreak = false;
    // A character or an image: the glyphs that fix a row's alignment.
    bool real = false;
};

// A place in the range: an entry, and within a run the character.
struct TPos {
    int entry = 0;
    int32_t offset = 0;
    friend bool operator<(TPos a, TPos b) {
        return a.entry < b.entry || (a.entry == b.entry && a.offset < b.offset);
    }
    friend bool operator==(TPos a, TPos b) = default;
};

// The glyphs first .. last measured into entries as layout comes to them: a glyph is measured, broken,
// placed and arranged while it is still at hand. Characters of one style share a cell, worked out once
// for a stretch of them.
class TEntries {
public:
    TEntries(TQrWord& document, int first, int last, std::vector<TEntry>& store)
        : document_(document), first_(first), store_(store) {
        store_.clear();
        count_ = std::max(last - first + 1, 0);
        store_.reserve(static_cast<size_t>(count_));
    }

    int Count() const { return count_; }
    // The reference stays valid: the store never grows past the room made for every entry.
    const TEntry& operator[](int i) {
        if (i >= built_) MeasureTo(i);
        return store_[static_cast<size_t>(i)];
    }
    // Measures the glyphs no entry has reached yet.
    void MeasureRest() {
        if (count_ > 0) (*this)[count_ - 1];
    }

private:
    // Out of line, so that reading an entry measured already stays a load.
    [[gnu::noinline]] void MeasureTo(int i) {
        while (built_ <= i) {
            Measure(*document_.GetGlyph(first_ + built_));
            ++built_;
        }
    }
    void Measure(TWdGlyph& glyph);
    // The cell of the style, worked out again only when the style changes.
    const TCharCell& CellOf(const TDecorate* style, const TDecorateValues& values) {
        if (style == nullptr || style != cellStyle_) {
            cell_ = CharCell(values, document_);
            cellStyle_ = style;
        }
        return cell_;
    }

    TQrWord& document_;
    int first_;
    int count_;
    int built_ = 0;
    std::vector<TEntry>& store_;
    const TDecorate* cellStyle_ = nullptr;
    TCharCell cell_;
};

void TEntries::Measure(TWdGlyph& glyph) {
    // Filled where it stands: an entry built aside and copied in stalls on its own small stores.
    TEntry& e = store_.emplace_back();
    e.glyph = &glyph;
    e.kind = glyph.GetKind();
    if (e.kind == kGlyphKindChar || e.kind == kGlyphKindRun) {
        const bool run = e.kind == kGlyphKindRun;
        const TDecorate* style = run ? static_cast<TWdCharRun&>(glyph).Style() : static_cast<TWdChar&>(glyph).Style();
        const TDecorateValues& values =
            run ? static_cast<TWdCharRun&>(glyph).StyleValues() : static_cast<TWdChar&>(glyph).StyleValues();
        const TCharCell& cell = CellOf(style, values);
        glyph.SetWidth(cell.width);
        glyph.SetHeight(cell.height);
        e.width = cell.width;
        e.height = cell.height;
        e.breaking.noBreak = values.noBreak;
        e.breaking.character = true;
        if (!values.ruby.empty()) e.breaking.ruby = &values.ruby;
        e.real = true;
        if (run) {
            const std::vector<uint16_t>& codes = static_cast<TWdCharRun&>(glyph).Codes();
            static const uint16_t kNoCode = 0;
            e.codes = codes.empty() ? &kNoCode : codes.data();
            e.count = static_cast<int32_t>(codes.size());
        } else {
            e.breaking.code = glyph.GetCode();
            e.breaking.codeClass = CodeClass(e.breaking.code);
        }
        return;
    }
    glyph.Measure();
    e.width = glyph.GetWidth();
    e.height = e.kind == kGlyphKindReturn ? -1 : glyph.GetHeight();
    e.breaking = BreakGlyphOf(glyph);
    e.align = glyph.GetAlign();
    e.floating = e.kind == kGlyphKindImage && (e.align == kAlignLeft || e.align == kAlignRight);
    e.pageBreak = e.kind == kGlyphKindReturn && glyph.GetPageBreak() != 0;
    e.real = e.kind == kGlyphKindImage;
}

// The entries as the breaking rules walk them: one position per glyph, and per character of a run.
struct TEntrySequence {
    TEntries& entries;
    TBreakGlyph Glyph(TPos p) const {
        const TEntry& e = entries[p.entry];
        if (e.codes == nullptr) return e.breaking;
        TBreakGlyph b = e.breaking;
        b.code = e.codes[p.offset];
        b.codeClass = CodeClass(b.code);
        return b;
    }
    int32_t Width(TPos p) const { return entries[p.entry].width; }
    TPos After(TPos p) const {
        if (p.offset + 1 < entries[p.entry].count) return {p.entry, p.offset + 1};
        return {p.entry + 1, 0};
    }
    TRunCharacters Characters(TPos p, TPos last) const {
        const TEntry& e = entries[p.entry];
        if (e.codes == nullptr) return {};
        const bool toLast = last.entry == p.entry;
        const int32_t stop = toLast ? last.offset + 1 : e.count;
        return {e.codes + p.offset, stop - p.offset, e.width, e.breaking, toLast};
    }
    TPos Skip(TPos p, int32_t k) const {
        p.offset += k;
        return p.offset < entries[p.entry].count ? p : TPos{p.entry + 1, 0};
    }
};

// The words of the run that follow one another from its character from on while they fit in the room,
// as a row of the width would take them one by one; the width grows by theirs. Answers the character
// after the last taken.
int32_t TakeWords(const TRunCharacters& run, int32_t from, int64_t room, int32_t& width) {
    // Where no sum saturates (sizes are never negative), the words fit while their characters do.
    int64_t stop = -1;
    if (room == INT64_MAX && run.width >= 0)
        stop = INT64_MAX;
    else if (run.width > 0 && width > 0 && room <= INT32_MAX)
        stop = from + (room >= width ? static_cast<int32_t>(room - width) / run.width : 0);
    if (stop >= 0) {
        const int32_t taken = WordsInRunTo(run, from, stop);
        width = AddClamped(width, int64_t{run.width} * (taken - from));
        return taken;
    }
    int32_t taken = from;
    int32_t w = width;
    while (taken < run.count) {
        const int32_t n = WordInRun(run, taken);
        if (n == 0) break;
        const int64_t more = int64_t{run.width} * n;
        if (w != 0 && int64_t{w} + more > room) break;
        w = AddClamped(w, more);
        taken += n;
    }
    width = w;
    return taken;
}

// The state of one layout: the open page and row and where the next row starts.
class TLayoutRun {
public:
    TLayoutRun(TQrWord& document, std::vector<std::unique_ptr<TWdPage>>& pages, TEntries& entries)
        : document_(document), pages_(pages), floats_(document.width), entries_(entries) {}

    // Lays out the positions up to last.
    void Run(TPos last);

private:
    void OpenRow();
    // Closes the open row, and the page with it; the next row starts after extra.
    void CloseRow(int64_t extra);
    // A row is arranged once it is complete, while its glyphs are still at hand.
    void ArrangeRow();
    void DropRow();
    // The row holds nothing but its indent blank: nothing can be gained by closing it.
    bool RowIsEmpty() const { return row_->GetChildCount() <= (rowHasBlank_ ? 1 : 0); }
    // Whether a word of the width has room in the open row (an empty row takes any word).
    bool Fits(int32_t width) const {
        return row_->GetWidth() == 0 || document_.width == 0 || RowIsEmpty() ||
               int64_t{row_->GetWidth()} + width <= int64_t{row_->GetRightLimit()} - row_->GetLeftLimit();
    }
    void Place(const TEntry& entry, TPos at);
    // count characters of a run from at: the row's slice of the run grows, or a new one joins the row.
    void PlaceCharacters(const TEntry& entry, TPos at, int32_t count);
    void TakeSpan();

    TQrWord& document_;
    std::vector<std::unique_ptr<TWdPage>>& pages_;
    TWdClipList floats_;
    TEntries& entries_;
    TWdPage* page_ = nullptr;
    TWdRow* row_ = nullptr;
    int32_t y_ = 0;
    uint8_t alignment_ = kAlignLeft;
    int32_t indent_ = 0;
    // Of the open row: the place of its first glyph, the alignment and indent it began with, and
    // whether it holds a character or an image.
    TPos rowFirst_;
    // The last run that must stay on one line, and where it starts.
    std::pair<int32_t, TPos> word_;
    TPos wordAt_{-1, 0};
    bool rowStarted_ = false;
    bool rowHasBlank_ = false;
    bool rowHasReal_ = false;
    uint8_t rowAlignment_ = kAlignLeft;
    int32_t rowIndent_ = 0;
    std::vector<TRowChild> rowChildren_;
    // The row's last slice, which the run's next characters extend.
    TWdCharSlice* rowSlice_ = nullptr;
    // Room for the next row's glyphs: as many as the fullest row so far held.
    size_t rowCapacity_ = 0;
    TWdPage* lastPage_ = nullptr;
};

void TLayoutRun::OpenRow() {
    if (page_ == nullptr) {
        pages_.push_back(std::make_unique<TWdPage>(document_));
        page_ = pages_.back().get();
        // Room for as many rows as the page before held, in as much memory.
        if (lastPage_ != nullptr) page_->ReserveRowsAs(*lastPage_);
        lastPage_ = page_;
        y_ = 0;
        // Floats belong to the page they stand on.
        floats_.Clear();
    }
    row_ = &page_->AddRow();
    row_->Reserve(rowCapacity_);
    rowChildren_.clear();
    rowSlice_ = nullptr;
    row_->SetY(y_);
    row_->SetAlign(alignment_);
    row_->SetWidth(indent_);
    TakeSpan();
    rowStarted_ = false;
    rowAlignment_ = alignment_;
    rowIndent_ = indent_;
    rowHasBlank_ = indent_ > 0;
    rowHasReal_ = false;
    if (rowHasBlank_) {
        auto blank = std::make_unique<TWdSpace>(document_);
        blank->SetWidth(indent_);
        blank->SetParent(row_);
        row_->AddChild(blank.get());
        row_->AddOwned(std::move(blank));
        rowChildren_.push_back({indent_, 0, kAlignNone, false});
    }
}

void TLayoutRun::TakeSpan() {
    const TFreeSpan span = floats_.FreeSpan(y_);
    row_->SetLeftLimit(span.left);
    row_->SetRightLimit(span.right);
}

void TLayoutRun::CloseRow(int64_t extra) {
    y_ = AddClamped(AddClamped(y_, row_->GetHeight()), extra);
    ArrangeRow();
}

void TLayoutRun::ArrangeRow() {
    rowCapacity_ = std::max(rowCapacity_, static_cast<size_t>(row_->GetChildCount()));
    row_->Arrange(rowChildren_);
    row_ = nullptr;
}

void TLayoutRun::DropRow() {
    page_->DropLastRow();
    row_ = nullptr;
    page_ = nullptr;
}

void TLayoutRun::Place(const TEntry& entry, TPos at) {
    if (!rowStarted_) {
        rowFirst_ = at;
        rowStarted_ = true;
    }
    rowHasReal_ = rowHasReal_ || entry.real;
    rowSlice_ = nullptr;
    TWdGlyph& glyph = *entry.glyph;
    if (TWdGlyph* old = glyph.Parent(); old != nullptr && old != row_)
        if (auto* composite = dynamic_cast<TWdComposite*>(old)) composite->ForgetChild(&glyph);
    glyph.SetParent(row_);
    row_->Append(&glyph, entry.height, entry.align, entry.floating);
    rowChildren_.push_back(
        {entry.width, entry.height < 0 ? glyph.GetHeight() : entry.height, entry.align, entry.floating});
}

void TLayoutRun::PlaceCharacters(const TEntry& entry, TPos at, int32_t count) {
    if (!rowStarted_) {
        rowFirst_ = at;
        rowStarted_ = true;
    }
    rowHasReal_ = true;
    auto& run = static_cast<TWdCharRun&>(*entry.glyph);
    if (rowSlice_ != nullptr && &rowSlice_->Run() == &run && rowSlice_->First() + rowSlice_->Count() == at.offset) {
        rowSlice_->Extend(count);
        rowChildren_.back().width = rowSlice_->GetWidth();
        return;
    }
    TWdCharSlice& slice = page_->MakeSlice(run, at.offset, count);
    rowSlice_ = &slice;
    row_->Append(&slice, entry.height, kAlignNone, false);
    rowChildren_.push_back({slice.GetWidth(), entry.height, kAlignNone, false});
}

void TLayoutRun::Run(TPos last) {
    const bool pageBreak = document_.pageBreak != 0;
    const int64_t pageHeight = document_.height;
    const TEntrySequence sequence{entries_};
    TPos i;
    while (!(last < i)) {
        const TEntry& entry = entries_[i.entry];
        TWdGlyph& glyph = *entry.glyph;
        switch (entry.kind) {
            case kGlyphKindAlign:
                alignment_ = entry.align;
                if (row_ != nullptr && !rowHasReal_) row_->SetAlign(alignment_);
                ++i.entry;
                continue;
            case kGlyphKindIndent:
                if (row_ != nullptr) indent_ = row_->GetWidth();
                ++i.entry;
                continue;
            case kGlyphKindUndent:
                indent_ = 0;
                ++i.entry;
                continue;
            default:
                break;
        }
        // A run without characters takes no place.
        if (entry.codes != nullptr && entry.count == 0) {
            ++i.entry;
            continue;
        }
        if (row_ == nullptr) OpenRow();

        if (entry.floating) {
            if (!RowIsEmpty()) {
                CloseRow(0);
            } else if (pageBreak && page_->GetChildCount() > 1 && int64_t{entry.height} + y_ > pageHeight) {
                DropRow();
            } else {
                const TRect area = floats_.AddFloat(y_, entry.width, entry.height, entry.align == kAlignRight);
                Place(entry, i);
                glyph.SetX(area.Left);
                glyph.SetY(0);
                TakeSpan();
                ++i.entry;
            }
            continue;
        }

        // A row closed because the run did not fit asks for the same run at once.
        if (!(wordAt_ == i)) {
            word_ = WordRunOf(sequence, i, last);
            wordAt_ = i;
        }
        const auto [first, firstEnd] = word_;
        if (!Fits(first)) {
            CloseRow(document_.lineSpacing);
            continue;
        }
        // The words of a run that follow the first within it go on while they fit: placed in one go,
        // as the row would take them one by one (their height is the first's).
        TPos end = firstEnd;
        int32_t rowWidth = AddClamped(row_->GetWidth(), first);
        if (entry.codes != nullptr && end.entry == i.entry && end.offset > 0) {
            const int64_t room =
                document_.width == 0 ? INT64_MAX : int64_t{row_->GetRightLimit()} - row_->GetLeftLimit();
            const int32_t taken =
                TakeWords(sequence.Characters(i, last), end.offset - i.offset, room, rowWidth);
            end = sequence.Skip(i, taken);
        }
        bool moved = false;
        for (TPos p = i; p < end;) {
            const TEntry& placed = entries_[p.entry];
            if (placed.codes != nullptr) {
                // The run's characters of the word at once: a row takes them whole or moves whole.
                const int32_t stop = end.entry == p.entry ? end.offset : placed.count;
                PlaceCharacters(placed, p, stop - p.offset);
                p = stop < placed.count ? TPos{p.entry, stop} : TPos{p.entry + 1, 0};
            } else {
                Place(placed, p);
                p = {p.entry + 1, 0};
            }
            if (pageBreak && int64_t{row_->RowHeight()} + y_ > pageHeight && page_->GetChildCount() > 1) {
                // The row goes whole to a new page, laid out again as it began.
                i = rowFirst_;
                alignment_ = rowAlignment_;
                indent_ = rowIndent_;
                DropRow();
                moved = true;
                break;
            }
        }
        if (moved) continue;
        row_->SetWidth(rowWidth);
        const TEntry& closing = entries_[end.offset > 0 ? end.entry : end.entry - 1];
        if (closing.kind == kGlyphKindReturn) {
            CloseRow(document_.lineSpacing);
            if (closing.pageBreak) page_ = nullptr;
        }
        i = end;
    }
    if (row_ != nullptr) ArrangeRow();
}

}  // namespace

void TQrWord::Layout(std::vector<std::unique_ptr<TWdPage>>& pages, int first, int last) {
    const int count = GetGlyphCount();
    first = std::max(first, 0);
    // The glyph, and within a run the character, at text position last; from the place count on (every
    // character of a run counted as a glyph, as the position is) the last glyph.
    int lastGlyph = count - 1;
    int32_t lastOffset = -1;
    if (last >= 0 && last < GetPlaceCount()) {
        // Past the characters (inserted values count none): the last glyph.
        if (const int at = GlyphAtTextPos(last, &lastOffset); at >= 0)
            lastGlyph = at;
        else
            lastOffset = -1;
    }

    const size_t firstNew = pages.size();
    // Kept from layout to layout, so that its memory is not asked for and touched anew each time; a
    // large one is let go.
    thread_local std::vector<TEntry> store;
    TEntries entries(*this, first, lastGlyph, store);
    if (entries.Count() > 0) {
        if (lastOffset < 0) {
            const TWdGlyph& end = *glyphs_[static_cast<size_t>(lastGlyph)];
            lastOffset = end.GetKind() == kGlyphKindRun ? end.GetCharCount() - 1 : 0;
        }
        TLayoutRun(*this, pages, entries).Run({entries.Count() - 1, lastOffset});
    }
    // Every glyph of the range is measured, laid out or not.
    entries.MeasureRest();
    if (store.capacity() > 65536) std::vector<TEntry>().swap(store);

    // The rows were arranged as they were completed.
    int32_t widest = 0;
    for (size_t p = firstNew; p < pages.size(); ++p) {
        TWdPage& page = *pages[p];
        page.FitHeight();
        for (int r = 0; r < page.GetChildCount(); ++r)
            widest = std::max(widest, page.GetChild(r)->GetWidth());
    }
    if (width == 0) width = widest;
}

}  // namespace kavo
