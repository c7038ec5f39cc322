// Four quick turns of the screen, each onto a panel of its own colour laid out on the screen not shown:
// a clock hand, a mask fade over a grey ramp (its white end first), a ripple and a crack. The panels
// are removed at the end.
#include <string>

#include "script/vocabulary.h"
#include "tests/support/demo/demo_scenes.h"
#include "tests/support/vesk_writer.h"

namespace kavo::test {

void DemoWipes(DemoBuilder& demo) {
    PageWriter& page = demo.page;
    demo.files["wipe_ramp.vsk"] = WriteVeskGreyRamp(64, 8);
    struct Turn {
        int32_t type;
        int32_t colour;
        const char* mask;
    };
    const Turn turns[] = {{WP_CLOCKHAND, 0x40A060, ""},
                          {WP_MASKFADE, 0xA05030, "wipe_ramp.vsk"},
                          {WP_RIPPLE, 0x3070C0, ""},
                          {WP_CRACK, 0x806040, ""}};
    int i = 0;
    for (const Turn& turn : turns) {
        const std::string name = "wipe" + std::to_string(i++);
        page.Component(CommandCode::BoxNew,
                       {{PR_NAME, Value(Text(name))},
                        {PR_PARENT, Value(Text("\x01"))},
                        {PR_LEFT, Value(Int(0))},
                        {PR_TOP, Value(Int(0))},
                        {PR_WIDTH, Value(Int(640))},
                        {PR_HEIGHT, Value(Int(480))},
                        {PR_COLOR, Value(Int(turn.colour))},
                        {PR_PRIORITY, Value(Int(50 + i))},
                        {PR_VISIBLE, True()}},
                       Step());
        page.Component(CommandCode::BoxNew,
                       {{PR_NAME, Value(Text(name + "bar"))},
                        {PR_PARENT, Value(Text("\x01"))},
                        {PR_LEFT, Value(Int(80))},
                        {PR_TOP, Value(Int(200))},
                        {PR_WIDTH, Value(Int(480))},
                        {PR_HEIGHT, Value(Int(80))},
                        {PR_COLOR, Value(Int(turn.colour ^ 0xFFFFFF))},
                        {PR_PRIORITY, Value(Int(60 + i))},
                        {PR_VISIBLE, True()}},
                       Step());
        FlipRecord flip;
        flip.transitionType = Value(Int(turn.type));
        flip.duration = Value(Int(600));
        if (*turn.mask) flip.maskFile = Value(Text(turn.mask));
        page.Flip(flip, Step());
    }
    // The panels go again, so the scenes after find their screens as they left them.
    for (int j = 0; j < i; ++j) {
        page.ObjDel(Value(Text("wipe" + std::to_string(j))), Step());
        page.ObjDel(Value(Text("wipe" + std::to_string(j) + "bar")), Step());
    }
}

}  // namespace kavo::test
