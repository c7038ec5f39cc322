/*
 * Moves pixels between bitmap, PNG or layered-image data and a drawing surface, with an in-memory
 * picture always standing between the two. The loaders choose a reader, fill a picture and hand it
 * to TransferPicture; SaveToFile goes the other way through SurfaceToPicture before it touches the
 * folder. Both conversions have a quick route for a TDIBX, whose pixel memory can be copied as a
 * block, and a slower one that asks any other surface for one pixel at a time.
 */
#include "graphics/surface_files.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "files/error.h"
#include "files/stream.h"
#include "graphics/dibx.h"
#include "graphics/png_decoder.h"
#include "graphics/vesk_format.h"
#include "platform/path_map.h"
#include "platform/private_files.h"

namespace kavo {

namespace {

bool HasBmpExtension(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 0x7F would give where char is signed.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".bmp";
}

// Whether the bytes at offset equal the signature exactly.
bool HasSignature(TStream& stream, int64_t offset, std::string_view signature) {
    // A stream too short for the signature gives a short read and so false. The stream is left
    // wherever the read ended, so callers rewind before decoding.
    std::string bytes(signature.size(), '\0');
    const auto length = static_cast<int64_t>(bytes.size());
    stream.Seek(offset, SeekOrigin::Begin);
    return stream.Read(bytes.data(), length) == length && bytes == signature;
}

// A channel of a native value widened to 8 bits by repeating its top bits.
uint8_t Channel(uint32_t value, uint32_t mask) {
    // An empty mask has 32 trailing zeros, and shifting a 32-bit value by 32 is undefined, so a
    // missing channel reads as 0 here.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask), width = std::popcount(mask);
    const uint32_t c = (value & mask) >> shift;
    // Wider channels lose their low bits: a 10-bit 1023 becomes 1023 >> 2 = 255.
    if (width >= 8) return static_cast<uint8_t>(c >> (width - 8));
    // A 5-bit 31 gives 248, then 248 | 7 = 255, so full intensity stays full; a 5-bit 22 gives 176
    // | 5 = 181.
    const uint32_t wide = c << (8 - width);
    return static_cast<uint8_t>(wide | (wide >> width));
}

}  // namespace

void TransferPicture(const TDIB& picture, TCustomDIBX& surface) {
    if (picture.Empty()) return;
    surface.SetSize(picture.Width(), picture.Height(), surface.GetBitCount());
    if (auto* dibx = dynamic_cast<TDIBX*>(&surface)) {
        TDIBSurface& image = dibx->Image();
        // The block copies below rely on equal dimensions, so a surface that did not take the new
        // size gets no pixels.
        if (image.Width() != picture.Width() || image.Height() != picture.Height()) return;
        const bool indexed = image.BitCount() <= 8;
        // Raw bytes can be copied only when they mean the same on both sides: equal depth, equal
        // pixel format and, for indexed pictures, identical colour tables, since the same index
        // could otherwise name another colour.
        if (image.BitCount() == picture.BitCount() && image.PixelFormat() == picture.PixelFormat() &&
            (!indexed || std::memcmp(image.ColorTable, picture.ColorTable, sizeof image.ColorTable) == 0)) {
            std::memcpy(image.Bits(), picture.Bits(), std::min(image.Size(), picture.Size()));
            return;
        }
        TDIBSurface copy;
        ConvertPicture(picture, image, copy);
        std::memcpy(image.Bits(), copy.Bits(), std::min(image.Size(), copy.Size()));
        return;
    }
    // The conversion works on a copy because picture belongs to the caller and must stay
    // unchanged.
    TDIBSurface copy;
    copy.CopyFrom(picture);
    copy.FreeAlphaPlane();
    copy.ConvertTo(24, kFormat888);
    // Using the smaller dimensions keeps both GetPixel and SetPixel in range if the surface did
    // not take the requested size.
    const int32_t w = std::min(copy.Width(), surface.GetWidth()),
                  h = std::min(copy.Height(), surface.GetHeight());
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t bgr = copy.GetPixel(x, y);
            // Swaps the outer bytes so that red is lowest, as ColorToPixel is given it here:
            // 0x112233 becomes 0x332211.
            const auto colour =
                static_cast<int32_t>(((bgr >> 16) & 0xFF) | (bgr & 0xFF00) | ((bgr & 0xFF) << 16));
            surface.SetPixel(x, y, static_cast<uint32_t>(surface.ColorToPixel(colour)));
        }
    }
}

void SurfaceToPicture(TCustomDIBX& surface, TDIB& picture) {
    const int32_t w = surface.GetWidth(), h = surface.GetHeight();
    picture.SetPixelFormat(kFormat888);
    picture.SetSize(w, h, 24);
    auto* dibx = dynamic_cast<TDIBX*>(&surface);
    if (dibx && dibx->Image().Width() == w && dibx->Image().Height() == h) {
        // Converting a copy leaves the surface's own image in its format.
        TDIBSurface copy;
        copy.CopyFrom(dibx->Image());
        copy.FreeAlphaPlane();
        copy.ConvertTo(24, kFormat888);
        std::memcpy(picture.Bits(), copy.Bits(), std::min(picture.Size(), copy.Size()));
        return;
    }
    const int32_t bits = surface.GetBitCount();
    TRGBQuad palette[256] = {};
    if (bits <= 8) surface.GetPaletteEntries(palette);
    const uint32_t rm = surface.GetRedMask(), gm = surface.GetGreenMask(), bm = surface.GetBlueMask();
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t v = surface.GetPixel(x, y);
            uint8_t r, g, b;
            if (bits <= 8) {
                // The mask keeps the index inside the 256 entries whatever GetPixel returns.
                const TRGBQuad& q = palette[v & 0xFF];
                r = q.rgbRed;
                g = q.rgbGreen;
                b = q.rgbBlue;
            } else {
                r = Channel(v, rm);
                g = Channel(v, gm);
                b = Channel(v, bm);
            }
            // Blue goes in the low byte, the same order TransferPicture unpacks: red 0x11, green
            // 0x22, blue 0x33 make 0x112233.
            picture.SetPixel(x, y, uint32_t{b} | uint32_t{g} << 8 | uint32_t{r} << 16);
        }
    }
}

void LoadFromFile(TCustomDIBX& surface, const std::string& path) {
    if (!platform::IsRegularFile(path) || !HasBmpExtension(path)) return;
    TDIB picture;
    picture.LoadFromFile(path);
    TransferPicture(picture, surface);
}

void LoadFromStream(TCustomDIBX& surface, TStream* stream, int32_t key) {
    if (!stream) return;
    if (HasSignature(*stream, 0, kBmpSignature)) {
        // The signature test has moved the stream, and the reader needs the header again from the
        // start.
        stream->SetPosition(0);
        TDIB picture;
        picture.LoadFromStream(*stream);
        TransferPicture(picture, surface);
    } else if (HasSignature(*stream, 1, "PNG")) {
        stream->SetPosition(0);
        TDIBSurface picture;
        TPngTransparency transparency;
        DecodePng(*stream, picture, transparency);
        TransferPicture(picture, surface);
    } else if (HasSignature(*stream, 0, kVeskSignature)) {
        stream->SetPosition(0);
        TVeskFrameList list(key);
        list.LoadFromStream(*stream, true);
        // A list with no first frame leaves the surface as it was.
        if (const TVeskFrame* frame = list.GetFrame(0)) TransferPicture(frame->Composite, surface);
    }
}

void SaveToFile(TCustomDIBX& surface, const platform::TCheckedFolder& folder, const std::string& entry) {
    if (!HasBmpExtension(entry)) return;
    TDIB picture;
    SurfaceToPicture(surface, picture);
    // The whole file is built in memory first, so a conversion or encoding that throws does so
    // before the existing entry is touched.
    TMemoryStream bytes;
    picture.SaveToStream(bytes);
    if (!folder.ReplaceFile(entry, bytes.Memory(), bytes.GetSize()))
        throw EKavoError("cannot write " + folder.DiskPathOf(entry));
}

}  // namespace kavo
