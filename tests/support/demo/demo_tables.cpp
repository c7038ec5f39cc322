// A line below the tiles, above the backdrop's caption: a table file of the project loaded into an
// in-game table, sorted on the score, highest first, and its names read out in that order into a
// message box.
#include "platform/text_encoding.h"
#include "script/vocabulary.h"
#include "tests/support/demo/demo_scenes.h"

namespace kavo::test {

void DemoTables(DemoBuilder& demo) {
    auto sj = [](const char* utf8) { return platform::Utf8ToCp932(utf8); };
    demo.files["scores.tsv"] = sj("name\tscore int\r\n桜\t72\r\n梅\t95\r\n菊\t64\r\n藤\t88\r\n");
    PageWriter& page = demo.page;
    page.VarNew("tableLine", PT_STR, None(), 0, Step());
    page.VarNew("tableKeys", PT_STR, None(), 0, Step());
    page.VarNew("tableOrder", PT_BOOL, None(), 0, Step());
    page.Calc(Compiled("DBCreateTable(\"scores\", FALSE)"), Step());
    page.Calc(Compiled("DBLoadTsvFile(\"scores.tsv\")"), Step());
    page.Calc(Compiled("StringToArray(\"score\", tableKeys)"), Step());
    page.Calc(Compiled("SetArray(tableOrder, 1)"), Step());
    page.Calc(Compiled("tableOrder[0] = TRUE"), Step());
    page.Calc(Compiled("DBSort(tableKeys, tableOrder)"), Step());
    page.Calc(Compiled("DBFindFirst()"), Step());
    for (int i = 0; i < 4; ++i) {
        page.Calc(
            Compiled(sj("tableLine = tableLine ++ DBGetStr(\"name\") ++ DBGetStr(\"score\") ++ \"　\"")),
            Step());
        page.Calc(Compiled("DBFindNext()"), Step());
    }
    page.Component(CommandCode::MesNew,
                   {{PR_NAME, Value(Text("tables"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_LEFT, Value(Int(20))},
                    {PR_TOP, Value(Int(402))},
                    {PR_WIDTH, Value(Int(600))},
                    {PR_HEIGHT, Value(Int(22))},
                    {PR_FONTHEIGHT, Value(Int(14))},
                    {PR_FONTCOLOR, Value(Int(0xFFC080))},
                    {PR_TEXTDELAY, Value(Int(16))},
                    {PR_VISIBLE, True()},
                    {PR_TEXT, Value(Text(sj("表：<VAR NAME=tableLine>")))}},
                   Step());
}

}  // namespace kavo::test
