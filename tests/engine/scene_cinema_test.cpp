// The Cinema command on the real scene: a film with a background colour shows over the cinema's
// rectangle from its first frame; a film of no length ends at once (its handler runs once, or with
// AutoScrap the cinema goes); a film the project lacks, or one it cannot read, shows nothing and the
// script goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/frame_list.h"
#include "components/kavo_base_list.h"
#include "components/kavo_cinema.h"
#include "components/kavo_motion.h"
#include "graphics/custom_dibx.h"
#include "graphics/custom_wipe.h"
#include "tests/engine/scene_fixture.h"
#include "tests/support/film_writer.h"
#include "tests/support/vesk_writer.h"

namespace kavo::test {
namespace {

const Base RT = Base().RunThrough();
constexpr int32_t kGreen = 0x00FF00;

class SceneCinemaTest : public SceneScriptTest {
protected:
    // The films and the end handler have to be on disk before a script names them. The variable
    // ends counts how often the handler ran; done is set by the command after the cinema, so it
    // shows that the script got past it.
    SceneCinemaTest() {
        FilmFile coloured;
        coloured.width = 20;
        coloured.height = 10;
        coloured.backColor = kGreen;
        dir.Write("coloured.kmt", FilmFileBytes(coloured));
        dir.Write("empty.kmt", FilmFileBytes(FilmFile{}));
        dir.Write("damaged.kmt", "KavoCinema1x8");
        AddInt("done");
        AddInt("ends");
        PageWriter end;
        end.Calc(Compiled("ends = ends + 1"), RT);
        WritePage("end.ksb", end);
    }

    // Gives the cinema a position but no size, so its width and height come from the film. The
    // long wait at the end keeps the script alive while the test looks at the scene.
    void PlayCinema(const std::string& source, bool autoScrap = false) {
        PageWriter start;
        start
            .Component(CommandCode::Cinema,
                       {{PR_NAME, Value(Text("film"))},
                        {PR_PARENT, Value(Text(""))},
                        {PR_LEFT, Value(Int(8))},
                        {PR_TOP, Value(Int(4))},
                        {PR_SOURCE, Value(Text(source))},
                        {PR_ONPLAYEND, Value(Text("end.ksb"))},
                        {PR_AUTOSCRAP, Value(Flag(autoScrap))}},
                       RT)
            .Calc(Assign("done", Int(1)), RT)
            .Wait(None(), Value(Int(100000)));
        Play(start);
    }
    // Looks the cinema up by name on each call, because AutoScrap or a Reset may have removed it
    // since. The result is null when there is no such component or it is of another type.
    TKavoCinema* Cinema() const { return dynamic_cast<TKavoCinema*>(Bases->FindComponent("film")); }
};

TEST_F(SceneCinemaTest, AFilmsBackgroundShowsOverTheCinema) {
    PlayCinema("coloured.kmt");
    Frames(1);
    EXPECT_EQ(IntVar("done"), 1);
    ASSERT_NE(Cinema(), nullptr);
    EXPECT_EQ(Cinema()->GetWidth(), 20);
    // At left 8 and top 4, a film of 20 by 10 covers x from 8 to 27 and y from 4 to 13. These
    // points are two opposite corners and one inside; those of the next loop lie just beyond an
    // edge.
    for (auto [x, y] : {std::pair{8, 4}, std::pair{27, 13}, std::pair{15, 9}})
        EXPECT_EQ(Pixel(x, y), Native(kGreen)) << x << "," << y;
    for (auto [x, y] : {std::pair{7, 4}, std::pair{28, 13}, std::pair{8, 14}})
        EXPECT_NE(Pixel(x, y), Native(kGreen)) << x << "," << y;
    // The film has no length and is over by now, yet its background stays.
    Frames(5);
    EXPECT_EQ(Pixel(15, 9), Native(kGreen));
}

TEST_F(SceneCinemaTest, AFilmOfNoLengthEndsOnce) {
    PlayCinema("empty.kmt");
    // Many more frames than the end needs, so a handler started again at each tick would count
    // past 1.
    Frames(10);
    EXPECT_EQ(IntVar("ends"), 1);
    EXPECT_NE(Cinema(), nullptr);
}

TEST_F(SceneCinemaTest, WithAutoScrapTheCinemaGoes) {
    PlayCinema("empty.kmt", true);
    Frames(3);
    EXPECT_EQ(Cinema(), nullptr);
    // The script names an end handler here too, but a scrapped cinema does not run it.
    EXPECT_EQ(IntVar("ends"), 0);
}

TEST_F(SceneCinemaTest, AFilmThatCannotPlayShowsNothing) {
    for (const char* source : {"missing.kmt", "damaged.kmt"}) {
        SCOPED_TRACE(source);
        PlayCinema(source);
        Frames(3);
        EXPECT_EQ(IntVar("done"), 1) << "the script goes on";
        ASSERT_NE(Cinema(), nullptr);
        // The component itself is created; only its film is absent.
        EXPECT_EQ(Cinema()->Film(), nullptr);
        EXPECT_NE(Pixel(10, 6), Native(kGreen));
        // Removes the cinema so that the next source can use the same name. The variable done goes
        // back to 0, as the 1 from this pass would otherwise satisfy the next one's check.
        Bases->Reset();
        store.FindVariable("done")->SetAsInt(0);
    }
}

// A box whose source is a film plays it through the control motion.
TEST_F(SceneCinemaTest, AControlsFilmSourcePlays) {
    PageWriter start;
    start
        .Component(CommandCode::BoxNew,
                   {{PR_NAME, Value(Text("box"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_SOURCE, Value(Text("coloured.kmt"))}},
                   RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(2);
    ASSERT_NE(BoxNamed("box"), nullptr);
    ASSERT_NE(BoxNamed("box")->GetMotion(), nullptr);
    // A film of no length still gives the box a motion, one with zero frames.
    EXPECT_EQ(BoxNamed("box")->GetMotion()->GetFrameCount(), 0);
}

// A script's box, image and caption whose sources are films show what the films' tracks give them.
TEST_F(SceneCinemaTest, FilmsDriveAScriptsBoxImageAndLabel) {
    // These colours have red in the low byte, while the picture writer's pixels have it in the
    // high byte: 0x0000FF here and 0xFF0000u below are the same red.
    constexpr int32_t kRed = 0x0000FF, kBlue = 0xFF0000;
    // Builds a film of one track, long enough to be still running when the pixels are read, with
    // the control's record in the track's extra bytes.
    auto film = [](uint8_t kind, std::string extra) {
        FilmFile file;
        FilmTrack track;
        track.kind = kind;
        track.length = 1000;
        track.extra = std::move(extra);
        file.tracks = {track};
        return FilmFileBytes(file);
    };
    BoxRecord box;
    // Start and end values are equal throughout, so the control holds still and the pixel checks
    // do not depend on the exact tick.
    box.startX = box.endX = 2;
    box.startY = box.endY = 2;
    box.widthStart = box.widthEnd = 10;
    box.heightStart = box.heightEnd = 6;
    box.colorStart = box.colorEnd = kBlue;
    dir.Write("box.kmt", film(TCustomFrameList::kBox, BoxRecordBytes(box, 108)));
    dir.Write("red.vsk", WriteVeskPicture(4, 4, [](int32_t, int32_t) { return 0xFF0000u; }));
    ImageRecord image;
    image.startX = image.endX = 30;
    image.startY = image.endY = 2;
    image.fileName = "red.vsk";
    dir.Write("image.kmt", film(TCustomFrameList::kImage, ImageRecordBytes(image, 108)));
    LabelRecord label;
    label.text = "ab";
    label.image.startX = label.image.endX = 2;
    label.image.startY = label.image.endY = 20;
    dir.Write("label.kmt", film(TCustomFrameList::kLabel, LabelRecordBytes(label, 108)));
    PageWriter start;
    start
        .Component(CommandCode::BoxNew,
                   {{PR_NAME, Value(Text("box"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_SOURCE, Value(Text("box.kmt"))}},
                   RT)
        .Component(CommandCode::ImgNew,
                   {{PR_NAME, Value(Text("image"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_SOURCE, Value(Text("image.kmt"))}},
                   RT)
        .Component(CommandCode::Caption,
                   {{PR_NAME, Value(Text("label"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_SOURCE, Value(Text("label.kmt"))}},
                   RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    // Taken at a point that none of the three controls covers, as the reference for what lies
    // outside them.
    const uint32_t background = Pixel(60, 40);
    Frames(3);
    // The box starts at 2,2 and is 10 by 6, so its last pixel is 11,7 and 12,8 is outside. The 4
    // by 4 picture at 30,2 likewise ends at 33,5.
    EXPECT_EQ(Pixel(2, 2), Native(kBlue));
    EXPECT_EQ(Pixel(11, 7), Native(kBlue));
    EXPECT_EQ(Pixel(12, 8), background);
    EXPECT_EQ(Pixel(30, 2), Native(kRed));
    EXPECT_EQ(Pixel(33, 5), Native(kRed));
    EXPECT_EQ(Pixel(34, 6), background);
    // One pixel that differs from the background anywhere in the label's area is enough, so the
    // check does not depend on the shapes of the glyphs.
    bool text = false;
    for (int32_t y = 20; y < 34; ++y)
        for (int32_t x = 2; x < 20; ++x)
            text = text || Pixel(x, y) != background;
    EXPECT_TRUE(text) << "the label's text";
}

// A film's transition whose mask file is there but is no layered image runs as without a mask: started
// once, not at every tick, and the screens swap when its track ends.
TEST_F(SceneCinemaTest, AFilmsTransitionWithADamagedMaskRunsAsWithoutOne) {
    dir.Write("damaged.vsk", "not a layered image");
    constexpr int32_t kRed = 0x0000FF;
    BoxRecord red, green;
    red.widthStart = red.widthEnd = green.widthStart = green.widthEnd = 20;
    red.heightStart = red.heightEnd = green.heightStart = green.heightEnd = 10;
    red.colorStart = red.colorEnd = kRed;
    green.colorStart = green.colorEnd = kGreen;
    std::vector<uint32_t> frames[2];
    // The first run uses a mask file that does not exist and serves as the reference; the second
    // uses the damaged one and has to give the same frame.
    for (int run = 0; run < 2; ++run) {
        WipeRecord fade;
        fade.type = WP_MASKFADE;
        fade.maskFile = run == 0 ? "missing.vsk" : "damaged.vsk";
        FilmFile film;
        film.width = 20;
        film.height = 10;
        FilmTrack other = TrackOf(TCustomFrameList::kBox, 0, 120, BoxRecordBytes(green, 108));
        // The green box is on the other screen, so it comes into view only through the transition;
        // the red one is seen at first.
        other.otherScreen = true;
        film.tracks = {TrackOf(TCustomFrameList::kBox, 0, 120, BoxRecordBytes(red, 108)), other,
                       TrackOf(TCustomFrameList::kWipe, 30, 60, WipeRecordBytes(fade, 108))};
        dir.Write("masked.kmt", FilmFileBytes(film));
        PlayCinema("masked.kmt");
        Frames(1);
        // Stops at the first frame at or past the wanted tick. The cap of 200 frames makes a film
        // that does not advance fail the checks that follow instead of hanging the test.
        auto playTo = [&](int32_t tick) {
            for (int i = 0; i < 200 && Cinema()->GetIndex() < tick; ++i)
                Frames(1);
        };
        playTo(40);
        const TCustomWipe* running = Cinema()->OwnScene().Wipe();
        ASSERT_NE(running, nullptr) << "run " << run;
        playTo(45);
        // The same object as at tick 40: a transition begun anew at each tick would not keep it.
        EXPECT_EQ(Cinema()->OwnScene().Wipe(), running) << "not started again, run " << run;
        // The tick is stored ahead of the pixels, so the comparison at the end also demands that
        // both runs were sampled at the same moment.
        frames[run].push_back(Cinema()->GetIndex());
        for (int32_t x = 8; x < 28; x += 3)
            frames[run].push_back(Pixel(x, 9));
        // The transition is over by tick 100 while the box tracks still run, so the green seen
        // below comes from the swapped screens and not from an ended film.
        playTo(100);
        EXPECT_EQ(Cinema()->OwnScene().Wipe(), nullptr) << "run " << run;
        EXPECT_EQ(Pixel(15, 9), Native(kGreen)) << "run " << run;
        Bases->Reset();
    }
    EXPECT_EQ(frames[1], frames[0]) << "the damaged mask's frame is the missing one's";
    // Entry 0 is the tick, so entry 1 is the first sampled pixel, at x = 8. Being neither pure red
    // nor pure green, it proves that the fade was caught midway.
    EXPECT_NE(frames[1][1], Native(kRed)) << "on its way";
    EXPECT_NE(frames[1][1], Native(kGreen)) << "on its way";
}

// A script waits for a film picture to reach a frame, seeks it and waits again; Count is the film's length.
TEST_F(SceneCinemaTest, AScriptWaitsForAndSeeksTheFrameOfAFilmPicture) {
    dir.Write("red.vsk", WriteVeskPicture(4, 4, [](int32_t, int32_t) { return 0xFF0000u; }));
    ImageRecord image;
    image.endX = 40;
    image.fileName = "red.vsk";
    FilmFile film;
    FilmTrack track;
    track.kind = TCustomFrameList::kImage;
    track.length = 600;
    track.extra = ImageRecordBytes(image, 108);
    film.tracks = {track};
    dir.Write("walk.kmt", FilmFileBytes(film));
    AddInt("first");
    AddInt("second");
    AddInt("count");
    // The expression names the property by its number, so the constant is spliced into the text.
    const std::string index = "GetProp(\"pic\", " + std::to_string(PR_INDEX) + ")";
    // A wait with a condition lasts as long as the condition is true. The script thus stops until
    // frame 30, notes the frame and the count, seeks to 300, and notes the frame again.
    PageWriter start;
    start
        .Component(CommandCode::ImgNew, {{PR_NAME, Value(Text("pic"))}, {PR_SOURCE, Value(Text("walk.kmt"))}},
                   RT)
        .Wait(Compiled(index + " < 30"), Value(Int(0)))
        .Calc(Compiled("first = " + index), RT)
        .Calc(Compiled("count = GetProp(\"pic\", " + std::to_string(PR_COUNT) + ")"), RT)
        .SetProp(Value(Text("pic")), Value(Int(PR_INDEX)), Value(Int(300)), RT)
        .Wait(Compiled(index + " < 300"), Value(Int(0)))
        .Calc(Compiled("second = " + index), RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(60);
    EXPECT_GE(IntVar("first"), 30);
    // The condition is only looked at now and then while the film moves on, so the script may see
    // a frame slightly past the one it waited for.
    EXPECT_LE(IntVar("first"), 32);
    EXPECT_EQ(IntVar("count"), 600);
    EXPECT_GE(IntVar("second"), 300);
    EXPECT_LE(IntVar("second"), 302);
    auto* pic = dynamic_cast<TKavoObject*>(Bases->FindComponent("pic"));
    ASSERT_NE(pic, nullptr);
    // The picture goes on playing from where the seek put it.
    EXPECT_GT(pic->GetIndex(), 300);
}

}  // namespace
}  // namespace kavo::test
