/*
 * Owns the history formats and passes each message event on to the history of every one. A message
 * is first announced with SetPendingMessage and then recorded by CommitMessage, which names the
 * box. Clear replaces the formats themselves, while ClearHistories keeps them and empties their
 * records.
 */
#include "components/history_formats.h"

#include <algorithm>

namespace kavo {

// The history is built before name_, which is declared after it, so its constructor must not read
// the name; Layout is already zeroed.
TKavoHistoryFormat::TKavoHistoryFormat(std::string_view name)
    : history_(std::make_unique<TKavoNewHistory>(*this)), name_(name) {}

TKavoHistoryFormatManager::TKavoHistoryFormatManager() {
    formats_.push_back(std::make_unique<TKavoHistoryFormat>(""));
}

TKavoHistoryFormat* TKavoHistoryFormatManager::FindFormat(std::string_view name) const {
    const auto it = std::find_if(formats_.begin(), formats_.end(),
                                 [&](const auto& format) { return format->GetName() == name; });
    return it != formats_.end() ? it->get() : nullptr;
}

// The format stays at its address as others are added, so the reference holds until Clear.
TKavoHistoryFormat& TKavoHistoryFormatManager::GetOrAddFormat(std::string_view name) {
    if (TKavoHistoryFormat* found = FindFormat(name)) return *found;
    formats_.push_back(std::make_unique<TKavoHistoryFormat>(name));
    return *formats_.back();
}

void TKavoHistoryFormatManager::Clear() {
    formats_.clear();
    formats_.push_back(std::make_unique<TKavoHistoryFormat>(""));
}

void TKavoHistoryFormatManager::ClearHistories() {
    for (const auto& format : formats_)
        format->History().Clear();
}

void TKavoHistoryFormatManager::SetPendingMessage(const TKavoMes& box, std::string_view pageName,
                                                  int32_t command, int32_t start, int32_t end,
                                                  int32_t pageIndex, std::string_view variables) {
    for (const auto& format : formats_)
        format->History().SetPendingMessage(box, pageName, command, start, end, pageIndex, variables);
}

void TKavoHistoryFormatManager::CommitMessage(std::string_view boxName) {
    for (const auto& format : formats_)
        format->History().RecordHistory(boxName);
}

}  // namespace kavo
