#pragma once
// Mixes the playing voices into 44,100 Hz 16-bit stereo. It needs no device: the audio device pulls
// from Mix, and so can a test or a benchmark.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace kavo::medialib {

class TVoice;

class TMixer {
public:
    // Guards every voice's mixer side and the voice list.
    std::mutex& Mutex() { return mutex_; }

    void Add(std::shared_ptr<TVoice> voice);
    // When it returns, the mixer no longer touches the voice.
    void Remove(const TVoice* voice);
    // Writes frames interleaved stereo frames: the sum of the voices, saturated to 16 bits.
    void Mix(int16_t* out, size_t frames);

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<TVoice>> voices_;
    std::vector<int32_t> acc_;
};

}  // namespace kavo::medialib
