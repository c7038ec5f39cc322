#include "graphics/row_memory.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "platform/free_memory.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace kavo {

namespace {

// Chunks made without an expectation start at 2 KiB and double up to the most; larger requests have a
// chunk of their own, which is not kept. A page that outgrows its expected first chunk takes an eighth
// of it (at least the least chunk) once; the chunks after that double from there, none beyond the most.
// Sizes are in steps of 64 bytes.
constexpr size_t kFirstChunk = 2048;
constexpr size_t kLeastChunk = 512;
constexpr size_t kMostChunk = 32768;
constexpr size_t kStep = 64;
// Kept of all sizes together, in bytes: the rows of a message's pages.
constexpr size_t kKeptBytes = 1024 * 1024;
// A kept chunk serves a request up to this fraction larger than it.
constexpr size_t kFitSlack = 8;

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

size_t RoundUp(size_t size, size_t step) {
    return (size + step - 1) / step * step;
}

// Shared by every thread; never freed, as pages may be freed while statics are.
class TChunkPool {
public:
    // Room for as many as may be kept, so that giving a chunk back allocates nothing.
    TChunkPool() { kept_.reserve(kKeptBytes / kLeastChunk); }

    // A kept chunk of size bytes or a little more (size is set to its own), or nullptr.
    void* Take(size_t& size) {
        std::lock_guard hold(lock_);
        given_ = 0;
        const auto it = std::lower_bound(kept_.begin(), kept_.end(), size,
                                         [](const TKept& kept, size_t least) { return kept.size < least; });
        if (it == kept_.end() || it->size - size > size / kFitSlack) return nullptr;
        void* chunk = it->chunk;
        size = it->size;
        kept_.erase(it);
        keptBytes_ -= size;
        Unpoison(chunk, size);
        return chunk;
    }

    void Give(void* chunk, size_t size) {
        {
            std::lock_guard hold(lock_);
            given_ += size;
            if (given_ <= kKeptBytes && size >= kLeastChunk && size <= kMostChunk &&
                keptBytes_ + size <= kKeptBytes) {
                const auto at =
                    std::upper_bound(kept_.begin(), kept_.end(), size,
                                     [](size_t least, const TKept& kept) { return least < kept.size; });
                kept_.insert(at, {chunk, size});
                keptBytes_ += size;
                Poison(chunk, size);
                return;
            }
            // More given back at once than is kept: a long text let go, whose heap would shrink but for
            // the chunks kept, wherever they stand in it.
            if (given_ > kKeptBytes) {
                for (const TKept& kept : kept_) {
                    Unpoison(kept.chunk, kept.size);
                    ::operator delete(kept.chunk);
                }
                kept_.clear();
                keptBytes_ = 0;
            }
        }
        ::operator delete(chunk);
    }

    size_t KeptBytes() {
        std::lock_guard hold(lock_);
        return keptBytes_;
    }

    // Whether more than is kept went back since a chunk was last taken; the count starts again.
    bool EndRelease() {
        std::lock_guard hold(lock_);
        const bool released = given_ > kKeptBytes;
        given_ = 0;
        return released;
    }

private:
    struct TKept {
        void* chunk;
        size_t size;
    };

    std::mutex lock_;
    // By size.
    std::vector<TKept> kept_;
    size_t keptBytes_ = 0;
    // Since a chunk was last taken.
    size_t given_ = 0;
};

TChunkPool& Pool() {
    static TChunkPool* const pool = new TChunkPool;
    return *pool;
}

}  // namespace

TRowMemory::TRowMemory(size_t bytes)
    : chunkSize_(bytes == 0 ? kFirstChunk : std::max(kLeastChunk, RoundUp(sizeof(TChunk) + bytes, kStep))),
      expected_(bytes > 0) {}

TRowMemory::~TRowMemory() {
    while (chunks_ != nullptr) {
        TChunk* chunk = chunks_;
        chunks_ = chunk->next;
        Pool().Give(chunk, chunk->size);
    }
}

size_t TRowMemory::KeptBytes() {
    return Pool().KeptBytes();
}

void TRowMemory::ReturnReleased() {
    if (Pool().EndRelease()) platform::ReturnFreeMemory();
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
            used_ += static_cast<size_t>(p + bytes - next_);
            next_ = p + bytes;
            return p;
        }
    }
    const size_t need = sizeof(TChunk) + bytes + alignment;
    if (need > kMostChunk / 2 && need > chunkSize_) {
        // Its own chunk, which the chunk now filled stays in front of.
        auto* chunk = new (::operator new(need)) TChunk{chunks_, need};
        chunks_ = chunk;
        held_ += need;
        used_ += bytes + alignment;
        return at(reinterpret_cast<std::byte*>(chunk + 1));
    }
    size_t size = std::max(chunkSize_, RoundUp(need, kStep));
    void* memory = Pool().Take(size);
    if (memory == nullptr) memory = ::operator new(size);
    auto* chunk = new (memory) TChunk{chunks_, size};
    chunks_ = chunk;
    held_ += size;
    next_ = reinterpret_cast<std::byte*>(chunk + 1);
    end_ = reinterpret_cast<std::byte*>(chunk) + size;
    // Past the expected first chunk the page has outgrown the page before it, most likely by little.
    chunkSize_ = expected_ ? std::max(kLeastChunk, RoundUp(size / 8, kStep)) : std::min(size * 2, kMostChunk);
    expected_ = false;
    std::byte* p = at(next_);
    used_ += static_cast<size_t>(p + bytes - next_);
    next_ = p + bytes;
    return p;
}

}  // namespace kavo
