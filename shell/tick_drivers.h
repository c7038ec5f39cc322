#pragma once
// The tick drivers as deadlines of the one event loop on the main thread. The loop driver runs in every
// mode: it aims at one tick every 15 ms, waiting 15 ms minus the time its tick took and at least 1 ms,
// and a wake-up 300 ms or more after its previous one (a stall, a suspension) runs no tick. A full run adds
// the screen-saver driver, due one display refresh after the latest tick of any driver, so that a saver
// running for hours never ticks faster than the display can show; the preview adds a 100 ms timer. Each
// tick, whichever driver runs it, advances the clock by the real time since the previous tick, so two
// drivers never count the same interval, and hands the components that gap as the last gap: nothing
// after a stall, at most a second while every tick is slow.
#include <cstdint>
#include <functional>

namespace kavo {

class TTickDrivers {
public:
    using TClockSource = std::function<uint32_t()>;
    using TTick = std::function<void()>;

    static constexpr uint32_t kLoopPeriod = 15;
    static constexpr uint32_t kStallLimit = 300;
    // The most a slow tick hands the components.
    static constexpr uint32_t kSlowGapLimit = 1000;
    static constexpr uint32_t kPreviewPeriod = 100;
    static constexpr int32_t kDefaultRefreshRate = 60;

    // now reads the millisecond counter (platform::TimeGetTime in the player).
    TTickDrivers(TClockSource now, bool saverDriver, bool previewTimer);

    // Milliseconds until a driver is due; 0 when one is due now.
    uint32_t TimeUntilDue() const;
    // Runs every driver that is due, each with one tick of its own.
    void RunDue(const TTick& tick);

    // The display's refresh rate (at least 1 Hz), and whether a present waits for the next refresh: that
    // wait then paces the ticks, and the screen-saver driver's deadline, a quarter shorter, only keeps a
    // present that does not really wait from spinning.
    void SetSaverPace(int32_t refreshRate, bool presentWaits);
    uint32_t SaverPeriod() const { return saverPeriod_; }

    // Deactivation suspends the loop driver and activation resumes it.
    void SuspendLoop() { loopSuspended_ = true; }
    void ResumeLoop();
    bool LoopSuspended() const { return loopSuspended_; }
    // The screen-saver driver ends with the window; the preview timer while the form goes away.
    void StopSaver() { saver_ = false; }
    void StopPreviewTimer() { preview_ = false; }

    // The loop driver's latest counted wake-up; activation sets it anew.
    uint32_t LastWakeTime() const { return lastWakeTime_; }
    void SetLastWakeTime(uint32_t time) { lastWakeTime_ = time; }

private:
    // Adds the time since the previous tick to the clock and stores what the components are handed of it
    // as the last gap.
    void CountTick(uint32_t now);
    void RunLoopDriver(const TTick& tick);
    static int32_t Until(uint32_t deadline, uint32_t now) { return static_cast<int32_t>(deadline - now); }

    TClockSource now_;
    bool saver_;
    bool preview_;
    bool loopSuspended_ = false;
    uint32_t lastTick_;         // when the previous tick of any driver was counted
    uint32_t previousGap_ = 0;  // the gap that tick counted
    uint32_t loopWake_;         // the loop driver's previous wake-up (t0)
    uint32_t loopDeadline_;     // its next wake-up
    uint32_t previewDeadline_;
    uint32_t saverPeriod_ = 0;
    uint32_t lastWakeTime_;
};

}  // namespace kavo
