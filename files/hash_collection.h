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
    // Takes the item out, still named but linked nowhere, and hands it over; nullptr for no such index.
    std::unique_ptr<THashCollectionItem> Release(int index);
    // Appends an item made for this collection (one that Release handed over) under the name it has.
    THashCollectionItem& Adopt(std::unique_ptr<THashCollectionItem> item);
    void Clear();

    THashCollectionItem* BucketHead(int bucket) const { return buckets_[bucket]; }

    // A cached lookup of a name in bucket b stays good while the collection, its ScopeGeneration and
    // its BucketGeneration(b) all stand. The first changes with Touch and Clear and is never the same
    // in two collections; the second whenever an item joins or leaves bucket b (an item added,
    // deleted or renamed), so that items coming and going in one bucket leave the others' lookups be.
    uint64_t ScopeGeneration() const { return scopeGeneration_; }
    uint64_t BucketGeneration(uint8_t bucket) const { return bucketGenerations_[bucket]; }
    // For subclasses whose lookup depends on more than names.
    void Touch() { scopeGeneration_ = NextGeneration(); }

protected:
    // The item class of the collection; subclasses return theirs.
    virtual std::unique_ptr<THashCollectionItem> NewItem();

private:
    friend class THashCollectionItem;
    void Reindex(int from, int to);
    static uint64_t NextGeneration() { return lastGeneration_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // An item joined or left the bucket (-1: none).
    void BucketChanged(int bucket) {
        if (bucket >= 0) ++bucketGenerations_[bucket];
    }

    std::vector<std::unique_ptr<THashCollectionItem>> items_;
    THashCollectionItem* buckets_[256] = {};
    // Shared by every collection; archives and caches may live on other threads.
    static inline std::atomic<uint64_t> lastGeneration_{0};
    uint64_t scopeGeneration_ = NextGeneration();
    uint64_t bucketGenerations_[256] = {};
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
