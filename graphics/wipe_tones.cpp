/*
 * Paints wipes that need no mask by rebuilding the whole destination at each step. The Step
 * methods share one path: a true BeginStep ends the step with true, a false CanDraw skips the
 * drawing, and otherwise Scaled turns elapsed time into a counter that picks the picture and its
 * strength. The mosaic and the blurs also need surfaces made at construction, which their CanDraw
 * compares with the destination.
 */
#include "graphics/wipe_tones.h"

#include <algorithm>

#include "graphics/dibx.h"

namespace kavo {
namespace {

// The level must lie within 0 .. 255, as a larger one would spill into the next channel. Level 128
// gives 0x808080 before conversion to the surface's pixel format.
uint32_t Grey(TCustomDIBX& surface, int64_t level) {
    const auto g = static_cast<int32_t>(level);
    return static_cast<uint32_t>(surface.ColorToPixel(g | g << 8 | g << 16));
}

// The picture, then the grey added (or, with subtract, taken away) over the whole destination.
void ToneOver(TCustomDIBX& dest, TCustomDIBX& picture, int64_t level, bool subtract) {
    dest.IncludeClip(dest.GetBoundsRect());
    dest.Assign(picture);
    if (subtract)
        dest.FillRectSub(dest.GetBoundsRect(), Grey(dest, level));
    else
        dest.FillRectAdd(dest.GetBoundsRect(), Grey(dest, level));
}

// Through white or black: the old picture plus the grey a until half time, then the new one plus 511 - a.
void StepThroughTone(TCustomDIBX& dest, TCustomDIBX& from, TCustomDIBX& to, int64_t a, bool subtract) {
    // The pictures change places under the full tone: a = 255 is the old one with grey 255, a =
    // 256 the new one with grey 255, and a = 511 the new one with none.
    if (a >= 256)
        ToneOver(dest, to, 511 - a, subtract);
    else
        ToneOver(dest, from, a, subtract);
}

}  // namespace

bool TWipeWhite::Step() {
    if (BeginStep()) return true;
    if (!CanDraw()) return false;
    StepThroughTone(Dest(), From(), To(), Scaled(511), false);
    return false;
}

bool TWipeBlack::Step() {
    if (BeginStep()) return true;
    if (!CanDraw()) return false;
    StepThroughTone(Dest(), From(), To(), Scaled(511), true);
    return false;
}

bool TWipeFlash::Step() {
    if (BeginStep()) return true;
    if (!CanDraw()) return false;
    // The grey falls from 255 to 0, so the last step shows the new picture unchanged.
    ToneOver(Dest(), To(), 255 - Scaled(255), false);
    return false;
}

// --- mosaic

TWipeMosaic::TWipeMosaic(TCustomDIBX& dest, TCustomDIBX& from, TCustomDIBX& to)
    : TCustomWipe(dest, from, to), work_(std::make_unique<TDIBX>()) {
    work_->SetSize(dest.GetWidth(), dest.GetHeight(), dest.GetBitCount());
    // One full-size stretch now sizes the stretch's tables, so that no step has to.
    if (!work_->IsEmpty())
        work_->StretchDrawAlpha(work_->GetBoundsRect(), *work_, work_->GetBoundsRect(), false, false, false,
                                255);
}

TWipeMosaic::~TWipeMosaic() = default;

bool TWipeMosaic::CanDraw() {
    return TCustomWipe::CanDraw() && MatchesDest(*work_);
}

bool TWipeMosaic::Step() {
    if (BeginStep()) return true;
    if (!CanDraw()) return false;
    const int64_t t = Scaled(1023);
    // k runs from 0 to 239 in each half, so scale falls from 263 to 24 and then climbs back to
    // 263.
    const int64_t k = t < 512 ? ((t / 2) * 15) / 16 : (((t - 512) / 2) * 15) / 16;
    const int64_t scale = t < 512 ? 263 - k : k + 24;
    TCustomDIBX& dest = Dest();
    const auto width = static_cast<uint32_t>(dest.GetWidth()),
               height = static_cast<uint32_t>(dest.GetHeight());
    // Scale counts 256ths of a quarter of the width. For 800 pixels that is 205 columns at the
    // start and 18 at half time, each then about 44 pixels wide. The lower limit of 1 keeps tiny
    // screens from getting an empty rectangle.
    const auto w =
        static_cast<int32_t>(std::max<uint64_t>(((width >> 2) * static_cast<uint64_t>(scale)) >> 8, 1));
    const auto h =
        static_cast<int32_t>(std::max<uint64_t>(((height >> 2) * static_cast<uint64_t>(scale)) >> 8, 1));
    const TRect reduced{0, 0, w, h};
    TDIBX& work = *work_;
    work.IncludeClip(work.GetBoundsRect());
    TCustomDIBX& first = t < 768 ? From() : To();
    work.StretchDrawAlpha(reduced, first, first.GetBoundsRect(), false, false, false, 255);
    // The new picture is mixed in while the blocks are coarse: opacity runs 0 to 63 before half
    // time and 128 to 255 after it. From 768 on it is drawn alone.
    if (t >= 256 && t < 768) {
        const auto opacity = static_cast<int32_t>(t < 512 ? (t - 256) / 4 : (t - 256) / 2);
        work.StretchDrawAlpha(reduced, To(), To().GetBoundsRect(), false, false, false, opacity);
    }
    dest.IncludeClip(dest.GetBoundsRect());
    dest.StretchDrawAlpha(dest.GetBoundsRect(), work, reduced, false, false, false, 255);
    return false;
}

// --- blur through a tone

TWipeBlurWhite::TWipeBlurWhite(TCustomDIBX& dest, TCustomDIBX& from, TCustomDIBX& to)
    : TCustomWipe(dest, from, to),
      blurredFrom_(std::make_unique<TDIBX>()),
      blurredTo_(std::make_unique<TDIBX>()) {
    // A twentieth of the shorter side: 800 x 600 gives radius 30.
    const int32_t radius = std::min(dest.GetWidth(), dest.GetHeight()) / 20;
    for (auto [picture, blurred] : {std::pair{&from, blurredFrom_.get()}, std::pair{&to, blurredTo_.get()}}) {
        blurred->SetSize(from.GetWidth(), from.GetHeight(), from.GetBitCount());
        blurred->Assign(*picture);
        blurred->Image().Blur(radius);
    }
}

TWipeBlurWhite::~TWipeBlurWhite() = default;

bool TWipeBlurWhite::CanDraw() {
    return TCustomWipe::CanDraw() && MatchesDest(*blurredFrom_) && MatchesDest(*blurredTo_);
}

void TWipeBlurWhite::Tone(uint32_t grey) {
    Dest().FillRectAdd(Dest().GetBoundsRect(), grey);
}

// This override is the only difference from the white blur; Step is inherited.
void TWipeBlurBlack::Tone(uint32_t grey) {
    Dest().FillRectSub(Dest().GetBoundsRect(), grey);
}

bool TWipeBlurWhite::Step() {
    if (BeginStep()) return true;
    if (!CanDraw()) return false;
    const int64_t c = Scaled(639);
    TCustomDIBX& dest = Dest();
    dest.IncludeClip(dest.GetBoundsRect());
    // The 640 values of c split into 256 for blurring, 64 into the tone, 64 out of it and 256 for
    // sharpening. The tone is 252 at both c = 319 and c = 320, which hides the change of picture.
    if (c < 256) {
        dest.Assign(From());
        dest.DrawAlpha(0, 0, *blurredFrom_, blurredFrom_->GetBoundsRect(), false, false, false,
                       static_cast<int32_t>(c));
    } else if (c < 320) {
        dest.Assign(*blurredFrom_);
        Tone(Grey(dest, (c - 256) * 4));
    } else if (c < 384) {
        dest.Assign(*blurredTo_);
        Tone(Grey(dest, (383 - c) * 4));
    } else {
        dest.Assign(To());
        // The blurred copy's opacity falls from 255 at c = 384 to 0 at c = 639, leaving the sharp
        // new picture.
        dest.DrawAlpha(0, 0, *blurredTo_, blurredTo_->GetBoundsRect(), false, false, false,
                       static_cast<int32_t>(639 - c));
    }
    return false;
}

}  // namespace kavo
