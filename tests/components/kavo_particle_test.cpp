// The particle emitter in a real scene: its timing (pre-run, frames of 16 ms, remainders, intervals,
// duration, draining), the four motions from a seeded generator, the cap on living particles, the shared
// image list and film, and the names and update order in the scene.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "components/kavo_particle.h"
#include "files/vr_file_manager.h"
#include "graphics/custom_dibx.h"
#include "graphics/vesk_collection.h"
#include "script/expression_compiler.h"
#include "script/param_store.h"
#include "script/run_state.h"
#include "script/shared_random.h"
#include "tests/components/picture_scene.h"

namespace kavo {
namespace {

using test::PictureFile;
using test::PictureFrame;

// A film that only records what the particles ask of it.
struct FilmLog {
    std::vector<int32_t> applied;
    TKavoControl* control = nullptr;
    int32_t length = 10;
};

class TRecordingFilm : public IMotionFilm {
public:
    explicit TRecordingFilm(FilmLog& log) : log_(log) {}
    void LoadFromFile(std::string_view) override {}
    int32_t GetLength() const override { return log_.length; }
    void ApplyAt(int32_t tick) override { log_.applied.push_back(tick); }
    int32_t CurrentTick() const override { return 0; }
    int32_t LoopStart() const override { return 0; }
    bool PlacesRelatively() const override { return false; }
    void SetControl(TKavoControl* control) override { log_.control = control; }
    void SetRelativePosition(int32_t, int32_t) override {}
    void SetBasePriority(int32_t) override {}

private:
    FilmLog& log_;
};

FilmLog* gFilmLog = nullptr;

// An emission from a range record draws x, y and the interval first, ranges of 0 included.
void SkipRangeDraws() {
    for (int i = 0; i < 3; ++i)
        NextRandomState();
}

// A control that counts its updates and may give an emitter a new source while it updates.
class TProbe : public TKavoControl {
public:
    using TKavoControl::TKavoControl;
    bool Update() override {
        ++updates;
        if (TKavoParticle* e = renameSourceOf) {
            renameSourceOf = nullptr;
            e->SetSource("other.none");
        }
        return false;
    }
    int updates = 0;
    TKavoParticle* renameSourceOf = nullptr;
};

class ParticleTest : public ::testing::Test {
protected:
    ParticleTest() {
        CreateFileSystem();
        VrFileManager()->SetBaseDir(dir.Path().string());
        VeskCollection = &cache;
        TickGap = 16;
        scene = std::make_unique<TKavoBaseList>();
        scene->SetWidth(200);
        scene->SetHeight(200);
        Bases = scene.get();
        SeedRandom(12345);
        dir.Write("dot.vsk", PictureFile({PictureFrame(4, 4, 100, [](int, int) { return 0xFF0000; })}));
    }
    ~ParticleTest() override {
        scene.reset();
        Bases = nullptr;
        VeskCollection = nullptr;
        MotionFilmFactory = nullptr;
        TKavoParticle::MaxParticles = 10000;
        FreeFileSystem();
    }

    TKavoParticle& Emitter(uint8_t motion, int32_t interval, const std::string& source = "dot.vsk") {
        auto& e = *dynamic_cast<TKavoParticle*>(scene->CreateComponent(LT_PARTICLE));
        e.SetName("snow");
        e.SetParent(scene->ActiveBase());
        e.SetBounds(0, 0, 200, 200);
        e.SetAlpha(255);
        e.SetSource(source);
        e.SetPartMotion(motion);
        auto range = std::make_unique<TKavoParticleParam>();
        range->XBase = 100;
        range->YBase = 50;
        range->IntervalBase = interval;
        e.SetRange(std::move(range));
        return e;
    }
    // The scene's update with the gap, the way the tick runs it.
    void Frame(int32_t gap) {
        TickGap = gap;
        scene->Update();
    }

    test::TempDir dir;
    TVeskCollection cache;
    // Outlives the scene: an emitter's film reports to it until the emitter goes.
    FilmLog filmLog;
    std::unique_ptr<TKavoBaseList> scene;
};

// The pre-run turns whole frames into movement and keeps the rest; a tick gap does the same from then on.
TEST_F(ParticleTest, PreRunAndTickGapRunWholeFrames) {
    TKavoParticle& e = Emitter(PM_SNOW, 100);
    e.SetParam(0, 1);
    e.SetIndex(1000);
    e.Update();
    EXPECT_EQ(e.StepRemainder(), 8);
    ASSERT_EQ(e.Particles().Count(), 10) << "62 frames at one per 100 ms";
    // Spread along their paths: the oldest has moved what was left after its interval (892 ms: 55
    // frames of one pixel), the newest nothing.
    EXPECT_EQ(e.Particles().GetParticle(0)->Age(), 880);
    EXPECT_EQ(e.Particles().GetParticle(0)->GetTop(), 50 + 55);
    EXPECT_EQ(e.Particles().GetParticle(8)->Age(), 80);
    EXPECT_EQ(e.Particles().GetParticle(9)->Age(), 0);

    TKavoParticle& f = Emitter(PM_SNOW, 1000);
    f.Update();
    TickGap = 100;
    const int32_t top = f.Particles().GetParticle(0)->GetTop();
    f.Update();
    EXPECT_EQ(f.StepRemainder(), 4);
    EXPECT_EQ(f.Particles().GetParticle(0)->Age(), 96) << "6 frames";
    EXPECT_EQ(f.Particles().GetParticle(0)->GetTop(), top) << "0.1 px a frame: not yet a pixel";
}

// The emitter's place, held while its particles move and draw, is let go after each pass: particles
// follow the emitter wherever it goes between passes.
TEST_F(ParticleTest, ParticlesFollowTheEmitterBetweenPasses) {
    TKavoParticle& e = Emitter(PM_SNOW, 100);
    e.SetIndex(1000);
    Frame(16);
    ASSERT_GT(e.Particles().Count(), 2);
    auto places = [&] {
        std::vector<TRect> rects;
        for (int i = 0; i < e.Particles().Count(); ++i)
            rects.push_back(e.Particles().GetParticle(i)->GetScreenRect());
        return rects;
    };
    const std::vector<TRect> before = places();
    e.SetLeft(30);
    std::vector<TRect> after = places();
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i].Left, before[i].Left + 30) << i;
    scene->Draw();
    e.SetTop(-20);
    after = places();
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].Left, before[i].Left + 30) << i;
        EXPECT_EQ(after[i].Top, before[i].Top - 20) << i;
    }
}

// Intervals: a range record or the delay expression, never below 2 ms; no value: 16 ms.
TEST_F(ParticleTest, IntervalsNeverBelowTwoMilliseconds) {
    struct Case {
        const char* delay;
        int expected;  // particles after one frame of 16 ms
    };
    TParamCollection store;
    ParamMan = &store;
    for (const Case c : {Case{"0", 9}, Case{"1", 9}, Case{"-50", 9}, Case{"8", 3}, Case{"", 2}}) {
        SCOPED_TRACE(c.delay);
        auto& e = *dynamic_cast<TKavoParticle*>(scene->CreateComponent(LT_PARTICLE));
        e.SetParent(scene->ActiveBase());
        e.SetPartMotion(PM_SNOW);
        if (*c.delay) {
            ASSERT_TRUE(CompileExpression(c.delay, e.DelayExpression()));
        }
        e.Update();  // one emission at start
        TickGap = 16;
        e.Update();
        EXPECT_EQ(e.Particles().Count(), c.expected);
    }
    ParamMan = nullptr;
    // The range record: spread 40 around 100 gives 80 + random(40); a negative range counts as none.
    TKavoParticle& r = Emitter(PM_SNOW, 1);
    r.Range()->XRange = -5;
    r.Range()->IntervalRange = -7;
    r.Update();
    TickGap = 16;
    r.Update();
    EXPECT_EQ(r.Particles().Count(), 9);
    EXPECT_EQ(r.Particles().GetParticle(8)->GetLeft(), 100);
}

TEST_F(ParticleTest, NoMotionEmitsNothing) {
    TKavoParticle& e = Emitter(PM_NONE, 2);
    e.SetIndex(500);
    e.Update();
    Frame(100);
    EXPECT_EQ(e.Particles().Count(), 0);
}

// Duration: emission stops, the particles drain, then the emitter goes.
TEST_F(ParticleTest, DurationEndsEmissionAndFreesTheDrainedEmitter) {
    TKavoParticle& e = Emitter(PM_SNOW, 100);
    e.SetParam(0, 20);
    e.SetDuration(3000);
    const TKavoHandle handle(&e);
    for (int i = 0; i < 188 && handle.Get(*scene); ++i)
        Frame(16);
    ASSERT_NE(handle.Get(*scene), nullptr);
    EXPECT_EQ(e.EmitState(), 1);
    Frame(16);
    EXPECT_EQ(e.EmitState(), 2) << "3000 ms of emitting after the start";
    EXPECT_GT(e.Particles().Count(), 0);
    for (int i = 0; i < 100 && handle.Get(*scene); ++i)
        Frame(16);
    EXPECT_EQ(handle.Get(*scene), nullptr) << "freed once drained";
    EXPECT_EQ(scene->GetObjectCount(), 0);
}

// Each motion from a seeded generator: where the formula puts the particle after n frames.
TEST_F(ParticleTest, MotionsFromASeededGenerator) {
    const double pi = std::numbers::pi;
    {
        TKavoParticle& e = Emitter(PM_SNOW, 100000);
        e.SetParam(0, 0.5);
        e.SetParam(1, 10);
        e.SetParam(2, 10);
        SeedRandom(7);
        e.Update();
        SeedRandom(7);
        SkipRangeDraws();
        const double sway = static_cast<double>(RandomReal()) * 0.02 + 0.02;
        TickGap = 16 * 20;
        e.Update();
        TKavoParticleImages& p = *e.Particles().GetParticle(0);
        EXPECT_EQ(p.GetLeft(), 100 + static_cast<int>(std::nearbyint(std::sin(20 * sway) * 10)));
        EXPECT_EQ(p.GetTop(), 50 + 10);
        EXPECT_EQ(p.GetParam(0), 0.5L);
    }
    {
        TKavoParticle& e = Emitter(PM_SNOW, 100000);
        e.Update();
        EXPECT_DOUBLE_EQ(static_cast<double>(e.Particles().GetParticle(0)->GetParam(0)), 0.1)
            << "no fall speed falls 0.1 px a frame";
    }
    {
        TKavoParticle& e = Emitter(PM_STAR, 100000);
        e.SetParam(0, 10);
        e.SetParam(1, 1.5);
        e.SetParam(2, 0.1);
        SeedRandom(9);
        e.Update();
        SeedRandom(9);
        SkipRangeDraws();
        const double dir = static_cast<double>(RandomReal()) * pi * 2;
        TickGap = 16 * 3;
        e.Update();
        TKavoParticleImages& p = *e.Particles().GetParticle(0);
        const double radius = 10.1 * 1.5 * 1.5;  // two frames beyond the first in one move
        EXPECT_EQ(p.GetLeft(), 100 + static_cast<int>(std::nearbyint(std::cos(dir) * radius)));
        EXPECT_EQ(p.GetTop(), 50 + static_cast<int>(std::nearbyint(std::sin(dir) * radius)));
    }
    {
        TKavoParticle& e = Emitter(PM_FLUFF, 100000);
        e.SetParam(0, 0.25);
        e.SetParam(1, 2);
        e.SetParam(2, 2);
        e.Update();
        TickGap = 16 * 10;
        e.Update();
        TKavoParticleImages& p = *e.Particles().GetParticle(0);
        EXPECT_EQ(p.GetLeft(), 100 + 20);
        EXPECT_EQ(p.GetTop(), 50 - 25);
    }
    {
        TKavoParticle& e = Emitter(PM_TWISTER, 100000);
        e.SetParam(0, 3);
        e.SetParam(1, 40);
        e.SetParam(2, 0.2);
        SeedRandom(11);
        e.Update();
        SeedRandom(11);
        SkipRangeDraws();
        const double radius = static_cast<double>(RandomReal()) * (20 * 0.05) + 20 * 0.95;
        const double speed = static_cast<double>(RandomReal()) * 0.1 + 0.1;
        TickGap = 16 * 4;
        e.Update();
        TKavoParticleImages& p = *e.Particles().GetParticle(0);
        const double angle = 4 * speed;
        const double z = std::abs(std::cos(angle / 2)) * 0.5 + 0.5;
        EXPECT_EQ(p.GetZoomX(), static_cast<int>(std::nearbyint(z * 256)));
        EXPECT_EQ(p.GetZoomY(), p.GetZoomX());
        EXPECT_EQ(p.GetLeft(), 100 + static_cast<int>(std::trunc(std::sin(angle) * radius * z)));
        EXPECT_EQ(p.GetTop(), 50 - 3) << "the rise is once per move";
        EXPECT_EQ(p.GetPriority(), static_cast<int>(std::nearbyint((z - 0.5) / 0.5 * 2000 - 1000)));
    }
}

// A particle marks only its place before and after a move: whatever the motion changed lies there. A
// scene drawn tick by tick through its dirty rectangles stays what drawing it whole gives, and each
// particle's size follows its zoom at once.
TEST_F(ParticleTest, MovingParticlesMarkEveryPixelTheyChange) {
    Bases = nullptr;
    for (const uint8_t motion : {PM_TWISTER, PM_SNOW, PM_STAR, PM_FLUFF}) {
        SCOPED_TRACE(static_cast<int>(motion));
        TKavoBaseList drawn;
        drawn.SetWidth(200);
        drawn.SetHeight(200);
        drawn.SetColor(0x202020);
        auto& e = *dynamic_cast<TKavoParticle*>(drawn.CreateComponent(LT_PARTICLE));
        e.SetParent(drawn.ActiveBase());
        e.SetBounds(0, 0, 200, 200);
        e.SetAlpha(200);
        e.SetSource("dot.vsk");
        e.SetPartMotion(motion);
        e.SetParam(0, motion == PM_TWISTER ? 0.3 : 0.2);
        e.SetParam(1, motion == PM_TWISTER ? 60 : 1.05);
        e.SetParam(2, motion == PM_TWISTER ? 0.15 : 3);
        auto range = std::make_unique<TKavoParticleParam>();
        range->XBase = 60;
        range->YBase = 80;
        range->XRange = 80;
        range->YRange = 60;
        range->IntervalBase = 30;
        e.SetRange(std::move(range));
        TCustomDIBX& screen = *drawn.GetImage();
        const size_t rowBytes = size_t{200} * static_cast<size_t>(screen.GetBitCount() / 8);
        std::vector<uint8_t> incremental;
        for (int tick = 0; tick < 60; ++tick) {
            TickGap = 16 + tick % 3 * 8;
            drawn.Update();
            drawn.Draw();
            drawn.Base(0)->DirtyRects().Clear();
            drawn.Base(1)->DirtyRects().Clear();
            incremental.clear();
            for (int32_t y = 0; y < 200; ++y)
                incremental.insert(incremental.end(), screen.Lock(0, y), screen.Lock(0, y) + rowBytes);
            drawn.ActiveBase()->AddDirtyRect(screen.GetBoundsRect());
            drawn.Draw();
            drawn.Base(0)->DirtyRects().Clear();
            for (int32_t y = 0; y < 200; ++y)
                ASSERT_EQ(std::memcmp(screen.Lock(0, y), incremental.data() + rowBytes * static_cast<size_t>(y), rowBytes), 0)
                    << "tick " << tick << ", row " << y;
            for (int i = 0; i < e.Particles().Count(); ++i) {
                const TKavoParticleImages& p = *e.Particles().GetParticle(i);
                EXPECT_EQ(p.GetWidth(), 4 * p.GetZoomX() / 256);
                EXPECT_EQ(p.GetHeight(), 4 * p.GetZoomY() / 256);
            }
        }
        EXPECT_GT(e.Particles().Count(), 5);
    }
}

// Huge, endless or not-a-number parameters and gaps: positions saturate, the living particles stay under
// the cap, and one step ends in bounded time.
TEST_F(ParticleTest, HugeValuesSaturateAndTheCapHolds) {
    struct Case {
        uint8_t motion;
        double p1, p2, p3;
        int32_t preRun, gap;
    };
    const double inf = HUGE_VAL, nan = std::nan("");
    constexpr int kCap = 300;
    TKavoParticle::MaxParticles = kCap;
    // Ten-minute ticks at 2 ms intervals, and particles that never leave.
    for (const Case c :
         {Case{PM_STAR, 1, 0.5, 0.1, 0, 600000},           // shrinks: never finishes
          Case{PM_FLUFF, -0.001, 0, 0, 0, 600000},         // sinks inside
          Case{PM_TWISTER, -0.01, 10, 0.1, 0, 600000},     // falls
          Case{PM_SNOW, 1e300, inf, nan, 1000000000, 16},  // a pre-run of 10^9 ms
          Case{PM_TWISTER, 1e300, nan, inf, 0, 600000}, Case{PM_FLUFF, inf, -inf, nan, 0, 600000}}) {
        SCOPED_TRACE(static_cast<int>(c.motion));

        TKavoParticle& e = Emitter(c.motion, 2);
        e.SetParam(0, c.p1);
        e.SetParam(1, c.p2);
        e.SetParam(2, c.p3);
        e.SetIndex(c.preRun);
        for (int i = 0; i < 3; ++i) {
            Frame(c.gap);
            ASSERT_LE(e.Particles().Count(), kCap);
        }
        if (c.motion == PM_STAR) {
            EXPECT_EQ(e.Particles().Count(), kCap);
        }
        for (int i = 0; i < e.Particles().Count(); ++i) {
            const TKavoParticleImages& p = *e.Particles().GetParticle(i);
            ASSERT_GE(p.GetZoomX(), 0);
        }
        FreeObject(e);
    }
}

// Every particle shows a frame of the emitter's one list; none is its viewer, so clearing the list after
// particles went touches none of them (ASan watches).
TEST_F(ParticleTest, ParticlesShareTheImageListWithoutBeingItsViewer) {
    TKavoParticle& e = Emitter(PM_SNOW, 16);
    e.SetParam(0, 100);
    e.Update();
    Frame(16);
    Frame(16);
    ASSERT_GE(e.Particles().Count(), 1);
    TKavoParticleImages& first = *e.Particles().GetParticle(0);
    EXPECT_NE(first.GetImage(), nullptr);
    EXPECT_EQ(first.GetWidth(), 4);
    EXPECT_EQ(first.GetOffsetX(), 2);
    EXPECT_EQ(first.GetIgnoreMouse(), IM_ALL);
    EXPECT_EQ(first.GetAlpha(), 255);
    for (int i = 0; i < 6; ++i)
        Frame(16);  // the first ones fall out and are freed
    e.SetSource("dot2.vsk");
    EXPECT_EQ(e.Particles().Count(), 0);
    EXPECT_EQ(e.EmitState(), 0);
}

// Particles are named 0x01, the emitter's name, 0x01 and the first free number of the global scene.
TEST_F(ParticleTest, ParticlesAreNamedByTheGlobalScene) {
    TKavoParticle& e = Emitter(PM_SNOW, 16);
    e.Update();
    Frame(16);
    ASSERT_GE(e.Particles().Count(), 2);
    EXPECT_EQ(e.Particles().GetParticle(0)->GetName(),
              "\x01snow\x01"
              "0");
    EXPECT_EQ(e.Particles().GetParticle(1)->GetName(),
              "\x01snow\x01"
              "1");

    // In a cinema's own scene the numbers still come from the global one.
    TKavoBaseList own;
    auto& inner = CreateComponent<TKavoParticle>(own);
    inner.SetNameField("snow");
    inner.SetPartMotion(PM_SNOW);
    inner.Update();
    ASSERT_EQ(inner.Particles().Count(), 1);
    EXPECT_EQ(inner.Particles().GetParticle(0)->GetName(),
              scene->MakeUniqueName(std::string("\x01snow\x01")));
}

// A new source frees the particles behind the emitter while the scene updates: the objects after them
// still get their update in that frame.
TEST_F(ParticleTest, NewSourceDuringTheUpdateSkipsNoObject) {
    TKavoParticle& e = Emitter(PM_SNOW, 8);
    e.Update();
    ASSERT_GE(e.Particles().Count(), 1);
    auto& renamer = CreateComponent<TProbe>(*scene);
    auto& after = CreateComponent<TProbe>(*scene);
    renamer.renameSourceOf = &e;
    // Emitter, its particles, then the two probes.
    Frame(16);
    EXPECT_EQ(renamer.updates, 1);
    EXPECT_EQ(after.updates, 1);
    EXPECT_EQ(e.Particles().Count(), 0);
}

// The film of a ".kmt" source is shared by the particles, applied at each particle's age, and names no
// particle once a step is done; a particle ends with the film's last frame.
TEST_F(ParticleTest, FilmParticlesShareOneFilm) {
    FilmLog& log = filmLog;
    gFilmLog = &log;
    MotionFilmFactory = [] {
        return std::unique_ptr<IMotionFilm>(std::make_unique<TRecordingFilm>(*gFilmLog));
    };
    log.length = 3;
    TKavoParticle& e = Emitter(PM_NONE, 100000, "fly.kmt");
    e.SetPartMotion(PM_SNOW);
    e.SetParam(0, 0.01);
    ASSERT_NE(e.Film(), nullptr);
    e.Update();
    ASSERT_EQ(e.Particles().Count(), 1);
    const TKavoHandle particle(e.Particles().GetParticle(0));
    for (int i = 0; i < 6 && particle.Get(*scene); ++i)
        Frame(16);
    EXPECT_EQ(particle.Get(*scene), nullptr) << "ended with the film";
    EXPECT_EQ(log.control, nullptr);
    ASSERT_GE(log.applied.size(), 3u);
    EXPECT_EQ(log.applied.back(), 2);
    gFilmLog = nullptr;
}

}  // namespace
}  // namespace kavo
