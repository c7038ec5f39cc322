// A small fire on the closing page, laid out on the screen not shown before it turns over: it burns
// there already (the scene steps every fire), inside a gentle wave that makes its flames sway.
#include "script/vocabulary.h"
#include "tests/support/demo/demo_scenes.h"

namespace kavo::test {

void DemoFire(DemoBuilder& demo) {
    PageWriter& page = demo.page;
    page.Component(CommandCode::WaveNew,
                   {{PR_NAME, Value(Text("firewave"))},
                    {PR_PARENT, Value(Text("\x01"))},
                    {PR_LEFT, Value(Int(440))},
                    {PR_TOP, Value(Int(300))},
                    {PR_WIDTH, Value(Int(180))},
                    {PR_HEIGHT, Value(Int(120))},
                    {PR_AMP, Value(Int(3))},
                    {PR_WAVELEN, Value(Int(60))},
                    {PR_DELAY, Value(Int(1500))},
                    {PR_PRIORITY, Value(Int(3))},
                    {PR_VISIBLE, True()}},
                   Step());
    page.Component(CommandCode::FireNew,
                   {{PR_NAME, Value(Text("fire"))},
                    {PR_PARENT, Value(Text("firewave"))},
                    {PR_LEFT, Value(Int(10))},
                    {PR_TOP, Value(Int(0))},
                    {PR_ORIGWIDTH, Value(Int(80))},
                    {PR_ORIGHEIGHT, Value(Int(60))},
                    {PR_ZOOMX, Value(Int(512))},
                    {PR_ZOOMY, Value(Int(512))},
                    {PR_POWER, Value(Int(140))},
                    {PR_VISIBLE, True()}},
                   Step());
}

}  // namespace kavo::test
