// A MIDI tune played by the sequencer on the synthesiser: a flute over strings and a walking bass for
// two and a half seconds, then half a second of rest, with a message line naming it. Repeat is turned on
// while it plays, so it goes round again under the scenes after this one until the demo ends.
#include "platform/text_encoding.h"
#include "script/vocabulary.h"
#include "tests/support/demo/demo_scenes.h"
#include "tests/support/smf_writer.h"

namespace kavo::test {

void DemoMidi(DemoBuilder& demo) {
    TSmfTrack melody, strings, bass;
    melody.Program(0, 0, 73).Control(0, 0, 7, 110);
    for (int key : {72, 76, 79, 84, 83, 79, 76, 77, 74, 71})
        melody.NoteOn(0, 0, key, 100).NoteOn(48, 0, key, 0);
    strings.Program(0, 1, 48).Control(0, 1, 7, 70);
    for (int root : {60, 65, 67}) {
        for (int step : {0, 4, 7}) strings.NoteOn(0, 1, root + step, 70);
        strings.NoteOn(160, 1, root, 0).NoteOn(0, 1, root + 4, 0).NoteOn(0, 1, root + 7, 0);
    }
    bass.Program(0, 2, 32);
    for (int key : {36, 40, 41, 45, 43, 47})
        bass.NoteOn(0, 2, key, 90).NoteOn(80, 2, key, 0);
    demo.files["tune.mid"] = WriteSmf(96, {melody.End(96), strings.End(), bass.End()});

    PageWriter& page = demo.page;
    page.Component(CommandCode::MesNew,
                   {{PR_NAME, Value(Text("midiLine"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_LEFT, Value(Int(20))},
                    {PR_TOP, Value(Int(456))},
                    {PR_WIDTH, Value(Int(600))},
                    {PR_HEIGHT, Value(Int(24))},
                    {PR_FONTHEIGHT, Value(Int(16))},
                    {PR_FONTCOLOR, Value(Int(0xFFFFFF))},
                    {PR_TEXTDELAY, Value(Int(16))},
                    {PR_PRIORITY, Value(Int(200))},
                    {PR_VISIBLE, True()},
                    {PR_TEXT, Value(Text(platform::Utf8ToCp932("♪ MIDI：tune.mid")))}},
                   Step());
    page.Component(CommandCode::Sound,
                   {{PR_NAME, Value(Text("tune"))}, {PR_SOURCE, Value(Text("tune.mid"))}, {PR_VOLUME, Value(Int(1000))}},
                   Step());
    page.Wait(None(), Value(Int(600)), None(), Base());
    page.SetProp(Value(Text("tune")), Value(Int(PR_REPEAT)), True(), Step());
    page.Wait(None(), Value(Int(500)), None(), Base());
}

}  // namespace kavo::test
