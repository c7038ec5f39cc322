// Snow over the whole screen from ParticleNew (run ahead so that the screen starts full), over a cinema
// whose film burns a fire and raises a twister of orange sparks out of it (a fire track and a particle
// track); both deleted after 1.3 seconds.
#include <algorithm>
#include <cmath>

#include "components/frame_list.h"
#include "script/vocabulary.h"
#include "tests/support/demo/demo_scenes.h"
#include "tests/support/film_writer.h"
#include "tests/support/vesk_writer.h"

namespace kavo::test {
namespace {

// A round dot of the colour on black, which is the key.
std::string Dot(int32_t size, uint32_t colour) {
    VeskLayerSpec layer;
    layer.transparentColor = 0;
    const double r = size / 2.0;
    layer.pixels = PackPixels(size, size, 24, [&](int32_t x, int32_t y) -> uint32_t {
        const double d = std::hypot(x + 0.5 - r, y + 0.5 - r);
        if (d > r) return 0;
        // Brighter in the middle.
        const double k = 1.0 - 0.3 * d / r;
        const auto scale = [&](uint32_t c) { return std::max<uint32_t>(1, static_cast<uint32_t>(c * k)); };
        return scale(colour >> 16 & 0xFF) << 16 | scale(colour >> 8 & 0xFF) << 8 | scale(colour & 0xFF);
    });
    VeskFrameSpec frame;
    frame.width = size;
    frame.height = size;
    frame.layers.push_back(layer);
    VeskFileSpec file;
    file.frames.push_back(frame);
    return WriteVesk(file);
}

}  // namespace

void DemoParticles(DemoBuilder& demo) {
    demo.files["flake.vsk"] = Dot(9, 0xFFFFFF);
    demo.files["spark.vsk"] = Dot(12, 0xFF9A30);

    PageWriter& page = demo.page;
    page.Component(CommandCode::ParticleNew,
                   {{PR_NAME, Value(Text("demo_snow"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_SOURCE, Value(Text("flake.vsk"))},
                    {PR_WIDTH, Value(Int(640))},
                    {PR_HEIGHT, Value(Int(480))},
                    {PR_PRIORITY, Value(Int(60))},
                    {PR_PARTMOTION, Value(Int(PM_SNOW))},
                    {PR_PARAM1, Value(Real(2.2))},
                    {PR_PARAM2, Value(Real(6))},
                    {PR_PARAM3, Value(Real(20))},
                    {PR_ALPHA, Value(Int(210))},
                    {PR_INDEX, Value(Int(3500))},
                    {PR_APPEARX, Compiled("Random(640)")},
                    {PR_APPEARY, Value(Int(-6))},
                    {PR_DELAY, Value(Int(14))}},
                   Step());
    // A film in a cinema: a fire at its foot and a twister of sparks rising out of it, from a fire track
    // and a particle track.
    FireRecord fire;
    fire.startX = fire.endX = 0;
    fire.startY = fire.endY = 180;
    fire.widthStart = fire.widthEnd = 60;
    fire.heightStart = fire.heightEnd = 30;
    fire.power = 200;
    ParticleRecord sparks;
    sparks.source = "spark.vsk";
    sparks.partMotion = PM_TWISTER;
    sparks.intervalStart = sparks.intervalEnd = 18;
    sparks.emitXStart = sparks.emitXEnd = 116;
    sparks.emitYStart = sparks.emitYEnd = 250;
    sparks.emitRangeXStart = sparks.emitRangeXEnd = 9;
    sparks.paramStart[0] = sparks.paramEnd[0] = 5;
    sparks.paramStart[1] = 160;
    sparks.paramEnd[1] = 220;
    sparks.paramStart[2] = sparks.paramEnd[2] = 0.12;
    sparks.widthStart = sparks.widthEnd = 240;
    sparks.heightStart = sparks.heightEnd = 300;
    sparks.alphaStart = sparks.alphaEnd = 256 + 200;
    FilmFile film;
    film.width = 240;
    film.height = 300;
    film.backColor = 0x100804;
    FilmTrack flames, twister;
    flames.kind = TCustomFrameList::kFire;
    flames.length = 120;
    flames.extra = FireRecordBytes(fire);
    twister.kind = TCustomFrameList::kParticle;
    twister.length = 120;
    twister.priority = 1;
    twister.extra = ParticleRecordBytes(sparks);
    film.tracks = {flames, twister};
    demo.files["demo_fire_film.kmt"] = FilmFileBytes(film);
    page.Component(CommandCode::Cinema,
                   {{PR_NAME, Value(Text("demo_twister"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_SOURCE, Value(Text("demo_fire_film.kmt"))},
                    {PR_LEFT, Value(Int(200))},
                    {PR_TOP, Value(Int(170))},
                    {PR_PRIORITY, Value(Int(59))},
                    {PR_VISIBLE, True()}},
                   Step());
    page.Wait(None(), Value(Int(900)));
    page.ObjDel(Value(Text("demo_snow")), Step());
    page.ObjDel(Value(Text("demo_twister")), Step());
}

}  // namespace kavo::test
