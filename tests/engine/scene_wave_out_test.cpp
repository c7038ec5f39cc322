// A script's sounds on the waveOut path: the library only decodes, the Ogg manager's mixer writes the
// blocks to a fake wave-out device on the scene's clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/kavo_sound.h"
#include "media/media_startup.h"
#include "media/midi_player.h"
#include "media/wav_out.h"
#include "script/run_state.h"
#include "tests/engine/scene_fixture.h"
#include "tests/media/in_process_library.h"
#include "tests/support/fake_wave_out.h"
#include "tests/support/ogg_writer.h"
#include "tests/support/wav_writer.h"

namespace kavo::test {
namespace {

const Base RT = Base().RunThrough();

class TSceneClock : public IMidiClock {
public:
    uint32_t Now() override { return GlobalClock; }
    void Sleep(uint32_t) override {}
};

class SceneWaveOutTest : public SceneScriptTest {
protected:
    SceneWaveOutTest() {
        SetOggManagerMaker([this] {
            return std::make_unique<TOggManager>(false, std::make_unique<TWavOut>(device, clock, false));
        });
        MediaInit({}, 0, 0, 0, 0);
    }
    ~SceneWaveOutTest() override {
        EndScene();
        MediaFinal();
        SetOggManagerMaker(nullptr);
    }
    // The peak of what the next pump writes.
    int PumpPeak() {
        const size_t first = device.written.size();
        OggMan()->Mixer()->Pump();
        std::vector<int16_t> out;
        for (size_t i = first; i < device.written.size(); ++i)
            out.insert(out.end(), device.written[i].begin(), device.written[i].end());
        return PeakOf(out, 0, out.size() / 2);
    }

    TInProcessLibrary library;
    platform::TFakeWaveOut device;
    TSceneClock clock;
};

TEST_F(SceneWaveOutTest, ScriptSoundsReachTheWaveOutBlocksAndVolumeHalvesThem) {
    constexpr int16_t kLevel = 12000;
    dir.Write("level.wav", WriteWav16(2, 44100, std::vector<int16_t>(2 * 4410, kLevel)));
    dir.Write("tone.ogg", WriteOggTone(2, 44100, 0.1, 441));
    AddInt("ended");
    PageWriter handler;
    handler.Calc(Assign("ended", ocPlus, Var("ended"), Int(1)));
    WritePage("end.ksb", handler);
    // Each sound at full volume, then at 500, 1.5 s apart.
    PageWriter start;
    int made = 0;
    for (const char* file : {"level.wav", "tone.ogg"})
        for (int volume : {1000, 500})
            start
                .Component(CommandCode::Sound,
                           {{PR_NAME, Value(Text("se" + std::to_string(made++)))},
                            {PR_SOURCE, Value(Text(file))},
                            {PR_VOLUME, Value(Int(volume))},
                            {PR_ONPLAYEND, Value(Text("end.ksb"))}},
                           RT)
                .Wait(None(), Value(Int(1500)));
    start.Wait(None(), Value(Int(100000)));
    Play(start);
    int peaks[4] = {};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        TKavoSound* sound = nullptr;
        for (int f = 0; f < 200 && !sound; ++f) {
            Frames(1);
            sound = dynamic_cast<TKavoSound*>(Bases->FindComponent("se" + std::to_string(i)));
        }
        ASSERT_NE(sound, nullptr);
        EXPECT_TRUE(sound->GetPlaying());
        peaks[i] = PumpPeak();
        // Heard to the end: the handler runs (at every tick while the item stands at its end, as with
        // MIDI items).
        const int ended = IntVar("ended");
        Frames(80);
        EXPECT_GT(IntVar("ended"), ended);
        EXPECT_FALSE(sound->GetPlaying());
        device.PlayAll();
    }
    EXPECT_EQ(peaks[0], kLevel);
    EXPECT_EQ(peaks[1], kLevel / 2);
    EXPECT_GT(peaks[2], 4000);
    EXPECT_NEAR(peaks[3], peaks[2] / 2, 1);
}

}  // namespace
}  // namespace kavo::test
