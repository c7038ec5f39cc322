#pragma once
// TKavoNewHistory, the records of one history format. A message box's page is pending from the moment
// it is shown until the box leaves it; then it is recorded: laid out with the format's layout into lines
// measured in pixels, grouped into entries that fit the history box's height, or, for a format without a
// layout, as one plain entry per page. A replay fills a message box with a window of the records.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "components/hist_data.h"
#include "graphics/qr_word.h"

namespace kavo {

class TKavoHistoryFormat;
class TKavoMes;

class TKavoNewHistory {
public:
    explicit TKavoNewHistory(TKavoHistoryFormat& format);
    TKavoNewHistory(const TKavoNewHistory&) = delete;
    TKavoNewHistory& operator=(const TKavoNewHistory&) = delete;

    // A recording page shown by the box: start and end are the text positions of its first and last
    // glyph, variables its NAME=value lines.
    void SetPendingMessage(const TKavoMes& box, std::string_view pageName, int32_t command, int32_t start,
                           int32_t end, int32_t pageIndex, std::string_view variables);
    // Records the pending page when the box set it.
    void RecordHistory(std::string_view boxName);
    // Every record and the pending page; the layout and the maximum count stay.
    void Clear();
    // With a layout the height of all records in pixels, else the number of plain entries (saturated).
    int32_t GetCount() const;
    int64_t Count64() const;
    // Fills the box with the records [start, start + count): pixels with a layout, entries without.
    void ReplayHistory(int64_t start, int64_t count, TKavoMes& box);

    // The format's layout is taken while no laid-out record exists; a width of 0 is no layout.
    bool HasLayout() const { return layout_.width != 0; }
    bool HasPending() const { return !pendingPage_.empty(); }
    const TKavoHistDataList& Entries() const { return entries_; }
    const THistoryOldDataList& PlainEntries() const { return plain_; }

    // The number of records kept; 0 keeps all.
    int32_t MaxCount = 0;

private:
    void RecordLaidOut();
    void RecordPlain();
    void DropOldest();
    void DropPending() { pendingPage_.clear(); }
    // The layout document holds the text of the command while the page that holds it stays loaded.
    bool HoldsText(uint64_t pageSerial) const;

    TKavoHistoryFormat& format_;
    TQrWord layout_;
    // Point into the layout document's glyphs: declared after it, freed before it.
    std::vector<std::unique_ptr<TWdPage>> pages_;
    TKavoHistDataList entries_;
    int32_t boxWidth_ = 0;
    int32_t boxHeight_ = 0;
    int32_t pageIndex_ = 0;
    THistoryOldDataList plain_;
    std::string pendingBox_;
    std::string pendingPage_;
    int32_t pendingCommand_ = 0;
    int32_t pendingStart_ = 0;
    int32_t pendingEnd_ = 0;
    std::string pendingVariables_;
    // The command whose text the layout document holds: page name, index and the loaded page's serial.
    std::string cachedPage_;
    int32_t cachedCommand_ = 0;
    uint64_t cachedSerial_ = 0;
};

}  // namespace kavo
