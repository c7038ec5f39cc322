// Caption text and glyph metrics from arbitrary bytes: the first bytes shape a rasteriser's glyphs
// (boxes, origins, advances, ABC widths, short bitmaps, failing formats) and the caption style (size,
// border, shadow, quality, style, cell); the rest is the Shift-JIS text, measured, rendered and drawn
// through the glyph cache, and one glyph is painted into a cell of its own.
#include <cstdint>
#include <string>

#include "files/error.h"
#include "graphics/dibx.h"
#include "graphics/font_pixel_manager.h"
#include "graphics/qr_label_list.h"
#include "tests/support/fake_font_rasterizer.h"

namespace {

class TReader {
public:
    TReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    int32_t Signed(int32_t range) { return static_cast<int32_t>(Byte() % (2 * range + 1)) - range; }
    std::string Rest() {
        std::string rest(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
        pos_ = size_;
        return rest;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

kavo::platform::TFakeGlyph GlyphFrom(TReader& in) {
    kavo::platform::TFakeGlyph g;
    g.width = in.Byte() % 40;
    g.height = in.Byte() % 40;
    g.originX = in.Signed(20);
    g.originY = in.Signed(40);
    g.advance = in.Signed(60);
    const uint8_t fill = in.Byte();
    g.levels.assign(static_cast<size_t>(g.width) * static_cast<size_t>(g.height), fill);
    for (size_t i = 0; i < g.levels.size(); i += 7)
        g.levels[i] = static_cast<uint8_t>(in.Byte() % 80);
    if (in.Byte() & 1) g.abc = kavo::platform::TAbcWidths{in.Signed(40), in.Signed(40), in.Signed(40)};
    return g;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static kavo::platform::TFakeFontRasterizer fake;
    TReader in(data, size);
    fake.glyphs.clear();
    fake.defaultGlyph = GlyphFrom(in);
    for (int i = in.Byte() % 4; i > 0; --i)
        fake.glyphs[in.Byte()] = GlyphFrom(in);
    fake.shortBy = in.Byte() % 64;
    fake.failingFormats.clear();
    const uint8_t failing = in.Byte();
    for (int f = 0; f < 4; ++f)
        if (failing & (1 << f)) fake.failingFormats.push_back(static_cast<kavo::platform::TGlyphFormat>(f));
    fake.failMetrics = (in.Byte() & 15) == 0;
    fake.metrics.Ascent = in.Signed(40);
    fake.metrics.Height = in.Signed(60);
    fake.metrics.UnderscoreSize = in.Signed(8);
    fake.metrics.StrikeoutPosition = in.Signed(40);
    fake.metrics.StrikeoutSize = in.Signed(8);
    fake.metrics.Overhang = in.Signed(4);

    kavo::TFontPixelManager& cache = kavo::FontPixelMan();
    cache.SetRasterizer(&fake);
    kavo::TDIBX target;
    target.SetSize(64, 32, (in.Byte() & 1) ? 16 : 32);
    kavo::TQrLabelList list;
    list.Target = &target;
    list.Quality = in.Signed(4);
    list.Size = in.Signed(100) * (in.Byte() % 4 == 0 ? 100000 : 1);
    list.Border = in.Signed(4);
    list.Shadow = in.Signed(4);
    list.Style = in.Byte() & 15;
    list.Opacity = in.Byte();
    const int32_t cellX = in.Signed(80), cellY = in.Signed(40), cellW = in.Signed(60), cellH = in.Signed(60);
    const std::string text = in.Rest();
    list.AddItem().SetText(text);
    list.AddItem().SetText(text.substr(text.size() / 2));
    try {
        list.Measure();
        for (int i = 0; i < list.GetCount(); ++i)
            list.GetItem(i)->DrawTo(static_cast<int32_t>(i) * 3 - 2, static_cast<int32_t>(i) * 5 - 3);
        kavo::TDIBX colour, alpha;
        colour.SetSize(48, 48, 32);
        alpha.SetSize(48, 48, 8);
        kavo::TRect covered;
        cache.GetGlyph(text.empty() ? 0 : static_cast<uint8_t>(text[0]), list.Face, list.Size, list.Style)
            .Draw(colour, alpha, kavo::Bounds(cellX, cellY, cellW, cellH), list.Border, list.Shadow, true,
                  true, 0xFFFFFF, 0x123456, 0x654321, covered);
    } catch (const kavo::EKavoError&) {
        // Missing metrics and captions too large for a surface are reported, not drawn.
    }
    cache.SetRasterizer(nullptr);
    return 0;
}
