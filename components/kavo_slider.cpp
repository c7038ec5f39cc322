/*
 * Keeps a value between Min and Max and shows it as a thumb on a bar, turning pointer, button and
 * key input into new values. Setters refresh the cell sizes, then AutoSize and UpdateThumbPos
 * derive the control's size and the thumb offset that the rectangles and drawing read. Mouse moves
 * record what lies under the pointer in the thumb and button states, and DoLBtnDown uses those to
 * choose a press state, which move, hold and release then follow. User input passes through
 * ChangeValue, which fires the event, while SetValue called directly stays silent. Virtual
 * geometry and bar methods let a derived class change the layout without touching this flow.
 */
#include "components/kavo_slider.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "components/auto_repeat.h"
#include "components/coordinates.h"
#include "components/kavo_scene.h"
#include "components/kavo_screen.h"
#include "components/piece_blits.h"
#include "files/array_string.h"
#include "graphics/custom_dibx.h"
#include "graphics/dibx.h"
#include "graphics/vesk_collection.h"
#include "platform/key_table.h"
#include "script/run_state.h"

namespace kavo {
namespace {

// The mask of a frame lets the pointer through where it is above half.
bool MaskAllows(const TVeskItemFrame* frame, int64_t x, int64_t y) {
    // Without a frame or a mask each point passes, so such pictures are hit by their rectangle
    // alone.
    if (!frame || !frame->Mask) return true;
    return frame->Mask->GetPixel(ClampToInt32(x), ClampToInt32(y)) > 127;
}

TRect Cell(int64_t index, TPoint size) {
    return ClampedBounds(index * size.x, 0, size.x, size.y);
}

}  // namespace

TKavoSlider::TKavoSlider(TKavoScene* owner) : TKavoControl(owner) {}

TKavoSlider::~TKavoSlider() {
    Invalidate();
}

// ---- properties

void TKavoSlider::SetSource(std::string_view value) {
    barSource_ = value;
    barImage_.Release();
    bar_ = {};
    if (!value.empty()) barImage_.Acquire(value);
    // The bar size has to be renewed before AutoSize, which computes the control's size from it.
    UpdateBarSize();
    AutoSize();
}

void TKavoSlider::TakeCell(TCachedImage& image, std::string& source, std::string_view name) {
    source = name;
    image.Release();
    if (!name.empty()) image.Acquire(name);
}

void TKavoSlider::SetThumbSource(std::string_view value) {
    TakeCell(thumbImage_, thumbSource_, value);
    // Integer division drops a remainder: a picture 100 pixels wide gives three cells of 33, and
    // the last column is unused.
    thumbCell_ = {thumbImage_.FileWidth() / 3, thumbImage_.FileHeight()};
    AutoSize();
}

void TKavoSlider::SetButtonSource(std::string_view value) {
    TakeCell(buttonImage_, buttonSource_, value);
    buttonCell_ = {buttonImage_.FileWidth() / 6, buttonImage_.FileHeight()};
    AutoSize();
}

void TKavoSlider::SetMin(int32_t value) {
    min_ = value;
    UpdateThumbPos();
}

void TKavoSlider::SetMax(int32_t value) {
    max_ = value;
    UpdateThumbPos();
}

int32_t TKavoSlider::GetValue() const {
    // Min is tested first and std::clamp is avoided, since that is undefined when Min exceeds Max,
    // which can happen while the two are set one after the other. The stored value stays raw: 80
    // written under a Max of 50 reads 50, and reads 80 again once Max is raised to 100.
    return value_ < min_ ? min_ : std::min(value_, max_);
}

void TKavoSlider::SetValue(int32_t value) {
    value_ = value;
    UpdateThumbPos();
}

void TKavoSlider::SetOrientation(uint8_t value) {
    orientation_ = value;
    UpdateBarSize();
    AutoSize();
}

void TKavoSlider::SetBarSize(int32_t value) {
    barSize_ = value;
    UpdateBarSize();
    AutoSize();
}

void TKavoSlider::SetAlpha(int32_t value) {
    alpha_ = value;
    Invalidate();
}

void TKavoSlider::UpdateBarSize() {
    bar_ = {barImage_.FileWidth() / 2, barImage_.FileHeight()};
    // A positive size replaces the length along the axis and leaves the thickness to the picture.
    // A 400 pixel wide picture gives a bar of 200; with a size of 300 the same cell is tiled over
    // 300 pixels.
    if (barSize_ > 0) (Horizontal() ? bar_.x : bar_.y) = barSize_;
}

// ---- geometry

void TKavoSlider::AutoSize() {
    const int64_t bw = bar_.x, bh = bar_.y, tw = thumbCell_.x, th = thumbCell_.y;
    const int64_t uw = buttonCell_.x, uh = buttonCell_.y;
    int64_t width = 0, height = 0;
    if (bw > 0 && bh > 0) {
        if (Horizontal()) {
            // The thumb is centred on the value point and sticks out half its length at each end
            // of the bar, which adds one whole thumb. A bar of 200, a thumb of 20 and buttons of
            // 16 give 200 + 20 + 32 = 252.
            width = bw + tw + 2 * uw;
            height = std::max({bh, th, uh});
        } else {
            width = std::max({bw, tw, uw});
            height = bh + th + 2 * uh;
        }
    }
    SetWidth(ClampToInt32(width));
    SetHeight(ClampToInt32(height));
    UpdateThumbPos();
}

void TKavoSlider::SetThumbOffset(int64_t offset) {
    const int32_t d = ClampToInt32(offset);
    // Value changes too small to move the thumb by a pixel cause no redraw here.
    if (d == thumbOffset_) return;
    thumbOffset_ = d;
    Invalidate();
}

void TKavoSlider::UpdateThumbPos() {
    if (Range() <= 0) {
        SetThumbOffset(0);
        return;
    }
    // The subtraction is done in 64 bits because Min and the value may lie at opposite ends of the
    // 32-bit range. The offset counts pixels from the minimum end in both orientations: value 25
    // of 0 to 100 on a 200 pixel bar gives 50.
    const double part = static_cast<double>(int64_t{GetValue()} - min_) / static_cast<double>(Range());
    SetThumbOffset(static_cast<int64_t>(std::nearbyint(part * static_cast<double>(BarLength()))));
}

TRect TKavoSlider::GetBarRect() const {
    const int64_t sx = GetScreenLeft(), sy = GetScreenTop(), w = GetWidth(), h = GetHeight();
    if (Horizontal())
        return ClampedBounds(sx + buttonCell_.x + thumbCell_.x / 2, sy + (h - bar_.y) / 2, bar_.x, bar_.y);
    return ClampedBounds(sx + (w - bar_.x) / 2, sy + buttonCell_.y + thumbCell_.y / 2, bar_.x, bar_.y);
}

TRect TKavoSlider::GetThumbRect() const {
    const int64_t sx = GetScreenLeft(), sy = GetScreenTop(), w = GetWidth(), h = GetHeight();
    if (Horizontal())
        return ClampedBounds(sx + buttonCell_.x + thumbOffset_, sy + (h - thumbCell_.y) / 2, thumbCell_.x,
                             thumbCell_.y);
    // The offset is subtracted because the minimum lies at the bottom. At offset 0 the thumb's
    // centre sits on the bar's lower end, and at the full bar length on its upper end.
    return ClampedBounds(sx + (w - thumbCell_.x) / 2, sy + buttonCell_.y + int64_t{bar_.y} - thumbOffset_,
                         thumbCell_.x, thumbCell_.y);
}

TRect TKavoSlider::GetButtonRect(int button) const {
    const int64_t sx = GetScreenLeft(), sy = GetScreenTop(), w = GetWidth(), h = GetHeight();
    const int64_t uw = buttonCell_.x, uh = buttonCell_.y;
    if (Horizontal()) return ClampedBounds(button == 0 ? sx : sx + w - uw, sy + (h - uh) / 2, uw, uh);
    return ClampedBounds(sx + (w - uw) / 2, button == 0 ? sy : sy + h - uh, uw, uh);
}

// ---- looks

void TKavoSlider::SetThumbState(int32_t state) {
    if (state == thumbState_) return;
    thumbState_ = state;
    Invalidate();
}

int32_t TKavoSlider::GetButtonState(int button) const {
    return button == 0 || button == 1 ? buttonStates_[button] : 0;
}

void TKavoSlider::SetButtonState(int button, int32_t state) {
    if ((button != 0 && button != 1) || state == buttonStates_[button]) return;
    buttonStates_[button] = state;
    Invalidate();
}

void TKavoSlider::SetBarPressed(bool value) {
    if (value == barPressed_) return;
    barPressed_ = value;
    Invalidate();
}

// ---- pointer tests

TPoint TKavoSlider::MousePos() const {
    TKavoScreen* base = GetOwnerBase();
    return base ? base->GetMousePos() : TPoint{};
}

bool TKavoSlider::IsOverBar() const {
    const TRect rect = GetBarRect();
    const TPoint p = MousePos();
    return PointInRect(p, rect) &&
           MaskAllows(barImage_.Frame(), int64_t{p.x} - rect.Left, int64_t{p.y} - rect.Top);
}

// The mask counts here only if CaptureMask is set, unlike for the bar and the buttons. It is read
// from the first cell whatever look is shown, so the hit area does not change with the state.
bool TKavoSlider::IsOverThumb() const {
    const TRect rect = GetThumbRect();
    const TPoint p = MousePos();
    return PointInRect(p, rect) && (!captureMask_ || MaskAllows(thumbImage_.Frame(), int64_t{p.x} - rect.Left,
                                                                int64_t{p.y} - rect.Top));
}

bool TKavoSlider::IsOverButton(int button) const {
    const TRect rect = GetButtonRect(button);
    const TPoint p = MousePos();
    // The mask is read from the button's normal cell, and button 1 starts three cells in: with 16
    // pixel cells, a pointer 5 pixels inside button 1 reads column 48 + 5 = 53.
    return PointInRect(p, rect) &&
           MaskAllows(buttonImage_.Frame(), int64_t{p.x} + 3 * int64_t{button} * buttonCell_.x - rect.Left,
                      int64_t{p.y} - rect.Top);
}

// ---- value

void TKavoSlider::ChangeValue(int64_t value) {
    const int32_t v = ClampToInt32(value);
    // Compared with the clamped reading, so a button held at Max fires no further events.
    if (v == GetValue()) return;
    SetValue(v);
    TArrayString args;
    // The value is read back after it is stored, so the event carries what a script would read
    // from the control.
    args.Add(std::to_string(GetValue()));
    FireEvent(onNotify_, PR_ONNOTIFY, &args);
}

int64_t TKavoSlider::Stepped(int64_t step) const {
    // Added in 64 bits, so a large step cannot overflow before the clamp: 95 plus 10 with Max 100
    // gives 100.
    const int64_t v = int64_t{GetValue()} + step;
    return v < min_ ? min_ : std::min<int64_t>(v, max_);
}

int64_t TKavoSlider::ButtonDirection(int button) const {
    const int64_t direction = button == 0 ? -1 : 1;
    return IsInverted() ? -direction : direction;
}

std::optional<int64_t> TKavoSlider::ValueAtPointer(TPoint mouse) const {
    // A bar of no length (no picture, a size set by the script) maps no pointer to a value.
    const int64_t length = BarLength();
    if (length <= 0) return std::nullopt;
    // Undoes UpdateThumbPos: the distance from the minimum end is scaled by range over bar length.
    // On a horizontal 200 pixel bar with values 0 to 50, a point 60 pixels along gives 15. The
    // vertical distance is counted up from the bottom pixel row, and points beyond the ends clamp
    // to Min or Max.
    const TRect bar = GetBarRect();
    const double along = Horizontal()
                             ? static_cast<double>(int64_t{mouse.x} - bar.Left - grabOffset_)
                             : static_cast<double>(length - 1 - (int64_t{mouse.y} - bar.Top - grabOffset_));
    const double range = static_cast<double>(std::max<int64_t>(Range(), 0));
    const double part = std::clamp(range / static_cast<double>(length) * along, 0.0, range);
    return min_ + static_cast<int64_t>(std::nearbyint(part));
}

int64_t TKavoSlider::GrabReference(const TRect& thumb) const {
    // The point that ValueAtPointer maps to a value must be the one the grab offset is taken from,
    // here the thumb's centre.
    return Horizontal() ? int64_t{thumb.Left} + thumbCell_.x / 2 : int64_t{thumb.Top} + thumbCell_.y / 2;
}

// ---- mouse

void TKavoSlider::TakePress() {
    if (TKavoScene* owner = GetOwner())
        if (TKavoScreen* base = owner->GetActiveBase()) base->CaptureButton(TMouseButton::Left);
}

void TKavoSlider::RefreshPointerStates() {
    // With an empty range, while paused or with the mouse ignored, the looks fall back to normal.
    // DoLBtnDown needs state 1 to grab the thumb or a button, so this also decides what a press
    // can take.
    const bool live = Range() > 0 && GetIgnoreMouse() != IM_ALL && !paused_;
    SetThumbState(live && IsOverThumb() ? 1 : 0);
    for (int i = 0; i < 2; ++i)
        SetButtonState(i, live && IsOverButton(i) ? 1 : 0);
}

void TKavoSlider::DoMouseMove() {
    // Looks are refreshed only between presses; during one, the pressed look must survive pointer
    // moves. Held buttons and paging are handled by DoMouseHold instead.
    if (pressState_ == kPressNone) {
        RefreshPointerStates();
    } else if (pressState_ == kPressThumb) {
        if (const std::optional<int64_t> value = ValueAtPointer(MousePos())) ChangeValue(*value);
    }
    TKavoControl::DoMouseMove();
}

void TKavoSlider::DoMouseOut(TKavoObject* hit) {
    // A drag may leave the control, so its pressed look stays until the button is released.
    if (pressState_ == kPressNone) {
        SetThumbState(0);
        SetButtonState(0, 0);
        SetButtonState(1, 0);
    }
    TKavoControl::DoMouseOut(hit);
}

void TKavoSlider::DoLBtnDown() {
    TKavoControl::DoLBtnDown();
    const uint8_t ignore = GetIgnoreMouse();
    if (paused_ || pressState_ != kPressNone || (ignore != IM_NONE && ignore != IM_RCLICK) || Range() < 1)
        return;
    const TPoint mouse = MousePos();
    // The thumb is tested before the buttons and the bar because it lies on top of the bar. State
    // 1 is the result of the last pointer refresh, not a new hit test.
    if (thumbState_ == 1) {
        FireEvent(onHold_, PR_ONHOLD);
        TakePress();
        // Keeps the distance between the pointer and the thumb's reference point, so the thumb
        // does not jump when a drag starts. A press at 154 on a thumb centred at 150 stores 4,
        // which ValueAtPointer takes off again.
        grabOffset_ = ClampToInt32((Horizontal() ? mouse.x : mouse.y) - GrabReference(GetThumbRect()));
        SetThumbState(2);
        pressState_ = kPressThumb;
        return;
    }
    for (int button = 0; button < 2; ++button) {
        if (buttonStates_[button] != 1) continue;
        // The first step comes with the press itself; the countdown set below delays the repeats.
        ChangeValue(Stepped(int64_t{smallChange_} * ButtonDirection(button)));
        TakePress();
        SetButtonState(button, 2);
        repeatCountdown_ = kAutoRepeatDelayMs;
        pressState_ = button == 0 ? kPressButton0 : kPressButton1;
        return;
    }
    if (IsOverBar()) PressBar(mouse);
}

void TKavoSlider::PressBar(TPoint mouse) {
    // The thumb jumps to the pointer and the drag goes on from there.
    FireEvent(onHold_, PR_ONHOLD);
    SetThumbState(2);
    pressState_ = kPressThumb;
    // Must be cleared before ValueAtPointer reads it, or an offset left from an earlier drag would
    // shift the jump.
    grabOffset_ = 0;
    if (const std::optional<int64_t> value = ValueAtPointer(mouse)) ChangeValue(*value);
    TakePress();
}

void TKavoSlider::DoMouseHold() {
    // Relies on the numeric order of the press states: the two buttons, then the two paging
    // states. Nothing else repeats.
    if (pressState_ < kPressButton0 || pressState_ > kPressPageAfter) return;
    const int64_t left = int64_t{repeatCountdown_} - TickGap.load(std::memory_order_relaxed);
    if (left > 0) {
        repeatCountdown_ = static_cast<int32_t>(left);
        return;
    }
    // The overshoot is carried over to keep the average rate. With a 50 ms interval, 5 ms left and
    // a tick of 16 ms give -11, so the next wait is 39 ms. A longer stall is made up by one step
    // per call, not by several at once.
    repeatCountdown_ = ClampToInt32(left + kAutoRepeatIntervalMs);
    if (pressState_ >= kPressPageBefore) {
        HoldBar(MousePos());
        return;
    }
    const int button = pressState_ - kPressButton0;
    // Sliding off the button shows its normal look and stops the stepping, but the press lasts, so
    // coming back resumes it.
    SetButtonState(button, IsOverButton(button) ? 2 : 0);
    if (buttonStates_[button] == 2) ChangeValue(Stepped(int64_t{smallChange_} * ButtonDirection(button)));
}

void TKavoSlider::DoLBtnUp() {
    TKavoControl::DoLBtnUp();
    if (pressState_ == kPressNone) return;
    // OnRelease pairs with the OnHold of a thumb or bar drag; presses that step or page end
    // without it. It has to be tested before the press state is cleared.
    if (pressState_ == kPressThumb) FireEvent(onRelease_, PR_ONRELEASE);
    pressState_ = kPressNone;
    // Replaces the pressed looks with those for the pointer's present position.
    RefreshPointerStates();
    SetBarPressed(false);
}

// ---- keys

void TKavoSlider::StepByKeys(int increaseKey, int decreaseKey) {
    if (TKavoScene* owner = GetOwner()) {
        const int64_t value = GetValue();
        // The increase key wins if both repeat, but at Max the test falls through to the decrease
        // key. The sums are made in 64 bits and limited to Max or Min. The base class gets its
        // call whether or not the value changed.
        if (owner->WasKeyRepeated(increaseKey) && value < max_)
            ChangeValue(std::min<int64_t>(max_, value + smallChange_));
        else if (owner->WasKeyRepeated(decreaseKey) && min_ < value)
            ChangeValue(std::max<int64_t>(min_, value - smallChange_));
    }
    TKavoControl::DoKeyRepeat();
}

void TKavoSlider::DoKeyRepeat() {
    if (Horizontal())
        StepByKeys(platform::VK_RIGHT, platform::VK_LEFT);
    else
        StepByKeys(platform::VK_UP, platform::VK_DOWN);
}

// ---- drawing

void TKavoSlider::Draw() {
    if (GetWidth() <= 0 || GetHeight() <= 0) return;
    TCustomDIBX* target = GetTargetSurface();
    if (!target || !RectsOverlap(GetScreenRect(), target->GetClipRect())) return;
    DrawSlider(*target);
    TKavoControl::Draw();
}

void TKavoSlider::DrawSlider(TCustomDIBX& target) {
    const TVeskItemFrame* frame = barImage_.Frame();
    const TPoint cell{barImage_.FileWidth() / 2, barImage_.FileHeight()};
    // A picture without a whole cell has nothing to tile.
    if (!frame || cell.x <= 0 || cell.y <= 0) return;
    const TRect bar = GetBarRect();
    // The offset doubles as the length of the filled part, so the filled and empty pieces meet
    // exactly under the thumb's centre.
    const int64_t d = thumbOffset_, bw = bar_.x, bh = bar_.y, ch = cell.y;
    if (Horizontal()) {
        if (d > 0)
            TilePiece(*frame, target, ClampedBounds(bar.Left, bar.Top, d, bh), Cell(1, cell), 0, 0, false,
                      false, alpha_);
        // The empty piece starts its tiling at the offset, so the pattern runs on across the join.
        if (bw - d > 0)
            TilePiece(*frame, target, ClampedBounds(bar.Left + d, bar.Top, bw - d, bh), Cell(0, cell),
                      ClampToInt32(d), 0, false, false, alpha_);
    } else {
        // Both parts continue one tiling that starts at the minimum end, the bottom.
        if (d > 0)
            TilePiece(*frame, target, ClampedBounds(bar.Left, bar.Top + bh - d, cell.x, d), Cell(1, cell), 0,
                      ClampToInt32(ch - d % ch), false, false, alpha_);
        // With a bar of 100, cells 30 high and an offset of 40, the filled part starts at tile row
        // 30 - 40 % 30 = 20 and the empty part at 30 - 100 % 30 = 20. Both then reach a cell
        // boundary at the bottom, so the pattern stays still while the thumb moves.
        if (bh - d > 0)
            TilePiece(*frame, target, ClampedBounds(bar.Left, bar.Top, cell.x, bh - d), Cell(0, cell), 0,
                      ClampToInt32(ch - bh % ch), false, false, alpha_);
    }
    DrawThumbAndButtons(target);
}

void TKavoSlider::DrawThumbAndButtons(TCustomDIBX& target) {
    // An empty range hides the thumb, since there is no value to choose, while the buttons below
    // are still drawn.
    if (const TVeskItemFrame* thumb = thumbImage_.Frame();
        thumb && thumbCell_.x > 0 && thumbCell_.y > 0 && Range() > 0) {
        const TRect rect = GetThumbRect();
        DrawPiece(*thumb, target, rect.Left, rect.Top, Cell(thumbState_, thumbCell_), false, false, alpha_);
    }
    if (const TVeskItemFrame* buttons = buttonImage_.Frame();
        buttons && buttonCell_.x >= 1 && buttonCell_.y >= 1) {
        for (int button = 0; button < 2; ++button) {
            // The cell is the look plus three per button, so button 1 pressed uses cell 2 + 3 = 5.
            const TRect rect = GetButtonRect(button);
            DrawPiece(*buttons, target, rect.Left, rect.Top,
                      Cell(buttonStates_[button] + 3 * button, buttonCell_), false, false, alpha_);
        }
    }
}

}  // namespace kavo
