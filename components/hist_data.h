#pragma once
// The records of the message history. None holds text: each points back to a message command of a
// script page (page name and command index) with the range of its text that was shown and the values
// its variables had then. A page name is stored only where it differs from the one before it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kavo {

// Clamps a 64-bit sum into an int32.
inline int32_t Saturate32(int64_t value) {
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

// Lines of text ranges: a laid-out history entry (lines that together fit the history box), or the text
// source of a message box.
class TKavoHistData {
public:
    struct TLine {
        std::string pageName;  // empty: the last name before it
        int32_t command = 0;
        int32_t start = 0;
        int32_t end = -1;  // -1: to the end of the text
        int32_t height = 0;
        std::string variables;  // NAME=value lines
    };

    void Clear();
    void AddLine(std::string_view pageName, int32_t command, int32_t start, int32_t end, int32_t height,
                 std::string_view variables);
    int Count() const { return static_cast<int>(lines_.size()); }
    const TLine& Line(int i) const { return lines_[static_cast<size_t>(i)]; }
    // The last non-empty name at or before line i.
    const std::string& GetPageName(int i) const;
    int64_t TotalHeight() const { return total_; }

private:
    std::vector<TLine> lines_;
    int64_t total_ = 0;
};

class TKavoHistDataList {
public:
    int Count() const { return static_cast<int>(entries_.size()); }
    TKavoHistData& Entry(int i) const { return *entries_[static_cast<size_t>(i)]; }
    TKavoHistData& Add();
    void DeleteFirst();
    void Clear();
    // The sum of the entries' heights.
    int64_t TotalHeight() const;
    // Replaces target's lines by those covering the pixel window [start, start + length), names
    // resolved; offset is the top of the first line taken minus start (0 or less).
    void SelectLines(int64_t start, int64_t length, int32_t& offset, TKavoHistData& target) const;

private:
    std::vector<std::unique_ptr<TKavoHistData>> entries_;
};

// Pages shown, one entry each, for a history without layout and the replay of one in a box.
class THistoryOldDataList {
public:
    struct TEntry {
        std::string pageName;  // empty: the last name before it
        int32_t command = 0;
        int32_t pageIndex = 0;
        int32_t width = 0;
        int32_t height = 0;
    };

    int Count() const { return static_cast<int>(entries_.size()); }
    const TEntry& Entry(int i) const { return entries_[static_cast<size_t>(i)]; }
    const std::string& GetPageName(int i) const;
    void Add(std::string_view pageName, int32_t command, int32_t pageIndex, int32_t width, int32_t height);
    // The next entry takes over the name it relied on.
    void DeleteFirst();
    void Clear() { entries_.clear(); }

private:
    // The last non-empty name of the entries.
    const std::string& LastName() const;
    std::vector<TEntry> entries_;
};

}  // namespace kavo
