#pragma once
// TDIB: our device-independent bitmap. Rows are padded to 4 bytes and stored bottom-up (row 0 of the
// picture is the last row in memory), as in a bitmap file. Bit counts 1, 4 and 8 hold colour-table
// indices; 16, 24 and 32 hold channels laid out by the pixel-format record (blue at the bottom).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "graphics/surface_budget.h"

namespace kavo {

class TStream;

// Pixel memory comes zeroed from calloc, which for a large block is fresh pages from the system: a new
// surface then costs no pass of zero-filling, and most are drawn over whole before they are shown.
// Growing in place would not zero the new bytes: the pixels of a TDIB are only ever made whole. Every
// block is counted against the surfaces' budget while it lives.
template <typename T>
struct TZeroedAllocator {
    using value_type = T;
    TZeroedAllocator() = default;
    template <typename U>
    TZeroedAllocator(const TZeroedAllocator<U>&) noexcept {}
    T* allocate(size_t count) {
        void* memory = std::calloc(count, sizeof(T));
        if (memory == nullptr) throw std::bad_alloc();
        CountSurfaceBytes(static_cast<int64_t>(count * sizeof(T)));
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, size_t count) noexcept {
        CountSurfaceBytes(-static_cast<int64_t>(count * sizeof(T)));
        std::free(memory);
    }
    template <typename U>
    void construct(U*) noexcept {}  // the memory is zero already
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const TZeroedAllocator&, const TZeroedAllocator&) { return true; }
};
using TDibBits = std::vector<uint8_t, TZeroedAllocator<uint8_t>>;

struct TRGBQuad {
    uint8_t rgbBlue = 0;
    uint8_t rgbGreen = 0;
    uint8_t rgbRed = 0;
    uint8_t rgbReserved = 0;
    friend bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};

// Channel widths; the masks and shifts follow from them (blue at bit 0, green above, red on top).
struct TPixelFormat {
    int32_t RBitCount = 8;
    int32_t GBitCount = 8;
    int32_t BBitCount = 8;

    int32_t BShift() const { return 0; }
    int32_t GShift() const { return BBitCount; }
    int32_t RShift() const { return GBitCount + BBitCount; }
    uint32_t BMask() const { return ((1u << BBitCount) - 1) << BShift(); }
    uint32_t GMask() const { return ((1u << GBitCount) - 1) << GShift(); }
    uint32_t RMask() const { return ((1u << RBitCount) - 1) << RShift(); }
    friend bool operator==(const TPixelFormat&, const TPixelFormat&) = default;
};

inline constexpr TPixelFormat kFormat555{5, 5, 5};
inline constexpr TPixelFormat kFormat565{5, 6, 5};
inline constexpr TPixelFormat kFormat888{8, 8, 8};

// The first bytes of a bitmap file.
inline constexpr std::string_view kBmpSignature = "BM";

// Larger images are refused rather than attempted: no caller of the player needs them. So is an image
// that would take all surfaces together past their budget (graphics/surface_budget.h).
inline constexpr int64_t kMaxImageBytes = int64_t{512} << 20;

class TDIB {
public:
    TDIB() = default;
    virtual ~TDIB() = default;
    TDIB(const TDIB&) = delete;
    TDIB& operator=(const TDIB&) = delete;

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // The stored bit count: 1, 4, 8, 16, 24 or 32.
    int32_t BitCount() const { return bitCount_; }
    // Bytes of one row, padding included.
    int32_t WidthBytes() const { return widthBytes_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    const TPixelFormat& PixelFormat() const { return format_; }
    // Consulted by the next SetSize; changes no pixel.
    void SetPixelFormat(const TPixelFormat& format) { format_ = format; }

    // New zeroed pixel memory. Negative sizes give an empty image; 15 stores 16 bits with the
    // 5-5-5 record. Unsupported bit counts and images too large to hold raise EKavoError.
    virtual void SetSize(int32_t width, int32_t height, int32_t bitCount);
    // Whether SetSize can make an image of that size: at most kMaxImageBytes, and within what the
    // surfaces' budget has left.
    static bool CanHold(int64_t width, int64_t height, int32_t bitCount);
    // Frees the pixel memory: the image becomes 0 x 0 (the bit count stays).
    virtual void Clear();
    // Trades size, bit count, pixel format and rows with the other image; the colour tables stay.
    void SwapPixels(TDIB& other) noexcept;

    // Row y counted from the top; nullptr outside the image.
    uint8_t* ScanLine(int32_t y);
    const uint8_t* ScanLine(int32_t y) const;
    // Signed step from row y to row y + 1 (negative: bottom-up storage).
    int32_t Pitch() const { return -widthBytes_; }
    // The whole pixel memory, bottom row first.
    uint8_t* Bits() { return bits_.data(); }
    const uint8_t* Bits() const { return bits_.data(); }
    size_t Size() const { return bits_.size(); }

    // Native pixel values; reading outside gives 0, writing outside does nothing.
    uint32_t GetPixel(int32_t x, int32_t y) const;
    void SetPixel(int32_t x, int32_t y, uint32_t value);

    // The colour table, used directly by every reader of indexed pixels.
    TRGBQuad ColorTable[256] = {};
    // The entry nearest to the colour among the 2^bit count entries (the first of equals wins).
    int32_t NearestPaletteIndex(uint8_t red, uint8_t green, uint8_t blue) const;

    // A box blur in place: each pixel becomes the rounded mean of the pixels of the (2 radius + 1)
    // square around it that lie inside the picture, per channel at 16 bits, per colour byte at 24 and 32
    // (the fourth byte is kept). Indexed pictures and radii below 1 are left alone.
    void Blur(int32_t radius);

    // Converts every pixel to a new bit count and record, through red-green-blue triples (indexed
    // targets take the nearest colour-table entry).
    void ConvertTo(int32_t bitCount, const TPixelFormat& format);
    // The picture as 8-bit grey: every colour becomes its nearest grey, round((R + G + B) / 3), over a
    // colour table of the 256 greys.
    void Greyscale();
    // Inverts every bit of every pixel (of an indexed picture: its indices).
    void Negative();

    // Bitmap files: BMP with core, info, V4 and V5 headers; 1, 4, 8, 16, 24, 32 bits; uncompressed,
    // bit fields, RLE4 and RLE8. A damaged file raises EStreamError and leaves the image unchanged.
    void LoadFromStream(TStream& stream);
    void LoadFromFile(const std::string& path);
    void SaveToStream(TStream& stream) const;
    void SaveToFile(const std::string& path) const;

protected:
    // Red, green and blue of a native value, through the colour table for indexed pixels.
    void ValueToRGB(uint32_t value, uint8_t& red, uint8_t& green, uint8_t& blue) const;
    uint32_t RGBToValue(uint8_t red, uint8_t green, uint8_t blue) const;

private:
    void Adopt(int32_t width, int32_t height, int32_t bitCount, const TPixelFormat& format,
               TDibBits bits);

    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t bitCount_ = 8;
    int32_t widthBytes_ = 0;
    TPixelFormat format_;
    TDibBits bits_;
};

// Row length in bytes of a bitmap row, padded to 4 bytes; -1 when it does not fit in int32.
int64_t DibRowBytes(int64_t width, int32_t bitCount);
bool IsDibBitCount(int32_t bitCount);

}  // namespace kavo
