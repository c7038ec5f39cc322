// A preview menu made from its file: four tiles, the first three a radio group whose first tile shows
// selected, the last one blinking between two pictures. The demo runs as a screen saver, which the
// pointer and any key end, so nothing is hovered or chosen here.
#include "script/vocabulary.h"
#include "tests/support/demo/demo_scenes.h"
#include "tests/support/prev_menu_writer.h"
#include "tests/support/vesk_writer.h"

namespace kavo::test {
namespace {

constexpr int32_t kTile = 72;

// A tile of the colour with a frame of the edge colour.
std::string TileFrame(uint32_t colour, uint32_t edge, int32_t delay) {
    VeskLayerSpec layer;
    layer.pixels = PackPixels(kTile, kTile, 24, [=](int32_t x, int32_t y) {
        const bool onEdge = x < 4 || y < 4 || x >= kTile - 4 || y >= kTile - 4;
        return onEdge ? edge : colour;
    });
    VeskFrameSpec frame;
    frame.width = frame.height = kTile;
    frame.delay = delay;
    frame.layers.push_back(std::move(layer));
    VeskFileSpec file;
    file.frames.push_back(std::move(frame));
    return WriteVesk(file);
}

std::string Blinking() {
    VeskFileSpec file;
    for (const uint32_t colour : {0x2060C0u, 0x60A0FFu}) {
        VeskLayerSpec layer;
        layer.pixels = PackPixels(kTile, kTile, 24, [=](int32_t x, int32_t y) {
            return x < 4 || y < 4 || x >= kTile - 4 || y >= kTile - 4 ? 0x102040u : colour;
        });
        VeskFrameSpec frame;
        frame.width = frame.height = kTile;
        frame.delay = 250;
        frame.layers.push_back(std::move(layer));
        file.frames.push_back(std::move(frame));
    }
    return WriteVesk(file);
}

}  // namespace

void DemoPrevMenu(DemoBuilder& demo) {
    demo.files["pm_tile.vsk"] = TileFrame(0x806040, 0x403020, 100);
    demo.files["pm_selected.vsk"] = TileFrame(0xF0C060, 0xFFFFFF, 100);
    demo.files["pm_blink.vsk"] = Blinking();
    PrevMenuSpec menu;
    menu.width = 4 * 96;
    menu.height = kTile;
    for (int i = 0; i < 4; ++i) {
        PrevMenuButtonSpec button;
        button.name = "tile" + std::to_string(i);
        button.x = i * 96;
        button.image = i < 3 ? "pm_tile.vsk" : "pm_blink.vsk";
        button.selectedImage = i < 3 ? "pm_selected.vsk" : "";
        button.group = i < 3 ? 1 : 0;
        menu.buttons.push_back(button);
    }
    demo.files["pm_demo.kpm"] = WritePrevMenu(menu);

    PageWriter& page = demo.page;
    page.Component(CommandCode::PrevMenuNew,
                   {{PR_NAME, Value(Text("demo_prev_menu"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_LEFT, Value(Int(136))},
                    {PR_TOP, Value(Int(400))},
                    {PR_SOURCE, Value(Text("pm_demo.kpm"))},
                    {PR_PRIORITY, Value(Int(1002))},
                    {PR_VISIBLE, True()}},
                   Step());
    page.Wait(None(), Value(Int(900)));
    page.ObjDel(Value(Text("demo_prev_menu")), Step());
}

}  // namespace kavo::test
