#pragma once
// Our RIFF WAVE reader: PCM of 8 or 16 bits, mono or stereo, at any rate.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/media_library/pcm_decoder.h"

namespace kavo::medialib {

struct TWavLayout {
    int channels = 0;
    int rate = 0;
    int bits = 0;
    int64_t data_offset = 0;
    int64_t frames = 0;  // whole frames the data chunk holds, as far as the stream really has them

    int BlockAlign() const { return channels * bits / 8; }
};

// Walks the chunks; raises EStreamError for anything that is not a playable PCM WAV file. A data chunk
// that claims more than the stream holds is cut to what it holds.
TWavLayout ReadWavLayout(TPlayerStream& stream);

class TWavDecoder : public TPcmDecoder {
public:
    explicit TWavDecoder(std::unique_ptr<TPlayerStream> stream);
    ~TWavDecoder() override;

    size_t Read(int16_t* out, size_t frames) override;
    bool Seek(int64_t frame) override;

private:
    std::unique_ptr<TPlayerStream> stream_;
    TWavLayout layout_;
    int64_t frame_ = 0;
    std::vector<uint8_t> bytes_;
};

}  // namespace kavo::medialib
