// A script's MIDI song on the real scene: the sound component's item played by the sequencer on
// FluidSynth, its samples pulled from an output of the test's own as the device would take them, the
// messages recorded on their way to the synthesiser, and the sequencer's clock the scene's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "components/kavo_sound.h"
#include "files/vr_file_manager.h"
#include "media/media_startup.h"
#include "media/midi_player.h"
#include "platform/midi_out.h"
#include "platform/sound_output.h"
#include "script/run_state.h"
#include "tests/engine/device_share.h"
#include "tests/engine/scene_fixture.h"
#include "tests/support/archive_writer.h"
#include "tests/support/fake_midi_out.h"
#include "tests/support/smf_writer.h"

namespace kavo::test {
namespace {

using Log = std::vector<std::string>;
const Base RT = Base().RunThrough();

// Records what passes on to the synthesiser.
class TRecordingOut : public platform::IMidiOut {
public:
    explicit TRecordingOut(platform::IMidiOut& synth) : synth_(synth) {}
    std::vector<std::string> DeviceNames() override { return synth_.DeviceNames(); }
    bool Open(int id) override {
        record_.Open(id);
        return synth_.Open(id);
    }
    void Close() override {
        record_.Close();
        synth_.Close();
    }
    bool IsOpen() const override { return synth_.IsOpen(); }
    void Reset() override {
        record_.Reset();
        synth_.Reset();
    }
    void ShortMessage(uint32_t message) override {
        record_.ShortMessage(message);
        synth_.ShortMessage(message);
    }
    void LongMessage(std::span<const uint8_t> bytes) override {
        record_.LongMessage(bytes);
        synth_.LongMessage(bytes);
    }
    Log Take() { return record_.Take(); }

private:
    platform::IMidiOut& synth_;
    platform::TFakeMidiOut record_;
};

// The sequencer runs on the scene's clock.
class TSceneClock : public IMidiClock {
public:
    uint32_t Now() override { return GlobalClock; }
    void Sleep(uint32_t) override {}
};

double Rms(const std::vector<int16_t>& samples, size_t from = 0) {
    double sum = 0;
    for (size_t i = from; i < samples.size(); ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return samples.size() > from ? std::sqrt(sum / static_cast<double>(samples.size() - from)) : 0;
}

// The controller-7 values sent on channel 0.
std::vector<int> VolumesOf(const Log& log) {
    std::vector<int> values;
    for (const std::string& entry : log)
        if (entry.rfind("B0 07 ", 0) == 0) values.push_back(std::stoi(entry.substr(6), nullptr, 16));
    return values;
}

// A flute silent for half a second, then four notes of a quarter second; the song ends at 1.5 s.
const std::string kSong = WriteSmf(96, {TSmfTrack()
                                            .Program(0, 0, 73)
                                            .Control(0, 0, 7, 100)
                                            .NoteOn(96, 0, 69, 100)
                                            .NoteOn(48, 0, 69, 0)
                                            .NoteOn(0, 0, 72, 100)
                                            .NoteOn(48, 0, 72, 0)
                                            .NoteOn(0, 0, 76, 100)
                                            .NoteOn(48, 0, 76, 0)
                                            .NoteOn(0, 0, 81, 100)
                                            .NoteOn(48, 0, 81, 0)
                                            .End(96)});

// A note of half a second; the song ends half a second later.
const std::string kJingle = WriteSmf(96, {TSmfTrack().NoteOn(0, 1, 70, 50).NoteOn(96, 1, 70, 0).End(96)});

size_t Count(const Log& log, const std::string& entry) {
    return static_cast<size_t>(std::count(log.begin(), log.end(), entry));
}

class SceneMidiTest : public SceneScriptTest {
protected:
    SceneMidiTest() {
        SetMidiManagerMaker([this] { return std::make_unique<TMidiManager>(recorder, clock, false); });
        MediaInit({}, 0, 0, 0, 0);
        dir.Write("data.dat", BuildArchive(102, {{"bgm.mid", kSong, true}, {"jingle.mid", kJingle, true}}));
        VrFileManager()->AddArchive(dir.File("data.dat"));
    }
    ~SceneMidiTest() override {
        EndScene();
        MediaFinal();
        SetMidiManagerMaker(nullptr);
    }

    // Ticks of 16 ms, each followed by the sequencer's tick and the samples due meanwhile.
    std::vector<int16_t> Play(int frames) {
        std::vector<int16_t> out;
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            MidiMan()->GetPlayer()->RunTick();
            const std::vector<int16_t> block = share.Take(GlobalClock);
            out.insert(out.end(), block.begin(), block.end());
        }
        return out;
    }
    TKavoSound* Sound() const { return dynamic_cast<TKavoSound*>(Bases->FindComponent("bgm")); }

    void Start(PropertyExprs properties) {
        PageWriter start;
        start.Component(CommandCode::Sound, std::move(properties), RT).Wait(None(), Value(Int(100000)));
        SceneScriptTest::Play(start);
    }

    platform::TSoundOutput output{false};
    std::unique_ptr<platform::IMidiOut> synth = platform::CreateSynthMidiOut(output);
    TRecordingOut recorder{*synth};
    TSceneClock clock;
    TDeviceShare share{output};
};

TEST_F(SceneMidiTest, ASongSoundsPausesResumesAndEndsWithItsHandler) {
    AddInt("ended");
    PageWriter handler;
    handler.Calc(Assign("ended", ocPlus, Var("ended"), Int(1)));
    WritePage("end.ksb", handler);
    Start({{PR_NAME, Value(Text("bgm"))},
           {PR_SOURCE, Value(Text("bgm.mid"))},
           {PR_ONPLAYEND, Value(Text("end.ksb"))}});
    // Silent before the first note at 500 ms.
    auto out = Play(25);
    ASSERT_NE(Sound(), nullptr);
    EXPECT_TRUE(Sound()->GetPlaying());
    EXPECT_LT(Rms(out), 2);
    const Log started = recorder.Take();
    ASSERT_GE(started.size(), 2u);
    EXPECT_EQ(started[0], "open -1");
    EXPECT_EQ(started[1], "F0 7F 7F 04 01 00 7F F7");
    // Sounding while the notes play.
    out = Play(20);
    EXPECT_GT(Rms(out, out.size() / 2), 300);

    // Paused: the notes stop; played again: all notes off, then the programs and controllers chased.
    Sound()->SetPaused(true);
    recorder.Take();
    out = Play(60);
    EXPECT_LT(Rms(out, out.size() / 2), 5);
    Sound()->SetPaused(false);
    const Log resumed = recorder.Take();
    const Log chased(resumed.begin() + std::min<size_t>(resumed.size(), 17), resumed.end());
    ASSERT_GE(chased.size(), 2u);
    EXPECT_EQ(chased[0], "C0 49");
    EXPECT_EQ(chased[1], "B0 07 64");
    // The chase ends at the last event before the saved 720 ms, the program at 0 ms: the song goes on
    // from there, so its first note sounds again half a second later.
    out = Play(45);
    EXPECT_GT(Rms(out, out.size() * 3 / 4), 100);

    // After the song: silence and the handler, queued at every tick the song stands at its end.
    EXPECT_EQ(IntVar("ended"), 0);
    out = Play(150);
    EXPECT_LT(Rms(out, out.size() * 3 / 4), 5);
    EXPECT_GE(IntVar("ended"), 1);
}

// Repeat turned on while the song plays: the song, which ends with a rest, goes round pass after pass.
// The next song, asked for no repeat, plays once and its handler runs.
TEST_F(SceneMidiTest, RepeatTurnedOnWhilePlayingLoopsThatSongAlone) {
    AddInt("ended");
    PageWriter handler;
    handler.Calc(Assign("ended", ocPlus, Var("ended"), Int(1)));
    WritePage("end.ksb", handler);
    PageWriter start;
    start.Component(CommandCode::Sound, {{PR_NAME, Value(Text("bgm"))}, {PR_SOURCE, Value(Text("bgm.mid"))}}, RT)
        .Wait(None(), Value(Int(300)))
        .SetProp(Value(Text("bgm")), Value(Int(PR_REPEAT)), True(), RT)
        .Wait(None(), Value(Int(7000)))
        .Component(CommandCode::Sound,
                   {{PR_NAME, Value(Text("jingle"))},
                    {PR_SOURCE, Value(Text("jingle.mid"))},
                    {PR_ONPLAYEND, Value(Text("end.ksb"))}},
                   RT)
        .Wait(None(), Value(Int(100000)));
    SceneScriptTest::Play(start);
    // Seven seconds: three passes of two seconds and more.
    Play(7000 / 16);
    ASSERT_NE(Sound(), nullptr);
    EXPECT_TRUE(Sound()->GetRepeat());
    EXPECT_TRUE(Sound()->GetPlaying());
    EXPECT_EQ(Count(recorder.Take(), "90 45 64"), 4u);
    EXPECT_LT(Sound()->GetIndex(), 2000);
    EXPECT_EQ(IntVar("ended"), 0);
    // The jingle once, then its end.
    Play(1600 / 16);
    const Log jingle = recorder.Take();
    EXPECT_EQ(Count(jingle, "91 46 32"), 1u);
    EXPECT_EQ(Count(jingle, "90 45 64"), 0u);
    EXPECT_GE(IntVar("ended"), 1);
    Play(1000 / 16);
    EXPECT_EQ(Count(recorder.Take(), "91 46 32"), 0u);
}

TEST_F(SceneMidiTest, VolumeIsControllerSeven) {
    Start({{PR_NAME, Value(Text("bgm"))}, {PR_SOURCE, Value(Text("bgm.mid"))}, {PR_VOLUME, Value(Int(500))}});
    Play(1);
    Log half;
    for (int channel = 0; channel < 16; ++channel)
        half.push_back(
            platform::TFakeMidiOut::Hex(std::vector<uint8_t>{static_cast<uint8_t>(0xB0 + channel), 7, 0x3F}));
    const Log log = recorder.Take();
    ASSERT_GE(log.size(), 18u);
    EXPECT_EQ(Log(log.end() - 16, log.end()), half);
}

TEST_F(SceneMidiTest, AFadeInMovesControllerSevenLinearly) {
    Start({{PR_NAME, Value(Text("bgm"))}, {PR_SOURCE, Value(Text("bgm.mid"))}, {PR_DELAY, Value(Int(1000))}});
    // Each tick's step sends the 16 channels' controller 7: on channel 0 the song's 100 scaled by the
    // fade's share of the way, which grows by 16 ms of 1,000 each tick.
    std::vector<int> volumes;
    for (int i = 0; i < 70; ++i) {
        Play(1);
        const std::vector<int> sent = VolumesOf(recorder.Take());
        if (!sent.empty()) volumes.push_back(sent.back());
    }
    ASSERT_GE(volumes.size(), 60u);
    EXPECT_TRUE(std::is_sorted(volumes.begin(), volumes.end()));
    EXPECT_EQ(volumes.back(), 100);
    // Halfway the controller stands near half the song's value.
    EXPECT_NEAR(volumes[31], 50, 4);
}

}  // namespace
}  // namespace kavo::test
