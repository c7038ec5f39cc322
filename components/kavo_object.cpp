/*
 * Gives scene objects their shared behaviour: names, order among siblings, place on the screen,
 * mouse events and removal. A changed name or order is reported to the scene or the parent control
 * together with the old value, after the field has changed. Mouse input does not run a script
 * here; it goes through FireEvent into the scene's event queue. Removal has two stages: Delete
 * puts the object on the scrap list and frees its name, and FreeObject later unlinks and destroys
 * it.
 */
#include "components/kavo_object.h"

#include <atomic>
#include <string>

#include "components/coordinates.h"
#include "components/kavo_control.h"
#include "components/kavo_scene.h"
#include "components/kavo_screen.h"
#include "files/array_string.h"

namespace kavo {
namespace {

// 0 is left for "no object".
std::atomic<uint64_t> nextSerial{1};

bool IsInternalName(std::string_view name) {
    return !name.empty() && name[0] == kInternalNameMark;
}

// Mouse events are routed by the active screen, so its pointer position is the one the object sees.
TArrayString MouseArguments(const TKavoObject& object) {
    TPoint mouse;
    if (TKavoScene* owner = object.GetOwner())
        if (TKavoScreen* base = owner->GetActiveBase()) mouse = base->GetMousePos();
    TArrayString args;
    // Relative to the object's own corner: a pointer at 130 over an object at screen left 100
    // gives 30. The subtraction is done in 64 bits so that far-off places clamp instead of
    // overflowing.
    args.Add(std::to_string(ClampToInt32(int64_t{mouse.x} - object.GetScreenLeft())));
    args.Add(std::to_string(ClampToInt32(int64_t{mouse.y} - object.GetScreenTop())));
    return args;
}

TKavoScreen* ActiveBaseOf(const TKavoObject& object) {
    TKavoScene* owner = object.GetOwner();
    return owner ? owner->GetActiveBase() : nullptr;
}

}  // namespace

TKavoObject::TKavoObject(TKavoScene* owner) : owner_(owner), serial_(nextSerial.fetch_add(1)) {}

void TKavoObject::SetName(std::string_view name) {
    if (name == name_) return;
    // A name has one holder in the scene. The earlier holder is deleted first, which also clears
    // its name, so the name is free when this object takes it.
    if (owner_)
        if (TKavoObject* holder = owner_->FindNameHolder(name, *this)) holder->Delete();
    SetNameField(name);
}

void TKavoObject::SetNameField(std::string_view name) {
    if (name == name_) return;
    // The old name is kept because the scene and the parent are told after the change and receive
    // it as the former key.
    const std::string old = std::move(name_);
    name_ = name;
    if (owner_) owner_->NameChanged(*this, old);
    if (TKavoControl* parent = GetParent()) parent->ChildRenamed(*this, old);
}

void TKavoObject::SetPriority(int32_t value) {
    if (value == priority_) return;
    // The order is priority plus bias, in 64 bits because two 32-bit values can overflow. It is
    // taken before the change, so the parent gets the order the object had until now.
    const int64_t oldOrder = int64_t{priority_} + priorityBias_;
    priority_ = value;
    // A new priority drops the bias: priority 5 with bias 3 has order 8, and setting 6 makes it 6,
    // not 9. Setting the priority it already has returns above and keeps the bias.
    priorityBias_ = 0;
    if (TKavoControl* parent = GetParent()) {
        parent->ChildReordered(*this, oldOrder);
        Invalidate();
    }
}

void TKavoObject::SetPriorityBias(int32_t value) {
    if (value == priorityBias_) return;
    const int64_t oldOrder = int64_t{priority_} + priorityBias_;
    priorityBias_ = value;
    // Without a parent there are no siblings to be sorted among, so only the value is stored.
    if (TKavoControl* parent = GetParent()) {
        parent->ChildReordered(*this, oldOrder);
        Invalidate();
    }
}

TCustomDIBX* TKavoObject::GetTargetSurface() const {
    // The question goes up from parent to parent; an object without one answers nullptr here.
    TKavoControl* parent = GetParent();
    return parent ? parent->GetTargetSurface() : nullptr;
}

TKavoScreen* TKavoObject::GetOwnerBase() const {
    TKavoControl* parent = GetParent();
    return parent ? parent->GetOwnerBase() : nullptr;
}

int32_t TKavoObject::GetScreenLeft() const {
    return ClampToInt32(int64_t{GetLeft()} - GetOffsetX());
}
int32_t TKavoObject::GetScreenTop() const {
    return ClampToInt32(int64_t{GetTop()} - GetOffsetY());
}
int32_t TKavoObject::GetLocalLeft() const {
    return ClampToInt32(int64_t{GetLeft()} - GetOffsetX());
}
int32_t TKavoObject::GetLocalTop() const {
    return ClampToInt32(int64_t{GetTop()} - GetOffsetY());
}

void TKavoObject::DoButtonDown(TMouseButton button) {
    const bool left = button == TMouseButton::Left;
    const uint8_t ignore = GetIgnoreMouse();
    // Ignoring right clicks still lets the left button through and the other way round; any other
    // value but IM_NONE turns both away.
    const bool takesButton = ignore == IM_NONE || ignore == (left ? IM_RCLICK : IM_LCLICK);
    if (!takesButton || IsScreen()) return;
    TKavoScreen* base = ActiveBaseOf(*this);
    // A paused or closing object uses the click up: the screen is told, but no event is queued and
    // the button is not captured.
    if (GetPaused() || IsClosing()) {
        if (base) base->TakeClick(button);
        return;
    }
    const std::string handler = left ? GetOnLBtnDown() : GetOnRBtnDown();
    if (!handler.empty()) {
        const TArrayString args = MouseArguments(*this);
        // Queued once: while a press of this button still waits in the queue, another adds
        // nothing.
        FireEvent(handler, left ? PR_ONLBTNDOWN : PR_ONRBTNDOWN, &args, true);
    }
    // The capture is taken even without a handler; DoButtonUp releases it.
    if (base) base->CaptureButton(button);
}

void TKavoObject::DoButtonUp(TMouseButton button) {
    if (IsClosing()) return;
    const bool left = button == TMouseButton::Left;
    const std::string handler = left ? GetOnLBtnUp() : GetOnRBtnUp();
    if (!handler.empty()) {
        const TArrayString args = MouseArguments(*this);
        // Not limited to one waiting event, unlike the press, so several releases can be in the
        // queue.
        FireEvent(handler, left ? PR_ONLBTNUP : PR_ONRBTNUP, &args);
    }
    if (TKavoScreen* base = ActiveBaseOf(*this)) base->ReleaseCapture(button);
}

void TKavoObject::DoLBtnDown() {
    DoButtonDown(TMouseButton::Left);
}
void TKavoObject::DoLBtnUp() {
    DoButtonUp(TMouseButton::Left);
}
void TKavoObject::DoRBtnDown() {
    DoButtonDown(TMouseButton::Right);
}
void TKavoObject::DoRBtnUp() {
    DoButtonUp(TMouseButton::Right);
}

void TKavoObject::DoMouseMove() {
    if (IsClosing()) return;
    const std::string handler = GetOnMouseMove();
    if (handler.empty()) return;
    const TArrayString args = MouseArguments(*this);
    // While one move event waits, further moves are dropped, so a slow script does not face a
    // growing queue. The waiting event's arguments are not refreshed.
    FireEvent(handler, PR_ONMOUSEMOVE, &args, true);
}

void TKavoObject::DoMouseOut(TKavoObject*) {
    if (!IsClosing()) FireEvent(GetOnMouseOut(), PR_ONMOUSEOUT);
}

void TKavoObject::DoMouseIn(TKavoObject*) {
    if (!IsClosing()) FireEvent(GetOnMouseIn(), PR_ONMOUSEIN);
}

bool TKavoObject::ClipToDrawRect(TRect& rect) const {
    // The rectangle is overwritten even when the answer is false; the caller then holds the empty
    // result.
    rect = ClipRectToRect(rect, GetDrawRect());
    return !RectIsEmpty(rect);
}

void TKavoObject::ExtendDirtyRect(TRect& rect) const {
    if (TKavoControl* parent = GetParent()) parent->ExtendDirtyRect(rect);
}

bool TKavoObject::IsShowing() const {
    if (!owner_ || !GetVisible()) return false;
    // Being visible is not enough: the screen the object sits on must also be the scene's active
    // one.
    TKavoScreen* base = GetOwnerBase();
    return base && base == owner_->GetActiveBase();
}

void TKavoObject::PositionChanged() {
    // A child's place on the screen depends on its parents, so the change is passed down the whole
    // tree.
    for (int i = 0; i < GetChildCount(); ++i)
        if (TKavoObject* child = GetChild(i)) child->PositionChanged();
}

void TKavoObject::Delete() {
    // The object stays alive here, since its name is cleared next. An empty name lets another
    // object take the old one before this one is destroyed.
    if (owner_) owner_->AddToScrapList(*this);
    SetNameField({});
}

bool TKavoObject::IsScrapped() const {
    return owner_ && owner_->IsInScrapList(*this);
}

TRect TKavoObject::GetBoundsRect() const {
    return ClampedBounds(GetLeft(), GetTop(), GetWidth(), GetHeight());
}

TRect TKavoObject::GetScreenRect() const {
    return ClampedBounds(GetScreenLeft(), GetScreenTop(), GetWidth(), GetHeight());
}

TRect TKavoObject::GetScreenClipRect() const {
    const int32_t width = GetClipWidth();
    const int32_t height = GetClipHeight();
    // An empty clip area gives an empty rectangle at the origin, not one at the object's place.
    if (width <= 0 || height <= 0) return {};
    return ClampedBounds(int64_t{GetScreenLeft()} + GetClipLeft(), int64_t{GetScreenTop()} + GetClipTop(),
                         width, height);
}

void TKavoObject::FireEvent(std::string_view handler, uint8_t eventId, const TArrayString* args, bool once) {
    if (!owner_ || handler.empty()) return;
    // The search goes by object and event id, not by handler, so a waiting event blocks a new one
    // even if the handler has changed since.
    if (once && owner_->IndexOfEvent(*this, eventId) >= 0) return;
    owner_->AddEvent(*this, handler, eventId, args);
}

TKavoComponent::~TKavoComponent() {
    // Takes the component's waiting entries out of the scene, which outlive the component
    // otherwise.
    if (TKavoScene* owner = GetOwner()) owner->RemoveWaitingOf(*this);
}

void FreeObject(TKavoObject& object) {
    // Unlinked while the object is still whole, so the parent does not keep a pointer to a freed
    // child. The destruction itself happens when owned goes out of scope.
    if (auto* control = dynamic_cast<TKavoControl*>(&object))
        if (TKavoControl* parent = control->GetParent()) parent->RemoveChild(control);
    // Destroyed when the scene hands it back; an object no scene lists belongs to whoever made it.
    std::unique_ptr<TKavoObject> owned;
    if (TKavoScene* owner = object.GetOwner()) owned = owner->RemoveObject(object);
}

bool IntersectRectInPlace(TRect& rect, const TRect& other) {
    // On false the rectangle keeps its old value, unlike in ClipToDrawRect.
    if (RectIsEmpty(rect) || RectIsEmpty(other) || !RectsOverlap(rect, other)) return false;
    rect = ClipRectToRect(rect, other);
    return true;
}

int CompareChildren(const TKavoObject& a, const TKavoObject& b) {
    return CompareChildren(a, int64_t{a.GetPriority()} + a.GetPriorityBias(), b);
}

// The order of a is passed in, so it can be one that a no longer has, such as the order before a
// change of priority.
int CompareChildren(const TKavoObject& a, int64_t aOrder, const TKavoObject& b) {
    // An object equals itself even when the order passed in differs from its current one.
    if (&a == &b) return 0;
    return CompareChildKeys(a.GetName(), aOrder, b.GetName(), int64_t{b.GetPriority()} + b.GetPriorityBias());
}

// Internal names sort first, then the others, and the snapshot last. Inside a group the lower
// order comes first, and equal orders go by name: order 2 "z" stands before order 3 "a", which
// stands before order 3 "b".
int CompareChildKeys(std::string_view aName, int64_t aOrder, std::string_view bName, int64_t bOrder) {
    const bool aSnapshot = aName == kSnapshotName;
    const bool bSnapshot = bName == kSnapshotName;
    // Tested before the internal mark, so the snapshot keeps the last place whatever its name
    // begins with.
    if (aSnapshot != bSnapshot) return aSnapshot ? 1 : -1;
    const bool aInternal = IsInternalName(aName);
    const bool bInternal = IsInternalName(bName);
    if (aInternal != bInternal) return aInternal ? -1 : 1;
    if (aOrder != bOrder) return aOrder < bOrder ? -1 : 1;
    const int names = aName.compare(bName);
    return names < 0 ? -1 : (names > 0 ? 1 : 0);
}

}  // namespace kavo
