/*
 * One pending mark waits until its owner commits it as a pair under the page's name; an empty
 * pendingKey_ means that none waits.
 */
#include "components/kavo_read_list.h"

namespace kavo {

// Equal indexes in the two vectors form one pair. Duplicates are not checked here:
// CommitPendingRead asks HasPair first.
void TKavoRead::AddPair(int32_t command, int32_t page) {
    commands_.push_back(command);
    pages_.push_back(page);
}

bool TKavoRead::HasPair(int32_t command, int32_t page) const {
    for (size_t i = 0; i < commands_.size(); ++i)
        if (commands_[i] == command && pages_[i] == page) return true;
    return false;
}

// Page comes before command here, the reverse of AddPair and IsPageRead; both are int32_t, so a
// swap compiles.
void TKavoReadList::SetPendingRead(std::string_view owner, std::string_view pageName, int32_t pageIndex,
                                   int32_t commandIndex) {
    pendingOwner_ = owner;
    pendingKey_ = pageName;
    pendingPage_ = pageIndex;
    pendingCommand_ = commandIndex;
}

void TKavoReadList::CommitPendingRead(std::string_view owner) {
    if (pendingKey_.empty() || owner != pendingOwner_) return;
    TKavoRead* item = Find(pendingKey_);
    if (item == nullptr) {
        item = &Add();
        item->SetName(pendingKey_);
    }
    // A pair already marked leaves the mark pending.
    if (item->HasPair(pendingCommand_, pendingPage_)) return;
    item->AddPair(pendingCommand_, pendingPage_);
    pendingKey_.clear();
}

bool TKavoReadList::IsPageRead(std::string_view pageName, int32_t commandIndex, int32_t pageIndex) const {
    const TKavoRead* item = Find(pageName);
    return item != nullptr && item->HasPair(commandIndex, pageIndex);
}

void TKavoReadList::Clear() {
    THashCollection::Clear();
    // The other pending fields may stay stale, being read only while the key is non-empty.
    pendingKey_.clear();
}

}  // namespace kavo
