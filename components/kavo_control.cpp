/*
 * Holds controls in a tree and works out each screen place on demand by walking up the parents, so
 * moving a parent moves its children without storing anything in them. Geometry setters call
 * Invalidate before and after the store, so the base screen repaints both the area left and the
 * area entered. Keyboard focus is never assigned here: it is cleared, or the scene is told that a
 * search is pending, and FindFocusCandidate answers that search. Siblings stay sorted bottom first
 * for drawing and hit testing. A rename does not move a child at once but is recorded, and the
 * next join or priority change settles it.
 */
#include "components/kavo_control.h"

#include <algorithm>
#include <string>

#include "components/coordinates.h"
#include "components/kavo_scene.h"
#include "components/kavo_screen.h"
#include "files/array_string.h"
#include "files/sjis_case.h"
#include "graphics/custom_dibx.h"
#include "script/number_text.h"

namespace kavo {
namespace {

bool IsCabinet(const TKavoControl* control) {
    return control && control->GetCompoType() == LT_CABINET;
}

// The name an older holder of a taken name moves to: a trailing "_<n>" with n > 1 is counted on from,
// otherwise "_2" is appended; the first form no object holds wins. Only single-byte underscores count:
// the trail byte of a double-byte character may be 0x5F too.
std::string NameForOlderHolder(const TKavoScene& scene, const std::string& name) {
    // A later match overwrites an earlier one, so the last usable suffix decides. For "a_3" the
    // cut is 1 and counting starts at 3 on the base "a"; for "a_1" the suffix is too small, so the
    // whole name becomes the base and counting starts at 2.
    size_t cut = std::string::npos;
    int32_t counted = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if (IsLeadByte(name[i])) {
            ++i;
            continue;
        }
        // An underscore at index 0 is not accepted, so the base name is never empty.
        int32_t suffix = 0;
        if (i >= 1 && name[i] == '_' && TryTextToInt(std::string_view(name).substr(i + 1), suffix) &&
            suffix > 1) {
            cut = i;
            counted = suffix;
        }
    }
    return cut == std::string::npos ? scene.MakeSuffixedName(name, 2)
                                    : scene.MakeSuffixedName(std::string_view(name).substr(0, cut), counted);
}

}  // namespace

TKavoControl::TKavoControl(TKavoScene* owner) : TKavoComponent(owner) {
    // Only a request: the control is still being built here, and virtual calls would not reach a
    // derived class yet.
    if (owner && !owner->GetFocusedControl()) owner->SetFocusSearchPending(true);
}

TKavoControl::~TKavoControl() {
    if (parent_) parent_->RemoveChild(this);
    // The children go with the control; one that no scene lists belongs to its maker and is only let go.
    const std::vector<TKavoControl*> children = children_.TakeAll();
    // Every child is detached before the first one is freed. Their destructors then find no parent
    // and do not call RemoveChild on this half-destroyed control.
    for (TKavoControl* child : children)
        child->parent_ = nullptr;
    // The pointer goes out of scope at the end of each pass, so a child that the scene hands over
    // is destroyed right there, together with its own children.
    for (TKavoControl* child : children) {
        std::unique_ptr<TKavoObject> owned;
        if (TKavoScene* scene = child->GetOwner()) owned = scene->RemoveObject(*child);
    }
    // Unlike in SetMotion, the motion is unbound before it is freed, so its destructor finds no
    // control to write to.
    if (motion_) {
        motion_->SetControl(nullptr);
        motion_.reset();
    }
    TKavoScene* owner = GetOwner();
    if (!owner) return;
    // Testing this control alone is enough for the children freed above, since each has already
    // run the same step for itself.
    if (owner->GetFocusedControl() == this) {
        owner->SetFocusedControl(nullptr);
        owner->SetFocusSearchPending(true);
    }
    // A screen does not forget itself (and cannot be asked while it is being destroyed).
    TKavoScreen* bases[] = {owner->GetBase(0), owner->GetBase(1)};
    if (bases[0] != this && bases[1] != this)
        for (TKavoScreen* base : bases)
            if (base) base->ForgetObject(*this);
}

// The older holder is renamed before this control takes the name, so the two do not share it in
// between. Taking "btn_2" from another object moves that one to "btn_3" when that is free. The
// holder's name goes in through SetNameField, so its renaming does not start another round of
// renames.
void TKavoControl::SetName(std::string_view name) {
    if (name == GetName()) return;
    TKavoScene* owner = GetOwner();
    if (owner)
        if (TKavoObject* holder = owner->FindNameHolder(name, *this))
            holder->SetNameField(NameForOlderHolder(*owner, holder->GetName()));
    SetNameField(name);
}

// A control without a parent counts as hidden here, even with its own flag set. The answer is not
// cached: each call asks the ancestors again.
bool TKavoControl::GetVisible() const {
    return visible_ && parent_ && parent_->GetVisible();
}

// Hiding a control also hides what lies below it, so a focused descendant loses the focus just as
// the control itself does.
void TKavoControl::DropFocusIfInside() {
    TKavoScene* owner = GetOwner();
    if (!owner) return;
    TKavoControl* focused = owner->GetFocusedControl();
    if (focused && (focused == this || HasDescendant(focused))) {
        owner->SetFocusedControl(nullptr);
        owner->SetFocusSearchPending(true);
    }
}

void TKavoControl::SetVisible(bool value) {
    if (value == visible_) return;
    if (!value) {
        // Has to run while the flag is still set, because Invalidate ignores a hidden control and
        // the area would stay painted.
        Invalidate();
        visible_ = false;
        DropFocusIfInside();
    } else {
        visible_ = true;
        // The reverse order of hiding: the flag is set first, or Invalidate would return without
        // marking anything.
        Invalidate();
        if (TKavoScene* owner = GetOwner(); owner && !owner->GetFocusedControl())
            owner->SetFocusSearchPending(true);
    }
}

void TKavoControl::SetParent(TKavoControl* parent) {
    // Refusing a descendant keeps the tree free of cycles, on which the recursive walks up and
    // down would never end. A null parent passes this test and simply detaches the control.
    if (parent == parent_ || parent == this || HasDescendant(parent)) return;
    // The old area can be worked out only while the old parent is still in place, since position,
    // visibility and clipping come from it.
    Invalidate();
    if (TKavoControl* old = parent_) {
        // RemoveChild also clears parent_, so LeaveCabinet runs with the control already detached,
        // while EnterCabinet runs after it has joined the new list.
        old->RemoveChild(this);
        if (IsCabinet(old)) LeaveCabinet();
    }
    parent_ = parent;
    if (parent) {
        parent->AddChild(this);
        if (IsCabinet(parent)) EnterCabinet();
    }
    Invalidate();

    TKavoScene* owner = GetOwner();
    if (!owner) return;
    TKavoControl* focused = owner->GetFocusedControl();
    TKavoScreen* base = GetOwnerBase();
    const bool onActive = base && base == owner->GetActiveBase();
    // The focus may stay inside the moved branch only if that branch is now on the active base. A
    // focus held elsewhere is left alone, and with no focus at all a search is requested only when
    // the branch arrives on the active base.
    if (focused && (focused == this || HasDescendant(focused))) {
        if (!onActive) {
            owner->SetFocusedControl(nullptr);
            owner->SetFocusSearchPending(true);
        }
    } else if (!focused && onActive) {
        owner->SetFocusedControl(nullptr);
        owner->SetFocusSearchPending(true);
    }
}

TKavoControl* TKavoControl::GetChild(int index) const {
    if (index < 0 || index >= GetChildCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

bool TKavoControl::GetPlaying() const {
    const TKavoMotion* motion = GetMotion();
    return motion && !motion->IsFinished() && !GetPaused() && !GetAniPaused();
}

void TKavoControl::SetHandleKey(bool value) {
    if (value == handleKey_) return;
    handleKey_ = value;
    TKavoScene* owner = GetOwner();
    if (!owner) return;
    TKavoControl* focused = owner->GetFocusedControl();
    // Switching key handling off does not take the focus away here; the control keeps it until the
    // pending search is carried out.
    if ((value && !focused) || (!value && focused == this)) owner->SetFocusSearchPending(true);
}

// The field must be a member of this control that affects its rectangle: the first Invalidate
// reads the old value and the second the new. Moving from 10 to 50 thus marks the area at both
// places. The result lets the clip setters skip their notice when nothing changed.
bool TKavoControl::ChangeAround(int32_t& field, int32_t value) {
    if (field == value) return false;
    Invalidate();
    field = value;
    Invalidate();
    return true;
}

// While a motion exists, PlainPosition reads the motion's field instead of Left or Top, so both
// stores have to lie between the two Invalidate calls.
void TKavoControl::MoveTo(int32_t& position, int32_t& motionPosition, int32_t value) {
    if (value != position) {
        Invalidate();
        position = value;
        motionPosition = 0;
        Invalidate();
    }
    PositionChanged();
}

void TKavoControl::SetLeft(int32_t value) {
    MoveTo(left_, motionLeft_, value);
}
void TKavoControl::SetTop(int32_t value) {
    MoveTo(top_, motionTop_, value);
}

void TKavoControl::SetOffsetX(int32_t value) {
    ChangeAround(offsetX_, value);
    PositionChanged();
}

void TKavoControl::SetOffsetY(int32_t value) {
    ChangeAround(offsetY_, value);
    PositionChanged();
}

void TKavoControl::SetWidth(int32_t value) {
    ChangeAround(width_, value);
}
void TKavoControl::SetHeight(int32_t value) {
    ChangeAround(height_, value);
}
void TKavoControl::SetMotionLeft(int32_t value) {
    ChangeAround(motionLeft_, value);
}
void TKavoControl::SetMotionTop(int32_t value) {
    ChangeAround(motionTop_, value);
}
void TKavoControl::SetPlusX(int32_t value) {
    ChangeAround(plusX_, value);
}
void TKavoControl::SetPlusY(int32_t value) {
    ChangeAround(plusY_, value);
}

void TKavoControl::SetPosZoomed(bool value) {
    if (value == posZoomed_) return;
    Invalidate();
    posZoomed_ = value;
    Invalidate();
}

void TKavoControl::SetClipLeft(int32_t value) {
    // Invalidate cuts to the clip rectangle, so the first call inside ChangeAround still uses the
    // old clip and the second the new one. The children are told only after a real change.
    if (ChangeAround(clipLeft_, value)) ClipChanged();
}
void TKavoControl::SetClipTop(int32_t value) {
    if (ChangeAround(clipTop_, value)) ClipChanged();
}
void TKavoControl::SetClipWidth(int32_t value) {
    if (ChangeAround(clipWidth_, value)) ClipChanged();
}
void TKavoControl::SetClipHeight(int32_t value) {
    if (ChangeAround(clipHeight_, value)) ClipChanged();
}

void TKavoControl::SetColor(int32_t value) {
    if (value == color_) return;
    color_ = value;
    // One call is enough, as the colour does not change the area covered.
    Invalidate();
}

bool TKavoControl::GetAniPaused() const {
    const std::string& name = GetName();
    // The question climbs through internally named parents until it meets an ordinary name or a
    // control without a parent. The control's own flag is kept but not read meanwhile.
    if (parent_ && !name.empty() && name[0] == kInternalNameMark) return parent_->GetAniPaused();
    return aniPaused_;
}

void TKavoControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    // One pair of calls covers all four values, so the half-changed rectangles in between are
    // never marked dirty.
    Invalidate();
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Invalidate();
}

// Screen position along one axis: the control's picture point (Left, Top) less the zoomed centre
// offset (mirrored when flipped), in the parent's frame shifted by its scroll.
int64_t TKavoControl::ScreenPosition(Axis axis) const {
    // All sums here are in 64 bits, so large values do not overflow before the callers clamp the
    // result.
    const bool x = axis == Axis::X;
    const int64_t zoom = x ? GetZoomX() : GetZoomY();
    const int64_t pos = x ? left_ : top_;
    const int64_t offset = x ? offsetX_ : offsetY_;
    const int64_t plus = x ? plusX_ : plusY_;
    const bool flip = x ? GetFlipH() : GetFlipV();
    const TKavoMotion* motion = GetMotion();

    // A zoomed child given in the pixels of its parent's picture lands on that picture as shown.
    if (posZoomed_ && parent_ && !motion && !parent_->IsScreen()) {
        TCustomDIBX* parentImage = parent_->GetImage();
        TCustomDIBX* image = GetImage();
        const int64_t parentZoom = x ? parent_->GetZoomX() : parent_->GetZoomY();
        const int64_t parentSize = x ? parent_->GetWidth() : parent_->GetHeight();
        // A parent without size gives no scale: the plain placement below is used.
        if (parentImage && image && zoom == parentZoom && parentSize != 0) {
            const int64_t parentImageSize = x ? parentImage->GetWidth() : parentImage->GetHeight();
            const int64_t imageSize = x ? image->GetWidth() : image->GetHeight();
            const double scale =
                static_cast<double>(parentImageSize) / static_cast<double>(parentSize) * 65536.0;
            // This is picture pixels per shown pixel, times 65536. The lower bound of 1 keeps the
            // divisions below from dividing by zero, and the upper bound keeps the conversion from
            // double in range. A parent picture 300 wide shown 200 wide gives 98304.
            const int64_t c = scale >= 1.0 ? static_cast<int64_t>(std::min(scale, 1e15)) : 1;
            const int64_t local = pos - offset;
            // A mirrored child is measured from the far edge of the parent's picture: with a
            // picture 200 wide, a child 20 wide at 30 lands at 200 - 30 - 20 = 150.
            const int64_t n = (flip ? parentImageSize - local - imageSize : local) * 65536;
            // With c = 98304 and local = 10, 655360 / 98304 gives 6 with remainder 65536, which
            // rounds up to 7. Division truncates toward zero and a negative remainder adds
            // nothing, so local = -10 gives -6.
            const int64_t d = n / c + (n % c > 32767 ? 1 : 0);
            return d + (x ? parent_->GetScreenLeft() : parent_->GetScreenTop()) + plus -
                   (x ? parent_->GetScrollX() : parent_->GetScrollY());
        }
    }

    // The last argument leaves a mirrored picture one pixel short of the full size, while
    // LocalPosition passes 0. The two can therefore differ by one when flipped.
    int64_t result = PlainPosition(axis, zoom, flip, motion != nullptr, 1);
    if (parent_)
        result += x ? int64_t{parent_->GetScreenLeft()} - parent_->GetScrollX()
                    : int64_t{parent_->GetScreenTop()} - parent_->GetScrollY();
    return result;
}

int64_t TKavoControl::PlainPosition(Axis axis, int64_t zoom, bool flip, bool moving, int64_t flipEdge) const {
    const bool x = axis == Axis::X;
    const int64_t pos = x ? left_ : top_;
    const int64_t offset = x ? offsetX_ : offsetY_;
    // A zoom of 256 is full size: at 512 an offset of 30 becomes 60.
    int64_t b = zoom == 256 ? offset : zoom * offset / 256;
    // With width 100, an offset of 30 and flipEdge 1, the mirrored offset is 69, so a Left of 200
    // starts at 131; with flipEdge 0 it starts at 130.
    if (flip) b = (x ? width_ : height_) - b - flipEdge;
    // The motion's place is used as it is: posZoomed_ scales only Left and Top.
    const int64_t p = moving ? (x ? motionLeft_ : motionTop_) : (posZoomed_ ? zoom * pos / 256 : pos);
    return p - b + (x ? plusX_ : plusY_);
}

int64_t TKavoControl::LocalPosition(Axis axis) const {
    const bool x = axis == Axis::X;
    return PlainPosition(axis, x ? GetZoomX() : GetZoomY(), x ? GetFlipH() : GetFlipV(), GetMotion() != nullptr, 0);
}

// Finds where the point (Left, Top) itself falls on the screen. Neither the centre offset nor
// mirroring enters, so flipping the picture does not move it.
int64_t TKavoControl::PivotPosition(Axis axis) const {
    const bool x = axis == Axis::X;
    const int64_t zoom = x ? GetZoomX() : GetZoomY();
    const int64_t pos = x ? left_ : top_;
    int64_t result = GetMotion() ? (x ? motionLeft_ : motionTop_) : (posZoomed_ ? zoom * pos / 256 : pos);
    result += x ? plusX_ : plusY_;
    if (parent_)
        result += x ? int64_t{parent_->GetScreenLeft()} - parent_->GetScrollX()
                    : int64_t{parent_->GetScreenTop()} - parent_->GetScrollY();
    return result;
}

// Each call climbs the parent chain afresh. A result outside 32 bits is held at the limit instead
// of wrapping round.
int32_t TKavoControl::GetScreenLeft() const {
    return ClampToInt32(ScreenPosition(Axis::X));
}
int32_t TKavoControl::GetScreenTop() const {
    return ClampToInt32(ScreenPosition(Axis::Y));
}
int32_t TKavoControl::GetLocalLeft() const {
    return ClampToInt32(LocalPosition(Axis::X));
}
int32_t TKavoControl::GetLocalTop() const {
    return ClampToInt32(LocalPosition(Axis::Y));
}

TPoint TKavoControl::GetScreenPivot() const {
    return {ClampToInt32(PivotPosition(Axis::X)), ClampToInt32(PivotPosition(Axis::Y))};
}

TPoint TKavoControl::ClientToScreen(TPoint point) const {
    return {ClampToInt32(int64_t{point.x} + GetScreenLeft()),
            ClampToInt32(int64_t{point.y} + GetScreenTop())};
}

TPoint TKavoControl::ScreenToClient(TPoint point) const {
    return {ClampToInt32(int64_t{point.x} - GetScreenLeft()),
            ClampToInt32(int64_t{point.y} - GetScreenTop())};
}

// Marks only what can be seen: the rectangle is cut by the parent first, then by the control's own
// clip, and nothing is marked once either leaves it empty. A clip without positive width and
// height means no clipping, hence the HasClipRect test.
void TKavoControl::Invalidate() {
    TKavoScreen* base = GetOwnerBase();
    if (!base || !GetVisible()) return;
    TRect rect = GetScreenRect();
    if (parent_ && !parent_->ClipToDrawRect(rect)) return;
    if (HasClipRect() && !IntersectRectInPlace(rect, GetScreenClipRect())) return;
    // Comes after the clipping, so whatever is added here is not cut away again.
    ExtendDirtyRect(rect);
    base->AddDirtyRect(rect);
}

void TKavoControl::Draw() {
    // Nothing to draw, and the clip stays as it stands.
    if (children_.empty()) return;
    TCustomDIBX* surface = GetTargetSurface();
    if (!surface) return;
    const TRect saved = surface->GetClipRect();
    TRect drawRect = GetDrawRect();
    if (IntersectRectInPlace(drawRect, saved)) {
        // By index: a child's drawing never changes the list, but the index keeps that harmless.
        for (size_t i = 0; i < children_.size(); ++i) {
            TKavoControl* child = children_[i];
            if (child->GetVisible()) DrawChild(*child, *surface, drawRect);
        }
    }
    // DrawChild leaves the clip reset, so the clip found on entry has to be put back for whoever
    // draws next.
    surface->IncludeClip(saved);
}

// Works on a copy of drawRect, so one child's clip does not narrow the area of the next. A child
// whose clip misses the area is not drawn at all. The reset at the end also drops any clip the
// child's own drawing left behind.
void TKavoControl::DrawChild(TKavoControl& child, TCustomDIBX& surface, const TRect& drawRect) {
    TRect rect = drawRect;
    if (!child.HasClipRect() || IntersectRectInPlace(rect, child.GetScreenClipRect())) {
        surface.ResetClip();
        surface.IncludeClip(rect);
        child.Draw();
    }
    surface.ResetClip();
}

// A point outside this control's draw rectangle also rules out its children. Inside it, children
// are asked from the top down, and the control answers only when none of them does.
TKavoObject* TKavoControl::HitTest(TPoint point, uint32_t mask) {
    if (!GetVisible() || !PointInRect(point, GetDrawRect())) return nullptr;
    // Values beyond the mask's bits (a script may store any byte) never take the mouse.
    const uint8_t ignore = GetIgnoreMouse();
    // With ignore = 2 and mask = 4, (4 >> 2) & 1 is 1 and the control can be hit. If its bit is
    // missing, its children are still asked. The limit of 32 also matters because shifting a
    // 32-bit value that far is undefined.
    TKavoObject* result = ignore < 32 && ((mask >> ignore) & 1u) ? this : nullptr;
    for (size_t i = children_.size(); i-- > 0;)
        if (TKavoObject* hit = children_[i]->HitTest(point, mask)) return hit;
    return result;
}

bool TKavoControl::Update() {
    if (TKavoMotion* motion = GetMotion(); motion && motion->Advance()) {
        // True tells the caller to free the control, so no event is queued and the base update is
        // skipped.
        if (GetAutoScrap()) return true;
        FireEvent(GetOnPlayEnd(), PR_ONPLAYEND);
    }
    return TKavoComponent::Update();
}

void TKavoControl::StartMotion(std::string_view fileName) {
    SetMotion(MakeFilmMotion(*this, fileName));
}

void TKavoControl::RestartMotion() {
    if (TKavoMotion* motion = GetMotion()) motion->Restart();
}

void TKavoControl::RecreateSurfaces() {
    TKavoComponent::RecreateSurfaces();
    // Runs after the base has remade the surfaces, so the current frame is applied to the new
    // ones.
    if (TKavoMotion* motion = GetMotion()) motion->ApplyCurrentFrame();
}

// Depth first from the top: a child that can take keys wins over its parent. A hidden child is
// skipped with everything below it, while a paused control only rules out itself. The control's
// own visibility is not tested, so the caller has to have checked it.
TKavoControl* TKavoControl::FindFocusCandidate() {
    for (size_t i = children_.size(); i-- > 0;) {
        TKavoControl* child = children_[i];
        if (!child->GetVisible()) continue;
        if (TKavoControl* candidate = child->FindFocusCandidate()) return candidate;
    }
    return GetHandleKey() && !GetPaused() ? this : nullptr;
}

void TKavoControl::FireKeyEvent(std::string_view handler, uint8_t eventId, std::span<const uint8_t> codes) {
    TKavoScene* owner = GetOwner();
    if (!owner || handler.empty() || GetPaused() || IsScreen() || IsClosing()) return;
    // At most one event of each kind waits for a control. While it is listed, further key codes of
    // that kind are dropped rather than queued.
    if (owner->IndexOfEvent(*this, eventId) >= 0) return;
    TArrayString args;
    // Codes are passed as decimal text: the byte 13 becomes "13".
    for (uint8_t code : codes)
        args.Add(std::to_string(code));
    owner->AddEvent(*this, handler, eventId, &args);
}

void TKavoControl::DoKeyDown() {
    if (TKavoScene* owner = GetOwner()) FireKeyEvent(GetOnKeyDown(), PR_ONKEYDOWN, owner->GetKeyDownCodes());
}

void TKavoControl::DoKeyUp() {
    if (TKavoScene* owner = GetOwner()) FireKeyEvent(GetOnKeyUp(), PR_ONKEYUP, owner->GetKeyUpCodes());
}

void TKavoControl::DoKeyRepeat() {
    if (TKavoScene* owner = GetOwner())
        FireKeyEvent(GetOnKeyRepeat(), PR_ONKEYREPEAT, owner->GetKeyRepeatCodes());
}

// The control does not count as its own descendant, which is why callers compare with this
// separately.
bool TKavoControl::HasDescendant(const TKavoObject* object) const {
    if (!object) return false;
    for (const TKavoControl* child : children_)
        if (child == object || child->HasDescendant(object)) return true;
    return false;
}

// The walk starts at the parent, so a cabinet is not in a cabinet merely by being one.
bool TKavoControl::IsInCabinet() const {
    for (const TKavoControl* parent = parent_; parent; parent = parent->parent_)
        if (IsCabinet(parent)) return true;
    return false;
}

// Does not set the child's parent_; SetParent does that just before calling. Whichever path is
// taken, the newcomer ends up after the siblings equal to it.
void TKavoControl::AddChild(TKavoControl* control) {
    if (childrenUnsorted_) {
        children_.PushBack(control);
        SortChildren();
        return;
    }
    // The searches below compare present names, so a renamed sibling standing at its old place
    // would mislead them and must be moved first.
    PlaceRenamedChild();
    // After every sibling that sorts before it or equal to it: what appending and a stable sort give,
    // without sorting all siblings again for each new one. Most often that is the end.
    if (children_.empty() || CompareChildren(*children_.back(), *control) <= 0) {
        children_.PushBack(control);
        return;
    }
    // Finds the first sibling that sorts after the newcomer. Among siblings ranking 1, 2, 2, 5 a
    // new 2 goes in at index 3.
    children_.Insert(children_.PartitionPoint([&](const TKavoControl* sibling) {
        return CompareChildren(*sibling, *control) <= 0;
    }),
                     control);
}

// Searching by present names would fail while one child stands where its former name put it.
// Substituting that name makes the list appear in order again. The sum is taken in 64 bits so that
// priority plus bias cannot overflow.
int TKavoControl::CompareInList(const TKavoObject& a, const TKavoObject& b) const {
    if (&a == &b) return 0;
    const auto name = [this](const TKavoObject& o) -> std::string_view {
        return &o == renamed_ ? std::string_view(renamedFrom_) : std::string_view(o.GetName());
    };
    return CompareChildKeys(name(a), int64_t{a.GetPriority()} + a.GetPriorityBias(), name(b),
                            int64_t{b.GetPriority()} + b.GetPriorityBias());
}

size_t TKavoControl::FindChild(const TKavoControl* control) const {
    // While the list is in order the child lies among the siblings that compare equal to it. Several
    // renames leave it unsorted until the next sort, and a particle's step may hold its sort back, so a
    // miss still looks at every sibling.
    if (!childrenUnsorted_) {
        // Starts at the first equal sibling and steps through the equals, comparing pointers,
        // because equal keys do not identify a child.
        size_t at = children_.PartitionPoint(
            [&](const TKavoControl* sibling) { return CompareInList(*sibling, *control) < 0; });
        for (; at < children_.size() && CompareInList(*children_[at], *control) == 0; ++at)
            if (children_[at] == control) return at;
    }
    return children_.IndexOf(control);
}

void TKavoControl::RemoveChild(TKavoControl* control) {
    const size_t at = FindChild(control);
    if (at == children_.size()) return;
    children_.Erase(at);
    // Must come after FindChild, which needs the former name to locate the child. Clearing it
    // keeps the list from holding a pointer to a control that may be about to be freed.
    if (control == renamed_) renamed_ = nullptr;
    // A control names a parent only while it is in that parent's list.
    if (control->parent_ == this) control->parent_ = nullptr;
}

void TKavoControl::SortChildren() {
    // A whole sort settles every rename so far, so both records are dropped.
    childrenUnsorted_ = false;
    renamed_ = nullptr;
    // Stable: siblings that compare equal keep their order. Sorted by copies of what CompareChildren
    // compares.
    struct TKey {
        std::string name;
        int64_t order = 0;
    };
    children_.StableSort<TKey>(
        [](const TKavoControl* child, TKey& key) {
            key.name = child->GetName();
            key.order = int64_t{child->GetPriority()} + child->GetPriorityBias();
        },
        [](const TKey& a, const TKey& b) { return CompareChildKeys(a.name, a.order, b.name, b.order) < 0; });
}

void TKavoControl::ChildRenamed(const TKavoObject& child, std::string_view oldName) {
    // A second rename of the same child keeps the first former name, because the list still places
    // it there: after "a" to "b" to "c", renamedFrom_ stays "a".
    if (childrenUnsorted_ || renamed_ == &child) return;
    // Only one former name can be remembered. When a different child is renamed as well, single
    // tracking ends and the list counts as unsorted until the next whole sort.
    if (renamed_) {
        renamed_ = nullptr;
        childrenUnsorted_ = true;
        return;
    }
    renamed_ = &child;
    renamedFrom_ = oldName;
}

void TKavoControl::PlaceRenamedChild() {
    if (!renamed_) return;
    // The lookup has to happen while renamed_ is still set, since CompareInList would otherwise
    // use the new name.
    const size_t at = FindChild(static_cast<const TKavoControl*>(renamed_));
    renamed_ = nullptr;
    if (at < children_.size()) MoveToSortedPlace(at);
}

void TKavoControl::ChildReordered(const TKavoObject& child, int64_t oldOrder) {
    // With another child renamed too, only a whole sort puts every sibling where it belongs.
    if (childrenUnsorted_ || (renamed_ && renamed_ != &child)) {
        SortChildren();
        return;
    }
    // Where its old priority (and name, when that changed too) put it: among the siblings that compared
    // equal to it then.
    const std::string_view oldName =
        renamed_ ? std::string_view(renamedFrom_) : std::string_view(child.GetName());
    const auto before = [&](const TKavoControl* sibling) {
        return CompareChildKeys(oldName, oldOrder, sibling->GetName(),
                                int64_t{sibling->GetPriority()} + sibling->GetPriorityBias());
    };
    // The child already carries its new priority, so it is never compared by its present key.
    // Answering false for it fits the split, as only siblings strictly before its old key answer
    // true.
    size_t at = children_.PartitionPoint(
        [&](const TKavoControl* sibling) { return sibling != &child && before(sibling) > 0; });
    while (at < children_.size() && children_[at] != &child && before(children_[at]) == 0)
        ++at;
    // If the key search does not arrive at the child, every sibling is checked; a child not in the
    // list at all changes nothing.
    if (at == children_.size() || children_[at] != &child) at = children_.IndexOf(static_cast<const TKavoControl*>(&child));
    renamed_ = nullptr;
    if (at < children_.size()) MoveToSortedPlace(at);
}

void TKavoControl::MoveToSortedPlace(size_t at) {
    TKavoControl* child = children_[at];
    children_.Erase(at);
    // The place a stable sort gives it among the others: after the siblings now equal to it that stood
    // before it and before the rest; only those in between move.
    const size_t lo = children_.PartitionPoint(
        [&](const TKavoControl* sibling) { return CompareChildren(*sibling, *child) < 0; });
    const size_t hi = children_.PartitionPoint(
        [&](const TKavoControl* sibling) { return CompareChildren(*sibling, *child) <= 0; });
    // With the others ranking 1, 2, 2, 5 and a child of rank 2, lo is 1 and hi is 3. Coming from
    // index 0 it goes to 1, from 4 to 3, and from 2 it stays at 2. All other siblings must already
    // be in order.
    children_.Insert(std::clamp(at, lo, hi), child);
}

// Only passes the call down; at this level nothing is recomputed.
void TKavoControl::ClipChanged() {
    for (TKavoControl* child : children_)
        child->ClipChanged();
}

void TKavoControl::SetMotion(std::unique_ptr<TKavoMotion> motion) {
    // Emptied first, so that GetMotion returns null while the old motion is being destroyed.
    // Assigning directly would already show the new one at that moment. A null argument just
    // leaves the control without a motion.
    motion_.reset();
    motion_ = std::move(motion);
    if (motion_) motion_->SetControl(this);
}

void TKavoControl::SetGroupAllowAllUp(int32_t group, bool value) {
    if (group == 0) return;
    for (TKavoControl* child : children_)
        if (child->GetGroupIndex() == group) child->SetAllowAllUpInGroup(value);
}

void TKavoControl::NormalizeGroup(const TKavoObject& button, int32_t group) {
    if (group == 0) return;
    // Collected before any selection changes, so the passes below work on a fixed set.
    std::vector<TKavoControl*> members;
    for (TKavoControl* child : children_)
        if (child->GetGroupIndex() == group) members.push_back(child);
    const TKavoObject* keep = nullptr;
    // A selected button wins even over members selected earlier. If it is not itself among the
    // members, each of them ends up unselected.
    if (button.GetSelected()) {
        keep = &button;
    } else {
        for (TKavoControl* member : members)
            if (member->GetSelected()) {
                keep = member;
                break;
            }
        // With three members, none selected, the first becomes selected, unless the button allows
        // all up; then keep stays null and none is.
        if (!keep && !button.GetAllowAllUp() && !members.empty()) keep = members.front();
    }
    for (TKavoControl* member : members) {
        const bool selected = member == keep;
        if (member->GetSelected() != selected) member->SetSelectedInGroup(selected);
    }
}

}  // namespace kavo
