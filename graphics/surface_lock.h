#pragma once
// Direct access to a surface's memory, unlocked again however the drawing ends; and a clip rect
// replaced for the length of a draw.
#include <cstddef>
#include <cstdint>

#include "graphics/custom_dibx.h"

namespace kavo {

class TSurfaceLock {
public:
    TSurfaceLock(TCustomDIBX& surface, int32_t x, int32_t y)
        : surface_(surface), base_(surface.Lock(x, y)), pitch_(base_ ? surface.GetPitch() : 0) {}
    ~TSurfaceLock() {
        if (base_) surface_.Unlock();
    }
    TSurfaceLock(const TSurfaceLock&) = delete;
    TSurfaceLock& operator=(const TSurfaceLock&) = delete;

    explicit operator bool() const { return base_ != nullptr; }
    int32_t Pitch() const { return pitch_; }
    // Row j below the locked pixel (negative j: above it).
    uint8_t* Row(ptrdiff_t j) const { return base_ + j * pitch_; }

private:
    TCustomDIBX& surface_;
    uint8_t* base_;
    int32_t pitch_;
};

// Replaces a surface's clip rect for the length of a draw; the one found is put back however it ends.
class TClipSwap {
public:
    TClipSwap(TCustomDIBX& surface, const TRect& saved, const TRect& clip)
        : surface_(surface), saved_(saved) {
        surface.SetClipRect(clip);
    }
    ~TClipSwap() { surface_.SetClipRect(saved_); }
    TClipSwap(const TClipSwap&) = delete;
    TClipSwap& operator=(const TClipSwap&) = delete;

private:
    TCustomDIBX& surface_;
    TRect saved_;
};

}  // namespace kavo
