/*
 * Rebuilds message text from its records into a box's document and pages. BuildPages works from
 * the lines and turns to BuildPagesFromPlain only when there are none. Both fetch the source text
 * through TextOf, copy its glyphs into the document, evaluate the variables and lay the result
 * out. A lone record that stands for a whole command becomes ordinary pages; otherwise the records
 * are stacked downwards on a single page.
 */
#include "components/kavo_new_mes_data.h"

#include <algorithm>

#include "components/mes_page_link.h"
#include "files/text_lines.h"

namespace kavo {

namespace {

using TPages = std::vector<std::unique_ptr<TWdPage>>;

// Appends the glyphs of a recorded range; the range is cut to the text.
void CopyRange(TQrWord& document, const TQrWord& text, int32_t start, int32_t end) {
    // A negative end is open, so only an end from 0 up can make the range empty: start 5 with end
    // 3 copies nothing.
    if (start >= text.GetPlaceCount() || (end >= 0 && end < start)) return;
    document.CopyGlyphs(text, std::max(start, 0), end);
}

// Evaluates the variables of the glyphs from first on and lays them out into fresh pages.
void LayOutFrom(TQrWord& document, int first, std::string_view variables, TPages& pages) {
    pages.clear();
    document.VariableValues() = SplitLines(variables);
    // Starts at first, so the glyphs of records already stacked are neither evaluated nor laid out
    // again.
    document.EvaluateVariables(first, -1);
    document.Layout(pages, first, -1);
}

}  // namespace

TQrWord* TKavoNewMesData::TextOf(const std::string& pageName, int32_t command, bool& pageGone) {
    // Told apart from a text that cannot be had: a missing page ends the stacking at that record,
    // while a missing text skips only the one record.
    pageGone = MesPageLink == nullptr || !MesPageLink->PageExists(pageName);
    return pageGone ? nullptr : cache_.GetDocument(pageName, command);
}

void TKavoNewMesData::BuildPages(TQrWord& document, TPages& pages, bool pack, int32_t firstLineOffset) {
    if (lines_.Count() == 0) {
        BuildPagesFromPlain(document, pages, pack);
        return;
    }
    document.Clear();
    bool gone = false;
    // Recorded history lines carry their pixel height, so a lone line with a total of 0 is taken
    // as a message command.
    if (lines_.Count() == 1 && lines_.TotalHeight() == 0) {
        // A message command's text, page by page.
        const TKavoHistData::TLine& line = lines_.Line(0);
        const TQrWord* text = TextOf(lines_.GetPageName(0), line.command, gone);
        if (text == nullptr) return;
        CopyRange(document, *text, line.start, line.end);
        document.VariableValues() = SplitLines(line.variables);
        document.EvaluateVariables(0, -1);
        document.Layout(pages, 0, -1);
        return;
    }
    // A window of history: the lines stacked on one page.
    pages.push_back(std::make_unique<TWdPage>(document));
    TWdPage& page = *pages.back();
    // The offset shifts the whole stack, since each line starts below the one before: from -20,
    // rows ending at 30 with spacing 10 put the next line at 40.
    int64_t y = firstLineOffset;
    TPages laidOut;
    for (int i = 0; i < lines_.Count(); ++i) {
        const TKavoHistData::TLine& line = lines_.Line(i);
        const TQrWord* text = TextOf(lines_.GetPageName(i), line.command, gone);
        if (gone) break;
        if (text == nullptr) continue;
        const int first = document.GetGlyphCount();
        CopyRange(document, *text, line.start, line.end);
        LayOutFrom(document, first, line.variables, laidOut);
        document.SetStyleBase(document.Styles().Count());
        // Only the first laid-out page is taken; a line that gives no rows leaves y where it is.
        if (!laidOut.empty() && laidOut.front()->GetChildCount() > 0)
            y = page.TakeRows(*laidOut.front(), y, y) + document.lineSpacing;
    }
}

void TKavoNewMesData::BuildPagesFromPlain(TQrWord& document, TPages& pages, bool pack) {
    document.Clear();
    // The document takes each entry's own size below, so the box's size is kept here and put back
    // at the end.
    const int32_t width = document.width;
    const int32_t height = document.height;
    bool gone = false;
    // On a lone entry a negative page index asks for all pages of the text; in a stack such an
    // entry is left out.
    if (plain_.Count() == 1 && plain_.Entry(0).pageIndex < 0) {
        const THistoryOldDataList::TEntry& entry = plain_.Entry(0);
        if (const TQrWord* text = TextOf(plain_.GetPageName(0), entry.command, gone)) {
            document.CopyGlyphs(*text, 0, -1);
            document.width = entry.width;
            document.height = entry.height;
            document.EvaluateVariables(0, -1);
            document.Layout(pages, 0, -1);
        }
    } else if (plain_.Count() > 0) {
        pages.push_back(std::make_unique<TWdPage>(document));
        TWdPage& page = *pages.back();
        int64_t y = 0;
        TPages laidOut;
        for (int i = 0; i < plain_.Count(); ++i) {
            const THistoryOldDataList::TEntry& entry = plain_.Entry(i);
            const TQrWord* text = TextOf(plain_.GetPageName(i), entry.command, gone);
            if (gone) break;
            if (text == nullptr) continue;
            const int first = document.GetGlyphCount();
            document.CopyGlyphs(*text, 0, -1);
            document.width = entry.width;
            document.height = entry.height;
            // The page index only has meaning at the recorded size, so the whole text is laid out
            // with it and the one page picked from the result.
            LayOutFrom(document, first, {}, laidOut);
            // A page the text no longer lays out to is left out.
            if (entry.pageIndex < 0 || entry.pageIndex >= static_cast<int>(laidOut.size())) continue;
            const int64_t bottom = page.TakeRows(*laidOut[static_cast<size_t>(entry.pageIndex)], y, y);
            // From y 0, with an entry height of 200, rows ending at 120 and spacing 10, the next
            // entry starts at 130 when packed, else at 200.
            y = pack ? bottom + document.lineSpacing : y + entry.height;
        }
    }
    document.width = width;
    document.height = height;
}

}  // namespace kavo
