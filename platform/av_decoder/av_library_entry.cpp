// The one exported function of kavo_av.so and the table behind it.
#include <exception>
#include <new>

#include "platform/av_decoder/av_library_api.h"
#include "platform/av_decoder/ff_audio_decoder.h"
#include "platform/av_decoder/ff_video_decoder.h"

namespace kavo::av {
namespace {

// Handles are untyped and the cast is unchecked, so one from openAudio must go only to the audio
// entries, and one from openVideo only to the video entries.
TFfAudioDecoder& Audio(void* audio) { return *static_cast<TFfAudioDecoder*>(audio); }
TFfVideoDecoder& Video(void* video) { return *static_cast<TFfVideoDecoder*>(video); }

// Turns a constructor's exception into null and a text. The caller owns the decoder and gives it
// back to the matching close entry.
template <typename T>
void* Open(std::shared_ptr<IAvSource> source, std::string* error) {
    try {
        return new T(std::move(source));
    } catch (const std::exception& e) {
        if (error) *error = e.what();
    } catch (...) {
        if (error) *error = "decoder failure";
    }
    return nullptr;
}

// Running out of memory in the middle of a stream ends it, as its end would.
template <typename F, typename R>
R Guarded(F&& f, R failed) {
    // The failed value is what a caller takes for the end or a refusal: 0 frames from readAudio,
    // false from the others.
    try {
        return f();
    } catch (...) {
        return failed;
    }
}

// Filled by position, in the order of TAvLibraryApi's fields. The two convert entries share one
// type, as do the two open entries, so swapping them would still compile.
const TAvLibraryApi kApi = {
    kAvLibraryVersion,
    &Open<TFfAudioDecoder>,
    [](void* audio) { delete static_cast<TFfAudioDecoder*>(audio); },
    [](void* audio) { return Audio(audio).DurationMs(); },
    [](void* audio, int16_t* out, size_t frames) {
        return Guarded([&] { return Audio(audio).Read(out, frames); }, size_t{0});
    },
    [](void* audio, int64_t ms) { return Guarded([&] { return Audio(audio).Seek(ms); }, false); },
    &Open<TFfVideoDecoder>,
    [](void* video) { delete static_cast<TFfVideoDecoder*>(video); },
    [](void* video) {
        TFfVideoDecoder& v = Video(video);
        return TAvVideoInfo{v.Width(), v.Height(), v.DurationMs(), v.FrameDurationMs()};
    },
    [](void* video) { return Guarded([&] { return Video(video).Next(); }, false); },
    [](void* video) { return Video(video).PictureMs(); },
    [](void* video) { return Video(video).PictureWidth(); },
    [](void* video) { return Video(video).PictureHeight(); },
    [](void* video, uint8_t* pixels, int32_t pitch) {
        return Guarded([&] { return Video(video).Convert(pixels, pitch); }, false);
    },
    [](void* video, uint8_t* pixels, int32_t pitch) {
        return Guarded([&] { return Video(video).ConvertBottomUp24(pixels, pitch); }, false);
    },
    [](void* video, int64_t ms) { return Guarded([&] { return Video(video).Seek(ms); }, false); },
};

}  // namespace
}  // namespace kavo::av

// C linkage keeps the exported name plain, so that dlsym finds it under kAvLibraryEntry. The table
// is static and stays valid while the library is loaded.
extern "C" __attribute__((visibility("default"))) const kavo::av::TAvLibraryApi* kavoAvLibrary() {
    return &kavo::av::kApi;
}
