/*
 * Keeps an ordered list of children in blocks, with starts_ holding the index at which each block
 * begins. Insert and Erase change the block concerned, then Recount renews the starts after it,
 * which the binary search in BlockOf relies on. No block is left empty, so back and the iterator
 * can read a block without checking.
 */
#include "components/child_list.h"

namespace kavo {

size_t TChildList::IndexOf(const TKavoControl* child) const {
    for (size_t b = 0; b < blocks_.size(); ++b) {
        const auto& block = blocks_[b];
        const auto found = std::find(block.begin(), block.end(), child);
        if (found != block.end()) return starts_[b] + static_cast<size_t>(found - block.begin());
    }
    return size_;
}

void TChildList::Insert(size_t index, TKavoControl* child) {
    if (blocks_.empty()) {
        blocks_.emplace_back().push_back(child);
        starts_.push_back(0);
        size_ = 1;
        return;
    }
    // At the end of a block rather than at the start of the next: appending stays in the last block.
    const size_t b = index == size_ ? blocks_.size() - 1 : BlockOf(index);
    std::vector<TKavoControl*>& block = blocks_[b];
    block.insert(block.begin() + static_cast<std::ptrdiff_t>(index - starts_[b]), child);
    ++size_;
    // The 513th child splits the block: 256 stay and 257 move to a new block behind it.
    if (block.size() > 2 * kBlock) {
        std::vector<TKavoControl*> upper(block.begin() + kBlock, block.end());
        block.resize(kBlock);
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(upper));
        // Only the length matters here; Recount writes the real starts.
        starts_.push_back(0);
    }
    Recount(b + 1);
}

void TChildList::Erase(size_t index) {
    const size_t b = BlockOf(index);
    std::vector<TKavoControl*>& block = blocks_[b];
    block.erase(block.begin() + static_cast<std::ptrdiff_t>(index - starts_[b]));
    --size_;
    if (block.empty()) {
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
        // It does not matter which entry goes, since Recount rewrites them from b on.
        starts_.pop_back();
        Recount(b);
    } else {
        Recount(b + 1);
    }
}

std::vector<TKavoControl*> TChildList::TakeAll() {
    std::vector<TKavoControl*> all;
    all.reserve(size_);
    for (const auto& block : blocks_)
        all.insert(all.end(), block.begin(), block.end());
    blocks_.clear();
    starts_.clear();
    size_ = 0;
    return all;
}

void TChildList::Recount(size_t fromBlock) {
    // Starts at 1 at the least, as block 0 has no predecessor to add up from.
    for (size_t b = std::max<size_t>(fromBlock, 1); b < blocks_.size(); ++b)
        starts_[b] = starts_[b - 1] + blocks_[b - 1].size();
    if (!starts_.empty()) starts_[0] = 0;
}

}  // namespace kavo
