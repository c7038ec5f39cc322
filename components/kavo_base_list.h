#pragma once
// TKavoBaseList, the scene root: the two screens, the list of every component (which owns them), the
// components scheduled for destruction, the event queue, the keyboard state and focus, and the running
// screen transition. It makes components by kind, finds them by name, and runs the three frame steps:
// input, update and draw. The main scene is the global Bases; a cinema owns a private one.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "components/event_queue.h"
#include "components/kavo_handle.h"
#include "components/kavo_scene.h"
#include "components/right_click_list.h"
#include "graphics/geometry.h"

namespace kavo {

class IPresentScene;
class TDIBX;
class TKavoBase;
class TCustomWipe;
class TSceneLink;

class TKavoBaseList : public TKavoScene {
public:
    static constexpr int kKeyCount = 256;

    explicit TKavoBaseList(TKavoScene* owner = nullptr);
    // Frees the transition, the screens and then every object from the head of the list.
    ~TKavoBaseList() override;

    // The object list, with maps from serial and from name to the listed objects, so that stored
    // references and names resolve without a walk through every object.
    int AddObject(std::unique_ptr<TKavoObject> object) override;
    std::unique_ptr<TKavoObject> RemoveObject(TKavoObject& object) override;
    // The screens count as existing: they answer indexes after the listed objects.
    int IndexOfObject(const TKavoObject* object) const override;
    bool IsInScrapList(const TKavoObject& object) const override;
    void AddToScrapList(TKavoObject& object) override;
    TKavoObject* GetObjectAt(int index) const override;
    int GetObjectCount() const override {
        CloseUp();
        return static_cast<int>(objects_.size());
    }
    TKavoObject* FindByName(std::string_view name) const override;
    TKavoObject* FindBySerial(uint64_t serial) const override;
    // From the number after the highest that the prefix handed out without a gap below it.
    std::string MakeUniqueName(std::string_view prefix) const override;
    // Counted on from where the last search from the same number stopped.
    std::string MakeSuffixedName(std::string_view base, int64_t from) const override;
    void NameChanged(TKavoObject& object, std::string_view oldName) override;

    // A new component of kind & 0x7F owned by the scene; nullptr for a kind without a class.
    TKavoObject* CreateComponent(uint8_t kind);
    // Empty, 0x01 + "BASE0": the active screen; 0x01 and 0x01 + "BASE1": the other one; else the first
    // listed component with exactly that name.
    TKavoObject* FindComponent(std::string_view name) const;
    // Empty: the active screen; 0x01: the other one; 0x01 + "BASE0" / "BASE1": screen 0 / 1; else the
    // first listed control with exactly that name.
    TKavoControl* FindControl(std::string_view name) const override;
    // Appends the names of the objects of the kind (0: any) whose parent is parent (any when parent is
    // the scene itself); nothing for a nil parent. The number appended.
    int ListComponentNames(std::vector<std::string>& names, int32_t kind, const TKavoObject* parent) const;

    TKavoScreen* GetBase(int index) const override;
    TKavoBase* Base(int index) const;
    int GetActiveIndex() const override { return activeIndex_; }
    void SetActiveIndex(int index) { activeIndex_ = index & 1; }
    TKavoBase* ActiveBase() const { return Base(activeIndex_); }

    // Focus.
    TKavoControl* GetFocusedControl() const override { return focused_; }
    void SetFocusedControl(TKavoControl* control) override;
    void SetFocusSearchPending(bool pending) override { focusSearchPending_ = pending; }
    bool FocusSearchPending() const { return focusSearchPending_; }

    // The event queue.
    void AddEvent(const TKavoObject& sender, std::string_view handler, uint8_t eventId,
                  const TArrayString* args) override;
    int IndexOfEvent(const TKavoObject& sender, uint8_t eventId) const override;
    void RemoveWaitingOf(const TKavoObject& sender) override;
    TTimerList& Events() { return events_; }

    // Keys, by Windows virtual-key code.
    std::span<const uint8_t> GetKeyDownCodes() const override { return downCodes_; }
    std::span<const uint8_t> GetKeyUpCodes() const override { return upCodes_; }
    std::span<const uint8_t> GetKeyRepeatCodes() const override { return repeatCodes_; }
    // From the window's key-down and key-up messages; nothing when the state is unchanged.
    void SetKeyState(int code, bool down);
    void SetKeyClicked(int code, bool clicked);
    // Held now; pressed during the last frame; pressed or repeated during the last frame.
    bool IsKeyDown(int code) const;
    bool WasKeyClicked(int code) const override;
    bool WasKeyRepeated(int code) const override;
    void ResetKeys();

    // The frame steps: input first, then (after the script) the update, then the draw.
    void ProcessInput();
    // Always false.
    bool Update() override;
    void Draw() override;

    // Size, colour and surfaces.
    int32_t GetWidth() const override { return width_; }
    void SetWidth(int32_t value) override;
    int32_t GetHeight() const override { return height_; }
    void SetHeight(int32_t value) override;
    // Both screens take the colour.
    void SetColor(int32_t value) override;
    // The main scene's image is the screen manager's screen surface; another scene's is its own.
    TCustomDIBX* GetImage() const override;
    void ReleaseSurfaces() override;
    void RecreateSurfaces() override;
    bool GetCGDither() const;
    void SetCGDither(bool value);
    bool SoundEnabled() const { return soundEnabled_; }
    // Handed to the media managers through SoundEnabledHook.
    void SetSoundEnabled(bool value);
    // Display zoom in percent.
    int32_t DisplayScale() const { return displayScale_; }
    void SetDisplayScale(int32_t percent) { displayScale_ = percent; }

    // Transitions. StartTransition answers the transition made by this call, or nullptr: a type without
    // a kind, or a kind that cannot be made, only switches the active screen. A kind that cannot be made
    // is reported (ReportScriptFailure) and not tried again before the next restart. A transition runs
    // while its object exists; the recorded type is only kept.
    TCustomWipe* StartTransition(int activeIndex, uint8_t type, int32_t duration, int32_t elapsed,
                                 bool restart, bool reverse);
    int32_t GetTransitionDuration() const;
    void SetTransitionElapsed(int32_t ms);
    uint8_t TransitionType() const { return transitionType_; }
    TCustomWipe* Wipe() const { return wipe_.get(); }
    // The area the transition changed this frame; empty when none runs.
    TRect TransitionRect() const { return transitionRect_; }

    // Frees the transition, both screens, every component, the queue and the scrap list, and makes two
    // new screens of the same size.
    void Reset();

    TKavoList& RightClickList() override { return rightClickList_; }
    // What the screen manager's present step and the interpreter read of the scene.
    IPresentScene& PresentView() { return *present_; }
    TSceneLink& Link() { return *link_; }

private:
    // The scene surface and both screens take the size.
    void Resize(int32_t width, int32_t height);
    void CreateScreens();
    // Takes the screens out of reach first, so that nothing freed with them finds a half-destroyed one.
    void FreeScreens();
    void FreeAllObjects();
    // Invalidates the object's area, then frees it with its children.
    void FreeListed(TKavoObject& object);
    void InvalidateScreens();

    std::array<std::unique_ptr<TKavoBase>, 2> screens_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::unique_ptr<TDIBX> surface_;
    uint8_t transitionType_ = 0;
    std::unique_ptr<TCustomWipe> wipe_;
    // The last transition asked for could not be made (and was reported).
    bool wipeRefused_ = false;
    TRect transitionRect_;
    int activeIndex_ = 0;
    TTimerList events_;
    // The list, and each entry's place in the list's order (AddObject appends; nothing reorders), so an
    // object's index is found by a binary search. While many go at once (a reset, the scrap list, the
    // scene's end) a removal leaves an empty entry, and the list closes up once afterwards: removing
    // one by one from the head would move the whole rest each time.
    mutable std::vector<std::unique_ptr<TKavoObject>> objects_;
    mutable std::vector<uint64_t> orders_;
    mutable size_t holes_ = 0;
    mutable uint64_t closings_ = 0;  // times the list closed up, so a walk over it knows to start again
    int bulkDepth_ = 0;
    class TBulkRemoval;
    void CloseUp() const;
    int IndexInList(const TKavoObject* object) const;
    // A listed object and its place in the list's order.
    struct TListing {
        TKavoObject* object;
        uint64_t order;
    };
    void Unlist(const TKavoObject& object);
    void AddName(const TListing& listing);
    void RemoveName(const TKavoObject& object, std::string_view name);
    std::unordered_map<uint64_t, TListing> bySerial_;
    // Place in the list's order by address: callers ask about objects that may be gone already.
    std::unordered_map<const TKavoObject*, uint64_t> orderOf_;
    std::unordered_map<std::string, std::vector<TListing>> byName_;  // in list order; no empty names
    uint64_t nextOrder_ = 0;
    // For each prefix MakeUniqueName was asked about: every number below the frontier is taken unless it
    // was freed since, so a search never walks the numbers still taken.
    struct TNumbering {
        uint64_t frontier = 0;
        std::set<uint64_t> freed;
    };
    mutable std::unordered_map<std::string, TNumbering> takenBelow_;
    // For each base MakeSuffixedName was asked about: for each number a search started from, every
    // number from there below its frontier is taken unless it was freed since. One shared name given
    // again and again so costs one look per name, not one per holder before it.
    struct TSuffixNumbering {
        std::map<int64_t, int64_t> frontiers;  // by the number searched from
        int64_t highest = 0;                   // of the frontiers: numbers from there on were never passed
        std::set<int64_t> freed;
    };
    mutable std::unordered_map<std::string, TSuffixNumbering> suffixes_;
    std::vector<TKavoHandle> scrap_;
    int32_t displayScale_ = 100;
    // Where the update step stands; a removal before it moves it back.
    int updateIndex_ = -1;
    TKavoList rightClickList_;

    std::array<bool, kKeyCount> keyDown_{};
    std::array<bool, kKeyCount> clickedNow_{};
    std::array<bool, kKeyCount> clickedLast_{};
    std::array<bool, kKeyCount> repeatedNow_{};
    std::array<bool, kKeyCount> repeatedLast_{};
    std::array<int32_t, kKeyCount> repeatCountdown_{};
    bool soundEnabled_ = true;
    TKavoControl* focused_ = nullptr;
    bool focusSearchPending_ = false;
    bool keyDownPending_ = false;
    bool keyUpPending_ = false;
    bool keyRepeatPending_ = false;
    std::vector<uint8_t> downCodes_;
    std::vector<uint8_t> upCodes_;
    std::vector<uint8_t> repeatCodes_;

    std::unique_ptr<IPresentScene> present_;
    std::unique_ptr<TSceneLink> link_;
};

// The main scene, from the drawing panel's start-up to shut-down.
inline TKavoBaseList* Bases = nullptr;

// Told when the scene's sound flag changes; the media start-up installs what hands it to its managers.
using TSoundEnabledHook = void (*)(bool enabled);
inline TSoundEnabledHook SoundEnabledHook = nullptr;

}  // namespace kavo
