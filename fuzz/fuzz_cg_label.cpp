// An image caption's Text and MapText from arbitrary bytes, drawn small: the first byte splits the rest
// into MapText and Text, the second sets the glyph size, line spacing and alignment, the third the
// place; the caption draws from a 40 x 40 glyph sheet held in an in-memory archive onto a 48 x 32
// surface, whose pixels outside the caption's rectangle must stay untouched.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "components/kavo_cg_label.h"
#include "graphics/dibx.h"
#include "graphics/vesk_collection.h"
#include "graphics/vesk_format.h"
#include "tests/support/memory_pictures.h"

namespace {

constexpr uint32_t kBackground = 0x123456;

// A control with a pixel surface for its children.
class TSurfaceRoot : public kavo::TKavoControl {
public:
    TSurfaceRoot() : TKavoControl(nullptr) {
        surface.SetSize(48, 32, 32);
        SetBounds(0, 0, 48, 32);
    }
    // Stands in for a screen: visible without a parent.
    bool GetVisible() const override { return true; }
    kavo::TCustomDIBX* GetTargetSurface() const override { return const_cast<kavo::TDIBX*>(&surface); }
    kavo::TDIBX surface;
};

void Setup() {
    static bool done = [] {
        kavo::TVeskFrameList sheet;
        kavo::TVeskFrame& frame = sheet.AddFrame();
        frame.Composite.SetSize(40, 40, 24);
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 40; ++x)
                frame.Composite.SetPixel(x, y, static_cast<uint32_t>(0x010101 * (1 + x + y)));
        kavo::test::ServeMemoryPicture("sheet.vsk", sheet);
        return true;
    }();
    (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    if (size < 3) return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 3), size - 3);
    const size_t split = std::min<size_t>(data[0], rest.size());
    TSurfaceRoot root;
    root.surface.Clear(kBackground);
    {
        kavo::TKavoCGLabel label(nullptr);
        label.SetParent(&root);
        label.SetAlpha(data[1] & 0x80 ? 128 : 255);
        label.SetSource("sheet.vsk");
        label.SetGlyphWidth(1 + (data[1] & 7));
        label.SetGlyphHeight(1 + (data[1] >> 3 & 7));
        label.SetLineSpace((data[1] >> 5 & 3) - 1);
        label.SetHAlign(data[2] & 3);
        label.SetLeft((data[2] >> 2 & 15) - 4);
        label.SetTop((data[2] >> 6) - 1);
        label.SetMapText(rest.substr(0, split));
        label.SetText(rest.substr(split));
        root.Draw();
        const kavo::TRect drawn = label.GetScreenRect();
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 48; ++x)
                if (!kavo::PointInRect({x, y}, drawn) &&
                    (root.surface.GetPixel(x, y) & 0xFFFFFF) != kBackground)
                    std::abort();
    }
    return 0;
}
