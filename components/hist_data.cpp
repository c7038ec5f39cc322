/*
 * Keeps history lines and page entries with their names run-length packed, and cuts a pixel window
 * out of a list of laid-out entries. An empty stored name stands for the nearest non-empty one
 * before it, so adding compares with the name in force and reading searches backwards. SelectLines
 * walks entries and then lines by their heights, and copies the covered lines through AddLine,
 * which packs their names anew for the target.
 */
#include "components/hist_data.h"

#include <algorithm>

#include "files/sjis_case.h"

namespace kavo {

namespace {

const std::string& NoName() {
    static const std::string empty;
    return empty;
}

// The last non-empty page name of the records at or before i.
template <typename Records>
const std::string& NameAtOrBefore(const Records& records, int i) {
    // An index of -1, which an empty list gives, skips the loop and yields the shared empty
    // string.
    for (; i >= 0; --i)
        if (!records[static_cast<size_t>(i)].pageName.empty())
            return records[static_cast<size_t>(i)].pageName;
    return NoName();
}

}  // namespace

void TKavoHistData::Clear() {
    lines_.clear();
    total_ = 0;
}

void TKavoHistData::AddLine(std::string_view pageName, int32_t command, int32_t start, int32_t end,
                            int32_t height, std::string_view variables) {
    TLine line;
    if (!SameTextCp932(pageName, NameAtOrBefore(lines_, Count() - 1))) line.pageName = pageName;
    line.command = command;
    line.start = start;
    line.end = end;
    line.height = height;
    line.variables = variables;
    lines_.push_back(std::move(line));
    total_ += height;
}

// An index past the end gives the name in force at the last line; a negative one gives the empty
// name.
const std::string& TKavoHistData::GetPageName(int i) const {
    return NameAtOrBefore(lines_, std::min(i, Count() - 1));
}

TKavoHistData& TKavoHistDataList::Add() {
    // Held by pointer, so the returned reference stays good while the vector grows, until that
    // entry is deleted.
    entries_.push_back(std::make_unique<TKavoHistData>());
    return *entries_.back();
}

void TKavoHistDataList::DeleteFirst() {
    // No name has to be handed on here: names are looked up within one entry's own lines.
    if (!entries_.empty()) entries_.erase(entries_.begin());
}

void TKavoHistDataList::Clear() {
    entries_.clear();
}

int64_t TKavoHistDataList::TotalHeight() const {
    int64_t total = 0;
    for (const auto& entry : entries_)
        total += entry->TotalHeight();
    return total;
}

void TKavoHistDataList::SelectLines(int64_t start, int64_t length, int32_t& offset,
                                    TKavoHistData& target) const {
    // Cleared before reading, so target must not be one of this list's own entries.
    target.Clear();
    offset = 0;
    const int count = Count();
    // The first entry that reaches below start.
    int first = 0;
    int64_t before = 0;  // the height of the entries above the one looked at
    // An entry ending exactly at start is skipped. With entries of 100 and 50 pixels and start
    // 120, the second is taken and before is 100.
    while (first < count && before + Entry(first).TotalHeight() <= start) {
        before += Entry(first).TotalHeight();
        ++first;
    }
    // A start at or below the end of the whole history leaves target empty and offset 0.
    if (first == count) return;
    const TKavoHistData& head = Entry(first);
    int line = 0;
    int64_t top = before;
    while (line < head.Count() - 1 && top + head.Line(line).height <= start) {
        top += head.Line(line).height;
        ++line;
    }
    // Continuing that example with lines of 25 pixels: the first line's top is 100, so offset is
    // -20.
    offset = Saturate32(top - start);

    // The entry that reaches the end of the window, or the last one.
    const int64_t end = start + length;
    int last = first;
    int64_t lastTop = before;
    while (lastTop + Entry(last).TotalHeight() < end && last + 1 < count) {
        lastTop += Entry(last).TotalHeight();
        ++last;
    }
    const TKavoHistData& tail = Entry(last);
    int lastLine = 0;
    int64_t bottom = lastTop + (tail.Count() > 0 ? tail.Line(0).height : 0);
    // With length 20 the window ends at 140: the first line's bottom, 125, falls short, so the
    // second is taken too and bottom becomes 150.
    while (lastLine < tail.Count() - 1 && bottom < end) {
        ++lastLine;
        bottom += tail.Line(lastLine).height;
    }
    // With length 0 and start on a line boundary the search for the end stops one line early; this
    // keeps the first line in.
    if (last == first) lastLine = std::max(lastLine, line);

    for (int e = first; e <= last; ++e) {
        const TKavoHistData& entry = Entry(e);
        const int from = e == first ? line : 0;
        const int to = e == last ? lastLine : entry.Count() - 1;
        for (int i = from; i <= to; ++i) {
            const TKavoHistData::TLine& l = entry.Line(i);
            // The name is resolved because the first line copied may have relied on a line that is
            // left out.
            target.AddLine(entry.GetPageName(i), l.command, l.start, l.end, l.height, l.variables);
        }
    }
}

const std::string& THistoryOldDataList::GetPageName(int i) const {
    return NameAtOrBefore(entries_, std::min(i, Count() - 1));
}

const std::string& THistoryOldDataList::LastName() const {
    return NameAtOrBefore(entries_, Count() - 1);
}

void THistoryOldDataList::Add(std::string_view pageName, int32_t command, int32_t pageIndex, int32_t width,
                              int32_t height) {
    TEntry entry;
    if (!SameTextCp932(pageName, LastName())) entry.pageName = pageName;
    entry.command = command;
    entry.pageIndex = pageIndex;
    entry.width = width;
    entry.height = height;
    entries_.push_back(std::move(entry));
}

void THistoryOldDataList::DeleteFirst() {
    if (entries_.empty()) return;
    // With names "A", "", "B", dropping the first entry leaves "A", "B"; without the move the
    // second would lose its page.
    if (entries_.size() > 1 && entries_[1].pageName.empty())
        entries_[1].pageName = std::move(entries_[0].pageName);
    entries_.erase(entries_.begin());
}

}  // namespace kavo
