/*
 * Ties a text box on the drawing panel to a scene control. Setters for place, size and parent end
 * in UpdateNativeBox, which copies the screen rectangle to the box, shows or hides it and gives a
 * shown box the focus; Update catches visibility changes that came from elsewhere. In the other
 * direction the box reports through BoxEntered and BoxKeyDown, which move the scene's focus and
 * fire the script event.
 */
#include "components/kavo_edit.h"

#include "components/base_panel.h"
#include "components/kavo_base_list.h"
#include "components/kavo_scene.h"
#include "files/array_string.h"
#include "script/number_text.h"

namespace kavo {

TKavoEdit::TKavoEdit(TKavoScene* owner, bool multiLine) : TKavoControl(owner), box_(*this, multiLine) {
    if (DrawingPanel) DrawingPanel->AddTextBox(box_);
}

// The box leaves the panel while box_ still exists, since members are destroyed only after this
// body. Clearing the scene's focus keeps it from pointing at a destroyed control.
TKavoEdit::~TKavoEdit() {
    if (DrawingPanel) DrawingPanel->RemoveTextBox(box_);
    if (TKavoScene* owner = GetOwner(); owner && owner->GetFocusedControl() == this) {
        owner->SetFocusedControl(nullptr);
        owner->SetFocusSearchPending(true);
    }
}

// A stored height of -12 reads as 12. INT32_MIN has no positive counterpart, so it becomes
// INT32_MAX.
int32_t TKavoEdit::GetFontHeight() const {
    const int32_t height = box_.GetFontHeight();
    return height == INT32_MIN ? INT32_MAX : (height < 0 ? -height : height);
}

FontStyleSet TKavoEdit::GetFontStyle() const {
    return IntToFontStyle(box_.GetFontStyle());
}

void TKavoEdit::SetFontStyle(FontStyleSet value) {
    box_.SetFontStyle(static_cast<uint8_t>(FontStyleToInt(value)));
}

// Disabling the box does not by itself give up a focus it holds here, so that is done explicitly.
// Ending the pause enables the box but does not focus it.
void TKavoEdit::SetPaused(bool value) {
    box_.SetEnabled(!value);
    if (value && DrawingPanel && DrawingPanel->FocusedTextBox() == &box_) DrawingPanel->FocusTextBox(nullptr);
}

void TKavoEdit::ShowBox(bool value) {
    if (!value && DrawingPanel && DrawingPanel->FocusedTextBox() == &box_) DrawingPanel->FocusTextBox(nullptr);
    box_.SetVisible(value);
}

void TKavoEdit::SetVisible(bool value) {
    // The control's own flag: hiding an edit inside a hidden container must stick.
    if (value == GetVisibleFlag()) return;
    TKavoControl::SetVisible(value);
    ShowBox(value);
}

void TKavoEdit::SetLeft(int32_t value) {
    // The control's setter tells PositionChanged, which places the box.
    TKavoControl::SetLeft(value);
}

void TKavoEdit::SetTop(int32_t value) {
    TKavoControl::SetTop(value);
}

// The early return matters because UpdateNativeBox also focuses a shown box: writing the same
// width again would otherwise pull the focus away from another box.
void TKavoEdit::SetWidth(int32_t value) {
    if (value == GetWidth()) return;
    TKavoControl::SetWidth(value);
    UpdateNativeBox();
}

void TKavoEdit::SetHeight(int32_t value) {
    if (value == GetHeight()) return;
    TKavoControl::SetHeight(value);
    UpdateNativeBox();
}

// There is no check for an equal value here, so even an unchanged offset places the box again and
// gives it the focus if shown.
void TKavoEdit::SetOffsetX(int32_t value) {
    TKavoControl::SetOffsetX(value);
    UpdateNativeBox();
}

void TKavoEdit::SetOffsetY(int32_t value) {
    TKavoControl::SetOffsetY(value);
    UpdateNativeBox();
}

void TKavoEdit::SetPlusX(int32_t value) {
    TKavoControl::SetPlusX(value);
    UpdateNativeBox();
}

void TKavoEdit::SetPlusY(int32_t value) {
    TKavoControl::SetPlusY(value);
    UpdateNativeBox();
}

// The base call comes first so that the screen place and IsShowing are worked out under the new
// parent.
void TKavoEdit::SetParent(TKavoControl* parent) {
    TKavoControl::SetParent(parent);
    UpdateNativeBox();
}

bool TKavoEdit::IsShowing() const {
    if (!TKavoControl::IsShowing()) return false;
    for (const TKavoControl* parent = GetParent(); parent; parent = parent->GetParent())
        if (!parent->GetVisible()) return false;
    return true;
}

void TKavoEdit::UpdateNativeBox() {
    const int64_t left = GetScreenLeft(), top = GetScreenTop();
    // The far edges are summed in 64 bits and clamped: a left of 2147483600 with a width of 100
    // ends at 2147483647 instead of wrapping.
    box_.SetBounds({static_cast<int32_t>(left), static_cast<int32_t>(top),
                    static_cast<int32_t>(std::clamp<int64_t>(left + GetWidth(), INT32_MIN, INT32_MAX)),
                    static_cast<int32_t>(std::clamp<int64_t>(top + GetHeight(), INT32_MIN, INT32_MAX))});
    ShowBox(IsShowing());
    // Must follow ShowBox, since TakeFocus turns down a hidden box.
    if (box_.GetVisible()) TakeFocus();
}

// Hiding or showing an ancestor calls none of the setters here, so each update compares the two
// states. The box is placed again only when they differ, which keeps it from taking the focus on
// every step.
bool TKavoEdit::Update() {
    const bool result = TKavoControl::Update();
    if (IsShowing() != box_.GetVisible()) UpdateNativeBox();
    return result;
}

void TKavoEdit::TakeFocus() {
    if (DrawingPanel && box_.GetVisible() && box_.GetEnabled()) DrawingPanel->FocusTextBox(&box_);
}

void TKavoEdit::PositionChanged() {
    UpdateNativeBox();
    TKavoControl::PositionChanged();
}

// Brings the scene's focus in line with the panel's text focus. Only a TKavoBaseList has its keys
// reset; other scenes just get the focus change.
void TKavoEdit::BoxEntered() {
    TKavoScene* owner = GetOwner();
    if (!owner) return;
    owner->SetFocusedControl(this);
    if (auto* scene = dynamic_cast<TKavoBaseList*>(owner)) scene->ResetKeys();
}

// The handler gets two texts in fixed order, the key code in decimal and then the box's text, so
// key 65 arrives as "65". Without a handler nothing is built.
void TKavoEdit::BoxKeyDown(uint8_t key) {
    if (onNotify_.empty()) return;
    TArrayString arguments;
    arguments.Add(IntToText(key));
    arguments.Add(box_.GetText());
    FireEvent(onNotify_, PR_ONNOTIFY, &arguments);
}

}  // namespace kavo
