// The cinema: its clock at 60 frames a second, the end (event once, or freed), repeating from the loop
// start, jumps, the pauses, sources it cannot play, the own scene's picture and the hit test.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "components/event_queue.h"
#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "components/kavo_box.h"
#include "components/kavo_cinema.h"
#include "files/error.h"
#include "files/vr_file_manager.h"
#include "graphics/dibx.h"
#include "script/run_state.h"
#include "tests/components/film_fixture.h"
#include "tests/support/temp_dir.h"

namespace kavo::test {
namespace {

class CinemaTest : public FilmTest {
protected:
    CinemaTest() {
        CreateFileSystem();
        VrFileManager()->SetBaseDir(dir.Path().string());
        scene = std::make_unique<TKavoBaseList>();
        scene->SetWidth(64);
        scene->SetHeight(48);
        cinema = &CreateComponent<TKavoCinema>(*scene);
        cinema->SetParent(scene->GetBase(0));
        cinema->SetVolume(1000);
    }
    ~CinemaTest() override {
        scene.reset();
        FreeFileSystem();
    }

    // A film of one track of the length, its loop start given.
    void Source(int32_t length, int32_t loopStart = 0, int32_t backColor = -1) {
        FilmFile file = FilmOf({Plain(0, length)});
        file.loopStart = loopStart;
        file.backColor = backColor;
        file.width = 20;
        file.height = 10;
        const std::string name = "f" + std::to_string(serial_++) + ".kmt";
        dir.Write(name, FilmFileBytes(file));
        cinema->SetSource(name);
    }
    TStandInTrack& FilmTrack() { return dynamic_cast<TStandInTrack&>(*cinema->Film()->GetTrack(0)); }
    bool Update(int32_t gap) {
        TickGap = gap;
        return cinema->Update();
    }
    int PlayEnds() const {
        int count = 0;
        for (int i = 0; i < scene->Events().Count(); ++i)
            count += scene->Events().GetItem(i)->eventId == PR_ONPLAYEND ? 1 : 0;
        return count;
    }

    TempDir dir;
    std::unique_ptr<TKavoBaseList> scene;
    TKavoCinema* cinema = nullptr;

private:
    int serial_ = 0;
};

// At the shell's 15 ms ticks a 120-frame film ends at 1,995 ms: the event is queued once, and the last
// frame stays. The first update applies frame 0, the second holds it, the clock runs from the third.
TEST_F(CinemaTest, TheClockRunsAtSixtyFramesASecond) {
    cinema->SetOnPlayEnd("end");
    Source(120);
    EXPECT_EQ(cinema->GetCount(), 120);
    EXPECT_TRUE(cinema->GetPlaying());
    Update(15);
    Update(15);
    EXPECT_EQ(cinema->Elapsed(), 0);
    EXPECT_EQ(FilmTrack().applied, (std::vector<int32_t>{0}));
    int updates = 0;
    while (PlayEnds() == 0 && updates < 1000) {
        Update(15);
        ++updates;
    }
    EXPECT_EQ(cinema->Elapsed(), 1995);
    EXPECT_EQ(cinema->GetIndex(), 119);
    EXPECT_FALSE(cinema->GetPlaying());
    for (int i = 0; i < 10; ++i)
        Update(15);
    EXPECT_EQ(PlayEnds(), 1);
    EXPECT_EQ(cinema->Elapsed(), 1995) << "an ended film's clock stands";

    // Frames are rounded halves to even: 25 ms is frame 2, 75 ms frame 4.
    Source(120);
    Update(0);
    Update(0);
    Update(25);
    EXPECT_EQ(cinema->GetIndex(), 2);
    Update(50);
    EXPECT_EQ(cinema->GetIndex(), 4);
}

TEST_F(CinemaTest, RepeatingFromTheLoopStart) {
    Source(120, 30);
    cinema->SetRepeat(true);
    Update(0);
    Update(0);
    Update(2083);  // frame 125
    EXPECT_EQ(cinema->GetIndex(), 35);
    EXPECT_EQ(cinema->Elapsed(), 583);
    EXPECT_EQ(PlayEnds(), 0);

    // A negative loop start counts 0; a film of no length holds frame 0.
    Source(120, -50);
    cinema->SetIndex(130);
    Update(0);
    EXPECT_EQ(cinema->GetIndex(), 10);
    Source(0);
    for (int i = 0; i < 4; ++i)
        Update(100);
    EXPECT_EQ(cinema->GetIndex(), 0);
    EXPECT_EQ(FilmTrack().applied, (std::vector<int32_t>{0})) << "applied once, never at -1";
    EXPECT_GE(cinema->Elapsed(), 0);
}

TEST_F(CinemaTest, JumpsAndPauses) {
    Source(120);
    Update(0);
    Update(0);
    cinema->SetIndex(60);
    EXPECT_EQ(cinema->Elapsed(), 1000);
    Update(16);
    EXPECT_EQ(cinema->GetIndex(), 60);
    Update(16);
    EXPECT_EQ(cinema->Elapsed(), 1000) << "held for one more update";
    Update(16);
    EXPECT_EQ(cinema->Elapsed(), 1016);

    cinema->SetAniPaused(true);
    EXPECT_TRUE(cinema->Film()->Paused());
    Update(16);
    EXPECT_EQ(cinema->Elapsed(), 1016);
    EXPECT_FALSE(cinema->Film()->Playing());
    cinema->SetAniPaused(false);
    cinema->SetPaused(true);
    EXPECT_TRUE(cinema->Film()->Paused());
    EXPECT_FALSE(cinema->GetPlaying());

    // A jump far past the end, in 64 bits: the end is reached, once.
    cinema->SetPaused(false);
    cinema->SetOnPlayEnd("end");
    cinema->SetIndex(INT32_MAX);
    Update(16);
    Update(16);
    EXPECT_EQ(cinema->GetIndex(), 119);
    EXPECT_EQ(PlayEnds(), 1);

    cinema->SetVolume(-5);
    EXPECT_EQ(cinema->GetVolume(), 0);
    EXPECT_EQ(cinema->Film()->Volume, 0);
}

// A film of no length ends at its first update: the event once, or with AutoScrap the cinema goes.
TEST_F(CinemaTest, AFilmOfNoLengthEndsAtOnce) {
    cinema->SetOnPlayEnd("end");
    Source(0);
    EXPECT_FALSE(Update(16));
    EXPECT_FALSE(Update(16));
    EXPECT_EQ(PlayEnds(), 1);
    EXPECT_TRUE(FilmTrack().applied.empty());
    cinema->SetAutoScrap(true);
    EXPECT_TRUE(Update(16));
}

// A source the project lacks frees the film; one that cannot be read leaves none and raises.
TEST_F(CinemaTest, SourcesThatCannotPlay) {
    Source(120);
    cinema->SetSource("missing.kmt");
    EXPECT_EQ(cinema->Film(), nullptr);
    EXPECT_EQ(cinema->GetCount(), 0);
    EXPECT_EQ(cinema->GetIndex(), 0);
    EXPECT_FALSE(cinema->GetPlaying());
    dir.Write("bad.kmt", "KavoCinema108\x01");
    EXPECT_THROW(cinema->SetSource("bad.kmt"), EKavoError);
    EXPECT_EQ(cinema->Film(), nullptr);
    EXPECT_EQ(cinema->GetSource(), "bad.kmt");
    EXPECT_FALSE(Update(16));
}

// A film with a background colour plays in the cinema's own scene, whose picture covers the cinema's
// rectangle; a film without one plays in place, sized to the film.
TEST_F(CinemaTest, OwnSceneOrInPlace) {
    cinema->SetLeft(10);
    cinema->SetTop(20);
    Source(120, 0, 0x0000FF);
    EXPECT_EQ(cinema->Film()->Scene(), &cinema->OwnScene());
    EXPECT_EQ(cinema->GetWidth(), 20);
    EXPECT_EQ(cinema->GetHeight(), 10);
    TCustomDIBX& screen = *scene->GetImage();
    scene->Update();
    scene->Draw();
    const auto blue = static_cast<uint32_t>(screen.ColorToPixel(0x0000FF)) & 0xFFFFFF;
    EXPECT_EQ(screen.GetPixel(10, 20) & 0xFFFFFF, blue);
    EXPECT_EQ(screen.GetPixel(29, 29) & 0xFFFFFF, blue);
    EXPECT_NE(screen.GetPixel(30, 20) & 0xFFFFFF, blue);
    EXPECT_NE(screen.GetPixel(9, 20) & 0xFFFFFF, blue);

    Source(120);
    EXPECT_EQ(cinema->Film()->Scene(), scene.get());
    EXPECT_EQ(cinema->Film()->Cinema(), cinema);
    EXPECT_EQ(cinema->GetWidth(), 20);
}

// The screen leaves its background out where the cinema copies its own scene, so every pixel of a
// screen full of stale pixels must come out as the picture within the cinema (and its clip) and as the
// background elsewhere, also when a control drawn first might read the stale ones, or in place.
TEST_F(CinemaTest, OwnScenePictureOverTheBackground) {
    struct Case {
        const char* name;
        int32_t backColor;
        bool clipped;
        bool boxFirst;
    };
    const Case cases[] = {
        {"own scene", 0x0000FF, false, false},
        {"clipped", 0x0000FF, true, false},
        {"a box drawn first", 0x0000FF, false, true},
        {"in place", -1, false, false},
    };
    scene->SetColor(0x00FF00);
    cinema->SetBounds(10, 20, 20, 10);
    TKavoBox& box = CreateComponent<TKavoBox>(*scene);
    box.SetPriority(-1);
    box.SetParent(scene->GetBase(0));
    box.SetBounds(2, 2, 4, 4);
    box.SetColor(0xFF0000);
    TCustomDIBX& screen = *scene->GetImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box.SetVisible(c.boxFirst);
        cinema->SetClipWidth(c.clipped ? 5 : 0);
        cinema->SetClipHeight(c.clipped ? 4 : 0);
        cinema->SetClipLeft(3);
        cinema->SetClipTop(2);
        Source(120, 0, c.backColor);
        scene->Update();
        screen.FillRect(screen.GetBoundsRect(), 0x123456);
        scene->GetBase(0)->AddDirtyRect({0, 0, 64, 48});
        scene->Draw();
        for (int i = 0; i < 2; ++i)
            scene->Base(i)->DirtyRects().Clear();
        const TRect picture = c.backColor < 0 ? TRect{}
                              : c.clipped     ? TRect{13, 22, 18, 26}
                                              : TRect{10, 20, 30, 30};
        int wrong = 0;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                const int32_t colour = c.boxFirst && PointInRect({x, y}, {2, 2, 6, 6}) ? 0xFF0000
                                       : PointInRect({x, y}, picture)                  ? c.backColor
                                                                                       : 0x00FF00;
                wrong += (screen.GetPixel(x, y) & 0xFFFFFF) !=
                         (static_cast<uint32_t>(screen.ColorToPixel(colour)) & 0xFFFFFF);
            }
        EXPECT_EQ(wrong, 0);
    }
}

// The film's own components (internal names) never take the mouse: a click on one goes to the cinema.
TEST_F(CinemaTest, HitTestSkipsTheFilmsComponents) {
    cinema->SetBounds(0, 0, 40, 40);
    cinema->SetIgnoreMouse(IM_NONE);
    TKavoBox& own = CreateComponent<TKavoBox>(*scene);
    own.SetParent(cinema);
    own.SetBounds(0, 0, 10, 10);
    own.SetIgnoreMouse(IM_NONE);
    own.SetNameField(
        "\x01"
        "film\x01"
        "0");
    EXPECT_EQ(cinema->HitTest({5, 5}, ~0u), cinema);
    own.SetNameField("mine");
    EXPECT_EQ(cinema->HitTest({5, 5}, ~0u), &own);
    EXPECT_EQ(cinema->HitTest({50, 5}, ~0u), nullptr);
}

}  // namespace
}  // namespace kavo::test
