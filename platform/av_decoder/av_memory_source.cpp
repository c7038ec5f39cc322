/*
 * Copies a block of bytes at construction and serves ranges of the copy; a range running past the
 * end is shortened, and one starting outside gives 0.
 */
#include "platform/av_decoder/av_memory_source.h"

#include <algorithm>
#include <cstring>

namespace kavo::av {

TMemoryAvSource::TMemoryAvSource(const void* data, size_t size)
    : bytes_(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size) {}

int64_t TMemoryAvSource::ReadAt(int64_t offset, void* buffer, int64_t count) {
    if (offset < 0 || count <= 0 || offset >= Size()) return 0;
    const int64_t n = std::min(count, Size() - offset);
    std::memcpy(buffer, bytes_.data() + offset, static_cast<size_t>(n));
    return n;
}

}  // namespace kavo::av
