#pragma once
// A decoder seen as a read-only stream of 16-bit PCM bytes at the file's own rate and channels; the
// Ogg stream entry points hand it out.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/media_library/kavo_api.h"
#include "platform/media_library/pcm_decoder.h"

namespace kavo::medialib {

class TPcmStream {
public:
    explicit TPcmStream(std::unique_ptr<TPcmDecoder> decoder);
    ~TPcmStream();

    int32_t Size() const { return size_; }
    int32_t LengthMs() const { return length_ms_; }
    KavoWaveFormat Format() const;
    int32_t Position() const;
    // Clamped to 0 .. size; gives the new position.
    int32_t SetPosition(int32_t position);
    int32_t Read(void* buffer, int32_t count);
    // Frees the decoder: when it returns, nothing reads the player's stream any more.
    void Close();

private:
    // Decodes the frames from the one holding the position into the cache; false at the end.
    bool Refill();

    mutable std::mutex mutex_;
    std::unique_ptr<TPcmDecoder> decoder_;
    const int channels_;
    const int rate_;
    const int block_align_;
    int32_t size_;
    int32_t length_ms_;
    int32_t position_ = 0;
    int64_t decoder_frame_ = 0;   // the frame the decoder reads next
    std::vector<int16_t> cache_;  // decoded frames from cache_start_ (a byte position)
    int64_t cache_start_ = 0;
};

}  // namespace kavo::medialib
