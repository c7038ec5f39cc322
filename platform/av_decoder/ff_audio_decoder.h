#pragma once
// The sound of a file, decoded and resampled to 44,100 Hz 16-bit stereo. Times count from the start of
// the container, so that a sound track starting late begins with silence and a seek lands on its sample.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/av_decoder/av_handles.h"
#include "platform/av_decoder/av_input.h"
#include "platform/av_decoder/av_stream_decoder.h"

struct AVFrame;

namespace kavo::av {

class TFfAudioDecoder {
public:
    static constexpr int kRate = 44100;

    // Raises EAvError when the source holds no sound we can decode.
    explicit TFfAudioDecoder(std::shared_ptr<IAvSource> source);
    ~TFfAudioDecoder();
    TFfAudioDecoder(const TFfAudioDecoder&) = delete;
    TFfAudioDecoder& operator=(const TFfAudioDecoder&) = delete;

    // Of the container; 0 when unknown.
    int64_t DurationMs() const { return stream_.Input().DurationMs(); }
    // Interleaved stereo frames from the position; 0 at the end of the sound.
    size_t Read(int16_t* out, size_t frames);
    // The next Read starts at ms; false when the data cannot be positioned there.
    bool Seek(int64_t ms);

private:
    bool DecodeMore();
    // Takes up the frame Next decoded: its place in time, its resampler; false when nothing waits yet.
    bool StartFrame();
    // Resamples the next slice of the frame at hand; false when none is left.
    bool FeedSlice();
    // Passes over the samples of the frame at hand whose sound lies wholly before the position, rather
    // than resample them and drop what they make (at 1 Hz each makes a second).
    void PassOverDropped();
    // Input frames of one slice at the resampler's rate.
    int SliceSamples() const;
    // Replaces the resampler when the frame's format differs, draining the old one first.
    bool MakeResampler(const AVFrame& frame);
    // Resamples samples of input (nullptr: what the resampler holds back) onto pending_, what lies
    // before the position dropped; the frames kept.
    size_t Resample(const uint8_t** input, int samples);
    // The resampler's last sound onto pending_, the sound made as long as the sound fed; then no
    // resampler. False when it gave nothing more.
    bool Drain();

    TAvStreamDecoder stream_;
    TResampler resampler_;
    int resampler_rate_ = 0;
    int resampler_format_ = -1;
    int resampler_channels_ = 0;
    uint64_t resampler_mask_ = 0;
    int64_t fed_ = 0;   // frames into the resampler since it was made
    int64_t made_ = 0;  // frames out of it, those dropped included
    int64_t passed_ = 0;     // input frames passed over before the position since it was made
    int frame_samples_ = 0;  // of the frame at hand that go to the resampler
    int frame_fed_ = 0;      // of those, fed so far
    std::vector<uint8_t> silence_input_;
    std::vector<int16_t> made_room_;  // where the resampler writes
    std::vector<int16_t> pending_;  // converted stereo samples not handed out yet
    size_t pending_read_ = 0;       // samples
    int64_t silence_ = 0;           // frames of silence before pending_
    int64_t drop_ = 0;              // frames of the next converted sound that lie before the position
    int64_t next_frame_ = 0;        // output frame of the next sample handed out, from the start
    bool sync_ = true;              // the next decoded frame places the sound by its timestamp
};

}  // namespace kavo::av
