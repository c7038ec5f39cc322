/*
 * Passes the calls for a movie on to the decoder library through its function table, with the
 * movie held as an opaque handle. The constructor opens the handle and takes the stream's info
 * once; the destructor closes it.
 */
#include "platform/av_decoder/av_video_decoder.h"

#include <string>

#include "platform/av_decoder/av_library.h"

namespace kavo::av {

namespace {
void* OpenVideo(const TAvLibraryApi& api, std::shared_ptr<IAvSource> source) {
    std::string error;
    void* video = api.openVideo(std::move(source), &error);
    // A failed open leaves the constructor here, so a finished object has a handle that is not
    // null.
    if (!video) throw EAvError(error);
    return video;
}
}  // namespace

// Each initializer uses the one before it, so api_, video_ and info_ must stay declared in this
// order.
TAvVideoDecoder::TAvVideoDecoder(std::shared_ptr<IAvSource> source)
    : api_(AvLibrary()), video_(OpenVideo(api_, std::move(source))), info_(api_.videoInfo(video_)) {}

TAvVideoDecoder::~TAvVideoDecoder() { api_.closeVideo(video_); }

bool TAvVideoDecoder::Next() { return api_.nextPicture(video_); }
int64_t TAvVideoDecoder::PictureMs() const { return api_.pictureMs(video_); }
int TAvVideoDecoder::PictureWidth() const { return api_.pictureWidth(video_); }
int TAvVideoDecoder::PictureHeight() const { return api_.pictureHeight(video_); }
bool TAvVideoDecoder::Convert(uint8_t* pixels, int32_t pitch) { return api_.convertPicture(video_, pixels, pitch); }
bool TAvVideoDecoder::ConvertBottomUp24(uint8_t* pixels, int32_t pitch) {
    return api_.convertPictureBottomUp24(video_, pixels, pitch);
}
bool TAvVideoDecoder::Seek(int64_t ms) { return api_.seekVideo(video_, ms); }

}  // namespace kavo::av
