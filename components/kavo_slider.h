#pragma once
// TKavoSlider, the value control drawn from three cached images (kind LT_SLIDER): a bar of two cells whose
// part from the minimum end to the thumb is drawn filled, a thumb of three looks centred on the value
// point, and two step buttons of three looks each. Dragging, a click on the bar, the buttons (held: once,
// after 300 ms, then every 50 ms) and the arrow keys change the value; each change queues OnNotify. The
// scroll bar derives from it and replaces the geometry, the drawing, the bar click and the keys.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "components/cached_image.h"
#include "components/kavo_control.h"

namespace kavo {

class TKavoSlider : public TKavoControl {
public:
    // Press states.
    static constexpr int32_t kPressNone = 0;
    static constexpr int32_t kPressThumb = 1;
    static constexpr int32_t kPressButton0 = 2;
    static constexpr int32_t kPressButton1 = 3;
    // Paging on the bar before or after the thumb (scroll bar only).
    static constexpr int32_t kPressPageBefore = 4;
    static constexpr int32_t kPressPageAfter = 5;

    explicit TKavoSlider(TKavoScene* owner);
    ~TKavoSlider() override;

    uint8_t GetCompoType() const override { return LT_SLIDER; }
    // Two cells side by side: the empty part, the filled part. Sizes are the file's: the cache's stand-in
    // for a missing file has none.
    std::string GetSource() const override { return barSource_; }
    void SetSource(std::string_view value) override;
    // Three cells: normal, under the pointer, pressed.
    std::string GetThumbSource() const override { return thumbSource_; }
    void SetThumbSource(std::string_view value) override;
    // Six cells: button 0's three looks, then button 1's.
    std::string GetButtonSource() const override { return buttonSource_; }
    void SetButtonSource(std::string_view value) override;
    int32_t GetMin() const override { return min_; }
    void SetMin(int32_t value) override;
    int32_t GetMax() const override { return max_; }
    void SetMax(int32_t value) override;
    // Reads clamped to [Min, Max]; stored as written, without an event.
    int32_t GetValue() const override;
    void SetValue(int32_t value) override;
    uint8_t GetOrientation() const override { return orientation_; }
    void SetOrientation(uint8_t value) override;
    // The bar's length along the axis; 0 takes the picture's.
    int32_t GetBarSize() const override { return barSize_; }
    void SetBarSize(int32_t value) override;
    int32_t GetAlpha() const override { return alpha_; }
    void SetAlpha(int32_t value) override;
    int32_t GetSmallChange() const override { return smallChange_; }
    void SetSmallChange(int32_t value) override { smallChange_ = value; }
    bool GetPaused() const override { return paused_; }
    void SetPaused(bool value) override { paused_ = value; }
    bool GetCaptureMask() const override { return captureMask_; }
    void SetCaptureMask(bool value) override { captureMask_ = value; }
    std::string GetOnNotify() const override { return onNotify_; }
    void SetOnNotify(std::string_view value) override { onNotify_ = value; }
    std::string GetOnHold() const override { return onHold_; }
    void SetOnHold(std::string_view value) override { onHold_ = value; }
    std::string GetOnRelease() const override { return onRelease_; }
    void SetOnRelease(std::string_view value) override { onRelease_ = value; }
    std::string GetOnIdle() const override { return onIdle_; }
    void SetOnIdle(std::string_view value) override { onIdle_ = value; }

    void Draw() override;
    void DoLBtnDown() override;
    void DoLBtnUp() override;
    void DoMouseMove() override;
    void DoMouseOut(TKavoObject* hit) override;
    void DoMouseHold() override;
    void DoKeyRepeat() override;

    // Sizes the control to its pictures (0 x 0 without a bar) and places the thumb.
    virtual void AutoSize();
    virtual void UpdateThumbPos();
    virtual TRect GetBarRect() const;
    virtual TRect GetThumbRect() const;
    virtual TRect GetButtonRect(int button) const;
    virtual void DrawSlider(TCustomDIBX& target);
    // The minimum lies at the bottom and button 0 (the top one) increases.
    virtual bool IsInverted() const { return orientation_ == OT_VERTICAL; }

    void SetThumbState(int32_t state);
    int32_t GetThumbState() const { return thumbState_; }
    int32_t GetButtonState(int button) const;
    void SetButtonState(int button, int32_t state);
    bool GetBarPressed() const { return barPressed_; }
    void SetBarPressed(bool value);
    bool IsOverBar() const;
    bool IsOverThumb() const;
    bool IsOverButton(int button) const;
    // Sets the value and queues OnNotify with it when it differs from the value read now.
    void ChangeValue(int64_t value);
    void UpdateBarSize();
    int32_t GetThumbOffset() const { return thumbOffset_; }
    int32_t GetPressState() const { return pressState_; }
    TPoint BarSize() const { return bar_; }

protected:
    bool Horizontal() const { return orientation_ != OT_VERTICAL; }
    // The bar length along the axis.
    int64_t BarLength() const { return Horizontal() ? bar_.x : bar_.y; }
    int64_t ThumbLength() const { return Horizontal() ? thumbCell_.x : thumbCell_.y; }
    // The value of a pointer on the bar while dragging; none while the bar gives no length to map.
    virtual std::optional<int64_t> ValueAtPointer(TPoint mouse) const;
    // The thumb's point that the grab offset is taken from.
    virtual int64_t GrabReference(const TRect& thumb) const;
    // A press on the bar, after the thumb and the buttons: a jump and a drag.
    virtual void PressBar(TPoint mouse);
    // A step of paging while the bar is held (scroll bar only).
    virtual void HoldBar(TPoint) {}
    // The arrow keys that step the value up and down.
    void StepByKeys(int increaseKey, int decreaseKey);
    // The value one step of the given size away, clamped to [Min, Max].
    int64_t Stepped(int64_t step) const;
    // Moves the thumb to an offset along the bar; a change invalidates.
    void SetThumbOffset(int64_t offset);
    // The thumb and button looks under the pointer, as after a move.
    void RefreshPointerStates();
    TPoint MousePos() const;
    void TakePress();
    // Range of values, 64 bits.
    int64_t Range() const { return int64_t{max_} - min_; }
    const TCachedImage& BarImage() const { return barImage_; }
    TPoint ThumbCell() const { return thumbCell_; }
    TPoint ButtonCell() const { return buttonCell_; }
    void DrawThumbAndButtons(TCustomDIBX& target);

    int32_t pressState_ = kPressNone;
    int32_t grabOffset_ = 0;
    int32_t repeatCountdown_ = 0;

private:
    // The step direction of a button: button 0 down and button 1 up, or the other way round inverted.
    int64_t ButtonDirection(int button) const;
    void TakeCell(TCachedImage& image, std::string& source, std::string_view name);

    std::string barSource_;
    std::string thumbSource_;
    std::string buttonSource_;
    int32_t min_ = 0;
    int32_t max_ = 0;
    int32_t value_ = 0;
    int32_t alpha_ = 0;
    bool paused_ = false;
    uint8_t orientation_ = OT_HORIZONTAL;
    std::string onNotify_;
    TPoint bar_;
    TPoint thumbCell_;
    TPoint buttonCell_;
    TCachedImage barImage_;
    TCachedImage thumbImage_;
    TCachedImage buttonImage_;
    int32_t thumbOffset_ = 0;
    int32_t thumbState_ = 0;
    int32_t buttonStates_[2] = {0, 0};
    bool barPressed_ = false;
    std::string onHold_;
    std::string onRelease_;
    int32_t smallChange_ = 0;
    std::string onIdle_;
    bool captureMask_ = false;
    int32_t barSize_ = 0;
};

}  // namespace kavo
