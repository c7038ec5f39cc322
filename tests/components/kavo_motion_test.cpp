// A film played on a control, over a film that records what the motion asks of it: the start, the
// clock in ticks of 1/60 s, pausing, looping, the end, re-anchoring when the script moves the control,
// and what the motion gives back when it goes.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "components/kavo_box.h"
#include "components/kavo_button.h"
#include "components/kavo_images.h"
#include "components/kavo_motion.h"
#include "components/kavo_tile.h"
#include "components/motion_film.h"
#include "script/run_state.h"
#include "tests/components/fake_scene.h"

namespace kavo::test {
namespace {

struct FilmLog {
    std::vector<int32_t> applied;
    std::string loaded;
    TPoint relative{-1, -1};
    int32_t basePriority = -1;
    TKavoControl* control = nullptr;
};

class TFakeFilm : public IMotionFilm {
public:
    TFakeFilm(FilmLog& log, int32_t length, int32_t loopStart = 0, bool relative = false)
        : log_(log), length_(length), loopStart_(loopStart), relative_(relative) {}
    void LoadFromFile(std::string_view name) override { log_.loaded = name; }
    int32_t GetLength() const override { return length_; }
    void ApplyAt(int32_t tick) override {
        current_ = tick;
        log_.applied.push_back(tick);
    }
    int32_t CurrentTick() const override { return current_; }
    int32_t LoopStart() const override { return loopStart_; }
    bool PlacesRelatively() const override { return relative_; }
    void SetControl(TKavoControl* control) override { log_.control = control; }
    void SetRelativePosition(int32_t left, int32_t top) override { log_.relative = {left, top}; }
    void SetBasePriority(int32_t priority) override { log_.basePriority = priority; }

private:
    FilmLog& log_;
    int32_t length_, loopStart_;
    bool relative_;
    int32_t current_ = -1;
};

class MotionTest : public ::testing::Test {
protected:
    MotionTest() { TickGap = 16; }
    // A box playing a film, started as the source setters start one: one step, then a restart.
    TKavoMotion& Start(int32_t length, int32_t loopStart = 0, bool relative = false) {
        box.SetParent(&scene.Screen(0));
        box.SetMotion(
            std::make_unique<TKavoMotion>(std::make_unique<TFakeFilm>(log, length, loopStart, relative)));
        TKavoMotion& motion = *box.GetMotion();
        motion.LoadFromFile("walk.kmt");
        motion.Advance();
        motion.Restart();
        return motion;
    }
    bool Step(int32_t gap = 16) {
        TickGap = gap;
        return box.GetMotion()->Advance();
    }

    TFakeScene scene;
    TKavoBox& box = CreateComponent<TKavoBox>(scene);
    FilmLog log;
};

// The first frame shows in the step that starts the motion and the next; time counts from the third.
TEST_F(MotionTest, StartsOnItsFirstFrameAndCountsTicksOfTheClock) {
    box.SetPriority(7);
    box.SetLeft(12);
    TKavoMotion& motion = Start(100);
    EXPECT_EQ(log.loaded, "walk.kmt");
    EXPECT_EQ(log.control, &box);
    EXPECT_EQ(log.basePriority, 7);
    EXPECT_EQ(log.relative, (TPoint{0, 0})) << "a film that does not place relatively";
    EXPECT_EQ(log.applied, (std::vector<int32_t>{0}));
    Step();
    Step();
    EXPECT_EQ(log.applied, (std::vector<int32_t>{0, 0})) << "shown again at the restart, then held";
    EXPECT_EQ(motion.Elapsed(), 0);
    Step();  // 16 ms: tick 0.96 rounds to 1
    EXPECT_EQ(motion.Frame(), 1);
    Step(25);  // 41 ms: 2.46 rounds to 2
    Step(9);   // 50 ms: exactly 3
    EXPECT_EQ(log.applied, (std::vector<int32_t>{0, 0, 1, 2, 3}));

    box.SetAniPaused(true);
    Step(500);
    EXPECT_EQ(motion.Elapsed(), 50) << "paused: the time stands";
    box.SetAniPaused(false);
    Step(17);
    EXPECT_EQ(motion.Frame(), 4);
}

// Length 120, loop start 30: at 125 ticks the frame is 125 mod 120 + 30 = 35 and the time goes back to
// that of frame 35 (583 ms). A loop start outside the film is kept inside it.
TEST_F(MotionTest, ALoopingFilmStartsAgainAtItsLoopStart) {
    box.SetRepeat(true);
    struct Case {
        int32_t length, loopStart, gap, frame, elapsed;
    };
    for (const Case& c : {Case{120, 30, 2083, 35, 583}, Case{120, 500, 2083, 119, 1983},
                          Case{120, -9, 2083, 5, 83}, Case{0, 0, 100, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.length << " " << c.loopStart);
        log.applied.clear();
        TKavoMotion& motion = Start(c.length, c.loopStart);
        Step();
        Step();
        EXPECT_FALSE(Step(c.gap));
        EXPECT_EQ(motion.Frame(), c.frame);
        EXPECT_EQ(motion.Elapsed(), c.elapsed);
        EXPECT_EQ(log.applied.back(), c.frame);
        EXPECT_FALSE(motion.IsFinished());
    }
}

TEST_F(MotionTest, AFilmThatDoesNotLoopEndsOnce) {
    TKavoMotion& motion = Start(10);
    Step();
    Step();
    EXPECT_TRUE(Step(1000));
    EXPECT_EQ(motion.Frame(), 9);
    EXPECT_TRUE(motion.IsFinished());
    EXPECT_FALSE(Step(1000));
    EXPECT_EQ(log.applied.back(), 9);

    // Length 0: there is no frame to apply.
    log.applied.clear();
    Start(0);
    EXPECT_TRUE(Step());
    for (int32_t tick : log.applied)
        EXPECT_GE(tick, 0);
    EXPECT_TRUE(log.applied.empty());
}

// A relatively placed film that has ended is re-applied where the script moved the control, and its end
// comes again.
TEST_F(MotionTest, MovingTheControlReanchorsARelativeFilm) {
    box.SetLeft(5);
    box.SetTop(6);
    TKavoMotion& motion = Start(4, 0, true);
    EXPECT_EQ(log.relative, (TPoint{5, 6}));
    Step();
    Step();
    EXPECT_TRUE(Step(1000));
    EXPECT_FALSE(Step());
    const size_t applies = log.applied.size();
    box.SetLeft(40);
    EXPECT_TRUE(Step()) << "the end reaction happens again";
    EXPECT_EQ(log.relative, (TPoint{40, 6}));
    EXPECT_EQ(log.applied.size(), applies + 1);
    EXPECT_EQ(log.applied.back(), 3);
    EXPECT_TRUE(motion.IsFinished());
    EXPECT_FALSE(Step());
}

TEST_F(MotionTest, AMotionGivesTheControlItsPlaceBackWhenItGoes) {
    Start(10);
    box.SetMotionLeft(30);
    box.SetMotionTop(40);
    box.SetPriorityBias(3);
    box.SetMotion(nullptr);
    EXPECT_EQ(box.GetMotionLeft(), 0);
    EXPECT_EQ(box.GetMotionTop(), 0);
    EXPECT_EQ(box.GetPriorityBias(), 0);
}

// A film file on the source starts a motion through the film engine's factory; without one none.
TEST_F(MotionTest, AFilmSourceStartsAMotionWhenFilmsCanBeMade) {
    box.SetSource("a.kmt");
    EXPECT_EQ(box.GetMotion(), nullptr);
    static FilmLog* made = nullptr;
    made = &log;
    MotionFilmFactory = [] { return std::unique_ptr<IMotionFilm>(std::make_unique<TFakeFilm>(*made, 5)); };
    box.SetSource("b.kmt");
    ASSERT_NE(box.GetMotion(), nullptr);
    EXPECT_EQ(log.loaded, "b.kmt");
    EXPECT_EQ(box.GetMotion()->GetControl(), &box);
    EXPECT_EQ(box.GetMotion()->GetFrameCount(), 5);
    MotionFilmFactory = nullptr;
}

// An image, a button's look and a tile playing a film answer its frame and length, and setting Index
// seeks the film to Index x 1000 / 60 ms, truncated: frame 7 is 116 ms, which shows frame 7 again.
TEST_F(MotionTest, PicturesPlayingAFilmAnswerAndSeekItsFrame) {
    static FilmLog* made = nullptr;
    made = &log;
    MotionFilmFactory = [] { return std::unique_ptr<IMotionFilm>(std::make_unique<TFakeFilm>(*made, 100)); };
    TKavoImages& image = CreateComponent<TKavoImages>(scene);
    TKavoButton& button = CreateComponent<TKavoButton>(scene);
    TKavoTile& tile = CreateComponent<TKavoTile>(scene);
    for (TKavoCustomImages* picture : std::initializer_list<TKavoCustomImages*>{&image, &button, &tile}) {
        SCOPED_TRACE(picture->GetCompoType());
        picture->SetParent(&scene.Screen(0));
        EXPECT_EQ(picture->GetIndex(), -1);
        EXPECT_EQ(picture->GetCount(), 0);
        picture->SetSource("walk.kmt");
        TKavoMotion* motion = picture->GetMotion();
        ASSERT_NE(motion, nullptr);
        EXPECT_EQ(picture->GetCount(), 100);
        TickGap = 16;
        for (int i = 0; i < 5; ++i)
            picture->Update();
        EXPECT_EQ(picture->GetIndex(), motion->Frame());
        EXPECT_EQ(picture->GetIndex(), 3) << "48 ms";
        picture->SetIndex(7);
        EXPECT_EQ(motion->Elapsed(), 116);
        TickGap = 0;
        picture->Update();
        EXPECT_EQ(picture->GetIndex(), 7);
        EXPECT_EQ(log.applied.back(), 7);
        picture->SetIndex(INT32_MAX);
        EXPECT_EQ(motion->Elapsed(), INT32_MAX) << "saturates";
        picture->SetSource("");
        EXPECT_EQ(picture->GetIndex(), -1) << "Index was never stored";
    }
    MotionFilmFactory = nullptr;
}

}  // namespace
}  // namespace kavo::test
