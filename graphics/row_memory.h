#pragma once
// The memory a page makes its rows in: the rows, their slices and their lists of glyphs. It is taken in
// chunks and given back only as a whole, with the page, so that a layout's thousands of small objects
// cost a few allocations. Chunks given back are kept for the pages to come, up to a bound: a heap given
// back a layout's memory at once may return it to the system, and hand the next layout fresh memory that
// faults in page by page.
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
    size_t chunkSize_;
};

}  // namespace kavo
