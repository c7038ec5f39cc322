#include "tests/support/demo_project.h"

#include "engine/vocabulary.h"
#include "platform/text_encoding.h"
#include "tests/support/page_writer.h"
#include "tests/support/project_writer.h"

namespace kavo::test {
namespace {

// Several operations in one expression.
Expr Join(std::initializer_list<Expr> parts) {
    Expr all;
    for (const Expr& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Every command but the wait runs within the tick it starts in.
Base Step(int32_t indent = 0) {
    return Base().Indent(indent).RunThrough();
}

void Box(PageWriter& page, const std::string& name, int32_t left, int32_t top, int32_t width, int32_t height,
         int32_t color) {
    page.Component(CommandCode::BoxNew,
                   {{PR_NAME, Value(Text(name))},
                    {PR_LEFT, Value(Int(left))},
                    {PR_TOP, Value(Int(top))},
                    {PR_WIDTH, Value(Int(width))},
                    {PR_HEIGHT, Value(Int(height))},
                    {PR_COLOR, Value(Int(color))},
                    {PR_VISIBLE, True()}},
                   Step());
}

void Set(PageWriter& page, const std::string& name, int property, const std::string& variable) {
    page.SetProp(Value(Text(name)), Value(Int(property)), Value(Var(variable)), Step(1));
}

// A message box at the foot of the screen that says, in Japanese and English, what the demo shows.
void Message(PageWriter& page) {
    const std::string text = platform::Utf8ToCp932(
        "KavoPlayer のデモ：色の箱が動いています。<BR>The KavoPlayer demo: boxes moving.");
    page.Component(CommandCode::MesNew,
                   {{PR_NAME, Value(Text("message"))},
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

}  // namespace

std::map<std::string, std::string> DemoProjectFiles() {
    ProjectFile project;
    project.title = "KavoPlayer demo";
    project.screenWidth = 640;
    project.screenHeight = 480;
    project.startPage = "start.ksb";
    project.registryKey = "KavoPlayerDemo";

    // Colours are 0x00BBGGRR.
    PageWriter page;
    for (const char* name : {"i", "x", "y", "c"}) page.VarNew(name, PT_INT, Value(Int(0)), 0, Step());
    Box(page, "back", 0, 0, 640, 480, 0x3A1E10);
    Box(page, "red", 40, 60, 160, 160, 0x3030E0);
    Box(page, "green", 240, 160, 160, 160, 0x30C040);
    Box(page, "blue", 440, 260, 160, 160, 0xE08030);
    Message(page);
    page.WhileInit(Assign("i", Int(0)), Step());
    const int32_t loop = page.Next();
    // The loop's end is the command after its WhileLoop, ten commands on.
    page.While(Value(ocSmall, Var("i"), Int(60)), loop + 10, Step());
    // The red box walks right, the blue one up, the green one turns from green to yellow.
    page.Calc(Join({Assign("x", ocMul, Var("i"), Int(6)), Assign("x", ocPlus, Var("x"), Int(40))}), Step(1));
    Set(page, "red", PR_LEFT, "x");
    page.Calc(Join({Assign("y", ocMul, Var("i"), Int(-4)), Assign("y", ocPlus, Var("y"), Int(260))}), Step(1));
    Set(page, "blue", PR_TOP, "y");
    page.Calc(Join({Assign("c", ocMul, Var("i"), Int(4)), Assign("c", ocPlus, Var("c"), Int(0x30C040))}), Step(1));
    Set(page, "green", PR_COLOR, "c");
    page.Wait(None(), Value(Int(50)), None(), Base().Indent(1));
    page.Calc(Assign("i", ocPlus, Var("i"), Int(1)), Step(1));
    page.WhileLoop(None(), loop, Step());
    page.Terminate();

    return {{"kavo.kpb", ProjectFileBytes(project)}, {"start.ksb", page.Bytes()}};
}

}  // namespace kavo::test
