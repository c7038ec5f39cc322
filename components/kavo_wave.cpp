/*
 * Keeps a sine table of row offsets on a ripple surface and moves its phase with elapsed time, so
 * that children drawing through the surface come out displaced. Update and Draw both call Follow
 * first, which points the surface at the screen's current image and place. Update then turns the
 * tick gap into phase steps, recomputes the offsets and marks the area dirty only when an offset
 * changed.
 */
#include "components/kavo_wave.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/coordinates.h"
#include "components/kavo_screen.h"
#include "script/run_state.h"

namespace kavo {

TKavoWave::TKavoWave(TKavoScene* owner) : TKavoControl(owner), surface_(std::make_unique<TDIBXWave>()) {}

TKavoWave::~TKavoWave() = default;

TCustomDIBX* TKavoWave::GetTargetSurface() const {
    if (amp_ != 0) return surface_.get();
    TKavoScreen* base = GetOwnerBase();
    return base ? base->GetTargetSurface() : nullptr;
}

void TKavoWave::SetLeft(int32_t value) {
    TKavoControl::SetLeft(value);
    surface_->OriginX = GetScreenLeft();
}

void TKavoWave::SetTop(int32_t value) {
    TKavoControl::SetTop(value);
    surface_->OriginY = GetScreenTop();
}

void TKavoWave::SetWidth(int32_t value) {
    TKavoControl::SetWidth(value);
    surface_->SetSize(GetWidth(), GetHeight(), 0);
}

void TKavoWave::SetHeight(int32_t value) {
    TKavoControl::SetHeight(value);
    surface_->SetSize(GetWidth(), GetHeight(), 0);
}

void TKavoWave::Follow() {
    TKavoScreen* base = GetOwnerBase();
    surface_->Target = base ? base->GetImage() : nullptr;
    // Taken at every update and draw: a parent that moved moves the wave's rows with it.
    surface_->OriginX = GetScreenLeft();
    surface_->OriginY = GetScreenTop();
    if (surface_->GetWidth() != GetWidth() || surface_->GetHeight() != GetHeight())
        surface_->SetSize(GetWidth(), GetHeight(), 0);
}

// The clips come before the parent's widening: a parent that ripples may show these pixels beyond
// the clipped rectangle, and clipping afterwards would cut that margin off.
void TKavoWave::Invalidate() {
    TKavoScreen* base = GetOwnerBase();
    if (!base || !GetVisible()) return;
    TRect rect = GetScreenRect();
    TKavoControl* parent = GetParent();
    if (parent && !parent->ClipToDrawRect(rect)) return;
    if (HasClipRect() && !IntersectRectInPlace(rect, GetScreenClipRect())) return;
    if (parent) parent->ExtendDirtyRect(rect);
    base->AddDirtyRect(rect);
}

void TKavoWave::ExtendDirtyRect(TRect& rect) const {
    TKavoControl::ExtendDirtyRect(rect);
    // A negative amplitude ripples as far as a positive one.
    const int64_t reach = std::abs(int64_t{amp_});
    rect.Left = ClampToInt32(rect.Left - reach);
    rect.Right = ClampToInt32(rect.Right + reach);
}

bool TKavoWave::ComputeOffsets() {
    const double step = 2 * std::numbers::pi / waveLen_;
    // The wave length cancels out and leaves 2π × phase / 256, so phase 64 starts the top row a
    // quarter turn in.
    double angle = waveLen_ * (phase_ / 256.0) * step;
    bool changed = false;
    for (int32_t& offset : surface_->Offsets) {
        const int32_t v = SaturateReal(amp_ * std::sin(angle));
        changed = changed || v != offset;
        offset = v;
        angle += step;
    }
    return changed;
}

bool TKavoWave::Update() {
    Follow();
    const bool result = TKavoControl::Update();
    if (!GetAniPaused()) {
        // 64-bit: a screen saver's gap of hours times 256 passes 2^31.
        const int64_t time = int64_t{std::max<int32_t>(TickGap.load(), 0)} * 256 + phaseTime_;
        // Time is in 1/256 ms and the remainder is carried over: a gap of 16 with Delay 2000 gives
        // 4096, so 2 steps and 96 kept.
        const int64_t steps = time / delay_;
        phaseTime_ = static_cast<int32_t>(time % delay_);
        if (steps != 0) {
            // Counting down makes the crests travel down the rows. A negative remainder stays
            // negative in C++, hence the added 256: phase 0 less 2 steps becomes 254.
            phase_ = static_cast<int32_t>(((phase_ - steps) % 256 + 256) % 256);
            if (ComputeOffsets()) Invalidate();
        }
    }
    return result;
}

void TKavoWave::Draw() {
    Follow();
    if (surface_->Target) surface_->SetClipRect(surface_->Target->GetClipRect());
    TKavoControl::Draw();
}

}  // namespace kavo
