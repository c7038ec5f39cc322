// The binding over the built kavo.so and over stand-in libraries, and items played by kavo.so in real
// time with SDL's dummy sound driver.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "files/error.h"
#include "files/vr_file_manager.h"
#include "media/media_binding.h"
#include "media/media_startup.h"
#include "platform/fpu_control.h"
#include "platform/text_encoding.h"
#include "tests/support/archive_writer.h"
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
    // Every entry point the player calls is exported; the groups it never calls (the old sound
    // buffers and display modes) are not, and stay empty.
    for (int i = 0; i < static_cast<int>(EKavoEntry::Count); ++i) {
        const auto e = static_cast<EKavoEntry>(i);
        const std::string name = KavoEntryName(e);
        const bool never =
            name.starts_with("kavoSnd") || name.starts_with("kavoSound") || name.starts_with("kavoScreen");
        EXPECT_EQ(MediaBinding()->Entry(e) == nullptr, never) << name;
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
    TMediaBinding binding(lookup);
    EXPECT_EQ(lookups, 1 + static_cast<int>(EKavoEntry::Count));
    EXPECT_STREQ(KavoEntryName(EKavoEntry::Init), "kavoInit");
    EXPECT_STREQ(KavoEntryName(EKavoEntry::OggStrGetFormat), "kavoOggStrGetFormat");
    EXPECT_EQ(binding.Entry(EKavoEntry::OggPlay), nullptr);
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
