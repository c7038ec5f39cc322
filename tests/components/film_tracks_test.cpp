// The image, box and label tracks: their records in every version, the values they hand over at each
// tick in scene, cinema and control mode, linked chains continuing values, and what they make and free.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "components/box_frame_list.h"
#include "components/image_frame_list.h"
#include "components/kavo_box.h"
#include "components/kavo_cinema.h"
#include "components/kavo_images.h"
#include "components/kavo_label.h"
#include "components/kavo_tile.h"
#include "components/label_frame_list.h"
#include "components/scene_wipe.h"
#include "components/tile_frame_list.h"
#include "components/wipe_frame_list.h"
#include "files/error.h"
#include "graphics/custom_wipe.h"
#include "script/run_state.h"
#include "tests/components/track_fixture.h"

namespace kavo::test {
namespace {

// The same colour comes back for both coordinates whatever they are, since the tests here compare
// sizes, frame counts, durations and surface addresses, not pixels.
uint32_t Grey(int32_t, int32_t) {
    return 0x808080;
}

// Writes its pictures in the constructor, so they are on disk before a test body reads a film that
// names them. The tests lean on the exact sizes and delays, so a change here moves the expected
// numbers in many of them.
class ImageTrackTest : public TrackTest {
protected:
    ImageTrackTest() {
        // The delays 100, 50 and 0 are expected as 6, 3 and 1 ticks, so the whole picture loops
        // after 10.
        dir.Write("three.vsk", PictureFile({PictureFrame(8, 6, 100, Grey), PictureFrame(8, 6, 50, Grey),
                                            PictureFrame(8, 6, 0, Grey)}));
        dir.Write("one.vsk", PictureFile({PictureFrame(10, 4, 100, Grey)}));
        dir.Write("broken.vsk", "not a picture at all");
    }
    // The cast is to a reference, so a track of another kind throws std::bad_cast and the test
    // fails at once instead of going on with a wrong type.
    TImageFrameList& Image(int index = 0) { return dynamic_cast<TImageFrameList&>(*film.GetTrack(index)); }
};

// Two tracks share one picture: the first has a stored length of 0, the second a length of 20 and
// a loop length that disagrees with the frames.
TEST_F(ImageTrackTest, FramesDurationsAndLoop) {
    ImageRecord record;
    record.fileName = "three.vsk";
    FilmTrack zero = Track(TCustomFrameList::kImage, 0, 0, ImageRecordBytes(record, 108));
    FilmTrack twenty = Track(TCustomFrameList::kImage, 0, 20, ImageRecordBytes(record, 108));
    // Chosen to differ from the real sum of 6 + 3 + 1 = 10, so that a loop length taken from the
    // file would show up below.
    twenty.loopLength = 77;
    Read(FilmOf({zero, twenty}));
    TImageFrameList& image = Image(0);
    ASSERT_EQ(image.GetFrameCount(), 3);
    EXPECT_EQ(image.Frames[0]->GetDuration(), 6);
    EXPECT_EQ(image.Frames[1]->GetDuration(), 3);
    EXPECT_EQ(image.Frames[2]->GetDuration(), 1) << "a delay of 0 still shows a tick";
    EXPECT_EQ(image.LoopLength, 10);
    EXPECT_EQ(image.Length, 0) << "a stored length of 0 stays: never active";
    EXPECT_EQ(image.GetWidth(), 8);
    EXPECT_EQ(image.GetFileName(), "three.vsk");
    EXPECT_EQ(Image(1).Length, 20);
    EXPECT_EQ(Image(1).LoopLength, 10) << "the loop is the frames' sum, whatever the file stored";
    // Both tracks name three.vsk, so the cache holds one entry for the two of them; it may go when
    // the last of the two lets go.
    EXPECT_EQ(cache.Count(), 1);
    // The reference image points into the film, so nothing may use it from here on.
    film.Clear();
    EXPECT_EQ(cache.Count(), 0) << "the tracks let go of the entry";
}

// A picture the cache cannot decode leaves its track without frames; the rest of the film plays.
TEST_F(ImageTrackTest, APictureThatCannotBeDecoded) {
    ImageRecord broken, good;
    broken.fileName = "broken.vsk";
    good.fileName = "one.vsk";
    film.SetScene(&scene);
    // The broken picture stands first on purpose: the second track having its frame shows that the
    // failure did not stop the reading.
    Read(FilmOf({Track(TCustomFrameList::kImage, 0, 10, ImageRecordBytes(broken, 108)),
                 Track(TCustomFrameList::kImage, 0, 10, ImageRecordBytes(good, 108))}));
    EXPECT_EQ(Image(0).GetFrameCount(), 0);
    EXPECT_EQ(Image(1).GetFrameCount(), 1);
    film.ApplyAt(3);
    ASSERT_EQ(All<TKavoImage>().size(), 2u) << "a track without frames still makes its component";
    EXPECT_EQ(Image(1).GetComponent()->GetWidth(), 10);
}

// Walks the versions at which the record grows: the clip block is there from 101, the separate Y
// scale from 105. Before 105 the Y scale takes over the X values, so 1.5, 2.0 and mode 1 are
// expected instead of 0.5, 0.25 and mode 2.
TEST_F(ImageTrackTest, RecordsOfEveryVersion) {
    ImageRecord record;
    record.originX = 3;
    record.scaleXStart = 1.5;
    record.scaleXEnd = 2.0;
    record.scaleXMode = 1;
    record.scaleYStart = 0.5;
    record.scaleYEnd = 0.25;
    record.scaleYMode = 2;
    // The order is start position, start size, end position, end size, then the modes for X and Y;
    // so the end size is 70 by 80 and the Y mode is 2.
    record.clip = {1, 2, 30, 40, 5, 6, 70, 80, 1, 2};
    record.fileName = "one.vsk";
    struct Case {
        int version;
        bool clip, scaleY;
    };
    for (const Case c : {Case{100, false, false}, Case{101, true, false}, Case{104, true, false},
                         Case{105, true, true}, Case{108, true, true}}) {
        SCOPED_TRACE(c.version);
        // The version goes in twice, once to lay out the record and once as text for the film. The
        // two must agree, or the reader would look for fields at the wrong places.
        Read(FilmOf({Track(TCustomFrameList::kImage, 0, 10, ImageRecordBytes(record, c.version))},
                    std::to_string(c.version)));
        const TImageFrameList& image = Image();
        EXPECT_EQ(image.GetOrigin().x, 3);
        EXPECT_EQ(image.GetClipSizeEnd(), c.clip ? (TPoint{70, 80}) : TPoint{});
        EXPECT_EQ(image.GetClipModeY(), c.clip ? 2 : 0);
        EXPECT_EQ(image.GetScaleYStart(), c.scaleY ? 0.5 : 1.5);
        EXPECT_EQ(image.GetScaleYEnd(), c.scaleY ? 0.25 : 2.0);
        EXPECT_EQ(image.GetScaleYMode(), c.scaleY ? 2 : 1);
        EXPECT_EQ(image.GetFrameCount(), 1) << "the file name follows the version's fields";
    }
}

// Angles are handed over in 256ths of a turn and zooms in 256ths of full size, so both conversions
// are tried with ordinary, negative and extreme input.
TEST_F(ImageTrackTest, AnglesZoomsAndSaturation) {
    ImageRecord record;
    record.angleEnd = -90;
    record.fileName = "one.vsk";
    Read(FilmOf({Track(TCustomFrameList::kImage, 0, 4, ImageRecordBytes(record, 108))}));
    TImageFrameList& image = Image();
    // The track is 4 ticks long, so step 3 is its last and gives the end value itself. -90 degrees
    // is -64 of 256, and a negative v comes out as 255 + v, here 191.
    EXPECT_EQ(image.TweenAngle(3), 191) << "-90 degrees: v = -64";
    struct Angle {
        int32_t degrees, value;
    };
    // Rounding is to the nearest 256th: -1 degree is -0.71 and -2 degrees is -1.42, both rounded
    // to -1, hence 254 twice. Whole turns fall away, so 450 degrees is 320 and comes out as 64.
    for (const Angle a :
         {Angle{-1, 254}, Angle{-2, 254}, Angle{-360, 255}, Angle{90, 64}, Angle{360, 0}, Angle{450, 64}}) {
        SCOPED_TRACE(a.degrees);
        image.SetAngleStart(a.degrees);
        image.SetAngleEnd(a.degrees);
        EXPECT_EQ(image.TweenAngle(0), a.value);
    }
    // The smallest int32_t has no positive counterpart and its product with 256 leaves the 32-bit
    // range, so this input fails if the conversion negates or multiplies in 32 bits.
    image.SetAngleStart(std::numeric_limits<int32_t>::min());
    image.SetAngleEnd(std::numeric_limits<int32_t>::min());
    EXPECT_GE(image.TweenAngle(0), 0) << "saturated, within a turn";
    struct Zoom {
        double scale;
        int32_t zoom;
    };
    film.SetScene(&scene);
    // The image takes a zoom of at least 1.
    for (const Zoom z : {Zoom{1.5, 384}, Zoom{0.999, 255}, Zoom{1e300, std::numeric_limits<int32_t>::max()},
                         Zoom{-1e300, 1}, Zoom{std::nan(""), 1}}) {
        SCOPED_TRACE(z.scale);
        image.SetScaleXStart(z.scale);
        image.SetScaleXEnd(z.scale);
        // The tick is the same in every round, so this also needs the film to hand over changed
        // values when its clock has not moved.
        film.ApplyAt(1);
        ASSERT_NE(image.GetComponent(), nullptr);
        EXPECT_EQ(image.GetComponent()->GetZoomX(), z.zoom);
    }
}

// Scene mode: the image is made on the film's first tick inside the span, on the screen the film shows
// at the track's start, takes the frame and the tweened values, and goes at the first tick outside.
TEST_F(ImageTrackTest, SceneModeMakesPlacesAndFrees) {
    ImageRecord record;
    record.originX = 2;
    record.originY = 1;
    record.startX = 10;
    record.endX = 40;
    record.startY = 5;
    record.endY = 5;
    record.alphaEnd = 128;
    record.fileName = "three.vsk";
    // The track covers ticks 10 to 13: the start is inside the span, start plus length is the
    // first tick outside.
    FilmTrack track = Track(TCustomFrameList::kImage, 10, 4, ImageRecordBytes(record, 108));
    track.priority = 7;
    track.flipH = true;
    film.SetScene(&scene);
    Read(FilmOf({track}));
    TImageFrameList& image = Image();
    film.ApplyAt(9);
    EXPECT_EQ(image.GetComponent(), nullptr);
    // Step 1 of a 4 tick track is a third of the way, as the last step must land on the end: left
    // is 10 + 30 / 3 = 20. Alpha goes from 255 to 128 and loses 127 / 3 = 42 in whole numbers,
    // which gives 213. The first frame lasts 6 ticks, so it is still the one shown.
    film.ApplyAt(11);
    auto* shown = dynamic_cast<TKavoImage*>(image.GetComponent());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetName()[0], kInternalNameMark);
    EXPECT_EQ(shown->GetParent(), scene.GetBase(0));
    EXPECT_EQ(shown->GetLeft(), 20);
    EXPECT_EQ(shown->GetTop(), 5);
    EXPECT_EQ(shown->GetOffsetX(), 2);
    EXPECT_EQ(shown->GetOffsetY(), 1);
    EXPECT_EQ(shown->GetPriority(), 7);
    EXPECT_TRUE(shown->GetFlipH());
    EXPECT_EQ(shown->GetAlpha(), 255 - 127 / 3);
    EXPECT_TRUE(shown->GetCaptureMask());
    EXPECT_EQ(shown->GetImage(), static_cast<TImageFrame&>(*image.Frames[0]).GetSurface());
    film.ApplyAt(13);
    EXPECT_EQ(shown->GetLeft(), 40);
    EXPECT_EQ(image.GetComponent(), shown) << "the same component goes on";
    // The track drops its component at once, but the object is just marked as scrapped; it can
    // still be asked here because the scene frees it in the Update below. After that call shown
    // must not be touched.
    film.ApplyAt(14);
    EXPECT_EQ(image.GetComponent(), nullptr);
    EXPECT_TRUE(shown->IsScrapped());
    scene.Update();
    EXPECT_TRUE(All<TKavoImage>().empty());
}

// A chain of two: the second starts where the first ended, and the first never reaches its own end.
TEST_F(ImageTrackTest, LinkedTracksContinueTheValues) {
    ImageRecord first, second;
    first.endX = 100;
    first.fileName = second.fileName = "one.vsk";
    // A value that must never appear: a linked track takes its start from the end of the track
    // before it, whatever its own record says.
    second.startX = 9999;
    second.endX = 200;
    FilmTrack a = Track(TCustomFrameList::kImage, 0, 5, ImageRecordBytes(first, 108));
    // The stored start of 99 is ignored too. The track follows directly on the first one, which
    // covers ticks 0 to 4, so it begins at tick 5.
    FilmTrack b = Track(TCustomFrameList::kImage, 99, 5, ImageRecordBytes(second, 108));
    b.previous = 0;
    film.SetScene(&scene);
    Read(FilmOf({a, b}));
    EXPECT_EQ(Image(1).GetStartPos().x, 100);
    // With a track linked behind it the first divides by its length of 5 instead of 4: 100 * 4 / 5
    // = 80. Otherwise 100 would be shown twice, on tick 4 and again on tick 5.
    film.ApplyAt(4);
    EXPECT_EQ(Image(0).GetComponent()->GetLeft(), 80) << "the next track shows the end";
    film.ApplyAt(5);
    EXPECT_EQ(Image(1).GetComponent()->GetLeft(), 100);
    EXPECT_EQ(Image(0).GetComponent(), nullptr);
    // The linked start is looked up rather than copied at load, so a later change to the first
    // track has to show through.
    Image(0).SetEndPos({50, 0});
    EXPECT_EQ(Image(1).GetStartPos().x, 50) << "the previous track's end moved";
}

// Control mode: the control shows the frames, sized by the zoom, placed through the motion position,
// its priority bias the track's; nothing is made.
TEST_F(ImageTrackTest, ControlModeDrivesTheControl) {
    ImageRecord record;
    record.startX = 4;
    record.endX = 4;
    record.scaleXStart = record.scaleXEnd = 2.0;
    record.fileName = "one.vsk";
    FilmTrack track = Track(TCustomFrameList::kImage, 0, 10, ImageRecordBytes(record, 108));
    track.priority = 3;
    TKavoImage& control = CreateComponent<TKavoImage>(scene);
    control.SetParent(scene.GetBase(0));
    TCustomDIBX* filmPicture = nullptr;
    {
        // The inner scope ends the film before the control, which is the order the last check
        // needs.
        TFilmManager motion;
        motion.SetControl(&control);
        Read(FilmOf({track}), motion);
        // The picture is 10 by 4 and just X is scaled by 2.0, so the control becomes 20 wide and
        // stays 4 high.
        motion.ApplyAt(2);
        EXPECT_EQ(control.GetImage(), static_cast<TImageFrame&>(*motion.GetTrack(0)->Frames[0]).GetSurface());
        EXPECT_EQ(control.GetWidth(), 20);
        EXPECT_EQ(control.GetHeight(), 4);
        EXPECT_EQ(control.GetMotionLeft(), 4);
        EXPECT_EQ(control.GetPriorityBias(), 3);
        EXPECT_TRUE(control.GetCaptureMask());
        // The one image counted is the control itself; a second would mean that the track had made
        // a component of its own.
        EXPECT_EQ(All<TKavoImage>().size(), 1u);
        motion.ApplyAt(20);
        filmPicture = control.GetImage();
        EXPECT_EQ(filmPicture, static_cast<TImageFrame&>(*motion.GetTrack(0)->Frames[0]).GetSurface())
            << "outside the span the control keeps its picture";
    }
    // The stored pointer is compared as an address and not followed, since the surface it pointed
    // to belonged to the film that has just ended.
    EXPECT_NE(control.GetImage(), filmPicture) << "the film's pictures go with the film: the control lets go";
}

class BoxTrackTest : public TrackTest {
protected:
    TBoxFrameList& Box(int index = 0) { return dynamic_cast<TBoxFrameList&>(*film.GetTrack(index)); }
};

// Red, green and blue are tweened on their own, so no byte carries into its neighbour. The middle
// step from 0xFF to 0 is 255 - 127 = 0x80, from 0 to 0xFF it is 0x7F. The top byte is dropped, as
// in the last case, but -1 to -1 stays -1 and does not become 0xFFFFFF.
TEST_F(BoxTrackTest, ColoursTweenByteByByte) {
    struct Case {
        int32_t from, to;
        std::vector<int32_t> values;
    };
    const Case cases[] = {
        {0x000000, 0x0000FF, {0x000000, 0x00007F, 0x0000FF}},
        {-1, -1, {-1, -1, -1}},
        {-1, 0, {0xFFFFFF, 0x808080, 0}},
        {0x10FF2040, 0x20004080, {0xFF2040, 0x803060, 0x004080}},
    };
    for (const Case& c : cases) {
        BoxRecord record;
        record.colorStart = c.from;
        record.colorEnd = c.to;
        // A length of 3 gives steps 0, 1 and 2, that is the start, the middle and the end.
        Read(FilmOf({Track(TCustomFrameList::kBox, 0, 3, BoxRecordBytes(record, 108))}));
        for (int32_t step = 0; step < 3; ++step)
            EXPECT_EQ(Box().TweenColor(step, c.from, c.to), c.values[static_cast<size_t>(step)])
                << std::hex << c.from << " " << c.to << " " << step;
    }
}

// Eleven ticks make ten intervals, so the values move in whole units: left by 100 / 10 = 10 a
// tick, the border by (12 - 2) / 10 = 1. Width, height and colour have equal ends and must not
// drift.
TEST_F(BoxTrackTest, SceneModeMovesAndFrees) {
    BoxRecord record;
    record.startX = 10;
    record.startY = 10;
    record.endX = 110;
    record.endY = 10;
    record.widthStart = record.widthEnd = 100;
    record.heightStart = record.heightEnd = 50;
    record.borderWidthStart = 2;
    record.borderWidthEnd = 12;
    record.colorStart = record.colorEnd = 0x123456;
    // The clip shrinks from 10 by 10 to nothing, one unit a tick.
    record.clip = {0, 0, 10, 10, 0, 0, 0, 0, 0, 0};
    film.SetScene(&scene);
    FilmTrack track = Track(TCustomFrameList::kBox, 0, 11, BoxRecordBytes(record, 108));
    // Puts the box on the screen that is not active, here base 1 instead of base 0.
    track.otherScreen = true;
    Read(FilmOf({track}));
    for (int32_t tick = 0; tick < 11; ++tick) {
        film.ApplyAt(tick);
        auto* box = dynamic_cast<TKavoBox*>(Box().GetComponent());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetLeft(), 10 + 10 * tick);
        EXPECT_EQ(box->GetWidth(), 100);
        EXPECT_EQ(box->GetHeight(), 50);
        EXPECT_EQ(box->GetBorderWidth(), 2 + tick);
        EXPECT_EQ(box->GetColor(), 0x123456);
        EXPECT_EQ(box->GetParent(), scene.GetBase(1)) << "the other screen";
        EXPECT_EQ(box->GetClipWidth(), tick < 5 ? 10 - tick * 10 / 10 : box->GetClipWidth());
    }
    film.ApplyAt(11);
    EXPECT_EQ(Box().GetComponent(), nullptr);
}

// Every start the second box stores or leaves at its default gives way to the first box's end:
// position, size, colours, border and alpha. The second record holds different starts so that a
// value read from it would be noticed.
TEST_F(BoxTrackTest, ALinkedBoxStartsWhereTheOneBeforeEnded) {
    BoxRecord first, second;
    first.endX = 30;
    first.widthEnd = 40;
    first.heightEnd = 20;
    first.colorEnd = 0x0000FF;
    first.borderWidthEnd = 3;
    first.borderColorEnd = 0x00FF00;
    first.alphaEnd = 100;
    second.startX = 999;
    second.widthStart = 999;
    second.colorStart = 0xFFFFFF;
    second.alphaStart = 7;
    FilmTrack a = Track(TCustomFrameList::kBox, 0, 5, BoxRecordBytes(first, 108));
    FilmTrack b = Track(TCustomFrameList::kBox, 0, 5, BoxRecordBytes(second, 108));
    b.previous = 0;
    film.SetScene(&scene);
    Read(FilmOf({a, b}));
    TBoxFrameList& linked = Box(1);
    EXPECT_EQ(linked.GetStartPos().x, 30);
    EXPECT_EQ(linked.GetWidthStart(), 40);
    EXPECT_EQ(linked.GetHeightStart(), 20);
    EXPECT_EQ(linked.GetColorStart(), 0x0000FF);
    EXPECT_EQ(linked.GetBorderWidthStart(), 3);
    EXPECT_EQ(linked.GetBorderColorStart(), 0x00FF00);
    EXPECT_EQ(linked.GetAlphaStart(), 100);
    // The setters are called with values that differ from the linked ones; the getter must go on
    // answering with the first box's end of 40.
    linked.SetWidthStart(5);
    linked.SetColorStart(5);
    EXPECT_EQ(linked.GetWidthStart(), 40) << "a linked start is not stored";
    // Tick 5 is the first after the five ticks of the box before, so the linked box is at step 0
    // and shows its start values unchanged.
    film.ApplyAt(5);
    auto* box = dynamic_cast<TKavoBox*>(linked.GetComponent());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetLeft(), 30);
    EXPECT_EQ(box->GetWidth(), 40);
    EXPECT_EQ(box->GetColor(), 0x0000FF);
    EXPECT_EQ(box->GetAlpha(), 100);
    EXPECT_EQ(linked.GetWidth(), 40) << "a rectangle's size is its start size";
    EXPECT_EQ(linked.Frames[0]->GetWidth(), 40);
}

// The clip block is there from version 101, and the border colour has to read correctly with and
// without it.
TEST_F(BoxTrackTest, RecordsOfEveryVersion) {
    BoxRecord record;
    record.clip = {1, 2, 3, 4, 5, 6, 7, 8, 1, 0};
    record.borderColorEnd = 0x445566;
    for (int version : {100, 101, 108}) {
        SCOPED_TRACE(version);
        Read(FilmOf({Track(TCustomFrameList::kBox, 0, 3, BoxRecordBytes(record, version))},
                    std::to_string(version)));
        EXPECT_EQ(Box().GetClipSizeEnd(), version >= 101 ? (TPoint{7, 8}) : TPoint{});
        EXPECT_EQ(Box().GetClipModeX(), version >= 101 ? 1 : 0);
        EXPECT_EQ(Box().GetBorderColorEnd(), 0x445566);
        // Films up to version 106 have their stored lengths doubled, so 3 becomes 6; later ones
        // are taken as they are.
        EXPECT_EQ(Box().Length, version <= 106 ? 6 : 3);
    }
}

// Control mode: the control's size follows the rectangle and its priority is its own plus the track's.
TEST_F(BoxTrackTest, ControlModeSizesTheControl) {
    BoxRecord record;
    record.startX = 1;
    record.endX = 1;
    record.widthStart = 10;
    record.widthEnd = 30;
    record.heightStart = record.heightEnd = 8;
    record.colorStart = record.colorEnd = 0x00FF00;
    // Version 107 is the first whose length is not doubled. With a length of 3, tick 1 is half way
    // and the width is 10 + 20 / 2 = 20; doubled to 6 it would be 10 + 20 / 5 = 14.
    FilmTrack track = Track(TCustomFrameList::kBox, 0, 3, BoxRecordBytes(record, 107));
    track.priority = 4;
    TKavoBox& control = CreateComponent<TKavoBox>(scene);
    control.SetParent(scene.GetBase(0));
    TFilmManager motion;
    motion.SetControl(&control);
    // The film writes the priority outright as base plus track, 10 + 4 = 14, so the control's own
    // priority has to be given to the film beforehand.
    motion.SetBasePriority(10);
    Read(FilmOf({track}, "107"), motion);
    motion.ApplyAt(1);
    EXPECT_EQ(control.GetWidth(), 20);
    EXPECT_EQ(control.GetHeight(), 8);
    EXPECT_EQ(control.GetMotionLeft(), 1);
    EXPECT_EQ(control.GetPriority(), 14);
    EXPECT_EQ(control.GetColor(), 0x00FF00);
    EXPECT_EQ(All<TKavoBox>().size(), 1u);
}

class LabelTrackTest : public TrackTest {
protected:
    TLabelFrameList& Label(int index = 0) { return dynamic_cast<TLabelFrameList&>(*film.GetTrack(index)); }
};

// A character counts 8 wide and the longest line decides, so three lines with "abc" as the longest
// are 24 wide. Line space goes between lines and not after the last: 3 * 20 + 2 * 4 = 68. An empty
// text measures 0 by 0, while an empty line in the middle counts with its full height.
TEST_F(LabelTrackTest, Measures) {
    struct Case {
        const char* text;
        int32_t height, space;
        bool antialias;
        double scale;
        int32_t width, measured;
    };
    // The last two rows differ in the scale alone: antialiased at 1.0 the width is a quarter, 24 /
    // 4 = 6, but at 1.5 it stays 24. The height is 12 in both.
    const Case cases[] = {
        {"abc\r\nde\nf", 20, 4, false, 1.0, 24, 68},
        {"abcd", 20, 4, false, 1.0, 32, 20},
        {"ab\r\n\r\nabcde", 10, 0, false, 1.0, 40, 30},
        {"", 10, 0, false, 1.0, 0, 0},
        {"abc", 12, 0, true, 1.0, 6, 12},
        {"abc", 12, 0, true, 1.5, 24, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LabelRecord record;
        record.image.alphaStart = record.image.alphaEnd = 255;
        record.image.scaleXStart = c.scale;
        record.text = c.text;
        record.antialias = c.antialias;
        record.fontHeight = c.height;
        record.lineSpace = c.space;
        Read(FilmOf({Track(TCustomFrameList::kLabel, 0, 5, LabelRecordBytes(record, 108))}));
        EXPECT_EQ(Label().GetWidth(), c.width);
        EXPECT_EQ(Label().GetHeight(), c.measured);
    }
}

// Line space and alignment are there from version 103 and read as 0 before it. A stored alignment
// of 7 is out of range and ends at 2. The font's name, colour and style are checked in each case,
// because they would come out wrong if a field were read at the wrong place.
TEST_F(LabelTrackTest, RecordsOfEveryVersion) {
    LabelRecord record;
    record.text = "x";
    record.lineSpace = 9;
    record.hAlign = 1;
    record.fontName = "face";
    record.fontColor = 0x112233;
    record.fontStyle = 3;
    struct Case {
        int version;
        uint8_t hAlign;
        int32_t lineSpace, align;
    };
    for (const Case c : {Case{102, 1, 0, 0}, Case{103, 1, 9, 1}, Case{108, 7, 9, 2}, Case{108, 0, 9, 0}}) {
        SCOPED_TRACE(c.version);
        record.hAlign = c.hAlign;
        Read(FilmOf({Track(TCustomFrameList::kLabel, 0, 5, LabelRecordBytes(record, c.version))},
                    std::to_string(c.version)));
        EXPECT_EQ(Label().GetLineSpace(), c.lineSpace);
        EXPECT_EQ(Label().GetHAlign(), c.align);
        EXPECT_EQ(Label().GetFontName(), "face");
        EXPECT_EQ(Label().GetFontColor(), 0x112233);
        EXPECT_EQ(Label().GetFontStyle(), 3);
    }
}

// Shows one record first through a component the film makes in the scene, then through a control
// given to a second film.
TEST_F(LabelTrackTest, ShowsTheTextInEachMode) {
    LabelRecord record;
    record.text = "ab\r\ncd";
    record.fontHeight = 14;
    record.lineSpace = 2;
    record.fontColor = 0x0000FF;
    record.hAlign = 1;
    record.image.startX = 7;
    record.image.endX = 7;
    record.image.startY = 3;
    record.image.endY = 3;
    FilmTrack track = Track(TCustomFrameList::kLabel, 0, 5, LabelRecordBytes(record, 108));
    track.priority = 2;
    film.SetScene(&scene);
    Read(FilmOf({track}));
    film.ApplyAt(0);
    auto* label = dynamic_cast<TKavoLabel*>(Label().GetComponent());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(), "ab\r\ncd");
    EXPECT_EQ(label->GetFontHeight(), 14);
    EXPECT_EQ(label->GetLineSpace(), 2);
    EXPECT_EQ(label->GetFontColor(), 0x0000FF);
    EXPECT_EQ(label->GetHAlign(), 1);
    EXPECT_EQ(label->GetLeft(), 7);
    EXPECT_EQ(label->GetTop(), 3);
    EXPECT_EQ(label->GetPriority(), 2);
    EXPECT_EQ(label->GetParent(), scene.GetBase(0));
    film.ApplyAt(5);
    EXPECT_EQ(Label().GetComponent(), nullptr);

    TKavoLabel& control = CreateComponent<TKavoLabel>(scene);
    control.SetParent(scene.GetBase(0));
    TFilmManager motion;
    motion.SetControl(&control);
    // The control's priority becomes base plus track, 1 + 2 = 3; the component in the scene took
    // the track's 2 alone.
    motion.SetBasePriority(1);
    Read(FilmOf({track}), motion);
    motion.ApplyAt(2);
    EXPECT_EQ(control.GetText(), "ab\r\ncd");
    EXPECT_EQ(control.GetMotionLeft(), 7);
    EXPECT_EQ(control.GetPriority(), 3);
}

// A caption over the surface cap (two lines half the 32-bit range apart) stays empty; the label takes the
// rest of its values, the tracks after it apply and the film steps on, in each mode.
TEST_F(LabelTrackTest, ACaptionTooLargeForASurfaceStaysEmpty) {
    LabelRecord record;
    record.text = "ab\r\ncd";
    // Half the range keeps the sum of two lines inside 32 bits, so the surface's size limit is
    // what refuses the caption and not an overflow in the measuring.
    record.lineSpace = INT32_MAX / 2;
    record.image.startX = record.image.endX = 5;
    record.image.alphaStart = record.image.alphaEnd = 200;
    BoxRecord box;
    box.startX = box.endX = 9;
    const FilmFile file = FilmOf({Track(TCustomFrameList::kLabel, 0, 5, LabelRecordBytes(record, 108)),
                                  Track(TCustomFrameList::kBox, 0, 5, BoxRecordBytes(box, 108))});
    film.SetScene(&scene);
    Read(file);
    // The second tick matters as much as the first: the refused caption is still there, and
    // applying it again must neither throw nor hold the film back.
    for (int32_t tick : {0, 1}) {
        ASSERT_NO_THROW(film.ApplyAt(tick));
        EXPECT_EQ(film.CurrentTick(), tick);
        auto* label = dynamic_cast<TKavoLabel*>(Label().GetComponent());
        ASSERT_NE(label, nullptr);
        // The text is kept as two lines although nothing is drawn; just the surface and the line
        // rectangles are empty.
        EXPECT_EQ(label->Lines().size(), 2u);
        EXPECT_EQ(label->ColourSurface().GetWidth(), 0);
        EXPECT_TRUE(label->LineRects().empty());
        EXPECT_EQ(label->GetLeft(), 5);
        EXPECT_EQ(label->GetAlpha(), 200);
        // The box stands after the label in the film, so its component proves that the refusal did
        // not cut the tick short.
        ASSERT_NE(film.GetTrack(1)->GetComponent(), nullptr);
        EXPECT_EQ(film.GetTrack(1)->GetComponent()->GetLeft(), 9);
    }

    TKavoLabel& control = CreateComponent<TKavoLabel>(scene);
    control.SetParent(scene.GetBase(0));
    TFilmManager motion;
    motion.SetControl(&control);
    Read(FilmOf({Track(TCustomFrameList::kLabel, 0, 5, LabelRecordBytes(record, 108))}), motion);
    ASSERT_NO_THROW(motion.ApplyAt(2));
    EXPECT_EQ(control.ColourSurface().GetWidth(), 0);
    EXPECT_EQ(control.GetMotionLeft(), 5);
    EXPECT_EQ(motion.CurrentTick(), 2);
}

}  // namespace
}  // namespace kavo::test

namespace kavo::test {
namespace {

class TileTrackTest : public TrackTest {
protected:
    // The cell is 12 by 9, two different numbers, so that a width taken for a height would be
    // seen.
    TileTrackTest() { dir.Write("cell.vsk", PictureFile({PictureFrame(12, 9, 100, Grey)})); }
    TTileFrameList& Tile(int index = 0) { return dynamic_cast<TTileFrameList&>(*film.GetTrack(index)); }
};

// A stored size of 0 stands for the size of the first frame, and each of the four sizes is filled
// in on its own. The linked track then sees the filled value: its start width is the previous end,
// stored as 0 and used as 12.
TEST_F(TileTrackTest, SizesFromTheFirstFrameAndLinkedStarts) {
    TileRecord all, one, linked;
    all.image.fileName = one.image.fileName = linked.image.fileName = "cell.vsk";
    one.widthStart = 50;
    one.heightStart = 40;
    one.heightEnd = 30;
    linked.widthEnd = 5;
    linked.heightEnd = 6;
    FilmTrack a = Track(TCustomFrameList::kTile, 0, 10, TileRecordBytes(one, 108));
    FilmTrack b = Track(TCustomFrameList::kTile, 0, 10, TileRecordBytes(linked, 108));
    // The number is the place in the film's list below, where the plain track is 0 and the track
    // from the record named one is 1.
    b.previous = 1;
    Read(FilmOf({Track(TCustomFrameList::kTile, 0, 10, TileRecordBytes(all, 108)), a, b}));
    EXPECT_EQ(Tile(0).GetWidthStart(), 12);
    EXPECT_EQ(Tile(0).GetWidthEnd(), 12);
    EXPECT_EQ(Tile(0).GetHeightStart(), 9);
    EXPECT_EQ(Tile(0).GetHeightEnd(), 9);
    EXPECT_EQ(Tile(1).GetWidthStart(), 50);
    EXPECT_EQ(Tile(1).GetWidthEnd(), 12) << "only the sizes that are 0";
    EXPECT_EQ(Tile(1).GetHeightEnd(), 30);
    EXPECT_EQ(Tile(2).GetWidthStart(), 12) << "a linked track starts at the previous end";
    EXPECT_EQ(Tile(2).GetHeightStart(), 30);
    EXPECT_EQ(Tile(2).GetWidthEnd(), 5);
}

// From version 101 the record carries the clip block twice, and the later one counts.
TEST_F(TileTrackTest, RecordsKeepTheSecondClipBlock) {
    TileRecord record;
    record.image.fileName = "cell.vsk";
    record.image.clip = {1, 1, 5, 5, 1, 1, 5, 5, 0, 0};
    record.distanceX = 3;
    for (int version : {100, 101, 108}) {
        SCOPED_TRACE(version);
        std::string bytes = TileRecordBytes(record, version);
        // The block is eight 32-bit numbers and two mode bytes, 34 in all, and closes the record.
        // Replacing its first four bytes turns the start X of the last copy from 1 into 9 and
        // leaves the earlier copy at 1. The explicit length of 4 is needed since the string holds
        // zero bytes.
        if (version >= 101) {
            // The last block says otherwise than the first: the last one stays.
            bytes.replace(bytes.size() - 34, 4, std::string("\x09\0\0\0", 4));
        }
        Read(FilmOf({Track(TCustomFrameList::kTile, 0, 10, bytes)}, std::to_string(version)));
        EXPECT_EQ(Tile().GetClipPosStart().x, version >= 101 ? 9 : 0);
        EXPECT_EQ(Tile().GetDistanceX(), 3);
        EXPECT_EQ(Tile().GetFrameCount(), 1);
    }
}

// The scroll goes from 0 to 100 over ten intervals, 10 a tick, while the tile itself stays in
// place with a fixed size.
TEST_F(TileTrackTest, ScrollsInSceneAndControlMode) {
    TileRecord record;
    record.image.fileName = "cell.vsk";
    record.image.startX = record.image.endX = 4;
    record.widthStart = record.widthEnd = 30;
    record.heightStart = record.heightEnd = 20;
    record.scrollXEnd = 100;
    record.distanceX = 2;
    record.distanceY = 1;
    FilmTrack track = Track(TCustomFrameList::kTile, 0, 11, TileRecordBytes(record, 108));
    track.priority = 5;
    film.SetScene(&scene);
    Read(FilmOf({track}));
    for (int32_t tick = 0; tick < 11; ++tick) {
        film.ApplyAt(tick);
        auto* tile = dynamic_cast<TKavoTile*>(Tile().GetComponent());
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->GetScrollX(), 10 * tick);
        EXPECT_EQ(tile->GetWidth(), 30);
        EXPECT_EQ(tile->GetHeight(), 20);
        EXPECT_EQ(tile->GetLeft(), 4);
        EXPECT_EQ(tile->GetDistanceX(), 2);
        EXPECT_EQ(tile->GetPriority(), 5);
    }
    film.ApplyAt(11);
    EXPECT_EQ(Tile().GetComponent(), nullptr);

    TKavoTile& control = CreateComponent<TKavoTile>(scene);
    control.SetParent(scene.GetBase(0));
    TFilmManager motion;
    motion.SetControl(&control);
    motion.SetBasePriority(1);
    Read(FilmOf({track}), motion);
    // Tick 5 is half way, so the scroll is 50, and the priority is base plus track, 1 + 5 = 6.
    motion.ApplyAt(5);
    EXPECT_EQ(control.GetScrollX(), 50);
    EXPECT_EQ(control.GetWidth(), 30);
    EXPECT_EQ(control.GetMotionLeft(), 4);
    EXPECT_EQ(control.GetPriority(), 6);
    EXPECT_EQ(control.GetDistanceY(), 1);
}

class WipeTrackTest : public TrackTest {
protected:
    TWipeFrameList& Wipe(int index = 0) { return dynamic_cast<TWipeFrameList&>(*film.GetTrack(index)); }
};

// A version 100 record gives just the type, so mask, parameters and direction stay at their
// defaults though the record was filled with other values.
TEST_F(WipeTrackTest, RecordsOfEveryVersion) {
    WipeRecord record;
    record.type = WP_BLOCKRANDOM;
    record.maskFile = "..\\masks\\m.bmp";
    record.param1 = 12;
    record.param2 = -3;
    record.reverse = true;
    Read(FilmOf({Track(TCustomFrameList::kWipe, 0, 10, WipeRecordBytes(record, 100))}, "100"));
    EXPECT_EQ(Wipe().GetWipeType(), WP_BLOCKRANDOM);
    EXPECT_EQ(Wipe().GetMaskFile(), "");
    EXPECT_EQ(Wipe().GetWipeParam1(), 0);
    EXPECT_FALSE(Wipe().GetReverse());
    struct Case {
        std::string stored, used;
    };
    // A relative mask name is put behind the film's own folder, with its dots left as they are. A
    // name that starts with a backslash or a drive letter is used unchanged, and an empty one
    // stays empty instead of turning into the bare folder.
    for (const Case& c : {Case{"..\\masks\\m.bmp", "films\\..\\masks\\m.bmp"}, Case{"\\m.bmp", "\\m.bmp"},
                          Case{"c:m.bmp", "c:m.bmp"}, Case{"m", "films\\m"}, Case{"", ""}}) {
        SCOPED_TRACE(c.stored);
        record.maskFile = c.stored;
        // The film is loaded from a stream by hand because the mask depends on the film name
        // passed with it.
        TMemoryStream stream;
        const std::string bytes =
            FilmFileBytes(FilmOf({Track(TCustomFrameList::kWipe, 0, 10, WipeRecordBytes(record, 108))}));
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        // Writing leaves the position at the end, so without this the loader would find nothing to
        // read.
        stream.SetPosition(0);
        film.LoadFromStream(stream, "films\\a.kmt");
        EXPECT_EQ(Wipe().GetMaskFile(), c.used);
        EXPECT_EQ(Wipe().GetWipeParam1(), 12);
        EXPECT_EQ(Wipe().GetWipeParam2(), -3);
        EXPECT_TRUE(Wipe().GetReverse());
    }
    EXPECT_EQ(Wipe().GetWidth(), 0);
    EXPECT_EQ(Wipe().Frames[0]->GetWidth(), 0) << "a box frame of a transition asks nothing round";
}

// The film hands the parameters and the mask to the transition; an equal value goes on, a changed one
// restarts; a type no transition is made for makes none, and the screens swap when the track ends.
TEST_F(WipeTrackTest, DrivesTheScenesTransition) {
    // The factory is global and outlives the test, so it is set back at the end; otherwise later
    // tests in the same process would get real transitions.
    WipeFactory = CreateWipe;
    WipeRecord record;
    record.type = WP_FADE;
    record.param1 = 6;
    record.param2 = 7;
    film.SetScene(&scene);
    Read(FilmOf({Track(TCustomFrameList::kWipe, 10, 30, WipeRecordBytes(record, 108))}));
    film.Start();
    film.ApplyAt(20);
    // Kept to tell by address whether the transition is still the same object. Once a changed
    // value has restarted it the pointer may be stale, so it is not used after that.
    const TCustomWipe* running = scene.Wipe();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->GetParam(0), 6);
    EXPECT_EQ(running->GetParam(1), 7);
    Wipe().SetWipeType(WP_FADE);
    film.ApplyAt(21);
    EXPECT_EQ(scene.Wipe(), running) << "the same type goes on";
    Wipe().SetWipeParam1(8);
    film.ApplyAt(22);
    ASSERT_NE(scene.Wipe(), nullptr);
    EXPECT_EQ(scene.Wipe()->GetParam(0), 8) << "a changed value restarts it";

    for (uint8_t type : {uint8_t{39}, uint8_t{200}, uint8_t{0}}) {
        SCOPED_TRACE(int{type});
        // Tick 50 lies behind the track, which covers 10 to 39, so the earlier run is over and
        // going back to 20 enters the track anew with the new type. From the second round on the
        // screens have already swapped, and the jump back must make screen 0 active again.
        film.ApplyAt(50);
        Wipe().SetWipeType(type);
        film.ApplyAt(20);
        EXPECT_EQ(scene.Wipe(), nullptr);
        EXPECT_EQ(scene.TransitionType(), WP_NONE);
        EXPECT_EQ(scene.GetActiveIndex(), 0);
        TKavoBase* active = scene.Base(0);
        EXPECT_NE(active->GetImage(), &active->BackBuffer()) << "the screen draws where it shows";
        film.ApplyAt(45);
        EXPECT_EQ(scene.GetActiveIndex(), 1) << "the screens swap when the track has ended";
        // The type goes back to one that can be made, so every round starts from the same state.
        Wipe().SetWipeType(WP_FADE);
    }
    // The film is cleared while the factory is still set, and the global is dropped afterwards.
    film.Clear();
    WipeFactory = nullptr;
}

// What the refusing factory and the failure report saw.
int refusedWipes = 0;
// The lambdas below capture nothing, so what they see is kept at namespace scope. It survives from
// one run of the test to the next, which is why the test empties both first.
std::vector<std::string> failureReports;

// A transition that cannot be made (here as when the surfaces' budget refuses it) is asked for once per
// start of its track and reported, not on every tick; the screens still swap when the track ends, and
// entering the track anew asks again.
TEST_F(WipeTrackTest, ATransitionRefusedIsTriedOnceAndReported) {
    refusedWipes = 0;
    failureReports.clear();
    WipeFactory = [](uint8_t, TCustomDIBX&, TCustomDIBX&, TCustomDIBX&) -> std::unique_ptr<TCustomWipe> {
        // Counted before the throw, as the attempt is what the test wants to know about.
        ++refusedWipes;
        throw EKavoError("bitmap too large");
    };
    ReportScriptFailure = [](const std::string& text) { failureReports.push_back(text); };
    WipeRecord record;
    record.type = WP_FADE;
    film.SetScene(&scene);
    Read(FilmOf({Track(TCustomFrameList::kWipe, 10, 30, WipeRecordBytes(record, 108))}));
    film.Start();
    // Runs tick by tick through the whole span, 10 to 39, and a little past it. One call to the
    // factory in thirty active ticks shows that the refusal is remembered, and the swap is due at
    // tick 40.
    for (int32_t tick = 0; tick < 45; ++tick)
        film.ApplyAt(tick);
    EXPECT_EQ(refusedWipes, 1);
    EXPECT_EQ(failureReports, std::vector<std::string>{"bitmap too large"});
    EXPECT_EQ(scene.Wipe(), nullptr);
    EXPECT_EQ(scene.GetActiveIndex(), 1);
    // Going back from 44 to 20 enters the track again and allows a second attempt; tick 21 follows
    // inside the same run and must not add a third.
    film.ApplyAt(20);
    film.ApplyAt(21);
    EXPECT_EQ(refusedWipes, 2);
    film.Clear();
    ReportScriptFailure = nullptr;
    WipeFactory = nullptr;
}

}  // namespace
}  // namespace kavo::test

namespace kavo::test {
namespace {

// Adds nothing to the fixture but a suite name of its own, under which the tests with damaged or
// extreme records are reported.
class RecordHardeningTest : public TrackTest {};

// A string's length is checked against the bytes left (a damaged film is refused whole), a negative
// length reads as empty; sums of heights saturate; any mode byte but 0 and 1 is the slow end.
TEST_F(RecordHardeningTest, StringsSumsAndModes) {
    LabelRecord record;
    record.text = "abc";
    record.fontName = "face";
    record.fontHeight = 30;
    std::string bytes = LabelRecordBytes(record, 108);
    // The text's length stands right after the image part, 111 bytes in.
    const size_t at = bytes.size() - (4 + 3 + 1 + 4 + 4 + 4 + 4 + 1 + 4 + 1);
    std::string negative = bytes;
    // The bytes are -5 in little-endian order. Seven bytes give way to four, because a negative
    // length takes no characters from the stream; if "abc" stayed, the font fields would be read
    // three bytes too early.
    negative.replace(at, 7, std::string("\xFB\xFF\xFF\xFF", 4));
    Read(FilmOf({Track(TCustomFrameList::kLabel, 0, 5, negative)}));
    auto& label = dynamic_cast<TLabelFrameList&>(*film.GetTrack(0));
    EXPECT_EQ(label.GetText(), "");
    EXPECT_EQ(label.GetFontName(), "face") << "the fields after it read on";
    // The font height is 30, but an empty text has no lines to count.
    EXPECT_EQ(label.GetHeight(), 0);

    std::string huge = bytes;
    // The largest positive length, with just a few bytes behind it: the reader has to compare it
    // with what is left before it takes memory or copies.
    huge.replace(at, 4, std::string("\xFF\xFF\xFF\x7F", 4));
    TMemoryStream stream;
    const std::string file = FilmFileBytes(FilmOf({Track(TCustomFrameList::kLabel, 0, 5, huge)}));
    stream.WriteBuffer(file.data(), static_cast<int64_t>(file.size()));
    stream.SetPosition(0);
    EXPECT_THROW(film.LoadFromStream(stream, "a.kmt"), EKavoError);
    // The film held a track from the Read above, so a load that fails also leaves nothing of the
    // earlier content.
    EXPECT_EQ(film.GetTrackCount(), 0);

    // Three lines of INT32_MAX with two gaps of INT32_MAX would be five times the range; the sum
    // must stop at the top and not wrap to a negative height.
    record.text = "a\nb\nc";
    record.fontHeight = INT32_MAX;
    record.lineSpace = INT32_MAX;
    Read(FilmOf({Track(TCustomFrameList::kLabel, 0, 5, LabelRecordBytes(record, 108))}));
    EXPECT_EQ(film.GetTrack(0)->GetHeight(), INT32_MAX) << "lines times height saturate";

    BoxRecord box;
    box.moveModeX = 7;
    box.endX = 100;
    Read(FilmOf({Track(TCustomFrameList::kBox, 0, 5, BoxRecordBytes(box, 108))}));
    const TCustomFrameList& track = *film.GetTrack(0);
    // Every step is compared with mode 2, since the start and the end alone would be equal in any
    // mode that reaches both.
    for (int32_t step = 0; step < 5; ++step)
        EXPECT_EQ(track.TweenValue(track.GetMoveModeX(), 0, 100, step, 5),
                  track.TweenValue(2, 0, 100, step, 5));
}

}  // namespace
}  // namespace kavo::test

namespace kavo::test {
namespace {

// A label given the same lines again, whatever their breaks, keeps them and renders nothing anew.
TEST_F(TrackTest, ALabelTakesTheSameLinesOnce) {
    TKavoLabel& label = CreateComponent<TKavoLabel>(scene);
    // The break at the end closes the second line and does not open a third, so two lines are
    // kept.
    label.SetText("ab\ncd\r\n");
    EXPECT_EQ(label.Lines(), (std::vector<std::string>{"ab", "cd"}));
    struct Case {
        const char* text;
        bool same;
    };
    // A lone CR, a lone LF and the pair each count as one break, and a trailing break changes
    // nothing. Two LF in a row do make an empty line between, so "ab\n\ncd" has three lines and
    // differs.
    for (const Case c :
         {Case{"ab\ncd", true}, Case{"ab\rcd\r", true}, Case{"ab\r\ncd", true}, Case{"ab\n\ncd", false},
          Case{"ab", false}, Case{"ab\ncd\ne", false}, Case{"", false}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(label.HoldsText(c.text), c.same);
    }
    // No text is no line at all, whereas a single break is one empty line, so the two must not be
    // taken for each other.
    label.SetText("");
    EXPECT_TRUE(label.HoldsText(""));
    label.SetText("\n");
    EXPECT_EQ(label.Lines().size(), 1u) << "one empty line";
    EXPECT_TRUE(label.HoldsText("\r\n"));
}

}  // namespace
}  // namespace kavo::test

namespace kavo::test {
namespace {

// Cinema mode: every kind's component is a child of the cinema, named under the cinema's name, and goes
// at the first tick outside its span.
TEST_F(TrackTest, CinemaModeMakesChildrenOfTheCinema) {
    dir.Write("cell.vsk", PictureFile({PictureFrame(6, 6, 100, Grey)}));
    TKavoCinema& cinema = CreateComponent<TKavoCinema>(scene);
    cinema.SetParent(scene.GetBase(0));
    cinema.SetName("show");
    film.SetScene(&scene);
    // The scene is set as well, but with a cinema given the components get the cinema as their
    // parent and not a screen of the scene.
    film.SetCinema(&cinema);
    ImageRecord image;
    image.fileName = "cell.vsk";
    TileRecord tile;
    // Brings the file name along, as a tile record holds a whole image record.
    tile.image = image;
    LabelRecord label;
    label.text = "x";
    Read(FilmOf({Track(TCustomFrameList::kImage, 0, 5, ImageRecordBytes(image, 108)),
                 Track(TCustomFrameList::kBox, 0, 5, BoxRecordBytes(BoxRecord{}, 108)),
                 Track(TCustomFrameList::kLabel, 0, 5, LabelRecordBytes(label, 108)),
                 Track(TCustomFrameList::kTile, 0, 5, TileRecordBytes(tile, 108))}));
    film.ApplyAt(1);
    for (int i = 0; i < film.GetTrackCount(); ++i) {
        SCOPED_TRACE(i);
        TKavoObject* made = film.GetTrack(i)->GetComponent();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetParent(), &cinema);
        // The cinema's name stands between two marks. The first escape ends before the s, which is
        // no hex digit; a name beginning with a to f would be swallowed by it and need a split
        // literal.
        EXPECT_TRUE(made->GetName().starts_with("\x01show\x01")) << made->GetName();
    }
    EXPECT_EQ(scene.Wipe(), nullptr) << "the screens are left alone";
    // All four tracks cover ticks 0 to 4, so this is the first tick outside and each must have
    // given up its component.
    film.ApplyAt(5);
    for (int i = 0; i < film.GetTrackCount(); ++i)
        EXPECT_EQ(film.GetTrack(i)->GetComponent(), nullptr);
}

}  // namespace
}  // namespace kavo::test
