#pragma once
// TKavoScrollbar, the slider turned scroll bar (kind LT_SCROLLBAR): the thumb travels inside the bar with
// the minimum at the left or the top, and a press on the bar pages by LargeChange, repeating until the
// thumb reaches the pointer, with the paged half of the bar shown pressed.
#include <cstdint>

#include "components/kavo_slider.h"

namespace kavo {

class TKavoScrollbar : public TKavoSlider {
public:
    using TKavoSlider::TKavoSlider;

    uint8_t GetCompoType() const override { return LT_SCROLLBAR; }
    int32_t GetLargeChange() const override { return largeChange_; }
    void SetLargeChange(int32_t value) override { largeChange_ = value; }

    void AutoSize() override;
    // A bar no longer than the thumb keeps the thumb at its start.
    void UpdateThumbPos() override;
    TRect GetBarRect() const override;
    TRect GetThumbRect() const override;
    void DrawSlider(TCustomDIBX& target) override;
    bool IsInverted() const override { return false; }
    void DoKeyRepeat() override;

protected:
    // None while the bar is not longer than the thumb: such a thumb is not dragged.
    std::optional<int64_t> ValueAtPointer(TPoint mouse) const override;
    int64_t GrabReference(const TRect& thumb) const override;
    void PressBar(TPoint mouse) override;
    void HoldBar(TPoint mouse) override;

private:
    // One page towards the pointer: down before the thumb, up after it.
    void Page();
    int64_t Travel() const { return BarLength() - ThumbLength(); }

    int32_t largeChange_ = 0;
};

}  // namespace kavo
