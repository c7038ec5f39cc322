/*
 * Wraps the player's callbacks in a stream with 64-bit positions that stay within the size read at
 * construction. Without a stream or a full set of callbacks the size is 0 and reads give nothing.
 */
#include "platform/media_library/player_stream.h"

#include <algorithm>
#include <limits>

namespace kavo::medialib {

TPlayerStream::TPlayerStream(const TStreamCallbacks& callbacks, void* stream, std::shared_ptr<void> keep)
    : callbacks_(callbacks), keep_(std::move(keep)), stream_(stream) {
    if (stream_ && callbacks_.Complete()) size_ = std::max<int32_t>(callbacks_.get_size(stream_), 0);
}

int64_t TPlayerStream::Seek(int64_t position) {
    position = std::clamp<int64_t>(position, 0, size_);
    // The callback is skipped only once the player's stream is known to stand here; at first
    // position_ is 0 whatever the stream's real place.
    if (positioned_ && position == position_) return position_;
    if (!stream_ || !callbacks_.Complete()) return position_ = 0;
    const int64_t reported = callbacks_.set_position(stream_, static_cast<int32_t>(position));
    position_ = std::clamp<int64_t>(reported, 0, size_);
    positioned_ = true;
    return position_;
}

int64_t TPlayerStream::Read(void* buffer, int64_t count) {
    count = std::min<int64_t>(count, size_ - position_);
    if (count <= 0 || !stream_ || !callbacks_.Complete()) return 0;
    if (!positioned_) Seek(position_);
    int64_t total = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (total < count) {
        const int32_t want =
            static_cast<int32_t>(std::min<int64_t>(count - total, std::numeric_limits<int32_t>::max()));
        const int32_t got = callbacks_.read(stream_, out + total, want);
        if (got <= 0) break;
        // Counting no more than was asked keeps total within count, and so the next write inside
        // the buffer.
        total += std::min(got, want);
    }
    position_ += total;
    return total;
}

bool TPlayerStream::ReadAt(int64_t offset, void* buffer, int64_t count) {
    // Comparing count with size_ - offset avoids the sum offset + count, which could overflow.
    if (offset < 0 || count < 0 || offset > size_ || count > size_ - offset) return false;
    if (Seek(offset) != offset) return false;
    return Read(buffer, count) == count;
}

}  // namespace kavo::medialib
