#include "components/kavo_timer.h"

#include "components/kavo_scene.h"
#include "script/run_state.h"

namespace kavo {

void TKavoTimer::SetDelay(int32_t value) {
    delay_ = value;
    Restart();
}

void TKavoTimer::SetPaused(bool value) {
    if (paused_ == value) return;
    paused_ = value;
    Restart();
}

void TKavoTimer::SetOnNotify(std::string_view value) {
    onNotify_ = value;
    Restart();
}

void TKavoTimer::Restart() {
    if (TKavoScene* scene = GetOwner()) scene->RemoveWaitingOf(*this);
    lastTime_ = GlobalClock.load();
}

bool TKavoTimer::Update() {
    TKavoScene* scene = GetOwner();
    const bool pending = scene && scene->IndexOfEvent(*this, PR_ONNOTIFY) >= 0;
    if (fired_ && autoScrap_) return !pending;
    if (delay_ < 0 || paused_) return false;
    const uint32_t period = static_cast<uint32_t>(delay_);
    if (period != 0 && GlobalClock.load() - lastTime_ < period) return false;
    lastTime_ += period;
    if (!pending) {
        // Without a handler nothing is queued (an entry naming no page would hold up every later
        // event), yet the period counts as fired, so a one-shot timer without one still goes.
        if (scene && !onNotify_.empty()) scene->AddEvent(*this, onNotify_, PR_ONNOTIFY, nullptr);
        fired_ = true;
    }
    return false;
}

}  // namespace kavo
