#pragma once
// Our RIFF WAVE reader: PCM of 8 or 16 bits, mono or stereo, at any rate from 1 to 1,000,000 Hz. A
// well-formed file in another encoding (ADPCM, µ-law, A-law, wider or floating samples, more channels) at
// those rates is left to FFmpeg.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/media_library/pcm_decoder.h"

namespace kavo::medialib {

struct TWavLayout {
    int tag = 0;  // the format tag; the extensible form's sub-format
    int channels = 0;
    int rate = 0;
    int bits = 0;
    int block_align = 0;  // as the format chunk gives it
    int64_t data_offset = 0;
    int64_t data_bytes = 0;    // as far as the stream really has them
    int64_t fact_frames = -1;  // the "fact" chunk's count of frames; -1 without one
    int64_t frames = 0;        // whole frames the data chunk holds, counted only for plain PCM

    int BlockAlign() const { return channels * bits / 8; }
    // What our reader plays itself.
    bool PlainPcm() const;
    // The frames the data holds in the other encodings of fixed-size samples and in ADPCM, at the file's
    // rate: what its blocks decode to, cut to the "fact" count; -1 for an encoding that does not tell.
    int64_t EncodedFrames() const;
};

// Walks the chunks; raises EMediaError for anything that is not a RIFF WAVE file with a format and a
// data chunk, and for a rate outside 1 .. 1,000,000 Hz. A data chunk that claims more than the stream holds
// is cut to what it holds.
TWavLayout ReadWavLayout(TPlayerStream& stream);

class TWavDecoder : public TPcmDecoder {
public:
    // Raises EMediaError for anything but a plain PCM file.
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
