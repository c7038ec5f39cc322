// The particle and fire tracks of films: their records, the values of a tick, control mode, one emitter
// or fire across linked tracks, chains ended by another kind, and what outlives what.
#include <gtest/gtest.h>

#include <string>

#include "components/box_frame_list.h"
#include "components/fire_frame_list.h"
#include "components/kavo_box.h"
#include "components/kavo_fire.h"
#include "components/kavo_particle.h"
#include "components/particle_frame_list.h"
#include "script/shared_random.h"
#include "tests/components/track_fixture.h"

namespace kavo::test {
namespace {

class ParticleTrackTest : public TrackTest {
protected:
    ParticleTrackTest() {
        SeedRandom(1);
        dir.Write("dot.vsk", PictureFile({PictureFrame(2, 2, 100, [](int, int) { return 0xFFFFFF; })}));
    }
    TParticleFrameList& Particles(int index = 0) {
        return dynamic_cast<TParticleFrameList&>(*film.GetTrack(index));
    }
    TFireFrameList& Fire(int index = 0) { return dynamic_cast<TFireFrameList&>(*film.GetTrack(index)); }
    static ParticleRecord Snow() {
        ParticleRecord r;
        r.source = "dot.vsk";
        r.partMotion = PM_SNOW;
        r.widthStart = r.widthEnd = 64;
        r.heightStart = r.heightEnd = 48;
        r.paramStart[0] = r.paramEnd[0] = 1;
        return r;
    }
};

// A track without a source still reads its whole record; the next track starts in the right place.
TEST_F(ParticleTrackTest, RecordsReadWholeWithOrWithoutSource) {
    ParticleRecord first;
    first.partMotion = PM_FLUFF;
    first.particleIndex = 700;
    first.intervalEnd = 55;
    first.emitRangeYEnd = 9;
    first.emitYMode = 2;
    first.paramEnd[2] = 2.5;
    first.endX = 33;
    first.heightEnd = 44;
    first.clip.sizeEndH = 6;
    first.alphaStart = -64;
    first.alphaEnd = 200;
    ParticleRecord second = first;
    second.source = "dot.vsk";
    second.alphaEnd = 77;
    FireRecord fire;
    fire.power = 255;
    fire.scaleYEnd = 0.5;
    Read(FilmOf({Track(TCustomFrameList::kParticle, 0, 4, ParticleRecordBytes(first)),
                 Track(TCustomFrameList::kParticle, 0, 4, ParticleRecordBytes(second)),
                 Track(TCustomFrameList::kFire, 0, 4, FireRecordBytes(fire))}));
    ASSERT_EQ(film.GetTrackCount(), 3);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        TParticleFrameList& t = Particles(i);
        EXPECT_EQ(t.GetKind(), TCustomFrameList::kParticle);
        EXPECT_EQ(t.GetPartMotion(), PM_FLUFF);
        EXPECT_EQ(t.GetParticleIndex(), 700);
        EXPECT_EQ(t.GetIntervalEnd(), 55);
        EXPECT_EQ(t.GetEmitRangeYEnd(), 9);
        EXPECT_EQ(t.GetEmitYMode(), 2);
        EXPECT_EQ(t.GetParam3End(), 2.5);
        EXPECT_EQ(t.GetEndPos().x, 33);
        EXPECT_EQ(t.GetHeightEnd(), 44);
        EXPECT_EQ(t.GetClipSizeEnd().y, 6);
        EXPECT_EQ(t.GetAlphaStart(), -64);
    }
    EXPECT_EQ(Particles(0).GetFileName(), "");
    EXPECT_NE(Particles(1).GetFileName().find("dot.vsk"), std::string::npos);
    EXPECT_EQ(Particles(1).GetAlphaEnd(), 77);
    EXPECT_EQ(Fire(2).GetPower(), 255);
    EXPECT_EQ(Fire(2).GetScaleYEnd(), 0.5);
}

// The values of a tick reach the emitter: rectangle, alpha (a negative one adds), parameters, and the
// range record (spread 1 at 100: every 100 ms; spread 40: 80 + random(40)).
TEST_F(ParticleTrackTest, TheValuesOfATickReachTheEmitter) {
    struct Case {
        int32_t spread, base;
        int32_t alphaStart, alpha;
    };
    for (const Case c : {Case{1, 100, 0, 255}, Case{40, 80, -64, 320}, Case{-3, 101, 128, 128}}) {
        SCOPED_TRACE(c.spread);
        ParticleRecord r = Snow();
        r.spreadStart = r.spreadEnd = c.spread;
        r.alphaStart = c.alphaStart;
        r.startX = 5;
        r.endX = 15;
        r.emitXStart = 3;
        r.emitXEnd = 13;
        r.emitRangeXStart = r.emitRangeXEnd = 20;
        r.paramStart[1] = 0;
        r.paramEnd[1] = 10;
        film.SetScene(&scene);
        Read(FilmOf({Track(TCustomFrameList::kParticle, 0, 11, ParticleRecordBytes(r))}));
        film.ApplyAt(0);
        auto* emitter = dynamic_cast<TKavoParticle*>(Particles().GetComponent());
        ASSERT_NE(emitter, nullptr);
        EXPECT_EQ(emitter->GetName().front(), '\x01');
        EXPECT_EQ(emitter->GetAlpha(), c.alpha);
        EXPECT_EQ(emitter->GetPartMotion(), PM_SNOW);
        ASSERT_NE(emitter->Range(), nullptr);
        EXPECT_EQ(emitter->Range()->IntervalBase, c.base);
        EXPECT_EQ(emitter->Range()->IntervalRange, c.spread);
        film.ApplyAt(5);
        EXPECT_EQ(emitter->GetLeft(), 10);
        EXPECT_EQ(emitter->GetWidth(), 64);
        EXPECT_EQ(emitter->Range()->XBase, 8);
        EXPECT_EQ(emitter->Range()->XRange, 20);
        EXPECT_DOUBLE_EQ(static_cast<double>(emitter->GetParam(1)), 10.0 * 5 / 11) << "over the length";
        EXPECT_EQ(emitter->GetParent(), scene.GetBase(0));
        film.ApplyAt(11);
        EXPECT_EQ(Particles().GetComponent(), nullptr) << "gone after the track";
        scene.Update();
        EXPECT_TRUE(All<TKavoParticle>().empty());
    }
}

// Clip sizes that tween to 0 switch the clip off for those ticks.
TEST_F(ParticleTrackTest, AClipTweenedToNothingIsNoClip) {
    ParticleRecord r = Snow();
    r.clip = {1, 2, 4, 4, 1, 2, 0, 0, 0, 0};
    film.SetScene(&scene);
    Read(FilmOf({Track(TCustomFrameList::kParticle, 0, 5, ParticleRecordBytes(r))}));
    film.ApplyAt(0);
    auto* emitter = dynamic_cast<TKavoParticle*>(Particles().GetComponent());
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->GetClipWidth(), 4);
    EXPECT_EQ(emitter->GetClipLeft(), 1);
    film.ApplyAt(4);
    EXPECT_EQ(emitter->GetClipWidth(), 0);
    EXPECT_EQ(emitter->GetClipLeft(), 0);
}

// Two linked particle tracks share one emitter, which goes on emitting without a restart; a box track
// before a particle track ends its chain, and the particle track makes its own emitter.
TEST_F(ParticleTrackTest, LinkedTracksShareOneEmitterAndAnotherKindEndsTheChain) {
    FilmTrack a = Track(TCustomFrameList::kParticle, 0, 6, ParticleRecordBytes(Snow()));
    FilmTrack b = Track(TCustomFrameList::kParticle, 0, 6, ParticleRecordBytes(Snow()));
    b.previous = 0;
    film.SetScene(&scene);
    Read(FilmOf({a, b}));
    TickGap = 16;
    film.ApplyAt(0);
    scene.Update();
    auto* emitter = dynamic_cast<TKavoParticle*>(Particles(0).GetComponent());
    ASSERT_NE(emitter, nullptr);
    for (int32_t tick = 1; tick < 12; ++tick) {
        film.ApplyAt(tick);
        scene.Update();
        ASSERT_EQ(All<TKavoParticle>().size(), 1u) << tick;
        EXPECT_EQ(All<TKavoParticle>()[0], emitter);
        EXPECT_EQ(emitter->EmitState(), 1) << "no restart at " << tick;
    }
    EXPECT_GT(emitter->Particles().Count(), 1);
    EXPECT_EQ(Particles(1).GetComponent(), nullptr) << "the chain's first track keeps it";
    film.ApplyAt(12);
    scene.Update();
    EXPECT_TRUE(All<TKavoParticle>().empty());

    BoxRecord box;
    FilmTrack c = Track(TCustomFrameList::kBox, 0, 3, BoxRecordBytes(box, 108));
    FilmTrack d = Track(TCustomFrameList::kParticle, 0, 3, ParticleRecordBytes(Snow()));
    d.previous = 0;
    Read(FilmOf({c, d}));
    film.ApplyAt(1);
    EXPECT_NE(dynamic_cast<TKavoBox*>(film.GetTrack(0)->GetComponent()), nullptr);
    film.ApplyAt(3);
    EXPECT_NE(dynamic_cast<TKavoParticle*>(Particles(1).GetComponent()), nullptr);
}

// The track reaches its emitter only through its handle: an emitter the scene freed is made anew, and a
// track going away takes its range record back from an emitter still waiting to be freed.
TEST_F(ParticleTrackTest, TheTrackOutlivesItsEmitterAndTheOtherWayRound) {
    film.SetScene(&scene);
    Read(FilmOf({Track(TCustomFrameList::kParticle, 0, 10, ParticleRecordBytes(Snow()))}));
    film.ApplyAt(0);
    auto* emitter = dynamic_cast<TKavoParticle*>(Particles().GetComponent());
    ASSERT_NE(emitter, nullptr);
    FreeObject(*emitter);
    film.ApplyAt(1);
    emitter = dynamic_cast<TKavoParticle*>(Particles().GetComponent());
    ASSERT_NE(emitter, nullptr);
    const TKavoHandle handle(emitter);
    film.Clear();
    ASSERT_EQ(handle.Get(scene), emitter) << "deleted, freed by the scene's next update";
    EXPECT_EQ(emitter->Range(), nullptr);
    scene.Update();
    EXPECT_EQ(handle.Get(scene), nullptr);
}

// In control mode the film's control takes the rectangle, priority, alpha and clip; nothing is made.
TEST_F(ParticleTrackTest, ControlModeDrivesTheControl) {
    ParticleRecord r = Snow();
    r.startX = 2;
    r.endX = 2;
    r.widthStart = 10;
    r.widthEnd = 30;
    r.alphaStart = r.alphaEnd = 99;
    FilmTrack track = Track(TCustomFrameList::kParticle, 0, 3, ParticleRecordBytes(r));
    track.priority = 4;
    TKavoBox& control = CreateComponent<TKavoBox>(scene);
    control.SetParent(scene.GetBase(0));
    TFilmManager motion;
    motion.SetControl(&control);
    motion.SetBasePriority(10);
    Read(FilmOf({track}), motion);
    motion.ApplyAt(1);
    EXPECT_EQ(control.GetWidth(), 20);
    EXPECT_EQ(control.GetMotionLeft(), 2);
    EXPECT_EQ(control.GetPriority(), 14);
    EXPECT_EQ(control.GetAlpha(), 99);
    EXPECT_TRUE(All<TKavoParticle>().empty());
    motion.ApplyAt(7);
    EXPECT_TRUE(All<TKavoParticle>().empty());
}

// A particle track whose source is its own film nests once: the particles' film runs in control mode and
// makes no emitter of its own.
TEST_F(ParticleTrackTest, AFilmAsItsOwnParticlesNestsOnce) {
    ParticleRecord r = Snow();
    r.source = "self.kmt";
    r.intervalStart = r.intervalEnd = 20;
    const std::string bytes =
        FilmFileBytes(FilmOf({Track(TCustomFrameList::kParticle, 0, 30, ParticleRecordBytes(r))}));
    dir.Write("self.kmt", bytes);
    MotionFilmFactory = MakeControlFilm;
    film.SetScene(&scene);
    film.LoadFromFile("self.kmt");
    TickGap = 16;
    for (int32_t tick = 0; tick < 20; ++tick) {
        film.ApplyAt(tick);
        scene.Update();
    }
    ASSERT_EQ(All<TKavoParticle>().size(), 1u);
    TKavoParticle& emitter = *All<TKavoParticle>()[0];
    EXPECT_NE(emitter.Film(), nullptr);
    EXPECT_GT(emitter.Particles().Count(), 3);
    MotionFilmFactory = nullptr;
}

// The fire track: the default grid is a quarter of the film wide and 30 high at zoom 4.0; the scale
// reaches the zoom truncated, the power as it is; a grid that cannot be a surface gives an empty fire.
TEST_F(ParticleTrackTest, TheFireTakesGridZoomAndPower) {
    FilmFile file = FilmOf({});
    file.width = 640;
    file.height = 480;
    struct Case {
        double scale;
        int32_t width, height, power;
        int32_t zoom;
        bool empty;
    };
    const int32_t defaultWidth = -1;
    for (const Case c : {Case{4.0, defaultWidth, 30, 100, 1024, false}, Case{1.0, 8, 4, 255, 256, false},
                         Case{0.5, 8, 4, 0, 128, false}, Case{1.0, 100000, 100000, 100, 256, true}}) {
        SCOPED_TRACE(c.width);
        FireRecord r;
        r.widthStart = r.widthEnd = c.width == defaultWidth ? 160 : c.width;
        r.heightStart = r.heightEnd = c.height;
        r.scaleXStart = r.scaleXEnd = r.scaleYStart = r.scaleYEnd = c.scale;
        r.power = c.power;
        r.startX = r.endX = 7;
        file.tracks = {Track(TCustomFrameList::kFire, 0, 5, FireRecordBytes(r))};
        film.SetScene(&scene);
        Read(file);
        film.ApplyAt(2);
        auto* fire = dynamic_cast<TKavoFire*>(Fire().GetComponent());
        ASSERT_NE(fire, nullptr);
        EXPECT_EQ(fire->GetOrigWidth(), r.widthStart);
        EXPECT_EQ(fire->GetOrigHeight(), c.height);
        EXPECT_EQ(fire->GetZoomX(), c.zoom);
        EXPECT_EQ(fire->GetZoomY(), c.zoom);
        EXPECT_EQ(fire->GetPower(), c.power);
        EXPECT_EQ(fire->GetLeft(), 7);
        scene.Update();  // the grid is made at the fire's next update
        EXPECT_EQ(fire->Grid().IsEmpty(), c.empty);
    }
    // A new track in a 640-wide film, as the reader makes it before its record.
    TFireFrameList fresh(film);
    EXPECT_EQ(fresh.GetWidthStart(), film.Size().x / 4);
    EXPECT_EQ(fresh.GetHeightEnd(), 30);
    EXPECT_EQ(fresh.GetScaleXStart(), 4.0);
    EXPECT_EQ(fresh.GetPower(), 100);
}

}  // namespace
}  // namespace kavo::test
