#pragma once
// The pictures of a movie, decoded one after another by the decoder library and converted on demand
// into 32-bit rows of blue, green, red and an unused byte. Times count from the start of the container.
#include <cstdint>
#include <memory>

#include "platform/av_decoder/av_library_api.h"

namespace kavo::av {

class TAvVideoDecoder {
public:
    // Raises EAvError when the source holds no picture stream we can decode, or one with a side of 0
    // or over kMaxPictureSide, or the library cannot be loaded.
    explicit TAvVideoDecoder(std::shared_ptr<IAvSource> source);
    ~TAvVideoDecoder();
    TAvVideoDecoder(const TAvVideoDecoder&) = delete;
    TAvVideoDecoder& operator=(const TAvVideoDecoder&) = delete;

    // The size the stream announces; its pictures may differ.
    int Width() const { return info_.width; }
    int Height() const { return info_.height; }
    // Of the container; 0 when unknown.
    int64_t DurationMs() const { return info_.durationMs; }
    // How long one picture stands, from the stream's frame rate (40 when it gives none).
    int64_t FrameDurationMs() const { return info_.frameDurationMs; }

    // Decodes the next picture; false at the end of the stream.
    bool Next();
    // Of the picture Next decoded.
    int64_t PictureMs() const;
    int PictureWidth() const;
    int PictureHeight() const;
    // Converts the picture into rows of pitch bytes; false when there is none or a side is 0 or over
    // kMaxPictureSide. Rows of PictureRowBytes (width, 4) or more are written straight (the bytes past
    // the pixels too); shorter ones through a copy, so that nothing lands past a row's pixels.
    bool Convert(uint8_t* pixels, int32_t pitch);
    // The same as 24-bit rows of blue, green and red, bottom-up: row 0 of the picture goes to the last
    // row of pitch bytes (at least 3 a pixel) of pixels, which holds the picture's height of rows.
    // Likewise straight from PictureRowBytes (width, 3) on.
    bool ConvertBottomUp24(uint8_t* pixels, int32_t pitch);
    // The next picture is the key picture at or before ms; false when the data cannot be positioned.
    bool Seek(int64_t ms);

private:
    const TAvLibraryApi& api_;
    void* video_;
    TAvVideoInfo info_;
};

}  // namespace kavo::av
