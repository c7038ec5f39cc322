// A line at the top of the screen, above the scenes that follow, made by the script's functions: the
// message box names variables in its text, and expressions compiled from text fill them.
#include "platform/text_encoding.h"
#include "script/vocabulary.h"
#include "tests/support/demo/demo_scenes.h"

namespace kavo::test {

void DemoFunctions(DemoBuilder& demo) {
    auto sj = [](const char* utf8) { return platform::Utf8ToCp932(utf8); };
    PageWriter& page = demo.page;
    page.VarNew("lineLeft", PT_STR, None(), 0, Step());
    page.VarNew("lineRight", PT_STR, None(), 0, Step());
    page.Calc(Compiled(sj("lineLeft = UpperCase(\"kavo\") ++ \" \" ++ StringOfChar(\"★\", 3) ++ \" \" ++ "
                          "GetWeekJStr(EncodeDate(2000, 1, 1)) ++ \"曜日\"")),
              Step());
    page.Calc(
        Compiled("lineRight = Copy(\"abcdef\", 2, 3) ++ \" \" ++ IntToStr(Random(900) + 100) ++ \" \" ++ "
                 "IntToHex(Max(3 * 4, 10) << 4, 4) ++ \" \" ++ GetWeekStr(EncodeDate(2000, 1, 1))"),
        Step());
    page.Component(CommandCode::MesNew,
                   {{PR_NAME, Value(Text("functions"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_LEFT, Value(Int(20))},
                    {PR_TOP, Value(Int(4))},
                    {PR_WIDTH, Value(Int(600))},
                    {PR_HEIGHT, Value(Int(24))},
                    {PR_FONTHEIGHT, Value(Int(14))},
                    {PR_FONTCOLOR, Value(Int(0x80FFFF))},
                    {PR_TEXTDELAY, Value(Int(16))},
                    {PR_VISIBLE, True()},
                    {PR_TEXT, Value(Text(sj("関数：<VAR NAME=lineLeft>　/　<VAR NAME=lineRight>")))}},
                   Step());
}

}  // namespace kavo::test
