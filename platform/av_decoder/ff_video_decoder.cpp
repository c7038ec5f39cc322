/*
 * Decodes the pictures of a movie and converts the current one with swscale when asked. Next takes
 * a frame from the stream decoder and works out its time; both conversions then go through Scale,
 * which reads that same frame, so they work only between a successful Next and the following Next
 * or Seek. The scaler and the scratch rows are kept from picture to picture.
 */
#include "platform/av_decoder/ff_video_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace kavo::av {

namespace {

bool SideOk(int side) {
    return side > 0 && side <= kMaxPictureSide;
}

}  // namespace

TFfVideoDecoder::TFfVideoDecoder(std::shared_ptr<IAvSource> source)
    : stream_(std::move(source), TStreamKind::Video) {
    const AVStream& stream = *stream_.Input().Stream();
    width_ = stream.codecpar->width;
    height_ = stream.codecpar->height;
    if (!SideOk(width_) || !SideOk(height_)) throw EAvError("picture size refused");
    // The average rate is preferred, the other is the fallback. At 30000/1001 a picture stands
    // 1000 × 1001 ÷ 30000, rounded to 33 ms; the lower clamp keeps very high rates from giving 0.
    const AVRational rate = stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        frame_ms_ = std::clamp<int64_t>(av_rescale(1000, rate.den, rate.num), 1, 10000);
}

TFfVideoDecoder::~TFfVideoDecoder() = default;

int TFfVideoDecoder::PictureWidth() const {
    return have_picture_ ? stream_.Frame().width : 0;
}

int TFfVideoDecoder::PictureHeight() const {
    return have_picture_ ? stream_.Frame().height : 0;
}

bool TFfVideoDecoder::Next() {
    // Read before it is overwritten: an untimed picture after one at 80 ms gets 120 with a
    // frame_ms_ of 40, but 0 when none came before.
    const bool had_picture = have_picture_;
    have_picture_ = stream_.Next();
    if (!have_picture_) return false;
    const int64_t ms = stream_.Input().ToMs(stream_.Frame().best_effort_timestamp);
    // A picture without a time stands one frame after the one before.
    picture_ms_ = ms != std::numeric_limits<int64_t>::min() ? ms : had_picture ? picture_ms_ + frame_ms_ : 0;
    return true;
}

bool TFfVideoDecoder::Convert(uint8_t* pixels, int32_t pitch) {
    if (!have_picture_ || pitch < stream_.Frame().width * 4) return false;
    // The unused byte comes out as 255: the four-byte layout that swscale converts the fastest.
    return Scale(pixels, pitch, AV_PIX_FMT_BGRA, 4);
}

bool TFfVideoDecoder::ConvertBottomUp24(uint8_t* pixels, int32_t pitch) {
    const AVFrame& frame = stream_.Frame();
    if (!have_picture_ || !SideOk(frame.height) || pitch < frame.width * 3) return false;
    // With 3 rows and a pitch of 300, the top row starts at byte 600 and the negative pitch leads
    // to 300, then 0.
    return Scale(pixels + static_cast<ptrdiff_t>(frame.height - 1) * pitch, -pitch, AV_PIX_FMT_BGR24, 3);
}

bool TFfVideoDecoder::Scale(uint8_t* top, int32_t pitch, int format, int pixel_bytes) {
    const AVFrame& frame = stream_.Frame();
    if (!SideOk(frame.width) || !SideOk(frame.height) || frame.format < 0) return false;
    // The call reuses the old context if the parameters match and frees it otherwise, so scaler_
    // must give up ownership first. Source and target sizes are equal: only the pixel format
    // changes.
    SwsContext* scaler = sws_getCachedContext(
        scaler_.release(), frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), frame.width,
        frame.height, static_cast<AVPixelFormat>(format), SWS_POINT, nullptr, nullptr, nullptr);
    scaler_.reset(scaler);
    if (!scaler) return false;
    const int32_t row = frame.width * pixel_bytes;
    // At width 100 and 4 bytes a pixel, row is 400 and roomy 448: a pitch of 400 goes through
    // scratch_, one of 448 is written directly.
    const int32_t roomy = PictureRowBytes(frame.width, pixel_bytes);
    // Rows without room for the converter's last block: it writes into a row of its own, and the
    // picture is copied out row by row, so that nothing lands past a row or the caller's buffer.
    const bool direct = std::abs(pitch) >= roomy;
    if (!direct) scratch_.resize(static_cast<size_t>(roomy) * static_cast<size_t>(frame.height));
    uint8_t* const planes[4] = {direct ? top : scratch_.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {direct ? pitch : roomy, 0, 0, 0};
    if (sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, strides) != frame.height)
        return false;
    if (!direct)
        for (int y = 0; y < frame.height; ++y)
            std::memcpy(top + static_cast<ptrdiff_t>(y) * pitch,
                        scratch_.data() + static_cast<size_t>(y) * roomy, static_cast<size_t>(row));
    return true;
}

bool TFfVideoDecoder::Seek(int64_t ms) {
    // Until Next decodes a picture at the new position, the conversions refuse and the sizes read
    // 0.
    have_picture_ = false;
    return stream_.Seek(ms);
}

}  // namespace kavo::av
