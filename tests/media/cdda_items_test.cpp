// CD track items of a manager over a fake drive list, the head moved by the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/cd_player.h"
#include "media/cdda_items.h"
#include "media/media_managers.h"
#include "platform/registry.h"
#include "tests/media/cd_test_clock.h"
#include "tests/support/fake_cd_audio.h"
#include "tests/support/temp_dir.h"

namespace kavo {
namespace {

using Log = std::vector<std::string>;
using platform::TCdLineVolume;
using test::RunPostedCalls;

// Tracks of 1:00, 0:30 and 0:20.
const std::vector<int32_t> kDisc{4500, 2250, 1500};

class CddaItems : public testing::Test {
protected:
    CddaItems() {
        audio.drives = {{"/dev/sr0", std::nullopt}, {"/dev/sr1", kDisc}};
        audio.line = {40000, 20000, false};
    }
    TCddaManager& Manager() {
        if (!manager) manager = std::make_unique<TCddaManager>(audio, [this] { return setting; });
        return *manager;
    }
    TDMediaItem& Create(const std::string& name) { return *Manager().CreateItem(name); }

    platform::TFakeCdAudio audio;
    std::string setting;
    std::unique_ptr<TCddaManager> manager;
};

TEST_F(CddaItems, PlayChoosesTheFirstDriveWithADiscAndPlaysTheTrack) {
    TDMediaItem& item = Create("CD_2");
    EXPECT_EQ(audio.Take(), Log{});
    item.Play();
    EXPECT_EQ(audio.Take(), (Log{"open /dev/sr0", "close /dev/sr0", "open /dev/sr1", "play 2:0-2:2175"}));
    EXPECT_EQ(Manager().DriveIndex(), 1);
    EXPECT_EQ(Manager().GetPlayer()->PlayList(), Log{"2"});
    EXPECT_TRUE(item.IsPlaying());
    EXPECT_FALSE(item.IsEnd());
    EXPECT_EQ(item.GetLength(), 30000);
    audio.Advance(75 * 3 + 20);
    EXPECT_EQ(item.GetPosition(), 3000);
    audio.Advance(2250);
    RunPostedCalls(10);
    // At the end the device stands at the track's start, stopped: the item is at its end.
    EXPECT_EQ(audio.Take(), Log{"seek 2:0"});
    EXPECT_FALSE(item.IsPlaying());
    EXPECT_TRUE(item.IsEnd());
    EXPECT_TRUE(item.IsEnd());
    // Freeing the current item stops and closes.
    item.Play();
    Manager().FreeItem(&item);
    EXPECT_EQ(audio.Take(), (Log{"play 2:0-2:2175", "stop", "close /dev/sr1"}));
    EXPECT_EQ(Manager().Current(), nullptr);
    // The drive is chosen once: the next use opens the same one.
    Create("CD_1").Play();
    EXPECT_EQ(audio.Take(), (Log{"open /dev/sr1", "play 1:0-1:4425"}));
}

TEST_F(CddaItems, TheDriveSettingPicksTheOnlyDriveTried) {
    struct TCase {
        std::string setting;
        Log opened;
        int driveIndex;
    };
    const std::vector<TCase> cases{
        {"/DEV/SR1", {"open /dev/sr1"}, 1},
        {"E:", {"open /dev/sr0", "close /dev/sr0", "open /dev/sr1"}, 1},
        {"/dev/sr0", {"open /dev/sr0", "close /dev/sr0"}, -2},
    };
    for (const TCase& c : cases) {
        manager.reset();
        audio.Take();
        setting = c.setting;
        TDMediaItem& item = Create("CD_1");
        EXPECT_EQ(item.GetLength(), c.driveIndex == 1 ? 60000 : 0) << c.setting;
        EXPECT_EQ(audio.Take(), c.opened) << c.setting;
        EXPECT_EQ(Manager().DriveIndex(), c.driveIndex) << c.setting;
        item.Play();
        EXPECT_EQ(item.IsPlaying(), c.driveIndex == 1) << c.setting;
    }
    // A drive without a disc, once chosen against, stays silent for the run: nothing is tried again.
    audio.Take();
    Create("CD_2").Play();
    EXPECT_EQ(audio.Take(), Log{});
}

TEST_F(CddaItems, ReadsTheDriveSettingUnderTheProjectsKey) {
    test::TempDir dir;
    platform::TRegistry registry(dir.File("registry.ini"));
    EXPECT_EQ(ReadCDDriveSetting(registry, "Game"), "");
    registry.WriteString("Software\\Game", "CDDrive", "E");
    EXPECT_EQ(ReadCDDriveSetting(registry, "Game"), "E:");
    EXPECT_EQ(ReadCDDriveSetting(registry, ""), "");
    registry.WriteString("Software\\Game", "CDDrive", "/dev/sr1");
    EXPECT_EQ(ReadCDDriveSetting(registry, "game"), "/dev/sr1");
}

TEST_F(CddaItems, WithoutDriveOrTrackTheItemStaysSilent) {
    struct TCase {
        std::vector<platform::TFakeCdAudio::TDrive> drives;
        std::string name;
    };
    const std::vector<TCase> cases{
        {{}, "CD_1"},
        {{{"/dev/sr0", std::nullopt}}, "CD_1"},
        {{{"/dev/sr0", kDisc}}, "CD_4"},
        {{{"/dev/sr0", kDisc}}, "CD_x"},
        {{{"/dev/sr0", kDisc}}, "CD_"},
        // Track 0 would play wherever the head stands.
        {{{"/dev/sr0", kDisc}}, "CD_0"},
    };
    for (const TCase& c : cases) {
        manager.reset();
        audio.drives = c.drives;
        // Another track has played and left the device open with its play list.
        TDMediaItem& before = Create("CD_3");
        before.Play();
        before.Pause();
        audio.Take();
        TDMediaItem& item = Create(c.name);
        item.Play();
        EXPECT_FALSE(item.IsPlaying()) << c.name;
        EXPECT_EQ(item.GetLength(), 0) << c.name;
        EXPECT_EQ(item.GetPosition(), 0) << c.name;
        const Log log = audio.Take();
        EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& entry) {
            return entry.starts_with("play");
        })) << c.name;
    }
}

TEST_F(CddaItems, PauseResumesAWholeSecondEarlier) {
    TDMediaItem& item = Create("CD_1");
    item.Play();
    audio.Advance(37);
    item.Pause();
    EXPECT_TRUE(item.IsPaused());
    EXPECT_FALSE(item.IsEnd());
    EXPECT_FALSE(item.IsPlaying());
    audio.Take();
    item.Play();
    EXPECT_EQ(audio.Take(), Log{"play 1:0-1:4425"});
    audio.Advance(75 * 5 + 40);
    item.Pause();
    item.Play();
    EXPECT_EQ(audio.Take(), (Log{"stop", "play 1:0-1:4425", "play 1:300-1:4425"}));
    // Moving while playing plays from there; while paused it waits for the next play.
    item.SetPosition(12500);
    item.Pause();
    item.SetPosition(-3000);
    item.Play();
    EXPECT_EQ(audio.Take(), (Log{"play 1:900-1:4425", "stop", "play 1:0-1:4425"}));
    // A time before the start plays from the start (it would wrap into the track's later minutes).
    item.SetPosition(-3000);
    EXPECT_EQ(audio.Take(), Log{"play 1:0-1:4425"});
}

TEST_F(CddaItems, VolumeScalesTheLineFromTheUsersSetting) {
    TDMediaItem& item = Create("CD_1");
    item.SetVolume(-2500);
    EXPECT_EQ(audio.line, (TCdLineVolume{40000, 20000, false}));
    item.Play();
    EXPECT_TRUE(Manager().LineKnown());
    EXPECT_EQ(audio.line, (TCdLineVolume{20000, 10000, false}));
    const std::vector<std::pair<int32_t, TCdLineVolume>> cases{
        {-5000, {0, 0, false}},
        {-10000, {0, 0, false}},
        {0, {40000, 20000, false}},
        // Above 0 the line would pass the user's setting.
        {1000, {40000, 20000, false}},
        {-1000, {32000, 16000, false}},
    };
    for (const auto& [volume, line] : cases) {
        item.SetVolume(volume);
        EXPECT_EQ(audio.line, line) << volume;
    }
    // Deactivation writes the user's setting back; activation reads it again.
    Manager().RestoreMixerVolume();
    EXPECT_EQ(audio.line, (TCdLineVolume{40000, 20000, false}));
    audio.line = {10000, 10000, true};
    Manager().SaveMixerVolume();
    item.SetVolume(-2500);
    EXPECT_EQ(audio.line, (TCdLineVolume{5000, 5000, true}));
    manager.reset();
    EXPECT_EQ(audio.line, (TCdLineVolume{10000, 10000, true}));
}

TEST_F(CddaItems, WithoutLineVolumesAreKeptButNotApplied) {
    audio.hasLine = false;
    TDMediaItem& item = Create("CD_1");
    item.Play();
    item.SetVolume(-5000);
    EXPECT_EQ(item.GetVolume(), -5000);
    EXPECT_EQ(audio.line, (TCdLineVolume{40000, 20000, false}));
    audio.line = {1, 2, false};
    manager.reset();
    EXPECT_EQ(audio.line, (TCdLineVolume{1, 2, false}));
}

TEST_F(CddaItems, AnInsertedDiscKeepsTheCurrentTrackAlone) {
    TDMediaItem& item = Create("CD_3");
    item.SetAutoRepeat(true);
    item.Play();
    EXPECT_TRUE(Manager().GetPlayer()->RepeatPlay);
    RunPostedCalls(1200);
    EXPECT_EQ(Manager().GetPlayer()->DiscState(), 1);
    EXPECT_EQ(Manager().GetPlayer()->PlayList(), Log{"3"});
    // Auto-repeat: the track starts again at its end and the item never stands at its end.
    audio.Take();
    audio.Advance(1500);
    RunPostedCalls(10);
    EXPECT_EQ(audio.Take(), (Log{"seek 3:0", "play 3:0-3:1425"}));
    EXPECT_TRUE(item.IsPlaying());
}

TEST_F(CddaItems, PlayWhileDisabledWaitsForTheManager) {
    TDMediaItem& item = Create("CD_1");
    Manager().SetEnabled(false);
    item.Play();
    EXPECT_TRUE(item.PlayOnResume());
    EXPECT_EQ(audio.Take(), Log{});
    Manager().SetEnabled(true);
    EXPECT_TRUE(item.IsPlaying());
    Manager().SuspendAll();
    EXPECT_TRUE(item.IsPaused());
    Manager().ResumeAll();
    EXPECT_TRUE(item.IsPlaying());
}

}  // namespace
}  // namespace kavo
