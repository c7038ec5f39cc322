/*
 * Holds events in order of arrival, with an entry's level as the one mark of its state: 0 waits,
 * anything else runs. Searches go from the front, so they find the oldest match, and every
 * selective removal goes through RemoveIf with its own predicate.
 */
#include "components/event_queue.h"

namespace kavo {

TTimerData& TTimerList::AddEvent(TComponentId sender, std::string_view handler, uint8_t eventId,
                                 const TArrayString* arguments) {
    auto entry = std::make_unique<TTimerData>(*this);
    entry->handler = handler;
    entry->sender = sender;
    entry->eventId = eventId;
    if (arguments != nullptr) entry->arguments.Assign(*arguments);
    entries_.Add(std::move(entry));
    // The local pointer was emptied by the move, so the entry is reached through the list's tail.
    return *entries_.Last();
}

int TTimerList::IndexOfEvent(TComponentId sender, uint8_t eventId) const {
    for (int i = 0; i < entries_.Count(); ++i)
        if (entries_[i]->sender == sender && entries_[i]->eventId == eventId) return i;
    return -1;
}

TTimerData* TTimerList::NextWaiting() const {
    for (int i = 0; i < entries_.Count(); ++i)
        if (entries_[i]->level == 0) return entries_[i];
    return nullptr;
}

template <typename Predicate>
void TTimerList::RemoveIf(Predicate predicate) {
    // From the tail, so that removing does not skip entries.
    for (int i = entries_.Count() - 1; i >= 0; --i)
        if (predicate(*entries_[i])) entries_.Delete(i);
}

// Level 0 would remove all waiting entries, since that is their level.
void TTimerList::RemoveByLevel(int32_t level) {
    RemoveIf([level](const TTimerData& entry) { return entry.level == level; });
}

void TTimerList::RemoveRunning() {
    RemoveIf([](const TTimerData& entry) { return entry.level != 0; });
}

void TTimerList::RemoveWaitingOf(TComponentId sender) {
    RemoveIf([sender](const TTimerData& entry) { return entry.level == 0 && entry.sender == sender; });
}

// Compares addresses without reading through the pointer, so an entry that has already left the
// queue matches nothing.
void TTimerList::Remove(const TEventRecord* entry) {
    RemoveIf([entry](const TTimerData& candidate) { return &candidate == entry; });
}

}  // namespace kavo
