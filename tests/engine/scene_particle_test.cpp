// A script's ParticleNew snowing a picture onto the screen surface.
#include <gtest/gtest.h>

#include "components/frame_list.h"
#include "components/kavo_particle.h"
#include "script/shared_random.h"
#include "tests/engine/scene_fixture.h"
#include "tests/support/film_writer.h"
#include "tests/support/vesk_writer.h"

namespace kavo::test {
namespace {

const Base RT = Base().RunThrough();

class SceneParticleTest : public SceneScriptTest {
protected:
    SceneParticleTest() : SceneScriptTest(160, 120) {}

    // Pixels of the flake's colour, or any colour but black, in the rows.
    int InkRows(int32_t top, int32_t bottom) const {
        int count = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = 0; x < 160; ++x)
                count += Pixel(x, y) != Native(0);
        return count;
    }
};

// The emitter evaluates the command's appear and delay expressions per particle (the property application
// skips them), and the flakes fall under the emission row, blended by the alpha.
TEST_F(SceneParticleTest, SnowFallsOnTheScreen) {
    VeskFrameSpec frame;
    frame.width = 6;
    frame.height = 6;
    VeskLayerSpec layer;
    layer.pixels = PackPixels(6, 6, 24, [](int, int) { return 0xFFFFFF; });
    frame.layers.push_back(layer);
    VeskFileSpec file;
    file.frames.push_back(frame);
    dir.Write("flake.vsk", WriteVesk(file));

    SeedRandom(3);
    PageWriter start;
    start
        .Component(CommandCode::ParticleNew,
                   {{PR_NAME, Value(Text("snow"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_SOURCE, Value(Text("flake.vsk"))},
                    {PR_WIDTH, Value(Int(160))},
                    {PR_HEIGHT, Value(Int(120))},
                    {PR_PARTMOTION, Value(Int(PM_SNOW))},
                    {PR_PARAM1, Value(Real(2))},
                    {PR_PARAM2, Value(Real(4))},
                    {PR_ALPHA, Value(Int(200))},
                    {PR_APPEARX, Compiled("Random(160)")},
                    {PR_APPEARY, Value(Int(8))},
                    {PR_DELAY, Value(Int(40))}},
                   RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(1);
    auto* snow = dynamic_cast<TKavoParticle*>(Bases->FindComponent("snow"));
    ASSERT_NE(snow, nullptr);
    EXPECT_EQ(snow->GetAlpha(), 200);
    EXPECT_EQ(snow->GetIndex(), 0);
    int peak = 0;
    for (int i = 0; i < 90; ++i) {
        Frames(1);
        peak = std::max(peak, snow->Particles().Count());
    }
    EXPECT_GT(peak, 20);
    EXPECT_LT(peak, TKavoParticle::MaxParticles);
    // Flakes below the emission row, spread across the screen, none brighter than the alpha allows.
    EXPECT_GT(InkRows(40, 120), 200);
    int left = 0, right = 0;
    for (int32_t y = 20; y < 120; ++y) {
        for (int32_t x = 0; x < 80; ++x)
            left += Pixel(x, y) != Native(0);
        for (int32_t x = 80; x < 160; ++x)
            right += Pixel(x, y) != Native(0);
    }
    EXPECT_GT(left, 50);
    EXPECT_GT(right, 50);
    int white = 0;
    for (int32_t y = 0; y < 120; ++y)
        for (int32_t x = 0; x < 160; ++x)
            white += Pixel(x, y) == Native(0xFFFFFF);
    EXPECT_EQ(white, 0) << "blended at 200";
    EXPECT_GT(InkRows(8, 20), 0);
}

// A script's cinema plays a film with a particle track on the left half and a fire track on the right:
// the fire's colours show over its rectangle, the flakes inside theirs and nowhere else.
TEST_F(SceneParticleTest, ACinemasFilmSnowsAndBurns) {
    VeskFrameSpec frame;
    frame.width = frame.height = 4;
    VeskLayerSpec layer;
    layer.pixels = PackPixels(4, 4, 24, [](int, int) { return 0xFFFFFF; });
    frame.layers.push_back(layer);
    VeskFileSpec picture;
    picture.frames.push_back(frame);
    dir.Write("flake.vsk", WriteVesk(picture));
    ParticleRecord snow;
    snow.source = "flake.vsk";
    snow.partMotion = PM_SNOW;
    snow.intervalStart = snow.intervalEnd = 30;
    snow.emitXStart = snow.emitXEnd = 4;
    snow.emitRangeXStart = snow.emitRangeXEnd = 60;
    snow.paramStart[0] = snow.paramEnd[0] = 2;
    snow.startX = snow.endX = 8;
    snow.startY = snow.endY = 10;
    snow.widthStart = snow.widthEnd = 64;
    snow.heightStart = snow.heightEnd = 100;
    FireRecord fire;
    fire.startX = fire.endX = 96;
    fire.startY = fire.endY = 60;
    fire.widthStart = fire.widthEnd = 16;
    fire.heightStart = fire.heightEnd = 15;
    fire.power = 255;
    FilmFile film;
    film.width = 160;
    film.height = 120;
    FilmTrack particles, flames;
    particles.kind = TCustomFrameList::kParticle;
    particles.length = 600;
    particles.extra = ParticleRecordBytes(snow);
    flames.kind = TCustomFrameList::kFire;
    flames.length = 600;
    flames.extra = FireRecordBytes(fire);
    film.tracks = {particles, flames};
    dir.Write("fx.kmt", FilmFileBytes(film));
    SeedRandom(8);
    PageWriter start;
    start
        .Component(
            CommandCode::Cinema,
            {{PR_NAME, Value(Text("fx"))}, {PR_PARENT, Value(Text(""))}, {PR_SOURCE, Value(Text("fx.kmt"))}},
            RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(120);
    int flakes = 0, strays = 0;
    for (int32_t y = 0; y < 120; ++y)
        for (int32_t x = 0; x < 160; ++x) {
            const bool white = Pixel(x, y) == Native(0xFFFFFF);
            const bool inside = x >= 8 && x < 72 && y >= 10 && y < 110;
            const bool burning = x >= 96 && y >= 60;
            flakes += white && inside;
            strays += white && !inside && !burning;
        }
    EXPECT_GT(flakes, 40);
    EXPECT_EQ(strays, 0);
    // The fire: 16 x 15 cells at zoom 4.0 over (96, 60) .. (160, 120), warm colours, nothing left of it.
    int warm = 0;
    for (int32_t y = 60; y < 120; ++y)
        for (int32_t x = 96; x < 160; ++x) {
            const uint32_t native = Pixel(x, y);
            warm += native != Native(0) && native != Native(0xFFFFFF);
        }
    EXPECT_GT(warm, 300);
    for (int32_t y = 0; y < 120; ++y)
        for (int32_t x = 72; x < 96; ++x)
            ASSERT_EQ(Pixel(x, y), Native(0)) << x << ", " << y;
}

}  // namespace
}  // namespace kavo::test
