#pragma once
// The library behind the C entry points: the sound items and stream decoders by handle, the mixer, the
// decoding thread and the sound output. The entry points use one instance; tests make their own and
// leave the output closed, reading the mixer directly.
#include <memory>
#include <mutex>

#include "platform/media_library/audio_device.h"
#include "platform/media_library/decode_thread.h"
#include "platform/media_library/item_table.h"
#include "platform/media_library/kavo_api.h"
#include "platform/media_library/mixer.h"
#include "platform/media_library/pcm_stream.h"
#include "platform/media_library/player_stream.h"
#include "platform/media_library/voice.h"

namespace kavo::medialib {

class TMediaLibrary {
public:
    TMediaLibrary();
    ~TMediaLibrary();
    TMediaLibrary(const TMediaLibrary&) = delete;
    TMediaLibrary& operator=(const TMediaLibrary&) = delete;

    // Keeps the callbacks and opens the sound output; true when a sound device opened.
    bool Init(const TStreamCallbacks& callbacks);
    void SetStreamCallbacks(const TStreamCallbacks& callbacks);
    // Frees every item and decoder, stops the decoding thread and closes the output.
    void Final();

    // 0 when the stream cannot be played.
    kavo_handle AddVoice(void* stream, bool is_ogg);
    void DeleteVoice(kavo_handle handle);
    std::shared_ptr<TVoice> Voice(kavo_handle handle) const { return voices_.Find(handle); }
    int32_t VoiceCount() const { return static_cast<int32_t>(voices_.Count()); }

    kavo_handle AddStream(void* stream, bool is_ogg);
    void DeleteStream(kavo_handle handle);
    std::shared_ptr<TPcmStream> Stream(kavo_handle handle) const { return streams_.Find(handle); }

    void SetUseThread(bool use_thread);
    // Fills every voice's ring once on the calling thread.
    void Update();
    // Lets the decoding thread fill at once, after a voice was added, started or moved.
    void Wake() { thread_.Wake(); }

    TMixer& Mixer() { return mixer_; }

private:
    std::unique_ptr<TPcmDecoder> OpenDecoder(void* stream, bool is_ogg);
    kavo_handle NextHandle();

    std::mutex mutex_;  // guards callbacks_ and next_handle_
    TStreamCallbacks callbacks_;
    kavo_handle next_handle_ = 1;
    TMixer mixer_;
    TItemTable<TVoice> voices_;
    TItemTable<TPcmStream> streams_;
    TDecodeThread thread_;
    TAudioDevice device_;
};

}  // namespace kavo::medialib
