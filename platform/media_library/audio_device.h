#pragma once
// The one sound output: an SDL2 audio device at 44,100 Hz, 16-bit stereo, pulling from the mixer. When no
// device can be opened, a silent clock pulls from the mixer at the same pace instead, so that sounds
// still advance and end.
#include <atomic>
#include <cstdint>
#include <thread>

namespace kavo::medialib {

class TMixer;

class TAudioDevice {
public:
    explicit TAudioDevice(TMixer& mixer) : mixer_(mixer) {}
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

    TMixer& mixer_;
    uint32_t device_ = 0;
    bool audioStarted_ = false;  // SDL's audio is up, with or without a device
    void* alsa_ = nullptr;       // the ALSA library while its reports are dropped
    std::thread clock_;
    std::atomic<bool> stop_clock_{false};
};

}  // namespace kavo::medialib
