/*
 * Keeps the items in an ordered vector that owns them and threads the same items through 256
 * doubly linked bucket lists, so that a lookup by name walks one bucket. Two things must stay in
 * step: index_ with the item's place in the vector, and bucket_ with the list the item hangs in.
 * Linking and unlinking both raise the bucket's generation, which is how cached lookups notice a
 * change.
 */
#include "files/hash_collection.h"

#include <algorithm>

#include "files/jstring.h"
#include "files/sjis_case.h"

namespace kavo {

// Every variable lookup hashes its name, so the two bytes are folded in place rather than through a
// lowered copy; byte n - 2 only when it is not the trail byte of a character.
uint8_t HashOfName(std::string_view name) {
    // Names that SameTextCp932 calls equal must hash alike, as IndexOf looks in one bucket only.
    // "AB" gives 32 + 97 + 97 = 226.
    const size_t n = name.size();
    if (n <= 1) return static_cast<uint8_t>(n * 16);
    const char second =
        JIsTrailByte(name, static_cast<int64_t>(n - 1)) ? name[n - 2] : FoldLower(name[n - 2]);
    return static_cast<uint8_t>(n * 16 + static_cast<uint8_t>(second) +
                                static_cast<uint8_t>(FoldLower(name[0])));
}

// --- THashCollectionItem

void THashCollectionItem::SetName(std::string_view value) {
    if (value == name_) return;
    name_ = value;
    // Unlinking goes by the stored bucket_, not by the name, so it still finds the old list after
    // name_ has changed.
    UnlinkFromBucket();
    LinkToBucket();
}

std::string THashCollectionItem::DisplayName() const {
    return name_.empty() ? std::string("THashCollectionItem") : name_;
}

void THashCollectionItem::SetIndex(int index) {
    auto& items = collection_->items_;
    if (index < 0 || index >= static_cast<int>(items.size()) || index == index_) return;
    auto self = std::move(items[static_cast<size_t>(index_)]);
    items.erase(items.begin() + index_);
    items.insert(items.begin() + index, std::move(self));
    // Only the span between the two positions shifts: moving item 1 to 3 renumbers 1 to 3. The
    // bucket lists stay as they are.
    collection_->Reindex(std::min(index, index_), std::max(index, index_));
}

// Expects an unlinked item, since prev_ and next_ are overwritten. Going in at the head makes the
// latest of several equal names the one IndexOf finds.
void THashCollectionItem::LinkToBucket() {
    bucket_ = HashOfName(name_);
    collection_->BucketChanged(bucket_);
    THashCollectionItem*& head = collection_->buckets_[bucket_];
    prev_ = nullptr;
    next_ = head;
    if (head) head->prev_ = this;
    head = this;
}

void THashCollectionItem::UnlinkFromBucket() {
    collection_->BucketChanged(bucket_);
    // Without a predecessor the item is either its bucket's head or, with bucket_ at -1, not
    // linked; a second call changes nothing.
    if (prev_) {
        prev_->next_ = next_;
    } else if (bucket_ != -1) {
        collection_->buckets_[bucket_] = next_;
    }
    if (next_) next_->prev_ = prev_;
    prev_ = next_ = nullptr;
    bucket_ = -1;
}

// --- THashCollection

THashCollection::~THashCollection() = default;

std::unique_ptr<THashCollectionItem> THashCollection::NewItem() {
    return std::make_unique<THashCollectionItem>(*this);
}

int THashCollection::IndexOf(std::string_view name) const {
    for (const THashCollectionItem* item = buckets_[HashOfName(name)]; item; item = item->next_)
        if (SameTextCp932(item->name_, name)) return item->index_;
    return -1;
}

THashCollectionItem* THashCollection::Find(std::string_view name) const {
    // IndexOf is virtual, so a subclass that overrides it changes Find as well.
    const int index = IndexOf(name);
    return index < 0 ? nullptr : items_[static_cast<size_t>(index)].get();
}

THashCollectionItem& THashCollection::Add() {
    auto item = NewItem();
    item->collection_ = this;
    item->index_ = Count();
    // The name is still empty, so the item starts in bucket 0 until SetName moves it.
    item->LinkToBucket();
    items_.push_back(std::move(item));
    return *items_.back();
}

// Dropping the returned pointer destroys the item; an index out of range does nothing.
void THashCollection::Delete(int index) { Release(index); }

std::unique_ptr<THashCollectionItem> THashCollection::Release(int index) {
    if (index < 0 || index >= Count()) return nullptr;
    std::unique_ptr<THashCollectionItem> item = std::move(items_[static_cast<size_t>(index)]);
    item->UnlinkFromBucket();
    items_.erase(items_.begin() + index);
    for (int i = index; i < Count(); ++i) items_[static_cast<size_t>(i)]->index_ = i;
    item->index_ = -1;
    return item;
}

THashCollectionItem& THashCollection::Adopt(std::unique_ptr<THashCollectionItem> item) {
    item->collection_ = this;
    item->index_ = Count();
    item->LinkToBucket();
    items_.push_back(std::move(item));
    return *items_.back();
}

void THashCollection::Clear() {
    Touch();
    items_.clear();
    // Destroying an item does not unlink it, so the heads are reset here. Touch already outdates
    // cached lookups, so the bucket generations can stay.
    for (auto& head : buckets_) head = nullptr;
}

void THashCollection::Reindex(int from, int to) {
    for (int i = from; i <= to && i < Count(); ++i) items_[static_cast<size_t>(i)]->index_ = i;
}

THashCollectionItem& AddNamedItem(THashCollection& collection, std::string_view name) {
    THashCollectionItem& item = collection.Add();
    item.SetName(name);
    return item;
}

}  // namespace kavo
