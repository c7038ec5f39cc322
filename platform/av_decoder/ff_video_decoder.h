#pragma once
// The pictures of a movie, decoded one after another and converted on demand into 32-bit rows of blue,
// green, red and an unused byte. Times count from the start of the container.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/av_decoder/av_handles.h"
#include "platform/av_decoder/av_input.h"
#include "platform/av_decoder/av_stream_decoder.h"

namespace kavo::av {

class TFfVideoDecoder {
public:
    // Raises EAvError when the source holds no picture stream we can decode, or one with a side of 0
    // or over kMaxPictureSide.
    explicit TFfVideoDecoder(std::shared_ptr<IAvSource> source);
    ~TFfVideoDecoder();
    TFfVideoDecoder(const TFfVideoDecoder&) = delete;
    TFfVideoDecoder& operator=(const TFfVideoDecoder&) = delete;

    // The size the stream announces; its pictures may differ.
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Of the container; 0 when unknown.
    int64_t DurationMs() const { return stream_.Input().DurationMs(); }
    // How long one picture stands, from the stream's frame rate (40 when it gives none).
    int64_t FrameDurationMs() const { return frame_ms_; }

    // Decodes the next picture; false at the end of the stream.
    bool Next();
    // Of the picture Next decoded.
    int64_t PictureMs() const { return picture_ms_; }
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
    bool Scale(uint8_t* top, int32_t pitch, int format, int pixel_bytes);

    TAvStreamDecoder stream_;
    TScaler scaler_;
    std::vector<uint8_t> scratch_;  // rows too short for the converter go through here
    int width_ = 0;
    int height_ = 0;
    int64_t frame_ms_ = 40;
    int64_t picture_ms_ = 0;
    bool have_picture_ = false;
};

}  // namespace kavo::av
