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

    // True when a sound device opened; false when the silent clock runs instead.
    bool Open();
    void Close();
    bool IsOpen() const { return device_ != 0 || clock_.joinable(); }

private:
    static void Callback(void* self, uint8_t* stream, int length);
    void RunClock();

    TMixer& mixer_;
    uint32_t device_ = 0;
    std::thread clock_;
    std::atomic<bool> stop_clock_{false};
};

}  // namespace kavo::medialib
