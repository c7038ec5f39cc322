/*
 * Runs a pop-up menu as a state machine that rolls its height between 0 and the laid-out height.
 * SetPlayState opens or closes at once for the plain requests; for the animated ones it stores
 * only a start state in menuState_, and later Update calls do the work. SelectHovered and the key
 * and right-click handlers feed the same machine. Update returns true only after a close that went
 * through the closing or scrap states, once no closing event is left queued. closing_ marks a menu
 * on that path and goes one way, from false to true.
 */
#include "components/kavo_menu.h"

#include "components/coordinates.h"
#include "components/kavo_scene.h"
#include "components/kavo_screen.h"
#include "components/right_click_list.h"
#include "platform/key_table.h"
#include "script/param_store.h"
#include "script/run_state.h"

namespace kavo {

TKavoMenu::TKavoMenu(TKavoScene* owner) : TKavoCustomListBox(owner) {
    if (owner) owner->RightClickList().AddUnique(this);
}

TKavoMenu::~TKavoMenu() {
    if (TKavoScene* owner = GetOwner()) owner->RightClickList().Remove(this);
}

FontStyleSet TKavoMenu::GetFontHoverStyle() const {
    return IntToFontStyle(HoverLabels().Style);
}

void TKavoMenu::SetFontHoverStyle(FontStyleSet value) {
    // A reference into the hover label record, so the assignment below changes the record itself.
    // The style is held there as one byte, which is why the set is narrowed before the comparison.
    uint8_t& style = HoverLabels().Style;
    const auto bits = static_cast<uint8_t>(FontStyleToInt(value));
    if (bits == style) return;
    style = bits;
    Invalidate();
    // A style change asks for a new layout, a colour change only for a repaint. Update picks the
    // request up while idle or just before a requested close.
    MarkRelayout();
}

int32_t TKavoMenu::GetFontHoverColor() const {
    return HoverLabels().Colour;
}

void TKavoMenu::SetFontHoverColor(int32_t value) {
    int32_t& colour = HoverLabels().Colour;
    if (value == colour) return;
    colour = value;
    Invalidate();
}

void TKavoMenu::SetHoverColor(int32_t value) {
    if (value == hoverColor_) return;
    hoverColor_ = value;
    Invalidate();
}

int32_t TKavoMenu::GetOrigHeight() const {
    // During a roll GetHeight gives the height of the moment, so the target height measured at the
    // start of the opening is returned instead.
    return playState_ == LP_PLAYFADE || playState_ == LP_STOPFADE ? fullHeight_ : GetHeight();
}

void TKavoMenu::TakeKeyboardFocus() {
    TKavoScene* owner = GetOwner();
    // A hidden or paused menu, or one that does not handle keys, leaves the focus where it is.
    if (owner && GetVisible() && !GetPaused() && GetHandleKey()) owner->SetFocusedControl(this);
}

void TKavoMenu::GiveUpFocus() {
    // The focus is not moved here: the scene is only told that a search is due, and only if this
    // menu holds the focus.
    if (TKavoScene* owner = GetOwner(); owner && owner->GetFocusedControl() == this)
        owner->SetFocusSearchPending(true);
}

void TKavoMenu::SetPlayState(uint8_t state) {
    // The animated requests compare as their plain forms, so asking again restarts a roll.
    uint8_t plain = state;
    if (state == LP_PLAYFADE) plain = LP_PLAY;
    if (state == LP_STOPFADE) plain = LP_STOP;
    // With LP_STOP stored, LP_STOPFADE compares as LP_STOP and returns, so a menu closed at once
    // does not roll. With LP_STOPFADE stored, the same request differs from it and starts the
    // close again.
    if (plain == playState_) return;
    playState_ = state;
    switch (state) {
        case LP_PLAY:
            Relayout();
            menuState_ = kIdle;
            TakeKeyboardFocus();
            FireEvent(onOpening_, PR_ONOPENING);
            FireEvent(onOpened_, PR_ONOPENED);
            break;
        case LP_PLAYFADE:
            // Layout and the opening event are left to Update; only the focus is taken now.
            menuState_ = kOpenStart;
            TakeKeyboardFocus();
            break;
        case LP_STOP:
            SetHeight(0);
            // Going idle without setting closing_ keeps Update returning false, so the menu stays
            // and can be opened again.
            menuState_ = kIdle;
            GiveUpFocus();
            FireEvent(onClosing_, PR_ONCLOSING);
            FireEvent(onClosed_, PR_ONCLOSED);
            break;
        case LP_STOPFADE:
            menuState_ = kCloseStart;
            GiveUpFocus();
            break;
        default:
            break;
    }
}

uint32_t TKavoMenu::Elapsed() const {
    // The clock wraps after 49 days; the difference of two readings does not.
    return GlobalClock.load(std::memory_order_relaxed) - startClock_;
}

// With a full height of 200 and a delay of 400, 100 ms give rolled = 50: height 50 when opening,
// 150 when closing. The division needs delay_ above 0, which both callers ensure by testing the
// elapsed time against it first.
int32_t TKavoMenu::RolledHeight(uint32_t elapsed, bool opening) const {
    // 64 bits: a full height times a long delay does not fit in 32.
    const int64_t rolled = int64_t{fullHeight_} * elapsed / delay_;
    return ClampToInt32(opening ? rolled : fullHeight_ - rolled);
}

bool TKavoMenu::Update() {
    if (!GetAniPaused()) AnimatePieces();
    switch (menuState_) {
        case kIdle:
            if (RelayoutPending()) Relayout();
            break;
        case kCloseRequested:
            if (RelayoutPending()) Relayout();
            SetPlayState(LP_STOPFADE);
            break;
        case kOpenStart:
            Relayout();
            FireEvent(onOpening_, PR_ONOPENING);
            // Taken after Relayout and before the height is zeroed; in any other order the roll
            // would aim at a wrong height.
            fullHeight_ = GetHeight();
            SetHeight(0);
            menuState_ = kOpenClock;
            break;
        case kOpenClock:
            // The clock is read one update after the layout, so the time spent in between is not
            // counted as part of the roll.
            startClock_ = GlobalClock.load(std::memory_order_relaxed);
            menuState_ = kOpening;
            break;
        case kOpening:
            // Widened to compare signed: a delay of 0 or less goes straight to the else branch
            // instead of turning into a huge unsigned number.
            if (const uint32_t e = Elapsed(); int64_t{e} < delay_) {
                SetHeight(RolledHeight(e, true));
            } else {
                // The last step may have stopped short of the end, so the exact height is set.
                SetHeight(fullHeight_);
                menuState_ = kIdle;
                FireEvent(onOpened_, PR_ONOPENED);
            }
            break;
        case kCloseStart:
            closing_ = true;
            startClock_ = GlobalClock.load(std::memory_order_relaxed);
            menuState_ = kClosing;
            FireEvent(onClosing_, PR_ONCLOSING);
            break;
        case kClosing:
            closing_ = true;
            if (const uint32_t e = Elapsed(); int64_t{e} < delay_) {
                SetHeight(RolledHeight(e, false));
            } else {
                FireEvent(onClosed_, PR_ONCLOSED);
                menuState_ = kScrapWait;
            }
            break;
        // Closing after a selection skips the roll: both events are fired in one update, and
        // another update passes before the wait begins.
        case kScrapStart:
            closing_ = true;
            FireEvent(onClosing_, PR_ONCLOSING);
            FireEvent(onClosed_, PR_ONCLOSED);
            menuState_ = kScrapEvents;
            break;
        case kScrapEvents:
            menuState_ = kScrapWait;
            break;
        case kScrapWait: {
            // Freed only once the handlers of its closing events have run.
            TKavoScene* owner = GetOwner();
            // A negative index means the event is no longer queued. Without a scene there is no
            // queue to wait for.
            return !owner || (owner->IndexOfEvent(*this, PR_ONCLOSING) < 0 &&
                              owner->IndexOfEvent(*this, PR_ONCLOSED) < 0);
        }
        default:
            break;
    }
    return false;
}

void TKavoMenu::SelectHovered() {
    TKavoCustomListBox::SelectHovered();
    if (!autoScrap_) return;
    // Set at once and not left to Update, so that a right click or key press arriving before the
    // next update finds the menu already closing.
    closing_ = true;
    menuState_ = kScrapStart;
}

void TKavoMenu::DoRBtnDown() {
    if (GetPaused() || !rClickScrap_) {
        TKavoCustomListBox::DoRBtnDown();
        return;
    }
    if (ParamMan) {
        // An empty string and index -1 tell the script that the menu was left without a choice.
        ParamMan->SetSelStr({});
        ParamMan->SetSelIndex(-1);
    }
    SetPlayState(LP_STOPFADE);
    if (TKavoScene* owner = GetOwner())
        if (TKavoScreen* base = owner->GetActiveBase()) base->TakeClick(TMouseButton::Right);
}

bool TKavoMenu::RightClickClose() {
    const uint8_t ignore = GetIgnoreMouse();
    // Refuses a menu that is already closing, and any mouse-ignore mode other than IM_NONE and
    // IM_LCLICK. True means the close was accepted and the next Update starts the roll.
    if (closing_ || (ignore != IM_NONE && ignore != IM_LCLICK)) return false;
    closing_ = true;
    menuState_ = kCloseRequested;
    return true;
}

void TKavoMenu::DoKeyRepeat() {
    // A closed or closing menu drops the keys entirely; even the base class does not see them.
    if (playState_ == LP_STOP || playState_ == LP_STOPFADE) return;
    if (TKavoScene* owner = GetOwner()) {
        // Return and Space count only with an item hovered and no close under way. Otherwise the
        // test falls through to Escape, which merely requests the close.
        if ((owner->WasKeyClicked(platform::VK_RETURN) || owner->WasKeyClicked(platform::VK_SPACE)) &&
            GetHovered() >= 0 && !closing_)
            SelectHovered();
        else if (rClickScrap_ && owner->WasKeyClicked(platform::VK_ESCAPE) && playState_ != LP_STOP)
            menuState_ = kCloseRequested;
    }
    TKavoCustomListBox::DoKeyRepeat();
}

}  // namespace kavo
