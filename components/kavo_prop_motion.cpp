/*
 * Each update writes the value for the time elapsed so far and only then adds the frame's TickGap,
 * so the first write is the starting value. The target is looked up by name once; from then on its
 * handle tells whether it still exists. A pause leaves the elapsed time where it stood.
 */
#include "components/kavo_prop_motion.h"

#include <cmath>
#include <numbers>

#include "components/component_props.h"
#include "components/kavo_base_list.h"
#include "files/error.h"
#include "script/run_state.h"

namespace kavo {

Extended TKavoPropMotion::ValueAt(int64_t e, bool& ended) const {
    const int64_t l = Duration;
    ended = false;
    // Tested before the end, so even a Duration of 0 or 1 writes the start first and ends on a
    // later update.
    if (e == 0) return from_;
    if (e >= l - 1) {
        ended = true;
        return To;
    }
    const Extended half = std::numbers::pi_v<Extended> / 2;
    const Extended le = static_cast<Extended>(l), ee = static_cast<Extended>(e);
    switch (Mode) {
        case kSlowStart:
            // Halfway from 0 to 100 with Duration 1000 (e = 500) this gives about 29.4, kSlowEnd
            // 70.7 and linear 50.
            return To - std::sin((le - ee - 1) * half / le) * (To - from_);
        case kSlowEnd:
            return from_ + std::sin(ee * half / le) * (To - from_);
        default:
            return from_ + (To - from_) * ee / le;
    }
}

bool TKavoPropMotion::Update() {
    if (paused_) return false;
    TKavoBaseList* scene = Bases;
    if (scene == nullptr) return true;
    TKavoObject* target = nullptr;
    if (!target_.IsNull()) {
        target = target_.Get(*scene);
        if (target == nullptr) return true;
    } else {
        target = scene->FindComponent(TargetName);
        if (target == nullptr || PropId >= kPropertyCount) return true;
        target_ = TKavoHandle(target);
        TParamFloat start;
        GetComponentProp(start, *target, PropId);
        from_ = start.GetAsFloat();
    }
    bool ended = false;
    value_.SetAsFloat(ValueAt(elapsed_, ended));
    try {
        SetComponentProp(*target, PropId, value_);
    } catch (const EKavoError&) {
        // A value the property refuses would be refused again every frame.
        return true;
    }
    elapsed_ += TickGap.load(std::memory_order_relaxed);
    return ended;
}

}  // namespace kavo
