#pragma once
// TKavoControl, the base of everything seen on a screen: geometry in the parent's coordinates turned
// into screen coordinates, the tree of parent and children (the children drawn bottom first, clipped to
// the control), dirty marking around every change, hit testing, keyboard focus and key events, and the
// motion (a film) played on the control.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "components/child_list.h"
#include "components/kavo_motion.h"
#include "components/kavo_object.h"

namespace kavo {

// The handler texts a control keeps: X(accessor word).
#define KAVO_CONTROL_HANDLER_ROWS(X) \
    X(OnMouseMove)                   \
    X(OnMouseIn)                     \
    X(OnMouseOut)                    \
    X(OnLBtnDown)                    \
    X(OnLBtnUp)                      \
    X(OnRBtnDown)                    \
    X(OnRBtnUp)                      \
    X(OnWheelDown)                   \
    X(OnWheelUp)                     \
    X(OnKeyDown)                     \
    X(OnKeyUp)                       \
    X(OnKeyRepeat)                   \
    X(OnFocusIn)                     \
    X(OnFocusOut)

class TKavoControl : public TKavoComponent {
public:
    explicit TKavoControl(TKavoScene* owner);
    // Frees the children that the scene lists (others are only detached) and the motion, gives up the
    // focus and the screens' mouse records, and leaves the parent.
    ~TKavoControl() override;

    // An older holder of the name is renamed (name_2, name_3 ...) instead of deleted.
    void SetName(std::string_view name) override;

    // Own flag, set, with a visible parent.
    bool GetVisible() const override;
    void SetVisible(bool value) override;
    TKavoControl* GetParent() const override { return parent_; }
    // Refused for the control itself and its descendants.
    void SetParent(TKavoControl* parent) override;
    TKavoControl* GetChild(int index) const override;
    int GetChildCount() const override { return static_cast<int>(children_.size()); }
    uint8_t GetIgnoreMouse() const override { return ignoreMouse_; }
    void SetIgnoreMouse(uint8_t value) override { ignoreMouse_ = value; }
    std::string GetCursor() const override { return cursor_; }
    void SetCursor(std::string_view value) override { cursor_ = value; }
    bool GetPlaying() const override;
    bool GetHandleKey() const override { return handleKey_; }
    void SetHandleKey(bool value) override;

    int32_t GetLeft() const override { return left_; }
    void SetLeft(int32_t value) override;
    int32_t GetTop() const override { return top_; }
    void SetTop(int32_t value) override;
    int32_t GetWidth() const override { return width_; }
    void SetWidth(int32_t value) override;
    int32_t GetHeight() const override { return height_; }
    void SetHeight(int32_t value) override;
    int32_t GetOffsetX() const override { return offsetX_; }
    void SetOffsetX(int32_t value) override;
    int32_t GetOffsetY() const override { return offsetY_; }
    void SetOffsetY(int32_t value) override;
    bool GetPosZoomed() const override { return posZoomed_; }
    void SetPosZoomed(bool value) override;
    int32_t GetClipLeft() const override { return clipLeft_; }
    void SetClipLeft(int32_t value) override;
    int32_t GetClipTop() const override { return clipTop_; }
    void SetClipTop(int32_t value) override;
    int32_t GetClipWidth() const override { return clipWidth_; }
    void SetClipWidth(int32_t value) override;
    int32_t GetClipHeight() const override { return clipHeight_; }
    void SetClipHeight(int32_t value) override;
    int32_t GetMotionLeft() const override { return motionLeft_; }
    void SetMotionLeft(int32_t value) override;
    int32_t GetMotionTop() const override { return motionTop_; }
    void SetMotionTop(int32_t value) override;
    int32_t GetPlusX() const override { return plusX_; }
    void SetPlusX(int32_t value) override;
    int32_t GetPlusY() const override { return plusY_; }
    void SetPlusY(int32_t value) override;
    int32_t GetColor() const override { return color_; }
    void SetColor(int32_t value) override;
    // An internal control on a parent follows the parent's flag.
    bool GetAniPaused() const override;
    void SetAniPaused(bool value) override { aniPaused_ = value; }

#define KAVO_CONTROL_HANDLER_ACCESSORS(word)                       \
    std::string Get##word() const override {                       \
        return handlers_ ? handlers_->word : std::string();        \
    }                                                              \
    void Set##word(std::string_view value) override {              \
        if (!handlers_ && value.empty()) return;                   \
        if (!handlers_) handlers_ = std::make_unique<THandlers>(); \
        handlers_->word = value;                                   \
    }
    KAVO_CONTROL_HANDLER_ROWS(KAVO_CONTROL_HANDLER_ACCESSORS)
#undef KAVO_CONTROL_HANDLER_ACCESSORS

    int32_t GetScreenLeft() const override;
    int32_t GetScreenTop() const override;
    int32_t GetLocalLeft() const override;
    int32_t GetLocalTop() const override;
    TPoint GetScreenPivot() const override;
    TPoint ClientToScreen(TPoint point) const override;
    TPoint ScreenToClient(TPoint point) const override;

    void Invalidate() override;
    void Draw() override;
    // The screen rectangle whose every pixel Draw writes over, whatever stood there (empty: none). A
    // screen leaves its background out there when this control is the first it draws.
    virtual TRect OpaqueScreenRect() const {
        return {};
    }
    TKavoObject* HitTest(TPoint point, uint32_t mask) override;
    // Advances the motion; at its end the control is freed (AutoScrap) or OnPlayEnd is queued.
    bool Update() override;
    // A motion playing the film file (MakeFilmMotion); none while films cannot be made. A film that
    // cannot be loaded leaves no motion and raises.
    void StartMotion(std::string_view fileName) override;
    void RestartMotion() override;
    void RecreateSurfaces() override;
    TKavoControl* FindFocusCandidate() override;
    void DoKeyDown() override;
    void DoKeyUp() override;
    void DoKeyRepeat() override;
    bool HasDescendant(const TKavoObject* object) const override;
    bool IsInCabinet() const override;

    virtual TKavoMotion* GetMotion() const {
        return motion_.get();
    }
    // At its place among the siblings sorted by CompareChildren, after those equal to it.
    virtual void AddChild(TKavoControl* control);
    // A child's name changed from oldName: the order stays as it stands until the next child joins or a
    // priority changes.
    void ChildRenamed(const TKavoObject& child, std::string_view oldName);
    virtual void RemoveChild(TKavoControl* control);
    // The four at once, without resetting the motion position or telling the children.
    virtual void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
    virtual void SortChildren();
    // A child's priority changed from oldOrder (priority plus bias): it takes the place a stable sort of
    // the siblings gives it.
    virtual void ChildReordered(const TKavoObject& child, int64_t oldOrder);
    // A clip rectangle changed; passed down to every child.
    virtual void ClipChanged();

    // Frees the running motion (while still bound, so that it can undo what it did) and binds the new.
    void SetMotion(std::unique_ptr<TKavoMotion> motion);
    bool HasClipRect() const {
        return clipWidth_ > 0 && clipHeight_ > 0;
    }

    // Button groups among the children; group 0 is no group.
    void SetGroupAllowAllUp(int32_t group, bool value);
    // Leaves one selected member of the group: the button when it is selected, else the first selected
    // one, else (unless the button allows all up) the first member.
    void NormalizeGroup(const TKavoObject& button, int32_t group);

protected:
    bool GetVisibleFlag() const {
        return visible_;
    }
    const TChildList& Children() const {
        return children_;
    }
    // Draws a visible child cut to drawRect (the part of this control's area within the clip found) and
    // its own clip rect, the surface's clip reset afterwards.
    static void DrawChild(TKavoControl& child, TCustomDIBX& surface, const TRect& drawRect);
    enum class Axis { X, Y };
    // The place along an axis in the parent's frame, not mapped through a parent's picture: Left or Top
    // (the motion's place while one runs, zoomed when given in zoomed pixels) less the zoomed centre
    // offset, mirrored with the picture, plus the extra shift. A mirrored offset counts from the far edge,
    // less flipEdge.
    int64_t PlainPosition(Axis axis, int64_t zoom, bool flip, bool moving, int64_t flipEdge) const;

private:
    int64_t ScreenPosition(Axis axis) const;
    int64_t LocalPosition(Axis axis) const;
    int64_t PivotPosition(Axis axis) const;
    // Invalidate, store, Invalidate; false when the value was already there.
    bool ChangeAround(int32_t& field, int32_t value);
    // Left or Top: a change also ends the motion's placement; the children are told in any case.
    void MoveTo(int32_t& position, int32_t& motionPosition, int32_t value);
    void FireKeyEvent(std::string_view handler, uint8_t eventId, std::span<const uint8_t> codes);
    void DropFocusIfInside();

    // What a tick reads of every control (the pointer's hit test, the placement, the update) comes
    // first, together: an idle scene of many controls costs the cache lines it touches.
    TKavoControl* parent_ = nullptr;
    std::unique_ptr<TKavoMotion> motion_;
    int32_t left_ = 0;
    int32_t top_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t offsetX_ = 0;
    int32_t offsetY_ = 0;
    int32_t plusX_ = 0;
    int32_t plusY_ = 0;
    int32_t motionLeft_ = 0;
    int32_t motionTop_ = 0;
    bool visible_ = true;
    bool posZoomed_ = false;
    uint8_t ignoreMouse_ = IM_NONE;
    bool aniPaused_ = false;
    bool handleKey_ = false;
    int32_t color_ = 0;
    int32_t clipLeft_ = 0;
    int32_t clipTop_ = 0;
    int32_t clipWidth_ = 0;
    int32_t clipHeight_ = 0;
    // Bottom first; the scene owns them.
    TChildList children_;
    // The child's index, children_.size() when it is not there.
    size_t FindChild(const TKavoControl* control) const;
    // Sibling order as the list stands: the child renamed since the list was last in order still sorts
    // by its former name there.
    int CompareInList(const TKavoObject& a, const TKavoObject& b) const;
    // The renamed child goes where its name sorts now, as a stable sort of all would put it.
    void PlaceRenamedChild();
    // The child at the index, the only one out of order, goes where a stable sort puts it.
    void MoveToSortedPlace(size_t at);
    // Several children were renamed since the last sort: the next child to join sorts them all, as
    // joining did. One renamed child alone is moved to its place instead, with its former name to find it.
    bool childrenUnsorted_ = false;
    const TKavoObject* renamed_ = nullptr;
    std::string renamedFrom_;
    std::string cursor_;
    // Most controls have no handler at all: the texts are made with the first one, which keeps a control
    // small in a scene of many.
    struct THandlers {
#define KAVO_CONTROL_HANDLER_FIELD(word) std::string word;
        KAVO_CONTROL_HANDLER_ROWS(KAVO_CONTROL_HANDLER_FIELD)
#undef KAVO_CONTROL_HANDLER_FIELD
    };
    std::unique_ptr<THandlers> handlers_;
};

}  // namespace kavo
