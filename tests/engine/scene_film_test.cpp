// Films on the real scene with the media library in this process: the sound track's rules (repeat,
// volumes, the position kept within 3,000 ms, the pauses, chains), and a script's cinema whose film moves
// and turns a picture, changes a box's colour, shows a Japanese label, fades between the screens and
// plays a sound, read back from the screen surface and the samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "components/film_manager.h"
#include "components/kavo_cinema.h"
#include "components/kavo_sound.h"
#include "components/sound_frame_list.h"
#include "media/media_item.h"
#include "tests/engine/scene_media_fixture.h"
#include "tests/support/film_writer.h"
#include "tests/support/vesk_writer.h"
#include "tests/support/wav_writer.h"

namespace kavo::test {
namespace {

FilmTrack SoundTrack(int32_t start, int32_t length, const SoundRecord& record, int version = 108) {
    return TrackOf(TCustomFrameList::kSound, start, length, SoundRecordBytes(record, version));
}

class SceneFilmTest : public SceneMediaTest {
protected:
    SceneFilmTest() {
        // Ten seconds of a tone.
        dir.Write("tone.wav", WriteWav16(2, 44100, Tone16(10.0, 441)));
        PageWriter idle;
        idle.Wait(None(), Value(Int(100000)));
        SceneScriptTest::Play(idle);
    }
    ~SceneFilmTest() override {
        // The film's sounds go before the scene.
        film.reset();
    }

    // A film of the tracks, loaded on the main scene.
    TFilmManager& Load(std::vector<FilmTrack> tracks, int32_t loopStart = 0,
                       const std::string& version = "108") {
        FilmFile file;
        file.version = version;
        file.width = 64;
        file.height = 48;
        file.loopStart = loopStart;
        file.tracks = std::move(tracks);
        dir.Write("f.kmt", FilmFileBytes(file));
        film = std::make_unique<TFilmManager>();
        film->SetScene(Bases);
        film->LoadFromFile("f.kmt");
        film->Start();
        return *film;
    }
    TKavoSound* SoundOf(int track) const {
        return dynamic_cast<TKavoSound*>(film->GetTrack(track)->GetComponent());
    }
    int SoundCount() const {
        int count = 0;
        for (int i = 0; i < Bases->GetObjectCount(); ++i)
            count += dynamic_cast<TKavoSound*>(Bases->GetObjectAt(i)) != nullptr ? 1 : 0;
        return count;
    }

    std::unique_ptr<TFilmManager> film;
};

TEST_F(SceneFilmTest, RepeatAndVolumes) {
    SoundRecord tone;
    tone.fileName = "tone.wav";
    struct Case {
        int32_t length, filmLength, loopStart;
        bool repeat;
    };
    // 700 ticks are 11,666 ms of a 10,000 ms sound; 600 ticks exactly 10,000 ms.
    for (const Case c : {Case{700, 700, 0, true}, Case{600, 600, 0, false}, Case{600, 600, 30, true},
                         Case{600, 900, 30, false}}) {
        SCOPED_TRACE(c.length);
        std::vector<FilmTrack> tracks = {SoundTrack(0, c.length, tone)};
        if (c.filmLength > c.length) tracks.push_back(SoundTrack(0, c.filmLength, tone));
        Load(tracks, c.loopStart);
        ASSERT_NE(SoundOf(0), nullptr);
        EXPECT_EQ(SoundOf(0)->GetRepeat(), c.repeat);
        EXPECT_TRUE(SoundOf(0)->GetPaused()) << "made paused";
        EXPECT_EQ(SoundOf(0)->GetSource(), "tone.wav");
    }
    struct Volume {
        std::string version;
        int32_t stored[2], read[2];
        int32_t filmVolume, sound;
    };
    for (const Volume& v :
         {Volume{"107", {-10000, 0}, {0, 1000}, 1000, 0}, Volume{"107", {-5000, -1}, {500, 1000}, 500, 250},
          Volume{"108", {250, 750}, {250, 750}, 500, 125}}) {
        SCOPED_TRACE(v.version + " " + std::to_string(v.stored[0]));
        SoundRecord record = tone;
        record.volumeStart = v.stored[0];
        record.volumeEnd = v.stored[1];
        FilmFile file;
        file.version = v.version;
        file.tracks = {SoundTrack(0, 100, record, std::stoi(v.version))};
        dir.Write("v.kmt", FilmFileBytes(file));
        film = std::make_unique<TFilmManager>();
        film->SetScene(Bases);
        film->Volume = v.filmVolume;
        film->LoadFromFile("v.kmt");
        film->Start();
        EXPECT_EQ(film->GetTrack(0)->GetVolumeStart(), v.read[0]);
        EXPECT_EQ(film->GetTrack(0)->GetVolumeEnd(), v.read[1]);
        EXPECT_EQ(SoundOf(0)->GetVolume(), v.sound);
    }
}

// The sound plays from the start on its first active tick, is moved once it is 3,000 ms off the film's
// position, pauses at the film's last tick, when time goes back and when the film stops playing.
TEST_F(SceneFilmTest, PositionAndPauses) {
    SoundRecord tone;
    tone.fileName = "tone.wav";
    TFilmManager& f = Load({SoundTrack(0, 600, tone)});
    TKavoSound* sound = SoundOf(0);
    ASSERT_NE(sound, nullptr);
    f.ApplyAt(0);
    EXPECT_FALSE(sound->GetPaused());
    ASSERT_NE(sound->Item(), nullptr);
    EXPECT_EQ(sound->GetIndex(), 0);
    f.ApplyAt(179);
    EXPECT_EQ(sound->GetIndex(), 0) << "2,983 ms off: left alone";
    f.ApplyAt(180);
    EXPECT_EQ(sound->GetIndex(), 3000) << "3,000 ms off: moved";
    f.ApplyAt(599);
    EXPECT_TRUE(sound->GetPaused()) << "the film's last tick is outside every sound track";
    f.ApplyAt(300);
    EXPECT_FALSE(sound->GetPaused()) << "back in the span: played from the start";
    EXPECT_EQ(sound->GetIndex(), 0);
    f.ApplyAt(480);
    EXPECT_EQ(sound->GetIndex(), 8000);
    f.ApplyAt(470);
    EXPECT_EQ(sound->GetIndex(), 0) << "time went back: paused, and played again from the start";
    EXPECT_FALSE(sound->GetPaused());
    f.SetPlaying(false);
    EXPECT_TRUE(sound->GetPaused());
    f.ApplyAt(102);
    EXPECT_TRUE(sound->GetPaused());
    f.SetPlaying(true);
    f.SetPaused(true);
    EXPECT_TRUE(f.GetTrack(0)->GetPaused());
}

// Ten hours into a film the position (tick - start) x 1000 div 60 is past 32 bits: it stays positive.
TEST_F(SceneFilmTest, PositionsOfLongFilms) {
    SoundRecord tone;
    tone.fileName = "tone.wav";
    TFilmManager& f = Load({SoundTrack(0, INT32_MAX, tone)});
    TKavoSound* sound = SoundOf(0);
    ASSERT_NE(sound, nullptr);
    f.ApplyAt(0);
    f.ApplyAt(2200000);
    EXPECT_GT(sound->GetIndex(), 0) << "as 32 bits it seeks to a negative position";
    EXPECT_FALSE(sound->GetPaused());
}

// Two linked sound tracks share one sound, and the position counts from the first track's start; a
// sound track linked to another kind starts a chain of its own.
TEST_F(SceneFilmTest, Chains) {
    SoundRecord first, second, alone;
    first.fileName = "tone.wav";
    first.volumeEnd = 500;
    second.fileName = "other.wav";
    second.volumeStart = 1000;
    second.volumeEnd = 200;
    alone.fileName = "tone.wav";
    FilmTrack a = SoundTrack(10, 300, first), b = SoundTrack(0, 300, second), c = SoundTrack(0, 50, alone);
    b.previous = 0;
    FilmTrack box;
    box.kind = TCustomFrameList::kBox;
    box.start = 0;
    box.length = 5;
    box.extra = BoxRecordBytes(BoxRecord{}, 108);
    c.previous = 3;
    TFilmManager& f = Load({a, b, c, box});
    EXPECT_EQ(SoundCount(), 2) << "one sound per chain";
    EXPECT_EQ(f.GetTrack(1)->GetFileName(), "tone.wav") << "the chain's file";
    EXPECT_EQ(f.GetTrack(1)->GetComponent(), nullptr);
    f.ApplyAt(10);
    TKavoSound* sound = SoundOf(0);
    ASSERT_NE(sound, nullptr);
    f.ApplyAt(310);
    EXPECT_EQ(sound->GetVolume(), 500) << "the second starts at the first's end";
    EXPECT_EQ(sound->GetIndex(), 5000) << "counted from the first track's start";
    EXPECT_FALSE(sound->GetPaused());
    auto& other = dynamic_cast<TSoundFrameList&>(*f.GetTrack(2));
    EXPECT_EQ(other.SoundRoot(), &other) << "a box before it ends the chain";
    EXPECT_EQ(other.GetVolumeStart(), 1000);
    EXPECT_NE(other.GetComponent(), nullptr);
}

}  // namespace
}  // namespace kavo::test

namespace kavo::test {
namespace {

constexpr int32_t kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00;

// The film of the script: a picture moving and turning, a box going from blue to red, a Japanese label,
// then a fade to the other screen, where a green box waits, and a tone all along.
std::string ShowFilm() {
    FilmFile file;
    file.width = 64;
    file.height = 48;
    ImageRecord picture;
    picture.endX = 40;
    picture.startY = picture.endY = 2;
    picture.angleEnd = 90;
    picture.fileName = "red.vsk";
    BoxRecord box;
    box.startX = box.endX = 0;
    box.startY = box.endY = 30;
    box.widthStart = box.widthEnd = 20;
    box.heightStart = box.heightEnd = 10;
    box.colorStart = kBlue;
    box.colorEnd = kRed;
    LabelRecord label;
    label.text = "\x93\xfa\x96\x7b";  // 日本
    label.fontHeight = 12;
    label.image.startX = label.image.endX = 34;
    label.image.startY = label.image.endY = 30;
    WipeRecord fade;
    BoxRecord waiting;
    waiting.widthStart = waiting.widthEnd = 64;
    waiting.heightStart = waiting.heightEnd = 48;
    waiting.colorStart = waiting.colorEnd = kGreen;
    FilmTrack other = TrackOf(TCustomFrameList::kBox, 30, 90, BoxRecordBytes(waiting, 108));
    other.otherScreen = true;
    SoundRecord tone;
    tone.fileName = "tone.wav";
    file.tracks = {TrackOf(TCustomFrameList::kImage, 0, 60, ImageRecordBytes(picture, 108)),
                   TrackOf(TCustomFrameList::kBox, 0, 60, BoxRecordBytes(box, 108)),
                   TrackOf(TCustomFrameList::kLabel, 0, 60, LabelRecordBytes(label, 108)),
                   TrackOf(TCustomFrameList::kWipe, 60, 30, WipeRecordBytes(fade, 108)),
                   other,
                   TrackOf(TCustomFrameList::kSound, 0, 120, SoundRecordBytes(tone, 108))};
    return FilmFileBytes(file);
}

class SceneFilmShowTest : public SceneMediaTest {
protected:
    SceneFilmShowTest() : SceneFilmShowTest(ShowFilm()) {}
    // A script's cinema plays the film; it starts at the first frame.
    explicit SceneFilmShowTest(const std::string& film) {
        dir.Write("tone.wav", WriteWav16(2, 44100, Tone16(4.0, 441)));
        dir.Write("red.vsk", WriteVeskPicture(8, 8, [](int32_t, int32_t) { return 0xFF0000u; }));
        dir.Write("show.kmt", film);
        PageWriter start;
        start
            .Component(CommandCode::Cinema,
                       {{PR_NAME, Value(Text("show"))},
                        {PR_PARENT, Value(Text(""))},
                        {PR_SOURCE, Value(Text("show.kmt"))},
                        {PR_VOLUME, Value(Int(1000))}},
                       Base().RunThrough())
            .Wait(None(), Value(Int(100000)));
        SceneScriptTest::Play(start);
    }
    TKavoCinema* Cinema() const { return dynamic_cast<TKavoCinema*>(Bases->FindComponent("show")); }
    // Frames until the film stands at the tick or beyond; the samples mixed meanwhile.
    std::vector<int16_t> PlayTo(int32_t tick) {
        std::vector<int16_t> out;
        while (Cinema()->GetIndex() < tick) {
            const auto block = Play(1);
            out.insert(out.end(), block.begin(), block.end());
        }
        return out;
    }
    template <typename F>
    bool AnyPixel(int32_t left, int32_t top, int32_t right, int32_t bottom, F matches) const {
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x)
                if (matches(Pixel(x, y))) return true;
        return false;
    }
};

TEST_F(SceneFilmShowTest, AScriptsFilmMovesTurnsFadesAndSounds) {
    Play(1);
    ASSERT_NE(Cinema(), nullptr);
    auto out = PlayTo(30);
    const int32_t tick = Cinema()->GetIndex();
    ASSERT_LT(tick, 60);
    TFilmManager& film = *Cinema()->Film();
    // The picture: 40 pixels over the span's 59 steps, a quarter turn (64) over its 60.
    TKavoObject* picture = film.GetTrack(0)->GetComponent();
    ASSERT_NE(picture, nullptr);
    const int32_t x = 40 * tick / 59;
    EXPECT_EQ(picture->GetLeft(), x);
    EXPECT_EQ(picture->GetAngle(), static_cast<int32_t>(std::nearbyint(256.0 * 90 * tick / 60 / 360)));
    const uint32_t red = Native(kRed);
    EXPECT_TRUE(AnyPixel(std::max(0, x - 6), 0, x + 14, 16, [&](uint32_t p) { return p == red; }))
        << "the turned picture";
    // The box: each byte on its way from blue to red.
    const int32_t toRed = 255 * tick / 59, fromBlue = 255 + (0 - 255) * tick / 59;
    EXPECT_EQ(Pixel(5, 35), Native(fromBlue << 16 | toRed));
    // The label: white glyphs right of the box.
    EXPECT_TRUE(AnyPixel(34, 30, 64, 44, [](uint32_t p) { return (p & 0xF0F0F0) == 0xF0F0F0; }));
    // The tone at full volume, the sound near the film's position.
    EXPECT_NEAR(LastPeak(out), kFullPeak, 800);
    auto* sound = dynamic_cast<TKavoSound*>(film.GetTrack(5)->GetComponent());
    ASSERT_NE(sound, nullptr);
    EXPECT_NEAR(sound->GetIndex(), tick * 1000 / 60, 3000);

    // Mid-fade: between the empty first screen and the green one.
    PlayTo(75);
    ASSERT_LT(Cinema()->GetIndex(), 90);
    const uint32_t mid = Pixel(50, 5);
    EXPECT_GT(mid >> 8 & 0xFF, 0x20u);
    EXPECT_LT(mid >> 8 & 0xFF, 0xE0u);
    EXPECT_EQ(film.GetTrack(0)->GetComponent(), nullptr) << "the picture's span is over";
    PlayTo(95);
    EXPECT_EQ(Pixel(50, 5), Native(kGreen));
    // At the film's end the sound pauses.
    out = PlayTo(119);
    Play(3);
    out = Play(3);
    EXPECT_LT(LastPeak(out), 50);
}

}  // namespace
}  // namespace kavo::test

namespace kavo::test {
namespace {

constexpr int32_t kYellow = 0x00FFFF;

// One film of every track kind, played by a script's cinema in a scene of its own: a picture, a caption,
// a box, a tile, snow, a fire and a tone on the first screen, then a fade to a green box on the other.
std::string EveryKindFilm() {
    ImageRecord picture;
    picture.startX = picture.endX = 2;
    picture.startY = picture.endY = 2;
    picture.fileName = "red.vsk";
    LabelRecord label;
    label.text = "ab";
    label.image.startX = label.image.endX = 2;
    label.image.startY = label.image.endY = 14;
    BoxRecord box;
    box.startY = box.endY = 32;
    box.widthStart = box.widthEnd = 20;
    box.heightStart = box.heightEnd = 10;
    box.colorStart = box.colorEnd = kBlue;
    TileRecord tile;
    tile.image.fileName = "cell.vsk";
    tile.image.startX = tile.image.endX = 24;
    tile.image.startY = tile.image.endY = 2;
    tile.widthStart = tile.widthEnd = 16;
    tile.heightStart = tile.heightEnd = 12;
    tile.scrollXEnd = 40;
    ParticleRecord snow;
    snow.source = "flake.vsk";
    snow.partMotion = PM_SNOW;
    snow.intervalStart = snow.intervalEnd = 30;
    snow.emitRangeXStart = snow.emitRangeXEnd = 16;
    snow.paramStart[0] = snow.paramEnd[0] = 2;
    snow.startX = snow.endX = 44;
    snow.widthStart = snow.widthEnd = 20;
    snow.heightStart = snow.heightEnd = 28;
    FireRecord fire;
    fire.startX = fire.endX = 24;
    fire.startY = fire.endY = 30;
    fire.widthStart = fire.widthEnd = 16;
    fire.heightStart = fire.heightEnd = 15;
    fire.scaleXStart = fire.scaleXEnd = fire.scaleYStart = fire.scaleYEnd = 1.0;
    fire.power = 255;
    SoundRecord tone;
    tone.fileName = "tone.wav";
    BoxRecord waiting;
    waiting.widthStart = waiting.widthEnd = 64;
    waiting.heightStart = waiting.heightEnd = 48;
    waiting.colorStart = waiting.colorEnd = kGreen;
    FilmTrack other = TrackOf(TCustomFrameList::kBox, 60, 60, BoxRecordBytes(waiting, 108));
    other.otherScreen = true;
    FilmFile file;
    file.width = 64;
    file.height = 48;
    file.tracks = {TrackOf(TCustomFrameList::kImage, 0, 120, ImageRecordBytes(picture, 108)),
                   TrackOf(TCustomFrameList::kLabel, 0, 120, LabelRecordBytes(label, 108)),
                   TrackOf(TCustomFrameList::kBox, 0, 120, BoxRecordBytes(box, 108)),
                   TrackOf(TCustomFrameList::kTile, 0, 120, TileRecordBytes(tile, 108)),
                   TrackOf(TCustomFrameList::kParticle, 0, 120, ParticleRecordBytes(snow)),
                   TrackOf(TCustomFrameList::kFire, 0, 120, FireRecordBytes(fire)),
                   TrackOf(TCustomFrameList::kSound, 0, 120, SoundRecordBytes(tone, 108)),
                   TrackOf(TCustomFrameList::kWipe, 60, 20, WipeRecordBytes(WipeRecord{}, 108)),
                   other};
    return FilmFileBytes(file);
}

class SceneFilmEveryKindTest : public SceneFilmShowTest {
protected:
    SceneFilmEveryKindTest() : SceneFilmShowTest(EveryKindFilm()) {
        dir.Write("cell.vsk", WriteVeskPicture(4, 4, [](int32_t, int32_t) { return 0xFFFF00u; }));
        dir.Write("flake.vsk", WriteVeskPicture(2, 2, [](int32_t, int32_t) { return 0xFFFFFFu; }));
    }
    int Count(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t pixel) const {
        int count = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x)
                count += Pixel(x, y) == pixel;
        return count;
    }
};

TEST_F(SceneFilmEveryKindTest, EveryTrackKindPlaysInTheCinemasOwnScene) {
    Play(1);
    ASSERT_NE(Cinema(), nullptr);
    ASSERT_NE(Cinema()->Film(), nullptr);
    TFilmManager& film = *Cinema()->Film();
    EXPECT_EQ(film.Scene(), &Cinema()->OwnScene()) << "a transition track asks for a scene of its own";
    auto out = PlayTo(40);
    ASSERT_LT(Cinema()->GetIndex(), 60);
    // The kinds that show made their components in the cinema's scene; the sound lives in the global one.
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        TKavoObject* component = film.GetTrack(i)->GetComponent();
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(component->GetOwner(), i == 6 ? static_cast<TKavoScene*>(Bases) : &Cinema()->OwnScene());
    }
    const uint32_t background = Pixel(63, 47);
    EXPECT_EQ(Count(2, 2, 10, 10, Native(kRed)), 64) << "the picture";
    EXPECT_GT(22 * 14 - Count(2, 14, 24, 28, background), 5) << "the caption";
    EXPECT_EQ(Count(0, 32, 20, 42, Native(kBlue)), 200) << "the box";
    EXPECT_EQ(Count(24, 2, 40, 14, Native(kYellow)), 16 * 12) << "the tile";
    EXPECT_EQ(Count(40, 2, 44, 14, Native(kYellow)), 0);
    EXPECT_GT(Count(44, 0, 64, 28, Native(0xFFFFFF)), 4) << "the snow";
    EXPECT_GT(16 * 15 - Count(24, 30, 40, 45, background), 20) << "the fire";
    EXPECT_EQ(Count(40, 30, 64, 48, background), 24 * 18) << "nothing beside it";
    EXPECT_NEAR(LastPeak(out), kFullPeak, 800) << "the tone";

    PlayTo(90);
    EXPECT_EQ(Pixel(50, 5), Native(kGreen)) << "the fade to the other screen";
    EXPECT_EQ(Pixel(5, 5), Native(kGreen));
}

}  // namespace
}  // namespace kavo::test
