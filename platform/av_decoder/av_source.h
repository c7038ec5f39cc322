#pragma once
// The bytes a movie or a sound is read from. Readers ask for bytes at an offset of their own, so that
// several demuxers of one file never disturb each other's position; a source serves them one at a time.
// Both sides of the decoder module share this header: it holds no code, so the module needs no library of
// its callers.
#include <cstdint>
#include <stdexcept>

namespace kavo::av {

// The data cannot be read as a movie or a sound, or the decoder library cannot be loaded.
class EAvError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Sides longer than this are refused before any picture is made.
inline constexpr int kMaxPictureSide = 8192;

// The converter writes whole blocks of 16 pixels: past the end of a row whose width is no multiple of 16,
// or, where the rows leave no room for the last block, not at all. Rows of this many bytes (room for the
// last block, a multiple of 64) take a converted picture directly; shorter rows are filled through a copy.
inline constexpr int32_t PictureRowBytes(int width, int bytesPerPixel) {
    constexpr int32_t kBlockPixels = 16, kAlign = 64;
    const int32_t room = (width + kBlockPixels - 1) / kBlockPixels * kBlockPixels * bytesPerPixel;
    return (room + kAlign - 1) / kAlign * kAlign;
}

class IAvSource {
public:
    virtual ~IAvSource() = default;
    virtual int64_t Size() = 0;
    // Reads up to count bytes at offset; gives the bytes read, 0 at the end or on failure.
    virtual int64_t ReadAt(int64_t offset, void* buffer, int64_t count) = 0;
};

}  // namespace kavo::av
