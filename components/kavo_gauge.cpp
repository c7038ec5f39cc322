/*
 * Shows a value as a tiled bar and animates its changes. SetValue picks the state, Update moves
 * position_ by the tick's share of the range and copies it, cut to whole units, into the shown
 * value or the trail, and Draw turns those units into pixels. FinishAnimation ends both movements
 * by snapping to the clamped value. The natural size comes from the picture, the bar size and the
 * orientation, and is worked out again when one of them changes.
 */
#include "components/kavo_gauge.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "components/coordinates.h"
#include "components/piece_blits.h"
#include "graphics/custom_dibx.h"
#include "script/run_state.h"

namespace kavo {
namespace {

// num / den rounded to the nearest integer, halves to even; den > 0.
int64_t RoundDivHalfEven(int64_t num, int64_t den) {
    // Division truncates toward zero, so a negative remainder is moved to the floor first. 5 / 2
    // gives 2, 7 / 2 gives 4, and -5 / 2 becomes -3 remainder 1, a tie on an odd number, and gives
    // -2.
    int64_t q = num / den, r = num % den;
    if (r < 0) {
        --q;
        r += den;
    }
    if (2 * r > den || (2 * r == den && (q & 1) != 0)) ++q;
    return q;
}

// The length in pixels of u value units on a bar of n pixels over the range; the product in 64 bits.
int64_t Pixels(int64_t u, int64_t n, int64_t range) {
    // An empty or reversed range gives 0, which also keeps the divisor positive. 30 units of 100
    // on 64 pixels are 19.2, so 19.
    return range > 0 ? RoundDivHalfEven(n * u, range) : 0;
}

// The animated amount as a whole number of units: clamped first, so a far overshoot stays defined.
int64_t Truncated(double position, int64_t lo, int64_t hi) {
    return static_cast<int64_t>(
        std::clamp(std::trunc(position), static_cast<double>(lo), static_cast<double>(hi)));
}

}  // namespace

TKavoGauge::TKavoGauge(TKavoScene* owner) : TKavoControl(owner) {}

void TKavoGauge::SetSource(std::string_view value) {
    if (value == source_) return;
    source_ = value;
    naturalWidth_ = naturalHeight_ = 0;
    // A picture the cache cannot read leaves the gauge without one: nothing is drawn.
    if (value.empty())
        picture_.Release();
    else
        picture_.Acquire(value);
    UpdateNaturalSize();
    FitToNaturalSize();
}

void TKavoGauge::UpdateNaturalSize() {
    naturalWidth_ = picture_.FileWidth() / 2;
    naturalHeight_ = picture_.FileHeight();
    // The bar size replaces the side along the bar only. A 20 x 10 picture gives 10 x 10; with a
    // bar size of 200 it becomes 200 x 10 when horizontal and 10 x 200 when vertical.
    if (barSize_ > 0) (Vertical() ? naturalHeight_ : naturalWidth_) = barSize_;
}

void TKavoGauge::FitToNaturalSize() {
    SetWidth(naturalWidth_);
    SetHeight(naturalHeight_);
}

void TKavoGauge::SetMin(int32_t value) {
    if (value == min_) return;
    min_ = value;
    // A unit now covers a different number of pixels, so the trail is dropped and the bar goes
    // straight to the clamped value.
    trail_ = 0;
    shown_ = GetValue();
    Invalidate();
}

void TKavoGauge::SetMax(int32_t value) {
    if (value == max_) return;
    max_ = value;
    trail_ = 0;
    shown_ = GetValue();
    Invalidate();
}

int32_t TKavoGauge::GetValue() const {
    // Two plain tests also give a result while Min lies above Max, as can happen between the two
    // setters; std::clamp would be undefined there. With Min 10 and Max 0 a value of 0 reads as
    // 10.
    if (value_ < min_) return min_;
    if (value_ > max_) return max_;
    return value_;
}

void TKavoGauge::SetValue(int32_t value) {
    if (value == value_) return;
    const int32_t old = GetValue();
    value_ = value;
    const int32_t now = GetValue();
    // The clamped values are compared, so a change wholly outside the range is no drop. The drop
    // counts from the previous target, not from the shown bar: at 20 on the way to 80, a new value
    // of 50 shows 50 with a trail of 30.
    if (now < old) {
        // 64 bits: a drop across a range wider than 2^31 does not wrap.
        const int64_t drop = int64_t{old} - now;
        shown_ = now;
        trail_ = drop;
        position_ = static_cast<double>(drop);
        wait_ = duration_;
        state_ = kTrail;
    } else {
        trail_ = 0;
        // Growth starts from what is shown, so a second rise in the middle of the first carries on
        // without a jump.
        position_ = shown_;
        state_ = kGrowing;
    }
    Invalidate();
}

void TKavoGauge::SetOrientation(uint8_t value) {
    if (value == orientation_) return;
    orientation_ = value;
    UpdateNaturalSize();
    FitToNaturalSize();
}

void TKavoGauge::SetAlpha(int32_t value) {
    if (value == alpha_) return;
    alpha_ = value;
    Invalidate();
}

void TKavoGauge::SetReverse(bool value) {
    if (value == reverse_) return;
    reverse_ = value;
    Invalidate();
}

void TKavoGauge::SetBarSize(int32_t value) {
    if (value == barSize_) return;
    barSize_ = value;
    UpdateNaturalSize();
    FitToNaturalSize();
}

void TKavoGauge::SetShownValue(int32_t value) {
    if (value == shown_) return;
    shown_ = value;
    Invalidate();
}

void TKavoGauge::SetTrailValue(int64_t value) {
    if (value == trail_) return;
    trail_ = value;
    Invalidate();
}

void TKavoGauge::FinishAnimation() {
    // Snapping to the value removes any overshoot of the last step.
    shown_ = GetValue();
    trail_ = 0;
    state_ = kIdle;
    Invalidate();
}

bool TKavoGauge::Update() {
    const bool result = TKavoControl::Update();
    const int64_t range = int64_t{max_} - min_;
    const int32_t gap = TickGap.load(std::memory_order_relaxed);
    // A range of 200 over 1000 ms moves 4 units in a 20 ms tick. Steps can be smaller than one
    // unit, so the fraction is kept in position_; adding to the whole-number fields instead would
    // never move the bar.
    const double step = delay_ > 0 ? static_cast<double>(range) / delay_ * gap : 0;
    switch (state_) {
        case kTrail:
            if (wait_ > 0) {
                // The tick that uses up the wait does not shrink the trail yet, and its excess is
                // not carried over.
                wait_ = ClampToInt32(int64_t{wait_} - gap);
                break;
            }
            if (delay_ <= 0 || range <= 0) {
                FinishAnimation();
                break;
            }
            position_ -= step;
            SetTrailValue(Truncated(position_, 0, int64_t{max_} - min_));
            if (trail_ < 1) {
                FinishAnimation();
                break;
            }
            Invalidate();
            break;
        case kGrowing:
            // Without a delay or a range there is no speed to move at, so the bar jumps to its
            // value.
            if (delay_ <= 0 || range <= 0) {
                FinishAnimation();
                break;
            }
            position_ += step;
            SetShownValue(static_cast<int32_t>(Truncated(position_, INT32_MIN, INT32_MAX)));
            // Reached or passed: a step may overshoot the value.
            if (shown_ >= GetValue()) {
                FinishAnimation();
                break;
            }
            Invalidate();
            break;
        default:
            break;
    }
    return result;
}

void TKavoGauge::Draw() {
    TCustomDIBX* target = GetTargetSurface();
    const TVeskItemFrame* frame = picture_.Frame();
    if (!target || GetWidth() == 0 || GetHeight() == 0 || !frame) return;
    if (!RectsOverlap(GetScreenRect(), target->GetClipRect())) return;
    const int64_t pw = picture_.FileWidth() / 2, ph = picture_.FileHeight();
    // The cache's stand-in for a missing file has no size: there is no piece to repeat.
    if (!frame || pw <= 0 || ph <= 0) return;
    const int64_t x = GetScreenLeft(), y = GetScreenTop();
    const int64_t range = int64_t{max_} - min_;
    const TRect barPiece = ClampedBounds(0, 0, pw, ph);
    const TRect trailPiece = ClampedBounds(pw, 0, pw, ph);
    auto tile = [&](int64_t left, int64_t top, int64_t width, int64_t height, const TRect& piece,
                    int64_t phaseX, int64_t phaseY, bool flipH, bool flipV) {
        TilePiece(*frame, *target, ClampedBounds(left, top, width, height), piece, ClampToInt32(phaseX),
                  ClampToInt32(phaseY), flipH, flipV, alpha_);
    };
    if (!Vertical()) {
        // The bar's length comes from the natural size, not from the control's current width.
        const int64_t w = naturalWidth_;
        const int64_t m = Pixels(shown_, w, range), t = Pixels(trail_, w, range);
        if (m > 0) tile(reverse_ ? x + w - m : x, y, m, ph, barPiece, 0, 0, reverse_, false);
        // The trail starts exactly where the bar ends, and passing m as phase continues the tiling
        // from the bar's start. Reversed with w 100, m 30 and t 20, the bar covers 70 to 100 and
        // the trail 50 to 70.
        if (t > 0) tile(reverse_ ? x + w - m - t : x + m, y, t, ph, trailPiece, m, 0, reverse_, false);
    } else {
        const int64_t h = naturalHeight_;
        const int64_t m = Pixels(shown_, h, range), t = Pixels(trail_, h, range);
        // A bar growing upwards should end on a whole piece at the bottom, so the cut piece goes
        // to the top: with ph 10 and m 23 the phase is 7, leaving 3 rows and two whole pieces.
        if (m > 0) tile(x, reverse_ ? y : y + h - m, pw, m, barPiece, 0, ph - m % ph, false, reverse_);
        if (t > 0)
            tile(x, reverse_ ? y + m : y + h - m - t, pw, t, trailPiece, 0, ph - (m + t) % ph, false,
                 reverse_);
    }
    TKavoControl::Draw();
}

}  // namespace kavo
