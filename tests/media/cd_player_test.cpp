// The CD player on a fake drive whose head the test moves, its poll and notices run as posted calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/cd_player.h"
#include "tests/media/cd_test_clock.h"
#include "tests/support/fake_cd_audio.h"

namespace kavo {
namespace {

using Log = std::vector<std::string>;
using test::RunPostedCalls;

// Tests move the fake head, let posted calls run, then compare the device commands from
// audio.Take() with the notices gathered in events. Take() hands over only the commands since its
// last call.
class CdPlayer : public testing::Test {
protected:
    CdPlayer() {
        // Tracks of 3:00, 1:00, 0:00.5 and 0:10 ... 0:13 (seconds × 75 sectors).
        audio.drives = {{"/dev/sr0", std::vector<int32_t>{13500, 4500, 40, 750, 825, 900, 975}}};
        player = std::make_unique<TCDP>(audio);
        player->OnCDInsert = [this] { events.push_back("insert"); };
        player->OnCDExit = [this] { events.push_back("exit"); };
        player->OnSongChange = [this] { events.push_back("song " + std::to_string(player->CurrentTrack())); };
        player->OnTime = [this] { events.push_back("time"); };
    }
    // Opens the drive and waits for the disc to be announced.
    void OpenWithDisc() {
        player->OpenDrive(0);
        // Six polls of 200 ms, the point at which a disc counts as inserted.
        RunPostedCalls(1200);
        ASSERT_EQ(player->DiscState(), 1);
        audio.Take();
        events.clear();
    }
    // Moves the head and lets the notices and the poll run, and what the poll posts.
    void Advance(int32_t sectors) {
        audio.Advance(sectors);
        // One 200 ms poll period and a 10 ms step more, in which calls posted by the poll itself
        // run.
        RunPostedCalls(210);
    }

    // Declared before player, so it outlives the player built on it.
    platform::TFakeCdAudio audio;
    std::unique_ptr<TCDP> player;
    Log events;
};

TEST_F(CdPlayer, WithoutDriveNothingOpensAndTheModeIsFour) {
    audio.drives.clear();
    TCDP none(audio);
    EXPECT_TRUE(none.Drives().empty());
    none.OpenDrive(0);
    EXPECT_FALSE(none.IsOpen());
    EXPECT_EQ(none.GetMode(), 4);
    EXPECT_EQ(none.GetTrackCount(), 0);
    EXPECT_EQ(none.GetPosition(), 0u);
    none.PlayTrackAt(1, 0);
    EXPECT_EQ(audio.Take(), Log{});
}

TEST_F(CdPlayer, ADiscIsAnnouncedOnTheSixthPollAndItsGoingOnTheNext) {
    player->OpenDrive(0);
    EXPECT_EQ(player->GetMode(), 1);
    // Five polls are still too few; the sixth, at 1200 ms, announces the disc and fills the play
    // list.
    RunPostedCalls(1000);
    EXPECT_EQ(player->DiscState(), 0);
    RunPostedCalls(200);
    EXPECT_EQ(events, Log{"insert"});
    EXPECT_EQ(player->PlayList(), (Log{"1", "2", "3", "4", "5", "6", "7"}));
    player->PlayListItem(1);
    audio.drives[0].disc.reset();
    Advance(10);
    EXPECT_EQ(events, (Log{"insert", "song 2", "exit"}));
    EXPECT_TRUE(player->PlayList().empty());
    EXPECT_EQ(player->GetMode(), 4);
    // Put back: announced again within six polls.
    audio.drives[0].disc = std::vector<int32_t>{750};
    RunPostedCalls(1200);
    EXPECT_EQ(player->PlayList(), Log{"1"});
    player->Close();
    EXPECT_EQ(audio.Take().back(), "close /dev/sr0");
    RunPostedCalls(400);
    EXPECT_EQ(player->GetMode(), 4);
}

TEST_F(CdPlayer, APlayEndsOneSecondBeforeTheTracksEndAndSeeksBack) {
    OpenWithDisc();
    player->SetPlayList({"2"});
    player->PlayListItem(0);
    // Track 2 has 4500 sectors, so its play stops at 4500 - 75 = 4425. Reaching that sector ends
    // it, and the head returns to 2:0 even before a repeat.
    EXPECT_EQ(audio.Take(), Log{"play 2:0-2:4425"});
    EXPECT_EQ(player->GetMode(), 0);
    Advance(4425);
    EXPECT_EQ(audio.Take(), Log{"seek 2:0"});
    EXPECT_EQ(player->GetMode(), 1);
    EXPECT_EQ(player->GetPosition(), MakeTmsf(2, 0, 0, 0));
    // With RepeatPlay the track starts again.
    player->RepeatPlay = true;
    player->PlayListItem(0);
    Advance(4425);
    EXPECT_EQ(audio.Take(), (Log{"play 2:0-2:4425", "seek 2:0", "play 2:0-2:4425"}));
    EXPECT_EQ(player->GetMode(), 0);
}

// Track 6 is not listed, so a single play from 4 through 7 would be wrong. The ends are 750 - 75,
// 825 - 75 and 975 - 75; after the last, the player goes back to entry 0 without playing it.
TEST_F(CdPlayer, EachEntryOfThePlayListIsARequestOfItsOwn) {
    OpenWithDisc();
    player->SetPlayList({"4", "5", "7"});
    player->PlayListItem(0);
    Advance(675);
    Advance(750);
    Advance(900);
    EXPECT_EQ(audio.Take(), (Log{"play 4:0-4:675", "play 5:0-5:750", "play 7:0-7:900", "seek 4:0"}));
    EXPECT_EQ(events, (Log{"song 4", "song 5", "song 7", "song 4"}));
    EXPECT_EQ(player->PlayListIndex(), 0);
}

TEST_F(CdPlayer, PlayTrackAtStartsInsideTheTrack) {
    OpenWithDisc();
    // 130 s x 75 is sector 9750. After 385 more the head is at 10135, which is 135 s and 10
    // sectors, or 2:15:10; the seconds getter drops the remainder.
    player->PlayTrackAt(1, 130);
    EXPECT_EQ(audio.Take(), Log{"play 1:9750-1:13425"});
    Advance(75 * 5 + 10);
    EXPECT_EQ(player->GetPosition(), MakeTmsf(1, 2, 15, 10));
    EXPECT_EQ(player->GetTrackPositionSeconds(), 135);
}

TEST_F(CdPlayer, ATrackShorterThanASecondPlaysToItsEnd) {
    OpenWithDisc();
    // 40 sectors round down to 0 s, and 40 - 75 would put the end before the start, so the whole
    // track is played.
    EXPECT_EQ(player->GetTrackLength(3), 0);
    player->SetPlayList({"3"});
    player->PlayListItem(0);
    EXPECT_EQ(audio.Take(), Log{"play 3:0-3:40"});
    Advance(40);
    EXPECT_EQ(audio.Take(), Log{"seek 3:0"});
}

TEST_F(CdPlayer, EntriesThatNameNoTrackAreSkipped) {
    OpenWithDisc();
    // "0" would play wherever the head stands.
    player->SetPlayList({"x", "0", "5", " 6", "", "256", "4"});
    player->PlayListItem(0);
    // Entries 0 and 1 name no track, so play starts at index 2. After "5" the next usable entry is
    // "4", and the list's end returns to "5", not to index 0.
    EXPECT_EQ(player->PlayListIndex(), 2);
    Advance(750);
    Advance(675);
    EXPECT_EQ(audio.Take(), (Log{"play 5:0-5:750", "play 4:0-4:675", "seek 5:0"}));
    player->SetPlayList({"a", "b"});
    // With no usable entry both calls give up without a device command.
    player->PlayListItem(0);
    player->Rewind();
    EXPECT_EQ(audio.Take(), Log{});
}

TEST_F(CdPlayer, NotifyAtFiresOnceAndIntroPlayMovesOn) {
    OpenWithDisc();
    // 2 s is sector 150: 140 lies before it, 160 past it, and 260 must not report it again.
    // IntroTime 3 is sector 225, already passed when set, so track 2 follows at the next poll.
    player->SetNotifyAt(2);
    player->SetPlayList({"1", "2"});
    player->PlayListItem(0);
    EXPECT_EQ(audio.Take(), Log{"play 1:0-1:13425"});
    Advance(140);
    EXPECT_EQ(events, Log{});
    Advance(20);
    EXPECT_EQ(events, Log{"time"});
    Advance(100);
    EXPECT_EQ(events, Log{"time"});
    player->IntroPlay = true;
    player->IntroTime = 3;
    Advance(75);
    EXPECT_EQ(audio.Take(), Log{"play 2:0-2:4425"});
    EXPECT_EQ(events, (Log{"time", "song 2"}));
}

TEST_F(CdPlayer, OnlyASuccessfulEndMovesThePlayListOn) {
    OpenWithDisc();
    player->SetPlayList({"1", "2"});
    player->PlayListItem(0);
    // Stop and the new play both cut a play short; were that taken for its end, track 2 would
    // start.
    player->Stop();
    player->PlayTrackAt(1, 10);
    RunPostedCalls(400);
    EXPECT_EQ(audio.Take(), (Log{"play 1:0-1:13425", "stop", "play 1:750-1:13425"}));
    EXPECT_EQ(player->PlayListIndex(), 0);
}

}  // namespace
}  // namespace kavo
