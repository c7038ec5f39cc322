#pragma once
// TKavoNewMesData, where a message box's text comes from when the script does not set it: lines of
// message-command text (one whole command for the message command, a window of laid-out history for a
// replay), or plain history entries. It builds them into the box's document and pages.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "components/hist_data.h"
#include "components/mes_data_cache.h"
#include "graphics/qr_word.h"

namespace kavo {

class TKavoNewMesData {
public:
    virtual ~TKavoNewMesData() = default;

    virtual void ClearLines() { lines_.Clear(); }
    TKavoHistData& Lines() { return lines_; }
    void AddPlainEntry(std::string_view pageName, int32_t command, int32_t pageIndex, int32_t width,
                       int32_t height) {
        plain_.Add(pageName, command, pageIndex, width, height);
    }
    void ClearPlainEntries() { plain_.Clear(); }
    const THistoryOldDataList& PlainEntries() const { return plain_; }
    TMesDataCacheList& Cache() { return cache_; }

    // Clears the document and lays the text out into pages: the lines, else the plain entries.
    virtual void BuildPages(TQrWord& document, std::vector<std::unique_ptr<TWdPage>>& pages, bool pack,
                            int32_t firstLineOffset);

private:
    void BuildPagesFromPlain(TQrWord& document, std::vector<std::unique_ptr<TWdPage>>& pages, bool pack);
    // The cached text of a record, nullptr when its page file is gone or the text cannot be had.
    TQrWord* TextOf(const std::string& pageName, int32_t command, bool& pageGone);

    TKavoHistData lines_;
    THistoryOldDataList plain_;
    TMesDataCacheList cache_;
};

}  // namespace kavo
