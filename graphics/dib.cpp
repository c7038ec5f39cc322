/*
 * Holds the pixel storage of a bitmap: sizing, access to single pixels and whole-picture colour
 * changes. New memory is measured and checked first, then put in place by Adopt, which sets size,
 * depth, record, row length and bytes together so that they agree. Pixel access goes through
 * ScanLine, which hides the bottom-up order. Conversions read a native value, turn it into red,
 * green and blue through the colour table or the channel record, and encode it again under the
 * target's settings.
 */
#include "graphics/dib.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "files/error.h"

namespace kavo {

bool IsDibBitCount(int32_t bitCount) {
    switch (bitCount) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            return true;
        default:
            return false;
    }
}

// Rounds the bits of a row up to whole 32-bit words. Five pixels of 24 bits are 120 bits; (120 +
// 31) / 32 gives 4 words, so 16 bytes, one of them padding.
int64_t DibRowBytes(int64_t width, int32_t bitCount) {
    if (width < 0 || bitCount <= 0) return -1;
    int64_t bytes = (width * bitCount + 31) / 32 * 4;
    return bytes > INT32_MAX ? -1 : bytes;
}

namespace {

// The pixel bytes of an image of that size; -1 past kMaxImageBytes.
int64_t ImageBytes(int64_t width, int64_t height, int32_t bitCount) {
    const int64_t rowBytes = DibRowBytes(std::max<int64_t>(width, 0), bitCount);
    if (rowBytes < 0) return -1;
    const int64_t bytes = rowBytes * std::max<int64_t>(height, 0);
    return bytes <= kMaxImageBytes ? bytes : -1;
}

}  // namespace

bool TDIB::CanHold(int64_t width, int64_t height, int32_t bitCount) {
    const int64_t bytes = ImageBytes(width, height, bitCount);
    return bytes >= 0 && SurfaceBudgetAllows(bytes);
}

// Each check that can throw, and the allocation itself, comes before Adopt, so a failed call
// leaves the old picture as it was.
void TDIB::SetSize(int32_t width, int32_t height, int32_t bitCount) {
    TPixelFormat format = format_;
    if (bitCount == 15) {
        bitCount = 16;
        format = kFormat555;
    }
    if (!IsDibBitCount(bitCount)) throw EKavoError("unsupported bit count " + std::to_string(bitCount));
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    const int64_t bytes = ImageBytes(width, height, bitCount);
    // The capacity of the present block goes into the budget check because Adopt is about to
    // replace that block.
    if (bytes < 0 || !SurfaceBudgetAllows(bytes, static_cast<int64_t>(bits_.capacity())))
        throw EKavoError("bitmap too large");
    Adopt(width, height, bitCount, format, TDibBits(static_cast<size_t>(bytes)));
}

void TDIB::Adopt(int32_t width, int32_t height, int32_t bitCount, const TPixelFormat& format,
                 TDibBits bits) {
    // An image with one zero side is stored as 0 x 0, so a width of 10 with height 0 does not
    // survive.
    if (width == 0 || height == 0) {
        width = height = 0;
        bits.clear();
    }
    width_ = width;
    height_ = height;
    bitCount_ = bitCount;
    format_ = format;
    widthBytes_ = static_cast<int32_t>(DibRowBytes(width, bitCount));
    bits_ = std::move(bits);
}

void TDIB::Clear() {
    Adopt(0, 0, bitCount_, format_, {});
}

// The vectors trade their memory without copying pixels, so a row pointer taken earlier now points
// into the other image.
void TDIB::SwapPixels(TDIB& other) noexcept {
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    std::swap(bitCount_, other.bitCount_);
    std::swap(widthBytes_, other.widthBytes_);
    std::swap(format_, other.format_);
    bits_.swap(other.bits_);
}

uint8_t* TDIB::ScanLine(int32_t y) {
    if (y < 0 || y >= height_) return nullptr;
    // In a picture of 3 rows, y = 0 lies 2 rows into memory and y = 2 at its start.
    return bits_.data() + static_cast<size_t>(height_ - 1 - y) * widthBytes_;
}

const uint8_t* TDIB::ScanLine(int32_t y) const {
    return const_cast<TDIB*>(this)->ScanLine(y);
}

uint32_t TDIB::GetPixel(int32_t x, int32_t y) const {
    if (x < 0 || x >= width_ || y < 0 || y >= height_) return 0;
    const uint8_t* row = ScanLine(y);
    switch (bitCount_) {
        case 1:
            // The leftmost pixel is the highest bit: x = 10 is in byte 1, at bit 7 - 2 = 5.
            return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case 4:
            // Two pixels share a byte, the even x in the high half.
            return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
        case 8:
            return row[x];
        case 16: {
            uint16_t v;
            std::memcpy(&v, row + 2 * x, 2);
            return v;
        }
        case 24: {
            const uint8_t* p = row + 3 * x;
            return p[0] | (p[1] << 8) | (uint32_t{p[2]} << 16);
        }
        case 32: {
            uint32_t v;
            std::memcpy(&v, row + 4 * x, 4);
            return v;
        }
    }
    return 0;
}

void TDIB::SetPixel(int32_t x, int32_t y, uint32_t value) {
    if (x < 0 || x >= width_ || y < 0 || y >= height_) return;
    uint8_t* row = ScanLine(y);
    switch (bitCount_) {
        case 1: {
            // The byte holds eight pixels, so only this one's bit may change; for x = 10 the mask
            // is 0x80 >> 2 = 0x20.
            uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
            row[x >> 3] = (value & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
            break;
        }
        case 4: {
            uint8_t& b = row[x >> 1];
            b = (x & 1) ? ((b & 0xF0) | (value & 0x0F)) : ((b & 0x0F) | ((value & 0x0F) << 4));
            break;
        }
        case 8:
            row[x] = static_cast<uint8_t>(value);
            break;
        case 16: {
            uint16_t v = static_cast<uint16_t>(value);
            std::memcpy(row + 2 * x, &v, 2);
            break;
        }
        case 24: {
            uint8_t* p = row + 3 * x;
            p[0] = static_cast<uint8_t>(value);
            p[1] = static_cast<uint8_t>(value >> 8);
            p[2] = static_cast<uint8_t>(value >> 16);
            break;
        }
        case 32:
            std::memcpy(row + 4 * x, &value, 4);
            break;
    }
}

// Compares squared distances, at most 3 * 255² = 195075, so int32 is wide enough. The strict
// comparison keeps the first of equal entries, and an exact match ends the search since nothing
// can beat it.
int32_t TDIB::NearestPaletteIndex(uint8_t red, uint8_t green, uint8_t blue) const {
    int32_t count = bitCount_ <= 8 ? (1 << bitCount_) : 256;
    int32_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (int32_t i = 0; i < count; ++i) {
        int32_t dr = ColorTable[i].rgbRed - red;
        int32_t dg = ColorTable[i].rgbGreen - green;
        int32_t db = ColorTable[i].rgbBlue - blue;
        int32_t distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
            if (distance == 0) break;
        }
    }
    return best;
}

void TDIB::ValueToRGB(uint32_t value, uint8_t& red, uint8_t& green, uint8_t& blue) const {
    if (bitCount_ <= 8) {
        // The mask keeps the index inside the 256 entries whatever value is passed.
        const TRGBQuad& q = ColorTable[value & 0xFF];
        red = q.rgbRed;
        green = q.rgbGreen;
        blue = q.rgbBlue;
        return;
    }
    // Each channel widened to 8 bits by repeating its top bits, so that full channels stay full.
    auto widen = [value](uint32_t mask, int32_t shift, int32_t bits) -> uint8_t {
        // For a 5-bit channel, 31 becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132.
        uint32_t c = (value & mask) >> shift;
        if (bits >= 8) return static_cast<uint8_t>(c >> (bits - 8));
        uint32_t wide = c << (8 - bits);
        return static_cast<uint8_t>(wide | (wide >> bits));
    };
    red = widen(format_.RMask(), format_.RShift(), format_.RBitCount);
    green = widen(format_.GMask(), format_.GShift(), format_.GBitCount);
    blue = widen(format_.BMask(), format_.BShift(), format_.BBitCount);
}

uint32_t TDIB::RGBToValue(uint8_t red, uint8_t green, uint8_t blue) const {
    if (bitCount_ <= 8) return static_cast<uint32_t>(NearestPaletteIndex(red, green, blue));
    // Narrow channels keep their top bits: under 5-6-5, red 255 becomes 31, shifted up by 11 to
    // 0xF800. Blue starts at bit 0 and needs no second shift.
    return (uint32_t{red} >> (8 - format_.RBitCount) << format_.RShift()) |
           (uint32_t{green} >> (8 - format_.GBitCount) << format_.GShift()) |
           (uint32_t{blue} >> (8 - format_.BBitCount));
}

void TDIB::ConvertTo(int32_t bitCount, const TPixelFormat& format) {
    if (bitCount == 15) bitCount = 16;
    if (!IsDibBitCount(bitCount)) throw EKavoError("unsupported bit count " + std::to_string(bitCount));
    if (bitCount == bitCount_ && format == format_) return;
    // The result is built in a separate image, so the source pixels stay readable throughout, and
    // an exception from SetSize leaves this image untouched.
    TDIB target;
    // An indexed target searches its own table for the nearest colour, so it needs the entries
    // that this image keeps after the conversion.
    std::memcpy(target.ColorTable, ColorTable, sizeof(ColorTable));
    target.SetPixelFormat(format);
    target.SetSize(width_, height_, bitCount);
    target.SetPixelFormat(format);
    for (int32_t y = 0; y < height_; ++y) {
        for (int32_t x = 0; x < width_; ++x) {
            uint8_t r, g, b;
            ValueToRGB(GetPixel(x, y), r, g, b);
            target.SetPixel(x, y, target.RGBToValue(r, g, b));
        }
    }
    Adopt(target.width_, target.height_, bitCount, format, std::move(target.bits_));
}

void TDIB::Greyscale() {
    const int32_t width = width_, height = height_;
    // The greys wait here, without row padding, because SetSize discards the old pixels and the
    // loop after it overwrites the colour table needed to read them. As an example of the
    // rounding, a sum of 31 gives 32 / 3 = 10 and a sum of 32 gives 33 / 3 = 11.
    std::vector<uint8_t> greys(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t r, g, b;
            ValueToRGB(GetPixel(x, y), r, g, b);
            // Thirds never tie, so adding one before the division rounds to nearest.
            greys[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>((r + g + b + 1) / 3);
        }
    SetSize(width, height, 8);
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<uint8_t>(i);
        // Entry i is grey i, so the computed greys can be stored directly as indices.
        ColorTable[i] = {v, v, v, 0};
    }
    for (int32_t y = 0; y < height; ++y)
        std::copy_n(greys.data() + static_cast<size_t>(y) * width, width, ScanLine(y));
}

// Works on raw bytes, so row padding and the fourth byte of 32-bit pixels are inverted too, while
// the colour table stays. A second call restores the picture.
void TDIB::Negative() {
    for (uint8_t& byte : bits_)
        byte = static_cast<uint8_t>(~byte);
}

}  // namespace kavo
