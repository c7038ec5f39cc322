#include "platform/audio_device.h"

#include <SDL.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/thread_name.h"

namespace kavo::platform {

namespace {

// The sound libraries behind SDL report every failed attempt on standard error, several lines each;
// while the drivers are tried, their words go nowhere.
class TQuietStandardError {
public:
    TQuietStandardError() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~TQuietStandardError() {
        std::fflush(stderr);
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    TQuietStandardError(const TQuietStandardError&) = delete;
    TQuietStandardError& operator=(const TQuietStandardError&) = delete;

private:
    int saved_ = -1;
};

// ALSA reports on standard error from its own threads too (SDL's device watch asks it every few seconds),
// so while our sound is up its reports go to a handler that drops them.
using TAlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using TSetAlsaErrorHandler = int (*)(TAlsaErrorHandler);

void DropAlsaReport(const char*, int, const char*, int, const char*, ...) {}

// The ALSA library SDL loaded, if it did; nullptr otherwise.
void* LoadedAlsa() {
    return dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
}

void SetAlsaErrorHandler(void* alsa, TAlsaErrorHandler handler) {
    auto set = reinterpret_cast<TSetAlsaErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set != nullptr) set(handler);
}

bool FirstWithoutDevice() {
    static std::atomic<bool> told{false};
    return !told.exchange(true);
}

void HoldAlsaQuiet(void* alsa, bool hold) {
    static std::mutex mutex;
    static int holders = 0;
    std::lock_guard lock(mutex);
    holders += hold ? 1 : -1;
    if (hold && holders == 1) SetAlsaErrorHandler(alsa, DropAlsaReport);
    if (!hold && holders == 0) SetAlsaErrorHandler(alsa, nullptr);
}

// The player and kavo.so each link this file, so each has a copy of the state of the process's devices;
// the one that counts is the program's, which the player exports (shell/CMakeLists.txt): one line a run,
// and ALSA's reports dropped while any device is up, by a handler in the program, which is never unloaded
// (kavo.so is, while the player's own sound may still run). Its functions are looked up by name: a call
// of kavo.so's own name reaches the program's only where the compiler leaves it to the loader, and clang
// binds it inside kavo.so. A program that exports none (a test) keeps the state here.
struct TDeviceState {
    bool (*firstWithoutDevice)();
    void (*holdAlsaQuiet)(void*, bool);
};

const TDeviceState& DeviceState() {
    static const TDeviceState state = [] {
        const auto first =
            reinterpret_cast<bool (*)()>(dlsym(RTLD_DEFAULT, "kavo_audio_first_without_device"));
        const auto hold =
            reinterpret_cast<void (*)(void*, bool)>(dlsym(RTLD_DEFAULT, "kavo_audio_hold_alsa_quiet"));
        return first && hold ? TDeviceState{first, hold} : TDeviceState{FirstWithoutDevice, HoldAlsaQuiet};
    }();
    return state;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) bool kavo_audio_first_without_device() {
    return FirstWithoutDevice();
}

__attribute__((visibility("default"))) void kavo_audio_hold_alsa_quiet(void* alsa, bool hold) {
    HoldAlsaQuiet(alsa, hold);
}

}  // extern "C"

uint32_t TAudioDevice::OpenDefaultDevice() {
    SDL_AudioSpec want{};
    want.freq = kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<uint16_t>(frames_);
    want.callback = &TAudioDevice::Callback;
    want.userdata = this;
    // No changes allowed: SDL converts for the hardware, the mixer always gives this format.
    SDL_AudioSpec have{};
    return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
}

TAudioDevice::~TAudioDevice() {
    Close();
}

void TAudioDevice::QuietAlsa() {
    if (alsa_ != nullptr || !audioStarted_) return;
    alsa_ = LoadedAlsa();
    if (alsa_ != nullptr) DeviceState().holdAlsaQuiet(alsa_, true);
}

uint32_t TAudioDevice::OpenFirstDevice() {
    TQuietStandardError quiet;
    // A driver the user chose is the only one tried.
    const char* chosen = SDL_GetHint(SDL_HINT_AUDIODRIVER);
    if (chosen != nullptr && *chosen != '\0') {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
        audioStarted_ = true;
        QuietAlsa();
        return OpenDefaultDevice();
    }
    // SDL's order, writing to a file or to nothing left out, except that ALSA comes last: it is the
    // driver most often present without a device, and it ends only when its device watch next wakes,
    // up to a tenth of a second later. The last driver tried stays until the device closes.
    std::vector<std::string> drivers;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        const std::string driver = SDL_GetAudioDriver(i);
        if (driver != "disk" && driver != "dummy") drivers.push_back(driver);
    }
    std::stable_partition(drivers.begin(), drivers.end(), [](const std::string& d) { return d != "alsa"; });
    uint32_t device = 0;
    for (const std::string& driver : drivers) {
        if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_SetHint(SDL_HINT_AUDIODRIVER, driver.c_str());
        audioStarted_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (audioStarted_ && (device = OpenDefaultDevice()) != 0) break;
    }
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    QuietAlsa();
    return device;
}

bool TAudioDevice::Open() {
    if (IsOpen()) return device_ != 0;
    device_ = OpenFirstDevice();
    if (device_ != 0) {
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }
    if (DeviceState().firstWithoutDevice())
        std::fputs("KavoPlayerSS: no sound device was found; playing without sound.\n", stderr);
    stop_clock_ = false;
    clock_ = std::thread(&TAudioDevice::RunClock, this);
    return false;
}

void TAudioDevice::Close() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (audioStarted_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioStarted_ = false;
    }
    if (alsa_ != nullptr) {
        DeviceState().holdAlsaQuiet(alsa_, false);
        dlclose(alsa_);
        alsa_ = nullptr;
    }
    if (clock_.joinable()) {
        stop_clock_ = true;
        clock_.join();
    }
}

void TAudioDevice::Callback(void* self, uint8_t* stream, int length) {
    static_cast<TAudioDevice*>(self)->pull_(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(length) / 4);
}

void TAudioDevice::RunClock() {
    NameThisThread("silent-clock");
    using Clock = std::chrono::steady_clock;
    std::vector<int16_t> discard(static_cast<size_t>(frames_) * 2);
    const auto start = Clock::now();
    int64_t mixed = 0;
    while (!stop_clock_) {
        const int64_t due =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count() *
            kAudioRate / 1'000'000;
        while (mixed + frames_ <= due) {
            pull_(discard.data(), static_cast<size_t>(frames_));
            mixed += frames_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace kavo::platform
