#pragma once
// The library behind the C entry points: the sound items, sound effects, Windows Media sounds, movies
// and stream decoders by handle, the mixer, the decoding thread, the sound output and the display's
// modes. The entry points serve one
// instance; tests make their own without output and thread, reading the mixer directly.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include <vector>

#include "platform/audio_device.h"
#include "platform/display.h"
#include "platform/media_library/decode_thread.h"
#include "platform/media_library/item_table.h"
#include "platform/media_library/kavo_api.h"
#include "platform/media_library/mixer.h"
#include "platform/media_library/movie.h"
#include "platform/media_library/pcm_stream.h"
#include "platform/media_library/player_stream.h"
#include "platform/media_library/voice.h"

namespace kavo::medialib {

class TMediaLibrary {
public:
    struct TOptions {
        // Init opens the sound output.
        bool output = true;
        // SetUseThread starts the decoding thread; without it the caller runs Update.
        bool thread = true;
        // Makes the display whose modes the Screen entry points read and switch, over the main window
        // (nullptr without one); unset: SDL's.
        std::function<std::unique_ptr<platform::IDisplay>(void* window)> display = nullptr;
    };

    TMediaLibrary() : TMediaLibrary(TOptions{}) {}
    explicit TMediaLibrary(const TOptions& options);
    ~TMediaLibrary();
    TMediaLibrary(const TMediaLibrary&) = delete;
    TMediaLibrary& operator=(const TMediaLibrary&) = delete;

    // Keeps the callbacks and the main window's cell and opens the sound output; true when a sound
    // device opened (or no output was asked for).
    bool Init(const TStreamCallbacks& callbacks, void* const* windowCell = nullptr);
    void SetStreamCallbacks(const TStreamCallbacks& callbacks);
    // Frees every item and decoder, stops the decoding thread and closes the output.
    void Final();

    // 0 when the stream cannot be played.
    kavo_handle AddVoice(void* stream, bool is_ogg);
    void DeleteVoice(kavo_handle handle);
    std::shared_ptr<TVoice> Voice(kavo_handle handle) const { return voices_.Find(handle); }
    int32_t VoiceCount() const { return static_cast<int32_t>(voices_.Count()); }

    // A Windows Media sound from a copy of the bytes; 0 when it cannot be played.
    kavo_handle AddWmaVoice(const void* data, int32_t size);
    void DeleteWmaVoice(kavo_handle handle);
    std::shared_ptr<TVoice> WmaVoice(kavo_handle handle) const { return wma_voices_.Find(handle); }

    // A sound effect of the source's bytes (Ogg Vorbis or WAV, told by its content); 0 when it cannot be
    // played, or before Init.
    kavo_handle AddSound(std::shared_ptr<av::IAvSource> source);
    void DeleteSound(kavo_handle handle);
    std::shared_ptr<TVoice> Sound(kavo_handle handle) const { return sounds_.Find(handle); }

    // The display's modes: read again and counted, one of the list read, and the main window switched
    // to full screen in one (-1: back to a window).
    int32_t ReadScreenModes();
    bool ScreenMode(int32_t index, KavoVideoMode& mode);
    bool SetScreenMode(int32_t index);

    // A movie read through the stream, or from the disk file at path without a stream; 0 when it
    // cannot be played.
    kavo_handle AddMovie(const char* path, void* stream, bool render_into_image);
    void DeleteMovie(kavo_handle handle);
    std::shared_ptr<TMovie> Movie(kavo_handle handle) const { return movies_.Find(handle); }
    // Around a display change no overlay is handed out.
    void SetVideoSuspended(bool suspended) { video_suspended_ = suspended; }
    bool VideoSuspended() const { return video_suspended_; }

    kavo_handle AddStream(void* stream, bool is_ogg);
    void DeleteStream(kavo_handle handle);
    std::shared_ptr<TPcmStream> Stream(kavo_handle handle) const { return streams_.Find(handle); }

    void SetUseThread(bool use_thread);
    // What the last SetUseThread asked for.
    bool UseThreadAsked() const { return use_thread_asked_; }
    // Fills every voice's ring and decodes every movie's next pictures once, on the calling thread.
    void Update();
    // Lets the decoding thread fill at once, after a voice was added, started or moved.
    void Wake() { thread_.Wake(); }

    TMixer& Mixer() { return mixer_; }

private:
    std::unique_ptr<TPcmDecoder> OpenDecoder(void* stream, bool is_ogg);
    // A voice of the decoder that open makes, listed in the table; 0 when there is none.
    kavo_handle AddVoice(TItemTable<TVoice>& table,
                         const std::function<std::unique_ptr<TPcmDecoder>()>& open);
    TStreamCallbacks Callbacks();
    kavo_handle NextHandle();
    void RemoveVoice(TVoice& voice);
    // The display over the window in the main window's cell now; nullptr when none can be had.
    platform::IDisplay* Display();

    const TOptions options_;
    bool use_thread_asked_ = false;
    std::atomic<bool> video_suspended_{false};

    std::mutex mutex_;  // guards callbacks_ and next_handle_
    TStreamCallbacks callbacks_;
    kavo_handle next_handle_ = 1;
    TMixer mixer_;
    TItemTable<TVoice> voices_;
    TItemTable<TPcmStream> streams_;
    TItemTable<TVoice> wma_voices_;
    TItemTable<TVoice> sounds_;
    TItemTable<TMovie> movies_;
    TDecodeThread thread_;

    std::mutex screen_mutex_;  // guards what follows
    void* const* window_cell_ = nullptr;
    void* display_window_ = nullptr;
    std::unique_ptr<platform::IDisplay> display_;
    std::vector<platform::TDisplayMode> modes_;

    platform::TAudioDevice device_;
};

}  // namespace kavo::medialib
