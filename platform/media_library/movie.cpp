#include "platform/media_library/movie.h"

#include <algorithm>

#include "platform/media_library/av_pcm_decoder.h"

namespace kavo::medialib {

namespace {

// Converted pictures kept ahead of the position, and pictures decoded at most per fill, so that a long
// way to a seek target or a slow movie never keeps the thread from the other items.
constexpr size_t kPicturesAhead = 3;
constexpr int kMaxDecodesPerFill = 24;
constexpr size_t kMaxSpare = 2;

bool IsEmpty(const KavoRect& rect) {
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

}  // namespace

TMovie::TMovie(std::mutex& mix_mutex, std::shared_ptr<av::IAvSource> source, bool render_into_image)
    : render_into_image_(render_into_image), pictures_(std::make_unique<av::TAvVideoDecoder>(source)) {
    width_ = pictures_->Width();
    height_ = pictures_->Height();
    voice_ = std::make_shared<TVoice>(mix_mutex,
                                      TAvPcmDecoder::OpenTrack(std::move(source), pictures_->DurationMs()));
    int32_t clock;
    voice_->Clock(clock, timeline_);
}

TMovie::~TMovie() = default;

void TMovie::Close() {
    std::lock_guard decoder_lock(decoder_mutex_);
    pictures_.reset();
}

std::unique_ptr<TMovie::TPicture> TMovie::SparePicture() {
    std::lock_guard picture_lock(picture_mutex_);
    if (spare_.empty()) return std::make_unique<TPicture>();
    auto picture = std::move(spare_.back());
    spare_.pop_back();
    return picture;
}

void TMovie::RecycleLocked(std::unique_ptr<TPicture> picture) {
    if (picture && spare_.size() < kMaxSpare) spare_.push_back(std::move(picture));
}

void TMovie::Fill() {
    std::lock_guard decoder_lock(decoder_mutex_);
    if (!pictures_) return;
    int32_t clock;
    uint32_t timeline;
    voice_->Clock(clock, timeline);
    if (timeline != timeline_) {
        // The sound jumped (a seek, a repeat): the pictures start again where it stands.
        timeline_ = timeline;
        skip_before_ = clock;
        pictures_ended_ = !pictures_->Seek(clock);
        std::lock_guard picture_lock(picture_mutex_);
        while (!queue_.empty()) {
            RecycleLocked(std::move(queue_.front()));
            queue_.pop_front();
        }
    }
    const int64_t frame_ms = pictures_->FrameDurationMs();
    for (int step = 0; step < kMaxDecodesPerFill && !pictures_ended_; ++step) {
        {
            std::lock_guard picture_lock(picture_mutex_);
            // A queued picture whose successor is due already will never be shown.
            while (queue_.size() >= 2 && queue_[1]->ms <= clock) {
                RecycleLocked(std::move(queue_.front()));
                queue_.pop_front();
            }
            if (queue_.size() >= kPicturesAhead) return;
        }
        if (!pictures_->Next()) {
            pictures_ended_ = true;
            break;
        }
        const int64_t ms = pictures_->PictureMs();
        // Pictures whose time has passed are decoded (the next ones need them) but not converted.
        if (ms + frame_ms <= std::max<int64_t>(skip_before_, clock)) continue;
        auto picture = SparePicture();
        picture->width = pictures_->PictureWidth();
        picture->height = pictures_->PictureHeight();
        // Rows with room for the converter's last block, so that it writes them straight.
        picture->pitch = av::PictureRowBytes(picture->width, 4);
        picture->pixels.resize(static_cast<size_t>(picture->pitch) * static_cast<size_t>(picture->height));
        if (!pictures_->Convert(picture->pixels.data(), picture->pitch)) {
            std::lock_guard picture_lock(picture_mutex_);
            RecycleLocked(std::move(picture));
            continue;
        }
        picture->ms = ms;
        picture->timeline = timeline_;
        std::lock_guard picture_lock(picture_mutex_);
        picture->serial = ++serial_;
        queue_.push_back(std::move(picture));
    }
}

bool TMovie::FrontDueLocked(int32_t clock, uint32_t timeline) const {
    if (queue_.empty() || queue_.front()->timeline != timeline) return false;
    // The first picture after a start or a jump stands from then on, even when its time is a little later.
    return queue_.front()->ms <= clock || !shown_ || shown_->timeline != timeline;
}

bool TMovie::TakeDueLocked() {
    int32_t clock;
    uint32_t timeline;
    voice_->Clock(clock, timeline);
    bool taken = false;
    while (FrontDueLocked(clock, timeline)) {
        RecycleLocked(std::move(shown_));
        shown_ = std::move(queue_.front());
        queue_.pop_front();
        taken = true;
    }
    return taken;
}

bool TMovie::NeedPaint() {
    if (!render_into_image_) return false;
    int32_t clock;
    uint32_t timeline;
    voice_->Clock(clock, timeline);
    std::lock_guard picture_lock(picture_mutex_);
    return FrontDueLocked(clock, timeline);
}

const KavoFrame* TMovie::GetFrame() {
    if (!render_into_image_) return nullptr;
    std::lock_guard picture_lock(picture_mutex_);
    TakeDueLocked();
    if (!shown_) return nullptr;
    frame_ = {shown_->pixels.data(), shown_->pitch, shown_->width, shown_->height};
    return &frame_;
}

bool TMovie::Visible() {
    std::lock_guard picture_lock(picture_mutex_);
    return visible_;
}

void TMovie::SetVisible(bool visible) {
    std::lock_guard picture_lock(picture_mutex_);
    visible_ = visible;
}

void TMovie::SetRect(const KavoRect* source, const KavoRect* dest) {
    std::lock_guard picture_lock(picture_mutex_);
    if (source) source_rect_ = *source;
    if (dest) dest_rect_ = *dest;
}

bool TMovie::GetOverlay(KavoOverlay& overlay) {
    if (render_into_image_) return false;
    std::lock_guard picture_lock(picture_mutex_);
    if (!visible_ || IsEmpty(source_rect_) || IsEmpty(dest_rect_)) return false;
    TakeDueLocked();
    if (!shown_) return false;
    overlay.frame = {shown_->pixels.data(), shown_->pitch, shown_->width, shown_->height};
    overlay.serial = shown_->serial;
    overlay.source = source_rect_;
    overlay.dest = dest_rect_;
    return true;
}

}  // namespace kavo::medialib
