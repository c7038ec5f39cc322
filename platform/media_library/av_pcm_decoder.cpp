#include "platform/media_library/av_pcm_decoder.h"

#include <algorithm>
#include <cstring>

#include "platform/media_library/rate_converter.h"

namespace kavo::medialib {

namespace {

int64_t MsToFrames(int64_t ms) {
    return std::max<int64_t>(ms, 0) * kOutputRate / 1000;
}

}  // namespace

std::unique_ptr<TAvPcmDecoder> TAvPcmDecoder::OpenSound(std::shared_ptr<av::IAvSource> source,
                                                        bool exactLength) {
    auto sound = std::make_unique<av::TAvAudioDecoder>(std::move(source));
    const int64_t length = sound->DurationMs();
    if (length <= 0) throw av::EAvError("sound without a length");
    // A sound of a codec frame or two decodes to less than its container's length, or to nothing (the
    // decoder's own delay): silence makes it up, so that its position reaches its length at the end.
    return std::unique_ptr<TAvPcmDecoder>(
        new TAvPcmDecoder(std::move(sound), MsToFrames(length), length, exactLength, !exactLength, false));
}

std::unique_ptr<TAvPcmDecoder> TAvPcmDecoder::OpenSound(std::shared_ptr<av::IAvSource> source, int64_t frames,
                                                        int rate) {
    if (frames < 0 || rate <= 0) throw av::EAvError("sound without a length");
    auto sound = std::make_unique<av::TAvAudioDecoder>(std::move(source));
    // The frames at the output rate, to the nearest; no file holds 2^40 frames. The length in milliseconds
    // comes from the file's own frames, as for PCM: from the output frames it fell a millisecond short
    // (8 frames at 8,000 Hz made 44 frames at 44,100 Hz, 0 ms).
    frames = std::min<int64_t>(frames, int64_t{1} << 40);
    const int64_t length = (frames * kOutputRate * 2 + rate) / (int64_t{rate} * 2);
    return std::unique_ptr<TAvPcmDecoder>(
        new TAvPcmDecoder(std::move(sound), length, frames * 1000 / rate, true, false, false));
}

std::unique_ptr<TAvPcmDecoder> TAvPcmDecoder::OpenTrack(std::shared_ptr<av::IAvSource> source,
                                                        int64_t length_ms) {
    std::unique_ptr<av::TAvAudioDecoder> sound;
    try {
        sound = std::make_unique<av::TAvAudioDecoder>(std::move(source));
    } catch (const av::EAvError&) {
        // A silent movie, or one whose sound we cannot decode: its pictures still play.
    }
    length_ms = std::max<int64_t>(length_ms, 0);
    return std::unique_ptr<TAvPcmDecoder>(
        new TAvPcmDecoder(std::move(sound), MsToFrames(length_ms), length_ms, true, true, true));
}

TAvPcmDecoder::TAvPcmDecoder(std::unique_ptr<av::TAvAudioDecoder> sound, int64_t length_frames,
                             int64_t length_ms, bool cut, bool pad, bool track)
    : sound_(std::move(sound)), cut_(cut), pad_(pad), track_(track) {
    channels_ = 2;
    rate_ = kOutputRate;
    length_frames_ = length_frames;
    length_ms_ = length_ms;
    sound_ended_ = !sound_;
}

size_t TAvPcmDecoder::Read(int16_t* out, size_t frames) {
    if (cut_)
        frames = static_cast<size_t>(std::clamp<int64_t>(length_frames_ - position_, 0, int64_t(frames)));
    size_t done = 0;
    if (!sound_ended_) {
        done = sound_->Read(out, frames);
        sound_ended_ = done < frames;
    }
    if (pad_ && sound_ended_) {
        const auto fill = static_cast<size_t>(
            std::clamp<int64_t>(length_frames_ - position_ - int64_t(done), 0, int64_t(frames - done)));
        std::memset(out + done * 2, 0, fill * 4);
        done += fill;
    }
    position_ += static_cast<int64_t>(done);
    return done;
}

bool TAvPcmDecoder::Seek(int64_t frame) {
    frame = std::clamp<int64_t>(frame, 0, length_frames_);
    position_ = frame;
    if (!sound_) return true;
    const bool sought = sound_->Seek(frame * 1000 / kOutputRate);
    sound_ended_ = !sought;
    // A movie's pictures go on without their sound; a sound that cannot be positioned ends.
    return sought || track_;
}

}  // namespace kavo::medialib
