/*
 * Shares text styles between users by counting references, so equal values normally resolve to one
 * object. The list owns the styles in serial order, while a hash index points at those not
 * released. Acquire and Change look values up through the index and append when nothing matches.
 * Release takes an unused style out of the index at once but leaves it in the list as a gap until
 * Compact frees it.
 */
#include "graphics/decorate.h"

#include <algorithm>
#include <functional>

#include "files/stream_io.h"

namespace kavo {

size_t HashOf(const TDecorateValues& v) {
    // Multiplying the ruby hash keeps equal face and ruby strings from cancelling out under the
    // exclusive or.
    size_t h = std::hash<std::string>()(v.face) ^ std::hash<std::string>()(v.ruby) * 31;
    for (int64_t field : {int64_t{v.color}, int64_t{v.borderColor}, int64_t{v.shadowColor}, int64_t{v.size},
                          int64_t{v.style}, int64_t{v.noBreak}, int64_t{v.borderWidth}, int64_t{v.shadow}})
        h = (h ^ std::hash<int64_t>()(field)) * 0x100000001B3ull;
    return h;
}

void TDecorateList::Compact() const {
    if (gaps_ == 0) return;
    // Erasing keeps the remaining order, which the binary search in IndexOf relies on.
    std::erase_if(styles_, [](const auto& style) { return style->released_; });
    gaps_ = 0;
}

// Gaps go first so that positions count live styles only: with the middle of three released, the
// third is at 1. The style must be non-null and not released, as its serial is read after
// compaction.
int TDecorateList::IndexOf(const TDecorate* style) const {
    Compact();
    // The list is in serial order.
    const auto it = std::lower_bound(styles_.begin(), styles_.end(), style->serial_,
                                     [](const auto& s, uint64_t serial) { return s->serial_ < serial; });
    return it != styles_.end() && it->get() == style ? static_cast<int>(it - styles_.begin()) : -1;
}

// Different values may share a hash, so the values are compared too. Among equal styles the lowest
// serial wins, whatever order the index yields.
TDecorate* TDecorateList::Find(const TDecorateValues& values) const {
    TDecorate* first = nullptr;
    const auto [begin, end] = index_.equal_range(HashOf(values));
    for (auto it = begin; it != end; ++it)
        if (it->second->values_ == values && (first == nullptr || it->second->serial_ < first->serial_))
            first = it->second;
    return first;
}

TDecorate* TDecorateList::Append(TDecorateValues values) {
    // Each style has its own allocation, so the pointers held by the index and by users survive
    // growth of the list.
    styles_.push_back(std::make_unique<TDecorate>(std::move(values), nextSerial_++));
    TDecorate* style = styles_.back().get();
    index_.emplace(HashOf(style->values_), style);
    return style;
}

// Must run before the values change, because the entry is found by their current hash.
void TDecorateList::Unindex(TDecorate* style) {
    const auto [begin, end] = index_.equal_range(HashOf(style->values_));
    for (auto it = begin; it != end; ++it) {
        if (it->second == style) {
            index_.erase(it);
            return;
        }
    }
}

TDecorate* TDecorateList::Acquire(const TDecorateValues& values) {
    TDecorate* style = Find(values);
    if (style == nullptr) style = Append(values);
    ++style->refCount_;
    return style;
}

void TDecorateList::Release(TDecorate* style) {
    if (style == nullptr || frozen_) return;
    if (--style->refCount_ > 0 || style->released_) return;
    Unindex(style);
    style->released_ = true;
    // Compacting only when gaps exceed half the list spreads its cost: with five entries, the
    // third release triggers it.
    if (++gaps_ > styles_.size() / 2) Compact();
}

void TDecorateList::Clear() {
    index_.clear();
    styles_.clear();
    gaps_ = 0;
    frozen_ = false;
}

void TDecorateList::Change(TDecorate*& style, const TDecorateValues& values) {
    TDecorate* found = Find(values);
    if (found != nullptr && found != style) {
        // Any other style that already holds the values is shared, and the old one is given up.
        ++found->refCount_;
        Release(style);
        style = found;
    } else if (style != nullptr && style->refCount_ <= 1) {
        // A sole user's style is edited in place, keeping its address and position; it is
        // re-indexed under the new hash.
        Unindex(style);
        style->values_ = values;
        index_.emplace(HashOf(values), style);
    } else {
        // Others still use this style, so the count cannot reach zero here.
        if (style != nullptr) --style->refCount_;
        style = Acquire(values);
    }
}

void TDecorateList::LoadFromStream(TStream& stream, int32_t version) {
    const bool wide = version >= 100;
    // 38 and 27 match the smallest record of each layout, with two empty strings at 4 bytes each.
    const int32_t count = ReadStreamCount(stream, wide ? 38 : 27);
    for (int32_t i = 0; i < count; ++i) {
        TDecorateValues v;
        ReadStreamInt(stream);  // the stored use count is recounted from the glyphs
        v.color = ReadStreamInt(stream);
        v.borderColor = ReadStreamInt(stream);
        v.size = ReadStreamInt(stream);
        v.style = ReadStreamByte(stream);
        v.noBreak = ReadStreamByte(stream);
        // The older layout stores a border flag, read as width 1 or 0.
        v.borderWidth = wide ? ReadStreamInt(stream) : (ReadStreamByte(stream) != 0 ? 1 : 0);
        v.face = ReadStreamString(stream);
        v.ruby = ReadStreamString(stream);
        if (wide) {
            v.shadow = ReadStreamInt(stream);
            v.shadowColor = ReadStreamInt(stream);
        } else {
            v.shadow = 0;
            v.shadowColor = 0;
        }
        // Appending without a lookup keeps duplicates, so the records retain their stored order
        // and positions.
        Append(std::move(v));
    }
}

}  // namespace kavo
