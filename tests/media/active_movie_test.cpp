// The movie host over the player control, on a sound output the test pulls: the movie's clock moves
// only with Mix, its pictures only with Decode, and the posted calls run when the test says.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "files/vr_file_manager.h"
#include "graphics/jpeg_codec.h"
#include "graphics/screen_manager.h"
#include "media/active_movie.h"
#include "media/media_managers.h"
#include "media/wm_video_item.h"
#include "platform/posted_calls.h"
#include "platform/sound_output.h"
#include "tests/support/av_writer.h"
#include "tests/support/fake_display.h"
#include "tests/support/name_swapper.h"
#include "tests/support/temp_dir.h"

namespace kavo {
namespace {

using test::NearColour;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ActiveMovieTest : public ::testing::Test {
protected:
    void SetUp() override {
        clip_ = dir.Write("clip.avi", test::WriteClip({.width = 32, .height = 24, .toneHz = 0}));
        movie.StoragePath = dir.Path().string();
        TActiveMovie::ResetCaptureCounters();
    }
    // ms of the movie: the sound pulled, the pictures decoded, the posted calls run, in 10 ms steps.
    void Run(int ms) {
        for (int i = 0; i < ms / 10; ++i) {
            std::vector<int16_t> out(2 * 441);
            output.Mix(out.data(), 441);
            movie.Control().Decode();
            now_ += 10;
            platform::PostedCalls().RunDue(now_);
        }
    }
    // The open clip, its open event handled.
    void OpenClip(const std::string& file) {
        movie.SetFileName(file);
        movie.Open();
        Run(10);
    }
    uint32_t PictureColour() {
        std::vector<uint8_t> pixels;
        int32_t w = 0, h = 0;
        uint32_t serial = 0;
        if (!movie.Control().CurrentPicture(pixels, w, h, serial)) return 0xFFFFFFFF;
        const uint8_t* p = pixels.data() + (static_cast<size_t>(h / 2) * w + w / 2) * 4;
        return uint32_t{p[2]} << 16 | p[1] << 8 | p[0];
    }

    test::TempDir dir;
    std::string clip_;
    platform::TSoundOutput output{false};
    TActiveMovie movie{output, false};
    uint32_t now_ = 0;
};

TEST_F(ActiveMovieTest, OpensPlaysPausesAndReportsItsEventsFromThePoll) {
    std::vector<std::string> events;
    movie.OnOpenStateChange = [&](int32_t o, int32_t n) {
        events.push_back("open " + std::to_string(o) + ">" + std::to_string(n));
    };
    movie.OnPlayStateChange = [&](int32_t o, int32_t n) {
        events.push_back("play " + std::to_string(o) + ">" + std::to_string(n));
    };
    movie.OnEndOfStream = [&](int32_t) { events.push_back("end"); };
    movie.AutoStart = false;
    movie.Open();  // no file name: nothing
    OpenClip(clip_);
    Run(50);
    ASSERT_EQ(events, (std::vector<std::string>{"open 0>6"}));
    EXPECT_EQ(std::get<int32_t>(movie.GetDispatch(platform::disp::kImageSourceWidth)), 32);
    EXPECT_NEAR(std::get<double>(movie.GetDispatch(platform::disp::kDuration)), 3.0, 0.1);
    EXPECT_NEAR(movie.FrameCount(), 30, 1);
    EXPECT_TRUE(NearColour(PictureColour(), 0xFF0000));  // the first picture stands before playing
    movie.Play();
    Run(1500);
    EXPECT_TRUE(NearColour(PictureColour(), 0x00FF00));
    EXPECT_TRUE(movie.Pause());
    EXPECT_FALSE(movie.Pause());
    Run(1000);
    EXPECT_TRUE(NearColour(PictureColour(), 0x00FF00));
    events.clear();
    movie.Loop = true;
    movie.Play();
    Run(1700);
    // At its end it stopped and rewound, and the loop played it again; the poll tells the end first.
    EXPECT_EQ(events, (std::vector<std::string>{"play 1>2", "end", "play 2>0", "play 0>2"}));
    EXPECT_EQ(movie.LastPlayState(), platform::kMoviePlaying);
    EXPECT_TRUE(NearColour(PictureColour(), 0xFF0000));
}

TEST_F(ActiveMovieTest, TheSelectionEndStopsThePlayer) {
    movie.SetSelectionEnd(1.0);
    movie.SetSelectionStart(2.0);  // after the end: refused
    EXPECT_EQ(movie.SelectionStart(), -1);
    movie.AutoStart = true;
    OpenClip(clip_);
    Run(1200);
    EXPECT_EQ(movie.Control().PlayState(), platform::kMovieStopped);
    EXPECT_NEAR(std::get<double>(movie.GetDispatch(platform::disp::kCurrentPosition)), 1.0, 0.1);
}

TEST_F(ActiveMovieTest, FrameModeWithoutAFrameCountDerivesNoFrames) {
    // One picture a second: the duration in frames equals the one in seconds, so the player gives no
    // frame count.
    const std::string slow =
        dir.Write("slow.avi", test::WriteClip({.width = 32, .height = 24, .fps = 1, .toneHz = 0}));
    OpenClip(slow);
    EXPECT_EQ(movie.FrameCount(), 0);
    movie.SetDisplayMode(mpFrames);
    std::vector<double> values;
    movie.OnPositionChange = [&](double oldTime, double newTime, double oldFrame, double newFrame) {
        values.insert(values.end(), {oldTime, newTime, oldFrame, newFrame});
    };
    Run(300);
    ASSERT_FALSE(values.empty());
    for (double value : values)
        EXPECT_TRUE(std::isfinite(value));
}

TEST_F(ActiveMovieTest, PlacesTheVideoByItsDisplaySize) {
    const std::string big = dir.Write(
        "big.avi", test::WriteClip({.width = 320, .height = 240, .colours = {0xFF0000}, .toneHz = 0}));
    movie.SetBounds(0, 0, 640, 400);
    movie.AutoStart = false;
    OpenClip(big);
    movie.SetDisplaySize(mpDoubleSize);
    // 640 × 480 does not fit: fitted to 533 × 400 and centred.
    EXPECT_EQ(movie.VideoRect(), (TRect{53, 0, 586, 400}));
    movie.SetDisplaySize(mpDefaultSize);
    EXPECT_EQ(movie.VideoRect(), (TRect{160, 80, 480, 320}));
    movie.SetDisplaySize(mpHalfSize);
    EXPECT_EQ(movie.VideoRect(), (TRect{240, 140, 400, 260}));

    std::vector<std::string> messages;
    movie.OnMessage = [&](const std::string& text) { messages.push_back(text); };
    movie.SetDisplaySize(mpCustomSize);
    movie.SetShowControls(true);  // refused
    EXPECT_FALSE(movie.ShowControls());
    movie.SetDisplaySize(mpDefaultSize);
    movie.SetShowControls(true);
    movie.SetDisplaySize(mpCustomSize);  // refused
    EXPECT_EQ(movie.DisplaySize(), mpDefaultSize);
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(movie.VideoRect(), (TRect{0, 0, 640, 400}));  // controls shown: the player fills the control
}

TEST_F(ActiveMovieTest, CapturesBitmapsAndFilesWithoutOverwriting) {
    std::vector<std::string> files;
    std::vector<uint32_t> colours;
    movie.OnFGrabberCaptureCompleted = [&](const TDIBSurface& bitmap, int32_t destination,
                                           const std::string& name, bool success) {
        EXPECT_TRUE(success);
        EXPECT_EQ(bitmap.BitCount(), 24);
        const uint8_t* p = bitmap.ScanLine(bitmap.Height() / 2) + bitmap.Width() / 2 * 3;
        colours.push_back(uint32_t{p[2]} << 16 | p[1] << 8 | p[0]);
        if (destination != 0) files.push_back(std::filesystem::path(name).filename().string());
    };
    movie.FGrabber_Enabled = true;
    movie.AutoStart = false;
    OpenClip(clip_);
    ASSERT_TRUE(movie.GrabberReady());
    // Paused: the capture plays until one picture is taken, then pauses again.
    movie.Play();
    Run(100);
    movie.Pause();
    Run(20);
    movie.StartCapture(0);
    Run(300);
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_TRUE(NearColour(colours[0], 0xFF0000));
    EXPECT_EQ(movie.Control().PlayState(), platform::kMoviePaused);

    dir.Write("am000007.jpg", "taken");
    movie.StartCapture(2);
    Run(300);
    // A file that came meanwhile under the next number is kept: the capture takes the one after.
    dir.Write("am000009.jpg", "kept");
    movie.StartCapture(2);
    Run(300);
    movie.StartCapture(1);
    Run(300);
    EXPECT_EQ(files, (std::vector<std::string>{"am000008.jpg", "am000010.jpg", "am000001.bmp"}));
    EXPECT_EQ(ReadFile(dir.File("am000009.jpg")), "kept");
    EXPECT_GT(std::filesystem::file_size(dir.File("am000001.bmp")), 32u * 24 * 3);
    movie.CaptureSize = 50;
    movie.StartCapture(1);
    Run(300);
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(std::filesystem::file_size(dir.File("am000002.bmp")), 54u + 16 * 12 * 3);

    // By the time: prefix, "yymmdd_hhmmss_zzz", extension.
    movie.AutoFileName = fnDateTime;
    const std::string timed = std::filesystem::path(movie.MakeCaptureFileName("bmp")).filename().string();
    EXPECT_THAT(timed, testing::MatchesRegex("am[0-9]{6}_[0-9]{6}_[0-9]{3}\\.bmp"));
    movie.AutoFileName = fnSequential;

    // The burst of the rendering path: every picture, none to a file.
    colours.clear();
    movie.SetFGrabber_BurstCount(0);
    movie.SetFGrabber_BurstMode(true);
    movie.SetFGrabber_BurstInterval(0);  // refused by the grabber, which keeps 1
    EXPECT_EQ(movie.Grabber()->BurstInterval(), 1);
    movie.StartCapture(0);
    movie.Play();
    Run(1000);
    EXPECT_GE(colours.size(), 8u);
}

TEST_F(ActiveMovieTest, PlaysItsSoundIntoTheOutputAtItsVolumeAndBalance) {
    const std::string toned =
        dir.Write("tone.avi", test::WriteClip({.width = 32, .height = 24, .toneHz = 441}));
    OpenClip(toned);  // AutoStart: playing
    const auto peaks = [&](int& left, int& right) {
        left = right = 0;
        for (int i = 0; i < 10; ++i) {
            std::vector<int16_t> out(2 * 441);
            output.Mix(out.data(), 441);
            movie.Control().Decode();
            for (size_t n = 0; n < out.size(); n += 2) {
                left = std::max(left, std::abs(int{out[n]}));
                right = std::max(right, std::abs(int{out[n + 1]}));
            }
        }
    };
    int left = 0, right = 0;
    Run(100);
    peaks(left, right);
    EXPECT_GT(left, 12000);
    const int full = left;
    movie.SetProperty("Volume", -600);  // half the amplitude
    EXPECT_EQ(std::get<int32_t>(movie.GetProperty("Volume")), -600);
    peaks(left, right);
    EXPECT_NEAR(left, full / 2, full / 20);
    movie.SetProperty("Volume", 0);
    movie.SetProperty("Balance", 10000);  // right only
    peaks(left, right);
    EXPECT_LT(left, full / 50);
    EXPECT_GT(right, full * 9 / 10);
    // Cosmetic ids are kept as written.
    movie.SetProperty("ShowStatusBar", true);
    EXPECT_EQ(movie.GetProperty("ShowStatusBar"), platform::TDispValue(true));
    EXPECT_EQ(movie.GetProperty("NoSuchProperty"), platform::TDispValue());
}

TEST_F(ActiveMovieTest, KeysReleasedInFullScreenReachTheirHandlerAndEscapeLeavesFullScreen) {
    movie.AutoStart = false;
    OpenClip(clip_);
    // Without a handler the hook lets every key go on to the renderer.
    EXPECT_FALSE(movie.RendererKeyUp('A', 0));
    std::vector<std::pair<int32_t, int32_t>> keys;
    movie.OnFullScreenKeyPress = [&](int32_t key, int32_t shift) { keys.emplace_back(key, shift); };
    movie.SetFullScreenMode(true);
    movie.Play();
    Run(20);
    EXPECT_EQ(movie.GetDispatch(platform::disp::kDisplaySize), platform::TDispValue(3));
    EXPECT_TRUE(movie.RendererKeyUp('A', platform::kShiftHeld));
    EXPECT_FALSE(movie.RendererKeyUp('B', 0));  // one waits already
    EXPECT_TRUE(keys.empty());                  // until the poll
    Run(60);
    EXPECT_EQ(keys, (std::vector<std::pair<int32_t, int32_t>>{{'A', platform::kShiftHeld}}));
    // The auxiliary form takes keys while the player shows full screen; Escape leaves it unreported.
    EXPECT_TRUE(movie.AuxiliaryKeyUp(27, 0));
    Run(60);
    EXPECT_EQ(keys.size(), 1u);
    EXPECT_EQ(movie.GetDispatch(platform::disp::kDisplaySize), platform::TDispValue(4));
    EXPECT_FALSE(movie.AuxiliaryKeyUp('C', 0));
}

TEST_F(ActiveMovieTest, ReRaisesThePlayersErrorsDisconnectionsAndInput) {
    std::vector<std::string> events;
    const auto record = [&](std::string text) { events.push_back(std::move(text)); };
    movie.OnCreate = [&] { record("create"); };
    Run(10);
    EXPECT_EQ(events, (std::vector<std::string>{"create"}));
    movie.OnError = [&](int32_t code, const std::string& text) { record(std::to_string(code) + " " + text); };
    movie.OnOpenStateChange = [&](int32_t o, int32_t n) {
        record("open " + std::to_string(o) + ">" + std::to_string(n));
    };
    movie.OnPlayStateChange = [&](int32_t o, int32_t n) {
        record("play " + std::to_string(o) + ">" + std::to_string(n));
    };
    movie.OnDisconnect = [&](int32_t result) { record("disconnect " + std::to_string(result)); };
    events.clear();
    OpenClip(dir.File("none.avi"));
    OpenClip(dir.Write("junk.avi", "not a movie at all"));
    EXPECT_EQ(events, (std::vector<std::string>{"1 The file cannot be opened.",
                                                "2 The file holds no movie that can be played."}));
    OpenClip(clip_);  // AutoStart: it plays
    Run(60);
    events.clear();
    // Another movie replaces the one playing: stopped, let go of (told after the new states), and the
    // new one starts.
    OpenClip(dir.Write("other.avi", test::WriteClip({.width = 16, .height = 16, .toneHz = 0})));
    Run(60);
    EXPECT_EQ(events, (std::vector<std::string>{"open 6>6", "play 2>0", "disconnect 0", "play 0>2"}));

    // Input reaches the handlers only as far as the player is told to send it.
    events.clear();
    movie.OnMouseDown = [&](platform::TMovieButton b, int32_t shift, int32_t x, int32_t y) {
        record("down " + std::to_string(static_cast<int>(b)) + " " + std::to_string(shift) + " " +
               std::to_string(x) + "," + std::to_string(y));
    };
    movie.OnMouseUp = [&](platform::TMovieButton, int32_t, int32_t, int32_t) { record("up"); };
    movie.OnMouseMove = [&](int32_t, int32_t x, int32_t) { record("move " + std::to_string(x)); };
    movie.OnClick = [&] { record("click"); };
    movie.OnDblClick = [&] { record("dblclick"); };
    movie.OnKeyDown = [&](int32_t key, int32_t shift) {
        record("keydown " + std::to_string(key) + " " + std::to_string(shift));
    };
    movie.OnKeyUp = [&](int32_t key, int32_t) { record("keyup " + std::to_string(key)); };
    movie.OnKeyPress = [&](int32_t key) { record("press " + std::to_string(key)); };
    const auto feed = [&] {
        using platform::TMovieButton, platform::TMovieKey, platform::TMovieMouse;
        platform::TMovieControl& player = movie.Control();
        player.MouseInput(TMovieMouse::Move, TMovieButton::Left, 0, 3, 4);
        player.MouseInput(TMovieMouse::Down, TMovieButton::Right, platform::kCtrlHeld, 5, 6);
        player.MouseInput(TMovieMouse::Up, TMovieButton::Right, 0, 5, 6);
        player.MouseInput(TMovieMouse::Click, TMovieButton::Left, 0, 5, 6);
        player.MouseInput(TMovieMouse::DblClick, TMovieButton::Left, 0, 5, 6);
        player.KeyInput(TMovieKey::Down, 65, platform::kShiftHeld);
        player.KeyInput(TMovieKey::Press, 'a', 0);
        player.KeyInput(TMovieKey::Up, 65, 0);
        Run(10);
    };
    feed();
    EXPECT_TRUE(events.empty());
    movie.SetProperty("SendMouseClickEvents", true);
    feed();
    EXPECT_EQ(events, (std::vector<std::string>{"down 1 4 5,6", "up", "click", "dblclick"}));
    events.clear();
    movie.SetProperty("SendMouseClickEvents", false);
    movie.SetProperty("SendMouseMoveEvents", true);
    movie.SetProperty("SendKeyboardEvents", true);
    feed();
    EXPECT_EQ(events, (std::vector<std::string>{"move 3", "keydown 65 1", "press 97", "keyup 65"}));
}

// The focus, the display mode and F1 reach the handlers like the keys, from the posted calls; drags at
// once, with the host's answer going back to the player.
TEST_F(ActiveMovieTest, ReRaisesThePlayersFocusDisplayModeHelpAndDrags) {
    using platform::TMovieDrag;
    platform::TMovieControl& player = movie.Control();
    // Nobody listening: a drag over the player is taken.
    const int source = 0, target = 0;
    EXPECT_TRUE(player.DragInput(TMovieDrag::Enter, &source, 1, 2));

    std::vector<std::string> events;
    const auto at = [](int32_t x, int32_t y) { return " " + std::to_string(x) + "," + std::to_string(y); };
    movie.OnEnter = [&] { events.push_back("enter"); };
    movie.OnExit = [&] { events.push_back("exit"); };
    movie.OnStartDrag = [&] { events.push_back("start"); };
    movie.OnEndDrag = [&](const void* to, int32_t x, int32_t y) {
        events.push_back(std::string(to == &target ? "end on target" : "end nowhere") + at(x, y));
    };
    movie.OnDragOver = [&](const void* from, int32_t x, int32_t y, TMovieDrag state, bool& accept) {
        EXPECT_EQ(from, &source);
        EXPECT_TRUE(accept);
        accept = x >= 10;  // the left edge refuses
        events.push_back("over " + std::to_string(static_cast<int>(state)) + at(x, y));
    };
    movie.OnDragDrop = [&](const void* from, int32_t x, int32_t y) {
        events.push_back(std::string(from == &source ? "drop from source" : "drop") + at(x, y));
    };
    movie.OnDisplayModeChange = [&] { events.push_back("mode " + std::to_string(movie.DisplayMode())); };
    movie.OnF1HelpInvoked = [&] { events.push_back("help"); };
    player.FocusInput(true);
    player.FocusInput(false);
    movie.SetDisplayMode(mpFrames);
    movie.SetDisplayMode(mpFrames);  // no change
    // F1 asks for help though the player is told to send no keys.
    player.KeyInput(platform::TMovieKey::Down, 0x70, 0);
    player.KeyInput(platform::TMovieKey::Up, 0x70, 0);
    EXPECT_TRUE(events.empty());
    Run(10);
    EXPECT_EQ(events, (std::vector<std::string>{"enter", "exit", "mode 1", "help"}));
    events.clear();
    EXPECT_FALSE(player.DragInput(TMovieDrag::Enter, &source, 1, 2));
    EXPECT_TRUE(player.DragInput(TMovieDrag::Move, &source, 12, 3));
    EXPECT_TRUE(player.DragInput(TMovieDrag::Drop, &source, 12, 3));
    EXPECT_FALSE(player.DragInput(TMovieDrag::Leave, &source, 4, 5));
    EXPECT_TRUE(player.DragInput(TMovieDrag::Start, nullptr, 6, 7));
    EXPECT_TRUE(player.DragInput(TMovieDrag::End, &target, 8, 9));
    EXPECT_TRUE(player.DragInput(TMovieDrag::End, nullptr, 0, 0));
    EXPECT_EQ(events,
              (std::vector<std::string>{"over 2 1,2", "over 3 12,3", "drop from source 12,3", "over 4 4,5",
                                        "start", "end on target 8,9", "end nowhere 0,0"}));
}

// The auxiliary form moving while the movie stands still has its picture drawn again at its place;
// while it plays, the pictures come anyway.
TEST_F(ActiveMovieTest, TheAuxiliaryFormMovingRedrawsAStillMovie) {
    movie.AuxiliaryWindowPosChanging();  // nothing open: nothing to draw
    movie.AutoStart = false;
    OpenClip(clip_);
    movie.SeekTo(1.5);
    Run(20);
    std::vector<uint8_t> pixels;
    int32_t w = 0, h = 0;
    uint32_t serial = 0;
    ASSERT_TRUE(movie.Control().CurrentPicture(pixels, w, h, serial));
    const uint32_t still = serial;
    Run(100);
    movie.Control().CurrentPicture(pixels, w, h, serial);
    EXPECT_EQ(serial, still);
    movie.AuxiliaryWindowPosChanging();
    Run(10);
    movie.Control().CurrentPicture(pixels, w, h, serial);
    EXPECT_NE(serial, still);
    EXPECT_NEAR(std::get<double>(movie.GetDispatch(platform::disp::kCurrentPosition)), 1.5, 0.001);
    EXPECT_TRUE(NearColour(PictureColour(), 0x00FF00));
}

// A play that the player starts by itself (a loop, a capture) asks for full screen through the poll; a
// play or a full-screen mode set through the control takes it at once.
TEST_F(ActiveMovieTest, AFullScreenPlayOfThePlayerWaitsForThePoll) {
    movie.AutoStart = false;
    OpenClip(clip_);
    movie.SetFullScreenMode(true);
    EXPECT_EQ(movie.GetDispatch(platform::disp::kDisplaySize), platform::TDispValue(3));
    movie.SetDisplaySize(mpFitToSize);
    EXPECT_EQ(movie.GetDispatch(platform::disp::kDisplaySize), platform::TDispValue(4));
    movie.Control().Play();
    platform::PostedCalls().RunDue(now_);  // the play state is told; the poll is not due yet
    EXPECT_EQ(movie.LastPlayState(), platform::kMoviePlaying);
    EXPECT_EQ(movie.GetDispatch(platform::disp::kDisplaySize), platform::TDispValue(4));
    Run(50);
    EXPECT_EQ(movie.GetDispatch(platform::disp::kDisplaySize), platform::TDispValue(3));
    movie.SetDisplaySize(mpFitToSize);
    EXPECT_TRUE(movie.Pause());
    Run(10);
    movie.Play();
    EXPECT_EQ(movie.GetDispatch(platform::disp::kDisplaySize), platform::TDispValue(3));
}

TEST_F(ActiveMovieTest, ADisplaySizeSetBeforeTheMovieOpensIsAppliedWhenItPlays) {
    movie.SetShowControls(true);
    movie.SetDisplaySize(mpHalfSize);
    // The player takes no display size before it has a movie.
    EXPECT_EQ(movie.GetDispatch(platform::disp::kDisplaySize), platform::TDispValue());
    movie.AutoStart = false;
    OpenClip(clip_);
    EXPECT_EQ(movie.GetDispatch(platform::disp::kDisplaySize), platform::TDispValue());
    movie.Play();
    Run(20);
    EXPECT_EQ(movie.GetDispatch(platform::disp::kDisplaySize), platform::TDispValue(1));
}

TEST_F(ActiveMovieTest, ACustomSizeLargerThanTheControlGetsScrollBars) {
    const std::string big = dir.Write(
        "big.avi", test::WriteClip({.width = 320, .height = 240, .colours = {0xFF0000}, .toneHz = 0}));
    movie.SetBounds(0, 0, 200, 300);
    movie.AutoStart = false;
    OpenClip(big);
    movie.SetDisplaySize(mpCustomSize);
    // Wider than the control only: a horizontal bar, the height centred.
    const TMovieScrollBar& across = movie.HorzScrollBar();
    const TMovieScrollBar& down = movie.VertScrollBar();
    EXPECT_TRUE(across.visible);
    EXPECT_FALSE(down.visible);
    EXPECT_FALSE(movie.CornerVisible());
    EXPECT_EQ(across.max, 320);
    EXPECT_EQ(across.smallChange, 6);
    EXPECT_EQ(across.largeChange, 32);
    EXPECT_EQ(across.bounds, (TRect{0, 284, 200, 300}));
    EXPECT_EQ(movie.VideoRect(), (TRect{0, 30, 320, 270}));
    movie.Scroll(true, 160);
    EXPECT_EQ(movie.VideoRect(), (TRect{-60, 30, 260, 270}));
    movie.Scroll(true, 1000);  // kept within the bar
    EXPECT_EQ(across.position, 320);
    EXPECT_EQ(movie.VideoRect().Left, -120);

    // Both ways: both bars, each the thickness longer, and the corner panel between them.
    movie.SetBounds(0, 0, 200, 200);
    EXPECT_TRUE(down.visible);
    EXPECT_TRUE(movie.CornerVisible());
    EXPECT_EQ(movie.CornerBounds(), (TRect{184, 184, 200, 200}));
    EXPECT_EQ(across.max, 336);
    EXPECT_EQ(down.max, 256);
    EXPECT_EQ(across.bounds, (TRect{0, 184, 184, 200}));
    EXPECT_EQ(down.bounds, (TRect{184, 0, 200, 184}));
    EXPECT_EQ(movie.VideoRect(), (TRect{-120, 0, 200, 240}));
    movie.SetScrollBarsThickness(20);
    EXPECT_EQ(movie.CornerBounds(), (TRect{180, 180, 200, 200}));
    EXPECT_EQ(across.max, 340);

    // Without bars the last scroll places the overflowing width; the height, never scrolled, is centred.
    movie.SetShowScrollBars(false);
    EXPECT_FALSE(across.visible || down.visible || movie.CornerVisible());
    EXPECT_EQ(movie.VideoRect(), (TRect{-120, -20, 200, 220}));
    // Another display size has no bars.
    movie.SetShowScrollBars(true);
    movie.SetDisplaySize(mpFitToSize);
    EXPECT_FALSE(across.visible || down.visible || movie.CornerVisible());
}

// A capture the disk takes only part of is said to have failed and leaves no file cut short, under its
// name or the next ones.
TEST_F(ActiveMovieTest, ACaptureTheDiskRefusesLeavesNoFile) {
    std::vector<bool> saved;
    movie.OnFGrabberCaptureCompleted = [&](const TDIBSurface&, int32_t, const std::string&, bool success) {
        saved.push_back(success);
    };
    movie.FGrabber_Enabled = true;
    movie.AutoStart = false;
    OpenClip(clip_);
    ASSERT_TRUE(movie.GrabberReady());
    movie.Play();
    Run(100);
    movie.Pause();
    Run(20);
    // Files may grow to 1,000 bytes; the bitmap of 32 x 24 takes 2,358.
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit kept = limit;
    limit.rlim_cur = 1000;
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    movie.StartCapture(1);
    Run(300);
    setrlimit(RLIMIT_FSIZE, &kept);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(saved, std::vector<bool>{false});
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"clip.avi"});
}

TEST_F(ActiveMovieTest, JpegCapturesFollowThePerformanceAndProgressiveSettings) {
    const std::string grainy = dir.Write(
        "grain.avi",
        test::WriteClip({.width = 64, .height = 48, .colours = {0x808080}, .toneHz = 0, .grain = true}));
    std::vector<std::string> files;
    std::vector<std::vector<uint8_t>> best, fastest, progressive;
    movie.OnFGrabberCaptureCompleted = [&](const TDIBSurface& bitmap, int32_t, const std::string& name,
                                           bool) {
        files.push_back(name);
        best.push_back(EncodeJpeg(bitmap, movie.JPEGQuality));
        fastest.push_back(EncodeJpeg(bitmap, movie.JPEGQuality, {.fastest = true}));
        progressive.push_back(EncodeJpeg(bitmap, movie.JPEGQuality, {.progressive = true}));
    };
    movie.FGrabber_Enabled = true;
    movie.AutoStart = false;
    movie.JPEGQuality = 80;
    OpenClip(grainy);
    ASSERT_TRUE(movie.GrabberReady());
    // Paused: each capture plays until its picture is taken.
    movie.Play();
    Run(100);
    movie.Pause();
    Run(20);
    const auto bytesOf = [](const std::string& file) {
        const std::string text = ReadFile(file);
        return std::vector<uint8_t>(text.begin(), text.end());
    };
    const auto hasMarker = [](const std::vector<uint8_t>& bytes, uint8_t marker) {
        for (size_t i = 0; i + 1 < bytes.size(); ++i)
            if (bytes[i] == 0xFF && bytes[i + 1] == marker) return true;
        return false;
    };
    for (int i = 0; i < 3; ++i) {
        movie.JPEGPerformance = i == 1 ? jpBestSpeed : jpBestQuality;
        movie.JPEGProgressiveDisplay = i == 2;
        movie.StartCapture(2);
        Run(300);
    }
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(bytesOf(files[0]), best[0]);
    EXPECT_EQ(bytesOf(files[1]), fastest[1]);
    EXPECT_NE(fastest[1], best[1]);
    EXPECT_EQ(bytesOf(files[2]), progressive[2]);
    EXPECT_TRUE(hasMarker(progressive[2], 0xC2));  // progressive frame
    EXPECT_FALSE(hasMarker(best[0], 0xC2));
}

TEST(ActiveMovieThread, TheDecodingThreadShowsThePicturesTheOutputPullsTo) {
    test::TempDir dir;
    const std::string file = dir.Write("clip.avi", test::WriteClip({.width = 32, .height = 24, .toneHz = 0}));
    platform::TSoundOutput output(false);
    TActiveMovie movie(output, true);
    movie.AutoStart = true;
    movie.SetFileName(file);
    movie.Open();
    platform::PostedCalls().RunDue(0);
    // The pull moves the clock, never more than 150 ms past the last picture seen (pictures come every
    // 100 ms), so a slow thread is waited for rather than outrun to the movie's end.
    std::vector<int16_t> out(2 * 441);
    std::vector<uint8_t> pixels;
    int32_t w = 0, h = 0;
    uint32_t serial = 0, first = 0, seen = 0;
    int pulledMs = 0, seenAtMs = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (movie.Control().CurrentPicture(pixels, w, h, serial)) {
            if (first == 0) first = serial;
            if (serial != seen) seen = serial, seenAtMs = pulledMs;
        }
        if (first != 0 && serial > first + 3) break;
        if (pulledMs - seenAtMs < 150) {
            output.Mix(out.data(), 441);
            pulledMs += 10;
        }
        std::this_thread::yield();
    }
    EXPECT_GT(serial, first + 3);
    EXPECT_EQ(w, 32);
}

TEST(ActiveMovieFrameCopy, CopiesRowByRowInsideBothBuffers) {
    // 3 pixels of 3 bytes: rows padded to 12 bytes.
    std::vector<uint8_t> buffer(12 * 2, 0);
    for (int x = 0; x < 9; ++x) {
        buffer[x] = static_cast<uint8_t>(10 + x);       // bottom row
        buffer[12 + x] = static_cast<uint8_t>(50 + x);  // top row
    }
    auto bottomUp = TActiveMovie::CopyFrame(buffer.data(), buffer.size(), 3, 2);
    ASSERT_NE(bottomUp, nullptr);
    EXPECT_EQ(bottomUp->ScanLine(0)[0], 50);
    EXPECT_EQ(bottomUp->ScanLine(1)[8], 18);
    auto topDown = TActiveMovie::CopyFrame(buffer.data(), buffer.size(), 3, -2);
    EXPECT_EQ(topDown->ScanLine(0)[0], 10);
    // A buffer shorter than the picture: only its whole rows.
    auto shorter = TActiveMovie::CopyFrame(buffer.data(), 20, 3, 2);
    EXPECT_EQ(shorter->ScanLine(1)[0], 10);
    EXPECT_EQ(shorter->ScanLine(0)[0], 0);
    EXPECT_EQ(TActiveMovie::CopyFrame(buffer.data(), buffer.size(), 0, 2), nullptr);
}

// The player's picture is written straight into the grabber's bitmap: the bitmap must hold what the
// frame copy of the same rows gives (padding zero), a picture of another size than the connected one
// still goes through the frame copy, and one that cannot be converted leaves the grabber armed.
TEST_F(ActiveMovieTest, GrabbedPicturesMatchTheFrameCopyOfTheirRows) {
    struct Case {
        const char* name;
        int32_t width, height;  // of the picture
        int32_t connectedWidth, connectedHeight;
    };
    const Case cases[] = {
        {"padded rows", 5, 3, 5, 3},
        {"unpadded rows", 8, 2, 8, 2},
        {"another size", 5, 3, 4, 3},
    };
    std::vector<std::vector<uint8_t>> captured;
    movie.OnFGrabberCaptureCompleted = [&](const TDIBSurface& bitmap, int32_t, const std::string&, bool) {
        captured.emplace_back(bitmap.Bits(), bitmap.Bits() + bitmap.Size());
    };
    TSampleGrabberCB& grabber = *movie.Grabber();
    // Every byte set, the padding too, as a converter writing whole blocks of pixels may leave it.
    const auto rowsOf = [](const platform::TGrabbedFrame& frame) {
        std::vector<uint8_t> rows(frame.Size());
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = static_cast<uint8_t>(i * 7 + 1);
        return rows;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        captured.clear();
        grabber.SetMediaType(1, c.connectedWidth, c.connectedHeight, 24);
        platform::TGrabbedFrame frame{c.width, c.height, 0, {}};
        const std::vector<uint8_t> rows = rowsOf(frame);
        frame.writeRows = [&](uint8_t* bits) {
            std::copy(rows.begin(), rows.end(), bits);
            return true;
        };
        const auto failing = [](uint8_t*) { return false; };
        grabber.Arm(false);
        grabber.FrameCB({c.width, c.height, 0, failing});
        grabber.FrameCB(frame);
        platform::PostedCalls().RunDue(now_ += 10);
        const auto expected =
            TActiveMovie::CopyFrame(rows.data(), rows.size(), c.connectedWidth, c.connectedHeight);
        ASSERT_NE(expected, nullptr);
        ASSERT_EQ(captured.size(), 1u);
        EXPECT_EQ(captured[0], std::vector<uint8_t>(expected->Bits(), expected->Bits() + expected->Size()));
    }
    // Disarmed while a picture it took fails to convert: the disarming stands.
    grabber.SetMediaType(1, 5, 3, 24);
    grabber.Arm(false);
    grabber.FrameCB({5, 3, 0, [&](uint8_t*) {
                         grabber.Disarm();
                         return false;
                     }});
    EXPECT_FALSE(grabber.Armed());
}

TEST(WmVideoItem, CoversTheVideoOnThePanelHidesOnAnEmptySourceAndKeepsCapturingALoop) {
    test::TempDir dir;
    const std::string file = dir.Write(
        "wide.avi", test::WriteClip({.width = 200, .height = 100, .colours = {0xFF0000}, .toneHz = 0}));
    CreateFileSystem();
    struct TFreeFileSystem {
        ~TFreeFileSystem() { FreeFileSystem(); }
    } freeFileSystem;
    VrFileManager()->SetBaseDir(dir.Path().string());
    test::FakeDisplay display;
    TScreenManager screen(display, 64, 48, 64, 48, false);
    ScreenManager = &screen;
    platform::TSoundOutput output(false);
    TVideoManager manager(true, &output, false);
    // A movie outside the project, named as it lies on the disk, is not opened.
    test::TempDir outside;
    auto& away = dynamic_cast<TWmVideoItem&>(manager.CreateItem(
        outside.Write("away.avi", test::WriteClip({.colours = {0xFF0000}, .toneHz = 0})), false));
    platform::PostedCalls().RunDue(0);
    platform::PostedCalls().RunDue(60);
    EXPECT_FALSE(away.Opened());
    EXPECT_FALSE(away.Movie()->Control().IsOpen());
    EXPECT_TRUE(away.IsEnd());
    manager.Clear();

    auto& item = dynamic_cast<TWmVideoItem&>(manager.CreateItem(file, false));
    platform::PostedCalls().RunDue(0);
    platform::PostedCalls().RunDue(60);  // the open event waits for the poll
    ASSERT_TRUE(item.Opened());
    EXPECT_EQ(item.GetSourceWidth(), 200);
    item.SetVisible(true);
    item.SetRect({10, 0, 110, 100}, {0, 0, 100, 100});
    EXPECT_EQ(item.Movie()->Bounds(), (TRect{-10, 0, 190, 100}));
    item.SetRect({10, 0, 10, 100}, {0, 0, 100, 100});
    EXPECT_EQ(item.Movie()->Bounds(), (TRect{-10, 0, -10, 0}));
    manager.Clear();

    // Paused before its open: paused at its start once open, not at its end.
    TVideoItem& paused = manager.CreateItem(file, false);
    paused.Play();
    paused.Pause();
    EXPECT_FALSE(paused.IsEnd());
    platform::PostedCalls().RunDue(200);
    platform::PostedCalls().RunDue(260);
    EXPECT_TRUE(paused.IsPaused());
    EXPECT_FALSE(paused.IsEnd());
    EXPECT_EQ(paused.GetPosition(), 0);

    // Rendered into an image and looping: the pictures keep coming after the loop.
    auto& rendered = dynamic_cast<TWmVideoItem&>(manager.CreateItem(file, true));
    rendered.SetAutoRepeat(true);
    rendered.Play();
    uint32_t now = 300;
    int frames = 0, framesAfterLoop = 0;
    for (int i = 0; i < 300; ++i) {  // 3 s of a 1 s movie
        std::vector<int16_t> out(2 * 441);
        output.Mix(out.data(), 441);
        rendered.Movie()->Control().Decode();
        platform::PostedCalls().RunDue(now += 10);
        if (rendered.NeedPaint()) {
            ++frames;
            framesAfterLoop += i > 150;
            ASSERT_NE(rendered.GetDC(), nullptr);
            EXPECT_EQ(rendered.GetDC()->width, 200);
            rendered.ReleaseFrame();
        }
    }
    EXPECT_GT(frames, 20);
    EXPECT_GT(framesAfterLoop, 10);
    manager.Clear();
    ScreenManager = nullptr;

    // Without a screen manager: no host, and an item at its end.
    TVideoItem& bare = manager.CreateItem(file, false);
    EXPECT_TRUE(bare.IsEnd());
    EXPECT_EQ(bare.GetSourceWidth(), 0);
    bare.Play();
}

// The host is given the movie the walk checked, never a name to open again: while the name is swapped
// between the movie, a link to another one outside the project and a FIFO, the outside movie is never
// opened and nothing waits on the FIFO, by the project's name or by the real one.
TEST(WmVideoItem, AMovieSwappedAfterItsCheckIsNeverReadOutside) {
    test::TempDir dir;
    CreateFileSystem();
    test::FakeDisplay display;
    TScreenManager screen(display, 64, 48, 64, 48, false);
    ScreenManager = &screen;
    struct TEnd {
        ~TEnd() {
            ScreenManager = nullptr;
            FreeFileSystem();
        }
    } end;
    VrFileManager()->SetBaseDir(dir.Path().string());
    platform::TSoundOutput output(false);
    TVideoManager manager(true, &output, false);
    test::TNameSwapper swapper(
        dir.Path(), "shown.avi", test::WriteClip({.colours = {0xFF0000}, .toneHz = 0}),
        test::WriteClip({.width = 32, .height = 24, .colours = {0xFF0000}, .toneHz = 0}));
    const std::string real = VrFileManager()->BaseDir() + "shown.avi";
    int inside = 0;
    for (int i = 0; i < 300 && !swapper.Faulted(); ++i) {
        auto call = swapper.Call();
        inside += manager.CreateItem(i % 2 == 0 ? "SHOWN.AVI" : real, false).GetSourceWidth() == 64;
        manager.Clear();
    }
    EXPECT_FALSE(swapper.OutsideOpened());
    EXPECT_EQ(swapper.Blocked(), 0);
    EXPECT_GT(inside, 0) << "the name did hold the movie at times";
}

}  // namespace
}  // namespace kavo
