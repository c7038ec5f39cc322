// MIDI: loading an SMF of 16 tracks and a million events beside a plain reader of the same model (goal:
// no slower; the ratio to a bare loop reading the events into a vector is printed too); stepping a song
// by the sequencer's tick on a fake clock beside a plain loop sending the same events and as many bare
// ticks (1.5); a 3-minute GM song through the sequencer and FluidSynth beside FluidSynth's own player
// with the same settings, no audio driver, the same output length (1.1); the spread of the timer
// thread's wakes on a loaded machine beside a plain sleeping thread's (0.5). Each pair runs interleaved
// in one loop (the timers at once); the ratio ours / theirs is printed.
#include <benchmark/benchmark.h>
#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/midi_player.h"
#include "platform/midi_out.h"
#include "platform/sound_output.h"
#include "platform/timing.h"
#include "tests/support/smf_writer.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// 16 tracks of 62,500 events each: notes on and off with running status, a controller now and then.
const std::string& MillionEventSong() {
    static const std::string song = [] {
        std::vector<kavo::test::TSmfTrack> tracks(16);
        for (int t = 0; t < 16; ++t) {
            for (int i = 0; i < 62499 / 2; ++i) {
                tracks[t].NoteOn(i % 7 == 0 ? 0 : 12, t, 40 + i % 40, 1 + i % 120);
                if (i % 50 == 0)
                    tracks[t].Control(0, t, 7, i % 128);
                else
                    tracks[t].NoteOn(12, t, 40 + i % 40, 0);
            }
            tracks[t].End();
        }
        return kavo::test::WriteSmf(480, tracks);
    }();
    return song;
}

struct TPlainEvent {
    int64_t tick;
    uint8_t status, data1, data2;
};

// Steps over an event's delta (added to tick) and its status byte, if it has one (else the running one).
inline void PlainEventStart(const uint8_t*& q, int64_t& tick, uint8_t& status) {
    uint32_t delta = 0;
    do delta = delta << 7 | (*q & 0x7F);
    while (*q++ & 0x80);
    tick += delta;
    if (*q & 0x80) status = *q++;
}

// The bare read: the chunks walked and every event's tick and bytes kept, nothing else.
void PlainRead(const std::string& file, std::vector<TPlainEvent>& events) {
    events.clear();
    const auto* p = reinterpret_cast<const uint8_t*>(file.data());
    const uint8_t* end = p + file.size();
    p += 14;
    while (p + 8 <= end) {
        const uint32_t length = uint32_t{p[4]} << 24 | p[5] << 16 | p[6] << 8 | p[7];
        const uint8_t* q = p + 8;
        const uint8_t* chunkEnd = q + length;
        int64_t tick = 0;
        uint8_t status = 0;
        while (q < chunkEnd) {
            PlainEventStart(q, tick, status);
            if (status == 0xFF) {
                q += 2 + q[1];
                continue;
            }
            const uint8_t d1 = *q++;
            const uint8_t d2 = (status & 0xE0) == 0xC0 ? 0 : *q++;
            events.push_back({tick, status, d1, d2});
        }
        p = chunkEnd;
    }
}

// The reference proper: the model a loader has to build, written plainly over a trusted file. Each
// event's tick, time, track, read number, type and stored bytes (meta events too); each track's notes
// per channel with their ends; the events in time order (a stable sort of the tracks read one after the
// other); the times at the tempo of the moment; the beats of a 4/4 grid (the song has no time
// signature) and their times.
struct TModelEvent {
    int64_t tick;
    int32_t time;
    uint32_t read;
    int32_t track;
    uint32_t offset, size;
    uint8_t type;
};
struct TModelNote {
    uint8_t velocity, key;
    int64_t start, end;
};
struct TPlainModel {
    std::vector<uint8_t> bytes;
    std::vector<TModelEvent> events;
    std::vector<std::array<std::vector<TModelNote>, 16>> notes;
    std::vector<int64_t> beatTicks;
    std::vector<int32_t> beatTimes;
};

void PlainModelRead(const std::string& file, TPlainModel& model) {
    const auto* p = reinterpret_cast<const uint8_t*>(file.data());
    const uint8_t* end = p + file.size();
    const int32_t division = p[12] << 8 | p[13];
    p += 14;
    model.bytes.reserve(file.size());
    uint32_t read = 0;
    int64_t endTick = 0;
    for (int32_t track = 0; p + 8 <= end; ++track) {
        const uint32_t length = uint32_t{p[4]} << 24 | p[5] << 16 | p[6] << 8 | p[7];
        const uint8_t* q = p + 8;
        const uint8_t* chunkEnd = q + length;
        auto& notes = model.notes.emplace_back();
        std::array<std::array<int32_t, 128>, 16> latest;
        for (auto& keys : latest)
            keys.fill(-1);
        int64_t tick = 0;
        uint8_t status = 0;
        while (q < chunkEnd) {
            PlainEventStart(q, tick, status);
            TModelEvent event{tick, 0, read++, track, static_cast<uint32_t>(model.bytes.size()), 0, 0};
            if (status == 0xFF) {
                const uint8_t meta = *q++;
                const uint32_t size = *q++;
                model.bytes.push_back(0xFF);
                model.bytes.push_back(meta);
                model.bytes.insert(model.bytes.end(), q, q + size);
                q += size;
                event.size = size + 2;
                event.type = meta == 0x2F ? 18 : meta == 0x51 ? 9 : 0;
            } else {
                const uint8_t d1 = *q++;
                const bool two = (status & 0xE0) != 0xC0;
                const uint8_t d2 = two ? *q++ : 0;
                model.bytes.push_back(status);
                model.bytes.push_back(d1);
                if (two) model.bytes.push_back(d2);
                event.size = two ? 3 : 2;
                const int kind = status >> 4, channel = status & 0x0F;
                const bool on = kind == 0x9 && d2 != 0;
                event.type = on ? 1 : kind == 0x8 || kind == 0x9 ? 2 : static_cast<uint8_t>(kind - 7);
                if (on) {
                    latest[channel][d1 & 0x7F] = static_cast<int32_t>(notes[channel].size());
                    notes[channel].push_back({d2, d1, tick / (division / 48), 0});
                } else if (event.type == 2 && latest[channel][d1 & 0x7F] >= 0) {
                    notes[channel][latest[channel][d1 & 0x7F]].end = tick / (division / 48);
                }
            }
            model.events.push_back(event);
        }
        endTick = std::max(endTick, tick);
        p = chunkEnd;
    }
    std::stable_sort(model.events.begin(), model.events.end(),
                     [](const TModelEvent& a, const TModelEvent& b) { return a.tick < b.tick; });
    int32_t tempo = 500000;
    double time = 0;
    int64_t previous = 0;
    for (TModelEvent& event : model.events) {
        const auto msPerTick = static_cast<float>(1.0 / division * tempo / 1000.0);
        time += std::nearbyint(static_cast<double>(event.tick - previous) * msPerTick);
        event.time = static_cast<int32_t>(time);
        if (event.type == 9) {
            const uint8_t* b = &model.bytes[event.offset];
            tempo = b[2] << 16 | b[3] << 8 | b[4];
        }
        previous = event.tick;
    }
    for (int64_t position = 0; position < endTick; position += division)
        model.beatTicks.push_back(position);
    model.beatTimes.assign(model.beatTicks.size(), 0);
    size_t beat = 1;
    for (const TModelEvent& event : model.events)
        for (; beat < model.beatTicks.size() && model.beatTicks[beat] <= event.tick; ++beat)
            model.beatTimes[beat] = event.time;
}

// Loading beside the plain reader of the same model (goal: no slower). For information, beside
// the bare read as well: the chunks walked and every event's tick and bytes kept, nothing else.
void BM_LoadBesidePlainModelRead(benchmark::State& state) {
    const std::string& file = MillionEventSong();
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    double ours = 0, theirs = 0, bare = 0;
    for (auto _ : state) {
        // Each makes its memory afresh.
        TPlainModel model;
        std::vector<TPlainEvent> plain;
        const auto t0 = Clock::now();
        kavo::TMidiV midi;
        midi.LoadFromBytes(bytes);
        benchmark::DoNotOptimize(midi.SongLength());
        const auto t1 = Clock::now();
        PlainModelRead(file, model);
        benchmark::DoNotOptimize(model.events.data());
        const auto t2 = Clock::now();
        PlainRead(file, plain);
        benchmark::DoNotOptimize(plain.data());
        const auto t3 = Clock::now();
        ours += Seconds(t1 - t0);
        theirs += Seconds(t2 - t1);
        bare += Seconds(t3 - t2);
        if (midi.Events().size() != model.events.size() || midi.Events().size() != plain.size() + 16 ||
            midi.SongLength() != model.events.back().time || midi.Vibrants().size() != model.beatTicks.size())
            state.SkipWithError("the models differ");
    }
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.counters["goal"] = 1;
    state.counters["ratio_to_bare_read"] = bare > 0 ? ours / bare : 0;
    state.counters["plain_model_to_bare_read"] = bare > 0 ? theirs / bare : 0;
}

class TCountingOut : public kavo::platform::IMidiOut {
public:
    uint64_t sum = 0;
    std::vector<std::string> DeviceNames() override { return {"count"}; }
    bool Open(int) override { return true; }
    void Close() override {}
    bool IsOpen() const override { return true; }
    void Reset() override {}
    void ShortMessage(uint32_t message) override { sum += message; }
    void LongMessage(std::span<const uint8_t> bytes) override { sum += bytes.size(); }
};

class TStepClock : public kavo::IMidiClock {
public:
    uint32_t now = 0;
    uint32_t Now() override { return now; }
    void Sleep(uint32_t) override {}
};

// The sequencer's ticks through a million events beside a plain send of the same events through the
// output's interface plus as many bare ticks of a sequencer with nothing due: the lock that Stop and
// Close wait for, the clock and the progress stores every tick must take (at about fourteen events a
// tick, a sixth of the ticks' time) (goal: at most 1.5 times).
void BM_TicksBesidePlainSend(benchmark::State& state) {
    TCountingOut out;
    TStepClock clock;
    kavo::TMidiPlayV player(out, clock, false);
    kavo::TMemoryStream stream(MillionEventSong());
    player.LoadFromStream(stream);
    player.Open(-1);
    TCountingOut idleOut;
    TStepClock idleClock;
    kavo::TMidiPlayV idle(idleOut, idleClock, false);
    kavo::test::TSmfTrack far;
    far.NoteOn(0, 0, 60, 1).NoteOn(0x0FFFFFFF, 0, 60, 0).NoteOn(1, 0, 60, 1);
    kavo::TMemoryStream idleStream(kavo::test::WriteSmf(480, {far.End()}));
    idle.LoadFromStream(idleStream);
    idle.Open(-1);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        player.Play(0, 0, -1);
        int64_t ticks = 0;
        while (!player.IsEnd()) {
            clock.now += 10;
            player.RunTick();
            ++ticks;
        }
        player.Stop();
        const auto t1 = Clock::now();
        // Through the output's interface, as the sequencer must send: a call the compiler cannot inline.
        kavo::platform::IMidiOut* sink = &out;
        benchmark::DoNotOptimize(sink);
        for (const kavo::TMidiMsgEvent& event : player.Events())
            if (event.kind == kavo::TMidiKind::Channel) sink->ShortMessage(event.GetShortMessage());
        idle.Play(0, 0, -1);
        for (int64_t i = 0; i < ticks; ++i) {
            idleClock.now += 10;
            idle.RunTick();
        }
        idle.Stop();
        const auto t2 = Clock::now();
        ours += Seconds(t1 - t0);
        theirs += Seconds(t2 - t1);
    }
    benchmark::DoNotOptimize(out.sum);
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.counters["goal"] = 1.5;
}

// Eight instruments playing eighths and chords for three minutes at 120 beats a minute.
std::string GmSong() {
    std::vector<kavo::test::TSmfTrack> tracks(8);
    const int programs[8] = {0, 24, 32, 40, 48, 56, 73, 80};
    for (int t = 0; t < 8; ++t) {
        tracks[t].Program(0, t, programs[t]).Control(0, t, 7, 90);
        for (int i = 0; i < 360 * 2; ++i) {
            const int key = 48 + (i * (t + 3) + t * 5) % 24;
            tracks[t].NoteOn(0, t, key, 70 + t * 5).NoteOn(240, t, key, 0);
        }
        tracks[t].End();
    }
    return kavo::test::WriteSmf(480, tracks);
}

fluid_settings_t* SynthSettings() {
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", 44100);
    fluid_settings_setnum(settings, "synth.gain", 0.2);
    fluid_settings_setint(settings, "synth.device-id", 16);
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    return settings;
}

void BM_SongThroughSynthBesideFluidPlayer(benchmark::State& state) {
    const std::string song = GmSong();
    constexpr int kBlock = 441;  // 10 ms
    constexpr int kBlocks = 18000 + 100;
    std::vector<int16_t> samples(kBlock * 2);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            kavo::platform::TSoundOutput output(false);
            const auto synth = kavo::platform::CreateSynthMidiOut(output);
            TStepClock clock;
            kavo::TMidiPlayV player(*synth, clock, false);
            kavo::TMemoryStream stream(song);
            player.LoadFromStream(stream);
            if (!player.Open(-1)) state.SkipWithError("no SoundFont");
            player.Play(0, 0, -1);
            for (int i = 0; i < kBlocks; ++i) {
                clock.now += 10;
                player.RunTick();
                output.Mix(samples.data(), kBlock);
            }
            player.Close();
        }
        const auto t1 = Clock::now();
        {
            fluid_settings_t* settings = SynthSettings();
            fluid_synth_t* synth = new_fluid_synth(settings);
            for (const std::string& path : kavo::platform::DefaultSoundFonts())
                if (fluid_synth_sfload(synth, path.c_str(), 1) != FLUID_FAILED) break;
            fluid_player_t* player = new_fluid_player(synth);
            fluid_player_add_mem(player, song.data(), song.size());
            fluid_player_play(player);
            for (int i = 0; i < kBlocks; ++i)
                fluid_synth_write_s16(synth, kBlock, samples.data(), 0, 2, samples.data(), 1, 2);
            delete_fluid_player(player);
            delete_fluid_synth(synth);
            delete_fluid_settings(settings);
        }
        const auto t2 = Clock::now();
        ours += Seconds(t1 - t0);
        theirs += Seconds(t2 - t1);
    }
    benchmark::DoNotOptimize(samples.data());
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.counters["goal"] = 1.1;
}

// The sequencer's own timer thread beside a plain thread that waits 10 ms between wakes in the same way,
// both running at once on a machine loaded with a busy thread per core: the spread of their wake-to-wake
// intervals (the mean distance from the median interval), ours / the plain thread's (goal: at most half;
// a machine that grants no higher priority gives about 1).
class TWakeClock : public kavo::IMidiClock {
public:
    std::vector<Clock::time_point> wakes;
    uint32_t Now() override {
        wakes.push_back(Clock::now());
        return kavo::platform::TimeGetTime();
    }
    void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

double Spread(const std::vector<Clock::time_point>& wakes) {
    std::vector<double> intervals;
    // The first wakes are left out: the threads start meanwhile.
    for (size_t i = 4; i < wakes.size(); ++i)
        intervals.push_back(Seconds(wakes[i] - wakes[i - 1]) * 1e3);
    if (intervals.empty()) return 0;
    std::vector<double> sorted = intervals;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
    const double median = sorted[sorted.size() / 2];
    double sum = 0;
    for (double interval : intervals)
        sum += std::abs(interval - median);
    return sum / static_cast<double>(intervals.size());
}

void BM_TimerJitterBesideSleepingThreadUnderLoad(benchmark::State& state) {
    // A note every half second for ten minutes: the timer ticks all along.
    kavo::test::TSmfTrack notes;
    for (int i = 0; i < 1200; ++i)
        notes.NoteOn(i == 0 ? 0 : 96, 0, 60, 1);
    const std::string song = kavo::test::WriteSmf(96, {notes.End()});
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::vector<std::thread> load;
        for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
            load.emplace_back([&stop] {
                while (!stop.load(std::memory_order_relaxed)) {
                }
            });
        TCountingOut out;
        TWakeClock clock;
        std::vector<Clock::time_point> plainWakes;
        {
            kavo::TMidiPlayV player(out, clock, true);
            kavo::TMemoryStream stream(song);
            player.LoadFromStream(stream);
            player.Open(-1);
            std::mutex mutex;
            std::condition_variable wake;
            std::thread plain([&] {
                std::unique_lock lock(mutex);
                while (!wake.wait_for(lock, std::chrono::milliseconds(kavo::TMidiPlayV::kTimerInterval),
                                      [&] { return stop.load(); }))
                    plainWakes.push_back(Clock::now());
            });
            player.Play(0, 0, -1);
            std::this_thread::sleep_for(std::chrono::seconds(4));
            player.Stop();
            {
                std::lock_guard lock(mutex);
                stop = true;
            }
            wake.notify_all();
            plain.join();
        }
        for (std::thread& thread : load)
            thread.join();
        ours += Spread(clock.wakes);
        theirs += Spread(plainWakes);
    }
    state.counters["ours_spread_ms"] = ours / static_cast<double>(state.iterations());
    state.counters["plain_spread_ms"] = theirs / static_cast<double>(state.iterations());
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.counters["goal"] = 0.5;
}

}  // namespace

BENCHMARK(BM_LoadBesidePlainModelRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TicksBesidePlainSend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SongThroughSynthBesideFluidPlayer)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_TimerJitterBesideSleepingThreadUnderLoad)->Unit(benchmark::kMillisecond)->Iterations(2);
