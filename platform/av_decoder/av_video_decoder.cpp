#include "platform/av_decoder/av_video_decoder.h"

#include <string>

#include "platform/av_decoder/av_library.h"

namespace kavo::av {

namespace {
void* OpenVideo(const TAvLibraryApi& api, std::shared_ptr<IAvSource> source) {
    std::string error;
    void* video = api.openVideo(std::move(source), &error);
    if (!video) throw EAvError(error);
    return video;
}
}  // namespace

TAvVideoDecoder::TAvVideoDecoder(std::shared_ptr<IAvSource> source)
    : api_(AvLibrary()), video_(OpenVideo(api_, std::move(source))), info_(api_.videoInfo(video_)) {}

TAvVideoDecoder::~TAvVideoDecoder() { api_.closeVideo(video_); }

bool TAvVideoDecoder::Next() { return api_.nextPicture(video_); }
int64_t TAvVideoDecoder::PictureMs() const { return api_.pictureMs(video_); }
int TAvVideoDecoder::PictureWidth() const { return api_.pictureWidth(video_); }
int TAvVideoDecoder::PictureHeight() const { return api_.pictureHeight(video_); }
bool TAvVideoDecoder::Convert(uint8_t* pixels, int32_t pitch) { return api_.convertPicture(video_, pixels, pitch); }
bool TAvVideoDecoder::Seek(int64_t ms) { return api_.seekVideo(video_, ms); }
int TAvVideoDecoder::PictureWidth() const {
    return have_picture_ ? stream_.Frame().width : 0;
}

int TAvVideoDecoder::PictureHeight() const {
    return have_picture_ ? stream_.Frame().height : 0;
}

bool TAvVideoDecoder::Next() {
    const bool had_picture = have_picture_;
    have_picture_ = stream_.Next();
    if (!have_picture_) return false;
    const int64_t ms = stream_.Input().ToMs(stream_.Frame().best_effort_timestamp);
    // A picture without a time stands one frame after the one before.
    picture_ms_ = ms != std::numeric_limits<int64_t>::min() ? ms : had_picture ? picture_ms_ + frame_ms_ : 0;
    return true;
}

bool TAvVideoDecoder::Convert(uint8_t* pixels, int32_t pitch) {
    if (!have_picture_ || pitch < stream_.Frame().width * 4) return false;
    // The unused byte comes out as 255: the four-byte layout that swscale converts the fastest.
    return Scale(pixels, pitch, AV_PIX_FMT_BGRA);
}

bool TAvVideoDecoder::ConvertBottomUp24(uint8_t* pixels, int32_t pitch) {
    const AVFrame& frame = stream_.Frame();
    if (!have_picture_ || !SideOk(frame.height) || pitch < frame.width * 3) return false;
    return Scale(pixels + static_cast<ptrdiff_t>(frame.height - 1) * pitch, -pitch, AV_PIX_FMT_BGR24);
}

bool TAvVideoDecoder::Scale(uint8_t* top, int32_t pitch, int format) {
    const AVFrame& frame = stream_.Frame();
    if (!SideOk(frame.width) || !SideOk(frame.height) || frame.format < 0) return false;
    SwsContext* scaler = sws_getCachedContext(
        scaler_.release(), frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), frame.width,
        frame.height, static_cast<AVPixelFormat>(format), SWS_POINT, nullptr, nullptr, nullptr);
    scaler_.reset(scaler);
    if (!scaler) return false;
    uint8_t* const planes[4] = {top, nullptr, nullptr, nullptr};
    const int strides[4] = {pitch, 0, 0, 0};
    return sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, strides) == frame.height;
}

bool TAvVideoDecoder::Seek(int64_t ms) {
    have_picture_ = false;
    return stream_.Seek(ms);
}

}  // namespace kavo::av
