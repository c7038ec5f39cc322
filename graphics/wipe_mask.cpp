/*
 * Composes a transition frame from two pictures and a mask that derived classes paint. Step first
 * asks DrawMaskStep for a new mask and composes only when it returns true, either row by row on
 * locked surfaces or pixel by pixel. Prepare has to run before the first Step, and again when the
 * destination changes size, because CanDraw compares the mask's size with the destination's.
 */
#include "graphics/wipe_mask.h"

#include <algorithm>
#include <exception>

#include "graphics/dibx.h"
#include "graphics/pixel_rows.h"
#include "graphics/pixel_rows_ref.h"
#include "graphics/surface_lock.h"

namespace kavo {

TWipeMask::TWipeMask(TCustomDIBX& dest, TCustomDIBX& from, TCustomDIBX& to)
    : TCustomWipe(dest, from, to), mask_(std::make_unique<TDIBX>()) {}

TWipeMask::~TWipeMask() = default;

void TWipeMask::SetParam(int index, int32_t value) {
    // The mask kinds divide by both parameters, as in x % p0 and the ramp's / p1, so neither may
    // reach 0.
    TCustomWipe::SetParam(index, std::max(value, index == 0 ? 2 : 1));
}

int32_t TWipeMask::GetMaskHeight() {
    return Dest().GetHeight();
}

void TWipeMask::Prepare() {
    try {
        mask_->SetSize(Dest().GetWidth(), GetMaskHeight(), 8);
        mask_->Clear(0);
    } catch (const std::exception&) {
        mask_->SetSize(0, 0, 8);
    }
    // No step count of 0 or more equals -1, so the first NewStep passes and the first frame is
    // composed.
    LastStep = -1;
}

bool TWipeMask::CanDraw() {
    return TCustomWipe::CanDraw() && !mask_->IsEmpty() && mask_->GetWidth() == Dest().GetWidth() &&
           mask_->GetHeight() == GetMaskHeight() && mask_->GetBitCount() == 8;
}

bool TWipeMask::NewStep(int64_t s) {
    if (s == LastStep) return false;
    LastStep = s;
    return true;
}

bool TWipeMask::Step() {
    // True comes only from BeginStep; a refused or unchanged step returns false just as a drawn
    // one does.
    if (BeginStep()) return true;
    if (!CanDraw() || !DrawMaskStep()) return false;
    const int32_t bits = Dest().GetNativeBitCount();
    if (UseMMX && (bits == 16 || bits == 32))
        ComposeFast();
    else
        ComposeEachPixel();
    return false;
}

void TWipeMask::ComposeFast() {
    TCustomDIBX& dest = Dest();
    TSurfaceLock d(dest, 0, 0);
    if (!d) return;
    TSurfaceLock t(To(), 0, 0);
    if (!t) return;
    TSurfaceLock f(From(), 0, 0);
    if (!f) return;
    TSurfaceLock m(*mask_, 0, 0);
    if (!m) return;
    const int32_t width = dest.GetWidth(), height = dest.GetHeight(), maskHeight = mask_->GetHeight();
    const rows_ref::Masks k{dest.GetRedMask(), dest.GetGreenMask(), dest.GetBlueMask()};
    const bool wide = dest.GetNativeBitCount() == 32;
    // Each row reads only its own rows of the pictures, so the rows go in the order of their addresses,
    // which the memory system streams fastest (a bottom-up screen from its last row up).
    const bool upward = d.Pitch() < 0;
    for (int32_t i = 0; i < height; ++i) {
        const int32_t y = upward ? height - 1 - i : i;
        // With a mask 16 rows high, screen row 20 reads mask row 4.
        const uint8_t* mr = m.Row(y % maskHeight);
        if (wide) {
            auto* dr = Pixels32(d.Row(y));
            const auto* fr = Pixels32(f.Row(y));
            const auto* tr = Pixels32(t.Row(y));
            // BinaryMask is the mask painter's promise that only 0 and 255 occur, so each pixel
            // can be picked whole instead of blended. It must be set anew whenever the parameters
            // change the ramp.
            if (BinaryMask)
                rows::Select32(dr, fr, tr, mr, width);
            else
                rows::Compose32(dr, fr, tr, mr, width);
        } else {
            auto* dr = Pixels16(d.Row(y));
            const auto* fr = Pixels16(f.Row(y));
            const auto* tr = Pixels16(t.Row(y));
            if (BinaryMask)
                rows_ref::Select16(dr, fr, tr, mr, width);
            else
                rows_ref::Compose16(dr, fr, tr, mr, width, k);
        }
    }
}

// The frame as the from-image with the to-image drawn over it through the repeated mask, pixel by pixel.
void TWipeMask::ComposeEachPixel() {
    TCustomDIBX& dest = Dest();
    TCustomDIBX& from = From();
    TCustomDIBX& to = To();
    dest.IncludeClip(dest.GetBoundsRect());
    const int32_t width = dest.GetWidth(), height = dest.GetHeight(), maskHeight = mask_->GetHeight();
    const rows_ref::Masks k{dest.GetRedMask(), dest.GetGreenMask(), dest.GetBlueMask()};
    for (int32_t y = 0; y < height; ++y) {
        const int32_t my = y % maskHeight;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t w = mask_->GetPixel(x, my);
            const uint32_t f = from.GetPixel(x, y);
            dest.SetPixel(x, y,
                          w == 0     ? f
                          : w == 255 ? to.GetPixel(x, y)
                                     : rows_ref::BlendChannels(f, to.GetPixel(x, y), w, k));
        }
    }
}

}  // namespace kavo
