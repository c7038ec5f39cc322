#pragma once
// TKavoGauge: a value between Min and Max shown as a bar of repeated picture pieces, horizontal or
// vertical, growing from the start or (Reverse) from the end. The picture holds the bar's piece on its
// left half and the trail's on its right. A drop shortens the bar at once and leaves the lost part as a
// trail that waits Duration ms and then shrinks; a rise grows the bar. Both move linearly: the whole
// range takes Delay ms.
#include <cstdint>
#include <string>
#include <string_view>

#include "components/cached_image.h"
#include "components/kavo_control.h"

namespace kavo {

class TKavoGauge : public TKavoControl {
public:
    // Animation states.
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kTrail = 100;
    static constexpr int32_t kGrowing = 200;

    explicit TKavoGauge(TKavoScene* owner);

    uint8_t GetCompoType() const override { return LT_GAUGE; }
    std::string GetSource() const override { return source_; }
    void SetSource(std::string_view value) override;
    int32_t GetMin() const override { return min_; }
    void SetMin(int32_t value) override;
    int32_t GetMax() const override { return max_; }
    void SetMax(int32_t value) override;
    // Clamped to Min .. Max; the value as set is kept.
    int32_t GetValue() const override;
    void SetValue(int32_t value) override;
    uint8_t GetOrientation() const override { return orientation_; }
    void SetOrientation(uint8_t value) override;
    int32_t GetAlpha() const override { return alpha_; }
    void SetAlpha(int32_t value) override;
    bool GetReverse() const override { return reverse_; }
    void SetReverse(bool value) override;
    bool GetPaused() const override { return paused_; }
    void SetPaused(bool value) override { paused_ = value; }
    int32_t GetDuration() const override { return duration_; }
    void SetDuration(int32_t value) override { duration_ = value; }
    int32_t GetDelay() const override { return delay_; }
    void SetDelay(int32_t value) override { delay_ = value; }
    std::string GetOnIdle() const override { return onIdle_; }
    void SetOnIdle(std::string_view value) override { onIdle_ = value; }
    bool GetPlaying() const override { return state_ != kIdle; }
    int32_t GetBarSize() const override { return barSize_; }
    void SetBarSize(int32_t value) override;

    void Draw() override;
    bool Update() override;

    int32_t ShownValue() const { return shown_; }
    // In value units: up to Max - Min, which may exceed 32 bits.
    int64_t Trail() const { return trail_; }
    int32_t State() const { return state_; }

private:
    bool Vertical() const { return orientation_ != OT_HORIZONTAL; }
    void UpdateNaturalSize();
    void FitToNaturalSize();
    void SetShownValue(int32_t value);
    void SetTrailValue(int64_t value);
    void FinishAnimation();

    std::string source_;
    int32_t min_ = 0;
    int32_t max_ = 0;
    int32_t value_ = 0;
    int32_t alpha_ = 0;
    bool paused_ = false;
    uint8_t orientation_ = OT_HORIZONTAL;
    int32_t delay_ = 0;
    int32_t duration_ = 0;
    TCachedImage picture_;
    int32_t naturalWidth_ = 0;
    int32_t naturalHeight_ = 0;
    int32_t shown_ = 0;
    int64_t trail_ = 0;
    int32_t state_ = kIdle;
    double position_ = 0;
    int32_t wait_ = 0;
    bool reverse_ = false;
    std::string onIdle_;
    int32_t barSize_ = 0;
};

}  // namespace kavo
