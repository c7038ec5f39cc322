#pragma once
// The scene's event queue: components queue what happened to them (a click, the end of a sound, a
// timer's tick) and the interpreter takes the oldest waiting entry and runs its handler at an event
// level. An entry stays, running, until its level ends, so a component can tell that its previous
// event of the same kind has not been handled yet.
#include <cstdint>
#include <memory>
#include <string_view>

#include "files/array_string.h"
#include "files/obj_list.h"
#include "script/scene_link.h"

namespace kavo {

class TKavoBaseList;
class TTimerList;

class TTimerData : public TEventRecord {
public:
    explicit TTimerData(TTimerList& owner) : owner_(&owner) {}
    TTimerList& Owner() const { return *owner_; }

private:
    TTimerList* owner_;
};

class TTimerList {
public:
    explicit TTimerList(TKavoBaseList* scene = nullptr) : scene_(scene) {}

    // Appends a waiting entry; the caller looks for a duplicate first where the event asks for it.
    TTimerData& AddEvent(TComponentId sender, std::string_view handler, uint8_t eventId,
                         const TArrayString* arguments = nullptr);
    // The first entry, waiting or running, of that sender and event id; -1 when none.
    int IndexOfEvent(TComponentId sender, uint8_t eventId) const;
    // The first entry in queue order that waits; nullptr when none.
    TTimerData* NextWaiting() const;
    void RemoveByLevel(int32_t level);
    // Every entry whose handler has been started.
    void RemoveRunning();
    // Every waiting entry of a component (it is being destroyed or restarts).
    void RemoveWaitingOf(TComponentId sender);
    // One entry, found by identity; nothing when it is no longer queued.
    void Remove(const TEventRecord* entry);
    void Clear() { entries_.Clear(); }

    TTimerData* GetItem(int index) const { return entries_[index]; }
    int Count() const { return entries_.Count(); }
    TKavoBaseList* Scene() const { return scene_; }

private:
    template <typename Predicate>
    void RemoveIf(Predicate predicate);

    TObjList<TTimerData> entries_;
    TKavoBaseList* scene_;
};

}  // namespace kavo
