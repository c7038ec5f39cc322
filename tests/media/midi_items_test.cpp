// MIDI items of a manager whose sequencer plays on a recording output and a clock the test steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/error.h"
#include "files/vr_file_manager.h"
#include "media/media_managers.h"
#include "media/midi_items.h"
#include "media/midi_player.h"
#include "platform/text_encoding.h"
#include "tests/support/archive_writer.h"
#include "tests/support/fake_midi_out.h"
#include "tests/support/smf_writer.h"
#include "tests/support/temp_dir.h"

namespace kavo {
namespace {

using Log = std::vector<std::string>;
using test::TSmfTrack;
using test::WriteSmf;

// Time moves only when a test changes now, and Sleep returns at once, so no wait in the sequencer
// slows a test.
class TStepClock : public IMidiClock {
public:
    uint32_t now = 0;
    uint32_t Now() override { return now; }
    void Sleep(uint32_t) override {}
};

// Builds the expected log of one controller change sent to each of the 16 channels in order.
// Controllers(7, 63), for instance, runs from "B0 07 3F" to "BF 07 3F".
Log Controllers(int controller, int value) {
    Log log;
    for (int channel = 0; channel < 16; ++channel)
        log.push_back(platform::TFakeMidiOut::Hex(
            std::vector<uint8_t>{static_cast<uint8_t>(0xB0 + channel), static_cast<uint8_t>(controller),
                                 static_cast<uint8_t>(value)}));
    return log;
}

// Takes the first log by value and appends to that copy, so calls can be nested to spell out a
// longer sequence.
Log Then(Log a, const Log& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::string kMasterVolume = "F0 7F 7F 04 01 00 7F F7";

// A note at 0 and one at 500 ms; the song ends at 1,000 ms.
const std::string kSong = WriteSmf(96, {TSmfTrack().Program(0, 0, 9).NoteOn(0, 0, 60, 100).NoteOn(96, 0, 62, 100).End(96)});
// 960 ticks at 96 a quarter are ten quarters, which at the default 500 ms each give the 5,000 ms
// checked below.
const std::string kOther = WriteSmf(96, {TSmfTrack().NoteOn(0, 1, 70, 50).End(960)});

class MidiItems : public testing::Test {
protected:
    void SetUp() override {
        dir.Write("song.mid", kSong);
        dir.Write("empty.mid", "");
        dir.Write("bgm.sgt", "RIFF segment");
        dir.Write("data.dat", test::BuildArchive(102, {{"bgm\\other.MID", kOther, true}}));
        CreateFileSystem();
        VrFileManager()->SetBaseDir(dir.Path().string());
        ASSERT_GE(VrFileManager()->AddArchive(dir.File("data.dat")), 0);
        out.names = {"Synth A", "Synth B"};
        manager = std::make_unique<TMidiManager>(out, clock, false);
    }
    // The manager goes while the file system its songs came from still exists. Resetting an
    // already empty pointer does nothing, so a test may drop the manager itself.
    void TearDown() override {
        manager.reset();
        FreeFileSystem();
    }
    TDMediaItem& Create(const std::string& name) { return *manager->CreateItem(name); }
    // Moves the clock before each tick, so every tick sees 10 ms more. A span that is no multiple
    // of 10 is rounded up.
    void Run(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 10) {
            clock.now += 10;
            manager->GetPlayer()->RunTick();
        }
    }

    test::TempDir dir;
    platform::TFakeMidiOut out;
    TStepClock clock;
    std::unique_ptr<TMidiManager> manager;
};

TEST_F(MidiItems, PlayOpensTheDeviceAndSendsTheVolumeAsControllerSeven) {
    TDMediaItem& item = Create("song.mid");
    EXPECT_EQ(item.GetLength(), 1000);
    EXPECT_FALSE(item.IsPlaying());
    // Reading the length parses the song but leaves the output alone; the device is opened only by
    // Play.
    EXPECT_EQ(out.Take(), Log{});
    item.SetVolume(-5000);
    item.Play();
    EXPECT_TRUE(item.IsPlaying());
    // The volume set before the device was open goes out with the play. -5000 arrives as 63 and 0
    // as 127, which fits a linear scale from -10000: 5000 * 127 / 10000 is 63.5, cut to 63.
    EXPECT_EQ(out.Take(), Then({"open -1", kMasterVolume}, Controllers(7, 63)));
    Run(10);
    EXPECT_EQ(out.Take(), (Log{"C0 09", "90 3C 64"}));
    item.SetVolume(0);
    EXPECT_EQ(out.Take(), Controllers(7, 127));
    // The note at 500 ms is not yet due in the tick that reaches 500, as an event must lie before
    // the position; the tick to 510 sends it and leaves only the end event.
    Run(1000);
    EXPECT_TRUE(item.IsEnd());
    EXPECT_TRUE(item.IsPlaying());
    // The song's position stands where the tick reached the last event.
    EXPECT_EQ(item.GetPosition(), 510);
}

TEST_F(MidiItems, PauseKeepsThePositionAndPlayResumesThere) {
    TDMediaItem& item = Create("song.mid");
    item.Play();
    Run(600);
    item.Pause();
    EXPECT_TRUE(item.IsPaused());
    EXPECT_FALSE(item.IsPlaying());
    // Drops what the first play and the pause sent, so the next check sees the resume alone. It
    // holds no "open", because a pause keeps the device open.
    out.Take();
    item.Play();
    // From event 0 up to the last one before the saved 600 ms, notes left out.
    EXPECT_EQ(out.Take(), Then(Then(Log{kMasterVolume}, Controllers(123, 0)), Then({"C0 09"}, Controllers(7, 127))));
    EXPECT_FALSE(item.IsPaused());
    // Set while paused, a position waits for the next play.
    item.Pause();
    // A negative position counts as the start of the song.
    item.SetPosition(-30);
    item.Play();
    EXPECT_EQ(item.GetPosition(), 0);
}

TEST_F(MidiItems, OneSongAtATime) {
    TDMediaItem& first = Create("song.mid");
    // The archive stores this entry as other.MID; names are matched without regard to case.
    TDMediaItem& second = Create("bgm\\other.mid");
    first.Play();
    second.SetAutoRepeat(true);  // not current: nothing
    EXPECT_FALSE(second.GetAutoRepeat());
    second.Play();
    EXPECT_FALSE(first.IsPlaying());
    EXPECT_TRUE(second.IsPlaying());
    EXPECT_EQ(second.GetLength(), 5000);
    second.SetAutoRepeat(true);
    EXPECT_TRUE(second.GetAutoRepeat());
    out.Take();
    // Freeing the current item stops the song and closes the device; freeing another changes nothing.
    manager->FreeItem(&first);
    EXPECT_EQ(out.Take(), Log{});
    manager->FreeItem(&second);
    // The notes are silenced on all channels before the device is reset and closed.
    EXPECT_EQ(out.Take(), Then(Controllers(123, 0), {"reset", "close"}));
    EXPECT_EQ(manager->Current(), nullptr);
}

TEST_F(MidiItems, WhatHoldsNoSongPlaysNothingAndEndsAtOnce) {
    TDMediaItem& song = Create("song.mid");
    for (const char* name : {"bgm.sgt", "empty.mid"}) {
        SCOPED_TRACE(name);
        // Gives each pass a running song to interrupt, which accounts for the first round of notes
        // off in the expected log.
        song.Play();
        Run(10);
        TDMediaItem& item = Create(name);
        out.Take();
        item.Play();
        Run(1000);
        // Stopped as another song loads; from its start, with notes off again.
        EXPECT_EQ(out.Take(), Then(Then(Then(Controllers(123, 0), {kMasterVolume}), Controllers(123, 0)),
                                   Controllers(7, 127)));
        EXPECT_TRUE(item.IsEnd());
        EXPECT_EQ(item.GetLength(), 0);
    }
    // Creating an item does not look for its file, so a missing one shows only when the song is
    // first needed.
    TDMediaItem& missing = Create("none.mid");
    EXPECT_THROW(missing.Play(), EKavoError);
    EXPECT_THROW(missing.GetLength(), EKavoError);
}

TEST_F(MidiItems, ADisabledManagerPlaysOnResume) {
    TDMediaItem& item = Create("song.mid");
    manager->SetEnabled(false);
    item.Play();
    // The play asked for while sound is off is remembered, and enabling the manager carries it
    // out.
    EXPECT_TRUE(item.PlayOnResume());
    EXPECT_FALSE(item.IsPlaying());
    manager->SetEnabled(true);
    EXPECT_TRUE(item.IsPlaying());
}

TEST_F(MidiItems, ListsAndSelectsDevices) {
    const std::string mapper = platform::Utf8ToCp932("MIDIマッパー");
    EXPECT_EQ(manager->GetDeviceCount(), 3);
    struct {
        int index;
        // Index 0 is the mapper and the output's own devices follow from 1, hence a count of 3 for
        // two names. Indexes outside that range give the mapper's name.
        std::string name;
    } names[] = {{0, mapper}, {1, "Synth A"}, {2, "Synth B"}, {3, mapper}, {-1, mapper}};
    for (const auto& n : names)
        EXPECT_EQ(manager->GetDeviceName(n.index), n.name) << n.index;
    struct {
        std::string choice;
        // Case is ignored in the match, and an unknown name falls back to the mapper.
        std::string selected;
    } choices[] = {{"synth b", "Synth B"}, {"Nothing", mapper}, {"SYNTH A", "Synth A"}};
    for (const auto& c : choices) {
        manager->SelectDeviceByName(c.choice);
        EXPECT_EQ(manager->GetSelectedDeviceName(), c.selected) << c.choice;
    }
    // Playing, the song moves to the new device at its position.
    TDMediaItem& item = Create("song.mid");
    item.Play();
    // Synth A was chosen last: index 1 in the manager's list is device 0 of the output, just as
    // the mapper is -1.
    EXPECT_EQ(out.Take().front(), "open 0");
    Run(600);
    out.Take();
    // An index past the end selects the last device.
    manager->SelectDevice(9);
    const Log log = out.Take();
    EXPECT_EQ(manager->GetSelectedDeviceName(), "Synth B");
    // The first 16 entries are the notes off of the old device. The size is asserted because the
    // iterators below would otherwise run past the log.
    ASSERT_GE(log.size(), 19u);
    EXPECT_EQ(Log(log.begin() + 16, log.begin() + 19), (Log{"reset", "close", "open 1"}));
    EXPECT_TRUE(item.IsPlaying());
}

TEST_F(MidiItems, TheManagerClosesTheDeviceWhenItGoes) {
    Create("song.mid").Play();
    out.Take();
    manager.reset();
    EXPECT_EQ(out.Take(), Then(Controllers(123, 0), {"reset", "close"}));
}

}  // namespace
}  // namespace kavo
