/*
 * Keeps five handle tables of sounds, movies and decoder streams, and connects them to one mixer,
 * one output device and one decoding thread. An Add method opens a decoder, takes a fresh handle
 * and files the item in its table. Voices, a movie's included, also go to the mixer, which the
 * device pulls from. The decoding side runs in Update, which fills the items' buffers ahead of the
 * mixer. Final undoes all this in a fixed order, after which Init can start over. Callbacks and
 * handle numbers share one mutex, and the screen state has another.
 */
#include "platform/media_library/media_library.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "platform/av_decoder/av_file_source.h"
#include "platform/av_decoder/av_memory_source.h"
#include "platform/media_library/av_pcm_decoder.h"
#include "platform/media_library/player_stream_source.h"
#include "platform/media_library/source_stream.h"

namespace kavo::medialib {

namespace {
// Frames asked for per device buffer: at 44,100 Hz, 1024 frames are about 23 ms of sound.
constexpr int kDeviceFrames = 1024;
}

// Both lambdas hold this, so the thread and the device must be stopped before the members they
// reach go away; the destructor does it through Final.
TMediaLibrary::TMediaLibrary(const TOptions& options)
    : options_(options),
      thread_([this] { Update(); }),
      device_([this](int16_t* out, size_t frames) { mixer_.Mix(out, frames); }, kDeviceFrames) {}

TMediaLibrary::~TMediaLibrary() {
    Final();
}

bool TMediaLibrary::Init(const TStreamCallbacks& callbacks, void* const* windowCell) {
    SetStreamCallbacks(callbacks);
    {
        std::lock_guard lock(screen_mutex_);
        window_cell_ = windowCell;
    }
    // Without output there is no device to fail, so this counts as success.
    if (!options_.output) return true;
    // A repeated Init reopens the device instead of opening it on top of an open one.
    device_.Close();
    return device_.Open();
}

void TMediaLibrary::SetStreamCallbacks(const TStreamCallbacks& callbacks) {
    std::lock_guard lock(mutex_);
    callbacks_ = callbacks;
}

// Gives a copy, so that callers use the set without holding the mutex while a stream is opened.
TStreamCallbacks TMediaLibrary::Callbacks() {
    std::lock_guard lock(mutex_);
    return callbacks_;
}

void TMediaLibrary::RemoveVoice(TVoice& voice) {
    // Leaves the mixer first, so that no mix asks for samples from a voice already closed.
    mixer_.Remove(&voice);
    // Waits for a fill in progress on the decoding thread.
    voice.Close();
}

void TMediaLibrary::Final() {
    // Thread and device stop before any item is closed: from here neither a background Update nor
    // a device callback starts work on the items taken out below.
    thread_.Stop();
    device_.Close();
    for (const auto& voice : voices_.TakeAll())
        RemoveVoice(*voice);
    for (const auto& voice : wma_voices_.TakeAll())
        RemoveVoice(*voice);
    for (const auto& voice : sounds_.TakeAll())
        RemoveVoice(*voice);
    for (const auto& movie : movies_.TakeAll()) {
        // A movie's voice is in the mixer but in none of the voice tables, so it has to be removed
        // here.
        RemoveVoice(*movie->Voice());
        movie->Close();
    }
    for (const auto& stream : streams_.TakeAll())
        stream->Close();
    // A suspension left standing must not carry over to the next Init.
    video_suspended_ = false;
    SetStreamCallbacks({});
    std::lock_guard lock(screen_mutex_);
    // A window left in full screen is the player's to bring back: the display goes as it stands.
    display_.reset();
    display_window_ = nullptr;
    window_cell_ = nullptr;
    modes_.clear();
}

kavo_handle TMediaLibrary::NextHandle() {
    std::lock_guard lock(mutex_);
    // Handles are not reused while their item lives; 0 is never one.
    for (;;) {
        const kavo_handle handle = next_handle_;
        // Wraps to 1 after 2147483647, which avoids both signed overflow and the invalid 0. The
        // counter moves on even before the caller files its item, so two threads adding at once
        // get different handles.
        next_handle_ = next_handle_ == std::numeric_limits<kavo_handle>::max() ? 1 : next_handle_ + 1;
        // One number space serves all five tables. Their locks are taken here inside mutex_, so
        // code holding a table's lock must not call this.
        if (!voices_.Has(handle) && !streams_.Has(handle) && !wma_voices_.Has(handle) &&
            !sounds_.Has(handle) && !movies_.Has(handle))
            return handle;
    }
}

std::unique_ptr<TPcmDecoder> TMediaLibrary::OpenDecoder(void* stream, bool is_ogg) {
    const TStreamCallbacks callbacks = Callbacks();
    if (!stream || !callbacks.Complete()) return nullptr;
    return OpenPcmDecoder(std::make_unique<TPlayerStream>(callbacks, stream), is_ogg);
}

kavo_handle TMediaLibrary::AddVoice(TItemTable<TVoice>& table,
                                    const std::function<std::unique_ptr<TPcmDecoder>()>& open) {
    try {
        auto decoder = open();
        if (!decoder) return 0;
        // The voice is given the mixer's own mutex, so voice and mixer lock the same one.
        auto voice = std::make_shared<TVoice>(mixer_.Mutex(), std::move(decoder));
        const kavo_handle handle = NextHandle();
        table.Add(handle, voice);
        mixer_.Add(std::move(voice));
        Wake();
        return handle;
    } catch (const std::exception&) {
        // Damaged or unsupported data, or no memory for it: the caller gets handle 0.
        return 0;
    }
}

kavo_handle TMediaLibrary::AddVoice(void* stream, bool is_ogg) {
    return AddVoice(voices_, [&] { return OpenDecoder(stream, is_ogg); });
}

void TMediaLibrary::DeleteVoice(kavo_handle handle) {
    // Take hands the item to one caller only, so a second delete of the same handle finds nothing
    // and does nothing.
    if (const auto voice = voices_.Take(handle)) RemoveVoice(*voice);
}

kavo_handle TMediaLibrary::AddWmaVoice(const void* data, int32_t size) {
    // The data needs no stream callbacks; a complete set is the sign that Init has run.
    if (!data || size <= 0 || !Callbacks().Complete()) return 0;
    return AddVoice(wma_voices_, [&]() -> std::unique_ptr<TPcmDecoder> {
        return TAvPcmDecoder::OpenSound(
            std::make_shared<av::TMemoryAvSource>(data, static_cast<size_t>(size)));
    });
}

void TMediaLibrary::DeleteWmaVoice(kavo_handle handle) {
    if (const auto voice = wma_voices_.Take(handle)) RemoveVoice(*voice);
}

kavo_handle TMediaLibrary::AddSound(std::shared_ptr<av::IAvSource> source) {
    if (!source || !Callbacks().Complete()) return 0;
    return AddVoice(sounds_, [&] {
        // Looked at in a statement of its own, because the next one moves source away and the
        // order in which arguments are evaluated is not fixed.
        const bool ogg = StartsAsOgg(*source);
        return OpenPcmDecoder(OpenSourceStream(std::move(source)), ogg);
    });
}

void TMediaLibrary::DeleteSound(kavo_handle handle) {
    if (const auto voice = sounds_.Take(handle)) RemoveVoice(*voice);
}

// Call with screen_mutex_ held. The cell is read anew each time, so a window the player has
// replaced gets a new display object; null when the display is not available.
platform::IDisplay* TMediaLibrary::Display() {
    void* window = window_cell_ ? *window_cell_ : nullptr;
    if (!display_ || window != display_window_) {
        display_ = options_.display ? options_.display(window)
                                    : platform::CreateSdlDisplay(static_cast<SDL_Window*>(window));
        display_window_ = window;
    }
    return display_ && display_->IsAvailable() ? display_.get() : nullptr;
}

int32_t TMediaLibrary::ReadScreenModes() {
    std::lock_guard lock(screen_mutex_);
    platform::IDisplay* display = Display();
    // This list is what later indexes refer to; it stays as it is until the next read or Final.
    modes_ = display ? display->ListModes() : std::vector<platform::TDisplayMode>();
    return static_cast<int32_t>(std::min<size_t>(modes_.size(), std::numeric_limits<int32_t>::max()));
}

bool TMediaLibrary::ScreenMode(int32_t index, KavoVideoMode& mode) {
    std::lock_guard lock(screen_mutex_);
    if (index < 0 || static_cast<size_t>(index) >= modes_.size()) return false;
    const platform::TDisplayMode& m = modes_[static_cast<size_t>(index)];
    mode = {m.width, m.height, m.bitsPerPixel, m.refreshRate};
    return true;
}

bool TMediaLibrary::SetScreenMode(int32_t index) {
    std::lock_guard lock(screen_mutex_);
    // The size is cast to a signed type so that -1 compares as -1. With 5 modes, -1 to 4 pass;
    // with none, only -1 does.
    if (index < -1 || index >= static_cast<int64_t>(modes_.size())) return false;
    platform::IDisplay* display = Display();
    // Display() has just refreshed display_window_, so this tests the current window; modes can be
    // listed without one, but not switched.
    if (!display || display_window_ == nullptr) return false;
    if (index == -1) return display->LeaveFullScreen();
    return display->EnterFullScreen(modes_[static_cast<size_t>(index)]);
}

kavo_handle TMediaLibrary::AddMovie(const char* path, void* stream, bool render_into_image) {
    const TStreamCallbacks callbacks = Callbacks();
    if (!callbacks.Complete()) return 0;
    try {
        std::shared_ptr<av::IAvSource> source;
        // The stream wins when both it and a path are given.
        if (stream)
            source = std::make_shared<TPlayerStreamSource>(callbacks, stream);
        else if (path)
            source = av::TFileAvSource::Open(path);
        if (!source) return 0;
        auto movie = std::make_shared<TMovie>(mixer_.Mutex(), std::move(source), render_into_image);
        const kavo_handle handle = NextHandle();
        movies_.Add(handle, movie);
        mixer_.Add(movie->Voice());
        Wake();
        return handle;
    } catch (const std::exception&) {
        return 0;
    }
}

void TMediaLibrary::DeleteMovie(kavo_handle handle) {
    const auto movie = movies_.Take(handle);
    if (!movie) return;
    RemoveVoice(*movie->Voice());
    movie->Close();
}

kavo_handle TMediaLibrary::AddStream(void* stream, bool is_ogg) {
    try {
        auto decoder = OpenDecoder(stream, is_ogg);
        if (!decoder) return 0;
        // Goes neither to the mixer nor into Update: its bytes are for the caller to read.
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
    // Keeps the request itself, even where the options rule the thread out.
    use_thread_asked_ = use_thread;
    if (use_thread && options_.thread)
        thread_.Start();
    else
        thread_.Stop();
}

void TMediaLibrary::Update() {
    // Works on snapshots, so no table is locked during a slow decode and other threads can add or
    // delete meanwhile. An item deleted during the pass stays in memory until its snapshot is
    // dropped.
    for (const auto& voice : voices_.Snapshot())
        voice->Fill();
    for (const auto& voice : wma_voices_.Snapshot())
        voice->Fill();
    for (const auto& voice : sounds_.Snapshot())
        voice->Fill();
    for (const auto& movie : movies_.Snapshot()) {
        movie->Voice()->Fill();
        movie->Fill();
    }
}

}  // namespace kavo::medialib
