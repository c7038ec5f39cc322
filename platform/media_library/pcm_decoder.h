#pragma once
// A decoder of one sound file into 16-bit interleaved PCM at the file's own rate, one or two channels.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace kavo::medialib {

class TPlayerStream;

class TPcmDecoder {
public:
    virtual ~TPcmDecoder() = default;

    int Channels() const { return channels_; }
    int Rate() const { return rate_; }
    // Frames of the whole sound; a read may end earlier when the data is damaged.
    int64_t LengthFrames() const { return length_frames_; }
    // The sound's own frames at its own rate; a decoder that hands out another rate sets it from those.
    int64_t LengthMs() const {
        return length_ms_ >= 0 ? length_ms_ : rate_ > 0 ? length_frames_ * 1000 / rate_ : 0;
    }

    // Reads up to frames frames at the position; 0 at the end of the data.
    virtual size_t Read(int16_t* out, size_t frames) = 0;
    // Moves to the frame (clamped to 0 .. length); false when the data cannot be positioned.
    virtual bool Seek(int64_t frame) = 0;

protected:
    int channels_ = 0;
    int rate_ = 0;
    int64_t length_frames_ = 0;
    int64_t length_ms_ = -1;  // -1: from length_frames_
};

// Opens an Ogg Vorbis or a WAV decoder on the stream, which must outlive it; raises EMediaError when the
// stream holds no sound that can be decoded. A WAV file in another encoding than 8- or 16-bit PCM is
// decoded by FFmpeg at the mixer's 44,100 Hz stereo.
std::unique_ptr<TPcmDecoder> OpenPcmDecoder(std::unique_ptr<TPlayerStream> stream, bool is_ogg);

}  // namespace kavo::medialib
