/*
 * Mixes the registered sources into one stereo stream. The device's callback, or a caller when
 * there is no device, enters through Mix, which renders the sources under the mutex and then runs
 * the calls they left with the mutex released. RemoveSource relies on both phases: the mutex keeps
 * it out of a running render, the condition variable out of a running batch of calls.
 */
#include "platform/sound_output.h"

#include <algorithm>

#include "platform/audio_device.h"

namespace kavo::platform {

TSoundOutput::TSoundOutput(bool useDevice) : useDevice_(useDevice) {}

TSoundOutput::~TSoundOutput() {
    // The device's thread must end before the sources and buffers go.
    if (device_) device_->Close();
}

void TSoundOutput::AddSource(ISoundSource* source) {
    {
        std::lock_guard lock(mutex_);
        if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
    }
    if (useDevice_ && !device_) {
        device_ = std::make_unique<TAudioDevice>([this](int16_t* out, size_t frames) { Mix(out, frames); },
                                                 kSoundOutputFrames);
        // Opened without the mutex, because the callback's Mix takes it and may run before Open
        // returns. device_ stays set when opening fails, so later sources don't try again.
        const bool opened = device_->Open();
        std::lock_guard lock(mutex_);
        hasDevice_ = opened;
    }
}

void TSoundOutput::RemoveSource(ISoundSource* source) {
    std::unique_lock lock(mutex_);
    std::erase(sources_, source);
    // The owner may free what a call left by the source reaches once this returns.
    if (afterThread_ != std::this_thread::get_id())
        afterDone_.wait(lock, [this] { return afterThread_ == std::thread::id(); });
}

void TSoundOutput::AfterMix(std::function<void()> call) {
    // Takes no lock: Render runs with the mutex already held by this thread, and locking it again
    // would deadlock.
    after_.push_back(std::move(call));
}

int TSoundOutput::SourceCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(sources_.size());
}

bool TSoundOutput::HasDevice() const {
    std::lock_guard lock(mutex_);
    return hasDevice_;
}

void TSoundOutput::Mix(int16_t* out, size_t frames) {
    std::vector<std::function<void()>> after;
    {
        std::lock_guard lock(mutex_);
        MixLocked(out, frames);
        if (after_.empty()) return;
        after.swap(after_);
        // Set before the mutex is let go, so a RemoveSource on another thread finds the batch
        // marked as running and waits for it.
        afterThread_ = std::this_thread::get_id();
    }
    for (const auto& call : after)
        call();
    {
        std::lock_guard lock(mutex_);
        afterThread_ = std::thread::id();
    }
    afterDone_.notify_all();
}

void TSoundOutput::MixLocked(int16_t* out, size_t frames) {
    const size_t samples = frames * 2;
    if (sources_.size() == 1) {
        sources_.front()->Render(out, frames);
        return;
    }
    // Without sources the zeroed sums come out as silence.
    sum_.assign(samples, 0);
    part_.resize(samples);
    for (ISoundSource* source : sources_) {
        source->Render(part_.data(), frames);
        for (size_t i = 0; i < samples; ++i)
            sum_[i] += part_[i];
    }
    // Summing in 32 bits keeps the overshoot until here: 30000 + 10000 gives 40000, written as
    // 32767.
    for (size_t i = 0; i < samples; ++i)
        out[i] = static_cast<int16_t>(std::clamp(sum_[i], -32768, 32767));
}

TSoundOutput& SoundOutput() {
    static TSoundOutput output(true);
    return output;
}

}  // namespace kavo::platform
