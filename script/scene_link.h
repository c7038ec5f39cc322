#pragma once
// The scene's event queue, whether an event's sender still exists, and the scene's part of a game reset:
// what the interpreter (TCallMan) and the reset commands take of the scene. The scene implements it and
// installs itself; the interpreter's tests install a fake. The other commands and the system functions
// and variables use the scene (Bases) directly.
#include <cstdint>
#include <string>

#include "files/array_string.h"

namespace kavo {

// A component's identity, never reused for another object; 0 is none.
using TComponentId = uint64_t;

// One queued event as the queue stores it and the interpreter takes it.
struct TEventRecord {
    std::string handler;  // "page:label"
    TComponentId sender = 0;
    uint8_t eventId = 0;
    int32_t level = 0;  // 0 while waiting, else the event level that runs its handler
    TArrayString arguments;
};

class TSceneLink {
public:
    virtual ~TSceneLink() = default;

    // The oldest waiting event, nullptr when none waits.
    virtual TEventRecord* NextWaitingEvent() = 0;
    // Removes one event of the queue.
    virtual void RemoveEvent(TEventRecord* event) = 0;
    virtual void RemoveEventsByLevel(int32_t level) = 0;
    // Removes every event whose handler has been started.
    virtual void RemoveRunningEvents() = 0;
    virtual void ClearEvents() = 0;

    // The name of a component that still exists; empty when it is gone.
    virtual std::string ComponentName(TComponentId id) const = 0;

    // Frees every component, both screens, the transition and the queued events; new screens follow.
    virtual void ResetScene() = 0;
    virtual void ClearHistoryFormats() = 0;
};

// The main scene's link; nullptr while no scene exists.
extern TSceneLink* SceneLink;

}  // namespace kavo
