#pragma once
// The component a film track made, followed by its serial in the scene it was made in: one the scene
// has freed, or that waits to be freed, is never touched again.
#include "components/kavo_handle.h"

namespace kavo {

class TTrackComponent {
public:
    TTrackComponent() = default;
    TTrackComponent(const TTrackComponent&) = delete;
    TTrackComponent& operator=(const TTrackComponent&) = delete;

    // nullptr when none was made, or it is gone.
    TKavoObject* Get() const {
        if (scene_ == nullptr || handle_.IsNull()) return nullptr;
        TKavoObject* object = handle_.Get(*scene_);
        return object != nullptr && !object->IsScrapped() ? object : nullptr;
    }
    template <typename T>
    T* As() const {
        return static_cast<T*>(Get());
    }
    // The component, or a new T made in the scene and named by name() when there is none.
    template <typename T, typename Name>
    T* GetOrMake(TKavoScene* scene, Name name) {
        if (TKavoObject* object = Get()) return static_cast<T*>(object);
        if (scene == nullptr) return nullptr;
        T& made = CreateComponent<T>(*scene);
        made.SetName(name());
        Set(made);
        return &made;
    }
    void Set(TKavoObject& object) {
        handle_ = TKavoHandle(&object);
        scene_ = object.GetOwner();
    }
    // Takes it off the screen and schedules it for deletion; forgotten either way.
    void Delete() {
        if (TKavoObject* object = Get()) {
            object->Invalidate();
            object->Delete();
        }
        handle_ = TKavoHandle();
        scene_ = nullptr;
    }

private:
    TKavoHandle handle_;
    TKavoScene* scene_ = nullptr;
};

}  // namespace kavo
