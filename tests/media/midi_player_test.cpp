#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "media/midi_player.h"
#include "platform/thread_priority.h"
#include "tests/support/fake_midi_out.h"
#include "tests/support/smf_writer.h"
#include "tests/support/thread_scheduling.h"

namespace kavo {
namespace {

using Log = std::vector<std::string>;
using test::TSmfTrack;
using test::WriteSmf;
using namespace std::string_literals;

class TFakeMidiClock : public IMidiClock {
public:
    std::atomic<uint32_t> now{1000};  // moved by the test while the timer thread reads it
    std::vector<uint32_t> sleeps;
    uint32_t Now() override { return now; }
    void Sleep(uint32_t ms) override { sleeps.push_back(ms); }
};

Log NotesOff() {
    Log log;
    for (int channel = 0; channel < 16; ++channel)
        log.push_back(platform::TFakeMidiOut::Hex(std::vector<uint8_t>{static_cast<uint8_t>(0xB0 + channel), 0x7B, 0}));
    return log;
}

Log Then(Log a, const Log& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class MidiPlayer : public testing::Test {
protected:
    platform::TFakeMidiOut out;
    TFakeMidiClock clock;
    TMidiPlayV player{out, clock, false};

    void Load(const std::string& file) {
        TMemoryStream stream(file);
        player.LoadFromStream(stream);
    }
    void LoadAndOpen(const std::string& file) {
        Load(file);
        ASSERT_TRUE(player.Open(-1));
        out.Take();
    }
    // The timer's wakes over ms milliseconds of the clock.
    void Run(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 10) {
            clock.now += 10;
            player.RunTick();
        }
    }
};

// At 96 ticks a quarter and the default tempo, 96 ticks are 500 ms.
const std::string kSong = WriteSmf(96, {TSmfTrack()
                                            .Program(0, 0, 5)
                                            .Control(0, 0, 7, 100)
                                            .NoteOn(0, 0, 60, 100)
                                            .Event(96, {0xE0, 0x00, 0x50})
                                            .NoteOff(0, 0, 60)
                                            .NoteOn(96, 0, 62, 90)
                                            .NoteOff(96, 0, 62)
                                            .End()});

TEST_F(MidiPlayer, SendsEachEventOnceItsTimeHasPassed) {
    LoadAndOpen(kSong);
    player.Play(0, 0, -1);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_EQ(out.Take(), Log{});
    Run(10);
    EXPECT_EQ(out.Take(), (Log{"C0 05", "B0 07 64", "90 3C 64"}));
    Run(490);
    EXPECT_EQ(out.Take(), Log{});
    Run(10);
    EXPECT_EQ(out.Take(), (Log{"E0 00 50", "80 3C 40"}));
    Run(1000);
    // The end-of-track event is never sent; the song stays playing at its end.
    EXPECT_EQ(out.Take(), (Log{"90 3E 5A", "80 3E 40"}));
    EXPECT_TRUE(player.IsEnd());
    EXPECT_TRUE(player.IsPlaying());
    player.Stop();
    EXPECT_EQ(out.Take(), NotesOff());
    EXPECT_FALSE(player.IsPlaying());
}

// Each 10 ms step sends, in the list's order, every event before the new position but the last: a
// channel message as it stands, a SysEx as a long message, a meta event not at all. A second song loaded
// into the same player is sent from its own list; a third, whose track lacks its end, ends with a note
// due in the same tick as the one before it, which is not sent either.
TEST_F(MidiPlayer, SendsEveryKindOfEventByTheList) {
    const std::string songs[] = {
        WriteSmf(
            96, {TSmfTrack()
                     .Meta(0, 0x01, "text")
                     .Event(7, {0xD1, 0x40})
                     .SysEx(0, "\x43\x10\xF7"s)
                     .Control(3, 1, 10, 20)
                     .NoteOn(5, 1, 64, 70)
                     .Event(0, {0xA1, 64, 3})
                     .End(9),
                 TSmfTrack().Program(7, 2, 9).NoteOn(0, 2, 40, 1).Tempo(2, 250000).NoteOff(40, 2, 40).End()}),
        WriteSmf(48, {TSmfTrack().NoteOn(1, 4, 50, 2).Event(30, {0xE4, 1, 2}).NoteOn(0, 4, 50, 0).End(60)}),
        WriteSmf(96, {TSmfTrack().Control(0, 5, 7, 90).NoteOn(20, 5, 60, 1).NoteOn(0, 5, 61, 1)}),
    };
    ASSERT_TRUE(player.Open(-1));
    for (const std::string& song : songs) {
        Load(song);
        player.Play(0, 0, -1);
        out.Take();
        const auto& events = player.Events();
        Log expected;
        int64_t position = 0;
        for (size_t index = 0; index + 1 < events.size();) {
            position += 10;
            for (; index + 1 < events.size() && events[index].time < position; ++index)
                if (events[index].kind != TMidiKind::Meta)
                    expected.push_back(platform::TFakeMidiOut::Hex(events[index].Bytes()));
        }
        Run(static_cast<uint32_t>(position));
        EXPECT_EQ(out.Take(), expected);
        EXPECT_TRUE(player.IsEnd());
        Run(1000);
        EXPECT_EQ(out.Take(), Log{});
    }
}

TEST_F(MidiPlayer, ResumesBySendingNotesOffAndChasingAllButNotes) {
    LoadAndOpen(kSong);
    player.Play(0, 0, -1);
    Run(1010);
    const int32_t saved = static_cast<int32_t>(player.SongPosition());
    player.Stop();
    out.Take();
    player.Play(0, saved, -1);
    EXPECT_EQ(out.Take(), Then(NotesOff(), {"C0 05", "B0 07 64", "E0 00 50"}));
    // The lookup lands before the saved position: the song goes on from the last event chased (500).
    EXPECT_EQ(player.SongPosition(), 500);
    Run(510);
    EXPECT_EQ(out.Take(), Log{"90 3E 5A"});

    // A fresh song played from 0 after another: notes off, then from its first event.
    Load(WriteSmf(96, {TSmfTrack().NoteOn(10, 1, 50, 10).End(10)}));
    out.Take();
    player.Play(0, 0, -1);
    EXPECT_EQ(out.Take(), NotesOff());
    Run(100);
    EXPECT_EQ(out.Take(), Log{"91 32 0A"});
}

TEST_F(MidiPlayer, FindsTheEventOfATime) {
    LoadAndOpen(kSong);  // times 0 0 0 500 500 1000 1500 1500
    struct {
        int64_t ms, index;
    } cases[] = {{0, 0}, {499, 2}, {500, 3}, {501, 4}, {1500, 6}, {1501, 0}, {99999, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(player.IndexOfTime(c.ms), c.index) << c.ms;
    EXPECT_EQ(player.IndexOfTick(96), 3);
    EXPECT_EQ(player.IndexOfBeat(0, 2), player.IndexOfTick(192));
    EXPECT_EQ(player.IndexOfBeat(7, 0), 0);
}

TEST_F(MidiPlayer, PausesAfterGsResetsOfAChaseAtMostATenthOfASecond) {
    const std::string gsReset = "\x41\x10\x42\x12\x40\x00\x7F\x00\x41\xF7"s;
    TSmfTrack track;
    for (int i = 0; i < 3; ++i)
        track.SysEx(10, gsReset);
    LoadAndOpen(WriteSmf(96, {track.NoteOn(10, 0, 60, 1).End()}));
    player.Play(0, player.Events()[3].time, -1);
    EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{10, 10, 10}));
    EXPECT_EQ(out.Take(), Then(NotesOff(), Log(3, platform::TFakeMidiOut::Hex(std::vector<uint8_t>{
                                                       0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0, 0x7F, 0, 0x41, 0xF7}))));

    TSmfTrack many;
    for (int i = 0; i < 25; ++i)
        many.SysEx(10, gsReset);
    LoadAndOpen(WriteSmf(96, {many.NoteOn(10, 0, 60, 1).End()}));
    clock.sleeps.clear();
    player.Play(0, player.Events()[25].time, -1);
    EXPECT_EQ(clock.sleeps, std::vector<uint32_t>(10, 10));
}

TEST_F(MidiPlayer, RepeatsFromTheStartWithNotesOff) {
    LoadAndOpen(kSong);
    player.SetAutoRepeat(true);
    player.Play(0, 0, -1);
    Run(1500);
    out.Take();
    Run(10);
    EXPECT_EQ(out.Take(), Then({"80 3E 40"}, NotesOff()));
    EXPECT_EQ(player.CurrentIndex(), 0);
    EXPECT_FALSE(player.IsEnd());
    Run(10);
    EXPECT_EQ(out.Take(), (Log{"C0 05", "B0 07 64", "90 3C 64"}));
}

// A song that ends with a rest, repeat turned on while it plays: each pass reaches the end of the song
// before it starts again, and the song goes on pass after pass.
TEST_F(MidiPlayer, RepeatsASongThatEndsWithARest) {
    LoadAndOpen(WriteSmf(96, {TSmfTrack().NoteOn(0, 0, 60, 100).NoteOff(96, 0, 60).End(96)}));  // 0, 500, 1000
    player.Play(0, 0, -1);
    Run(100);
    player.SetAutoRepeat(true);
    Run(900);
    EXPECT_EQ(out.Take(), (Log{"90 3C 64", "80 3C 40"}));
    EXPECT_EQ(player.SongPosition(), 1000);
    Run(10);
    EXPECT_EQ(out.Take(), NotesOff());
    EXPECT_EQ(player.CurrentIndex(), 0);
    EXPECT_EQ(player.SongPosition(), 0);
    Run(2000);
    EXPECT_EQ(out.Take(), Then(Then({"90 3C 64", "80 3C 40"}, NotesOff()), {"90 3C 64", "80 3C 40"}));
    EXPECT_FALSE(player.IsEnd());
    EXPECT_TRUE(player.IsPlaying());
    // Turned off, the song stays at its end.
    player.SetAutoRepeat(false);
    Run(1000);
    EXPECT_EQ(out.Take(), Log{});
    EXPECT_TRUE(player.IsEnd());
}

// Every event that is due goes out in the tick that finds it due: a song that sets all 2,048 controllers
// before its first notes starts them on time, and after a stall of a second a dense song sends the whole
// second at once.
TEST_F(MidiPlayer, SendsEveryOverdueEventInOneBurst) {
    TSmfTrack setUp;
    for (int channel = 0; channel < 16; ++channel)
        for (int controller = 0; controller < 128; ++controller)
            setUp.Control(0, channel, controller, 64);
    for (int channel = 0; channel < 16; ++channel)
        setUp.NoteOn(0, channel, 60, 100);
    LoadAndOpen(WriteSmf(96, {setUp.End(96)}));
    player.Play(0, 0, -1);
    Run(10);
    Log sent = out.Take();
    ASSERT_EQ(sent.size(), 2048u + 16u);
    EXPECT_EQ(sent.back(), "9F 3C 64");

    TSmfTrack dense;  // 4,000 notes a second, four every millisecond
    for (int i = 0; i < 8000; ++i)
        dense.NoteOn(i > 0 && i % 4 == 0 ? 1 : 0, i % 16, i % 128, 1 + i % 127);
    LoadAndOpen(WriteSmf(500, {dense.End()}));  // a tick of a millisecond
    player.Play(0, 0, -1);
    out.Take();  // the notes off of a new song
    clock.now += 60000;
    player.RunTick();
    EXPECT_EQ(player.SongPosition(), 1000);
    EXPECT_EQ(out.Take().size(), 4000u);
}

// An output that, at its nth message, waits until the sequencer is told to stop: what the tick sends
// after that is what Stop and Close have to wait for.
class TStallingMidiOut : public platform::TFakeMidiOut {
public:
    TMidiPlayV* player = nullptr;
    size_t stallAt = 0;
    std::atomic<bool> stalled{false};
    std::atomic<size_t> sent{0};

    void ShortMessage(uint32_t message) override {
        TFakeMidiOut::ShortMessage(message);
        if (++sent != stallAt) return;
        stalled = true;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (player->IsPlaying() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::yield();
    }
};

// A million notes at one instant go out in one burst, which Stop and Close end between two events: they
// do not wait for the rest of it. Played again, the burst goes out whole.
TEST(MidiPlayerBurst, StopAndCloseEndABurstBetweenTwoEvents) {
    constexpr int kNotes = 1'000'000;
    TStallingMidiOut out;
    TFakeMidiClock clock;
    TMidiPlayV player(out, clock, false);
    out.player = &player;
    TSmfTrack burst;
    for (int i = 0; i < kNotes; ++i)
        burst.NoteOn(0, i % 16, i % 128, 1 + i % 127);
    TMemoryStream stream(WriteSmf(96, {burst.End(96)}));
    player.LoadFromStream(stream);
    ASSERT_TRUE(player.Open(-1));
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "Close" : "Stop");
        out.stallAt = 5000;
        player.Play(0, 0, -1);
        out.Take();
        out.sent = 0;
        out.stalled = false;
        clock.now += 10;
        std::atomic<bool> ticked{false};
        std::thread tick([&] {
            player.RunTick();
            ticked = true;
        });
        while (!out.stalled && !ticked)
            std::this_thread::yield();
        close ? player.Close() : player.Stop();
        tick.join();
        const Log log = out.Take();
        ASSERT_TRUE(out.stalled);
        // The burst ended with the event the tick was sending; then the notes off or the reset.
        ASSERT_EQ(log.size(), close ? 5000u + 2 : 5000u + 16);
        EXPECT_EQ(Log(log.begin() + 5000, log.end()), (close ? Log{"reset", "close"} : NotesOff()));
        EXPECT_FALSE(player.IsPlaying());
        if (close) break;
        // Played again from the start, the whole burst goes out in one tick.
        player.Play(0, 0, -1);
        out.Take();
        out.stallAt = 0;
        clock.now += 10;
        player.RunTick();
        EXPECT_EQ(out.Take().size(), static_cast<size_t>(kNotes));
        EXPECT_TRUE(player.IsEnd());
        player.Stop();
    }
}

TEST_F(MidiPlayer, ScalesControllersByTheirPercentage) {
    LoadAndOpen(WriteSmf(96, {TSmfTrack().NoteOn(0, 0, 60, 1).Control(96, 3, 7, 100).End(96)}));
    // Stopped: only stored.
    player.SetControllerPercentAll(7, 50);
    EXPECT_EQ(out.Take(), Log{});
    player.Play(0, 0, -1);
    Run(10);
    out.Take();
    player.SetControllerPercentAll(7, 50);
    Log half;
    for (int channel = 0; channel < 16; ++channel)
        half.push_back(platform::TFakeMidiOut::Hex(std::vector<uint8_t>{static_cast<uint8_t>(0xB0 + channel), 7, 0x3F}));
    EXPECT_EQ(out.Take(), half);
    Run(500);
    EXPECT_EQ(out.Take(), Log{"B3 07 32"});  // the file's 100 at 50 %
    // Volumes beyond their range give percentages beyond 0 .. 100: the values stay within 0 .. 127.
    struct {
        int32_t percent;
        const char* sent;
    } cases[] = {{150, "B3 07 7F"}, {-100, "B3 07 00"}, {0, "B3 07 00"}, {100, "B3 07 64"}};
    for (const auto& c : cases) {
        player.SetControllerPercent(3, 7, c.percent);
        EXPECT_EQ(out.Take(), Log{c.sent}) << c.percent;
    }
}

TEST_F(MidiPlayer, CatchesUpAtMostASecondATickAfterAStall) {
    LoadAndOpen(WriteSmf(96, {TSmfTrack().NoteOn(96 * 3, 0, 60, 1).NoteOn(96, 0, 61, 1).End()}));
    player.Play(0, 0, -1);
    clock.now += 60000;
    player.RunTick();
    EXPECT_EQ(player.SongPosition(), 1000);
    EXPECT_EQ(out.Take(), Log{});
    clock.now += 60000;
    player.RunTick();
    EXPECT_EQ(out.Take(), Log{"90 3C 01"});
    clock.now += 60000;
    player.RunTick();
    EXPECT_EQ(out.Take(), Log{"90 3D 01"});
}

TEST_F(MidiPlayer, AnEmptySongIsAtItsEnd) {
    LoadAndOpen("not a midi file");
    EXPECT_TRUE(player.IsEnd());
    player.Play(0, 500, -1);
    Run(100);
    EXPECT_EQ(out.Take(), Log{});
    EXPECT_TRUE(player.IsEnd());
}

TEST_F(MidiPlayer, SendsNothingOnAClosedDevice) {
    out.failOpen = true;
    Load(kSong);
    EXPECT_FALSE(player.Open(-1));
    player.SendMasterVolume();
    player.Play(0, 0, -1);
    Run(2000);
    player.Stop();
    player.Close();
    EXPECT_EQ(out.Take(), Log{"open -1"});
    EXPECT_EQ(player.Devices().size(), 1u);
    EXPECT_EQ(player.Devices()[0].name, "Fake Synth");
}

TEST_F(MidiPlayer, ClosesWithAResetAndSendsTheMasterVolume) {
    LoadAndOpen(kSong);
    player.SendMasterVolume();
    EXPECT_EQ(out.Take(), Log{"F0 7F 7F 04 01 00 7F F7"});
    player.Play(0, 0, -1);
    player.Close();
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(out.Take(), (Log{"reset", "close"}));
}

TEST(MidiPlayerThread, TicksUntilStopped) {
    platform::TFakeMidiOut out;
    TFakeMidiClock clock;
    TMidiPlayV player(out, clock, true);
    TMemoryStream stream(kSong);
    player.LoadFromStream(stream);
    ASSERT_TRUE(player.Open(-1));
    player.Play(0, 0, -1);
    clock.now += 600;  // read by the timer thread once it wakes
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (player.CurrentIndex() < 5 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::yield();
    player.Stop();
    EXPECT_EQ(player.CurrentIndex(), 5);
    EXPECT_EQ(out.log[1], "C0 05");
}

// The timer thread is raised as a time-critical timer asks: it runs with what the system grants a thread
// that asks (the timer's wake spread beside a plain raised thread is microseconds, too small to guard).
TEST(MidiPlayerThread, RunsWithTheTimeCriticalGrant) {
    test::TThreadScheduling granted;
    std::thread([&] {
        platform::RaiseToTimeCritical();
        granted = test::ThisThreadsScheduling();
    }).join();

    class TTimerThreadClock : public TFakeMidiClock {
    public:
        uint32_t Now() override {
            if (gettid() != test_) {
                std::lock_guard lock(mutex);
                if (!timer) timer = test::ThisThreadsScheduling();
            }
            return TFakeMidiClock::Now();
        }
        std::mutex mutex;
        std::optional<test::TThreadScheduling> timer;

    private:
        const pid_t test_ = gettid();
    };
    platform::TFakeMidiOut out;
    TTimerThreadClock clock;
    TMidiPlayV player(out, clock, true);
    TMemoryStream stream(kSong);
    player.LoadFromStream(stream);
    ASSERT_TRUE(player.Open(-1));
    player.Play(0, 0, -1);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        {
            std::lock_guard lock(clock.mutex);
            if (clock.timer || std::chrono::steady_clock::now() > give_up) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    player.Stop();
    std::lock_guard lock(clock.mutex);
    ASSERT_TRUE(clock.timer.has_value());
    EXPECT_EQ(*clock.timer, granted);
}

}  // namespace
}  // namespace kavo
