// Text boxes: an edit whose text a timer lengthens three times a second, and a memo of three centred
// lines with its scroll bar, shown for a second and a half and taken away.
#include "platform/text_encoding.h"
#include "script/vocabulary.h"
#include "tests/support/demo/demo_scenes.h"

namespace kavo::test {

// The start text, the appended star and the memo's lines go through the same conversion, because
// the timer's page joins the star to the start text and one string must not mix two encodings.
void DemoTextBoxes(DemoBuilder& demo) {
    auto sj = [](const char* utf8) { return platform::Utf8ToCp932(utf8); };
    // A page of its own, run by the timer through PR_ONNOTIFY. The variable is lengthened first,
    // so that the SetProp after it hands the box the new text.
    PageWriter tick;
    tick.Calc(Compiled(sj("boxText = boxText ++ \"★\"")), Step())
        .SetProp(Value(Text("nameBox")), Value(Int(PR_TEXT)), Value(Var("boxText")), Step());
    demo.files["tick.ksb"] = tick.Bytes();

    PageWriter& page = demo.page;
    page.VarNew("boxText", PT_STR, Value(Text(sj("名前：かな"))), 0, Step());
    page.Component(CommandCode::EditNew,
                   {{PR_NAME, Value(Text("nameBox"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_LEFT, Value(Int(40))},
                    {PR_TOP, Value(Int(400))},
                    {PR_WIDTH, Value(Int(260))},
                    {PR_HEIGHT, Value(Int(26))},
                    {PR_FONTHEIGHT, Value(Int(20))},
                    {PR_FONTCOLOR, Value(Int(0x202020))},
                    {PR_COLOR, Value(Int(0xE0FFFF))},
                    {PR_TEXT, Value(Var("boxText"))}},
                   Step());
    // Four lines at font height 18 need at least 72, more than the height of 66, so the text
    // overflows and there is something to scroll.
    page.Component(CommandCode::MemoNew,
                   {{PR_NAME, Value(Text("noteBox"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_LEFT, Value(Int(330))},
                    {PR_TOP, Value(Int(360))},
                    {PR_WIDTH, Value(Int(270))},
                    {PR_HEIGHT, Value(Int(66))},
                    {PR_FONTHEIGHT, Value(Int(18))},
                    {PR_FONTCOLOR, Value(Int(0x603000))},
                    {PR_COLOR, Value(Int(0xF0F0FF))},
                    {PR_HALIGN, Value(Int(2))},
                    {PR_TEXT, Value(Text(sj("メモの一行目\r\n二行目は中央に\r\n三行目\r\n四行目")))}},
                   Step());
    page.Component(CommandCode::Timer,
                   {{PR_NAME, Value(Text("boxTimer"))},
                    {PR_DELAY, Value(Int(300))},
                    {PR_ONNOTIFY, Value(Text("tick.ksb"))}},
                   Step());
    // Takes a plain Base() instead of Step(), since the script has to pause here for the timer to
    // work: 1000 holds three delays of 300.
    page.Wait(None(), Value(Int(1000)), None(), Base());
    // The timer goes before the edit, because its page sets a property of nameBox.
    page.ObjDel(Value(Text("boxTimer")), Step());
    page.ObjDel(Value(Text("nameBox")), Step());
    page.ObjDel(Value(Text("noteBox")), Step());
}

}  // namespace kavo::test
