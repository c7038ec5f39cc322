#include "platform/media_library/media_library.h"

#include <exception>
#include <limits>

namespace kavo::medialib {

TMediaLibrary::TMediaLibrary() : thread_([this] { Update(); }), device_(mixer_) {}

TMediaLibrary::~TMediaLibrary() {
    Final();
}

bool TMediaLibrary::Init(const TStreamCallbacks& callbacks) {
    SetStreamCallbacks(callbacks);
    device_.Close();
    return device_.Open();
}

void TMediaLibrary::SetStreamCallbacks(const TStreamCallbacks& callbacks) {
    std::lock_guard lock(mutex_);
    callbacks_ = callbacks;
}

void TMediaLibrary::Final() {
    thread_.Stop();
    device_.Close();
    for (const auto& voice : voices_.TakeAll()) {
        mixer_.Remove(voice.get());
        voice->Close();
    }
    for (const auto& stream : streams_.TakeAll())
        stream->Close();
    SetStreamCallbacks({});
}

kavo_handle TMediaLibrary::NextHandle() {
    std::lock_guard lock(mutex_);
    // Handles are not reused while their item lives; 0 is never one.
    for (;;) {
        const kavo_handle handle = next_handle_;
        next_handle_ = next_handle_ == std::numeric_limits<kavo_handle>::max() ? 1 : next_handle_ + 1;
        if (!voices_.Has(handle) && !streams_.Has(handle)) return handle;
    }
}

std::unique_ptr<TPcmDecoder> TMediaLibrary::OpenDecoder(void* stream, bool is_ogg) {
    TStreamCallbacks callbacks;
    {
        std::lock_guard lock(mutex_);
        callbacks = callbacks_;
    }
    if (!stream || !callbacks.Complete()) return nullptr;
    return OpenPcmDecoder(std::make_unique<TPlayerStream>(callbacks, stream), is_ogg);
}

kavo_handle TMediaLibrary::AddVoice(void* stream, bool is_ogg) {
    try {
        auto decoder = OpenDecoder(stream, is_ogg);
        if (!decoder) return 0;
        auto voice = std::make_shared<TVoice>(mixer_.Mutex(), std::move(decoder));
        const kavo_handle handle = NextHandle();
        voices_.Add(handle, voice);
        mixer_.Add(std::move(voice));
        Wake();
        return handle;
    } catch (const std::exception&) {
        // Damaged or unsupported data, or no memory for it: the caller gets handle 0.
        return 0;
    }
}

void TMediaLibrary::DeleteVoice(kavo_handle handle) {
    const auto voice = voices_.Take(handle);
    if (!voice) return;
    mixer_.Remove(voice.get());
    // Waits for a fill in progress on the decoding thread.
    voice->Close();
}

kavo_handle TMediaLibrary::AddStream(void* stream, bool is_ogg) {
    try {
        auto decoder = OpenDecoder(stream, is_ogg);
        if (!decoder) return 0;
        auto pcm = std::make_shared<TPcmStream>(std::move(decoder));
        const kavo_handle handle = NextHandle();
        streams_.Add(handle, std::move(pcm));
        return handle;
    } catch (const std::exception&) {
        return 0;
    }
}

void TMediaLibrary::DeleteStream(kavo_handle handle) {
    if (const auto stream = streams_.Take(handle)) stream->Close();
}

void TMediaLibrary::SetUseThread(bool use_thread) {
    if (use_thread)
        thread_.Start();
    else
        thread_.Stop();
}

void TMediaLibrary::Update() {
    for (const auto& voice : voices_.Snapshot())
        voice->Fill();
}

}  // namespace kavo::medialib
