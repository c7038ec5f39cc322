#pragma once
// TChildList: a control's children in drawing order, bottom first. They are kept in blocks of a few
// hundred, so that a child joining or leaving the middle of a hundred thousand siblings moves the
// entries of one block, not of all; reading by index finds the block by a binary search over their
// starts (one block for most controls).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace kavo {

class TKavoControl;

class TChildList {
public:
    // A block splits in two when it grows past twice this.
    static constexpr size_t kBlock = 256;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    TKavoControl* operator[](size_t index) const {
        if (blocks_.size() == 1) return blocks_.front()[index];
        const size_t block = BlockOf(index);
        return blocks_[block][index - starts_[block]];
    }
    TKavoControl* back() const { return blocks_.back().back(); }

    // The index of the first child for which pred is false, pred being true for a leading run of them
    // (as std::partition_point).
    template <typename Pred>
    size_t PartitionPoint(Pred pred) const {
        const auto block =
            std::partition_point(blocks_.begin(), blocks_.end(),
                                 [&](const std::vector<TKavoControl*>& b) { return pred(b.back()); });
        if (block == blocks_.end()) return size_;
        const auto at = std::partition_point(block->begin(), block->end(), pred);
        return starts_[static_cast<size_t>(block - blocks_.begin())] +
               static_cast<size_t>(at - block->begin());
    }
    // size() when the child is not in the list.
    size_t IndexOf(const TKavoControl* child) const;

    void Insert(size_t index, TKavoControl* child);
    void PushBack(TKavoControl* child) { Insert(size_, child); }
    void Erase(size_t index);
    // Siblings whose keys compare equal keep their order. Each child's key is read once (fill(child, key)
    // sets a Key kept from sort to sort, so that its room is reused) and the keys, side by side, are
    // sorted: a comparison then reads no child, where the children lie all over memory. Children mostly
    // keep their order from one sort to the next, so an insertion pass goes first; once it has moved
    // children about twice as often as there are children, a merge sort finishes. Both are stable and a
    // child only ever passes children that sort after it, so the order is the merge sort's alone.
    template <typename Key, typename Fill, typename Less>
    void StableSort(Fill fill, Less less) {
        thread_local std::vector<Key> keys;
        thread_local std::vector<uint32_t> order;
        if (keys.size() < size_) keys.resize(size_);
        order.clear();
        for (const auto& block : blocks_)
            for (TKavoControl* child : block) {
                fill(child, keys[order.size()]);
                order.push_back(static_cast<uint32_t>(order.size()));
            }
        if (!SortRange(order, [&](uint32_t a, uint32_t b) { return less(keys[a], keys[b]); })) return;
        // The children in their new order, written back over the same blocks.
        std::vector<TKavoControl*> all;
        all.reserve(size_);
        for (const auto& block : blocks_)
            all.insert(all.end(), block.begin(), block.end());
        auto next = order.begin();
        for (auto& block : blocks_)
            for (TKavoControl*& child : block)
                child = all[*next++];
    }
    // Every child, the list left empty.
    std::vector<TKavoControl*> TakeAll();

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = TKavoControl*;
        using difference_type = std::ptrdiff_t;
        using pointer = TKavoControl* const*;
        using reference = TKavoControl* const&;

        const_iterator() = default;
        const_iterator(const TChildList* list, size_t block, size_t offset)
            : list_(list), block_(block), offset_(offset) {}
        reference operator*() const { return list_->blocks_[block_][offset_]; }
        const_iterator& operator++() {
            if (++offset_ == list_->blocks_[block_].size()) {
                ++block_;
                offset_ = 0;
            }
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.block_ == b.block_ && a.offset_ == b.offset_;
        }

    private:
        const TChildList* list_ = nullptr;
        size_t block_ = 0;
        size_t offset_ = 0;
    };
    const_iterator begin() const { return {this, 0, 0}; }
    const_iterator end() const { return {this, blocks_.size(), 0}; }

private:
    // False when the range was in order already.
    template <typename Less>
    static bool SortRange(std::vector<uint32_t>& v, Less less) {
        size_t budget = 2 * v.size() + 64;
        bool moved = false;
        for (size_t i = 1; i < v.size(); ++i) {
            if (!less(v[i], v[i - 1])) continue;
            const uint32_t item = v[i];
            size_t j = i;
            do {
                v[j] = v[j - 1];
                --j;
            } while (j > 0 && less(item, v[j - 1]));
            v[j] = item;
            moved = true;
            if (i - j > budget) {
                std::stable_sort(v.begin(), v.end(), less);
                return true;
            }
            budget -= i - j;
        }
        return moved;
    }

    size_t BlockOf(size_t index) const {
        return static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), index) -
                                   starts_.begin()) -
               1;
    }
    // The starts of the blocks from this one on.
    void Recount(size_t fromBlock);

    std::vector<std::vector<TKavoControl*>> blocks_;  // none empty
    std::vector<size_t> starts_;                      // the index of each block's first child
    size_t size_ = 0;
};

}  // namespace kavo
