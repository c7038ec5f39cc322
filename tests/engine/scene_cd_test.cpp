// A script's CD track on the real scene: the sound component's item plays track 2 of a disc image
// through libcdio into an output of the test's own, and the play's end reaches the script.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "components/kavo_sound.h"
#include "media/cdda_items.h"
#include "media/media_startup.h"
#include "platform/cd_audio.h"
#include "platform/posted_calls.h"
#include "platform/sound_output.h"
#include "script/run_state.h"
#include "tests/engine/device_share.h"
#include "tests/engine/scene_fixture.h"
#include "tests/support/cue_writer.h"

namespace kavo::test {
namespace {

const Base RT = Base().RunThrough();
constexpr int32_t kSector = platform::kCdFramesPerSector;

class SceneCdTest : public SceneScriptTest {
protected:
    SceneCdTest() {
        // Track 2 lasts 2.5 s: its play ends one second before its whole-second length, at 1 s.
        const std::string cue = WriteCueImage(dir.Path(), "disc",
                                              {{CdTrackSamples(1, 75 * kSector)},
                                               {CdTrackSamples(2, 187 * kSector + kSector / 2)},
                                               {CdTrackSamples(3, 75 * kSector)}});
        audio = platform::CreateCdioAudio(output, std::vector<std::string>{cue});
        SetCddaManagerMaker(
            [this] { return std::make_unique<TCddaManager>(*audio, [] { return std::string(); }); });
        MediaInit({}, 0, 0, 0, 0);
    }
    ~SceneCdTest() override {
        EndScene();
        MediaFinal();
        SetCddaManagerMaker(nullptr);
    }

    // One tick, the posted calls, and the frames due meanwhile; frames the reader had not delivered yet
    // come out silent and are left out (the tracks are never silent).
    void Step(std::vector<int16_t>& heard) {
        Frames(1);
        platform::PostedCalls().RunDue(GlobalClock);
        const std::vector<int16_t> block = share.Take(GlobalClock);
        const size_t due = block.size() / 2;
        for (size_t i = 0; i < due; ++i)
            if (block[i * 2] != 0 || block[i * 2 + 1] != 0)
                heard.insert(heard.end(), &block[i * 2], &block[i * 2 + 2]);
        if (due == 0 || heard.empty()) std::this_thread::yield();
    }

    platform::TSoundOutput output{false};
    std::unique_ptr<platform::ICdAudio> audio;
    TDeviceShare share{output};
};

TEST_F(SceneCdTest, TrackTwoIsHeardAndItsEndReachesTheScript) {
    AddInt("ended");
    PageWriter handler;
    handler.Calc(Assign("ended", ocPlus, Var("ended"), Int(1)));
    WritePage("end.ksb", handler);
    PageWriter start;
    start
        .Component(CommandCode::Sound,
                   {{PR_NAME, Value(Text("cd"))},
                    {PR_SOURCE, Value(Text("CD_2"))},
                    {PR_ONPLAYEND, Value(Text("end.ksb"))}},
                   RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    std::vector<int16_t> heard;
    Step(heard);
    auto* sound = dynamic_cast<TKavoSound*>(Bases->FindComponent("cd"));
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->GetPlaying());
    EXPECT_EQ(sound->GetCount(), 2000);

    for (int i = 0; i < 20000 && IntVar("ended") == 0; ++i)
        Step(heard);
    EXPECT_GE(IntVar("ended"), 1);
    EXPECT_EQ(heard, CdTrackSamples(2, 75 * kSector));
    EXPECT_FALSE(sound->GetPlaying());
}

}  // namespace
}  // namespace kavo::test
