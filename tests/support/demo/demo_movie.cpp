// Last, a movie of two seconds plays in the middle, laid over the panel: a white bar runs across a
// teal and then an amber picture, with a tone; a Windows Media chord fades in beside it, after a bell
// stored as MS-ADPCM WAV.
#include <cmath>
#include <vector>

#include "script/vocabulary.h"
#include "tests/support/av_writer.h"
#include "tests/support/demo/demo_scenes.h"

namespace kavo::test {

void DemoMovie(DemoBuilder& demo) {
    ClipDesc clip;
    clip.width = 160;
    clip.height = 120;
    clip.fps = 25;
    clip.colours = {0x1E8C8C, 0xE0A030};
    clip.toneHz = 330;
    clip.amplitude = 0.15;
    clip.movingBar = true;
    demo.files["movie.avi"] = WriteClip(clip);
    // A major chord of two seconds.
    std::vector<float> chord(2 * 44100 * 2);
    for (size_t i = 0; i < chord.size() / 2; ++i) {
        const double t = static_cast<double>(i) / 44100;
        const double v = 0.1 * (std::sin(2 * M_PI * 440 * t) + std::sin(2 * M_PI * 554.37 * t) +
                                std::sin(2 * M_PI * 659.26 * t));
        chord[2 * i] = chord[2 * i + 1] = static_cast<float>(v);
    }
    demo.files["chord.wma"] = WriteWma(2, 44100, chord);
    demo.files["bell.wav"] = WriteEncodedWavTone(WavEncoding::MsAdpcm, 1, 22050, 0.5, 880, 0.3);

    PageWriter& page = demo.page;
    page.Component(CommandCode::Movie,
                   {{PR_NAME, Value(Text("movie"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_SOURCE, Value(Text("movie.avi"))},
                    {PR_LEFT, Value(Int(240))},
                    {PR_TOP, Value(Int(180))},
                    {PR_PRIORITY, Value(Int(100))},
                    {PR_VISIBLE, True()}},
                   Step());
    page.Component(
        CommandCode::Sound,
        {{PR_NAME, Value(Text("bell"))}, {PR_SOURCE, Value(Text("bell.wav"))}, {PR_VOLUME, Value(Int(800))}},
        Step());
    page.Component(CommandCode::Sound,
                   {{PR_NAME, Value(Text("chord"))},
                    {PR_SOURCE, Value(Text("chord.wma"))},
                    {PR_VOLUME, Value(Int(900))},
                    {PR_DELAY, Value(Int(800))}},
                   Step());
    page.Wait(None(), Value(Int(1300)), None(), Base());
}

}  // namespace kavo::test
