#include "shell/tick_drivers.h"

#include <algorithm>

#include "script/run_state.h"

namespace kavo {

TTickDrivers::TTickDrivers(TClockSource now, bool saverDriver, bool previewTimer)
    : now_(std::move(now)), saver_(saverDriver), preview_(previewTimer) {
    const uint32_t start = now_();
    lastTick_ = start;
    loopWake_ = start;
    loopDeadline_ = start + 1;
    previewDeadline_ = start + kPreviewPeriod;
    lastWakeTime_ = start;
    SetSaverPace(kDefaultRefreshRate, false);
}

void TTickDrivers::SetSaverPace(int32_t refreshRate, bool presentWaits) {
    const uint32_t rate = static_cast<uint32_t>(std::max(refreshRate, 1));
    // Rounded up: never more than one tick per refresh.
    const uint32_t span = presentWaits ? 750 : 1000;
    saverPeriod_ = (span + rate - 1) / rate;
}

uint32_t TTickDrivers::TimeUntilDue() const {
    const uint32_t now = now_();
    int64_t wait = UINT32_MAX;  // a suspended loop driver alone waits for activation
    if (!loopSuspended_) wait = std::min<int64_t>(wait, Until(loopDeadline_, now));
    if (preview_) wait = std::min<int64_t>(wait, Until(previewDeadline_, now));
    if (saver_) wait = std::min<int64_t>(wait, Until(lastTick_ + saverPeriod_, now));
    return static_cast<uint32_t>(std::max<int64_t>(wait, 0));
}

void TTickDrivers::ResumeLoop() {
    if (!loopSuspended_) return;
    loopSuspended_ = false;
    // The wait it was in ends now; the long gap since its previous wake-up makes that wake-up a stall.
    loopDeadline_ = now_();
}

void TTickDrivers::CountTick(uint32_t now) {
    // The time since the previous tick of any driver: each driver adding the time since its own previous
    // tick would count every interval twice where two drivers tick, and run the clock at twice real time.
    const uint32_t gap = now - lastTick_;
    lastTick_ = now;
    GlobalClock.fetch_add(gap, std::memory_order_relaxed);
    // The clock keeps real time, but the components are not handed the whole of a long gap. One that
    // follows a short gap is a stall or a suspension and hands nothing, so that it does not move every
    // timer on at once (or backwards, past 2^31 ms). Gaps that stay long are a scene that is slow on this
    // machine: each hands its own length, at most a second, so that its waits and motions still go on.
    int32_t handed = 0;
    if (gap < kStallLimit)
        handed = static_cast<int32_t>(gap);
    else if (previousGap_ >= kStallLimit)
        handed = static_cast<int32_t>(std::min(gap, kSlowGapLimit));
    previousGap_ = gap;
    TickGap.store(handed, std::memory_order_relaxed);
}

void TTickDrivers::RunLoopDriver(const TTick& tick) {
    const uint32_t now = now_();
    const uint32_t d = now - loopWake_;
    int64_t wait = 1;
    if (d < kStallLimit) {
        lastWakeTime_ = now;
        CountTick(now);
        tick();
        // The next wake-up comes 15 ms after this one, or 1 ms after a tick that took longer.
        wait = int64_t{kLoopPeriod} - static_cast<int32_t>(now_() - now);
    }
    loopWake_ = now;
    loopDeadline_ = now_() + static_cast<uint32_t>(std::max<int64_t>(1, wait));
}

void TTickDrivers::RunDue(const TTick& tick) {
    if (!loopSuspended_ && Until(loopDeadline_, now_()) <= 0) RunLoopDriver(tick);
    if (preview_ && Until(previewDeadline_, now_()) <= 0) {
        const uint32_t now = now_();
        CountTick(now);
        previewDeadline_ = now + kPreviewPeriod;
        tick();
    }
    if (saver_ && Until(lastTick_ + saverPeriod_, now_()) <= 0) {
        CountTick(now_());
        tick();
    }
}

}  // namespace kavo
