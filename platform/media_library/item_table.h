#pragma once
// Items by handle. Lookups hand out shared references, so an item stays alive while an entry point or
// the decoding thread works on it, even if another thread deletes its handle meanwhile.
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/media_library/kavo_api.h"

namespace kavo::medialib {

template <class T>
class TItemTable {
public:
    void Add(kavo_handle handle, std::shared_ptr<T> item) {
        std::lock_guard lock(mutex_);
        items_[handle] = std::move(item);
    }
    bool Has(kavo_handle handle) const {
        std::lock_guard lock(mutex_);
        return items_.count(handle) != 0;
    }
    std::shared_ptr<T> Find(kavo_handle handle) const {
        std::lock_guard lock(mutex_);
        const auto it = items_.find(handle);
        return it == items_.end() ? nullptr : it->second;
    }
    // Removes the item and gives it back; null for an unknown handle.
    std::shared_ptr<T> Take(kavo_handle handle) {
        std::lock_guard lock(mutex_);
        const auto it = items_.find(handle);
        if (it == items_.end()) return nullptr;
        auto item = std::move(it->second);
        items_.erase(it);
        return item;
    }
    std::vector<std::shared_ptr<T>> Snapshot() const {
        std::lock_guard lock(mutex_);
        std::vector<std::shared_ptr<T>> items;
        for (const auto& [handle, item] : items_)
            items.push_back(item);
        return items;
    }
    std::vector<std::shared_ptr<T>> TakeAll() {
        std::lock_guard lock(mutex_);
        std::vector<std::shared_ptr<T>> items;
        for (auto& [handle, item] : items_)
            items.push_back(std::move(item));
        items_.clear();
        return items;
    }
    size_t Count() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

private:
    mutable std::mutex mutex_;
    std::map<kavo_handle, std::shared_ptr<T>> items_;
};

}  // namespace kavo::medialib
