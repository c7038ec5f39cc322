#pragma once
// The player's own sound: what it synthesises or decodes itself (MIDI, CD audio, the software mixer)
// reaches the speaker here, beside the media library's device. One SDL2 device at 44,100 Hz 16-bit
// stereo with a 512-frame buffer, opened when the first source is added; the sources' frames are summed
// with saturation. Without a device a silent clock pulls at the same pace, so sources still advance. A
// test makes its own output that never opens a device and pulls frames with Mix.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kavo::platform {

class TAudioDevice;

constexpr int kSoundOutputRate = 44100;  // the same as the audio device's
constexpr int kSoundOutputFrames = 512;

class ISoundSource {
public:
    virtual ~ISoundSource() = default;
    // Writes frames interleaved stereo frames (silence included); called on the output's thread, never
    // for two sources at once.
    virtual void Render(int16_t* out, size_t frames) = 0;
};

class TSoundOutput {
public:
    // useDevice false: no device or clock is ever opened; only Mix pulls.
    explicit TSoundOutput(bool useDevice);
    ~TSoundOutput();
    TSoundOutput(const TSoundOutput&) = delete;
    TSoundOutput& operator=(const TSoundOutput&) = delete;

    // The source must stay alive until RemoveSource returns. Adding one twice adds it once.
    void AddSource(ISoundSource* source);
    // When it returns, the output no longer calls the source, nor a call it left with AfterMix (unless
    // it is such a call itself).
    void RemoveSource(ISoundSource* source);
    // From a source's Render only: runs call on the same thread once the mix has let go of the output, so
    // that it may add or remove sources.
    void AfterMix(std::function<void()> call);
    int SourceCount() const;
    // The sum of the sources' frames, saturated to 16 bits.
    void Mix(int16_t* out, size_t frames);
    // True when a sound device plays (false for the silent clock and for an output without device).
    bool HasDevice() const;

private:
    void MixLocked(int16_t* out, size_t frames);

    mutable std::mutex mutex_;  // guards the sources and the buffers Mix uses
    std::condition_variable afterDone_;
    std::vector<std::function<void()>> after_;
    // The thread running the calls left by a mix, while it runs them.
    std::thread::id afterThread_;
    std::vector<ISoundSource*> sources_;
    std::vector<int16_t> part_;
    std::vector<int32_t> sum_;
    bool useDevice_;
    bool hasDevice_ = false;
    std::unique_ptr<TAudioDevice> device_;
};

// The run's output, with a device; made at first use, closed at exit.
TSoundOutput& SoundOutput();

}  // namespace kavo::platform
