// Bitmap-file reading and writing of TDIB.
#include <algorithm>
#include <bit>
#include <cstring>

#include "files/error.h"
#include "files/stream.h"
#include "files/stream_io.h"
#include "graphics/dib.h"

namespace kavo {

namespace {

// LoadFromStream accepts these four compression values and rejects others; SaveToStream writes
// just kBiRgb and kBiBitFields, so a picture loaded from compressed data is saved uncompressed.
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitFields = 3;
// 268,435,456 bytes. LoadFromStream holds both the row storage and four bytes per pixel against
// it, so a 1-bit image is measured as if it were widened to 32 bits.
constexpr int64_t kMaxBmpBytes = int64_t{256} << 20;

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Le32(const uint8_t* p) {
    // The top byte is widened to unsigned before the shift; as a plain int, a value of 128 or more
    // would be shifted into the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24);
}
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    // The low half goes first, which makes the result little-endian: 40 is stored as the bytes 40,
    // 0, 0, 0.
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

[[noreturn]] void Damaged(const char* what) {
    throw EStreamError(std::string("bitmap file: ") + what);
}

// A channel mask as (shift, width) when its bits are contiguous; width 0 for an empty mask.
bool MaskRun(uint32_t mask, int32_t& shift, int32_t& width) {
    if (mask == 0) {
        shift = width = 0;
        return true;
    }
    // For 0x07E0 the shift is 5 and the width 6, and 0x07E0 >> 5 equals 0x3F, so the run is
    // contiguous. A mask with a gap such as 0x05 has width 2, but 5 differs from 3 and the test
    // fails. The zero mask must return earlier, because a width of 0 would make the last shift 32
    // bits, which is undefined.
    shift = std::countr_zero(mask);
    width = std::popcount(mask);
    return (mask >> shift) == (uint32_t{0xFFFFFFFF} >> (32 - width));
}

// Pixel formats the surfaces hold as they are: blue at bit 0, green above it, red above green.
bool MasksFitRecord(uint32_t r, uint32_t g, uint32_t b, TPixelFormat& format) {
    int32_t rs, rw, gs, gw, bs, bw;
    if (!MaskRun(r, rs, rw) || !MaskRun(g, gs, gw) || !MaskRun(b, bs, bw)) return false;
    if (rw < 1 || gw < 1 || bw < 1 || rw > 8 || gw > 8 || bw > 8) return false;
    // The channels must touch, with no unused bits between them. Masks 0xF800, 0x07E0 and 0x001F
    // pass: blue is 5 wide at 0, green starts at 5, red at 5 + 6 = 11. With red and blue swapped,
    // blue starts at 11 and the caller has to convert the pixels.
    if (bs != 0 || gs != bw || rs != bw + gw) return false;
    format = TPixelFormat{rw, gw, bw};
    return true;
}

uint8_t ExtractChannel(uint32_t value, uint32_t mask) {
    if (mask == 0) return 0;
    int32_t shift = std::countr_zero(mask);
    int32_t width = std::popcount(mask);
    uint32_t c = (value & mask) >> shift;
    // Wider channels keep their top eight bits. Narrower ones are moved to the top and their high
    // bits repeated below, so that a full 5-bit channel reaches full brightness: 31 becomes 248 |
    // 7 = 255, and 16 becomes 128 | 4 = 132.
    if (width >= 8) return static_cast<uint8_t>(c >> (width - 8));
    uint32_t wide = c << (8 - width);
    return static_cast<uint8_t>(wide | (wide >> width));
}

// Decodes RLE8 or RLE4 data into bottom-up rows; pixels that fall outside the image are dropped.
void DecodeRle(const std::vector<uint8_t>& data, bool rle4, int32_t width, int32_t height, int64_t rowBytes,
               TDibBits& bits) {
    size_t pos = 0;
    int64_t x = 0, y = 0;  // y counts rows in file order (from the bottom)
    auto next = [&]() -> uint8_t {
        if (pos >= data.size()) Damaged("compressed data ends early");
        return data[pos++];
    };
    auto put = [&](uint8_t index) {
        // x advances even when the pixel is dropped, so a run that is too long does not wrap into
        // the next row; only an end-of-line code or a delta changes y.
        if (x < width && y < height) {
            uint8_t* row = bits.data() + y * rowBytes;
            if (rle4) {
                uint8_t& b = row[x >> 1];
                // Two pixels share a byte, the even x in the high half. The other half is kept,
                // since its pixel may have been written already.
                b = (x & 1) ? ((b & 0xF0) | (index & 0x0F)) : ((b & 0x0F) | (index << 4));
            } else {
                row[x] = index;
            }
        }
        ++x;
    };
    // Data comes in pairs of bytes. A first byte above 0 is a run length; a first byte of 0 makes
    // the second a command: 0 ends the row, 1 ends the picture, 2 moves the position, and 3 or
    // more announces that many literal pixels. Decoding also stops once y reaches the height, so a
    // missing end code does no harm.
    while (y < height) {
        uint8_t count = next();
        uint8_t code = next();
        if (count > 0) {
            // In RLE4 the two halves of the code alternate: count 5 with code 0x4A gives 4, A, 4,
            // A, 4.
            for (int i = 0; i < count; ++i)
                put(rle4 ? ((i & 1) ? code & 0x0F : code >> 4) : code);
        } else if (code == 0) {
            x = 0;
            ++y;
        } else if (code == 1) {
            return;
        } else if (code == 2) {
            // Pixels jumped over keep the index 0 with which the caller filled the buffer.
            x += next();
            y += next();
        } else {
            size_t bytes = rle4 ? (code + 1) / 2 : code;
            for (int i = 0; i < code; ++i) {
                // A literal RLE4 byte is fetched at even i and looked at again at odd i, so next()
                // runs once per two pixels.
                uint8_t b = rle4 && (i & 1) ? data[pos - 1] : next();
                put(rle4 ? ((i & 1) ? b & 0x0F : b >> 4) : b);
            }
            // Literal data is padded to an even number of bytes. Five RLE4 pixels take 3 bytes
            // plus one of padding; without skipping it, the following pairs would be read one byte
            // out of step.
            if (bytes & 1) next();
        }
    }
}

}  // namespace

void TDIB::LoadFromStream(TStream& stream) {
    // Offsets in the file header count from this position, so a bitmap that sits behind other data
    // in the stream can be loaded too. Everything is parsed into locals, and the object's own
    // table and pixels are replaced only at the end; an exception during parsing leaves the old
    // picture in place.
    const int64_t start = stream.GetPosition();
    const int64_t total = stream.Remaining();
    uint8_t fileHeader[14];
    stream.ReadBuffer(fileHeader, sizeof(fileHeader));
    if (std::memcmp(fileHeader, kBmpSignature.data(), kBmpSignature.size()) != 0) Damaged("no BM signature");
    const uint32_t offBits = Le32(fileHeader + 10);

    uint8_t sizeBytes[4];
    stream.ReadBuffer(sizeBytes, 4);
    const uint32_t headerSize = Le32(sizeBytes);
    if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
        headerSize != 124)
        Damaged("unknown header");
    uint8_t header[124] = {};
    std::memcpy(header, sizeBytes, 4);
    stream.ReadBuffer(header + 4, headerSize - 4);

    int64_t width, height;
    int32_t bitCount;
    uint32_t compression = kBiRgb, colorsUsed = 0;
    uint32_t masks[3] = {0, 0, 0};
    const bool core = headerSize == 12;
    // The 12-byte header has 16-bit unsigned sizes, hence no top-down form, and its colour table
    // uses three bytes per entry instead of four.
    if (core) {
        width = Le16(header + 4);
        height = Le16(header + 6);
        bitCount = Le16(header + 10);
    } else {
        width = static_cast<int32_t>(Le32(header + 4));
        height = static_cast<int32_t>(Le32(header + 8));
        bitCount = Le16(header + 14);
        compression = Le32(header + 16);
        colorsUsed = Le32(header + 32);
        // Headers of 52 bytes or more contain the masks. Behind a 40-byte header they follow as 12
        // separate bytes, which must be consumed here so that the stream stands at the end of the
        // headers.
        if (headerSize >= 52) {
            masks[0] = Le32(header + 40);
            masks[1] = Le32(header + 44);
            masks[2] = Le32(header + 48);
        } else if (compression == kBiBitFields) {
            uint8_t m[12];
            stream.ReadBuffer(m, 12);
            for (int i = 0; i < 3; ++i)
                masks[i] = Le32(m + 4 * i);
        }
    }
    if (!IsDibBitCount(bitCount)) Damaged("unsupported bit count");
    const bool topDown = height < 0;
    // The sizes are 64-bit, so negating -2147483648 gives 2147483648 without overflow, and the
    // range check below then rejects it.
    if (topDown) height = -height;
    if (width < 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) Damaged("bad size");
    switch (compression) {
        case kBiRgb:
            break;
        case kBiRle8:
            if (bitCount != 8 || topDown) Damaged("bad RLE8 header");
            break;
        case kBiRle4:
            if (bitCount != 4 || topDown) Damaged("bad RLE4 header");
            break;
        case kBiBitFields:
            if (bitCount != 16 && bitCount != 32) Damaged("bit fields need 16 or 32 bits");
            break;
        default:
            Damaged("unsupported compression");
    }

    // Colour table.
    TRGBQuad table[256] = {};
    if (bitCount <= 8) {
        const int64_t entrySize = core ? 3 : 4;
        int64_t count = core || colorsUsed == 0 ? (int64_t{1} << bitCount) : colorsUsed;
        const int64_t tableStart = stream.GetPosition() - start;
        // The table may not run into the pixels. With a 40-byte header and offBits 118, the gap is
        // 118 - 54 = 64 bytes, so at most 16 entries are read even if the header asks for 256.
        if (offBits > tableStart) count = std::min(count, (offBits - tableStart) / entrySize);
        CheckStreamHolds(stream, count * entrySize);
        for (int64_t i = 0; i < count; ++i) {
            uint8_t e[4];
            stream.ReadBuffer(e, entrySize);
            // Entries beyond 256 are read but not stored: when offBits is 0, the pixels are taken
            // to begin where this loop leaves the stream.
            if (i < 256) table[i] = TRGBQuad{e[0], e[1], e[2], 0};
        }
    }

    // Pixel format and how the pixels are taken.
    TPixelFormat format = kFormat888;
    bool convertMasks = false;
    if (bitCount == 16) format = kFormat555;
    // MasksFitRecord sets format itself when it succeeds. Otherwise the pixels are read in their
    // file layout and rewritten as 32-bit below.
    if (compression == kBiBitFields && !MasksFitRecord(masks[0], masks[1], masks[2], format)) {
        convertMasks = true;
        format = kFormat888;
    }

    const int64_t rowBytes = DibRowBytes(width, bitCount);
    if (rowBytes < 0 || rowBytes * height > kMaxBmpBytes || width * height * 4 > kMaxBmpBytes)
        Damaged("image too large");
    // The budget is asked about the final storage, which for converted 16-bit pixels is larger
    // than what the file holds.
    const int64_t outBytes = (convertMasks ? DibRowBytes(width, 32) : rowBytes) * height;
    if (!SurfaceBudgetAllows(outBytes, static_cast<int64_t>(Size()))) throw EKavoError("bitmap too large");
    const int64_t dataStart = offBits != 0 ? offBits : stream.GetPosition() - start;
    if (dataStart < 14 + headerSize || dataStart > total) Damaged("bad pixel offset");
    stream.SetPosition(start + dataStart);
    const int64_t dataBytes = total - dataStart;

    TDibBits bits;
    if (compression == kBiRle8 || compression == kBiRle4) {
        // A few compressed bytes may not claim an enormous picture.
        if (width * height > dataBytes * 1024 + (int64_t{1} << 20)) Damaged("image too large for its data");
        std::vector<uint8_t> data(static_cast<size_t>(dataBytes));
        stream.ReadBuffer(data.data(), dataBytes);
        bits.assign(static_cast<size_t>(rowBytes * height), 0);
        DecodeRle(data, compression == kBiRle4, static_cast<int32_t>(width), static_cast<int32_t>(height),
                  rowBytes, bits);
    } else {
        CheckStreamHolds(stream, rowBytes * height);
        bits.resize(static_cast<size_t>(rowBytes * height));
        // Storage is bottom-up, so a top-down file is read into the last row first: with three
        // rows, the file's rows go to rows 2, 1 and 0.
        if (topDown) {
            for (int64_t y = height - 1; y >= 0; --y)
                stream.ReadBuffer(bits.data() + y * rowBytes, rowBytes);
        } else {
            stream.ReadBuffer(bits.data(), rowBytes * height);
        }
    }

    if (convertMasks) {
        const int64_t outRow = DibRowBytes(width, 32);
        TDibBits wide(static_cast<size_t>(outRow * height));
        for (int64_t y = 0; y < height; ++y) {
            const uint8_t* in = bits.data() + y * rowBytes;
            uint8_t* out = wide.data() + y * outRow;
            for (int64_t x = 0; x < width; ++x) {
                // Masks are in red, green, blue order while the bytes are stored blue first, hence
                // the reversed indices.
                uint32_t v = bitCount == 16 ? Le16(in + 2 * x) : Le32(in + 4 * x);
                out[4 * x] = ExtractChannel(v, masks[2]);
                out[4 * x + 1] = ExtractChannel(v, masks[1]);
                out[4 * x + 2] = ExtractChannel(v, masks[0]);
                out[4 * x + 3] = 0;
            }
        }
        bits = std::move(wide);
        bitCount = 32;
    }

    std::memcpy(ColorTable, table, sizeof(table));
    Adopt(static_cast<int32_t>(width), static_cast<int32_t>(height), bitCount, format, std::move(bits));
}

void TDIB::SaveToStream(TStream& stream) const {
    const bool indexed = bitCount_ <= 8;
    // Only layouts that a reader could not assume from the bit count need masks: 16-bit other than
    // 5-5-5 and 32-bit other than 8-8-8.
    const bool bitFields =
        bitCount_ == 16 ? !(format_ == kFormat555) : bitCount_ == 32 && !(format_ == kFormat888);
    // Four bytes per palette entry, or three 32-bit masks. An 8-bit image has 1024 table bytes and
    // its pixels start at 1078; a 5-6-5 image starts at 66, a 24-bit one at 54.
    const uint32_t tableBytes = indexed ? (4u << bitCount_) : bitFields ? 12 : 0;
    const uint32_t offBits = 14 + 40 + tableBytes;
    std::vector<uint8_t> out;
    out.reserve(offBits);
    out.insert(out.end(), kBmpSignature.begin(), kBmpSignature.end());
    Put32(out, static_cast<uint32_t>(offBits + bits_.size()));
    Put32(out, 0);
    Put32(out, offBits);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(width_));
    Put32(out, static_cast<uint32_t>(height_));
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(bitCount_));
    Put32(out, bitFields ? kBiBitFields : kBiRgb);
    Put32(out, static_cast<uint32_t>(bits_.size()));
    Put32(out, 2835);  // 72 dots per inch
    Put32(out, 2835);
    // Zero colours used means a full table, which is what is written below and what LoadFromStream
    // assumes.
    Put32(out, 0);
    Put32(out, 0);
    if (indexed) {
        for (int i = 0; i < (1 << bitCount_); ++i) {
            out.push_back(ColorTable[i].rgbBlue);
            out.push_back(ColorTable[i].rgbGreen);
            out.push_back(ColorTable[i].rgbRed);
            out.push_back(0);
        }
    } else if (bitFields) {
        Put32(out, format_.RMask());
        Put32(out, format_.GMask());
        Put32(out, format_.BMask());
    }
    stream.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
    // The rows go out in storage order, which matches the positive height in the header: bottom
    // row first.
    if (!bits_.empty()) stream.WriteBuffer(bits_.data(), static_cast<int64_t>(bits_.size()));
}

void TDIB::LoadFromFile(const std::string& path) {
    TFileStream stream(path, FileMode::OpenRead);
    LoadFromStream(stream);
}

void TDIB::SaveToFile(const std::string& path) const {
    TFileStream stream(path, FileMode::Create);
    SaveToStream(stream);
}

}  // namespace kavo
