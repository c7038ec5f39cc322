#pragma once
// The memory a page makes its rows in: the rows, their slices and their lists of glyphs. It is taken in
// chunks and given back only as a whole, with the page, so that a layout's thousands of small objects
// cost a few allocations. A page says what it expects to take (what the page before it took), and its
// first chunk holds that much. Chunks given back are kept for the pages to come, up to a bound: a heap
// given back a layout's memory at once may return it to the system, and hand the next layout fresh
// memory that faults in page by page. When more than the bound is given back at once (a long text let
// go), nothing is kept: kept chunks would hold the heap from shrinking.
#include <cstddef>
#include <memory_resource>

namespace kavo {

class TRowMemory final : public std::pmr::memory_resource {
public:
    // bytes: what the page is expected to take, for the size of the first chunk.
    explicit TRowMemory(size_t bytes = 0);
    ~TRowMemory() override;
    TRowMemory(const TRowMemory&) = delete;
    TRowMemory& operator=(const TRowMemory&) = delete;

    // What was handed out, alignment included: what a page alike expects to take.
    size_t Used() const { return used_; }
    // The bytes of the chunks held.
    size_t Held() const { return held_; }

    // The bytes of chunks kept for the pages to come, of every memory.
    static size_t KeptBytes();
    // For the owner of pages, once it has freed them: when more than is kept went back since a chunk was
    // last taken (a long text let go), the heap's free memory goes back to the system, as small blocks
    // freed late and kept by the heap for reuse would stand above it.
    static void ReturnReleased();

private:
    struct TChunk {
        TChunk* next;
        size_t size;
    };

    void* do_allocate(size_t bytes, size_t alignment) override;
    // Everything goes at once, with the memory.
    void do_deallocate(void* /*p*/, size_t /*bytes*/, size_t /*alignment*/) override {}
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }

    TChunk* chunks_ = nullptr;
    std::byte* next_ = nullptr;
    std::byte* end_ = nullptr;
    // Of the next chunk.
    size_t chunkSize_;
    // The next chunk is the first, sized by what the page expects.
    bool expected_;
    size_t used_ = 0;
    size_t held_ = 0;
};

}  // namespace kavo
