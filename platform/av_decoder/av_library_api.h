#pragma once
// The table of functions the decoder library kavo_av.so hands out. FFmpeg and the many libraries it
// pulls in are loaded with it, on the first sound or movie that needs them, not at the player's start.
// Both sides are built together from this tree, so C++ types pass; no exception crosses: a failure comes
// back as a null handle and its text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/av_decoder/av_source.h"

namespace kavo::av {

inline constexpr uint32_t kAvLibraryVersion = 1;
inline constexpr const char* kAvLibraryName = "kavo_av.so";
inline constexpr const char* kAvLibraryEntry = "kavoAvLibrary";

struct TAvVideoInfo {
    int width;
    int height;
    int64_t durationMs;
    int64_t frameDurationMs;
};

struct TAvLibraryApi {
    uint32_t version;
    // Sound: 44,100 Hz 16-bit stereo.
    void* (*openAudio)(std::shared_ptr<IAvSource> source, std::string* error);
    void (*closeAudio)(void* audio);
    int64_t (*audioDurationMs)(void* audio);
    size_t (*readAudio)(void* audio, int16_t* out, size_t frames);
    bool (*seekAudio)(void* audio, int64_t ms);
    // Pictures.
    void* (*openVideo)(std::shared_ptr<IAvSource> source, std::string* error);
    void (*closeVideo)(void* video);
    TAvVideoInfo (*videoInfo)(void* video);
    bool (*nextPicture)(void* video);
    int64_t (*pictureMs)(void* video);
    int (*pictureWidth)(void* video);
    int (*pictureHeight)(void* video);
    bool (*convertPicture)(void* video, uint8_t* pixels, int32_t pitch);
    bool (*convertPictureBottomUp24)(void* video, uint8_t* pixels, int32_t pitch);
    bool (*seekVideo)(void* video, int64_t ms);
};

using TAvLibraryEntry = const TAvLibraryApi* (*)();

}  // namespace kavo::av
