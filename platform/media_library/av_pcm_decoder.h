#pragma once
// Sound decoded through our FFmpeg decoder library, at the mixer's 44,100 Hz stereo: a Windows Media
// sound, or the sound track of a movie. A movie's track always lasts as long as the movie: silence
// follows the sound (or stands for all of it when the movie has none), so that its voice times the
// pictures to the end.
#include <memory>

#include "platform/av_decoder/av_audio_decoder.h"
#include "platform/av_decoder/av_source.h"
#include "platform/media_library/pcm_decoder.h"

namespace kavo::medialib {

class TAvPcmDecoder : public TPcmDecoder {
public:
    // A sound: raises av::EAvError when the source holds none we can decode, or one without a length.
    // With exactLength its reads end at the length its container gives, as a sound of our own reader
    // does (data shorter than that ends it earlier); without, silence follows a sound that ends before
    // that length (a Windows Media sound of a codec frame or two), up to it.
    static std::unique_ptr<TAvPcmDecoder> OpenSound(std::shared_ptr<av::IAvSource> source,
                                                    bool exactLength = false);
    // A sound whose header tells its length, frames at rate (a WAV file): its reads end there, however
    // short; data shorter than that ends it earlier.
    static std::unique_ptr<TAvPcmDecoder> OpenSound(std::shared_ptr<av::IAvSource> source, int64_t frames,
                                                    int rate);
    // A movie's track of length_ms: the source's sound when it has one we can decode, else silence.
    static std::unique_ptr<TAvPcmDecoder> OpenTrack(std::shared_ptr<av::IAvSource> source, int64_t length_ms);

    size_t Read(int16_t* out, size_t frames) override;
    bool Seek(int64_t frame) override;

private:
    // length_frames at the output rate; length_ms the source's own. cut: reads end at the length; pad:
    // silence up to the length after the sound; track: a movie's track, which plays on without sound.
    TAvPcmDecoder(std::unique_ptr<av::TAvAudioDecoder> sound, int64_t length_frames, int64_t length_ms,
                  bool cut, bool pad, bool track);

    std::unique_ptr<av::TAvAudioDecoder> sound_;
    const bool cut_;
    const bool pad_;
    const bool track_;
    int64_t position_ = 0;  // frames
    bool sound_ended_ = false;
};

}  // namespace kavo::medialib
