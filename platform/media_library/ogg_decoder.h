#pragma once
// Ogg Vorbis through libvorbisfile, reading the player's stream through its callbacks.
#include <memory>

#include "platform/media_library/pcm_decoder.h"

namespace kavo::medialib {

class TOggDecoder : public TPcmDecoder {
public:
    // Raises EMediaError when the stream is not Ogg Vorbis of one or two channels.
    explicit TOggDecoder(std::unique_ptr<TPlayerStream> stream);
    ~TOggDecoder() override;

    size_t Read(int16_t* out, size_t frames) override;
    bool Seek(int64_t frame) override;

private:
    struct TState;
    std::unique_ptr<TPlayerStream> stream_;
    std::unique_ptr<TState> state_;
    bool ended_ = false;
};

}  // namespace kavo::medialib
