// Breaking a range of the glyph list into rows and pages.
#include <algorithm>

#include "graphics/line_break.h"
#include "graphics/qr_word.h"
#include "graphics/wd_clip_list.h"
#include "graphics/wd_text_glyphs.h"

namespace kavo {

namespace {

bool IsFloatImage(const TWdGlyph& glyph) {
    return glyph.GetKind() == kGlyphKindImage &&
           (glyph.GetAlign() == kAlignLeft || glyph.GetAlign() == kAlignRight);
}

// The state of one layout: the open page and row and where the next row starts.
class TLayoutRun {
public:
    TLayoutRun(TQrWord& document, std::vector<std::unique_ptr<TWdPage>>& pages)
        : document_(document), pages_(pages), floats_(document.width) {}

    void Run(int first, int last);

private:
    void OpenRow();
    // Closes the open row, and the page with it; the next row starts after extra.
    void CloseRow(int64_t extra);
    void DropRow();
    // The row holds nothing but its indent blank: nothing can be gained by closing it.
    bool RowIsEmpty() const { return row_->GetChildCount() <= (rowHasBlank_ ? 1 : 0); }
    void Place(TWdGlyph& glyph, int index);
    void TakeSpan();

    TQrWord& document_;
    std::vector<std::unique_ptr<TWdPage>>& pages_;
    TWdClipList floats_;
    TWdPage* page_ = nullptr;
    TWdRow* row_ = nullptr;
    int32_t y_ = 0;
    uint8_t alignment_ = kAlignLeft;
    int32_t indent_ = 0;
    // Of the open row: the index of its first glyph, and the alignment and indent it began with.
    int rowFirst_ = -1;
    bool rowHasBlank_ = false;
    uint8_t rowAlignment_ = kAlignLeft;
    int32_t rowIndent_ = 0;
};

void TLayoutRun::OpenRow() {
    if (page_ == nullptr) {
        pages_.push_back(std::make_unique<TWdPage>(document_));
        page_ = pages_.back().get();
        y_ = 0;
        // Floats belong to the page they stand on.
        floats_.Clear();
    }
    auto row = std::make_unique<TWdRow>(document_);
    row_ = row.get();
    row_->SetParent(page_);
    row_->SetY(y_);
    row_->SetAlign(alignment_);
    row_->SetWidth(indent_);
    TakeSpan();
    rowFirst_ = -1;
    rowAlignment_ = alignment_;
    rowIndent_ = indent_;
    rowHasBlank_ = indent_ > 0;
    if (rowHasBlank_) {
        auto blank = std::make_unique<TWdSpace>(document_);
        blank->SetWidth(indent_);
        blank->SetParent(row_);
        row_->AddChild(blank.get());
        row_->AddOwned(std::move(blank));
    }
    page_->AddChild(row_);
    page_->AddOwned(std::move(row));
}

void TLayoutRun::TakeSpan() {
    const TFreeSpan span = floats_.FreeSpan(y_);
    row_->SetLeftLimit(span.left);
    row_->SetRightLimit(span.right);
}

void TLayoutRun::CloseRow(int64_t extra) {
    y_ = AddClamped(AddClamped(y_, row_->GetHeight()), extra);
    row_ = nullptr;
}

void TLayoutRun::DropRow() {
    page_->RemoveOwned(row_);
    row_ = nullptr;
    page_ = nullptr;
}

void TLayoutRun::Place(TWdGlyph& glyph, int index) {
    if (auto* old = dynamic_cast<TWdComposite*>(glyph.Parent()); old != nullptr && old != row_)
        old->ForgetChild(&glyph);
    glyph.SetParent(row_);
    row_->AddChild(&glyph);
    if (rowFirst_ < 0) rowFirst_ = index;
}

void TLayoutRun::Run(int first, int last) {
    const bool pageBreak = document_.pageBreak != 0;
    const int64_t pageHeight = document_.height;
    int i = first;
    while (i <= last) {
        TWdGlyph& glyph = *document_.GetGlyph(i);
        switch (glyph.GetKind()) {
            case kGlyphKindAlign:
                alignment_ = glyph.GetAlign();
                if (row_ != nullptr && !row_->HasRealChild()) row_->SetAlign(alignment_);
                ++i;
                continue;
            case kGlyphKindIndent:
                if (row_ != nullptr) indent_ = row_->GetWidth();
                ++i;
                continue;
            case kGlyphKindUndent:
                indent_ = 0;
                ++i;
                continue;
            default:
                break;
        }
        if (row_ == nullptr) OpenRow();

        if (IsFloatImage(glyph)) {
            if (!RowIsEmpty()) {
                CloseRow(0);
            } else if (pageBreak && page_->GetChildCount() > 1 &&
                       int64_t{glyph.GetHeight()} + y_ > pageHeight) {
                DropRow();
            } else {
                const TRect area = floats_.AddFloat(y_, glyph.GetWidth(), glyph.GetHeight(),
                                                    glyph.GetAlign() == kAlignRight);
                Place(glyph, i);
                glyph.SetX(area.Left);
                glyph.SetY(0);
                TakeSpan();
                ++i;
            }
            continue;
        }

        const TWordRun run = WordWidth(document_, i, last);
        if (row_->GetWidth() != 0 && document_.width != 0 && !RowIsEmpty() &&
            int64_t{row_->GetWidth()} + run.width > int64_t{row_->GetRightLimit()} - row_->GetLeftLimit()) {
            CloseRow(document_.lineSpacing);
            continue;
        }
        bool moved = false;
        for (int k = 0; k < run.count; ++k) {
            Place(*document_.GetGlyph(i + k), i + k);
            if (page_->GetChildCount() > 1 && pageBreak && int64_t{row_->GetHeight()} + y_ > pageHeight) {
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
        row_->SetWidth(AddClamped(row_->GetWidth(), run.width));
        const TWdGlyph& end = *document_.GetGlyph(i + run.count - 1);
        if (end.GetKind() == kGlyphKindReturn) {
            const bool newPage = end.GetPageBreak() != 0;
            CloseRow(document_.lineSpacing);
            if (newPage) page_ = nullptr;
        }
        i += run.count;
    }
}

}  // namespace

void TQrWord::Layout(std::vector<std::unique_ptr<TWdPage>>& pages, int first, int last) {
    const int count = GetGlyphCount();
    last = last < 0 || last >= count ? count - 1 : GlyphAtTextPos(last);
    first = std::max(first, 0);
    for (int i = first; i <= last; ++i)
        glyphs_[static_cast<size_t>(i)]->Measure();

    const size_t firstNew = pages.size();
    TLayoutRun(*this, pages).Run(first, last);

    int32_t widest = 0;
    for (size_t p = firstNew; p < pages.size(); ++p) {
        TWdPage& page = *pages[p];
        page.Arrange();
        for (int r = 0; r < page.GetChildCount(); ++r)
            widest = std::max(widest, page.GetChild(r)->GetWidth());
    }
    if (width == 0) width = widest;
}

}  // namespace kavo
