/*
 * Turns the slider into a scroll bar by replacing its geometry, drawing and bar press while
 * keeping the base class's press state machine, value handling and buttons. Values become thumb
 * offsets in UpdateThumbPos, and pointer positions become values in ValueAtPointer; both scale by
 * the travel, the bar length less the thumb length, so they must change together. A bar press sets
 * the paging state and pages once in PressBar, after which the base's DoMouseHold calls HoldBar on
 * each repeat. The pressed flag and press state then steer how DrawSlider paints the bar.
 */
#include "components/kavo_scrollbar.h"

#include <algorithm>
#include <cmath>

#include "components/auto_repeat.h"
#include "components/coordinates.h"
#include "components/kavo_scene.h"
#include "components/piece_blits.h"
#include "graphics/vesk_collection.h"
#include "platform/key_table.h"

namespace kavo {

// The thumb stays within the bar, so its length adds nothing along the axis: a 200 pixel bar with
// 16 pixel buttons gives 200 + 2 * 16 = 232. Across the axis the thickest piece decides.
void TKavoScrollbar::AutoSize() {
    const TPoint bar = BarSize(), thumb = ThumbCell(), button = ButtonCell();
    int64_t width = 0, height = 0;
    if (bar.x > 0 && bar.y > 0) {
        if (Horizontal()) {
            width = int64_t{bar.x} + 2 * int64_t{button.x};
            height = std::max({bar.y, thumb.y, button.y});
        } else {
            width = std::max({bar.x, thumb.x, button.x});
            height = int64_t{bar.y} + 2 * int64_t{button.y};
        }
    }
    SetWidth(ClampToInt32(width));
    SetHeight(ClampToInt32(height));
    UpdateThumbPos();
}

void TKavoScrollbar::UpdateThumbPos() {
    const int64_t travel = Travel();
    if (Range() <= 0 || travel <= 0) {
        SetThumbOffset(0);
        return;
    }
    // With Min 0, Max 100, value 25, a 200 pixel bar and a 40 pixel thumb, the travel is 160 and
    // the offset 40. At Max the offset equals the travel, so the thumb ends flush with the bar.
    const double part = static_cast<double>(int64_t{GetValue()} - GetMin()) / static_cast<double>(Range());
    SetThumbOffset(static_cast<int64_t>(std::nearbyint(part * static_cast<double>(travel))));
}

TRect TKavoScrollbar::GetBarRect() const {
    const int64_t sx = GetScreenLeft(), sy = GetScreenTop(), w = GetWidth(), h = GetHeight();
    const TPoint bar = BarSize(), button = ButtonCell();
    if (Horizontal()) return ClampedBounds(sx + button.x, sy + (h - bar.y) / 2, bar.x, bar.y);
    return ClampedBounds(sx + (w - bar.x) / 2, sy + button.y, bar.x, bar.y);
}

TRect TKavoScrollbar::GetThumbRect() const {
    const int64_t sx = GetScreenLeft(), sy = GetScreenTop(), w = GetWidth(), h = GetHeight();
    const TPoint thumb = ThumbCell(), button = ButtonCell();
    const int64_t d = GetThumbOffset();
    if (Horizontal()) return ClampedBounds(sx + button.x + d, sy + (h - thumb.y) / 2, thumb.x, thumb.y);
    return ClampedBounds(sx + (w - thumb.x) / 2, sy + button.y + d, thumb.x, thumb.y);
}

void TKavoScrollbar::DrawSlider(TCustomDIBX& target) {
    const TCachedImage& image = BarImage();
    const TVeskItemFrame* frame = image.Frame();
    const TPoint cell{image.FileWidth() / 2, image.FileHeight()};
    if (!frame || cell.x <= 0 || cell.y <= 0) return;
    const int64_t length = BarLength();
    // While paging, the half of the bar on the paged side of the thumb's centre shows the pressed cell.
    const bool paging =
        (pressState_ == kPressPageBefore || pressState_ == kPressPageAfter) && GetBarPressed();
    // A 40 pixel thumb at offset 40 splits the bar at 60. Without paging the split is the full
    // length, which leaves the second part empty.
    const int64_t split =
        paging ? std::clamp<int64_t>(ThumbLength() / 2 + GetThumbOffset(), 0, length) : length;
    const bool firstPressed = paging && pressState_ == kPressPageBefore;
    const bool secondPressed = paging && pressState_ == kPressPageAfter;
    const TRect bar = GetBarRect();
    // The start of a part is also passed as its tiling offset, so the second half continues the
    // pattern instead of restarting it at the split.
    auto part = [&](int64_t from, int64_t size, bool pressed) {
        if (size <= 0) return;
        const TRect source = ClampedBounds(pressed ? cell.x : 0, 0, cell.x, cell.y);
        if (Horizontal())
            TilePiece(*frame, target, ClampedBounds(int64_t{bar.Left} + from, bar.Top, size, cell.y), source,
                      ClampToInt32(from), 0, false, false, GetAlpha());
        else
            TilePiece(*frame, target, ClampedBounds(bar.Left, int64_t{bar.Top} + from, cell.x, size), source,
                      0, ClampToInt32(from), false, false, GetAlpha());
    };
    part(0, split, firstPressed);
    part(split, length - split, secondPressed);
    DrawThumbAndButtons(target);
}

std::optional<int64_t> TKavoScrollbar::ValueAtPointer(TPoint mouse) const {
    const int64_t travel = Travel();
    if (travel <= 0) return std::nullopt;
    const TRect bar = GetBarRect();
    // Measured from the bar's start, and the grab offset is taken off below to give the thumb's
    // leading edge. With a range of 100 and a travel of 160, a pointer 100 pixels along and a grab
    // offset of 20 give 80 / 160 * 100 = 50.
    const int64_t along = Horizontal() ? int64_t{mouse.x} - bar.Left : int64_t{mouse.y} - bar.Top;
    const double range = static_cast<double>(std::max<int64_t>(Range(), 0));
    const double part = std::clamp(
        range / static_cast<double>(travel) * static_cast<double>(along - grabOffset_), 0.0, range);
    return GetMin() + static_cast<int64_t>(std::nearbyint(part));
}

// The leading edge, not the centre as in the slider, because the thumb offset here is measured to
// that edge.
int64_t TKavoScrollbar::GrabReference(const TRect& thumb) const {
    return Horizontal() ? thumb.Left : thumb.Top;
}

void TKavoScrollbar::Page() {
    const int64_t step = pressState_ == kPressPageBefore ? -int64_t{largeChange_} : int64_t{largeChange_};
    ChangeValue(Stepped(step));
}

void TKavoScrollbar::PressBar(TPoint mouse) {
    SetBarPressed(true);
    // The first page happens at once below; this makes DoMouseHold wait the longer delay before
    // the next one.
    repeatCountdown_ = kAutoRepeatDelayMs;
    const TRect thumb = GetThumbRect();
    const int64_t start = Horizontal() ? thumb.Left : thumb.Top;
    pressState_ = start < (Horizontal() ? mouse.x : mouse.y) ? kPressPageAfter : kPressPageBefore;
    Page();
    TakePress();
}

void TKavoScrollbar::HoldBar(TPoint mouse) {
    // The press state is kept when the pointer leaves the bar, so paging resumes if it comes back
    // while the button is still held.
    if (!IsOverBar()) {
        SetBarPressed(false);
        return;
    }
    const TRect thumb = GetThumbRect();
    const int64_t at = Horizontal() ? mouse.x : mouse.y;
    // The direction fixed at the press decides which edge is tested, so paging stops once the
    // thumb covers or passes the pointer and does not swing back.
    const bool reached = pressState_ == kPressPageBefore ? (Horizontal() ? thumb.Left : thumb.Top) <= at
                                                         : (Horizontal() ? thumb.Right : thumb.Bottom) > at;
    if (reached) {
        SetBarPressed(false);
        return;
    }
    Page();
    SetBarPressed(true);
}

// Down increases here, the reverse of the slider, because the minimum lies at the top.
void TKavoScrollbar::DoKeyRepeat() {
    if (Horizontal())
        StepByKeys(platform::VK_RIGHT, platform::VK_LEFT);
    else
        StepByKeys(platform::VK_DOWN, platform::VK_UP);
}

}  // namespace kavo
