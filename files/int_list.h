/*
 * Both classes wrap a vector and differ at indexes outside it: TIntList throws on such a read and
 * grows on a write past its end, while TIntArray reads 0 and can only be appended to.
 */
#pragma once
// Two small lists of 32-bit integers.
#include <cstdint>
#include <vector>

namespace kavo {

class TIntList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    // A negative index becomes a huge size_t, so at() throws std::out_of_range for it too.
    int32_t GetItem(int index) const { return items_.at(static_cast<size_t>(index)); }
    int Add(int32_t value) {
        items_.push_back(value);
        return Count() - 1;
    }
    int IndexOf(int32_t value) const {
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i] == value) return static_cast<int>(i);
        return -1;
    }
    // Grows the list with zeros up to the index when needed.
    void PutItem(int index, int32_t value) {
        if (index < 0) return;
        // With two items, PutItem(5, 7) makes six: items 2 to 4 are zeros.
        if (static_cast<size_t>(index) >= items_.size()) items_.resize(static_cast<size_t>(index) + 1, 0);
        items_[static_cast<size_t>(index)] = value;
    }
    // Not range-checked, unlike GetItem: the index must be in 0..Count() - 1.
    void Delete(int index) { items_.erase(items_.begin() + index); }
    void Clear() { items_.clear(); }

private:
    std::vector<int32_t> items_;
};

class TIntArray {
public:
    void Add(int32_t value) { items_.push_back(value); }
    int GetCount() const { return static_cast<int>(items_.size()); }
    // Outside the array reads 0.
    int32_t GetItem(int index) const {
        return index >= 0 && static_cast<size_t>(index) < items_.size() ? items_[static_cast<size_t>(index)] : 0;
    }

private:
    std::vector<int32_t> items_;
};

}  // namespace kavo
