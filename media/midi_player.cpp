#include "media/midi_player.h"

#include <algorithm>
#include <chrono>

#include "platform/midi_out.h"
#include "platform/thread_name.h"
#include "platform/thread_priority.h"
#include "platform/timing.h"

namespace kavo {

namespace {

class TSystemMidiClock : public IMidiClock {
public:
    uint32_t Now() override { return platform::TimeGetTime(); }
    void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

constexpr uint8_t kMasterVolume[8] = {0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x7F, 0xF7};

}  // namespace

IMidiClock& SystemMidiClock() {
    static TSystemMidiClock clock;
    return clock;
}

TMidiPlayV::TMidiPlayV(platform::IMidiOut& out, IMidiClock& clock, bool timerThread) : out_(out), clock_(clock) {
    for (auto& channel : percents_)
        channel.fill(100);
    for (std::string& name : out_.DeviceNames())
        devices_.push_back(TMidiDevice{std::move(name)});
    if (timerThread) thread_ = std::thread(&TMidiPlayV::TimerLoop, this);
}

TMidiPlayV::~TMidiPlayV() {
    {
        std::lock_guard lock(wakeMutex_);
        terminated_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void TMidiPlayV::TimerLoop() {
    platform::NameThisThread("midi-timer");
    platform::RaiseToTimeCritical();
    std::unique_lock lock(wakeMutex_);
    while (!terminated_) {
        // Disabled, the thread sleeps until it is enabled again.
        if (!enabled_) {
            wake_.wait(lock, [this] { return terminated_ || enabled_; });
            continue;
        }
        if (wake_.wait_for(lock, std::chrono::milliseconds(kTimerInterval), [this] { return terminated_; }))
            break;
        lock.unlock();
        RunTick();
        lock.lock();
    }
}

void TMidiPlayV::Enable(bool value) {
    {
        std::lock_guard lock(wakeMutex_);
        enabled_ = value;
    }
    if (value) wake_.notify_all();
}

bool TMidiPlayV::Open(int deviceId) {
    THold hold(tick_);
    return out_.Open(deviceId);
}

bool TMidiPlayV::IsOpen() const {
    return out_.IsOpen();
}

bool TMidiPlayV::TurnOff() {
    std::lock_guard lock(wakeMutex_);
    return enabled_.exchange(false);
}

void TMidiPlayV::Close() {
    if (!out_.IsOpen()) return;
    TurnOff();
    THold hold(tick_);
    out_.Reset();
    out_.Close();
}

void TMidiPlayV::LoadFromStream(TMemoryStream& stream) {
    const bool playing = TurnOff();
    THold hold(tick_);
    if (playing) AllNotesOff();
    TMidiV::LoadFromStream(stream);
    for (auto& channel : values_)
        channel[7] = 127;
}

void TMidiPlayV::EventsChanged() {
    sends_.clear();
    sends_.reserve(Events().size());
    for (const TMidiMsgEvent& event : Events()) {
        const uint32_t message = event.kind == TMidiKind::Channel ? event.GetShortMessage() : 0;
        const bool asItStands = message != 0 && (message & 0xF0) != 0xB0;
        sends_.push_back({event.time, asItStands ? message : message | kLook});
    }
    if (!sends_.empty()) sends_.back().message |= kLook;
}

void TMidiPlayV::Stop() {
    const bool playing = TurnOff();
    THold hold(tick_);
    if (playing) AllNotesOff();
}

void TMidiPlayV::AllNotesOff() {
    if (!out_.IsOpen()) return;
    for (uint32_t channel = 0; channel < 16; ++channel)
        out_.ShortMessage((0xB0 | channel) | 123 << 8);
}

void TMidiPlayV::SendMasterVolume() {
    SendLongMessage(kMasterVolume);
}

void TMidiPlayV::SetControllerPercent(int channel, int controller, int32_t percent) {
    THold hold(tick_);
    percents_[channel & 0x0F][controller & 0x7F] = percent;
    if (enabled_) SendController(channel, controller);
}

void TMidiPlayV::SetControllerPercentAll(int controller, int32_t percent) {
    for (int channel = 0; channel < 16; ++channel)
        SetControllerPercent(channel, controller, percent);
}

void TMidiPlayV::SendController(int channel, int controller) {
    channel &= 0x0F;
    controller &= 0x7F;
    // A volume outside its range gives a percentage outside 0 .. 100.
    const int64_t scaled = int64_t{values_[channel][controller]} * percents_[channel][controller] / 100;
    const auto value = static_cast<uint32_t>(std::clamp<int64_t>(scaled, 0, 127));
    out_.ShortMessage((0xB0 | static_cast<uint32_t>(channel)) | static_cast<uint32_t>(controller) << 8 | value << 16);
}

void TMidiPlayV::SendLongMessage(std::span<const uint8_t> bytes) {
    if (out_.IsOpen()) out_.LongMessage(bytes);
}

void TMidiPlayV::SendShortMessage(uint32_t message) {
    if ((message & 0xF0) != 0xB0) {
        out_.ShortMessage(message);
        return;
    }
    const uint32_t channel = message & 0x0F;
    const uint32_t controller = message >> 8 & 0x7F;
    values_[channel][controller] = static_cast<int32_t>(message >> 16 & 0xFF);
    SendController(static_cast<int>(channel), static_cast<int>(controller));
}

void TMidiPlayV::SendEvent(const TMidiMsgEvent& event) {
    switch (event.kind) {
        case TMidiKind::Channel: SendShortMessage(event.GetShortMessage()); break;
        case TMidiKind::SysEx: SendLongMessage(event.Bytes()); break;
        case TMidiKind::Meta: break;
    }
}

void TMidiPlayV::RunTick() {
    THold hold(tick_);
    if (!enabled_) return;
    const TSend* sends = sends_.data();
    // Held where the loop finds it: read from the player after every send (which might change it, as far
    // as the compiler knows) each event's call waited on one more load, and the tick slowed more than
    // its floor whenever other work had taken the caches.
    platform::IMidiOut& out = out_;
    const int64_t last = static_cast<int64_t>(sends_.size()) - 1;
    int64_t index = index_.load(std::memory_order_relaxed);
    // At the last event a repeating song still has to reach that event's time to start again; a song
    // of one event has nothing to repeat.
    if (index >= last && (!autoRepeat_ || last <= 0)) return;
    const uint32_t now = clock_.Now();
    int64_t position =
        position_.load(std::memory_order_relaxed) + std::min(kMaxTickStep, now - previousTick_);
    previousTick_ = now;
    // Every overdue event goes out in this one burst, unless the timer is turned off meanwhile. The last
    // event is marked like a controller, so a plain message costs one test, not a test of the index too.
    while (sends[index].time < position) {
        const uint32_t message = sends[index].message;
        if ((message & kLook) == 0) {
            out.ShortMessage(message);
        } else if (index == last) {
            if (autoRepeat_) {
                AllNotesOff();
                index = 0;
                position = sends[0].time;
            }
            break;
        } else if (message != kLook) {
            SendShortMessage(message & ~kLook);
        } else {
            SendEvent(Events()[index]);
        }
        ++index;
        if (!enabled_.load(std::memory_order_relaxed)) break;
    }
    // Other threads only read these as progress: release stores, not a full fence a tick.
    index_.store(index, std::memory_order_release);
    position_.store(position, std::memory_order_release);
}

void TMidiPlayV::Play(int64_t fromTick, int32_t fromMs, int32_t beat) {
    TurnOff();
    THold hold(tick_);
    const int64_t target = fromTick > 0 ? IndexOfTick(fromTick)
                           : beat == -1 ? IndexOfTime(fromMs)
                                        : IndexOfBeat(fromMs, beat);
    if (target < index_) {
        AllNotesOff();
        index_ = 0;
        position_ = 0;
        Chase(target);
    } else if (target > index_) {
        AllNotesOff();
        Chase(target);
    }
    previousTick_ = clock_.Now();
    Enable(true);
}

void TMidiPlayV::Chase(int64_t target) {
    const auto& events = Events();
    uint32_t paused = 0;
    int64_t index = index_;
    for (; index < target; ++index) {
        const TMidiMsgEvent& event = events[index];
        position_.store(event.time, std::memory_order_release);
        if (event.type != mtNoteOn && event.type != mtNoteOff) SendEvent(event);
        // A synthesiser takes a moment to reset; on the main thread that pause stays short.
        if (event.type == mtGsReset && paused < kMaxChasePause) {
            clock_.Sleep(10);
            paused += 10;
        }
    }
    index_ = index;
}

namespace {

// The first event whose key equals the value; else the one before the first that exceeds it (0 for the
// first); 0 when every event is earlier.
template <class TKey>
int64_t IndexOf(const std::vector<TMidiMsgEvent>& events, int64_t value, TKey key) {
    const auto at = std::lower_bound(events.begin(), events.end(), value,
                                     [&key](const TMidiMsgEvent& e, int64_t v) { return key(e) < v; });
    if (at == events.end()) return 0;
    const int64_t index = at - events.begin();
    return key(*at) == value ? index : std::max<int64_t>(0, index - 1);
}

}  // namespace

int64_t TMidiPlayV::IndexOfTime(int64_t ms) const {
    return IndexOf(Events(), ms, [](const TMidiMsgEvent& e) { return int64_t{e.time}; });
}

int64_t TMidiPlayV::IndexOfTick(int64_t tick) const {
    return IndexOf(Events(), tick, [](const TMidiMsgEvent& e) { return e.tick; });
}

int64_t TMidiPlayV::IndexOfBeat(int32_t bar, int32_t beat) const {
    const auto& beats = Vibrants();
    for (size_t i = 0; i < beats.size(); ++i) {
        if (beats[i].bar == bar && beats[i].beat == beat) return IndexOfTick(beats[i].tick);
        if (beats[i].bar > bar) return IndexOfTick(beats[i == 0 ? 0 : i - 1].tick);
    }
    return 0;
}

}  // namespace kavo
