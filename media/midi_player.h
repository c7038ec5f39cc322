#pragma once
// The MIDI sequencer: plays a loaded song's event list by its millisecond times on a MIDI output. A timer
// thread wakes every 10 ms while playing and sends each event whose time has passed; the main thread
// loads, plays from a time (chasing controllers, programs and SysEx up to there), stops, and scales
// controllers by a percentage (the item's volume is controller 7). The clock and the output are handed
// in, so tests step the ticks themselves.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "media/midi_file.h"

namespace kavo {

namespace platform {
class IMidiOut;
}

// The sequencer's time: the system's millisecond counter (wrapping) and a pause.
class IMidiClock {
public:
    virtual ~IMidiClock() = default;
    virtual uint32_t Now() = 0;
    virtual void Sleep(uint32_t ms) = 0;
};
IMidiClock& SystemMidiClock();

struct TMidiDevice {
    std::string name;
};

class TMidiPlayV : public TMidiV {
public:
    static constexpr uint32_t kTimerInterval = 10;
    // A stall moves the song on by at most this much a tick; what is overdue then goes out in one burst.
    static constexpr uint32_t kMaxTickStep = 1000;
    // A chase pauses 10 ms after each GS reset, at most this long in all.
    static constexpr uint32_t kMaxChasePause = 100;

    // timerThread false: nothing ticks but RunTick.
    TMidiPlayV(platform::IMidiOut& out, IMidiClock& clock, bool timerThread = true);
    // Ends the timer thread; the device is not closed (its owner closes it first).
    ~TMidiPlayV() override;

    const std::vector<TMidiDevice>& Devices() const { return devices_; }
    // -1 the mapper. False when the device does not open.
    bool Open(int deviceId);
    void Close();
    bool IsOpen() const;

    // Stops, then loads; controller 7 of every channel counts as 127. The position stays for Play.
    void LoadFromStream(TMemoryStream& stream);
    // From the tick when above 0; else from fromMs when beat is -1; else from bar fromMs, beat.
    void Play(int64_t fromTick, int32_t fromMs, int32_t beat);
    void Stop();
    bool IsPlaying() const { return enabled_; }
    // Auto-repeat off and the last event reached; true for an empty song.
    bool IsEnd() const { return !autoRepeat_ && index_ >= static_cast<int64_t>(Events().size()) - 1; }
    int64_t SongPosition() const { return position_; }
    int64_t CurrentIndex() const { return index_; }
    bool AutoRepeat() const { return autoRepeat_; }
    void SetAutoRepeat(bool value) { autoRepeat_ = value; }

    void AllNotesOff();
    void SendMasterVolume();
    void SetControllerPercent(int channel, int controller, int32_t percent);
    void SetControllerPercentAll(int controller, int32_t percent);
    // The controller's value scaled by its percentage, within 0 .. 127.
    void SendController(int channel, int controller);
    void SendLongMessage(std::span<const uint8_t> bytes);

    int64_t IndexOfTick(int64_t tick) const;
    int64_t IndexOfTime(int64_t ms) const;
    int64_t IndexOfBeat(int32_t bar, int32_t beat) const;

    // One wake of the timer: the tick, when playing, with the tick held while it runs.
    void RunTick();

protected:
    void EventsChanged() override;

private:
    // Holding the tick: no tick runs and none starts until it is released. It does not nest: nothing
    // that runs with it held (a tick, a chase, a load, the output, the clock) calls a method that holds it.
    using THold = std::lock_guard<std::mutex>;
    // Turns the timer off before the tick is held: a running tick ends its burst at the next event, so
    // Stop, Close, Play and a load wait for one event, not for a burst. True when it was on.
    bool TurnOff();
    void SendEvent(const TMidiMsgEvent& event);
    // A channel message; a controller's value is kept and sent at its percentage.
    void SendShortMessage(uint32_t message);
    void Chase(int64_t target);
    void Enable(bool value);
    void TimerLoop();

    platform::IMidiOut& out_;
    IMidiClock& clock_;
    std::vector<TMidiDevice> devices_;
    std::mutex tick_;
    std::atomic<bool> enabled_{false};
    std::atomic<bool> autoRepeat_{false};
    std::atomic<int64_t> index_{0};
    std::atomic<int64_t> position_{0};
    uint32_t previousTick_ = 0;
    // Each event as the tick takes it, in the event list's order: its time and, for a channel message,
    // the message packed. The tick sends a message as it stands unless kLook is set: on a controller
    // (whose value it keeps and scales), on SysEx and meta events (0 besides, SendEvent sends them) and
    // on the last event, which is never sent. It reads these 8 bytes a channel message and nothing else.
    static constexpr uint32_t kLook = 1u << 31;
    struct TSend {
        int32_t time;
        uint32_t message;
    };
    std::vector<TSend> sends_;
    std::array<std::array<int32_t, 128>, 16> values_{};
    std::array<std::array<int32_t, 128>, 16> percents_{};

    std::mutex wakeMutex_;
    std::condition_variable wake_;
    bool terminated_ = false;
    std::thread thread_;
};

}  // namespace kavo
