// Windows Media sounds and movies of the media managers over a media library in this process: where
// their data comes from, what they refuse, and how movies reach the display.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files/error.h"
#include "files/vr_file_manager.h"
#include "graphics/clip_list.h"
#include "graphics/dibx.h"
#include "graphics/screen_manager.h"
#include "media/media_startup.h"
#include "media/video_items.h"
#include "media/wmp_items.h"
#include "platform/text_encoding.h"
#include "tests/media/in_process_library.h"
#include "tests/support/archive_writer.h"
#include "tests/support/av_writer.h"
#include "tests/support/fake_display.h"
#include "tests/support/name_swapper.h"
#include "tests/support/temp_dir.h"

namespace kavo {
namespace {

using test::NearColour;
using test::PeakOf;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00;

std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EKavoError& e) {
        return e.what();
    }
    return {};
}

uint32_t Centre(const KavoFrame* frame) {
    if (!frame) return 0xFFFFFFFF;
    const auto* p = static_cast<const uint8_t*>(frame->pixels) +
                    static_cast<ptrdiff_t>(frame->height / 2) * frame->pitch + frame->width / 2 * 4;
    return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

class AvItems : public ::testing::Test {
protected:
    void SetUp() override {
        clip_ = test::WriteClip({});
        wma_ = test::WriteWmaTone(2, 44100, 0.3, 441);
        dir.Write("Clip.avi", clip_);
        dir.Write("song.wma", wma_);
        dir.Write("locked.wma", test::ProtectWma(wma_));
        dir.Write("noise.avi", std::string(4000, 'x'));
        dir.Write("data.dat",
                  test::BuildArchive(
                      102, {{"movie\\Packed.avi", clip_, true},
                            {"movie\\Packed.WMV", test::WriteClip({.format = test::ClipFormat::Asf}), false},
                            {"movie\\bare", clip_, true},
                            {"se\\Song.ASF", wma_, true}}));
        CreateFileSystem();
        VrFileManager()->SetBaseDir(dir.Path().string());
        ASSERT_GE(VrFileManager()->AddArchive(dir.File("data.dat")), 0);
        MediaInit({}, 0, 0, 0, 0);
    }
    void TearDown() override {
        MediaFinal();
        FreeFileSystem();
    }

    TDsVideoItem& Movie(const std::string& name, bool render = true) {
        return dynamic_cast<TDsVideoItem&>(VideoMan()->CreateItem(name, render));
    }

    test::TInProcessLibrary library;
    test::TempDir dir;
    std::string clip_, wma_;
};

TEST_F(AvItems, WindowsMediaSoundsPlayFromFileOrArchiveAndReportTheirEndOnce) {
    for (const char* name : {"SONG.wma", "se\\song.asf"}) {
        SCOPED_TRACE(name);
        TDMediaItem& item = *WmpMan()->CreateItem(name);
        EXPECT_NEAR(item.GetLength(), 300, 60);
        item.Play();
        EXPECT_TRUE(item.IsPlaying());
        const auto out = library.Mix(44100 / 2);
        EXPECT_GT(PeakOf(out, 2000, 8000), 10000);
        EXPECT_TRUE(item.IsEnd());
        EXPECT_FALSE(item.IsEnd());
        item.SetPosition(-1);
        EXPECT_EQ(item.GetPosition(), 0);
        item.Play();
        library.Mix(44100 / 2);
        EXPECT_TRUE(item.IsEnd());
        WmpMan()->FreeItem(&item);
    }
    // Sound off: Play is remembered and happens when sound comes back.
    TDMediaItem& item = *WmpMan()->CreateItem("song.wma");
    WmpMan()->SetEnabled(false);
    item.Play();
    EXPECT_FALSE(item.IsPlaying());
    WmpMan()->SetEnabled(true);
    EXPECT_TRUE(item.IsPlaying());
}

TEST_F(AvItems, RefusesMissingAndUnplayableFilesWithTheirMessages) {
    const std::string missing = platform::Utf8ToCp932(":ファイルがありません");
    const std::string bad = platform::Utf8ToCp932("サウンドデータが不正です");
    EXPECT_EQ(ErrorOf([] { WmpMan()->CreateItem("gone.wma"); }), "gone.wma" + missing);
    EXPECT_EQ(ErrorOf([] { WmpMan()->CreateItem("locked.wma"); }), bad);
    EXPECT_EQ(ErrorOf([] { WmpMan()->CreateItem("noise.avi"); }), bad);
    EXPECT_EQ(WmpMan()->Count(), 0);
    EXPECT_EQ(ErrorOf([this] { Movie("gone.avi"); }), "gone.avi" + missing);
    // A Windows Media movie found nowhere is missing, not a name handed to the library.
    EXPECT_EQ(ErrorOf([this] { Movie("gone.wmv"); }), "gone.wmv" + missing);
    // Nor is a movie outside the project, named as it lies on the disk.
    test::TempDir outside;
    for (const char* file : {"away.avi", "away.wmv"}) {
        const std::string away = outside.Write(file, clip_);
        EXPECT_EQ(ErrorOf([&] { Movie(away); }), away + missing);
    }
    EXPECT_EQ(ErrorOf([this] { Movie("noise.avi"); }), bad);
    // A stream over 2 GiB (a file in segments of 1 GiB, sparse here) cannot pass the 32-bit callbacks.
    std::filesystem::resize_file(dir.Write("huge.avi", clip_), int64_t{1} << 30);
    std::filesystem::resize_file(dir.Write("huge.001", ""), int64_t{1} << 30);
    dir.Write("huge.002", "16 bytes more...");
    EXPECT_EQ(ErrorOf([this] { Movie("huge.avi"); }), bad);
    EXPECT_EQ(VideoMan()->Count(), 0);
    EXPECT_EQ(library.Library().Movie(1), nullptr);
}

TEST_F(AvItems, MoviesComeFromTheirRealFileOrThroughTheStream) {
    const std::string base = VrFileManager()->BaseDir();
    struct Case {
        const char* name;
        bool extracted;
    } cases[] = {{"clip.avi", false},
                 {"movie\\packed.avi", false},
                 {"movie\\packed.wmv", true},
                 {"movie\\bare", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDsVideoItem& item = Movie(c.name);
        if (c.extracted) {
            EXPECT_EQ(item.Path().front(), '/');
            EXPECT_TRUE(std::filesystem::is_regular_file(item.Path()));
            EXPECT_NE(item.Path().rfind(base, 0), 0u);
        } else {
            EXPECT_EQ(item.Path(), base + c.name);
        }
        EXPECT_EQ(item.GetSourceWidth(), 64);
        EXPECT_EQ(item.GetSourceHeight(), 48);
        EXPECT_NEAR(item.GetLength(), 3000, 120);
        library.Mix(100);
        EXPECT_TRUE(NearColour(Centre(item.GetDC()), kRed));
        item.Play();
        library.Mix(44100 * 3 / 2);
        EXPECT_TRUE(item.NeedPaint());
        EXPECT_TRUE(NearColour(Centre(item.GetDC()), kGreen));
        // A position is passed on as it is and the library keeps it inside the movie.
        item.SetPosition(-5);
        EXPECT_EQ(item.GetPosition(), 0);
        VideoMan()->FreeItem(&item);
    }
    // A disk path, as real file names are, is read as it stands.
    TDsVideoItem& direct = Movie(dir.File("Clip.avi"));
    EXPECT_EQ(direct.Path(), dir.File("Clip.avi"));
    EXPECT_EQ(direct.GetSourceWidth(), 64);
}

// A Windows Media movie reached through a link of the project to a folder whose name Shift-JIS cannot
// write opens from its real file, which names that folder as the disk spells it.
TEST_F(AvItems, AMovieInAFolderShiftJisCannotNameOpens) {
    std::filesystem::create_directory(dir.Path() / "Café 🎮");
    dir.Write("Café 🎮/clip.wmv", test::WriteClip({.format = test::ClipFormat::Asf}));
    std::filesystem::create_directory_symlink("Café 🎮", dir.Path() / "mov");
    TDsVideoItem& item = Movie("MOV\\clip.wmv");
    EXPECT_EQ(item.Path(), VrFileManager()->BaseDir() + "Café 🎮/clip.wmv");
    EXPECT_EQ(item.GetSourceWidth(), 64);
}

// The movies read from their real file open what the walk checked, never the path again: while the
// name is swapped between the movie, a link to another one outside the project and a FIFO, the outside
// movie is never opened and nothing waits on the FIFO, by the Windows Media name or by the real one.
TEST_F(AvItems, AMovieSwappedAfterItsCheckIsNeverReadOutside) {
    test::TNameSwapper swapper(dir.Path(), "shown.wmv", clip_, test::WriteClip({.width = 32, .height = 24}));
    const std::string real = VrFileManager()->BaseDir() + "shown.wmv";
    int inside = 0;
    for (int i = 0; i < 400 && !swapper.Faulted(); ++i) {
        auto call = swapper.Call();
        try {
            TDsVideoItem& item = Movie(i % 2 == 0 ? "SHOWN.WMV" : real);
            inside += item.GetSourceWidth() == 64;
            VideoMan()->FreeItem(&item);
        } catch (const EKavoError&) {
            // Missing at the time of the look, or what was read of the FIFO.
        }
    }
    EXPECT_FALSE(swapper.OutsideOpened());
    EXPECT_EQ(swapper.Blocked(), 0);
    EXPECT_GT(inside, 0) << "the name did hold the movie at times";
}

TEST_F(AvItems, MoviesPauseWithTheApplicationAndRepeatInTheLibrary) {
    TDsVideoItem& item = Movie("clip.avi");
    item.SetAutoRepeat(true);
    EXPECT_TRUE(item.GetAutoRepeat());
    item.SetVolume(-600);
    EXPECT_EQ(item.GetVolume(), -600);
    item.SetPan(300);
    EXPECT_EQ(item.GetPan(), 300);
    item.Play();
    VideoMan()->SuspendAll();
    EXPECT_TRUE(item.IsPaused());
    EXPECT_TRUE(item.PlayOnResume());
    VideoMan()->ResumeAll();
    EXPECT_TRUE(item.IsPlaying());
    library.Mix(44100 * 4);
    EXPECT_FALSE(item.IsEnd());
    item.SetAutoRepeat(false);
    library.Mix(44100 * 3);
    // A movie reports its end for as long as it stands there.
    EXPECT_TRUE(item.IsEnd());
    EXPECT_TRUE(item.IsEnd());
}

TEST_F(AvItems, OverlaysReachTheDisplayThroughTheScreenManager) {
    MediaFinal();
    test::FakeDisplay display;
    TMediaHost host;
    host.display = &display;
    MediaInit(host, 64, 48, 64, 48);
    ASSERT_NE(ScreenMan(), nullptr);
    TDsVideoItem& item = Movie("clip.avi", false);
    EXPECT_EQ(item.GetDC(), nullptr);
    item.SetRect({0, 0, 64, 48}, {10, 5, 42, 29});
    item.SetVisible(true);
    EXPECT_TRUE(item.GetVisible());
    library.Mix(100);
    struct Scene : IPresentScene {
        TCustomDIBX* image = nullptr;
        TClipList dirty[2];
        TCustomDIBX* GetImage() override { return image; }
        int32_t GetWidth() override { return 64; }
        int32_t GetHeight() override { return 48; }
        int32_t GetZoom() override { return 100; }
        int32_t GetActiveIndex() override { return 0; }
        TRect GetPresentRect() override { return {}; }
        TClipList& GetDirtyList(int screen) override { return dirty[screen]; }
    } scene;
    scene.image = ScreenMan()->ScreenSurface();
    ScreenMan()->Present(&scene);
    ASSERT_TRUE(display.OverlayColourAt(20, 10));
    EXPECT_TRUE(NearColour(*display.OverlayColourAt(20, 10), kRed));
    EXPECT_FALSE(display.OverlayColourAt(9, 10));
    // Around a display change no overlay is shown.
    SuspendVideo();
    ScreenMan()->Present(&scene);
    EXPECT_TRUE(display.overlays.empty());
    ResumeVideo();
    item.Play();
    library.Mix(44100 * 3 / 2);
    ScreenMan()->Present(&scene);
    EXPECT_TRUE(NearColour(*display.OverlayColourAt(20, 10), kGreen));
    item.SetVisible(false);
    ScreenMan()->Present(&scene);
    EXPECT_TRUE(display.overlays.empty());
    // The screen manager goes before the display it presents to.
    MediaFinal();
}

}  // namespace
}  // namespace kavo
