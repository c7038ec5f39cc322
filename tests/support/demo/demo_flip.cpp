// The end: a last page is laid out on the screen not shown (siblings of one priority lie in the order
// of their names, so the bands and the message take higher ones than the backdrop), and the screen turns
// over to it through a blind of soft-edged stripes.
#include <string>

#include "platform/text_encoding.h"
#include "script/vocabulary.h"
#include "tests/support/demo/demo_scenes.h"

namespace kavo::test {

void DemoFlip(DemoBuilder& demo) {
    PageWriter& page = demo.page;
    // 0x01 alone names the screen that is not shown.
    const std::string other = "\x01";
    page.Component(CommandCode::BoxNew,
                   {{PR_NAME, Value(Text("last"))},
                    {PR_PARENT, Value(Text(other))},
                    {PR_LEFT, Value(Int(0))},
                    {PR_TOP, Value(Int(0))},
                    {PR_WIDTH, Value(Int(640))},
                    {PR_HEIGHT, Value(Int(480))},
                    {PR_COLOR, Value(Int(0x6A3A14))},
                    {PR_VISIBLE, True()}},
                   Step());
    for (int i = 0; i < 5; ++i)
        page.Component(CommandCode::BoxNew,
                       {{PR_NAME, Value(Text("band" + std::to_string(i)))},
                        {PR_PARENT, Value(Text(other))},
                        {PR_LEFT, Value(Int(0))},
                        {PR_TOP, Value(Int(60 + i * 64))},
                        {PR_WIDTH, Value(Int(640))},
                        {PR_HEIGHT, Value(Int(24))},
                        {PR_COLOR, Value(Int(0x20C0F0 - i * 0x001820))},
                        {PR_PRIORITY, Value(Int(1))},
                        {PR_VISIBLE, True()}},
                       Step());
    const std::string text = platform::Utf8ToCp932(
        "ブラインドで画面が切り替わりました。<BR>The screen turned over through a blind.");
    page.Component(CommandCode::MesNew,
                   {{PR_NAME, Value(Text("closing"))},
                    {PR_PARENT, Value(Text(other))},
                    {PR_LEFT, Value(Int(20))},
                    {PR_TOP, Value(Int(430))},
                    {PR_WIDTH, Value(Int(600))},
                    {PR_HEIGHT, Value(Int(40))},
                    {PR_FONTHEIGHT, Value(Int(14))},
                    {PR_FONTCOLOR, Value(Int(0xFFFFFF))},
                    {PR_TEXTDELAY, Value(Int(0))},
                    {PR_PRIORITY, Value(Int(2))},
                    {PR_VISIBLE, True()},
                    {PR_TEXT, Value(Text(text))}},
                   Step());
    FlipRecord flip;
    flip.transitionType = Value(Int(WP_BLINDH));
    flip.duration = Value(Int(1000));
    flip.param0 = Value(Int(48));
    flip.param1 = Value(Int(16));
    page.Flip(flip, Step());
    page.Wait(None(), Value(Int(300)));
}

}  // namespace kavo::test
