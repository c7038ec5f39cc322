/*
 * Sums the listed voices into a 32-bit accumulator and saturates once at the end. The voice list
 * and the accumulator share one mutex, so Remove waits for a running mix.
 */
#include "platform/media_library/mixer.h"

#include <algorithm>

#include "platform/media_library/voice.h"

namespace kavo::medialib {

void TMixer::Add(std::shared_ptr<TVoice> voice) {
    std::lock_guard lock(mutex_);
    voices_.push_back(std::move(voice));
}

void TMixer::Remove(const TVoice* voice) {
    std::lock_guard lock(mutex_);
    std::erase_if(voices_, [voice](const auto& v) { return v.get() == voice; });
}

void TMixer::Mix(int16_t* out, size_t frames) {
    std::lock_guard lock(mutex_);
    acc_.assign(frames * 2, 0);
    for (const auto& voice : voices_)
        voice->MixInto(acc_.data(), frames);
    // Clamping only the finished sum lets voices cancel: 30000 + 10000 - 15000 gives 25000, not
    // 17767.
    for (size_t i = 0; i < frames * 2; ++i)
        out[i] = static_cast<int16_t>(std::clamp(acc_[i], -32768, 32767));
}

}  // namespace kavo::medialib
