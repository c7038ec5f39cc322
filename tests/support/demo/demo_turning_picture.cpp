// After the tiles, a picture turns a whole turn over a panel in the middle, fading in: one picture,
// turned and faded by two property motions over 1.6 seconds.
#include "script/vocabulary.h"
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
    page.Component(CommandCode::BoxNew,
                   {{PR_NAME, Value(Text("panel"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_LEFT, Value(Int(250))},
                    {PR_TOP, Value(Int(144))},
                    {PR_WIDTH, Value(Int(140))},
                    {PR_HEIGHT, Value(Int(140))},
                    {PR_COLOR, Value(Int(0x3A1E10))},
                    {PR_PRIORITY, Value(Int(30))},
                    {PR_VISIBLE, True()}},
                   Step());
    page.Component(CommandCode::ImgNew,
                   {{PR_NAME, Value(Text("picture"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_SOURCE, Value(Text("turn.vsk"))},
                    {PR_LEFT, Value(Int(320))},
                    {PR_TOP, Value(Int(214))},
                    {PR_OFFSETX, Value(Int(32))},
                    {PR_OFFSETY, Value(Int(32))},
                    {PR_ALPHA, Value(Int(31))},
                    {PR_PRIORITY, Value(Int(31))},
                    {PR_VISIBLE, True()}},
                   Step());
    page.PropMotion(Value(Text("turning")), Value(Text("picture")), Value(Int(PR_ANGLE)), Value(Real(256)),
                    Value(Int(1600)), None(), None(), Step());
    page.PropMotion(Value(Text("fading")), Value(Text("picture")), Value(Int(PR_ALPHA)), Value(Real(255)),
                    Value(Int(1600)), None(), None(), Step());
    page.Wait(None(), Value(Int(1100)));
}

}  // namespace kavo::test
