// The mouse pointer reader on arbitrary bytes. Inputs that begin like no pointer file become one built
// from their first bytes (picture size, bit count, mask, an animation around it), the rest as the
// pixel rows, so that the smoke pass reaches the row decoding and the animation's chunks.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/error.h"
#include "files/stream.h"
#include "graphics/cursor_file.h"
#include "tests/support/little_endian.h"

namespace {

using kavo::test::Put16;
using kavo::test::Put32;

// The size field counts the body without the padding byte that keeps chunks at even lengths: a
// 5-byte body is stored as size 5 but takes 14 bytes in all. The id must have four characters,
// hence the blank in "seq ".
void Chunk(std::string& out, const char* id, const std::string& body) {
    out.append(id, 4);
    Put32(out, static_cast<uint32_t>(body.size()));
    out += body;
    if (body.size() % 2 != 0) out.push_back('\0');
}

// The first six bytes choose the header fields, zero where the input is shorter; what follows them
// becomes the picture data, whatever its length.
std::string Plausible(const uint8_t* data, size_t size) {
    static const uint16_t kBits[] = {1, 4, 8, 24, 32, 32, 8, 16};
    uint8_t h[6] = {};
    if (size > 0) std::memcpy(h, data, size < 6 ? size : 6);  // an empty input may have no bytes at all
    const size_t skip = size < 6 ? size : 6;
    const std::string rest(reinterpret_cast<const char*>(data + skip), size - skip);
    const uint32_t width = 1 + h[0] % 40, height = 1 + h[1] % 40;
    const uint16_t bits = kBits[h[2] & 7];
    std::string picture;
    Put32(picture, 40);
    Put32(picture, width);
    // The height is doubled because a pointer's bitmap header counts the colour rows and the mask
    // rows together.
    Put32(picture, height * 2);
    Put16(picture, 1);
    Put16(picture, bits);
    Put32(picture, 0);
    Put32(picture, 0);
    Put32(picture, 0);
    Put32(picture, 0);
    Put32(picture, h[3] % 20);  // colours used
    Put32(picture, 0);
    picture += rest;
    std::string file;
    Put16(file, 0);
    Put16(file, 1 + (h[4] & 1));
    Put16(file, 1);
    file.push_back(static_cast<char>(width));
    file.push_back(static_cast<char>(height));
    file.push_back(0);
    file.push_back(0);
    // The hot spot goes up to 47 while a side is at most 40, so it can lie outside the picture;
    // the frames read must still have it inside.
    Put16(file, h[5] % 48);
    Put16(file, h[5] % 48);
    Put32(file, static_cast<uint32_t>(picture.size()));
    // The picture starts after the 6-byte header and one 16-byte directory entry.
    Put32(file, 22);
    file += picture;
    if ((h[4] & 2) == 0) return file;
    std::string header;
    Put32(header, 36);
    Put32(header, 2);
    // Zero to four steps, taken from the same byte as the colour count: 7 gives 7 colours and 2
    // steps.
    Put32(header, h[3] % 5);
    for (int i = 0; i < 4; ++i)
        Put32(header, 0);
    Put32(header, h[5]);
    // The flag announcing a sequence and the "seq " chunk itself hang on different bits, so either
    // can occur without the other.
    Put32(header, (h[4] & 4) ? 1 : 3);
    std::string body = "ACON";
    Chunk(body, "anih", header);
    std::string sequence;
    // With h[4] >> 4 at 3, four steps name frames 0, 1, 2 and 3 although the file holds two. The
    // same numbers serve as the rates, so the first rate is zero.
    for (int i = 0; i < h[3] % 5; ++i)
        Put32(sequence, static_cast<uint32_t>(i) % (1 + (h[4] >> 4)));
    if (h[4] & 8) Chunk(body, "seq ", sequence);
    Chunk(body, "rate", sequence);
    std::string frames = "fram";
    Chunk(frames, "icon", file);
    Chunk(frames, "icon", file);
    Chunk(body, "LIST", frames);
    std::string riff;
    Chunk(riff, "RIFF", body);
    return riff;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The size test comes first so that memcmp never reads past a short input.
    const bool asIs =
        size >= 4 && (std::memcmp(data, "RIFF", 4) == 0 || std::memcmp(data, "\0\0\2\0", 4) == 0 ||
                      std::memcmp(data, "\0\0\1\0", 4) == 0);
    const std::string bytes =
        asIs ? std::string(reinterpret_cast<const char*>(data), size) : Plausible(data, size);
    kavo::TMemoryStream stream(bytes);
    kavo::platform::TCursorImage image;
    try {
        image = kavo::ReadCursorFile(stream);
    } catch (const kavo::EStreamError&) {
        return 0;
    }
    if (image.frames.empty()) std::abort();
    int64_t pixels = 0;
    for (const auto& frame : image.frames) {
        if (frame.width < 1 || frame.height < 1 || frame.width > kavo::kMaxCursorSide ||
            frame.height > kavo::kMaxCursorSide)
            std::abort();
        if (frame.pixels.size() != static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height))
            std::abort();
        if (frame.hotX < 0 || frame.hotY < 0 || frame.hotX >= frame.width || frame.hotY >= frame.height)
            std::abort();
        pixels += static_cast<int64_t>(frame.pixels.size());
    }
    // The limit holds for all frames together, not for each one.
    if (pixels > kavo::kMaxCursorPixels) std::abort();
    // A step must name an existing frame and last some time, even where the file says otherwise.
    for (const auto& step : image.steps)
        if (step.frame >= image.frames.size() || step.milliseconds == 0) std::abort();
    return 0;
}
