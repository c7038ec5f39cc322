/*
 * Opens an SDL output that pulls 16-bit stereo from the mixer on SDL's own thread, or, when that
 * fails, starts a thread that pulls at the same pace and throws the sound away. Either way the
 * mixer is the only source and keeps advancing. One of device_ and clock_ is in use while open,
 * and Close undoes whichever it finds, so it may be called twice.
 */
#include "platform/media_library/audio_device.h"

#include <SDL.h>

#include <chrono>
#include <vector>

#include "platform/media_library/mixer.h"
#include "platform/media_library/rate_converter.h"

namespace kavo::medialib {

namespace {

constexpr int kDeviceFrames = 1024;

}  // namespace

TAudioDevice::~TAudioDevice() {
    Close();
}

bool TAudioDevice::Open() {
    if (IsOpen()) return device_ != 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{};
        want.freq = kOutputRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = kDeviceFrames;
        want.callback = &TAudioDevice::Callback;
        want.userdata = this;
        // No changes allowed: SDL converts for the hardware, the mixer always gives this format.
        SDL_AudioSpec have{};
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ != 0) {
            SDL_PauseAudioDevice(device_, 0);
            return true;
        }
        // The subsystem is released at once here, since Close does so only for an opened device.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    stop_clock_ = false;
    clock_ = std::thread(&TAudioDevice::RunClock, this);
    return false;
}

void TAudioDevice::Close() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (clock_.joinable()) {
        stop_clock_ = true;
        clock_.join();
    }
}

void TAudioDevice::Callback(void* self, uint8_t* stream, int length) {
    // A stereo frame of 16-bit samples takes 4 bytes, so 4,096 bytes ask for 1,024 frames.
    static_cast<TAudioDevice*>(self)->mixer_.Mix(reinterpret_cast<int16_t*>(stream),
                                                 static_cast<size_t>(length) / 4);
}

void TAudioDevice::RunClock() {
    using Clock = std::chrono::steady_clock;
    std::vector<int16_t> discard(kDeviceFrames * 2);
    const auto start = Clock::now();
    int64_t mixed = 0;
    while (!stop_clock_) {
        const int64_t due =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count() *
            kOutputRate / 1'000'000;
        // Whole blocks only: after 50 ms 2,205 frames are due, so two blocks (2,048) are mixed and
        // 157 wait. Counting from the start keeps late wakeups from adding up.
        while (mixed + kDeviceFrames <= due) {
            mixer_.Mix(discard.data(), kDeviceFrames);
            mixed += kDeviceFrames;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace kavo::medialib
