#pragma once
// An SDL2 audio device at 44,100 Hz, 16-bit stereo, pulling interleaved frames from its owner's mixer.
// When no device can be opened, a silent clock pulls at the same pace instead, so that sounds still
// advance and end. The media library and the player's own sound output each keep one.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>

namespace kavo::platform {

constexpr int kAudioRate = 44100;

class TAudioDevice {
public:
    // Pull writes the given number of stereo frames; it runs on the device's thread.
    using TPull = std::function<void(int16_t*, size_t)>;
    TAudioDevice(TPull pull, int bufferFrames) : pull_(std::move(pull)), frames_(bufferFrames) {}
    ~TAudioDevice();
    TAudioDevice(const TAudioDevice&) = delete;
    TAudioDevice& operator=(const TAudioDevice&) = delete;

    // True when a sound device opened; false when the silent clock runs instead, said once a run on
    // standard error. Every driver is tried, quietly.
    bool Open();
    void Close();
    bool IsOpen() const { return device_ != 0 || clock_.joinable(); }

private:
    static void Callback(void* self, uint8_t* stream, int length);
    // The device of the first driver that has one; 0 when none has.
    uint32_t OpenFirstDevice();
    // From here until Close, ALSA's own reports are dropped.
    void QuietAlsa();
    // The default device of the driver in use, in the mixer's format.
    uint32_t OpenDefaultDevice();
    void RunClock();

    TPull pull_;
    int frames_;
    uint32_t device_ = 0;
    bool audioStarted_ = false;  // SDL's audio is up, with or without a device
    void* alsa_ = nullptr;       // the ALSA library while its reports are dropped
    std::thread clock_;
    std::atomic<bool> stop_clock_{false};
};

}  // namespace kavo::platform
