// After the wipes, a short film in a cinema across the top of the screen: a picture crosses it turning
// a half turn, a box goes from blue to red beneath a Japanese caption, a chime sounds, and the film fades
// to its other screen, where a green panel waits. 1.5 seconds.
#include <cmath>
#include <vector>

#include "components/frame_list.h"
#include "script/vocabulary.h"
#include "tests/support/demo/demo_scenes.h"
#include "tests/support/film_writer.h"
#include "tests/support/vesk_writer.h"
#include "tests/support/wav_writer.h"

namespace kavo::test {
namespace {

// A star of five points in yellow; outside it the picture is transparent.
std::string Star() {
    // The edge is the polar curve r = 13 + 9·cos(5θ), so the radius swings between 4 and 22 five
    // times round. The centre 23.5 is the middle of columns 0 to 47, and the longest point still
    // ends inside the picture at 45.5.
    auto inside = [](int32_t x, int32_t y) {
        const double dx = x - 23.5, dy = y - 23.5;
        return std::hypot(dx, dy) < 13 + 9 * std::cos(5 * std::atan2(dy, dx));
    };
    // One byte for each pixel, row by row, 48 × 48 = 2304 in all. Using the same test as the
    // colours below keeps the opaque area and the yellow area identical.
    std::string alpha;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 48; ++x)
            alpha += static_cast<char>(inside(x, y) ? 0xFF : 0);
    return WriteVeskPicture(
        48, 48, [&](int32_t x, int32_t y) { return inside(x, y) ? 0xFFD040u : 0u; }, alpha);
}

// Two notes of a soft chime, 0.6 s.
std::string Chime() {
    constexpr int kRate = 22050;
    std::vector<int16_t> samples;
    for (int i = 0; i < kRate * 6 / 10; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The second note starts at 0.25 s, where 880 Hz has run 220 whole cycles and 1320 Hz
        // would have run 330. Both sines are near zero there, so the pitch changes without a jump
        // in phase although t is not reset; only the fade starts afresh.
        const double f = t < 0.25 ? 880.0 : 1320.0;
        const double fade = std::exp(-4.0 * (t < 0.25 ? t : t - 0.25));
        const auto s = static_cast<int16_t>(std::lround(6000 * fade * std::sin(2 * M_PI * f * t)));
        // The samples are interleaved, left then right, so the same value goes in twice to match
        // the two channels given to WriteWav16.
        samples.push_back(s);
        samples.push_back(s);
    }
    return WriteWav16(2, kRate, samples);
}

}  // namespace

void DemoFilm(DemoBuilder& demo) {
    demo.files["film_star.vsk"] = Star();
    demo.files["film_chime.wav"] = Chime();

    ImageRecord star;
    // Half of the star's 48 pixels, so the origin lies at the picture's middle.
    star.originX = star.originY = 24;
    star.startX = 40;
    star.endX = 560;
    star.startY = star.endY = 44;
    star.moveModeX = 2;
    star.angleEnd = 180;
    star.alphaStart = 60;
    star.alphaEnd = 255;
    star.fileName = "film_star.vsk";
    BoxRecord box;
    box.startX = box.endX = 20;
    box.startY = box.endY = 86;
    box.widthStart = 40;
    box.widthEnd = 220;
    box.heightStart = box.heightEnd = 48;
    // Box colours hold blue in the high byte and red in the low one: 0xC04010 is mostly blue,
    // 0x1020E0 mostly red. The star's 0xFFD040 above is the other way round, red first.
    box.colorStart = 0xC04010;
    box.colorEnd = 0x1020E0;
    box.borderWidthStart = box.borderWidthEnd = 2;
    box.borderColorStart = box.borderColorEnd = 0xFFFFFF;
    LabelRecord caption;
    // Already CP932 bytes, written as escapes so that the source file's own encoding cannot change
    // them.
    caption.text = "\x89\x66\x89\xe6\x82\xcc\x88\xea\x8f\xea\x96\xca";  // 映画の一場面
    caption.fontHeight = 24;
    caption.antialias = true;
    caption.fontColor = 0xFFFFFF;
    caption.image.startX = caption.image.endX = 280;
    caption.image.startY = 112;
    caption.image.endY = 96;
    caption.image.moveModeY = 2;
    BoxRecord panel;
    // The same size as the film set below; change the two together, or the panel no longer matches
    // the screen it fills.
    panel.widthStart = panel.widthEnd = 600;
    panel.heightStart = panel.heightEnd = 150;
    panel.colorStart = panel.colorEnd = 0x306020;
    LabelRecord after;
    after.text = "\x82\xa8\x82\xed\x82\xe8";  // おわり
    after.fontHeight = 28;
    after.antialias = true;
    after.image.startX = after.image.endX = 258;
    after.image.startY = after.image.endY = 60;
    WipeRecord fade;
    SoundRecord chime;
    chime.fileName = "film_chime.wav";

    FilmFile film;
    film.width = 600;
    film.height = 150;
    film.backColor = 0x201008;
    // The numbers are start and length, so this runs from 36 to 90. It is in place before the
    // wipe, which runs from 60 to 84, ending together with the box, caption and star.
    FilmTrack waiting = TrackOf(TCustomFrameList::kBox, 36, 54, BoxRecordBytes(panel, 108));
    waiting.otherScreen = true;
    FilmTrack end = TrackOf(TCustomFrameList::kLabel, 36, 54, LabelRecordBytes(after, 108));
    end.otherScreen = true;
    // Puts the closing text above the panel, which shares its screen and its time span.
    end.priority = 1;
    FilmTrack starTrack = TrackOf(TCustomFrameList::kImage, 0, 84, ImageRecordBytes(star, 108));
    // Above the caption's 1, so the star passes in front of both the caption and the box.
    starTrack.priority = 2;
    FilmTrack captionTrack = TrackOf(TCustomFrameList::kLabel, 0, 84, LabelRecordBytes(caption, 108));
    captionTrack.priority = 1;
    film.tracks = {
        TrackOf(TCustomFrameList::kBox, 0, 84, BoxRecordBytes(box, 108)),      captionTrack, starTrack,
        TrackOf(TCustomFrameList::kWipe, 60, 24, WipeRecordBytes(fade, 108)),  waiting,      end,
        TrackOf(TCustomFrameList::kSound, 0, 36, SoundRecordBytes(chime, 108))};
    // The name must equal the cinema's PR_SOURCE below, just as the star and chime names must
    // equal those in their records.
    demo.files["demo_film.kmt"] = FilmFileBytes(film);

    PageWriter& page = demo.page;
    page.Component(CommandCode::Cinema,
                   {{PR_NAME, Value(Text("demo_film"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_SOURCE, Value(Text("demo_film.kmt"))},
                    {PR_LEFT, Value(Int(20))},
                    {PR_TOP, Value(Int(20))},
                    {PR_VOLUME, Value(Int(1000))},
                    {PR_PRIORITY, Value(Int(10000))},
                    {PR_VISIBLE, True()}},
                   Step());
    // The film needs this time on screen before ObjDel removes the cinema by the name it was given
    // above.
    page.Wait(None(), Value(Int(1000)));
    page.ObjDel(Value(Text("demo_film")), Step());
}

}  // namespace kavo::test
