/*
 * Presents a decoder's frames as a byte stream with a 32-bit position. SetPosition only moves the
 * position; Read copies from a cache of decoded frames and calls Refill when the position lies
 * outside it. One mutex guards position, cache and decoder, while size, length and format are
 * fixed at construction and stay readable after Close.
 */
#include "platform/media_library/pcm_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kavo::medialib {

namespace {

constexpr size_t kCacheFrames = 4096;
constexpr int64_t kMaxSize = std::numeric_limits<int32_t>::max();

}  // namespace

TPcmStream::TPcmStream(std::unique_ptr<TPcmDecoder> decoder)
    : decoder_(std::move(decoder)),
      channels_(decoder_->Channels()),
      rate_(decoder_->Rate()),
      block_align_(channels_ * 2) {
    // Positions are 32-bit: a longer sound is cut at the last whole frame below 2 GiB.
    size_ = static_cast<int32_t>(
        std::min(decoder_->LengthFrames() * block_align_, kMaxSize / block_align_ * block_align_));
    length_ms_ = static_cast<int32_t>(std::min<int64_t>(decoder_->LengthMs(), kMaxSize));
}

TPcmStream::~TPcmStream() = default;

KavoWaveFormat TPcmStream::Format() const {
    KavoWaveFormat format{};
    format.format_tag = 1;
    format.channels = static_cast<uint16_t>(channels_);
    format.samples_per_sec = static_cast<uint32_t>(rate_);
    format.avg_bytes_per_sec = static_cast<uint32_t>(rate_ * block_align_);
    format.block_align = static_cast<uint16_t>(block_align_);
    format.bits_per_sample = 16;
    format.extra_size = 0;
    return format;
}

int32_t TPcmStream::Position() const {
    std::lock_guard lock(mutex_);
    return position_;
}

int32_t TPcmStream::SetPosition(int32_t position) {
    std::lock_guard lock(mutex_);
    position_ = std::clamp(position, 0, size_);
    return position_;
}

// A position inside a frame is rounded down to its start: in stereo, byte 4099 gives frame 1024
// and cache_start_ 4096, and Read then copies from offset 3. The decoder seeks only if it does not
// already stand at that frame, so reading straight on never seeks.
bool TPcmStream::Refill() {
    if (!decoder_) return false;
    const int64_t frame = position_ / block_align_;
    if (frame != decoder_frame_) {
        if (!decoder_->Seek(frame)) return false;
        decoder_frame_ = frame;
    }
    cache_.resize(kCacheFrames * static_cast<size_t>(channels_));
    const size_t got = decoder_->Read(cache_.data(), kCacheFrames);
    cache_.resize(got * static_cast<size_t>(channels_));
    cache_start_ = frame * block_align_;
    // Counting the frames actually decoded keeps this equal to the decoder's own place, even after
    // a short read.
    decoder_frame_ += static_cast<int64_t>(got);
    return got > 0;
}

int32_t TPcmStream::Read(void* buffer, int32_t count) {
    std::lock_guard lock(mutex_);
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t total = 0;
    while (count > 0 && position_ < size_) {
        const int64_t cached_bytes = static_cast<int64_t>(cache_.size()) * 2;
        const int64_t offset = position_ - cache_start_;
        // An empty cache always lands here. A successful Refill holds at least the frame with the
        // position, so the next pass copies something; a failed one ends the read with the bytes
        // copied so far.
        if (offset < 0 || offset >= cached_bytes) {
            if (!Refill()) break;
            continue;
        }
        const int32_t n =
            static_cast<int32_t>(std::min<int64_t>({cached_bytes - offset, count, size_ - position_}));
        std::memcpy(out + total, reinterpret_cast<const uint8_t*>(cache_.data()) + offset,
                    static_cast<size_t>(n));
        total += n;
        count -= n;
        position_ += n;
    }
    return total;
}

// With both decoder and cache gone, a later Read finds nothing to copy and returns 0.
void TPcmStream::Close() {
    std::lock_guard lock(mutex_);
    decoder_.reset();
    cache_.clear();
}

}  // namespace kavo::medialib
