/*
 * Runs a push button as a small state machine whose looks each have their own picture list or
 * film. Mouse and key handlers ask for a look through SetState, which refuses looks without a
 * picture and holds back requests while the clicked animation plays. Update advances the showing
 * look and, when the animation ends, applies the held request. pressState_ follows the mouse: 0 is
 * idle, 1 is held down since a press on the button, and -1 asks Update to report the button as
 * finished. Buttons with a group index keep a selection instead, which the parent control
 * reconciles across the group.
 */
#include "components/kavo_button.h"

#include <exception>

#include "components/coordinates.h"
#include "components/kavo_scene.h"
#include "components/kavo_screen.h"
#include "files/path_routines.h"
#include "files/sjis_case.h"
#include "graphics/custom_dibx.h"
#include "platform/key_table.h"
#include "script/run_state.h"

namespace kavo {
namespace {

constexpr int kStateCount = 4;
// The mouse-ignore values a left click reaches: IM_NONE and IM_RCLICK.
constexpr uint32_t kLeftClickMask = 1u << IM_NONE | 1u << IM_RCLICK;

}  // namespace

// line_ comes from caption_, so caption_ has to be constructed before it.
TKavoButton::TKavoButton(TKavoScene* owner) : TKavoImages(owner, kStateCount), line_(caption_.AddItem()) {}

TKavoButton::~TKavoButton() {
    SetImage(nullptr);
    SetMask(nullptr);
    // Each film lets go of the button while the button is still whole.
    for (auto& motion : stateMotions_)
        motion.reset();
}

void TKavoButton::SetGroupIndex(int32_t value) {
    if (value == groupIndex_) return;
    groupIndex_ = value;
    if (TKavoControl* parent = GetParent()) parent->NormalizeGroup(*this, groupIndex_);
}

// Without a group a button can't become selected, though it can still be deselected. The parent is
// told after the flag is set, so it sees the new selection.
void TKavoButton::SetSelected(bool value) {
    if (value == selected_ || (value && groupIndex_ == 0)) return;
    selected_ = value;
    SetState(value ? kPressed : kNormal);
    if (TKavoControl* parent = GetParent()) parent->NormalizeGroup(*this, groupIndex_);
}

// Unlike SetSelected this neither checks the group nor calls NormalizeGroup, so a pass over the
// group can use it without starting another pass.
void TKavoButton::SetSelectedInGroup(bool value) {
    selected_ = value;
    SetState(value ? kPressed : kNormal);
}

// The setting belongs to the whole group, so it goes through the parent, and it is ignored for a
// button without a parent or group.
void TKavoButton::SetAllowAllUp(bool value) {
    TKavoControl* parent = GetParent();
    if (!parent || groupIndex_ == 0) return;
    parent->SetGroupAllowAllUp(groupIndex_, value);
    parent->NormalizeGroup(*this, groupIndex_);
}

void TKavoButton::CaptionChanged() {
    if (line_.GetText().empty()) return;
    caption_.Invalidate();
    Invalidate();
}

void TKavoButton::SetFontHeight(int32_t value) {
    if (value == caption_.Size) return;
    caption_.SetFontSize(value);
    CaptionChanged();
}

void TKavoButton::SetFontName(std::string_view value) {
    if (value == caption_.Face) return;
    caption_.Face = value;
    CaptionChanged();
}

void TKavoButton::SetFontStyle(FontStyleSet value) {
    const auto style = static_cast<uint8_t>(FontStyleToInt(value));
    if (style == caption_.Style) return;
    caption_.Style = style;
    CaptionChanged();
}

void TKavoButton::SetFontColor(int32_t value) {
    if (value == caption_.Colour) return;
    caption_.Colour = value;
    CaptionChanged();
}

void TKavoButton::SetAntialias(bool value) {
    if (value == GetAntialias()) return;
    caption_.Quality = value ? 3 : 0;
    CaptionChanged();
}

void TKavoButton::SetText(std::string_view value) {
    if (value == line_.GetText()) return;
    line_.SetText(value);
    Invalidate();
}

// The normal look is accepted even with no picture, so there is a state to fall back to. Others
// need a film or at least one picture, and numbers from kStateCount up are refused.
bool TKavoButton::HasLook(int32_t state) const {
    if (state <= 0) return true;
    if (state >= kStateCount) return false;
    return stateMotions_[static_cast<size_t>(state)] != nullptr || StateList(state).GetCount() > 0;
}

// While the clicked animation plays, a request is only remembered, and the last one wins. Callers
// therefore can't assume that state_ equals the value they passed.
void TKavoButton::SetState(int32_t value) {
    if (state_ == kClicked) {
        pendingState_ = value;
        return;
    }
    if (value == state_ || !HasLook(value)) return;
    // Marks the area while the old look is still the current one.
    Invalidate();
    state_ = value;
    // Without a later request the button returns to the normal look after the animation.
    if (value == kClicked) pendingState_ = kNormal;
    // Going through -1 makes the step to 0 a change of index even when the old look already stood
    // at frame 0.
    SetIndex(-1);
    SetIndex(0);
    if (TKavoMotion* motion = GetMotion()) motion->Restart();
}

// The normal look uses the film of the base class, the others their own slot. The passing state -1
// has none.
TKavoMotion* TKavoButton::GetMotion() const {
    if (state_ == kNormal) return TKavoImages::GetMotion();
    if (state_ > kNormal && state_ < kStateCount) return stateMotions_[static_cast<size_t>(state_)].get();
    return nullptr;
}

// state indexes the arrays directly and must be below kStateCount. A name with neither extension
// just leaves the look empty, as does a film name while no MotionFactory is installed.
void TKavoButton::SetStateSource(int state, std::string_view name) {
    std::string& stored = stateSources_[static_cast<size_t>(state)];
    if (name == stored) return;
    stored = name;
    // If this look is showing, its frame, image and mask are let go before the list behind them is
    // emptied.
    if (state_ == state) {
        SetIndex(-1);
        SetImage(nullptr);
        SetMask(nullptr);
    }
    TKavoImageList& list = StateList(state);
    list.Clear();
    stateMotions_[static_cast<size_t>(state)].reset();
    const std::string ext = ExtractFileExt(name);
    if (SameTextCp932(ext, ".vsk"))
        list.LoadImage(name, false);
    else if (SameTextCp932(ext, ".kmt") && MotionFactory)
        stateMotions_[static_cast<size_t>(state)] = MotionFactory(*this, name);
    if (state_ == state && list.GetCount() > 0) SetIndex(0);
}

void TKavoButton::SetPaused(bool value) {
    TKavoImages::SetPaused(value);
    if (!value) SetState(kNormal);
}

void TKavoButton::Click() {
    FireEvent(onNotify_, PR_ONNOTIFY);
    if (groupIndex_ == 0) {
        SetState(kClicked);
        // With no clicked look there is no animation whose end Update could wait for, so an
        // auto-scrap button is flagged as finished here.
        if (state_ != kClicked && GetAutoScrap()) pressState_ = -1;
        return;
    }
    // A radio button is only selected by a click; a toggle button flips.
    if (allowAllUp_ || !selected_) SetSelected(!selected_);
}

// Asks the active screen which control a left click would reach at the pointer, so a control
// covering the button makes this false.
bool TKavoButton::PointerOnButton() const {
    TKavoScene* owner = GetOwner();
    TKavoScreen* base = owner ? owner->GetActiveBase() : nullptr;
    return base && base->HitTest(base->GetMousePos(), kLeftClickMask) == this;
}

void TKavoButton::DoLBtnDown() {
    const uint8_t ignore = GetIgnoreMouse();
    if (ignore != IM_NONE && ignore != IM_RCLICK) {
        TKavoImages::DoLBtnDown();
        return;
    }
    TKavoScene* owner = GetOwner();
    TKavoScreen* base = owner ? owner->GetActiveBase() : nullptr;
    if (!GetPaused() && state_ != kClicked) {
        // Captures the left button so that the release can be followed even after the pointer has
        // left.
        if (base) base->CaptureButton(TMouseButton::Left);
        SetState(kPressed);
        pressState_ = 1;
    }
    // The click is taken even when the button is paused or still animating and does not react to
    // it.
    if (base) base->TakeClick(TMouseButton::Left);
}

void TKavoButton::DoMouseMove() {
    switch (pressState_) {
        case 0:
            if (GetPaused() || selected_)
                SetState(selected_ ? kPressed : kNormal);
            else
                SetState(kHover);
            TKavoImages::DoMouseMove();
            break;
        case 1:
            // While held, the look follows the pointer: normal when dragged off, pressed again
            // when back. A selected button stays pressed.
            SetState(selected_ || PointerOnButton() ? kPressed : kNormal);
            break;
        default:
            break;
    }
}

// A click needs both the press and the release on the button, so dragging off before letting go
// cancels it.
void TKavoButton::DoLBtnUp() {
    if (pressState_ == 1 && PointerOnButton()) {
        Click();
        // Returns before the reset below, which would wipe out the finished mark.
        if (pressState_ == -1) return;
    }
    pressState_ = 0;
    // Grouped buttons keep the look their selection gave them.
    if (groupIndex_ == 0 && state_ != kClicked) SetState(kNormal);
}

void TKavoButton::DoMouseOut(TKavoObject* hit) {
    // Leaving must not disturb the clicked animation, so the base class isn't told either.
    if (state_ == kClicked) return;
    SetState(selected_ ? kPressed : kNormal);
    TKavoImages::DoMouseOut(hit);
}

void TKavoButton::DoKeyRepeat() {
    if (TKavoScene* owner = GetOwner();
        owner && (owner->WasKeyRepeated(platform::VK_RETURN) || owner->WasKeyRepeated(platform::VK_SPACE)))
        Click();
    TKavoImages::DoKeyRepeat();
}

// True means the button is finished: at once after the -1 mark, or with auto-scrap when the
// animation ends.
bool TKavoButton::Update() {
    if (pressState_ == -1) return true;
    bool ended = false;
    if (TKavoMotion* motion = GetMotion()) {
        ended = motion->Advance();
    } else if (TKavoImageList* list = GetCurrentImageList();
               list && list->GetFrame(GetIndex()) && GetVisible() && !GetPaused() && !GetAniPaused()) {
        // The elapsed time is subtracted in 64 bits and clamped. With 10 left and a gap of 25 the
        // countdown becomes -15, and the loop moves on.
        SetFrameCountdown(ClampToInt32(int64_t{FrameCountdown()} - TickGap.load(std::memory_order_relaxed)));
        while (FrameCountdown() <= 0) {
            // The delay expression run by SetIndex may change the button: the list is looked at afresh.
            TKavoImageList* current = GetCurrentImageList();
            const int32_t index = GetIndex();
            if (!current || !current->GetFrame(index)) break;
            if (index < current->GetCount() - 1) {
                SetIndex(index + 1);
                // The index did not move, so going on could loop forever.
                if (GetIndex() == index) break;
                continue;
            }
            // Past the last frame only the clicked look ends. Other looks start over, with the
            // overrun dropped so that the new round begins from zero.
            ended = state_ == kClicked;
            if (!ended) {
                SetFrameCountdown(0);
                SetIndex(0);
            }
            break;
        }
    }
    if (!ended) return false;
    if (GetAutoScrap()) return true;
    FireEvent(GetOnPlayEnd(), PR_ONPLAYEND);
    // Leaves the clicked state directly, since SetState would only store the request while it
    // lasts.
    state_ = -1;
    SetState(pendingState_);
    // A look asked for during the animation that has no picture is refused: the normal look shows.
    if (state_ == -1) SetState(kNormal);
    return false;
}

void TKavoButton::PostDrawImage() {
    TCustomDIBX* target = GetTargetSurface();
    if (line_.GetText().empty() || !target) return;
    // A font without metrics or a line no surface can hold leaves the caption out; the frame goes on.
    try {
        caption_.Target = target;
        // Measuring and rendering are done only for a dirty line; otherwise the rendered one is
        // drawn again.
        if (line_.IsDirty()) {
            caption_.Measure();
            line_.Render();
        }
        // The caption is centred and moves one pixel right and down while pressed or clicked: left
        // 100, width 80 and a line of 50 give x = 115, or 116 when pressed.
        const int64_t shift = state_ == kPressed || state_ == kClicked ? 1 : 0;
        const int64_t x = GetScreenLeft() + (int64_t{GetWidth()} - line_.GetWidth()) / 2 + shift;
        const int64_t y = GetScreenTop() + (int64_t{GetHeight()} - line_.GetHeight()) / 2 + shift;
        line_.DrawTo(ClampToInt32(x), ClampToInt32(y));
    } catch (const std::exception&) {
    }
}

}  // namespace kavo
