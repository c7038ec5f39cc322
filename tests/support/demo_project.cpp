#include "tests/support/demo_project.h"

#include "engine/vocabulary.h"
#include "platform/text_encoding.h"
#include "tests/support/page_writer.h"
#include "tests/support/project_writer.h"
#include "tests/support/vesk_writer.h"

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

void Box(PageWriter& page, Expr name, Expr left, Expr top, int32_t width, int32_t height, Expr color,
         Base base = Step()) {
    page.Component(CommandCode::BoxNew,
                   {{PR_NAME, std::move(name)},
                    {PR_LEFT, std::move(left)},
                    {PR_TOP, std::move(top)},
                    {PR_WIDTH, Value(Int(width))},
                    {PR_HEIGHT, Value(Int(height))},
                    {PR_COLOR, std::move(color)},
                    {PR_VISIBLE, True()}},
                   base);
}

// A message box at the foot of the screen that says, in Japanese and English, what the demo shows.
void Message(PageWriter& page) {
    const std::string text = platform::Utf8ToCp932(
        "KavoPlayer のデモ：色の箱が並んでいきます。<BR>The KavoPlayer demo: coloured boxes lining up.");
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

// After the tiles, a picture turns a whole turn over a panel in the middle, fading in. A control made
// under a name already held renames the holder, so each step lays a new panel over the pictures before.
// Answers the picture's file.
std::string TurningPicture(PageWriter& page) {
    VeskLayerSpec layer;
    // 24-bit file pixels are 0x00RRGGBB: a diagonal from orange to violet with a white band across.
    layer.pixels = PackPixels(64, 64, 24, [](int32_t x, int32_t y) -> uint32_t {
        if (y >= 28 && y < 36) return 0xFFFFFF;
        const auto t = static_cast<uint32_t>((x + y) * 255 / 126);
        return (0xFF - t / 2) << 16 | (0xA0 - t * 0xA0 / 255) << 8 | t;
    });
    VeskFrameSpec frame;
    frame.width = 64;
    frame.height = 64;
    frame.layers.push_back(layer);
    VeskFileSpec file;
    file.frames.push_back(frame);

    page.VarNew("t", PT_INT, Value(Int(0)), 0, Step());
    page.VarNew("o", PT_INT, Value(Int(31)), 0, Step());
    const int32_t loop = page.Next();
    // The loop's end is the command after its WhileLoop, six commands on.
    page.While(Value(ocSmall, Var("t"), Int(32)), loop + 6, Step());
    page.Component(CommandCode::BoxNew,
                   {{PR_NAME, Value(Text("panel"))},
                    {PR_LEFT, Value(Int(250))},
                    {PR_TOP, Value(Int(144))},
                    {PR_WIDTH, Value(Int(140))},
                    {PR_HEIGHT, Value(Int(140))},
                    {PR_COLOR, Value(Int(0x3A1E10))},
                    {PR_PRIORITY, Value(ocMinus, Var("o"), Int(1))},
                    {PR_VISIBLE, True()}},
                   Step(1));
    page.Component(CommandCode::ImgNew,
                   {{PR_NAME, Value(Text("picture"))},
                    {PR_SOURCE, Value(Text("turn.vsk"))},
                    {PR_LEFT, Value(Int(320))},
                    {PR_TOP, Value(Int(214))},
                    {PR_OFFSETX, Value(Int(32))},
                    {PR_OFFSETY, Value(Int(32))},
                    {PR_ANGLE, Value(ocMul, Var("t"), Int(8))},
                    {PR_ALPHA, Value(Var("o"))},
                    {PR_PRIORITY, Value(Var("o"))},
                    {PR_VISIBLE, True()}},
                   Step(1));
    page.Wait(None(), Value(Int(60)), None(), Base().Indent(1));
    page.Calc(Join({Assign("t", ocPlus, Var("t"), Int(1)), Assign("o", ocPlus, Var("o"), Int(7))}), Step(1));
    page.WhileLoop(None(), loop, Step());
    return WriteVesk(file);
}

}  // namespace

std::map<std::string, std::string> DemoProjectFiles() {
    ProjectFile project;
    project.title = "KavoPlayer demo";
    project.screenWidth = 640;
    project.screenHeight = 480;
    project.startPage = "start.ksb";
    project.registryKey = "KavoPlayerDemo";

    // Colours are 0x00BBGGRR. Sixty tiles appear one after the other in rows of twelve, turning from red
    // to blue, then the script ends the run.
    PageWriter page;
    for (const char* name : {"i", "x", "y", "c"}) page.VarNew(name, PT_INT, Value(Int(0)), 0, Step());
    page.VarNew("n", PT_STR, Value(Text("")), 0, Step());
    Box(page, Value(Text("back")), Value(Int(0)), Value(Int(0)), 640, 480, Value(Int(0x3A1E10)));
    Message(page);
    page.WhileInit(Assign("i", Int(0)), Step());
    const int32_t loop = page.Next();
    // The loop's end is the command after its WhileLoop, six commands on.
    page.While(Value(ocSmall, Var("i"), Int(60)), loop + 6, Step());
    page.Calc(Join({Assign("x", ocMod, Var("i"), Int(12)), Assign("x", ocMul, Var("x"), Int(50)),
                    Assign("x", ocPlus, Var("x"), Int(22)), Assign("y", ocDiv, Var("i"), Int(12)),
                    Assign("y", ocMul, Var("y"), Int(76)), Assign("y", ocPlus, Var("y"), Int(30)),
                    Assign("c", ocMul, Var("i"), Int(0x02FFFD)), Assign("c", ocPlus, Var("c"), Int(0x3030E0)),
                    Assign("n", ocComboStr, Text("tile"), Var("i"))}),
              Step(1));
    Box(page, Value(Var("n")), Value(Var("x")), Value(Var("y")), 44, 64, Value(Var("c")), Step(1));
    page.Wait(None(), Value(Int(50)), None(), Base().Indent(1));
    page.Calc(Assign("i", ocPlus, Var("i"), Int(1)), Step(1));
    page.WhileLoop(None(), loop, Step());
    const std::string picture = TurningPicture(page);
    page.Terminate();

    return {{"kavo.kpb", ProjectFileBytes(project)}, {"start.ksb", page.Bytes()}, {"turn.vsk", picture}};
}

}  // namespace kavo::test
