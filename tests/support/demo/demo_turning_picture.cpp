// After the tiles, a picture turns a whole turn over a panel in the middle, fading in. A control made
// under a name already held renames the holder, so each step lays a new panel over the pictures before.
#include "engine/vocabulary.h"
#include "tests/support/demo/demo_scenes.h"
#include "tests/support/vesk_writer.h"

namespace kavo::test {

void DemoTurningPicture(DemoBuilder& demo) {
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
    demo.files["turn.vsk"] = WriteVesk(file);

    PageWriter& page = demo.page;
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
}

}  // namespace kavo::test
