#pragma once
// A list that owns its objects: clearing or deleting an entry frees the object.
#include <memory>
#include <vector>

namespace kavo {

template <typename T>
class TObjList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    T* operator[](int index) const { return items_.at(static_cast<size_t>(index)).get(); }
    T* Last() const { return items_.empty() ? nullptr : items_.back().get(); }

    int Add(std::unique_ptr<T> item) {
        items_.push_back(std::move(item));
        return Count() - 1;
    }
    void Insert(int index, std::unique_ptr<T> item) {
        items_.insert(items_.begin() + index, std::move(item));
    }
    void Delete(int index) { items_.erase(items_.begin() + index); }
    // Takes the object out of the list without freeing it.
    std::unique_ptr<T> Extract(int index) {
        auto item = std::move(items_.at(static_cast<size_t>(index)));
        items_.erase(items_.begin() + index);
        return item;
    }
    void Clear() { items_.clear(); }
    int IndexOf(const T* item) const {
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i].get() == item) return static_cast<int>(i);
        return -1;
    }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<std::unique_ptr<T>> items_;
};

}  // namespace kavo
