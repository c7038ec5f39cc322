// The binding over the built kavo.so and over stand-in libraries, and items played by kavo.so in real
// time with SDL's dummy sound driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "files/error.h"
#include "files/vr_file_manager.h"
#include "media/media_binding.h"
#include "media/media_startup.h"
#include "platform/audio_device.h"
#include "platform/fpu_control.h"
#include "platform/shared_library.h"
#include "platform/text_encoding.h"
#include "tests/media/in_process_library.h"
#include "tests/support/archive_writer.h"
#include "tests/support/av_writer.h"
#include "tests/support/fake_display.h"
#include "tests/support/ogg_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wav_writer.h"

namespace kavo {
namespace {

namespace fs = std::filesystem;

const fs::path kShellDir = KAVO_SHELL_DIR;

class MediaBindingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 0); }
    // A test that stopped half-way still shuts down in order: items, then the library.
    void TearDown() override {
        if (OggMan()) MediaFinal();
        if (VrFileManager()) FreeFileSystem();
        FreeDll();
    }

    // A folder standing for the executable's, with the given libraries linked in under their names.
    void Place(const fs::path& library, const std::string& name) {
        fs::create_symlink(library, dir.Path() / name);
    }
    std::string Executable(const std::string& name) const { return dir.File(name); }

    template <class F>
    static bool WaitFor(F condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    test::TempDir dir;
};

std::string BindError(const std::string& executable) {
    try {
        BindMediaLibraries(executable);
    } catch (const EMediaLibraryError& e) {
        return e.what();
    }
    return "";
}

TEST_F(MediaBindingTest, BindsTheBuiltLibraryBesideTheExecutable) {
    BindMediaLibraries((kShellDir / "KavoPlayerSS").string());
    ASSERT_NE(MediaBinding(), nullptr);
    EXPECT_EQ(MediaBinding()->Version(), 108);
    // Every entry point named is exported, the groups the player never calls included.
    for (int i = 0; i < static_cast<int>(EKavoEntry::Count); ++i) {
        const auto e = static_cast<EKavoEntry>(i);
        EXPECT_NE(MediaBinding()->Entry(e), nullptr) << KavoEntryName(e);
    }
    EXPECT_EQ(CallKavo<EKavoEntry::OggGetLen>(12345), 0);
    FreeDll();
    EXPECT_EQ(MediaBinding(), nullptr);
    EXPECT_EQ(CallKavo<EKavoEntry::OggmanGetCount>(), 0);
}

TEST_F(MediaBindingTest, PrefersTheLibraryNamedAfterTheExecutable) {
    Place(kShellDir / "kavo.so", "kavo.so");
    Place(KAVO_OLD_MEDIA_LIBRARY, "Player.so");
    const std::string version = platform::Utf8ToCp932("kavo.dllのバージョンがあいません");
    EXPECT_EQ(BindError(Executable("Player")), version);
    EXPECT_EQ(BindError(Executable("Player.bin")), version);
    EXPECT_EQ(MediaBinding(), nullptr);
    EXPECT_EQ(BindError(Executable("Other")), "");
    ASSERT_NE(MediaBinding(), nullptr);
    EXPECT_EQ(MediaBinding()->Version(), 108);
}

TEST_F(MediaBindingTest, AMissingLibraryIsNamedInTheError) {
    EXPECT_EQ(BindError(Executable("Player")),
              platform::Utf8ToCp932(dir.File("kavo.so") + "\r\nファイルがありません"));
    // Not even a kavo.so on the system's search path is taken.
    EXPECT_EQ(BindError(""), platform::Utf8ToCp932("kavo.so\r\nファイルがありません"));
    EXPECT_EQ(MediaBinding(), nullptr);
}

TEST(MediaBinding, ChecksTheVersionBeforeBindingAnything) {
    static int32_t version = 0;
    int lookups = 0;
    const auto lookup = [&lookups](const char* name) -> void* {
        ++lookups;
        if (std::string(name) == "kavoVersion") return reinterpret_cast<void*>(+[]() { return version; });
        return nullptr;
    };
    for (int32_t wrong : {107, 109, 200}) {
        version = wrong;
        lookups = 0;
        EXPECT_THROW(TMediaBinding{lookup}, EMediaLibraryError) << wrong;
        EXPECT_EQ(lookups, 1);
    }
    EXPECT_THROW(TMediaBinding([](const char*) -> void* { return nullptr; }), EMediaLibraryError);
    version = 108;
    lookups = 0;
    // Of the right version but without a single entry point: refused as well.
    EXPECT_THROW(TMediaBinding{lookup}, EMediaLibraryError);
    EXPECT_EQ(lookups, 2);
    static std::string missing;
    const auto complete = [](const char* name) -> void* {
        if (std::string(name) == "kavoVersion") return reinterpret_cast<void*>(+[]() { return version; });
        return name == missing ? nullptr : reinterpret_cast<void*>(+[]() {});
    };
    TMediaBinding binding(complete);
    EXPECT_STREQ(KavoEntryName(EKavoEntry::Init), "kavoInit");
    EXPECT_STREQ(KavoEntryName(EKavoEntry::OggStrGetFormat), "kavoOggStrGetFormat");
    EXPECT_NE(binding.Entry(EKavoEntry::OggPlay), nullptr);
    for (const char* name : {"kavoSndmanDel", "kavoScreenSetVideoMode", "kavoVideoGetOverlay", "kavoInit"}) {
        missing = name;
        EXPECT_THROW(TMediaBinding{complete}, EMediaLibraryError) << name;
    }
    missing.clear();
}

// A library of the right version that lacks one entry point (a stand-in built for the test, exporting
// every other name) is refused with the version box's text.
TEST_F(MediaBindingTest, ALibraryLackingAnEntryPointIsRefused) {
    Place(KAVO_PARTIAL_MEDIA_LIBRARY, "kavo.so");
    EXPECT_EQ(BindError(Executable("Player")), platform::Utf8ToCp932("kavo.dllのバージョンがあいません"));
    EXPECT_EQ(MediaBinding(), nullptr);
    // Only that name is missing: the lookup that fails is the binding's own, not the loader's.
    auto library = platform::TSharedLibrary::Open(dir.File("kavo.so"));
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->Symbol("kavoSoundSetPan"), nullptr);
    EXPECT_NE(library->Symbol("kavoSoundGetPan"), nullptr);
    EXPECT_NE(library->Symbol("kavoVideoGetOverlay"), nullptr);
}

TEST_F(MediaBindingTest, StartsTheLogLibraryWhenItIsThere) {
    Place(kShellDir / "kavo.so", "kavo.so");
    BindMediaLibraries(Executable("Player"));
    EXPECT_EQ(KavoLogWriteEntry(), nullptr);
    EXPECT_FALSE(fs::exists(dir.Path() / "dbglog.txt"));
    FreeDll();

    Place(KAVO_TEST_LOG_LIBRARY, "KavoLog.so");
    BindMediaLibraries(Executable("Player"));
    ASSERT_NE(KavoLogWriteEntry(), nullptr);
    KavoLogWriteEntry()("InitDll");
    FreeDll();
    EXPECT_EQ(KavoLogWriteEntry(), nullptr);
    std::ifstream log(dir.Path() / "dbglog.txt");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_EQ(text.str(), "InitDll\n");
}

TEST(MediaBindingDeathTest, StartUpEndsWithoutTheLibrary) {
    // The test program's folder holds no media library.
    EXPECT_EXIT(InitDll(), ::testing::ExitedWithCode(1), "Error: .*kavo.so");
}

// The state of the process's sound devices is the program's: this test program exports its functions as
// the player does, and the built kavo.so reaches them rather than its own copies. Without a device, the
// library's device and the program's own one say so in one line between them.
TEST_F(MediaBindingTest, TheLibraryReachesTheProgramsStateOfTheSoundDevices) {
    const std::string driver = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
    // No driver of that name, so no device.
    setenv("SDL_AUDIODRIVER", "none-at-all", 1);
    BindMediaLibraries((kShellDir / "KavoPlayerSS").string());
    testing::internal::CaptureStderr();
    MediaInit({}, 0, 0, 0, 0);
    platform::TAudioDevice own([](int16_t* out, size_t frames) { std::fill_n(out, frames * 2, 0); }, 1024);
    EXPECT_FALSE(own.Open());
    own.Close();
    MediaFinal();
    const std::string said = testing::internal::GetCapturedStderr();
    setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    EXPECT_EQ(said, "KavoPlayerSS: no sound device was found; playing without sound.\n");
}

TEST_F(MediaBindingTest, ItemsPlayThroughTheBuiltLibraryInRealTime) {
    fs::create_directories(dir.Path() / "se");
    dir.Write("se/short.wav", test::WriteWav16(2, 44100, std::vector<int16_t>(2 * 8820, 1000)));  // 0.2 s
    dir.Write("se/long.wav", test::WriteWav16(1, 22050, std::vector<int16_t>(22050 * 5, 1000)));  // 5 s
    dir.Write("data.dat",
              test::BuildArchive(102, {{"bgm\\tone.ogg", test::WriteOggTone(2, 44100, 0.3, 441)}}));
    BindMediaLibraries((kShellDir / "KavoPlayerSS").string());
    CreateFileSystem();
    VrFileManager()->SetBaseDir(dir.Path().string());
    VrFileManager()->AddArchive(dir.File("data.dat"));
    MediaInit({}, 0, 0, 0, 0);

    TDMediaItem& wav = *OggMan()->CreateItem("SE\\Short.wav");
    TDMediaItem& ogg = *OggMan()->CreateItem("bgm\\tone.ogg");
    TDMediaItem& music = *OggMan()->CreateItem("se\\long.wav");
    EXPECT_EQ(wav.GetLength(), 200);
    EXPECT_EQ(ogg.GetLength(), 300);
    wav.Play();
    ogg.Play();
    music.Play();
    EXPECT_TRUE(wav.IsPlaying());
    bool wavEnded = false, oggEnded = false;
    EXPECT_TRUE(WaitFor([&] {
        wavEnded = wav.IsEnd() || wavEnded;
        oggEnded = ogg.IsEnd() || oggEnded;
        return wavEnded && oggEnded;
    }));
    EXPECT_FALSE(wav.IsEnd());  // reported once
    EXPECT_EQ(wav.GetPosition(), 200);

    // Deactivation holds the music where it is; activation lets it go on.
    OggMan()->SuspendAll();
    EXPECT_TRUE(music.IsPaused());
    const int32_t held = music.GetPosition();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(music.GetPosition(), held);
    EXPECT_FALSE(wav.PlayOnResume());
    OggMan()->ResumeAll();
    EXPECT_TRUE(music.IsPlaying());
    EXPECT_TRUE(WaitFor([&] { return music.GetPosition() >= held + 50; }));

    MediaFinal();
    EXPECT_EQ(OggMan(), nullptr);
    FreeFileSystem();
}

// The groups the player never calls do what their names say, through the binding.
TEST(MediaLibraryGroups, SoundEffectsFromAFileOrFromMemoryPlayAtTheirVolumeAndPan) {
    test::TempDir dir;
    const std::string path =
        dir.Write("hit.wav", test::WriteWav16(1, 44100, std::vector<int16_t>(4410, 10000)));
    dir.Write("adpcm.wav", test::WriteEncodedWavTone(test::WavEncoding::MsAdpcm, 1, 22050, 0.1, 441));
    test::TInProcessLibrary library;
    MediaInit({}, 0, 0, 0, 0);
    const kavo_handle file = CallKavo<EKavoEntry::SndmanAdd>(path.c_str());
    kavo_handle memory = 0;
    {
        // The bytes go once the entry point returns: the library has its copy.
        const std::string ogg = test::WriteOggTone(2, 44100, 0.1, 441);
        memory = CallKavo<EKavoEntry::SndmanAddMem>(static_cast<const void*>(ogg.data()),
                                                    static_cast<int32_t>(ogg.size()));
    }
    const kavo_handle adpcm = CallKavo<EKavoEntry::SndmanAdd>(dir.File("adpcm.wav").c_str());
    ASSERT_NE(file, 0);
    ASSERT_NE(memory, 0);
    ASSERT_NE(adpcm, 0);
    EXPECT_EQ(test::PeakOf(library.Mix(1000), 0, 1000), 0);  // made stopped

    CallKavo<EKavoEntry::SoundSetVol>(file, -600);   // half the amplitude
    CallKavo<EKavoEntry::SoundSetPan>(file, 10000);  // right only
    EXPECT_EQ(CallKavo<EKavoEntry::SoundGetVol>(file), -600);
    EXPECT_EQ(CallKavo<EKavoEntry::SoundGetPan>(file), 10000);
    CallKavo<EKavoEntry::SoundPlay>(file);
    std::vector<int16_t> out = library.Mix(4000);
    int left = 0, right = 0;
    for (size_t i = 0; i < out.size(); i += 2) {
        left = std::max(left, std::abs(int{out[i]}));
        right = std::max(right, std::abs(int{out[i + 1]}));
    }
    EXPECT_EQ(left, 0);
    EXPECT_NEAR(right, 5000, 100);
    // Played to its end, Play starts it again.
    EXPECT_EQ(test::PeakOf(library.Mix(4410), 1000, 3000), 0);
    CallKavo<EKavoEntry::SoundPlay>(file);
    EXPECT_GT(test::PeakOf(library.Mix(2000), 0, 2000), 4000);

    for (const kavo_handle h : {memory, adpcm}) {
        CallKavo<EKavoEntry::SoundPlay>(h);
        EXPECT_GT(test::PeakOf(library.Mix(3000), 500, 2500), 8000) << h;
    }
    CallKavo<EKavoEntry::SndmanDel>(file);
    EXPECT_EQ(CallKavo<EKavoEntry::SoundGetVol>(file), -10000);  // an unknown item is silent
    const std::string garbage = "no sound in here";
    EXPECT_EQ(CallKavo<EKavoEntry::SndmanAdd>(dir.File("none.wav").c_str()), 0);
    EXPECT_EQ(CallKavo<EKavoEntry::SndmanAdd>(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(CallKavo<EKavoEntry::SndmanAddMem>(static_cast<const void*>(garbage.data()),
                                                 static_cast<int32_t>(garbage.size())),
              0);
    EXPECT_EQ(CallKavo<EKavoEntry::SndmanAddMem>(static_cast<const void*>(nullptr), 100), 0);
    MediaFinal();
    // kavoFinal freed the rest.
    EXPECT_EQ(CallKavo<EKavoEntry::SoundGetPan>(memory), 0);
    EXPECT_EQ(library.Library().Sound(memory), nullptr);
}

TEST(MediaLibraryGroups, ScreenModesAreTheDisplaysAndOneIsSetInTheMainWindow) {
    test::FakeDisplay* display = nullptr;
    void* displayWindow = nullptr;
    test::TInProcessLibrary library([&](void* window) {
        auto made = std::make_unique<test::FakeDisplay>();
        made->modes = {{640, 480, 32, 60}, {800, 600, 16, 0}};
        display = made.get();
        displayWindow = window;
        return made;
    });
    int window = 0;
    TMediaHost host;
    host.mainWindow = &window;
    MediaInit(host, 0, 0, 0, 0);
    EXPECT_EQ(CallKavo<EKavoEntry::ScreenGetVideoModeCount>(), 2);
    EXPECT_EQ(displayWindow, &window);
    KavoVideoMode mode{};
    ASSERT_NE(CallKavo<EKavoEntry::ScreenGetVideoMode>(1, &mode), 0);
    EXPECT_EQ(mode.width, 800);
    EXPECT_EQ(mode.height, 600);
    EXPECT_EQ(mode.bits_per_pixel, 16);
    EXPECT_EQ(mode.refresh_rate, 0);
    EXPECT_EQ(CallKavo<EKavoEntry::ScreenGetVideoMode>(2, &mode), 0);
    EXPECT_EQ(CallKavo<EKavoEntry::ScreenGetVideoMode>(0, static_cast<KavoVideoMode*>(nullptr)), 0);

    EXPECT_NE(CallKavo<EKavoEntry::ScreenSetVideoMode>(1), 0);
    ASSERT_EQ(display->entered.size(), 1u);
    EXPECT_EQ(display->entered[0], (platform::TDisplayMode{800, 600, 16, 0}));
    EXPECT_TRUE(display->fullScreen);
    EXPECT_EQ(CallKavo<EKavoEntry::ScreenSetVideoMode>(2), 0);  // no such mode
    display->fullScreenFails = true;
    EXPECT_EQ(CallKavo<EKavoEntry::ScreenSetVideoMode>(0), 0);
    EXPECT_NE(CallKavo<EKavoEntry::ScreenSetVideoMode>(-1), 0);  // back to the window
    EXPECT_FALSE(display->fullScreen);
    MediaFinal();

    // Without a main window the modes can be read, but none is set.
    host.mainWindow = nullptr;
    MediaInit(host, 0, 0, 0, 0);
    EXPECT_EQ(CallKavo<EKavoEntry::ScreenGetVideoModeCount>(), 2);
    EXPECT_EQ(CallKavo<EKavoEntry::ScreenSetVideoMode>(0), 0);
    EXPECT_TRUE(display->entered.empty());
    MediaFinal();
}

TEST(StreamCallbacks, AnswerForTheStreamAndNeverThrow) {
    EXPECT_EQ(DllStreamGetSize(nullptr), 0);
    EXPECT_EQ(DllStreamRead(nullptr, nullptr, 4), 0);
    EXPECT_EQ(DllStreamGetPosition(nullptr), 0);
    EXPECT_EQ(DllStreamSetPosition(nullptr, 3), 0);

    TMemoryStream memory(std::string("abcdef"));
    void* stream = &memory;
    EXPECT_EQ(DllStreamGetSize(stream), 6);
    EXPECT_EQ(DllStreamSetPosition(stream, 2), 2);
    char buffer[8] = {};
    EXPECT_EQ(DllStreamRead(stream, buffer, 8), 4);
    EXPECT_EQ(std::string(buffer), "cdef");
    EXPECT_EQ(DllStreamGetPosition(stream), 6);
    EXPECT_EQ(DllStreamRead(stream, buffer, -1), 0);
    EXPECT_EQ(DllStreamSetPosition(stream, -5), 0);

    // A stream that fails underneath gives 0 instead of an exception through the library.
    struct TBroken : TStream {
        int64_t Read(void*, int64_t) override { throw EStreamError("broken"); }
        int64_t Write(const void*, int64_t) override { return 0; }
        int64_t Seek(int64_t, SeekOrigin) override { throw EStreamError("broken"); }
        int64_t GetSize() override { throw EStreamError("broken"); }
    } broken;
    EXPECT_EQ(DllStreamGetSize(&broken), 0);
    EXPECT_EQ(DllStreamRead(&broken, buffer, 8), 0);
    EXPECT_EQ(DllStreamGetPosition(&broken), 0);
    EXPECT_EQ(DllStreamSetPosition(&broken, 3), 0);
}

TEST(FpuCallbacks, RestoreTheSavedControlWord) {
    const uint16_t original = platform::GetFpuControlWord();
    SaveFpuControlWord();
    platform::SetFpuControlWord(static_cast<uint16_t>(original ^ 0x0300));  // another precision
    EXPECT_NE(platform::GetFpuControlWord(), original);
    RestoreFpuControlWord();
    EXPECT_EQ(platform::GetFpuControlWord(), original);
}

}  // namespace
}  // namespace kavo
