#pragma once
// The sound of a file, decoded and resampled to 44,100 Hz 16-bit stereo by the decoder library. Times
// count from the start of the container, so that a sound track starting late begins with silence and a
// seek lands on its sample.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/av_decoder/av_source.h"

namespace kavo::av {

struct TAvLibraryApi;

class TAvAudioDecoder {
public:
    static constexpr int kRate = 44100;

    // Raises EAvError when the source holds no sound we can decode, or the library cannot be loaded.
    explicit TAvAudioDecoder(std::shared_ptr<IAvSource> source);
    ~TAvAudioDecoder();
    TAvAudioDecoder(const TAvAudioDecoder&) = delete;
    TAvAudioDecoder& operator=(const TAvAudioDecoder&) = delete;

    // Of the container; 0 when unknown.
    int64_t DurationMs() const;
    // Interleaved stereo frames from the position; 0 at the end of the sound.
    size_t Read(int16_t* out, size_t frames);
    // The next Read starts at ms; false when the data cannot be positioned there.
    bool Seek(int64_t ms);

private:
    const TAvLibraryApi& api_;
    void* audio_;
};

}  // namespace kavo::av
