/*
 * Steps a 32.32 fixed-point phase through the input and blends the two neighbouring frames at each
 * stop. The last frame of a block is carried in last_, where it counts as index 0 ahead of the
 * next block, so that blocks join without a seam. Input already at the output rate skips the phase
 * and is copied or doubled to stereo.
 */
#include "platform/media_library/rate_converter.h"

namespace kavo::medialib {

// Half the output rate gives a step of 2^31: half an input frame for one output frame.
TRateConverter::TRateConverter(int channels, int rate)
    : channels_(channels), rate_(rate), step_((static_cast<uint64_t>(rate) << 32) / kOutputRate) {}

void TRateConverter::Reset() {
    phase_ = 0;
    have_last_ = false;
}

size_t TRateConverter::InputFor(size_t out_frames) const {
    if (rate_ == kOutputRate) return out_frames;
    // One frame of slack each for the carried frame and the rounding of the phase.
    if (out_frames <= 2) return 0;
    // At 22,050 Hz, 8192 output frames ask for 8190 × 22,050 ÷ 44,100 = 4095 input frames.
    return static_cast<size_t>((static_cast<uint64_t>(out_frames - 2) * rate_) / kOutputRate);
}

int16_t TRateConverter::Left(const int16_t* in, size_t index) const {
    if (have_last_) {
        if (index == 0) return last_[0];
        --index;
    }
    return in[index * channels_];
}

int16_t TRateConverter::Right(const int16_t* in, size_t index) const {
    if (have_last_) {
        if (index == 0) return last_[1];
        --index;
    }
    return in[index * channels_ + channels_ - 1];
}

void TRateConverter::Convert(const int16_t* in, size_t frames, std::vector<int16_t>& out) {
    if (frames == 0) return;
    if (rate_ == kOutputRate) {
        if (channels_ == 2) {
            out.insert(out.end(), in, in + frames * 2);
        } else {
            const size_t at = out.size();
            out.resize(at + frames * 2);
            int16_t* o = out.data() + at;
            for (size_t i = 0; i < frames; ++i)
                o[2 * i] = o[2 * i + 1] = in[i];
        }
        return;
    }
    const size_t available = frames + (have_last_ ? 1 : 0);
    for (;;) {
        const size_t i = static_cast<size_t>(phase_ >> 32);
        // Blending needs the following frame too; what lacks one waits for the next block or for
        // Finish.
        if (i + 1 >= available) break;
        const int64_t fraction = static_cast<int64_t>((phase_ & 0xFFFFFFFFu) >> 16);
        const int left = Left(in, i);
        const int right = Right(in, i);
        out.push_back(static_cast<int16_t>(left + (((Left(in, i + 1) - left) * fraction) >> 16)));
        out.push_back(static_cast<int16_t>(right + (((Right(in, i + 1) - right) * fraction) >> 16)));
        phase_ += step_;
    }
    last_[0] = in[(frames - 1) * channels_];
    last_[1] = in[(frames - 1) * channels_ + channels_ - 1];
    // The carried frame becomes index 0. The loop ended with phase_ at or past available - 1, so
    // this cannot wrap below zero.
    phase_ -= static_cast<uint64_t>(available - 1) << 32;
    have_last_ = true;
}

void TRateConverter::Finish(std::vector<int16_t>& out) {
    if (!have_last_) return;
    // Nothing follows the last frame to interpolate towards: it holds for its span.
    for (; phase_ < (uint64_t{1} << 32); phase_ += step_) {
        out.push_back(last_[0]);
        out.push_back(last_[1]);
    }
    Reset();
}

}  // namespace kavo::medialib
