// Sounds and movies made by scripts on the real scene, played by the media library in this process: the
// samples mixed as the device would take them and the pictures on the screen surface or laid over it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "components/kavo_mixer.h"
#include "components/kavo_sound.h"
#include "components/kavo_video.h"
#include "graphics/custom_dibx.h"
#include "media/media_startup.h"
#include "media/video_items.h"
#include "platform/timing.h"
#include "tests/engine/scene_media_fixture.h"
#include "tests/support/archive_writer.h"
#include "tests/support/av_writer.h"
#include "tests/support/ogg_writer.h"
#include "tests/support/wav_writer.h"

namespace kavo::test {
namespace {

const Base RT = Base().RunThrough();
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

TEST_F(SceneMediaTest, SoundsFadeInAndOutAndGoWhenTheFadeEnds) {
    dir.Write("tone.ogg", WriteOggTone(2, 44100, 4.0, 441, 0.5));
    dir.Write("tone.wav", WriteWav16(2, 44100, Tone16(4.0, 441)));
    dir.Write("tone.wma", WriteWmaTone(2, 44100, 4.0, 441, 0.5));
    for (const char* file : {"tone.ogg", "tone.wav", "tone.wma"}) {
        SCOPED_TRACE(file);
        Start(CommandCode::Sound, {{PR_NAME, Value(Text("bgm"))},
                                   {PR_SOURCE, Value(Text(file))},
                                   {PR_DELAY, Value(Int(1000))},
                                   {PR_VOLUME, Value(Int(1000))}});
        // The fade's first step starts the item silent in the update of the tick that made it; 31 ticks
        // later 496 ms have passed: the volume stands at -5000 + 496 × 5000 ÷ 1000 = -2520.
        auto out = Play(32);
        TKavoSound* sound = Sound("bgm");
        ASSERT_NE(sound, nullptr);
        ASSERT_NE(sound->Item(), nullptr);
        EXPECT_EQ(sound->GetPlayState(), LP_PLAYFADE);
        EXPECT_EQ(sound->Item()->GetVolume(), -2520);
        EXPECT_NEAR(LastPeak(out, 10), kFullPeak * std::pow(10.0, -2520 / 2000.0), 200);
        out = Play(40);
        EXPECT_EQ(sound->Fade(), nullptr);
        EXPECT_EQ(sound->Item()->GetVolume(), 0);
        EXPECT_NEAR(LastPeak(out), kFullPeak, 800);

        // Stopped with a fade (as MovieStop does): renamed out of reach, lowered, then gone.
        sound->SetPlayState(LP_STOPFADE);
        EXPECT_EQ(Bases->FindComponent("bgm"), nullptr);
        EXPECT_EQ(sound->GetName(), "\x01SCRAP_bgm");
        out = Play(32);
        EXPECT_EQ(sound->Item()->GetVolume(), -2480);
        EXPECT_LT(LastPeak(out), kFullPeak / 10);
        Play(32);
        EXPECT_EQ(Bases->FindComponent("\x01SCRAP_bgm"), nullptr);
        EXPECT_EQ(OggMan()->Count() + WmpMan()->Count(), 0);
        EXPECT_EQ(LastPeak(Play(2)), 0);
    }
}

TEST_F(SceneMediaTest, ASoundRestartsAndAtItsEndQueuesOnPlayEndOrGoes) {
    dir.Write("short.ogg", WriteOggTone(2, 44100, 0.3, 441, 0.5));
    AddInt("ended");
    PageWriter handler;
    handler.Calc(Assign("ended", ocPlus, Var("ended"), Int(1)));
    WritePage("end.ksb", handler);
    PageWriter start;
    start
        .Component(CommandCode::Sound,
                   {{PR_NAME, Value(Text("blip"))},
                    {PR_SOURCE, Value(Text("short.ogg"))},
                    {PR_ONPLAYEND, Value(Text("end.ksb"))}},
                   RT)
        .Component(CommandCode::Sound,
                   {{PR_NAME, Value(Text("once"))},
                    {PR_SOURCE, Value(Text("short.ogg"))},
                    {PR_VOLUME, Value(Int(500))},
                    {PR_AUTOSCRAP, Value(Flag(true))}},
                   RT)
        .Wait(None(), Value(Int(100000)));
    SceneScriptTest::Play(start);
    auto out = Play(4);
    TKavoSound* blip = Sound("blip");
    ASSERT_NE(blip, nullptr);
    EXPECT_TRUE(blip->GetPlaying());
    EXPECT_EQ(Sound("once")->Item()->GetVolume(), -2500);
    // Both at once: full plus half-way down in decibels.
    EXPECT_NEAR(LastPeak(out), kFullPeak * (1 + std::pow(10.0, -2500 / 2000.0)), 900);
    Play(30);
    EXPECT_EQ(IntVar("ended"), 1);
    EXPECT_TRUE(blip->Ended());
    EXPECT_FALSE(blip->GetPlaying());
    EXPECT_EQ(Sound("once"), nullptr) << "AutoScrap";
    // From the start again (as MediaPlay does).
    blip->PlayFromStart();
    EXPECT_TRUE(blip->GetPlaying());
    EXPECT_NEAR(LastPeak(Play(3)), kFullPeak, 800);
    Play(30);
    EXPECT_EQ(IntVar("ended"), 2);
    // Stopping without a fade takes the component away at once.
    blip->SetPlayState(LP_STOP);
    Play(1);
    EXPECT_EQ(Sound("blip"), nullptr);
}

TEST_F(SceneMediaTest, AMissingSoundStaysSilentAndWithAutoScrapGoes) {
    PageWriter start;
    start
        .Component(CommandCode::Sound,
                   {{PR_NAME, Value(Text("quiet"))}, {PR_SOURCE, Value(Text("none.ogg"))}}, RT)
        .Component(CommandCode::Sound,
                   {{PR_NAME, Value(Text("gone"))},
                    {PR_SOURCE, Value(Text("none.ogg"))},
                    {PR_AUTOSCRAP, Value(Flag(true))}},
                   RT)
        .Wait(None(), Value(Int(100000)));
    SceneScriptTest::Play(start);
    Play(2);
    ASSERT_NE(Sound("quiet"), nullptr);
    EXPECT_EQ(Sound("quiet")->Item(), nullptr);
    EXPECT_EQ(Sound("quiet")->GetCount(), 0);
    EXPECT_EQ(Sound("gone"), nullptr);
}

// Out of descriptors, a sound whose file is there but cannot be opened is said as one that cannot be
// decoded is, not dropped without a word: 1,000 sounds started in one tick under a limit of 256 open
// files, and then one whose name is too deep for even the look for it. The walk to a file holds a
// descriptor for each folder on the way, so the last few descriptors stay free for the sanitizers,
// which need two for a look at memory.
TEST_F(SceneMediaTest, ASoundWhoseFileCannotBeOpenedIsSaid) {
    std::filesystem::create_directories(dir.Path() / "a/b/c/d/e/f/g");
    dir.Write("a/b/c/d/blip.wav", WriteWav16(1, 44100, std::vector<int16_t>(22050, 1000)));
    dir.Write("a/b/c/d/e/f/g/last.wav", WriteWav16(1, 44100, std::vector<int16_t>(441, 1000)));
    PageWriter start;
    for (int i = 0; i < 1000; ++i)
        start.Component(CommandCode::Sound,
                        {{PR_NAME, Value(Text("s" + std::to_string(i)))},
                         {PR_SOURCE, Value(Text("a\\b\\c\\d\\blip.wav"))}},
                        RT);
    start.Component(
        CommandCode::Sound,
        {{PR_NAME, Value(Text("last"))}, {PR_SOURCE, Value(Text("a\\b\\c\\d\\e\\f\\g\\last.wav"))}}, RT);
    start.Wait(None(), Value(Int(100000)));
    rlimit kept{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &kept), 0);
    rlimit low = kept;
    low.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    testing::internal::CaptureStderr();
    SceneScriptTest::Play(start);
    Play(1);
    const int playing = OggMan()->Count();
    setrlimit(RLIMIT_NOFILE, &kept);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_GT(playing, 100);
    EXPECT_LT(playing, 256);
    EXPECT_TRUE(Sound("s0")->GetPlaying());
    EXPECT_EQ(said,
              "KavoPlayerSS: a\\b\\c\\d\\blip.wav:サウンドデータが不正です\n"
              "KavoPlayerSS: a\\b\\c\\d\\e\\f\\g\\last.wav:サウンドデータが不正です\n");
}

class SceneMovieTest : public SceneMediaTest {
protected:
    void SetUp() override {
        clip_ = WriteClip({.format = ClipFormat::Avi, .width = 32, .height = 24});
        dir.Write("clip.avi", clip_);
    }
    void StartMovie(const std::string& file, bool overlay, PropertyExprs more = {}) {
        PropertyExprs properties{{PR_NAME, Value(Text("movie"))}, {PR_PARENT, Value(Text(""))},
                                 {PR_SOURCE, Value(Text(file))},  {PR_LEFT, Value(Int(8))},
                                 {PR_TOP, Value(Int(4))},         {PR_OVERLAY, Value(Flag(overlay))}};
        properties.insert(properties.end(), more.begin(), more.end());
        Start(CommandCode::Movie, properties);
    }
    std::string clip_;
};

TEST_F(SceneMovieTest, RenderedIntoItsSurfaceTheMovieShowsEachSecondsColourAndPlaysItsTone) {
    StartMovie("clip.avi", false);
    auto out = Play(4);
    TKavoVideo* movie = Movie("movie");
    ASSERT_NE(movie, nullptr);
    ASSERT_NE(movie->Item(), nullptr);
    EXPECT_EQ(movie->GetWidth(), 32);
    EXPECT_EQ(movie->GetHeight(), 24);
    EXPECT_TRUE(NearColour(Pixel(24, 16), kRed));
    EXPECT_EQ(Pixel(4, 16), 0u) << "nothing outside the movie";
    EXPECT_GT(LastPeak(out), kFullPeak * 3 / 4);
    EXPECT_TRUE(movie->GetPlaying());
    Play(90);  // 1.5 s
    EXPECT_TRUE(NearColour(Pixel(24, 16), kGreen));
    EXPECT_TRUE(NearColour(Pixel(8, 4), kGreen));
    EXPECT_TRUE(NearColour(Pixel(39, 27), kGreen));
    EXPECT_EQ(Pixel(40, 28), 0u);
    EXPECT_TRUE(display.overlays.empty());
    Play(63);
    EXPECT_TRUE(NearColour(Pixel(24, 16), kBlue));
    // Switching Overlay on remakes the item where it stood, now laid over the panel.
    const int32_t at = movie->GetIndex();
    movie->SetOverlay(true);
    EXPECT_NEAR(movie->GetIndex(), at, 20);
    Play(2);
    ASSERT_FALSE(display.overlays.empty());
}

TEST_F(SceneMovieTest, AnOverlayShowsThePicturesAtItsPlaceAndLeavesTheScreenSurfaceAlone) {
    Bases->SetDisplayScale(200);
    StartMovie("clip.avi", true, {{PR_ZOOMX, Value(Int(512))}});
    Play(4);
    TKavoVideo* movie = Movie("movie");
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->GetWidth(), 64);
    // At the display scale of 200 the panel rectangle is (16, 8) - (128, 56); the zoomed movie is cut at
    // the screen's edge (64 wide), so only its first 28 columns of 32 show.
    ASSERT_EQ(display.overlays.size(), 1u);
    const auto& overlay = display.overlays.begin()->second;
    EXPECT_EQ(overlay.dest, (platform::TDisplayRect{16, 8, 128, 56}));
    EXPECT_EQ(overlay.source, (platform::TDisplayRect{0, 0, 28, 24}));
    EXPECT_TRUE(NearColour(*display.OverlayColourAt(20, 10), kRed));
    for (int32_t x = 0; x < 64; ++x)
        ASSERT_FALSE(NearColour(Pixel(x, 16), kRed)) << x;
    Play(90);
    EXPECT_TRUE(NearColour(*display.OverlayColourAt(100, 50), kGreen));
    // Hidden, the overlay goes and the screen there is presented again.
    const size_t copies = display.copies.size();
    movie->SetVisible(false);
    Play(1);
    EXPECT_TRUE(display.overlays.empty());
    EXPECT_GT(display.copies.size(), copies);
    movie->SetVisible(true);
    movie->SetLeft(80);  // wholly off the screen
    Play(1);
    EXPECT_TRUE(display.overlays.empty());
}

TEST_F(SceneMovieTest, ArchivedMoviesPlayFromTheirFileOrThroughTheStream) {
    dir.Write("data.dat",
              BuildArchive(102, {{"mv\\Clip.WMV",
                                  WriteClip({.format = ClipFormat::Asf, .width = 32, .height = 24}), false},
                                 {"mv\\packed.avi", clip_, true}}));
    ASSERT_GE(VrFileManager()->AddArchive(dir.File("data.dat")), 0);
    for (const char* name : {"mv\\clip.wmv", "mv\\packed.avi"}) {
        SCOPED_TRACE(name);
        StartMovie(name, false);
        Play(70);
        TKavoVideo* movie = Movie("movie");
        ASSERT_NE(movie, nullptr);
        auto* item = dynamic_cast<TDsVideoItem*>(movie->Item());
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Path().find(VrFileManager()->BaseDir()) == 0, std::string(name).ends_with(".avi"));
        EXPECT_TRUE(NearColour(Pixel(24, 16), kGreen));
        EXPECT_NEAR(movie->GetCount(), 3000, 120);
        movie->Delete();
        Play(1);
    }
}

// MovieStop and MediaPlay on the real kinds: a replayed sound starts again from its start; a stop with a
// fade lowers a sound, then a movie, and the script waits until each has gone.
TEST_F(SceneMovieTest, MovieStopFadesOutSoundsAndMoviesAndMediaPlayRestarts) {
    dir.Write("tone.ogg", WriteOggTone(2, 44100, 4.0, 441, 0.5));
    dir.Write("short.wav", WriteWav16(2, 44100, Tone16(0.2, 441)));
    AddInt("done");
    PageWriter start;
    start
        .Component(CommandCode::Sound, {{PR_NAME, Value(Text("bgm"))}, {PR_SOURCE, Value(Text("tone.ogg"))}},
                   RT)
        .Component(CommandCode::Movie,
                   {{PR_NAME, Value(Text("movie"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_SOURCE, Value(Text("clip.avi"))},
                    {PR_OVERLAY, Value(Flag(false))}},
                   RT)
        .Component(CommandCode::Sound,
                   {{PR_NAME, Value(Text("blip"))}, {PR_SOURCE, Value(Text("short.wav"))}}, RT)
        .Wait(None(), Value(Int(400)))
        .MediaPlay(Value(Text("blip")), RT)
        .MovieStop(Value(Text("bgm")), Value(Int(500)), True(), None(), RT)
        .MovieStop(Value(Text("movie")), Value(Int(500)), True(), None(), RT)
        .Calc(Assign("done", Int(1)), RT)
        .Wait(None(), Value(Int(100000)));
    SceneScriptTest::Play(start);
    Play(20);
    TKavoSound* blip = Sound("blip");
    TKavoSound* bgm = Sound("bgm");
    TKavoVideo* movie = Movie("movie");
    ASSERT_TRUE(blip && bgm && movie);
    EXPECT_TRUE(blip->Ended());
    EXPECT_EQ(bgm->Item()->GetVolume(), 0);
    // The wait ends, the blip plays again and the music begins to fade.
    auto out = Play(8);
    EXPECT_TRUE(blip->GetPlaying());
    EXPECT_EQ(Sound("bgm"), nullptr);
    ASSERT_NE(bgm->Fade(), nullptr);
    out = Play(16);
    EXPECT_LT(bgm->Item()->GetVolume(), -1000);
    EXPECT_EQ(IntVar("done"), 0);
    EXPECT_EQ(movie->Item()->GetVolume(), 0);
    // The music goes when its fade ends; then the movie fades and goes, and only then the script goes on.
    Play(20);
    EXPECT_EQ(OggMan()->Count(), 1) << "the blip alone";
    EXPECT_NE(movie->Fade(), nullptr);
    EXPECT_LT(movie->Item()->GetVolume(), 0);
    EXPECT_EQ(IntVar("done"), 0);
    Play(40);
    EXPECT_EQ(Movie("movie"), nullptr);
    EXPECT_EQ(VideoMan()->Count(), 0);
    EXPECT_EQ(IntVar("done"), 1);
}

TEST_F(SceneMovieTest, StoppedMoviesStayWithoutPlayingAndAFadedOneGoes) {
    StartMovie("clip.avi", false, {{PR_DELAY, Value(Int(500))}, {PR_REPEAT, Value(Flag(true))}});
    Play(2);
    TKavoVideo* movie = Movie("movie");
    ASSERT_NE(movie, nullptr);
    EXPECT_NE(movie->Fade(), nullptr);
    EXPECT_TRUE(movie->GetPlaying());
    movie->SetPlayState(LP_STOP);
    EXPECT_EQ(movie->Item(), nullptr);
    // With Repeat on, a movie without its item still plays nothing.
    EXPECT_FALSE(movie->GetPlaying());
    EXPECT_NEAR(movie->GetCount(), 3000, 120);
    Play(1);
    EXPECT_EQ(Movie("movie"), movie);
    movie->PlayFromStart();
    Play(40);
    EXPECT_EQ(movie->Item()->GetVolume(), 0);
    movie->SetPlayState(LP_STOPFADE);
    Play(40);
    EXPECT_EQ(Movie("movie"), nullptr);
    EXPECT_EQ(VideoMan()->Count(), 0);
}

}  // namespace
}  // namespace kavo::test
