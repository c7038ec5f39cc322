// The dark backdrop and the message box at the foot of the screen that says, in Japanese and English,
// what the demo shows.
#include "platform/text_encoding.h"
#include "script/vocabulary.h"
#include "tests/support/demo/demo_scenes.h"

namespace kavo::test {

// Adds two commands to the demo's page, the backdrop before the message. Neither sets a priority,
// whereas the controls scene gives its panel 2000 and the parts on it more.
void DemoBackdrop(DemoBuilder& demo) {
    PageWriter& page = demo.page;
    page.Component(CommandCode::BoxNew,
                   {{PR_NAME, Value(Text("back"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_LEFT, Value(Int(0))},
                    {PR_TOP, Value(Int(0))},
                    {PR_WIDTH, Value(Int(640))},
                    {PR_HEIGHT, Value(Int(480))},
                    {PR_COLOR, Value(Int(0x3A1E10))},
                    {PR_VISIBLE, True()}},
                   Step());
    // The script's text is in code page 932, so the UTF-8 literal is converted before it goes into
    // the command.
    const std::string text = platform::Utf8ToCp932(
        "KavoPlayer のデモ：色の箱が並んでいきます。<BR>The KavoPlayer demo: coloured boxes lining up.");
    // Spans x 20 to 620 and y 430 to 470, which leaves ten rows free below it and ten above it,
    // under the controls panel that ends at 420.
    page.Component(CommandCode::MesNew,
                   {{PR_NAME, Value(Text("message"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_LEFT, Value(Int(20))},
                    {PR_TOP, Value(Int(430))},
                    {PR_WIDTH, Value(Int(600))},
                    {PR_HEIGHT, Value(Int(40))},
                    {PR_FONTHEIGHT, Value(Int(14))},
                    {PR_FONTCOLOR, Value(Int(0xFFFFFF))},
                    {PR_TEXTDELAY, Value(Int(32))},
                    {PR_VISIBLE, True()},
                    {PR_TEXT, Value(Text(text))}},
                   Step());
}

}  // namespace kavo::test
