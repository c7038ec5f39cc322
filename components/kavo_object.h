#pragma once
// TKavoObject, the base of every component: owner scene, name, tag, priority, the accessors of every
// property id (each answering a default and ignoring writes until a class overrides it), the structural
// and event operations, and the firing of events into the scene's queue. TKavoComponent is the base of
// the components a scene lists, of the scene itself and of the visual controls.
#include <cstdint>
#include <string>
#include <string_view>

#include "components/property_table.h"
#include "graphics/geometry.h"

namespace kavo {

class TArrayString;
class TCustomDIBX;
class TKavoControl;
class TKavoScene;
class TKavoScreen;
class TStream;

enum class TMouseButton : uint8_t { Left, Right };

// A name beginning with this byte marks an object of the system; the two screens carry it, and the
// snapshot image of a screen flip is named by it twice.
inline constexpr char kInternalNameMark = '\x01';
inline constexpr std::string_view kSnapshotName = "\x01\x01";

class TKavoObject {
public:
    // Components of a scene are made with CreateComponent (kavo_scene.h), which gives the default name
    // and hands the object to the scene. One constructed directly is named by nobody and listed nowhere.
    explicit TKavoObject(TKavoScene* owner);
    virtual ~TKavoObject() = default;
    TKavoObject(const TKavoObject&) = delete;
    TKavoObject& operator=(const TKavoObject&) = delete;

    // Set once at creation; the scene outlives every object it owns.
    TKavoScene* GetOwner() const { return owner_; }
    // Never given to another object while the process runs, so a stored reference compares this and
    // is not fooled by a new object at the address of a freed one.
    uint64_t Serial() const { return serial_; }

    const std::string& GetName() const { return name_; }
    // A holder of the new name in the scene, the empty name too, is deleted (a control renames it instead);
    // an object scheduled for destruction holds no name.
    virtual void SetName(std::string_view name);
    // Stores the name without looking at other objects: default names and renamed older holders. The
    // scene hears of it (its lookup by name), and so does the parent (the name orders siblings).
    void SetNameField(std::string_view name);
    const std::string& GetTag() const { return tag_; }
    void SetTag(std::string_view tag) { tag_ = tag; }
    int32_t GetPriority() const { return priority_; }
    // Any new priority clears the bias; both re-sort the parent's children.
    void SetPriority(int32_t value);
    int32_t GetPriorityBias() const { return priorityBias_; }
    void SetPriorityBias(int32_t value);

    // The accessors of the property ids, one pair per row of the table.
    KAVO_PROPERTY_ROWS(KAVO_BASE_ACCESSORS)

    // Accessors shared by several ids: border pieces 0..8 (top-left .. bottom-right) and parameters 0..2.
    virtual std::string GetBorderSource(int) const { return {}; }
    virtual void SetBorderSource(int, std::string_view) {}
    virtual uint8_t GetBorderHAlign(int) const { return 0; }
    virtual void SetBorderHAlign(int, uint8_t) {}
    virtual uint8_t GetBorderVAlign(int) const { return 0; }
    virtual void SetBorderVAlign(int, uint8_t) {}
    virtual Extended GetParam(int) const { return 0; }
    virtual void SetParam(int, Extended) {}
    virtual TPoint GetCaretPos() const { return {}; }
    virtual TKavoControl* GetParent() const { return nullptr; }
    virtual void SetParent(TKavoControl*) {}

    // Accessors without a property id.
    virtual bool GetNeedsRelayout() const { return false; }
    virtual void SetNeedsRelayout(bool) {}
    virtual int32_t GetMotionLeft() const { return 0; }
    virtual void SetMotionLeft(int32_t) {}
    virtual int32_t GetMotionTop() const { return 0; }
    virtual void SetMotionTop(int32_t) {}
    virtual TCustomDIBX* GetImage() const { return nullptr; }
    virtual void SetImage(TCustomDIBX*) {}
    virtual TCustomDIBX* GetMask() const { return nullptr; }
    virtual void SetMask(TCustomDIBX*) {}
    virtual uint8_t GetPlayState() const { return LP_STOP; }
    virtual void SetPlayState(uint8_t) {}
    // Items of list boxes and preview menus; an index outside the items reads the default.
    virtual bool GetItemCheck(int) const { return false; }
    virtual void SetItemCheck(int, bool) {}
    virtual bool GetItemEnabled(int) const { return true; }
    virtual void SetItemEnabled(int, bool) {}
    virtual bool GetItemVisible(int) const { return true; }
    virtual void SetItemVisible(int, bool) {}
    virtual bool GetItemSelected(int) const { return false; }
    virtual void SetItemSelected(int, bool) {}
    virtual int32_t GetItemGroupIndex(int) const { return 0; }
    // The index of the item named exactly name, -1 when none: the items that carry names answer it.
    virtual int32_t IndexOfItem(std::string_view) const { return -1; }

    // Structure and geometry.
    virtual TCustomDIBX* GetTargetSurface() const;
    virtual TKavoObject* GetObjectAt(int) const { return nullptr; }
    virtual int GetObjectCount() const { return 0; }
    virtual TKavoObject* GetChild(int) const { return nullptr; }
    virtual int GetChildCount() const { return 0; }
    virtual TKavoScreen* GetOwnerBase() const;
    virtual TStream* GetStream() { return nullptr; }
    virtual TRect GetDrawRect() const { return GetScreenRect(); }
    // While true no mouse or key event of the object is queued.
    virtual bool IsClosing() const { return false; }
    virtual int32_t GetScreenLeft() const;
    virtual int32_t GetScreenTop() const;
    virtual int32_t GetLocalLeft() const;
    virtual int32_t GetLocalTop() const;
    virtual TPoint GetScreenPivot() const { return {}; }
    // Where a turned picture is pinned on the screen and which of its points lies there; the base,
    // which draws nothing turned, leaves both as they are.
    virtual void GetPivotAndOffset(TPoint&, TPoint&) const {}
    virtual TPoint ClientToScreen(TPoint point) const { return point; }
    virtual TPoint ScreenToClient(TPoint point) const { return point; }

    // The frame.
    virtual void Invalidate() {}
    virtual void Draw() {}
    // The object under a screen point whose mouse-ignore value n has bit n set in mask.
    virtual TKavoObject* HitTest(TPoint, uint32_t) { return nullptr; }
    // True asks the scene to free the object at once.
    virtual bool Update() { return false; }

    // Mouse events, sent by the screen's mouse step.
    virtual void DoLBtnDown();
    virtual void DoLBtnUp();
    virtual void DoRBtnDown();
    virtual void DoRBtnUp();
    virtual void DoMouseMove();
    virtual void DoMouseOut(TKavoObject* hit);
    virtual void DoMouseIn(TKavoObject* previous);
    virtual void DoMouseHold() {}
    // Key events of the focused control.
    virtual void DoKeyDown() {}
    virtual void DoKeyUp() {}
    virtual void DoKeyRepeat() {}

    virtual void SetSelectedInGroup(bool) {}
    virtual void SetAllowAllUpInGroup(bool) {}
    // False: CreateComponent gives no default name.
    virtual bool HasDefaultName() const { return true; }
    virtual void StartMotion(std::string_view) {}
    virtual void RestartMotion() {}
    virtual void PlayFromStart() {}
    // Closes the object as a right click would; true when it did.
    virtual bool RightClickClose() { return false; }
    // rect := rect ∩ GetDrawRect; true when that is not empty.
    virtual bool ClipToDrawRect(TRect& rect) const;
    virtual void ReleaseSurfaces() {}
    virtual void RecreateSurfaces() {}
    virtual TKavoControl* FindFocusCandidate() { return nullptr; }
    virtual bool HasDescendant(const TKavoObject*) const { return false; }
    // Widens a rectangle about to be marked dirty; the base asks the parent.
    virtual void ExtendDirtyRect(TRect& rect) const;
    virtual bool IsInCabinet() const { return false; }
    virtual std::string GetHoverCursor() const { return GetCursor(); }
    virtual void TakeFocus() {}
    virtual void EnterCabinet() {}
    virtual void LeaveCabinet() {}
    // Visible, on the active screen, and every ancestor visible.
    virtual bool IsShowing() const;
    // After Left, Top, OffsetX or OffsetY was set; the base tells every child.
    virtual void PositionChanged();

    // Schedules the object for destruction and frees its name at once.
    void Delete();
    bool IsScrapped() const;
    TRect GetBoundsRect() const;
    TRect GetScreenRect() const;
    // Empty while ClipWidth or ClipHeight is not positive.
    TRect GetScreenClipRect() const;
    // A screen (TKavoScreen) answers true.
    virtual bool IsScreen() const { return false; }

    // Queues an event of this object in its scene: nothing without a scene or a handler text, and
    // with once, nothing while an entry of the object with that id waits or runs.
    void FireEvent(std::string_view handler, uint8_t eventId, const TArrayString* args = nullptr,
                   bool once = false);

private:
    void DoButtonDown(TMouseButton button);
    void DoButtonUp(TMouseButton button);

    TKavoScene* const owner_;
    const uint64_t serial_;
    std::string name_;
    std::string tag_;
    int32_t priority_ = 0;
    int32_t priorityBias_ = 0;
};

// The base of the components a scene lists; destroying one drops its waiting events.
class TKavoComponent : public TKavoObject {
public:
    using TKavoObject::TKavoObject;
    ~TKavoComponent() override;
};

// Takes the object from its parent and from its scene and destroys it.
void FreeObject(TKavoObject& object);

// False when either rectangle is empty or they do not overlap (touching edges do not); otherwise rect
// becomes the intersection.
bool IntersectRectInPlace(TRect& rect, const TRect& other);

// Sibling order, negative when a lies below b: the snapshot above all, internal names below the
// others, then priority plus bias (summed in 64 bits), then the names byte by byte.
int CompareChildren(const TKavoObject& a, const TKavoObject& b);
// The same with a's priority plus bias given: where a stood before its priority changed.
int CompareChildren(const TKavoObject& a, int64_t aOrder, const TKavoObject& b);
// The same for two keys: name and priority plus bias.
int CompareChildKeys(std::string_view aName, int64_t aOrder, std::string_view bName, int64_t bOrder);

}  // namespace kavo
