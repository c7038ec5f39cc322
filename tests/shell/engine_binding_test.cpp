#include <gtest/gtest.h>

#include <optional>

#include "files/error.h"
#include "files/vr_file_manager.h"
#include "media/cdda_items.h"
#include "media/media_startup.h"
#include "media/midi_player.h"
#include "shell/engine_binding.h"
#include "tests/support/fake_cd_audio.h"
#include "tests/support/fake_midi_out.h"
#include "tests/support/temp_dir.h"

namespace kavo {
namespace {

class TStillClock : public IMidiClock {
public:
    uint32_t Now() override { return 0; }
    void Sleep(uint32_t) override {}
};

// A folder named that is not there gives false (the program's own folder stands in); an archive whose
// trailer points outside the program raises.
TEST(ProjectBinding, FileSourcesTellAMissingFolderAndRaiseForADamagedArchive) {
    test::TempDir dir;
    TProjectBinding project;
    CreateFileSystem();
    EXPECT_FALSE(project.AddFileSources(dir.File("missing"), dir.File("KavoPlayerSS")));
    FreeFileSystem();
    CreateFileSystem();
    dir.Write("KavoPlayerSS", std::string("\177ELF", 4) + std::string(20, '\0') + "\xFF\xFF\xFF\x7Fkv");
    EXPECT_THROW(project.AddFileSources(std::nullopt, dir.File("KavoPlayerSS")), EKavoError);
    FreeFileSystem();
}

// The media port's activation steps on the CD line: deactivation writes the user's volume back after
// the items were paused; activation reads it again before they resume.
TEST(MediaStartupPort, ActivationSavesAndDeactivationRestoresTheCdLine) {
    platform::TFakeCdAudio audio;
    audio.drives = {{"/dev/sr0", std::vector<int32_t>{750}}};
    audio.line = {40000, 20000, false};
    platform::TFakeMidiOut midiOut;
    TStillClock clock;
    SetCddaManagerMaker([&] { return std::make_unique<TCddaManager>(audio, [] { return std::string(); }); });
    SetMidiManagerMaker([&] { return std::make_unique<TMidiManager>(midiOut, clock, false); });
    {
        TMediaStartupPort port(nullptr, false);
        port.Init({}, 0, 0, 0, 0);
        TDMediaItem& item = *CddaMan()->CreateItem("CD_1");
        item.SetVolume(-2500);
        item.Play();
        EXPECT_EQ(audio.line, (platform::TCdLineVolume{20000, 10000, false}));
        port.Deactivate();
        EXPECT_TRUE(item.IsPaused());
        EXPECT_EQ(audio.line, (platform::TCdLineVolume{40000, 20000, false}));
        // The user sets another volume while the player is inactive.
        audio.line = {30000, 30000, true};
        port.Activate();
        EXPECT_TRUE(item.IsPlaying());
        EXPECT_EQ(audio.line, (platform::TCdLineVolume{15000, 15000, true}));
        port.Final();
        EXPECT_EQ(audio.line, (platform::TCdLineVolume{30000, 30000, true}));
    }
    SetCddaManagerMaker(nullptr);
    SetMidiManagerMaker(nullptr);
}

}  // namespace
}  // namespace kavo
