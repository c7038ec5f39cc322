// The PNG loader of layered-image lists on arbitrary bytes. Inputs that do not begin with the PNG
// signature become a well-formed file built from their first bytes (size, bit depth, colour type,
// interlacing, palette and transparency), the rest compressed as its image data, so that the smoke
// pass reaches libpng's row decoding and our alpha and key handling.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/error.h"
#include "files/stream.h"
#include "graphics/vesk_format.h"

namespace {

// PNG stores its integers high byte first, so 33 becomes 00 00 00 21.
void Put32(std::string& out, uint32_t v) {
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The length counts the body alone, while the CRC covers type and body but not the length. The
// type must have four characters.
void Chunk(std::string& out, const char* type, const std::string& body) {
    Put32(out, static_cast<uint32_t>(body.size()));
    const std::string typed = std::string(type, 4) + body;
    out += typed;
    Put32(out, static_cast<uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

std::string Plausible(const uint8_t* data, size_t size) {
    static const uint8_t kTypes[] = {0, 2, 3, 4, 6, 3, 2, 0};
    // Rows follow typeRow and hold the depths PNG allows for that colour type. Repeated values
    // fill each row to five, so h[3] % 5 always finds a valid one.
    static const uint8_t kDepths[][5] = {
        {1, 2, 4, 8, 16}, {8, 16, 8, 16, 8}, {1, 2, 4, 8, 8}, {8, 16, 8, 16, 8}, {8, 16, 8, 16, 8}};
    uint8_t h[8] = {};
    if (size > 0) std::memcpy(h, data, size < 8 ? size : 8);  // an empty input may have no bytes at all
    const uint8_t type = kTypes[h[2] & 7];
    const int typeRow = type == 0 ? 0 : type == 2 ? 1 : type == 3 ? 2 : type == 4 ? 3 : 4;
    std::string out("\x89PNG\r\n\x1A\n", 8);
    std::string header;
    // Sides run from 1 to 33, as PNG forbids zero: a byte of 40 gives 1 + 7 = 8.
    Put32(header, 1 + h[0] % 33);
    Put32(header, 1 + h[1] % 33);
    header.push_back(static_cast<char>(kDepths[typeRow][h[3] % 5]));
    header.push_back(static_cast<char>(type));
    // Compression and filter method; PNG defines only 0 for both.
    header.push_back(0);
    header.push_back(0);
    header.push_back(static_cast<char>(h[4] & 1));
    Chunk(out, "IHDR", header);
    if (type == 3) Chunk(out, "PLTE", std::string(3 * (1 + h[5] % 16), '\x55'));
    if (h[6] & 1) {
        if (type == 3) {
            // PNG allows no more alpha entries than palette entries. Both counts come from h[5],
            // which keeps to that: 20 gives five colours and one alpha, 7 gives eight and four.
            std::string alpha(1 + h[5] % 4, '\xFF');
            alpha[0] = static_cast<char>(h[7]);
            Chunk(out, "tRNS", alpha);
        } else if (type == 0) {
            // One 16-bit grey sample of value 1. The explicit length is needed because the text
            // starts with a zero byte.
            Chunk(out, "tRNS", std::string("\0\1", 2));
        } else if (type == 2) {
            Chunk(out, "tRNS", std::string(6, '\0'));
        }
    }
    const size_t skip = size < 8 ? size : 8;
    const std::string raw(reinterpret_cast<const char*>(data + skip), size - skip);
    // compressBound gives room for the worst case, and compress then sets packedSize to the bytes
    // really written. The raw data is not fitted to the header's size, so rows may run short or be
    // left over.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<Bytef> packed(packedSize);
    compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    Chunk(out, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packedSize));
    Chunk(out, "IEND", "");
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Four matching signature bytes are enough to pass the input on unchanged, so damage in the
    // other four reaches the loader too.
    const std::string bytes = size >= 8 && std::memcmp(data, "\x89PNG", 4) == 0
                                  ? std::string(reinterpret_cast<const char*>(data), size)
                                  : Plausible(data, size);
    kavo::TMemoryStream stream(bytes);
    kavo::TVeskFrameList list;
    try {
        list.LoadPNG(stream);
    } catch (const kavo::EStreamError&) {
        // A failed load must leave no frames behind. Exceptions of other kinds are not caught and
        // end the run.
        if (list.Count() != 0) std::abort();
        return 0;
    }
    const kavo::TVeskFrame& frame = *list.GetFrame(0);
    const kavo::TDIBSurface& image = frame.Composite;
    if (image.BitCount() != 8 && image.BitCount() != 24) std::abort();
    if (image.AlphaPlane() &&
        (image.AlphaPlane()->Width() != image.Width() || image.AlphaPlane()->Height() != image.Height()))
        std::abort();
    // An 8-bit image has at most 256 palette entries, so its key must fit 0 to 255; a negative
    // index skips the check.
    if (frame.TransparentIndex >= 0 && image.BitCount() == 8 && frame.TransparentIndex > 255) std::abort();
    return 0;
}
