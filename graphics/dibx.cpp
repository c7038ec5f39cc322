/*
 * Keeps a drawing surface's pixels in an image that the surface owns, and answers depth, locking,
 * clearing and palette calls from it. The size is held twice, in the image and as recorded by the
 * base class: SetSize writes both, and Lock refuses access once the recorded size exceeds the
 * image. Partial palette reads and writes are cut to the 256 entries first, so their copies stay
 * inside the colour table.
 */
#include "graphics/dibx.h"

#include <algorithm>
#include <cstring>

#include "graphics/pixel_access.h"

namespace kavo {

namespace {

// The part of a palette range that lies inside the 256 entries; skip is how many of the caller's
// entries fall before index 0.
bool PaletteSpan(int32_t& first, int32_t& count, int32_t& skip) {
    // The sums are done in 64 bits, so a large first plus count cannot overflow. With first -3 and
    // count 10, lo is 0 and hi is 7, giving skip 3, count 7 and first 0.
    const int64_t lo = std::max<int64_t>(first, 0);
    const int64_t hi = std::min<int64_t>(int64_t{first} + std::max(count, 0), 256);
    if (lo >= hi) return false;
    // skip needs the caller's first, so it is worked out before first is overwritten.
    skip = static_cast<int32_t>(lo - first);
    count = static_cast<int32_t>(hi - lo);
    first = static_cast<int32_t>(lo);
    return true;
}

}  // namespace

TDIBX::TDIBX() : image_(std::make_unique<TDIBSurface>()) {
    image_->SetSize(1, 1, 15);
}

TDIBX::~TDIBX() = default;

void TDIBX::SetBitCount(int32_t bitCount) {
    if (bitCount == GetBitCount()) return;
    image_->ConvertTo(bitCount, bitCount == 15 ? kFormat555 : bitCount == 16 ? kFormat565 : kFormat888);
}

void TDIBX::SetSize(int32_t width, int32_t height, int32_t bitCount) {
    image_->SetSize(width, height, bitCount);
    TCustomDIBX::SetSize(image_->Width(), image_->Height(), bitCount);
}

uint8_t* TDIBX::Lock(int32_t x, int32_t y) {
    const TDIBSurface& im = *image_;
    // An image changed behind the surface's back may be smaller than the recorded size: no access then.
    if (im.Empty() || GetWidth() > im.Width() || GetHeight() > im.Height()) return nullptr;
    if (x < 0 || y < 0 || x >= im.Width() || y >= im.Height()) return nullptr;
    uint8_t* row = image_->ScanLine(y);
    switch (im.BitCount()) {
        // Below 8 bits the address is that of the byte holding the pixel: x = 13 gives byte 1 at 1
        // bit, x = 5 gives byte 2 at 4 bits. The caller has to pick out the bits.
        case 1:
            return row + x / 8;
        case 4:
            return row + x / 2;
        default:
            return row + static_cast<size_t>(x) * (im.BitCount() / 8);
    }
}

int32_t TDIBX::ColorToPixel(int32_t colour) {
    if (colour < 0) return -1;
    const int32_t bits = GetBitCount();
    if (bits <= 8) return colour;
    const TPixelFormat& f = image_->PixelFormat();
    const uint32_t c = static_cast<uint32_t>(colour);
    const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    // Red comes from the low byte of colour, and each channel drops its low bits to fit. In a
    // 5-6-5 format with red shifted by 11, 0x0000FF gives 31 << 11, which is 0xF800.
    return static_cast<int32_t>(((r >> (8 - f.RBitCount)) << f.RShift()) |
                                ((g >> (8 - f.GBitCount)) << f.GShift()) | (b >> (8 - f.BBitCount)));
}

void TDIBX::Clear(uint32_t value) {
    TDIBSurface& im = *image_;
    if (im.Empty()) return;
    switch (im.BitCount()) {
        case 1:
            std::memset(im.Bits(), value ? 0xFF : 0, im.Size());
            break;
        case 4:
            // Multiplying by 0x11 copies the low four bits into both halves of the byte: 0x0A
            // becomes 0xAA.
            std::memset(im.Bits(), static_cast<int>((value & 0x0F) * 0x11), im.Size());
            break;
        case 8:
            std::memset(im.Bits(), static_cast<uint8_t>(value), im.Size());
            break;
        case 16:
            std::fill_n(Pixels16(im.Bits()), im.Size() / 2, static_cast<uint16_t>(value));
            break;
        case 24:
            for (int32_t y = 0; y < im.Height(); ++y) {
                uint8_t* row = im.ScanLine(y);
                for (int32_t x = 0; x < im.Width(); ++x)
                    Store24(row + 3 * x, value);
            }
            break;
        case 32:
            std::fill_n(Pixels32(im.Bits()), im.Size() / 4, value);
            break;
    }
}

void TDIBX::Reset() {
    TCustomDIBX::Reset();
    image_->SetSize(8, 8, image_->GetBitCount());
}

void TDIBX::GetPaletteEntries(TRGBQuad* entries) {
    std::memcpy(entries, image_->ColorTable, 256 * sizeof(TRGBQuad));
}

void TDIBX::GetPaletteRange(TRGBQuad* entries, int32_t first, int32_t count) {
    int32_t skip;
    // Caller's entries that fall outside the 256 are left untouched.
    if (PaletteSpan(first, count, skip))
        std::memcpy(entries + skip, image_->ColorTable + first, count * sizeof(TRGBQuad));
}

void TDIBX::SetPaletteEntries(const TRGBQuad* entries) {
    std::memcpy(image_->ColorTable, entries, 256 * sizeof(TRGBQuad));
}

void TDIBX::SetPaletteRange(const TRGBQuad* entries, int32_t first, int32_t count) {
    int32_t skip;
    if (PaletteSpan(first, count, skip))
        std::memcpy(image_->ColorTable + first, entries + skip, count * sizeof(TRGBQuad));
}

}  // namespace kavo
