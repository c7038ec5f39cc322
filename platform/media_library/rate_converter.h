#pragma once
// Turns 16-bit PCM of one or two channels at any rate into the output's 44,100 Hz stereo, by linear
// interpolation, across consecutive blocks of one stream.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio_device.h"

namespace kavo::medialib {

constexpr int kOutputRate = platform::kAudioRate;

class TRateConverter {
public:
    TRateConverter(int channels, int rate);

    // Forgets the previous block, after a seek.
    void Reset();
    // Appends the output frames for the input frames to out.
    void Convert(const int16_t* in, size_t frames, std::vector<int16_t>& out);
    // At the end of the input: appends the output frames of the last input frame's own span, which
    // Convert holds back until it knows the next frame, then forgets it. N frames at rate R make about
    // N × 44,100 ÷ R in all.
    void Finish(std::vector<int16_t>& out);
    // Input frames whose output is at most out_frames frames.
    size_t InputFor(size_t out_frames) const;

private:
    int16_t Left(const int16_t* in, size_t index) const;
    int16_t Right(const int16_t* in, size_t index) const;

    int channels_;
    int rate_;
    uint64_t step_;       // input frames per output frame, 32.32 fixed point
    uint64_t phase_ = 0;  // position of the next output frame, counted from last_ when there is one
    bool have_last_ = false;
    int16_t last_[2] = {0, 0};
};

}  // namespace kavo::medialib
