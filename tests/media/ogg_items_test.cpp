// Ogg and WAV items driven through the binding over a media library in this process, heard sample by
// sample.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/error.h"
#include "files/vr_file_manager.h"
#include "graphics/screen_manager.h"
#include "media/media_binding.h"
#include "media/media_startup.h"
#include "media/midi_player.h"
#include "media/ogg_items.h"
#include "media/ogg_wave_item.h"
#include "media/wav_out.h"
#include "platform/text_encoding.h"
#include "script/run_state.h"
#include "tests/media/in_process_library.h"
#include "tests/support/archive_writer.h"
#include "tests/support/av_writer.h"
#include "tests/support/fake_display.h"
#include "tests/support/fake_wave_out.h"
#include "tests/support/name_swapper.h"
#include "tests/support/ogg_writer.h"
#include "tests/support/read_back.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wav_writer.h"

namespace kavo {
namespace {

using test::PeakOf;

constexpr int kLevel = 10000;
// 0.1 s of a constant level on both channels.
const std::string kWav = test::WriteWav16(2, 44100, std::vector<int16_t>(2 * 4410, kLevel));

// A project folder with loose sounds and an archive, the media started over the in-process library.
class OggItems : public ::testing::Test {
protected:
    void SetUp() override {
        ogg_ = test::WriteOggTone(2, 44100, 0.1, 441);
        std::filesystem::create_directories(dir.Path() / "SE");
        dir.Write("SE/Hit.wav", kWav);
        dir.Write("loose.ogg", ogg_);
        dir.Write("bad.wav", "RIFF but not a sound");
        dir.Write("data.dat", test::BuildArchive(102, {{"bgm\\Theme.OGG", ogg_, true},
                                                       {"se\\packed.wav", kWav, false},
                                                       {"se\\ogg.wav", ogg_, true}}));
        CreateFileSystem();
        VrFileManager()->SetBaseDir(dir.Path().string());
        ASSERT_GE(VrFileManager()->AddArchive(dir.File("data.dat")), 0);
        MediaInit({}, 0, 0, 0, 0);
        ASSERT_NE(OggMan(), nullptr);
    }
    void TearDown() override {
        MediaFinal();
        FreeFileSystem();
    }

    TDMediaItem& Create(const std::string& name) { return *OggMan()->CreateItem(name); }
    std::vector<int16_t> Mix(size_t frames) { return library.Mix(frames); }

    test::TInProcessLibrary library;
    test::TempDir dir;
    std::string ogg_;
};

TEST_F(OggItems, HearsOggAndWavPlayedLoopedFadedAndStopped) {
    // A loose file, a stored archive entry and a compressed one, all read through the stream callbacks.
    for (const char* name : {"se\\HIT.WAV", "bgm\\theme.ogg", "se\\packed.wav", "LOOSE.ogg"}) {
        SCOPED_TRACE(name);
        TDMediaItem& item = Create(name);
        EXPECT_EQ(item.GetLength(), 100);
        EXPECT_EQ(PeakOf(Mix(1000), 0, 1000), 0);  // made stopped
        item.Play();
        EXPECT_TRUE(item.IsPlaying());
        auto out = Mix(4410 + 1000);
        const int full = PeakOf(out, 0, 4000);
        EXPECT_GT(full, 4000);
        EXPECT_EQ(PeakOf(out, 4420, 980), 0);  // played once, then silence
        EXPECT_TRUE(item.IsEnd());

        item.SetAutoRepeat(true);
        EXPECT_TRUE(item.GetAutoRepeat());
        item.SetPosition(0);
        item.Play();
        out = Mix(3 * 4410);
        EXPECT_GT(PeakOf(out, 2 * 4410 + 500, 3000), 4000);  // looped past its end
        EXPECT_FALSE(item.IsEnd());

        // Faded by volume: -6 dB is half the amplitude, -100 dB silence.
        int last = full;
        for (int32_t volume : {-600, -2000, -10000}) {
            item.SetVolume(volume);
            EXPECT_EQ(item.GetVolume(), volume);
            const int peak = PeakOf(Mix(4410), 500, 3000);
            EXPECT_LT(peak, last) << volume;
            if (volume == -600) {
                EXPECT_NEAR(peak, full / 2, full / 50);
            }
            last = peak;
        }
        EXPECT_EQ(last, 0);
        item.SetVolume(0);
        EXPECT_GT(PeakOf(Mix(4410), 500, 3000), 4000);

        // Stopped by freeing it.
        OggMan()->FreeItem(&item);
        EXPECT_EQ(OggMan()->Count(), 0);
        EXPECT_EQ(library.Library().VoiceCount(), 0);
        EXPECT_EQ(PeakOf(Mix(2000), 0, 2000), 0);
    }
}

TEST_F(OggItems, PanAndRepeatPositionReachTheLibrary) {
    TDMediaItem& item = Create("se\\hit.wav");
    item.SetPan(-10000);
    EXPECT_EQ(item.GetPan(), -10000);
    item.SetRepeatPosition(50);
    EXPECT_EQ(item.GetRepeatPosition(), 50);
    item.Play();
    const auto out = Mix(1000);
    EXPECT_EQ(out[100 * 2], kLevel);  // left
    EXPECT_EQ(out[100 * 2 + 1], 0);   // right
}

TEST_F(OggItems, ReportsTheEndOncePerSetPosition) {
    TDMediaItem& item = Create("se\\hit.wav");
    item.Play();
    Mix(5000);
    EXPECT_FALSE(item.IsPlaying());
    EXPECT_EQ(item.GetPosition(), 100);
    EXPECT_TRUE(item.IsEnd());
    EXPECT_FALSE(item.IsEnd());
    item.SetPosition(-100);
    EXPECT_EQ(item.GetPosition(), 0);
    EXPECT_FALSE(item.IsEnd());
    item.Play();
    Mix(5000);
    EXPECT_TRUE(item.IsEnd());
    EXPECT_FALSE(item.IsEnd());
}

TEST_F(OggItems, DeactivationPausesWhatPlaysAndActivationResumesIt) {
    TDMediaItem& playing = Create("se\\hit.wav");
    TDMediaItem& paused = Create("loose.ogg");
    playing.SetAutoRepeat(true);
    playing.Play();
    paused.Play();
    paused.Pause();
    EXPECT_TRUE(paused.IsPaused());
    EXPECT_FALSE(paused.IsPlaying());  // playing in the library, but paused
    Mix(1000);

    OggMan()->SuspendAll();
    EXPECT_TRUE(playing.IsPaused());
    EXPECT_EQ(PeakOf(Mix(2000), 0, 2000), 0);
    OggMan()->ResumeAll();
    EXPECT_FALSE(playing.IsPaused());
    EXPECT_TRUE(paused.IsPaused());
    EXPECT_EQ(PeakOf(Mix(2000), 0, 2000), kLevel);
}

TEST_F(OggItems, PlayWhileSoundIsOffWaitsForSoundOn) {
    TDMediaItem& item = Create("se\\hit.wav");
    OggMan()->SetEnabled(false);
    item.Play();
    EXPECT_FALSE(item.IsPlaying());
    EXPECT_EQ(PeakOf(Mix(1000), 0, 1000), 0);
    OggMan()->SetEnabled(true);
    EXPECT_TRUE(item.IsPlaying());
    EXPECT_EQ(PeakOf(Mix(1000), 0, 1000), kLevel);
}

TEST_F(OggItems, MissingOrUndecodableFilesMakeNoItem) {
    const std::string missing = platform::Utf8ToCp932(":ファイルがありません");
    const std::string bad = platform::Utf8ToCp932("サウンドデータが不正です");
    // A sound stored raw in an archive that cannot be opened any more cannot be read: it is no missing
    // file.
    const std::string gone = dir.Write("gone.dat", test::BuildArchive(102, {{"se\\raw.wav", kWav, true}}));
    ASSERT_GE(VrFileManager()->AddArchive(gone), 0);
    std::filesystem::rename(gone, dir.File("elsewhere.dat"));
    const struct {
        std::string name, message;
    } cases[] = {
        {"none.ogg", "none.ogg" + missing},
        {"bad.wav", bad},
        // Ogg data under another extension is handed over as WAV.
        {"se\\ogg.wav", bad},
        {"se\\raw.wav", bad},
        {dir.File("nowhere.wav"), dir.File("nowhere.wav") + missing},
    };
    for (const auto& c : cases) {
        try {
            Create(c.name);
            ADD_FAILURE() << c.name << " made an item";
        } catch (const EKavoError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
    EXPECT_EQ(OggMan()->Count(), 0);
    EXPECT_EQ(library.Library().VoiceCount(), 0);
}

TEST_F(OggItems, OtherWavEncodingsPlayAndWhatNothingDecodesIsSaidOncePerFile) {
    dir.Write("adpcm.wav", test::WriteEncodedWavTone(test::WavEncoding::MsAdpcm, 2, 22050, 0.5, 441));
    TDMediaItem& item = Create("adpcm.wav");
    EXPECT_NEAR(item.GetLength(), 500, 30);
    item.Play();
    const auto out = Mix(44100);
    EXPECT_GT(PeakOf(out, 0, 20000), 12000);
    EXPECT_EQ(PeakOf(out, 24000, 20000), 0);
    EXPECT_TRUE(item.IsEnd());

    static std::vector<std::string> trace;
    trace.clear();
    KavoLogWrite = [](const char* text) { trace.emplace_back(text); };
    dir.Write("noise1.wav", "RIFF0000WAVE but nothing more");
    dir.Write("noise2.wav", "neither");
    testing::internal::CaptureStderr();
    for (const char* name : {"noise1.wav", "noise2.wav", "noise1.wav"})
        EXPECT_THROW(Create(name), EKavoError);
    const std::string said = testing::internal::GetCapturedStderr();
    KavoLogWrite = nullptr;
    EXPECT_EQ(said,
              "KavoPlayerSS: noise1.wav:サウンドデータが不正です\n"
              "KavoPlayerSS: noise2.wav:サウンドデータが不正です\n");
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_TRUE(
        trace[1].ends_with(" : <Error>noise2.wav:" + platform::Utf8ToCp932("サウンドデータが不正です")))
        << trace[1];
}

// The real file names the file system hands out are read from the disk: a loose file, one reached
// through a link and an extracted archive entry.
TEST_F(OggItems, RealFileNamesAreReadFromTheDisk) {
    std::filesystem::create_symlink("SE/Hit.wav", dir.Path() / "alias.wav");
    for (const std::string& name : {dir.File("SE/Hit.wav"), VrFileManager()->GetRealFileName("ALIAS.wav"),
                                    VrFileManager()->GetRealFileName("se\\packed.wav")}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(name[0], '/');
        TDMediaItem& item = Create(name);
        item.Play();
        EXPECT_EQ(PeakOf(Mix(1000), 0, 1000), kLevel);
        OggMan()->FreeItem(&item);
    }
}

// A real file name is read through the walk that checked it, never by its path again: while the name
// is swapped between the file, a link out of the project and a FIFO, no source is the outside file and
// none waits on the FIFO.
TEST_F(OggItems, ARealFileNameSwappedAfterItsCheckIsNeverReadOutside) {
    test::TNameSwapper swapper(dir.Path() / "SE", "shown.wav", "inside", "private");
    // As GetRealFileName hands it out.
    const std::string real = VrFileManager()->BaseDir() + "SE/shown.wav";
    int inside = 0;
    for (int i = 0; i < 1000 && !swapper.Faulted(); ++i) {
        auto call = swapper.Call();
        try {
            inside += test::StreamBytes(*OpenSoundSource(real)) == "inside";
        } catch (const EKavoError&) {
            // No regular file at the time of the look: missing.
        }
    }
    EXPECT_FALSE(swapper.OutsideOpened());
    EXPECT_EQ(swapper.Blocked(), 0);
    EXPECT_GT(inside, 0) << "the name did hold the file at times";
}

// A project folder given relative to the current folder (as on the command line) hands out absolute
// real file names: the disk route takes them, and they still name the file once the current folder
// has changed.
TEST_F(OggItems, RealFileNamesOfAProjectGivenRelativelyAreAbsolute) {
    struct TCurrentFolder {
        std::filesystem::path saved = std::filesystem::current_path();
        ~TCurrentFolder() { std::filesystem::current_path(saved); }
    } current;
    std::filesystem::current_path(dir.Path().parent_path());
    VrFileManager()->SetBaseDir(dir.Path().filename().string());
    const std::string real = VrFileManager()->GetRealFileName("se\\hit.wav");
    std::filesystem::current_path(current.saved);
    ASSERT_EQ(real, std::filesystem::canonical(dir.Path() / "SE" / "Hit.wav").string());
    TDMediaItem& item = Create(real);
    item.Play();
    EXPECT_EQ(PeakOf(Mix(1000), 0, 1000), kLevel);
}

// A name of the project that leaves it, given straight to an item, opens nothing outside: absolute, with
// ".." above the base folder, or through a link that leads out.
TEST_F(OggItems, NamesLeavingTheProjectAreNotOpened) {
    test::TempDir outside;
    const std::string away = outside.Write("away.wav", kWav);
    const std::string folder = outside.Path().filename().string();
    std::filesystem::create_directory_symlink(outside.Path(), dir.Path() / "link");
    const std::string missing = platform::Utf8ToCp932(":ファイルがありません");
    for (const std::string& name :
         {away, dir.File("../" + folder + "/away.wav"), "..\\" + folder + "\\away.wav",
          dir.File("link/away.wav"), std::string("link\\away.wav")}) {
        try {
            Create(name);
            ADD_FAILURE() << name << " was opened";
        } catch (const EKavoError& e) {
            EXPECT_EQ(e.what(), name + missing);
        }
    }
    EXPECT_EQ(OggMan()->Count(), 0);
    EXPECT_EQ(library.Library().VoiceCount(), 0);
    // A leading separator stays below the base folder, where the availability check finds the file too.
    ASSERT_TRUE(VrFileManager()->HasFile("\\se\\hit.wav"));
    Create("\\se\\hit.wav").Play();
    EXPECT_EQ(PeakOf(Mix(1000), 0, 1000), kLevel);
}

TEST_F(OggItems, MediaStartUpAsksForTheDecodingThreadAndMakesEveryManager) {
    EXPECT_TRUE(library.UseThreadAsked());
    EXPECT_EQ(ScreenMan(), nullptr);  // no screen size
    EXPECT_NE(VideoMan(), nullptr);
    EXPECT_NE(WmpMan(), nullptr);
    EXPECT_NE(CddaMan(), nullptr);
    EXPECT_NE(MidiMan(), nullptr);
    EXPECT_EQ(SoundManagerFor("a.ogg"), OggMan());
    EXPECT_EQ(SoundManagerFor("a.mid"), MidiMan());
    EXPECT_EQ(SoundManagerFor("a.txt"), nullptr);
    // Not exported here: the calls are not made.
    WmpMan()->Restore();
    SuspendVideo();
    ResumeVideo();
    OggMan()->Restore();
}

// The waveOut path: the library decodes, the manager's mixer plays into a fake device on a fake clock.
class OggWaveItems : public OggItems {
protected:
    class TClock : public IMidiClock {
    public:
        uint32_t now = 5000;
        uint32_t Now() override { return now; }
        void Sleep(uint32_t ms) override { now += ms; }
    };
    void SetUp() override {
        SetOggManagerMaker([this] {
            return std::make_unique<TOggManager>(false, std::make_unique<TWavOut>(device, clock, false));
        });
        OggItems::SetUp();
    }
    void TearDown() override {
        OggItems::TearDown();
        SetOggManagerMaker(nullptr);
    }
    TWavOut& Mixer() { return *OggMan()->Mixer(); }
    // The samples of the blocks one pump writes.
    std::vector<int16_t> Pump() {
        const size_t first = device.written.size();
        Mixer().Pump();
        std::vector<int16_t> out;
        for (size_t i = first; i < device.written.size(); ++i)
            out.insert(out.end(), device.written[i].begin(), device.written[i].end());
        return out;
    }

    platform::TFakeWaveOut device;
    TClock clock;
};

TEST_F(OggWaveItems, WavAndOggReachTheDeviceScaledByVolume) {
    for (const char* name : {"se\\HIT.WAV", "bgm\\theme.ogg", "se\\packed.wav", "LOOSE.ogg"}) {
        SCOPED_TRACE(name);
        auto& item = dynamic_cast<TOggWaveItem&>(Create(name));
        EXPECT_TRUE(Mixer().IsOpen());
        EXPECT_EQ(item.GetLength(), 100);
        EXPECT_FALSE(item.IsPlaying());
        item.Play();
        EXPECT_TRUE(item.IsPlaying());
        const auto out = Pump();
        ASSERT_EQ(out.size(), TWavOut::kBlockFrames * 2);  // all of it in one block
        const int full = PeakOf(out, 0, 4000);
        EXPECT_GT(full, 4000);
        EXPECT_EQ(PeakOf(out, 4410, 1000), 0);
        EXPECT_FALSE(item.IsEnd());  // queued, not yet heard
        clock.now += 2 * kWavOutLatency + 11;
        EXPECT_TRUE(item.IsEnd());
        EXPECT_FALSE(item.IsPlaying());

        for (auto [volume, expected] : {std::pair{-2500, 128}, {-9000, 0}, {0, 256}}) {
            item.SetVolume(volume);
            EXPECT_EQ(item.GetVolume(), volume);
            EXPECT_EQ(item.Source()->Volume(), expected);
        }
        item.SetVolume(-2500);
        item.SetPosition(0);
        item.Play();
        const auto half = Pump();
        EXPECT_NEAR(PeakOf(half, 0, 4000), full / 2, 1);
        OggMan()->FreeItem(&item);
        EXPECT_EQ(Mixer().GetBufferCount(), 0);
        device.PlayAll();
    }
}

TEST_F(OggWaveItems, PositionsRepeatAndPause) {
    auto& item = dynamic_cast<TOggWaveItem&>(Create("se\\hit.wav"));
    // 176,400 bytes a second: 25 ms is 4,410 bytes, 1 ms lands inside a frame and is rounded down.
    item.SetRepeatPosition(25);
    EXPECT_EQ(item.GetRepeatPosition(), 25);
    item.SetRepeatPosition(1);
    EXPECT_EQ(item.Source()->LoopStart(), 176);
    item.SetRepeatPosition(25);
    item.SetPosition(-100);
    EXPECT_EQ(item.GetPosition(), 0);
    item.SetAutoRepeat(true);
    EXPECT_TRUE(item.GetAutoRepeat());
    item.Play();
    const auto out = Pump();
    // Looped from 25 ms for the whole block.
    EXPECT_EQ(PeakOf(out, TWavOut::kBlockFrames - 1000, 1000), kLevel);
    clock.now += 2000;
    EXPECT_FALSE(item.IsEnd());
    EXPECT_TRUE(item.IsPlaying());

    item.Pause();
    EXPECT_TRUE(item.IsPaused());
    EXPECT_FALSE(item.IsPlaying());
    device.PlayAll();
    EXPECT_TRUE(Pump().empty());
    OggMan()->SetEnabled(false);
    OggMan()->SetEnabled(true);
    EXPECT_TRUE(item.IsPaused());  // it was paused before sound went off
    item.Play();
    EXPECT_FALSE(Pump().empty());
}

TEST_F(OggWaveItems, MissingOrUndecodableFilesMakeNoItem) {
    EXPECT_THROW(Create("none.ogg"), EKavoError);
    EXPECT_THROW(Create("bad.wav"), EKavoError);
    EXPECT_EQ(OggMan()->Count(), 0);
    EXPECT_EQ(Mixer().GetBufferCount(), 0);
}

TEST(MediaStartUp, AScreenWithASizeGetsTheScreenManager) {
    test::TInProcessLibrary library;
    test::FakeDisplay display;
    display.available = false;  // memory surfaces only
    MediaInit({nullptr, nullptr, &display, false, {}}, 640, 480, 800, 600);
    ASSERT_NE(ScreenMan(), nullptr);
    EXPECT_EQ(ScreenManager, ScreenMan());
    EXPECT_EQ(ScreenMan()->ScreenWidth(), 640);
    EXPECT_EQ(ScreenMan()->PreferredHeight(), 600);
    EXPECT_NE(OggMan(), nullptr);
    MediaFinal();
    EXPECT_EQ(ScreenManager, nullptr);
    EXPECT_EQ(ScreenMan(), nullptr);

    // The screen manager's failure passes out of the start-up.
    display.available = true;
    display.openFails = true;
    EXPECT_THROW(MediaInit({nullptr, nullptr, &display, false, {}}, 640, 480, 800, 600), EKavoError);
    EXPECT_EQ(ScreenMan(), nullptr);
    MediaFinal();
}

TEST(MediaStartUp, VideoCallsBeforeStartUpDoNothing) {
    SuspendVideo();
    ResumeVideo();
    EXPECT_EQ(VideoMan(), nullptr);
}

TEST(OggStream, ReadsAndSeeksTheDecodedBytes) {
    test::TInProcessLibrary library;
    MediaInit({}, 0, 0, 0, 0);
    std::vector<int16_t> samples;
    for (int i = 0; i < 1000; ++i)
        samples.push_back(static_cast<int16_t>(i));
    TMemoryStream source(test::WriteWav16(1, 22050, samples));
    {
        TOggStream stream(source, false);
        EXPECT_EQ(stream.Format().channels, 1);
        EXPECT_EQ(stream.Format().samples_per_sec, 22050u);
        EXPECT_EQ(stream.Format().bits_per_sample, 16);
        EXPECT_EQ(stream.Format().extra_size, 0);
        EXPECT_EQ(stream.GetSize(), 2000);
        EXPECT_EQ(stream.GetLength(), 1000 * 1000 / 22050);
        int16_t read[4] = {};
        EXPECT_EQ(stream.Seek(20, SeekOrigin::Begin), 20);
        EXPECT_EQ(stream.Read(read, sizeof read), 8);
        EXPECT_EQ(read[0], 10);
        EXPECT_EQ(read[3], 13);
        EXPECT_EQ(stream.Seek(-8, SeekOrigin::Current), 20);
        EXPECT_EQ(stream.Seek(1 << 30, SeekOrigin::Begin), 2000);  // past the end: the decoded size
        EXPECT_EQ(stream.Seek(INT64_MAX, SeekOrigin::Current), 2000);
        EXPECT_EQ(stream.Seek(-10, SeekOrigin::End), 1990);
        EXPECT_EQ(stream.Seek(INT64_MIN, SeekOrigin::Current), 0);
        EXPECT_EQ(stream.Read(read, 0), 0);
        EXPECT_EQ(stream.Write(read, 8), 0);
    }
    TMemoryStream garbage(std::string("not a sound"));
    EXPECT_THROW(TOggStream(garbage, true), EKavoError);
    MediaFinal();
}

}  // namespace
}  // namespace kavo
