#pragma once
// A stored reference to a component that neither keeps it alive nor is fooled by a new object created
// at the address of a freed one: the serial, never reused, decides.
#include <cstdint>

#include "components/kavo_object.h"
#include "components/kavo_scene.h"

namespace kavo {

class TKavoHandle {
public:
    TKavoHandle() = default;
    explicit TKavoHandle(TKavoObject* object) : serial_(object ? object->Serial() : 0) {}

    uint64_t Serial() const { return serial_; }
    bool IsNull() const { return serial_ == 0; }
    // Whether the handle was made from this object (which must exist).
    bool Refers(const TKavoObject& object) const { return serial_ != 0 && object.Serial() == serial_; }
    // The object while the scene still lists it (or a screen), else nullptr.
    TKavoObject* Get(const TKavoScene& scene) const { return scene.FindBySerial(serial_); }

private:
    uint64_t serial_ = 0;
};

}  // namespace kavo
