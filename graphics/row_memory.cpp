#include "graphics/row_memory.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace kavo {

namespace {

// Chunks are of a size of 2 KiB times a power of two, up to 32 KiB; larger requests have a chunk of
// their own, which is not kept.
constexpr size_t kLeastChunk = 2048;
constexpr size_t kMostChunk = 32768;
constexpr size_t kSizes = 5;
// Kept of all sizes together, in bytes: the rows of a long text's pages.
constexpr size_t kKeptBytes = 1024 * 1024;

// A kept chunk is out of bounds to the address sanitizer, as freed memory would be.
#if defined(__SANITIZE_ADDRESS__)
void Poison(void* chunk, size_t size) {
    ASAN_POISON_MEMORY_REGION(chunk, size);
}
void Unpoison(void* chunk, size_t size) {
    ASAN_UNPOISON_MEMORY_REGION(chunk, size);
}
#else
void Poison(void* /*chunk*/, size_t /*size*/) {}
void Unpoison(void* /*chunk*/, size_t /*size*/) {}
#endif

size_t SizeIndex(size_t size) {
    size_t index = 0;
    while ((kLeastChunk << index) < size)
        ++index;
    return index;
}

// Shared by every thread; never freed, as pages may be freed while statics are.
class TChunkPool {
public:
    // Room for as many of each size as may be kept, so that giving a chunk back allocates nothing.
    TChunkPool() {
        for (size_t i = 0; i < kSizes; ++i)
            kept_[i].reserve(kKeptBytes / (kLeastChunk << i));
    }
    void* Take(size_t size) {
        {
            std::lock_guard hold(lock_);
            auto& kept = kept_[SizeIndex(size)];
            if (!kept.empty()) {
                void* chunk = kept.back();
                kept.pop_back();
                keptBytes_ -= size;
                Unpoison(chunk, size);
                return chunk;
            }
        }
        return ::operator new(size);
    }
    void Give(void* chunk, size_t size) {
        {
            std::lock_guard hold(lock_);
            auto& kept = kept_[SizeIndex(size)];
            if (keptBytes_ + size <= kKeptBytes) {
                kept.push_back(chunk);
                keptBytes_ += size;
                Poison(chunk, size);
                return;
            }
        }
        ::operator delete(chunk);
    }

private:
    std::mutex lock_;
    std::array<std::vector<void*>, kSizes> kept_;
    size_t keptBytes_ = 0;
};

TChunkPool& Pool() {
    static TChunkPool* const pool = new TChunkPool;
    return *pool;
}

// A chunk of one of the sizes kept (a chunk of its own may be of any size).
bool Kept(size_t size) {
    return size <= kMostChunk && (kLeastChunk << SizeIndex(size)) == size;
}

}  // namespace

TRowMemory::TRowMemory(size_t bytes) : chunkSize_(kLeastChunk << SizeIndex(std::min(bytes, kMostChunk))) {}

TRowMemory::~TRowMemory() {
    while (chunks_ != nullptr) {
        TChunk* chunk = chunks_;
        chunks_ = chunk->next;
        if (Kept(chunk->size))
            Pool().Give(chunk, chunk->size);
        else
            ::operator delete(chunk);
    }
}

void* TRowMemory::do_allocate(size_t bytes, size_t alignment) {
    // Alignments are powers of two.
    const auto at = [&](std::byte* p) {
        const auto address = reinterpret_cast<uintptr_t>(p);
        return p + ((alignment - (address & (alignment - 1))) & (alignment - 1));
    };
    if (next_ != nullptr) {
        std::byte* p = at(next_);
        if (bytes <= static_cast<size_t>(end_ - p)) {
            next_ = p + bytes;
            return p;
        }
    }
    const size_t need = sizeof(TChunk) + bytes + alignment;
    if (need > kMostChunk / 2) {
        // Its own chunk, which the chunk now filled stays in front of.
        auto* chunk = new (::operator new(need)) TChunk{chunks_, need};
        chunks_ = chunk;
        return at(reinterpret_cast<std::byte*>(chunk + 1));
    }
    while (chunkSize_ < need)
        chunkSize_ *= 2;
    auto* chunk = new (Pool().Take(chunkSize_)) TChunk{chunks_, chunkSize_};
    chunks_ = chunk;
    next_ = reinterpret_cast<std::byte*>(chunk + 1);
    end_ = reinterpret_cast<std::byte*>(chunk) + chunkSize_;
    chunkSize_ = std::min(chunkSize_ * 2, kMostChunk);
    std::byte* p = at(next_);
    next_ = p + bytes;
    return p;
}

}  // namespace kavo
