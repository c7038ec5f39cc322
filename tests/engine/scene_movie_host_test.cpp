// A script's movie on the movie-host path (the video setting on): the host's player decodes when the
// test says, its sound is pulled from an output of the test's own, and its posted calls run between
// ticks as the shell runs them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/kavo_video.h"
#include "media/active_movie.h"
#include "media/media_startup.h"
#include "media/wm_video_item.h"
#include "platform/posted_calls.h"
#include "platform/sound_output.h"
#include "platform/timing.h"
#include "script/run_state.h"
#include "tests/engine/device_share.h"
#include "tests/engine/scene_fixture.h"
#include "tests/media/in_process_library.h"
#include "tests/support/av_writer.h"

namespace kavo::test {
namespace {

const Base RT = Base().RunThrough();
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00;

class SceneMovieHostTest : public SceneScriptTest {
protected:
    SceneMovieHostTest() {
        SystemMilliseconds = [] { return GlobalClock.load(); };
        SetVideoManagerMaker([this] { return std::make_unique<TVideoManager>(true, &output, false); });
        MediaInit({}, 0, 0, 0, 0);
        manager->AddOverlaySource(*VideoMan());
        dir.Write("clip.avi", WriteClip({.format = ClipFormat::Avi, .width = 32, .height = 24}));
    }
    ~SceneMovieHostTest() override {
        EndScene();
        manager->RemoveOverlaySource(*VideoMan());
        MediaFinal();
        SetVideoManagerMaker(nullptr);
        SystemMilliseconds = platform::TimeGetTime;
    }
    // Ticks of 16 ms as the shell runs them: the tick, the frames released, the sound the device takes,
    // the decoding thread's round, the posted calls. The peak of the sound heard.
    int Run(int ticks) {
        int peak = 0;
        for (int i = 0; i < ticks; ++i) {
            Frames(1);
            VideoMan()->ReleaseFrames();
            const std::vector<int16_t> block = share.Take(GlobalClock);
            for (int16_t s : block)
                peak = std::max(peak, std::abs(int{s}));
            for (int n = 0; n < VideoMan()->Count(); ++n)
                if (auto* item = dynamic_cast<TWmVideoItem*>(VideoMan()->GetItem(n)); item && item->Movie())
                    item->Movie()->Control().Decode();
            platform::PostedCalls().RunDue(GlobalClock);
        }
        return peak;
    }
    void StartMovie(bool overlay) {
        PageWriter start;
        start
            .Component(CommandCode::Movie,
                       {{PR_NAME, Value(Text("movie"))},
                        {PR_PARENT, Value(Text(""))},
                        {PR_SOURCE, Value(Text("clip.avi"))},
                        {PR_LEFT, Value(Int(8))},
                        {PR_TOP, Value(Int(4))},
                        {PR_OVERLAY, Value(Flag(overlay))}},
                       RT)
            .Wait(None(), Value(Int(100000)));
        Play(start);
    }
    TKavoVideo* Movie() const { return dynamic_cast<TKavoVideo*>(Bases->FindComponent("movie")); }

    TInProcessLibrary library;
    platform::TSoundOutput output{false};
    TDeviceShare share{output};
};

TEST_F(SceneMovieHostTest, OverlayOffTheMovieColoursTheScreenSurfaceAndItsToneIsHeard) {
    StartMovie(false);
    // Opened at the host's first poll; the first picture captured is the next one of the movie.
    const int peak = Run(20);
    TKavoVideo* movie = Movie();
    ASSERT_NE(movie, nullptr);
    ASSERT_NE(dynamic_cast<TWmVideoItem*>(movie->Item()), nullptr);
    EXPECT_EQ(movie->GetWidth(), 32);
    EXPECT_TRUE(NearColour(Pixel(24, 16), kRed)) << std::hex << Pixel(24, 16);
    EXPECT_EQ(Pixel(4, 16), 0u) << "nothing outside the movie";
    EXPECT_GT(peak, 8000);
    Run(80);
    EXPECT_TRUE(NearColour(Pixel(24, 16), kGreen)) << std::hex << Pixel(24, 16);
    EXPECT_TRUE(NearColour(Pixel(39, 27), kGreen));
    EXPECT_EQ(Pixel(40, 28), 0u);
    EXPECT_TRUE(display.overlays.empty());
}

TEST_F(SceneMovieHostTest, OverlayOnTheMovieIsLaidOverThePanelAtItsRectangle) {
    StartMovie(true);
    Run(10);
    ASSERT_NE(Movie(), nullptr);
    ASSERT_EQ(display.overlays.size(), 1u);
    const auto& overlay = display.overlays.begin()->second;
    EXPECT_EQ(overlay.dest, (platform::TDisplayRect{8, 4, 40, 28}));
    EXPECT_TRUE(NearColour(*display.OverlayColourAt(20, 10), kRed));
    EXPECT_FALSE(NearColour(Pixel(20, 10), kRed));
    Run(80);
    EXPECT_TRUE(NearColour(*display.OverlayColourAt(20, 10), kGreen));
    Movie()->SetVisible(false);
    Run(1);
    EXPECT_TRUE(display.overlays.empty());
}

}  // namespace
}  // namespace kavo::test
