#pragma once
// TKavoScene: what the components need of the scene that owns them. The scene root derives from it and
// answers the list of all objects (which owns them), the scrap list, the lookups by name, the keyboard
// focus, the two screens, the event queue and the key codes of the frame.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "components/kavo_object.h"

namespace kavo {

class TArrayString;
class TKavoControl;
class TKavoList;
class TKavoScreen;

class TKavoScene : public TKavoComponent {
public:
    using TKavoComponent::TKavoComponent;

    // The list of all objects (GetObjectAt, GetObjectCount) owns what it holds. RemoveObject hands the
    // object back, or nullptr when it is not listed; it is also called while a control is destroyed,
    // once for each of its children, so the scene must not be walking its list with iterators then.
    virtual int AddObject(std::unique_ptr<TKavoObject> object) = 0;
    virtual std::unique_ptr<TKavoObject> RemoveObject(TKavoObject& object) = 0;
    // -1 when the object does not exist (any more); the existence test of stored references.
    virtual int IndexOfObject(const TKavoObject* object) const = 0;
    virtual bool IsInScrapList(const TKavoObject& object) const = 0;
    // Appends the object unless it is there.
    virtual void AddToScrapList(TKavoObject& object) = 0;

    // Index of the first listed object with exactly this name, -1 when none.
    virtual int IndexOfName(std::string_view name) const;
    // The first listed object with exactly this name, nullptr when none.
    virtual TKavoObject* FindByName(std::string_view name) const;
    // The object that a component taking this name displaces (deleted or renamed), nullptr when none: the
    // first listed holder other than the taker. An object scheduled for destruction is never one.
    TKavoObject* FindNameHolder(std::string_view name, const TKavoObject& taker) const;
    // The listed object or screen with this serial, nullptr when none: how stored references resolve.
    virtual TKavoObject* FindBySerial(uint64_t serial) const;
    // The prefix followed by the smallest number from 0 up that no object's name equals.
    virtual std::string MakeUniqueName(std::string_view prefix) const;
    // base + "_" + the smallest number from `from` up that no object's name equals.
    virtual std::string MakeSuffixedName(std::string_view base, int64_t from) const;
    // Told by every object whose name changed, listed or not (yet).
    virtual void NameChanged(TKavoObject& /*object*/, std::string_view /*oldName*/) {}
    // A control by name; empty and internal names give the screens.
    virtual TKavoControl* FindControl(std::string_view name) const = 0;

    virtual TKavoControl* GetFocusedControl() const = 0;
    virtual void SetFocusedControl(TKavoControl* control) = 0;
    // The next input step looks for a control to focus.
    virtual void SetFocusSearchPending(bool pending) = 0;

    virtual TKavoScreen* GetBase(int index) const = 0;
    virtual int GetActiveIndex() const = 0;
    TKavoScreen* GetActiveBase() const { return GetBase(GetActiveIndex()); }

    // The event queue. AddEvent appends a waiting entry (arguments copied, may be nil) without looking
    // for duplicates; IndexOfEvent finds an entry of the sender with the id, waiting or running;
    // RemoveWaitingOf drops the sender's waiting entries. Senders are told apart by Serial.
    virtual void AddEvent(const TKavoObject& sender, std::string_view handler, uint8_t eventId,
                          const TArrayString* args) = 0;
    virtual int IndexOfEvent(const TKavoObject& sender, uint8_t eventId) const = 0;
    virtual void RemoveWaitingOf(const TKavoObject& sender) = 0;

    // Virtual-key codes that went down, went up, and went down or repeated in this frame, in order.
    virtual std::span<const uint8_t> GetKeyDownCodes() const = 0;
    virtual std::span<const uint8_t> GetKeyUpCodes() const = 0;
    virtual std::span<const uint8_t> GetKeyRepeatCodes() const = 0;
    // The key was pressed during the last frame; pressed or auto-repeated during the last frame.
    virtual bool WasKeyClicked(int) const { return false; }
    virtual bool WasKeyRepeated(int) const { return false; }

    // The pop-ups that a right click anywhere on a screen closes. It holds plain pointers: a control
    // that adds itself takes itself out again in its destructor.
    virtual TKavoList& RightClickList() = 0;
};

// Hands a new object to its scene: the default name "object<n>" when the class takes one, then the
// scene's list.
void RegisterComponent(TKavoScene& owner, std::unique_ptr<TKavoObject> object);

// A new component of class T owned by the scene.
template <typename T, typename... Args>
T& CreateComponent(TKavoScene& owner, Args&&... args) {
    auto object = std::make_unique<T>(&owner, std::forward<Args>(args)...);
    T& result = *object;
    RegisterComponent(owner, std::move(object));
    return result;
}

}  // namespace kavo
