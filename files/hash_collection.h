#pragma once
// A named collection hashed into 256 buckets with case-insensitive lookup: the base of the variable
// store, the archive index, the image cache and the already-read marks. The collection owns its
// items, in order; each item knows its index and is linked, head first, into the bucket of its name.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kavo {

class THashCollection;

// (length × 16 + b[length−2] + b[0]) mod 256 over the lower-cased bytes; length ≤ 1: length × 16.
uint8_t HashOfName(std::string_view name);

class THashCollectionItem {
public:
    explicit THashCollectionItem(THashCollection& collection) : collection_(&collection) {}
    virtual ~THashCollectionItem() = default;
    THashCollectionItem(const THashCollectionItem&) = delete;
    THashCollectionItem& operator=(const THashCollectionItem&) = delete;

    const std::string& Name() const { return name_; }
    // A change of case counts as a change: the item is linked again under its new name.
    virtual void SetName(std::string_view value);
    // Takes the name of another item.
    virtual void Assign(const THashCollectionItem& other) { SetName(other.Name()); }
    std::string DisplayName() const;

    int Index() const { return index_; }
    // Moves the item to another position of its collection.
    void SetIndex(int index);
    int Bucket() const { return bucket_; }
    THashCollectionItem* NextInBucket() const { return next_; }
    THashCollection& Collection() const { return *collection_; }

protected:
    virtual void LinkToBucket();
    void UnlinkFromBucket();

private:
    friend class THashCollection;
    THashCollection* collection_;
    int bucket_ = -1;
    int index_ = -1;
    std::string name_;
    THashCollectionItem* prev_ = nullptr;
    THashCollectionItem* next_ = nullptr;
};

class THashCollection {
public:
    THashCollection() = default;
    virtual ~THashCollection();
    THashCollection(const THashCollection&) = delete;
    THashCollection& operator=(const THashCollection&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    THashCollectionItem& Item(int index) const { return *items_.at(static_cast<size_t>(index)); }
    // Index of the most recently linked item with this name (case-insensitive), or −1.
    virtual int IndexOf(std::string_view name) const;
    THashCollectionItem* Find(std::string_view name) const;

    // Appends a new, unnamed item of the collection's item class.
    THashCollectionItem& Add();
    void Delete(int index);
    void Clear();

    THashCollectionItem* BucketHead(int bucket) const { return buckets_[bucket]; }

    // Changes whenever a lookup by name may answer otherwise (an item added, deleted or renamed), and
    // is never the same in two collections, so a cached lookup stays good while it is unchanged.
    uint64_t Generation() const { return generation_; }
    // For subclasses whose lookup depends on more than names.
    void Touch() { generation_ = lastGeneration_.fetch_add(1, std::memory_order_relaxed) + 1; }

protected:
    // The item class of the collection; subclasses return theirs.
    virtual std::unique_ptr<THashCollectionItem> NewItem();

private:
    friend class THashCollectionItem;
    void Reindex(int from, int to);

    std::vector<std::unique_ptr<THashCollectionItem>> items_;
    THashCollectionItem* buckets_[256] = {};
    // Shared by every collection; archives and caches may live on other threads.
    static inline std::atomic<uint64_t> lastGeneration_{0};
    uint64_t generation_ = lastGeneration_.fetch_add(1, std::memory_order_relaxed) + 1;
};

// A hashed collection of one item class, with typed access.
template <typename ItemT>
class THashCollectionOf : public THashCollection {
public:
    ItemT& Item(int index) const { return static_cast<ItemT&>(THashCollection::Item(index)); }
    ItemT& Add() { return static_cast<ItemT&>(THashCollection::Add()); }
    ItemT* Find(std::string_view name) const { return static_cast<ItemT*>(THashCollection::Find(name)); }

protected:
    std::unique_ptr<THashCollectionItem> NewItem() override { return std::make_unique<ItemT>(*this); }
};

// Adds an item of the collection's item class and names it.
THashCollectionItem& AddNamedItem(THashCollection& collection, std::string_view name);

}  // namespace kavo
