#pragma once
// TKavoReadList, the already-read marks: per script page, the (message command, message page) pairs
// whose page a message box has revealed completely, and the one mark still pending while a box shows a
// page. Page names are looked up with the shared CP932 folding (ASCII letters only).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/hash_collection.h"

namespace kavo {

// The marks of one script page; its name is the page's.
class TKavoRead : public THashCollectionItem {
public:
    using THashCollectionItem::THashCollectionItem;

    void AddPair(int32_t command, int32_t page);
    bool HasPair(int32_t command, int32_t page) const;
    int PairCount() const { return static_cast<int>(commands_.size()); }

private:
    std::vector<int32_t> commands_;
    std::vector<int32_t> pages_;
};

class TKavoReadList : public THashCollectionOf<TKavoRead> {
public:
    // Replaces the pending mark.
    void SetPendingRead(std::string_view owner, std::string_view pageName, int32_t pageIndex,
                        int32_t commandIndex);
    // Turns the pending mark into a mark when owner set it (names compared exactly).
    void CommitPendingRead(std::string_view owner);
    bool IsPageRead(std::string_view pageName, int32_t commandIndex, int32_t pageIndex) const;
    // Every mark and the pending one.
    void Clear();

    bool HasPending() const { return !pendingKey_.empty(); }

private:
    std::string pendingKey_;
    int32_t pendingCommand_ = 0;
    int32_t pendingPage_ = 0;
    std::string pendingOwner_;
};

// The read marks of the run, made and freed with the component globals.
inline TKavoReadList* TextRead = nullptr;

}  // namespace kavo
