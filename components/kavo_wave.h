#pragma once
// TKavoWave (kind LT_WAVE): an invisible container whose children ripple sideways. They draw through a
// TDIBXWave that forwards to the screen's back buffer, each row of the wave's rectangle moved by
// round(Amp x sin(...)); the sine travels down the rows, one turn per Delay milliseconds.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "components/kavo_control.h"
#include "graphics/dibx_wave.h"

namespace kavo {

class TKavoWave : public TKavoControl {
public:
    explicit TKavoWave(TKavoScene* owner);
    ~TKavoWave() override;

    uint8_t GetCompoType() const override { return LT_WAVE; }
    // The ripple surface; with Amp 0 the screen's own surface, so a flat wave costs nothing.
    TCustomDIBX* GetTargetSurface() const override;
    std::string GetOnIdle() const override { return onIdle_; }
    void SetOnIdle(std::string_view value) override { onIdle_ = value; }
    bool GetPlaying() const override { return !paused_ && !GetAniPaused(); }
    void SetLeft(int32_t value) override;
    void SetTop(int32_t value) override;
    void SetWidth(int32_t value) override;
    void SetHeight(int32_t value) override;
    // Milliseconds for one turn of the phase; values of 0 and below are stored as 1.
    int32_t GetDelay() const override { return delay_; }
    void SetDelay(int32_t value) override { delay_ = value > 0 ? value : 1; }
    bool GetPaused() const override { return paused_; }
    void SetPaused(bool value) override { paused_ = value; }
    // Shown from the next phase step on.
    int32_t GetAmp() const override { return amp_; }
    void SetAmp(int32_t value) override { amp_ = value; }
    // Rows per turn of the sine; values of 0 and below are stored as 1.
    int32_t GetWaveLen() const override { return waveLen_; }
    void SetWaveLen(int32_t value) override { waveLen_ = value > 0 ? value : 1; }

    // As a control's, but widened by the parent: the amplitude widens what the children mark.
    void Invalidate() override;
    // The parent's widening, then |Amp| on both sides.
    void ExtendDirtyRect(TRect& rect) const override;
    // Takes the target and the origin, moves the phase by the tick's gap and recomputes the offsets.
    bool Update() override;
    // Takes the target and the origin again (the scene may be drawn before any update), then the
    // children through the ripple surface, clipped as the screen's surface is.
    void Draw() override;

    TDIBXWave& Surface() { return *surface_; }
    int32_t Phase() const { return phase_; }
    int32_t PhaseTime() const { return phaseTime_; }

private:
    // The surface drawn on, the wave's place on it and its size; nothing to draw on without a screen.
    void Follow();
    // The offsets of the current phase; true when one changed.
    bool ComputeOffsets();

    std::unique_ptr<TDIBXWave> surface_;
    int32_t amp_ = 10;
    int32_t waveLen_ = 200;
    int32_t phase_ = 0;
    int32_t phaseTime_ = 0;
    int32_t delay_ = 2000;
    std::string onIdle_;
    bool paused_ = false;
};

}  // namespace kavo
