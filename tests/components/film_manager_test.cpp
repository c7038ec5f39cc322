// Films: the tracks' tweens, frames and links, the film file read in every version and refused when
// damaged, and the transition tracks driving a scene's screens (through a stand-in transition kind).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/film_manager.h"
#include "components/frame_list.h"
#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "components/kavo_box.h"
#include "components/scene_wipe.h"
#include "files/error.h"
#include "files/stream.h"
#include "graphics/custom_wipe.h"
#include "tests/components/film_fixture.h"

namespace kavo {
namespace {

using test::FilmFile;
using test::FilmFileBytes;
using test::FilmTest;
using test::FilmTrack;
using test::TStandInTrack;
using test::TTestFrame;

TEST_F(FilmTest, TweensOverTheSpan) {
    struct Case {
        int32_t mode;
        bool linked;
        std::vector<int32_t> values;
    };
    // Without a successor the divisor is the length less one, so linear steps are 100 / 4 = 25 and
    // the last tick reaches the end. With a linked successor it is the full length, 100 / 5 = 20,
    // because the next track shows the end value. Mode 1 starts slowly and mode 2 mirrors it: at
    // steps 1 and 3 of the unlinked rows, 19 + 81 and 69 + 31 both make 100.
    const Case cases[] = {
        {0, false, {0, 25, 50, 75, 100}}, {1, false, {0, 19, 41, 69, 100}}, {2, false, {0, 31, 59, 81, 100}},
        {0, true, {0, 20, 40, 60, 80}},   {1, true, {0, 13, 29, 50, 74}},   {2, true, {0, 26, 50, 71, 87}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " linked " << c.linked);
        FilmFile file;
        FilmTrack first = Wipe(0, 5), second = Wipe(0, 5);
        // The link is stored on the later track, yet it is the earlier one, track 0, whose tween
        // changes.
        second.previous = c.linked ? 0 : -1;
        file.tracks = {first, second};
        Read(file);
        for (int32_t step = 0; step < 5; ++step)
            EXPECT_EQ(Track(0).TweenValue(c.mode, 0, 100, step, 5), c.values[static_cast<size_t>(step)]);
    }
    Read(FilmOf({Wipe(0, 4)}));
    const TCustomFrameList& track = Track(0);
    // Unlike TweenValue, the float tween divides by the full length even without a successor: step
    // 1 of 4 is 0.25, not a third.
    EXPECT_EQ(track.TweenFloat(0, 1, 0.0, 1.0, 4), 0.25);
    EXPECT_EQ(track.TweenFloat(0, 3, 0.0, 1.0, 4), 1.0) << "the last step jumps to the end";
    // Spans of one tick or none, steps outside, and products beyond 32 bits.
    EXPECT_EQ(track.TweenValue(0, 7, 9, 0, 1), 7);
    EXPECT_EQ(track.TweenValue(0, 7, 9, 0, 0), 7);
    // With no span to divide by, a step past the start yields the end value, while step 0 above
    // yields the start.
    EXPECT_EQ(track.TweenValue(2, 7, 9, 3, 0), 9);
    EXPECT_EQ(track.TweenValue(0, 7, 9, -5, 10), 7);
    EXPECT_EQ(track.TweenValue(0, 7, 9, 50, 10), 9);
    // The divisor is 500001 - 1, so this is 5000 * 250000 / 500000 = 2500.
    EXPECT_EQ(track.TweenValue(0, 0, 5000, 250000, 500001), 2500);
    // The distance between the ends is 4294967295, which needs more than 32 bits. Half of it,
    // truncated, is 2147483647, and adding that to INT32_MIN gives -1.
    EXPECT_EQ(track.TweenValue(0, INT32_MIN, INT32_MAX, 1, 3), -1);
    EXPECT_EQ(track.TweenValue(2, INT32_MIN, INT32_MAX, 1, 3), -1);
}

TEST_F(FilmTest, FramesAtLocalTicks) {
    Read(FilmOf({Wipe(0, 10)}));
    TCustomFrameList& track = Track(0);
    EXPECT_EQ(track.FrameIndexAt(0), -1) << "no frames";
    for (int32_t duration : {2, 3, 1})
        track.Frames.push_back(std::make_unique<TTestFrame>(track, duration));
    EXPECT_EQ(track.GetWidth(), 7);
    track.LoopLength = 6;
    // The durations 2, 3 and 1 cover ticks 0-1, 2-4 and 5. A loop length of 6 wraps tick 6 back to
    // the first frame.
    const int32_t expected[] = {0, 0, 1, 1, 1, 2, 0, 0};
    for (int32_t tick = 0; tick < 8; ++tick)
        EXPECT_EQ(track.FrameIndexAt(tick), expected[tick]) << tick;
    // A loop length of 0 pins the track to its first frame; with 6, tick 5 showed frame 2.
    track.LoopLength = 0;
    EXPECT_EQ(track.FrameIndexAt(5), 0);
    track.LoopLength = 100;
    EXPECT_EQ(track.FrameIndexAt(50), 2) << "past the frames: the last";
    // Clearing the frames also resets the track's length, which was read as 10.
    track.ClearFrames();
    EXPECT_EQ(track.Length, 0);
    EXPECT_EQ(track.GetFrameCount(), 0);
}

TEST_F(FilmTest, SharedComputations) {
    FilmFile file;
    file.tracks = {Wipe(0, 5), Wipe(0, 5)};
    file.tracks[1].previous = 0;
    Read(file);
    TStandInTrack &first = Track(0), &second = Track(1);
    first.alphaEnd = 128;
    EXPECT_EQ(first.TweenAlpha(0), 255) << "start 0 counts 255";
    // The linked divisor is 5, so 127 * 4 / 5 truncates to 101 and the alpha is 154. Without the
    // link, tick 4 would already show 128.
    EXPECT_EQ(first.TweenAlpha(4), 255 - 127 * 4 / 5) << "the next track shows the end";
    // This stored start must lose against the link, so it differs from the 128 expected below.
    second.alphaStart = 9;
    second.alphaEnd = 0;
    EXPECT_EQ(second.GetAlphaStart(), 128) << "a linked track starts where the one before ended";
    // Ticks count from the film's start. The second track begins at 0 + 5, so tick 5 is its first
    // step and shows the start value.
    EXPECT_EQ(second.TweenAlpha(5), 128);
    first.alphaEnd = -10;
    EXPECT_EQ(second.TweenAlpha(5), 266) << "a stored negative alpha a becomes 256 - a";
    EXPECT_EQ(first.TweenClip(2), (TRect{})) << "a clip of no size is no clip";
}

TEST_F(FilmTest, HeaderFieldsOfEveryVersion) {
    struct Case {
        std::string word, version;
        int32_t loopStart;
        bool relative;
        TPoint offset;
        int32_t start, length, loopLength;
    };
    // All cases write the same start 10, length 20, loop length 4 and loop start 30. Versions
    // below 107 come back with tick values doubled, to 20, 40 and 8. The loop start is 0 in the
    // 101, 103 and 105 rows, and 60 in the 106 row. The offset is dropped for 101 and 103, and
    // relative placement for 101.
    const Case cases[] = {
        {"KavoMotion", "105", 0, true, {3, 4}, 20, 40, 8},
        {"KavoCinema", "106", 60, true, {3, 4}, 20, 40, 8},
        {"KavoCinema", "107", 30, true, {3, 4}, 10, 20, 4},
        {"KavoCinema", "103", 0, true, {}, 20, 40, 8},
        {"KavoCinema", "101", 0, false, {}, 20, 40, 8},
        {"KavoMotion", "250", 30, true, {3, 4}, 10, 20, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word + c.version);
        FilmFile file;
        file.word = c.word;
        file.version = c.version;
        file.width = 320;
        file.height = 240;
        file.backColor = 0x123456;
        file.relativePlacement = true;
        file.offsetX = 3;
        file.offsetY = 4;
        file.loopStart = 30;
        FilmTrack track = Wipe(10, 20);
        track.loopLength = 4;
        track.reserved = 77;
        track.priority = 5;
        track.flipV = true;
        file.tracks = {track};
        Read(file);
        EXPECT_EQ(film.Size(), (TPoint{320, 240}));
        EXPECT_EQ(film.BackColor(), 0x123456);
        EXPECT_EQ(film.LoopStart(), c.loopStart);
        EXPECT_EQ(film.PlacesRelatively(), c.relative);
        EXPECT_EQ(film.Offset(), c.offset);
        ASSERT_EQ(film.GetTrackCount(), 1);
        const TCustomFrameList& read = *film.GetTrack(0);
        EXPECT_EQ(read.GetAbsoluteStart(), c.start);
        EXPECT_EQ(read.Length, c.length);
        EXPECT_EQ(read.LoopLength, c.loopLength);
        EXPECT_EQ(read.Reserved, 77);
        EXPECT_EQ(read.Priority, 5);
        EXPECT_TRUE(read.FlipV);
        EXPECT_FALSE(read.FlipH);
        // The end follows the converted values: 20 + 40 = 60 for the doubled versions, 10 + 20 =
        // 30 for the others.
        EXPECT_EQ(film.GetLength(), c.start + c.length);
    }
    FilmFile label;
    label.tracks = {Wipe(0, 1)};
    // 0x81 without its top bit is 1, the label kind.
    label.tracks[0].kind = 0x81;
    Read(label);
    EXPECT_EQ(film.GetTrack(0)->GetKind(), TCustomFrameList::kLabel) << "the kind's top bit is ignored";
    FilmFile other;
    other.word = "KavoPicture";
    // The film still holds the label track at this point, so a count of 0 also shows that the
    // earlier content was dropped.
    Read(other);
    EXPECT_EQ(film.GetTrackCount(), 0) << "neither signature: an empty film";
}

// A damaged film is an error naming it, and leaves the film empty.
TEST_F(FilmTest, DamagedFilmsAreRefused) {
    FilmFile whole;
    whole.width = 10;
    whole.tracks = {Wipe(0, 5), Wipe(5, 5)};
    const std::string bytes = FilmFileBytes(whole);
    struct Case {
        const char* what;
        std::string bytes;
    };
    FilmFile huge = whole;
    // The file still holds two tracks, so the count alone is false and has to be checked against
    // the data available.
    huge.trackCount = 0x7FFFFFFF;
    FilmFile letters = whole;
    letters.version = "1x8";
    FilmFile wide = whole;
    wide.width = 100000;
    wide.height = 100000;
    const Case cases[] = {
        {"cut in the header", bytes.substr(0, 20)},
        {"cut in a record", bytes.substr(0, bytes.size() - 3)},
        {"a count the file cannot hold", FilmFileBytes(huge)},
        {"a version that is not a number", FilmFileBytes(letters)},
        {"a size no surface can hold", FilmFileBytes(wide)},
        {"shorter than a signature", "KavoCin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A good film is loaded first, so that the final count of 0 proves the failed read emptied
        // it. Without this a film that was empty all along would pass.
        Read(whole);
        // The fixture's Read encodes a FilmFile, so the cut and foreign bytes need a stream of
        // their own.
        TMemoryStream stream;
        stream.WriteBuffer(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
        stream.SetPosition(0);
        try {
            film.LoadFromStream(stream, "films\\bad.kmt");
            // Reached only when nothing was thrown. An exception of another type is not caught
            // below and fails the test as well.
            ADD_FAILURE() << "read";
        } catch (const EKavoError& error) {
            EXPECT_TRUE(std::string(error.what()).starts_with("films\\bad.kmt:")) << error.what();
        }
        EXPECT_EQ(film.GetTrackCount(), 0);
    }
}

// A kind this build cannot read ends the reading; the complete tracks stay, links past them are dropped.
TEST_F(FilmTest, AnUnreadableKindEndsTheReading) {
    // A kind without a class.
    FrameListMakers[TCustomFrameList::kImage] = nullptr;
    // 0x7F is the highest kind possible once the top bit is ignored. The image kind has just lost
    // its maker, and the fixture's destructor puts the saved makers back.
    for (uint8_t kind : {uint8_t{8}, uint8_t{0x7F}, uint8_t{TCustomFrameList::kImage}}) {
        SCOPED_TRACE(int{kind});
        FilmFile file;
        file.tracks = {Wipe(0, 5), Wipe(0, 5), Wipe(0, 5)};
        // The first track links forward to the third, which is never read because the second ends
        // the reading. The link must become null and not point at nothing.
        file.tracks[0].previous = 2;
        file.tracks[1].kind = kind;
        Read(file);
        // The third track is of a readable kind but is dropped too, since reading does not resume
        // after an unreadable one.
        ASSERT_EQ(film.GetTrackCount(), 1);
        EXPECT_EQ(film.GetTrack(0)->Previous, nullptr);
    }
}

TEST_F(FilmTest, LinksChainsAndCycles) {
    FilmFile file;
    file.tracks = {Wipe(5, 10), Wipe(99, 20), Wipe(0, 30), Wipe(0, 45)};
    file.tracks[1].previous = 0;
    Read(file);
    // The linked track starts where track 0 ends, 5 + 10 = 15; its own start of 99 is ignored.
    EXPECT_EQ(Track(1).GetAbsoluteStart(), 15);
    EXPECT_EQ(Track(0).GetNextLinked(), &Track(1));
    // The tracks end at 15, 35, 30 and 45, and the latest end is the film's length.
    EXPECT_EQ(film.GetLength(), 45);
    // Tracks 2 and 3 both start at 0, and the earlier one in the file wins.
    EXPECT_EQ(film.GetFirstTrack(), &Track(2));

    // A track linked to itself, and two linked to each other: the link that closes the cycle goes.
    file.tracks = {Wipe(3, 10), Wipe(4, 10), Wipe(5, 10)};
    file.tracks[0].previous = 0;
    file.tracks[1].previous = 2;
    file.tracks[2].previous = 1;
    Read(file);
    EXPECT_EQ(Track(0).Previous, nullptr);
    EXPECT_EQ(Track(0).GetAbsoluteStart(), 3);
    // Of the mutual pair, track 1 keeps its link and track 2 loses its own. Track 2 then starts at
    // its stored 5, and track 1 at 5 + 10 = 15.
    EXPECT_EQ(Track(1).Previous, &Track(2));
    EXPECT_EQ(Track(2).Previous, nullptr);
    EXPECT_EQ(Track(1).GetAbsoluteStart(), 15);

    // Starts and lengths summed beyond 32 bits saturate.
    file.tracks = {Wipe(INT32_MAX - 5, INT32_MAX), Wipe(0, INT32_MAX)};
    file.tracks[1].previous = 0;
    Read(file);
    EXPECT_EQ(Track(1).GetAbsoluteStart(), INT32_MAX);
    EXPECT_EQ(film.GetLength(), INT32_MAX);
    // Version 106 doubles tick values, and doubling INT32_MAX in 32 bits would wrap to -2.
    file.version = "106";
    file.loopStart = INT32_MAX;
    Read(file);
    EXPECT_EQ(film.LoopStart(), INT32_MAX);
    EXPECT_EQ(Track(0).Length, INT32_MAX);
}

// A chain of 100,000 tracks, each continuing the one after it in the file: no recursion, no list scan
// per track.
TEST_F(FilmTest, ALongChain) {
    constexpr int kCount = 100000;
    FilmFile file;
    file.tracks.resize(kCount, Wipe(0, 2));
    // Each link points at a track that comes later in the file, so it can be resolved only once
    // that track has been read. The last track has no link and anchors the chain at 0.
    for (int i = 0; i + 1 < kCount; ++i)
        file.tracks[static_cast<size_t>(i)].previous = i + 1;
    Read(file);
    // Track 0 comes last in time, after 99,999 tracks of 2 ticks each, so it starts at 199,998.
    EXPECT_EQ(film.GetTrack(0)->GetAbsoluteStart(), 2 * (kCount - 1));
    EXPECT_EQ(film.GetTrack(kCount - 1)->GetAbsoluteStart(), 0);
    EXPECT_EQ(film.GetTrack(kCount - 1)->GetNextLinked(), film.GetTrack(kCount - 2));
    EXPECT_EQ(film.GetLength(), 2 * kCount);
}

// Two transition tracks over [10, 40) and [60, 70).
TEST_F(FilmTest, TransitionsAndScreenParity) {
    FilmFile file;
    file.tracks = {Wipe(10, 30), Wipe(60, 10)};
    Read(file);
    struct Case {
        int32_t tick;
        int wipe;  // index of the active track, -1 for none
        int screen;
    };
    // Each finished transition switches the screen: 0 until the first has ended, 1 through the
    // second, then 0 again. During a transition the screen reported is the one it started from.
    for (const Case& c : {Case{5, -1, 0}, Case{20, 0, 0}, Case{39, 0, 0}, Case{50, -1, 1}, Case{65, 1, 1},
                          Case{80, -1, 0}}) {
        SCOPED_TRACE(c.tick);
        // Starting from -1, which is no screen, shows that the call sets the screen even when it
        // finds no transition.
        int screen = -1;
        EXPECT_EQ(film.FindActiveWipe(c.tick, screen), c.wipe < 0 ? nullptr : film.GetTrack(c.wipe));
        EXPECT_EQ(screen, c.screen);
    }
    EXPECT_EQ(film.GetBaseIndexAt(38), 0);
    // The base index switches on the transition's last tick, 39, where FindActiveWipe still
    // reports the track as active with screen 0.
    EXPECT_EQ(film.GetBaseIndexAt(39), 1);
    EXPECT_TRUE(film.NeedsOwnScene());
}

// Scene mode: the scene takes the film's size and colour, the transition tracks run its transitions
// (duration and elapsed in ticks), and a stop follows the first tick after one.
TEST_F(FilmTest, TransitionTracksDriveTheScene) {
    // WipeFactory is shared by the whole program, so it is set back to null at the end, after the
    // scene in the inner block has been destroyed.
    WipeFactory = CreateWipe;
    {
        TKavoBaseList scene;
        film.SetScene(&scene);
        FilmFile file = FilmOf({Wipe(10, 30)});
        file.width = 40;
        file.height = 30;
        file.backColor = 0x00FF00;
        Read(file);
        film.Start();
        EXPECT_EQ(scene.GetWidth(), 40);
        EXPECT_EQ(scene.GetBase(0)->GetColor(), 0x00FF00);
        film.ApplyAt(5);
        EXPECT_EQ(scene.Wipe(), nullptr);
        film.ApplyAt(20);
        ASSERT_NE(scene.Wipe(), nullptr);
        EXPECT_EQ(scene.GetTransitionDuration(), 30);
        // Elapsed time counts from the track's start: 20 - 10 = 10.
        EXPECT_EQ(scene.Wipe()->ElapsedTime, 10);
        const TCustomWipe* running = scene.Wipe();
        film.ApplyAt(21);
        // Comparing addresses shows that the running transition is advanced and not created anew
        // on each tick.
        EXPECT_EQ(scene.Wipe(), running) << "the same track goes on";
        EXPECT_EQ(scene.Wipe()->ElapsedTime, 11);
        // The jump from 21 to 50 skips the end of the span at 40, yet the transition must still
        // finish and switch the active screen.
        film.ApplyAt(50);
        EXPECT_EQ(scene.Wipe(), nullptr);
        EXPECT_EQ(scene.GetActiveIndex(), 1);
        EXPECT_EQ(film.CurrentTick(), 50);
        // The track receives every applied tick, including 5 and 50, which lie outside its span.
        EXPECT_EQ(Track(0).applied, (std::vector<int32_t>{5, 20, 21, 50}));
        // The film belongs to the fixture and outlives this scene, so it is cleared while the
        // scene still exists.
        film.Clear();
    }
    WipeFactory = nullptr;
}

// Control mode: positions relative to the control less the film's offset, nothing of the screens
// touched, and a freed control never followed.
TEST_F(FilmTest, ControlModeAndRelativePlacement) {
    TKavoBaseList scene;
    film.SetScene(&scene);
    TKavoBox& box = CreateComponent<TKavoBox>(scene);
    FilmFile file = FilmOf({Wipe(0, 5)});
    file.relativePlacement = true;
    file.offsetX = 10;
    file.offsetY = 20;
    Read(file);
    film.SetControl(&box);
    film.SetRelativePosition(100, 200);
    EXPECT_EQ(film.Control(), &box);
    TPoint start, end;
    film.GetTrack(0)->GetStartEndPoints(start, end);
    // The position less the film's offset: 100 - 10 = 90 and 200 - 20 = 180.
    EXPECT_EQ(start, (TPoint{90, 180}));
    // Tick 3 lies inside the transition track's span [0, 5), so the missing transition is not a
    // matter of timing.
    film.ApplyAt(3);
    EXPECT_EQ(scene.Wipe(), nullptr) << "control mode leaves the screens alone";
    box.Delete();
    // The film is asked only after this update, when the control has been freed; the box reference
    // must not be used from here on.
    scene.Update();
    EXPECT_EQ(film.Control(), nullptr) << "a freed control is not followed";
}

}  // namespace
}  // namespace kavo
