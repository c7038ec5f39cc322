/*
 * Holds one image-cache entry at a time, taken by Acquire and given back by Release, and answers
 * sizes with 0 while nothing is held.
 */
#include "components/cached_image.h"

#include "files/error.h"
#include "graphics/vesk_collection.h"

namespace kavo {

void TCachedImage::Acquire(std::string_view fileName) {
    // The old entry goes even when the new file then fails to load.
    Release();
    if (!VeskCollection) return;
    try {
        entry_ = &VeskCollection->Acquire(this, fileName, false, false);
    } catch (const EKavoError&) {
        return;
    }
    if (entry_->GetFrameCount() == 0) Release();
}

void TCachedImage::Release() {
    if (!entry_) return;
    TVeskItem* entry = entry_;
    // Cleared before the call, so a Release that comes back in here finds nothing to give up
    // twice.
    entry_ = nullptr;
    entry->Release(this);
}

TVeskItemFrame* TCachedImage::Frame() const {
    return entry_ ? entry_->GetFrame(0) : nullptr;
}

int32_t TCachedImage::Width() const {
    const TVeskItemFrame* frame = Frame();
    return frame && frame->Surface ? frame->Surface->GetWidth() : 0;
}

int32_t TCachedImage::Height() const {
    const TVeskItemFrame* frame = Frame();
    return frame && frame->Surface ? frame->Surface->GetHeight() : 0;
}

int32_t TCachedImage::FileWidth() const {
    return entry_ ? entry_->Width() : 0;
}

int32_t TCachedImage::FileHeight() const {
    return entry_ ? entry_->Height() : 0;
}

}  // namespace kavo
