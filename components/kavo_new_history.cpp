/*
 * Turns the message pages a box has shown into records and hands a window of them back to a box.
 * SetPendingMessage stores what is on show, RecordHistory makes a record of it when the same box
 * reports, and ReplayHistory fills the box's message data. Records hold the page name, command and
 * text range, not the text itself. The layout document is shared between recordings: it keeps the
 * last command's text, and the cached page, command and serial say whether that text can be used
 * again.
 */
#include "components/kavo_new_history.h"

#include <algorithm>

#include "components/history_formats.h"
#include "components/kavo_mes.h"
#include "components/kavo_new_mes_data.h"
#include "components/mes_page_link.h"
#include "files/error.h"
#include "files/stream.h"
#include "files/text_lines.h"

namespace kavo {

TKavoNewHistory::TKavoNewHistory(TKavoHistoryFormat& format) : format_(format) {}

void TKavoNewHistory::SetPendingMessage(const TKavoMes& box, std::string_view pageName, int32_t command,
                                        int32_t start, int32_t end, int32_t pageIndex,
                                        std::string_view variables) {
    pendingBox_ = box.GetName();
    pendingPage_ = pageName;
    pendingCommand_ = command;
    pendingStart_ = start;
    pendingEnd_ = end;
    pendingVariables_ = variables;
    // Kept whatever the layout: a plain record never takes an earlier message's size or page.
    boxWidth_ = box.GetWidth();
    boxHeight_ = box.GetHeight();
    pageIndex_ = pageIndex;
    // Laid-out records keep pixel heights measured with the current layout, so the layout stays
    // fixed until they are gone. Plain records do not hold it back.
    if (entries_.Count() > 0) return;
    const auto& layout = format_.Layout;
    layout_.fontSize = layout[TKavoHistoryFormat::kFontHeight];
    layout_.borderWidth = layout[TKavoHistoryFormat::kFontBorder];
    layout_.shadowOffset = layout[TKavoHistoryFormat::kFontShadow];
    layout_.width = layout[TKavoHistoryFormat::kWidth];
    layout_.height = layout[TKavoHistoryFormat::kHeight];
    layout_.lineSpacing = layout[TKavoHistoryFormat::kLineSpace];
}

void TKavoNewHistory::RecordHistory(std::string_view boxName) {
    // Another box's report leaves the pending page waiting for its own box.
    if (pendingPage_.empty() || boxName != pendingBox_) return;
    if (HasLayout())
        RecordLaidOut();
    else
        RecordPlain();
}

bool TKavoNewHistory::HoldsText(uint64_t pageSerial) const {
    // Serial 0 marks a document that holds no usable text, so it matches no page.
    return cachedSerial_ != 0 && cachedSerial_ == pageSerial && cachedCommand_ == pendingCommand_ &&
           cachedPage_ == pendingPage_;
}

void TKavoNewHistory::RecordLaidOut() {
    const TMesPageLink* link = MesPageLink;
    if (link == nullptr || !link->PageExists(pendingPage_)) {
        DropPending();
        return;
    }
    std::unique_ptr<TMesPageTexts> temporary;
    const TMesPageTexts* page = link->LoadedPage(pendingPage_);
    if (page == nullptr) {
        // The temporary must live until the function returns, because page and text point into it.
        temporary = link->ReadPage(pendingPage_);
        page = temporary.get();
    }
    // A page that exists but cannot be read records nothing.
    if (page == nullptr) {
        DropPending();
        return;
    }
    const std::string* text = page->MessageText(pendingCommand_);
    if (text == nullptr) return;
    if (!HoldsText(page->PageSerial())) {
        // Marked as holding nothing before the load and given the serial only after it succeeded,
        // so a load that throws cannot leave half a text that a later call would reuse.
        cachedSerial_ = 0;
        layout_.Clear();
        try {
            TMemoryStream stream(*text);
            layout_.LoadFromStream(stream);
        } catch (const EKavoError&) {
            layout_.Clear();
            DropPending();
            return;
        }
        cachedPage_ = pendingPage_;
        cachedCommand_ = pendingCommand_;
        cachedSerial_ = page->PageSerial();
    }

    // Glyph indexes are text positions until the variables insert their values.
    const int count = layout_.GetGlyphCount();
    // A start outside the text is moved to its nearest end. A negative end becomes -1, an open
    // end.
    const int first = std::clamp(pendingStart_, 0, count);
    const int last = pendingEnd_ < 0 ? -1 : pendingEnd_;
    // Runs on every way out, exceptions included. The pages go first because they point into the
    // glyphs; then the inserted values are taken out, so that glyph indexes are text positions
    // again when the next page of the same command reuses the document.
    struct TReset {
        TKavoNewHistory& history;
        int first;
        ~TReset() {
            history.pages_.clear();
            history.layout_.ResetVariables(first, -1);
            history.layout_.VariableValues().clear();
        }
    } reset{*this, first};
    layout_.VariableValues() = SplitLines(pendingVariables_);
    // An end before the start lays out nothing: no line is added, and the pending page is still
    // dropped.
    if (last < 0 || last >= first) {
        layout_.EvaluateVariables(first, last);
        layout_.Layout(pages_, first, last);
    }
    for (const auto& laidOut : pages_) {
        // The height counts the line spacing below the page. With a layout height of 400 and a
        // last entry of 300, a page of 70 with spacing 10 joins that entry (380); a page of 95
        // would make 405 and opens a new one. A page taller than the whole height still gets an
        // entry.
        const int64_t h = int64_t{laidOut->GetHeight()} + layout_.lineSpacing;
        const int32_t a = layout_.FirstTextPos(*laidOut);
        const int32_t b = layout_.LastTextPos(*laidOut);
        const bool fits = entries_.Count() > 0 &&
                          int64_t{layout_.height} >= h + entries_.Entry(entries_.Count() - 1).TotalHeight();
        TKavoHistData& entry = fits ? entries_.Entry(entries_.Count() - 1) : entries_.Add();
        // The variables are stored with the line, so a replay shows the values of the time of
        // recording.
        entry.AddLine(pendingPage_, pendingCommand_, a, b, Saturate32(h), pendingVariables_);
    }
    DropOldest();
    DropPending();
}

void TKavoNewHistory::RecordPlain() {
    plain_.Add(pendingPage_, pendingCommand_, pageIndex_, boxWidth_, boxHeight_);
    DropOldest();
    DropPending();
}

void TKavoNewHistory::DropOldest() {
    // With a layout the limit counts entries, which may each hold several pages, not the pages
    // themselves.
    if (MaxCount <= 0) return;
    while (entries_.Count() > MaxCount)
        entries_.DeleteFirst();
    while (plain_.Count() > MaxCount)
        plain_.DeleteFirst();
}

void TKavoNewHistory::Clear() {
    pages_.clear();
    entries_.Clear();
    plain_.Clear();
    pendingPage_.clear();
    pendingVariables_.clear();
    // The layout document still holds its text, but without a serial the next recording loads it
    // afresh.
    cachedSerial_ = 0;
    cachedPage_.clear();
}

int64_t TKavoNewHistory::Count64() const {
    return HasLayout() ? entries_.TotalHeight() : plain_.Count();
}

int32_t TKavoNewHistory::GetCount() const {
    return Saturate32(Count64());
}

void TKavoNewHistory::ReplayHistory(int64_t start, int64_t count, TKavoMes& box) {
    box.SourceKind = TKavoMes::kFromHistory;
    TKavoNewMesData& data = *box.MesData;
    if (!HasLayout()) {
        // Lines left by a message command would win over the entries.
        data.ClearLines();
        data.ClearPlainEntries();
        const int64_t from = std::max<int64_t>(start, 0);
        // The end is taken from the unclipped start, so a window reaching before the first record
        // shrinks: start -2 with count 5 gives the entries 0 to 2.
        const int64_t to = std::min<int64_t>(start + count, plain_.Count());
        for (int64_t k = from; k < to; ++k) {
            const THistoryOldDataList::TEntry& entry = plain_.Entry(static_cast<int>(k));
            data.AddPlainEntry(plain_.GetPageName(static_cast<int>(k)), entry.command, entry.pageIndex,
                               entry.width, entry.height);
        }
        box.FirstLineOffset = 0;
    } else {
        int32_t offset = 0;
        entries_.SelectLines(start, count, offset, data.Lines());
        box.FirstLineOffset = offset;
    }
    // One play-start event, for the page shown.
    box.BeginText(false);
    box.PageIndex = -1;
    box.SetIndex(0);
}

}  // namespace kavo
