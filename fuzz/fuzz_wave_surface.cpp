// A raster wave whose offsets, origin, size and target clip come from the input, forwarding draws whose
// arguments come from the input onto a small target. Each draw must leave the target exactly as drawing
// it row by row does (tests/graphics/wave_row_reference.h; the colour draw through a mask nothing at all
// when a row reaches past the mask), and put the target's clip rect back.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/dibx.h"
#include "graphics/dibx_wave.h"
#include "tests/graphics/wave_row_reference.h"

namespace {

using kavo::TCustomDIBX;
using kavo::TDIBX;
using kavo::TRect;

// Checks wave drawing by comparison: two surfaces start with equal bytes, the reference helper
// draws on one row by row, and the wave draws on the other through its Target. TInput turns the
// bytes into parameters and yields 0 once they run out, so an input of any length describes a full
// run. After the setup, four rounds each pick an operation and its arguments, draw both ways and
// compare. The surfaces are not reset between rounds, so a later draw lands on what the earlier
// ones left.
class TInput {
public:
    TInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // Spread over the whole byte by an odd factor, so that inputs of small bytes still reach every value.
    uint8_t Byte() { return static_cast<uint8_t>((pos_ < size_ ? data_[pos_++] : 0) * 37u); }
    // Mostly small signed values around 0, now and then one at the edge of the range.
    int32_t Small(int32_t spread) {
        const uint8_t b = Byte();
        if (b == 0xFF) return INT32_MAX;
        if (b == 0xFE) return INT32_MIN;
        // With a spread of 20 the result lies in -20 to 20: a byte of 50 gives 50 % 41 - 20 = -11.
        return static_cast<int32_t>(b % (2 * spread + 1)) - spread;
    }
    TRect Rect(int32_t spread) {
        const int32_t l = Small(spread), t = Small(spread);
        // Sides of 0 to 47 keep the rectangle from being inverted. They are 64-bit so that adding
        // them to an edge of INT32_MAX cannot overflow; the sum is then cut back to INT32_MAX. No
        // lower cut is needed, as a side is never negative.
        const int64_t w = Byte() % 48, h = Byte() % 48;
        return {l, t, static_cast<int32_t>(std::min<int64_t>(l + w, INT32_MAX)),
                static_cast<int32_t>(std::min<int64_t>(t + h, INT32_MAX))};
    }
    bool Flag() { return Byte() & 1; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// The bytes depend only on the size, depth and seed, so two calls with the same arguments give
// equal surfaces. The term in i >> 3 makes the pattern repeat after 2048 bytes instead of 256.
std::unique_ptr<TDIBX> Surface(int32_t width, int32_t height, int32_t bits, uint8_t seed) {
    auto s = std::make_unique<TDIBX>();
    s->SetSize(width, height, bits);
    uint8_t* bytes = s->Image().Bits();
    for (size_t i = 0; i < s->Image().Size(); ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 29 + (i >> 3) * 7);
    return s;
}

// The sizes are compared first, so memcmp never runs past the shorter image. The whole buffer
// counts, not just the pixels inside the clip.
bool Same(TDIBX& a, TDIBX& b) {
    return a.Image().Size() == b.Image().Size() &&
           std::memcmp(a.Image().Bits(), b.Image().Bits(), a.Image().Size()) == 0;
}

// Moves the rectangle sideways only, holding each edge within the int32_t range by itself. Near
// the limits it can therefore lose width: Left INT32_MIN and Right INT32_MIN + 10 moved by -12
// both end at INT32_MIN.
TRect Moved(const TRect& r, int32_t dx) {
    auto c = [](int64_t v) {
        return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(v, INT32_MAX)));
    };
    return {c(int64_t{r.Left} + dx), r.Top, c(int64_t{r.Right} + dx), r.Bottom};
}

// The same saturating shift as Moved, for draws placed by a point.
int32_t Plus(int32_t x, int32_t dx) {
    return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(int64_t{x} + dx, INT32_MAX)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TInput in(data, size);
    const int32_t bits = in.Flag() ? 32 : 16;
    const int32_t width = 8 + in.Byte() % 33, height = 8 + in.Byte() % 33;
    // Both take the same size, depth and seed; the comparison after each round relies on this
    // equal start.
    auto want = Surface(width, height, bits, 3);
    auto got = Surface(width, height, bits, 3);
    auto picture = Surface(12, 10, bits, in.Byte());
    // Taking the key from the picture itself ensures that at least one pixel matches it.
    picture->ColorKey = static_cast<int32_t>(picture->GetPixel(0, 0));
    auto mask = Surface(12, 10, 8, in.Byte());
    auto mono = Surface(24, 20, 1, in.Byte());
    auto tri = Surface(24, 20, 4, in.Byte());
    auto cells = Surface(12, 10, 8, in.Byte());
    auto nibbles = Surface(12, 10, 4, in.Byte());
    static const std::array<uint32_t, 16> kTable = {
        0x000000, 0x102030, 0x405060, 0xFFFFFF, 0x00FF00, 0xFF0000, 0x0000FF, 0x808080,
        0x123456, 0x654321, 0xABCDEF, 0xFEDCBA, 0x111111, 0x222222, 0x333333, 0x444444};

    kavo::TDIBXWave wave;
    const uint8_t rows = in.Byte();
    wave.SetSize(20, rows == 0xFF ? INT32_MAX : rows % 48, 0);
    // The wave is given a plain pointer while got keeps ownership; got is declared earlier, so it
    // outlives the wave.
    wave.Target = got.get();
    wave.OriginX = in.Small(20);
    wave.OriginY = in.Small(20);
    for (int32_t& offset : wave.Offsets)
        offset = in.Small(12);
    // The reference draws from this copy, so it keeps the offsets as they were set up, whatever
    // the wave does with its own.
    const std::vector<int32_t> offsets = wave.Offsets;
    if (in.Flag()) {
        const TRect clip = in.Rect(10);
        want->SetClipRect(clip);
        got->SetClipRect(clip);
    }
    // Read back from the surface rather than taken from clip, so it also covers inputs that set no
    // clip.
    const TRect clipBefore = got->StoredClipRect();

    for (int round = 0; round < 4; ++round) {
        const uint8_t op = in.Byte() % 24;
        // All arguments are read before the operation is looked at, so each round takes 21 bytes
        // whichever draw it picks, and changing op alone leaves the later rounds' arguments as
        // they were.
        const int32_t x = in.Small(20), y = in.Small(20);
        const TRect s = in.Rect(4), d = in.Rect(20);
        const bool key = in.Flag(), fh = in.Flag(), fv = in.Flag();
        const int32_t level = in.Byte(), ox = in.Small(30), oy = in.Small(30);
        // Both zooms are even values from 64 to 574.
        const int32_t zx = 64 + in.Byte() * 2, zy = 64 + in.Byte() * 2, angle = in.Byte();
        const int32_t factor = static_cast<int32_t>(in.Byte() % 6) - 1;
        // One call serves both sides: the reference passes the plain surface with a row's dx, the
        // wave gets dx 0. Only the horizontal target position may depend on dx; source rectangles,
        // tile origins and vertical positions must stay the same for every row. A new operation
        // has to follow this, or the two sides describe different draws.
        auto draw = [&](TCustomDIBX& t, int32_t dx) {
            switch (op) {
                case 0:
                    t.FillRect(Moved(d, dx), 0x7F3F1F);
                    break;
                case 1:
                    t.FillRectAlpha(Moved(d, dx), 0x7F3F1F, level);
                    break;
                case 2:
                    t.FillRectAdd(Moved(d, dx), 0x203040);
                    break;
                case 3:
                    t.FillRectSub(Moved(d, dx), 0x203040);
                    break;
                case 4:
                    t.Draw(Plus(x, dx), y, *picture, s, key, fh, fv);
                    break;
                case 5:
                    t.DrawAlpha(Plus(x, dx), y, *picture, s, key, fh, fv, level);
                    break;
                case 6:
                    t.DrawAdd(Plus(x, dx), y, *picture, s, key, fh, fv, level);
                    break;
                case 7:
                    t.DrawMask(Plus(x, dx), y, *picture, s, fh, fv, *mask);
                    break;
                case 8:
                    t.DrawMaskColor(Plus(x, dx), y, *mask, s, fh, fv, 0x00FF80, level);
                    break;
                case 9:
                    t.TileRect(Moved(d, dx), *picture, ox, oy, fh, fv);
                    break;
                case 10:
                    t.StretchDrawAlpha(Moved(d, dx), *picture, s, key, fh, fv, level);
                    break;
                case 11:
                    t.StretchDrawAddMask(Moved(d, dx), *picture, s, fh, fv, *mask, level);
                    break;
                case 12:
                    t.DrawRotateZoom(Plus(x, dx), y, zx, zy, *picture, s, 3, 2, angle, key, fh, fv, 255);
                    break;
                case 13:
                    // Adding 1 gives 1 to 256, so this call is never passed 0.
                    t.ZoomTileRect(Moved(d, dx), zx, zy, *picture, ox, oy, key, fh, fv, level + 1);
                    break;
                case 14:
                    t.FrameRectTiled(Moved(d, dx), 1 + level % 5, *picture, ox, oy);
                    break;
                case 15:
                    t.StretchDrawIndexed(Moved(d, dx), *cells, s, level % 64, fh, fv, 255, kTable);
                    break;
                case 16:
                    t.DrawIndexed(Plus(x, dx), y, *cells, s, level % 64, fh, fv, 200, kTable);
                    break;
                case 17:
                    t.DrawIndexed4(Plus(x, dx), y, *nibbles, s, fh, fv, level, kTable);
                    break;
                case 18:
                    t.DrawMonoMask(Plus(x, dx), y, *mono, {0, 0, 24, 20}, 0xFFFFFF, fh, fv, level, factor);
                    break;
                case 19:
                    t.DrawTriColorMask(Plus(x, dx), y, *tri, {0, 0, 24, 20}, {0xFF, 0xFF00, 0xFF0000}, fh, fv,
                                       level, factor);
                    break;
                case 20:
                    // The remainder keeps its sign, so these two arguments run from -3 to 3: an ox
                    // of -30 gives -2.
                    t.DrawTiled(Moved(d, dx), ox % 4, oy % 4, *picture, s, key, ox, oy);
                    break;
                case 21:
                    // A remainder of 0 is let through, so the frame is also tried with 0 here,
                    // unlike the tiled frame above, which starts at 1.
                    t.FrameRect(Moved(d, dx), level % 6, 0x00FF00);
                    break;
                case 22:
                    t.StretchDrawTiled(Moved(d, dx), 8, 6, zx, zy, *picture, s, key, fh, fv, 255, ox, oy);
                    break;
                default:
                    // Reached by op 23 alone, as 0 to 22 have their own cases.
                    t.DrawMaskAlpha(Plus(x, dx), y, *picture, s, fh, fv, *mask, level);
                    break;
            }
        };
        // The colour draw through a mask takes all its rows or none, as on any surface.
        if (op != 8 ||
            kavo::test::MaskColorRowsInsideMask(*want, wave.OriginY, offsets, x, y, s, fh, fv, *mask))
            kavo::test::DrawRowByRow(*want, wave.OriginY, offsets, [&](int32_t dx) { draw(*want, dx); });
        // No shift is passed because the wave holds the offsets itself. It draws even when the
        // reference was skipped for op 8, and got must then come out unchanged.
        draw(wave, 0);
        // The clip is checked apart from the pixels, since a clip left altered need not show in
        // this round's image.
        if (!Same(*want, *got) || got->StoredClipRect() != clipBefore) {
            std::fprintf(stderr, "draw %d differs from drawing row by row\n", op);
            std::abort();
        }
    }
    return 0;
}
