// A list box or a menu of items from arbitrary bytes, worked by a series of keys, pointer moves and
// presses, held buttons on the clock, setters of its layout and its items, updates and draws on a small
// scene: the hovered index is always -1 or an item. Glyphs come from the fake rasteriser and the scroll
// and check strips are the cache's stand-ins, so that no file is read.
#include <cstdint>
#include <memory>
#include <string>

#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "components/kavo_list_box.h"
#include "components/kavo_menu.h"
#include "graphics/font_pixel_manager.h"
#include "tests/support/fake_font_rasterizer.h"
#include "script/run_state.h"

namespace {

// The key case below indexes this table with action / 16 % 7, so the 7 there must follow the
// number of entries; a high nibble of 9 wraps round to entry 2.
constexpr uint8_t kKeys[] = {33, 34, 38, 40, 13, 32, 27};

// With no items only -1 passes. The list is read directly, so call this only while it is still in
// the scene.
void Check(kavo::TKavoCustomListBox& list) {
    const int32_t hovered = list.GetHovered();
    if (hovered < -1 || hovered >= list.GetCount()) __builtin_trap();
}

}  // namespace

// Three header bytes come first: flags, then row count and left edge, then the text length. The
// text follows, and each byte after it is one action.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    static kavo::platform::TFakeFontRasterizer fake;
    static const bool installed = (kavo::FontPixelMan().SetRasterizer(&fake), true);
    (void)installed;
    kavo::TickGap = 16;
    // Starts 256 below the 32-bit wrap, so a few clock actions can carry the time past zero, and
    // every input starts from the same moment.
    kavo::GlobalClock = 0xFFFFFF00u;

    auto scene = std::make_unique<kavo::TKavoBaseList>();
    scene->SetWidth(48);
    scene->SetHeight(32);
    const bool menu = (data[0] & 1) != 0;
    kavo::TKavoCustomListBox& list = menu ? kavo::CreateComponent<kavo::TKavoMenu>(*scene)
                                          : kavo::CreateComponent<kavo::TKavoCustomListBox>(*scene);
    const uint64_t serial = list.Serial();
    list.SetParent(scene->ActiveBase());
    list.SetAlpha(data[0] & 2 ? 255 : 300);
    list.SetRowCount(data[1] % 6);
    list.SetHandleKey(true);
    list.SetLeft(data[1] / 32);
    list.SetColor(0x202020);
    list.SetHoverColor(0x804000);
    // The text takes at most 255 bytes and never more than what follows the header; with size 3 it
    // is empty.
    const size_t textLength = std::min<size_t>(size - 3, data[2]);
    list.SetText(std::string(reinterpret_cast<const char*>(data) + 3, textLength));
    if (menu) list.SetPlayState(data[0] & 4 ? kavo::LP_PLAYFADE : kavo::LP_PLAY);

    kavo::TKavoBase* base = scene->ActiveBase();
    // An action may remove the list and leave the reference dangling, so this asks the scene
    // instead, and compares serials so that another object in slot 0 does not pass for it.
    auto exists = [&] { return scene->GetObjectCount() > 0 && scene->GetObjectAt(0)->Serial() == serial; };
    for (size_t at = 3 + textLength; at < size && exists(); ++at) {
        const uint8_t action = data[at];
        // The low nibble picks the action and the high nibble gives a value from -4 to 11: 0xA6 is
        // action 6 with 10 - 4 = 6 as the top index.
        const int32_t value = action / 16 - 4;
        switch (action % 16) {
            case 0:
            case 1: {
                const uint8_t key = kKeys[action / 16 % 7];
                scene->SetKeyState(key, true);
                scene->SetKeyClicked(key, true);
                scene->SetFocusedControl(&list);
                scene->ProcessInput();
                scene->SetKeyState(key, false);
                break;
            }
            case 2:
                // The pointer ranges over x -8 to 52 and y -4 to 41, so it also leaves the 48 by
                // 32 scene on every side.
                base->MouseX = value * 4 + 8;
                base->MouseY = (action / 16) * 3 - 4;
                list.DoMouseMove();
                break;
            case 3:
                list.DoLBtnDown();
                break;
            case 4:
                list.DoLBtnUp();
                break;
            case 5:
                kavo::GlobalClock += static_cast<uint32_t>(action);
                list.DoMouseHold();
                break;
            case 6:
                list.SetTopIndex(value);
                break;
            case 7:
                list.SetRowCount(value + 2);
                break;
            case 8:
                list.SetLineSpace(value * 3);
                list.SetMarginY(value);
                break;
            case 9:
                list.SetHeight(value * 16 + 40);
                break;
            case 10:
                list.SetItemCheck(value + 2, true);
                list.SetHovered(value);
                break;
            case 11:
                // Takes 1 to 16 bytes starting at the action byte itself; the position does not
                // move, so the bytes after it also run as actions.
                list.SetText(std::string(reinterpret_cast<const char*>(data) + at,
                                         std::min<size_t>(size - at, value + 5)));
                break;
            case 12:
                list.SetScrollSource("strip.vsk");
                list.SetCheckSource("check.vsk");
                list.SetBorderWidth(value);
                break;
            case 13:
                list.SetFontHeight(value * 8);
                list.SetFontBorder(value);
                break;
            case 14:
                if (menu) list.SetPlayState(static_cast<uint8_t>(action / 16 % 5));
                break;
            default:
                kavo::GlobalClock += 16;
                scene->Update();
                break;
        }
        // The check reads the list, so the loop has to end first if the action removed it.
        if (!exists()) break;
        Check(list);
        base->AddDirtyRect(base->GetBoundsRect());
        scene->Draw();
        base->DirtyRects().Clear();
    }
    return 0;
}
