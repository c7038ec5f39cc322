#pragma once
// Objects of one class made in place in a few blocks that never move, so that each keeps its address for
// as long as it lives: a layout's many rows and slices for the price of a few allocations. Objects are
// destroyed in the reverse order of their making.
#include <algorithm>
#include <cstddef>
#include <memory_resource>
#include <new>
#include <utility>

namespace kavo {

template <typename T>
class TBlockList {
public:
    explicit TBlockList(std::pmr::memory_resource* memory = std::pmr::get_default_resource())
        : memory_(memory) {}
    TBlockList(const TBlockList&) = delete;
    TBlockList& operator=(const TBlockList&) = delete;
    ~TBlockList() { Clear(); }

    // Blocks made from now on come from the memory; each goes back to the memory it came from.
    void SetMemory(std::pmr::memory_resource* memory) { memory_ = memory; }
    size_t Size() const { return size_; }
    // Room for count more objects without another allocation.
    void Reserve(size_t count) {
        if (count > 0 && Room() < count) AddBlock(count);
    }
    template <typename... Args>
    T& Emplace(Args&&... args) {
        // A list made room for grows by little past it: most outgrow what they expected by a few.
        if (Room() == 0) AddBlock(std::max<size_t>(size_ / 8, kLeast));
        T* item = new (last_->Items() + last_->used) T(std::forward<Args>(args)...);
        ++last_->used;
        ++size_;
        return *item;
    }
    // The last object made; the list must hold one.
    T& Back() {
        TBlock* block = LastUsed();
        return block->Items()[block->used - 1];
    }
    // Destroys the last object made.
    void PopBack() {
        TBlock* block = LastUsed();
        if (block == nullptr) return;
        block->Items()[--block->used].~T();
        --size_;
    }
    void Clear() {
        while (last_ != nullptr) {
            while (last_->used > 0)
                last_->Items()[--last_->used].~T();
            FreeLast();
        }
        size_ = 0;
    }
    // Takes every object of the other list, which then holds none, after this list's own; none moves.
    void Splice(TBlockList& other) {
        if (other.last_ == nullptr) return;
        TBlock* oldest = other.last_;
        while (oldest->previous != nullptr)
            oldest = oldest->previous;
        oldest->previous = last_;
        last_ = other.last_;
        size_ += other.size_;
        other.last_ = nullptr;
        other.size_ = 0;
    }

private:
    static constexpr size_t kLeast = 4;
    struct alignas(T) TBlock {
        TBlock* previous;
        std::pmr::memory_resource* memory;
        size_t capacity;
        size_t used;
        T* Items() { return reinterpret_cast<T*>(this + 1); }
    };
    static size_t Bytes(size_t capacity) { return sizeof(TBlock) + capacity * sizeof(T); }

    size_t Room() const { return last_ == nullptr ? 0 : last_->capacity - last_->used; }
    void AddBlock(size_t capacity) {
        void* bytes = memory_->allocate(Bytes(capacity), alignof(TBlock));
        last_ = new (bytes) TBlock{last_, memory_, capacity, 0};
    }
    void FreeLast() {
        TBlock* block = last_;
        last_ = block->previous;
        block->memory->deallocate(block, Bytes(block->capacity), alignof(TBlock));
    }
    // Blocks made room in before their time are empty.
    TBlock* LastUsed() const {
        TBlock* block = last_;
        while (block != nullptr && block->used == 0)
            block = block->previous;
        return block;
    }

    std::pmr::memory_resource* memory_;
    TBlock* last_ = nullptr;
    size_t size_ = 0;
};

}  // namespace kavo
