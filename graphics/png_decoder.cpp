/*
 * Decodes a PNG into a DIB surface and reports a single transparent colour or palette entry apart
 * from it. Decoding runs in two libpng stages, header then rows, each in a function with its own
 * jump target, because libpng errors arrive as jumps. The callbacks keep the first error text in a
 * shared source, the stage returns false, and only then is a C++ exception thrown. Between the
 * stages the size is checked and the surface set up, so that rows land in it directly or in a
 * buffer split afterwards.
 */
#include "graphics/png_decoder.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <string>
#include <vector>

#include "files/error.h"
#include "files/stream.h"
#include "graphics/dib_surface.h"

namespace kavo {

namespace {

// Deflate cannot describe more than about 1,032 bytes per byte it stores: a picture larger than its
// stream could hold is damaged, and is refused before its rows are allocated.
constexpr int64_t kMaxInflateRatio = 1100;
// 256 MiB, counted over the rows as libpng delivers them; it bounds the allocation however long
// the stream is.
constexpr int64_t kMaxPictureBytes = int64_t{256} << 20;

// Serves libpng as both error pointer and read pointer, so both callbacks reach the same message.
// An empty message means that no error is recorded yet.
struct TPngSource {
    TStream* stream = nullptr;
    char message[256] = {};
};

void ReadData(png_structp png, png_bytep out, size_t count) {
    auto* source = static_cast<TPngSource*>(png_get_io_ptr(png));
    bool complete = false;
    try {
        complete = source->stream->Read(out, static_cast<int64_t>(count)) == static_cast<int64_t>(count);
    } catch (const std::exception& e) {
        std::snprintf(source->message, sizeof source->message, "%s", e.what());
    }
    // Raised after the handler has ended, since the jump must not leave a catch block. The call
    // does not return, so libpng never goes on with a partly filled buffer.
    if (!complete) png_error(png, "the stream ends early");
}

void Error(png_structp png, png_const_charp message) {
    auto* source = static_cast<TPngSource*>(png_get_error_ptr(png));
    // The first text wins: a stream exception noted by ReadData is not replaced by the general
    // message that follows it.
    if (source->message[0] == 0) std::snprintf(source->message, sizeof source->message, "%s", message);
    // libpng requires that an error handler does not return; this lands in the setjmp of the stage
    // that is running.
    png_longjmp(png, 1);
}

void Warning(png_structp, png_const_charp) {}

// What the header tells, copied out of libpng so that nothing of it is read after a jump.
struct TPngHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int channels = 0;  // after the transformations
    size_t rowBytes = 0;
    png_color palette[256] = {};
    int paletteCount = 0;
    png_byte paletteAlpha[256] = {};
    int paletteAlphaCount = 0;
    bool hasColorKey = false;
    png_color_16 colorKey = {};
};

// Plain data only between setjmp and the jumps.
bool ReadHeader(png_structp png, png_infop info, TPngHeader* header) {
    // The jump target is valid only while this function is active, so ReadRows has to set its own.
    // After a jump the header may be half filled and the caller must not use it.
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    int interlace = 0;
    png_get_IHDR(png, info, &header->width, &header->height, &header->bitDepth, &header->colorType,
                 &interlace, nullptr, nullptr);
    png_colorp palette = nullptr;
    if (png_get_PLTE(png, info, &palette, &header->paletteCount) && palette) {
        if (header->paletteCount > 256) header->paletteCount = 256;
        std::memcpy(header->palette, palette, sizeof(png_color) * static_cast<size_t>(header->paletteCount));
    }
    png_bytep alpha = nullptr;
    png_color_16p key = nullptr;
    int alphaCount = 0;
    if (png_get_tRNS(png, info, &alpha, &alphaCount, &key)) {
        // For a palette picture the chunk lists alphas for the first entries, possibly fewer than
        // the palette has; for grey and RGB it is one key colour in the file's own bit depth.
        if (header->colorType == PNG_COLOR_TYPE_PALETTE && alpha) {
            header->paletteAlphaCount = alphaCount > 256 ? 256 : alphaCount;
            std::memcpy(header->paletteAlpha, alpha, static_cast<size_t>(header->paletteAlphaCount));
        } else if (key) {
            header->hasColorKey = true;
            header->colorKey = *key;
        }
    }
    png_set_strip_16(png);
    png_set_packing(png);
    // Unpacking alone would leave 2-bit greys as 0 to 3. Stretched to 0 to 255, a 2 becomes 170
    // and fits the grey ramp that DecodePng writes into the colour table.
    if (header->colorType == PNG_COLOR_TYPE_GRAY && header->bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (header->colorType & PNG_COLOR_MASK_COLOR) png_set_bgr(png);
    png_set_interlace_handling(png);
    // Has to follow the transformations: it applies them to info, so the channel count and row
    // size read next describe the delivered rows, while bitDepth and colorType keep the file's
    // values.
    png_read_update_info(png, info);
    header->channels = png_get_channels(png, info);
    header->rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool ReadRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    return true;
}

// Frees the libpng structs when DecodePng returns or throws. libpng keeps the address of the
// source, which therefore has to outlive the reader.
class TPngReader {
public:
    explicit TPngReader(TPngSource& source) {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, Error, Warning);
        if (png_) info_ = png_create_info_struct(png_);
        if (!png_ || !info_) throw EKavoError("PNG: out of memory");
        png_set_read_fn(png_, &source, ReadData);
    }
    ~TPngReader() { png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr); }
    TPngReader(const TPngReader&) = delete;
    TPngReader& operator=(const TPngReader&) = delete;

    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

[[noreturn]] void Damaged(const char* message) {
    throw EStreamError(std::string("PNG: ") + message);
}

// Brings a grey key to the 8-bit scale of the decoded rows: a 4-bit 7 gives 7 × 255 / 15 = 119, a
// 16-bit value its high byte.
uint8_t GreyOf(int bitDepth, uint16_t value) {
    if (bitDepth == 16) return static_cast<uint8_t>(value >> 8);
    if (bitDepth == 8) return static_cast<uint8_t>(value);
    const uint32_t top = (1u << bitDepth) - 1;
    return static_cast<uint8_t>((value & top) * 255 / top);
}

uint8_t ChannelOf(int bitDepth, uint16_t value) {
    return static_cast<uint8_t>(bitDepth == 16 ? value >> 8 : value);
}

}  // namespace

void DecodePng(TStream& stream, TDIBSurface& image, TPngTransparency& transparency) {
    transparency = {};
    const int64_t available = stream.Remaining();
    TPngSource source;
    source.stream = &stream;
    TPngReader reader(source);
    TPngHeader header;
    if (!ReadHeader(reader.png_, reader.info_, &header)) Damaged(source.message);

    const int64_t width = header.width, height = header.height;
    const int channels = header.channels;
    const int64_t bytes = static_cast<int64_t>(header.rowBytes) * height;
    // The split loop below steps channels bytes per pixel, so a row must hold at least width ×
    // channels bytes.
    if (channels < 1 || channels > 4 || static_cast<int64_t>(header.rowBytes) < width * channels)
        Damaged("unexpected pixel layout");
    // The 64 spare bytes loosen the limit for tiny streams: 1,000 available bytes allow 1,064 ×
    // 1,100 = 1,170,400 bytes of rows.
    if (bytes > kMaxPictureBytes || bytes > (available + 64) * kMaxInflateRatio)
        Damaged("picture larger than its data");

    const bool colour = channels >= 3;
    const bool alpha = channels == 2 || channels == 4;
    image.FreeAlphaPlane();
    image.SetSize(static_cast<int32_t>(width), static_cast<int32_t>(height), colour ? 24 : 8);
    std::fill(std::begin(image.ColorTable), std::end(image.ColorTable), TRGBQuad{});
    if (header.colorType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < header.paletteCount; ++i)
            image.ColorTable[i] = {header.palette[i].blue, header.palette[i].green, header.palette[i].red, 0};
    } else if (!colour) {
        for (int i = 0; i < 256; ++i) {
            const auto g = static_cast<uint8_t>(i);
            image.ColorTable[i] = {g, g, g, 0};
        }
    }

    // One- and three-channel rows land in the image directly; the others are split afterwards.
    std::vector<uint8_t> buffer;
    // Interlaced pictures are filled in several passes, so libpng needs the pointers to all rows
    // at once.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    if (alpha) {
        buffer.resize(static_cast<size_t>(bytes));
        for (int64_t y = 0; y < height; ++y)
            rows[static_cast<size_t>(y)] = buffer.data() + y * static_cast<int64_t>(header.rowBytes);
    } else {
        for (int64_t y = 0; y < height; ++y)
            rows[static_cast<size_t>(y)] = image.ScanLine(static_cast<int32_t>(y));
    }
    if (height > 0 && !ReadRows(reader.png_, rows.data())) Damaged(source.message);

    if (alpha) {
        image.NeedAlphaPlane();
        TDIBSurface& plane = *image.AlphaPlane();
        // With 4 channels bytes 0 to 2 are the colour and byte 3 the alpha; with 2 channels byte 0
        // is the grey and byte 1 the alpha.
        const int bytesPerColour = channels - 1;
        for (int64_t y = 0; y < height; ++y) {
            const uint8_t* in = rows[static_cast<size_t>(y)];
            uint8_t* out = image.ScanLine(static_cast<int32_t>(y));
            uint8_t* a = plane.ScanLine(static_cast<int32_t>(y));
            for (int64_t x = 0; x < width; ++x, in += channels) {
                std::memcpy(out + x * bytesPerColour, in, static_cast<size_t>(bytesPerColour));
                a[x] = in[bytesPerColour];
            }
        }
    }

    if (header.colorType == PNG_COLOR_TYPE_PALETTE && header.paletteAlphaCount > 0) {
        // Alphas 255, 0, 255 give index 1 and no plane; 0, 128 need a plane because 128 is
        // partial; 255, 255 leave the picture opaque with neither.
        int transparent = -1, count = 0;
        bool binary = true;
        for (int i = 0; i < header.paletteAlphaCount; ++i) {
            if (header.paletteAlpha[i] == 0) {
                if (count++ == 0) transparent = i;
            } else if (header.paletteAlpha[i] != 255) {
                binary = false;
            }
        }
        if (binary && count == 1) {
            transparency.index = transparent;
        } else if (count > 0 || !binary) {
            // Several transparent entries or partial ones: only an alpha plane keeps them all.
            image.NeedAlphaPlane();
            TDIBSurface& plane = *image.AlphaPlane();
            for (int32_t y = 0; y < image.Height(); ++y) {
                const uint8_t* in = image.ScanLine(y);
                uint8_t* a = plane.ScanLine(y);
                for (int32_t x = 0; x < image.Width(); ++x)
                    a[x] = in[x] < header.paletteAlphaCount ? header.paletteAlpha[in[x]] : 255;
            }
        }
    } else if (header.hasColorKey) {
        const png_color_16& k = header.colorKey;
        if (colour) {
            const int32_t r = ChannelOf(header.bitDepth, k.red), g = ChannelOf(header.bitDepth, k.green),
                          b = ChannelOf(header.bitDepth, k.blue);
            // Red goes in the lowest byte: red 255, green 128, blue 0 give 0x000080FF.
            transparency.color = r | g << 8 | b << 16;
        } else {
            const int32_t g = GreyOf(header.bitDepth, k.gray);
            transparency.color = g | g << 8 | g << 16;
        }
    }
}

}  // namespace kavo
