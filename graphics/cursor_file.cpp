/*
 * Turns a pointer file into frames of ARGB pixels with hot spots and, for an animation, timed
 * steps. ReadCursorFile loads the rest of the stream and chooses by its first twelve bytes:
 * ReadAnimated walks the RIFF chunks and hands its icon chunks to ReadIconDirectory, which
 * otherwise gets the whole file. The directory reader picks one picture and passes it to the PNG
 * or the bitmap decoder. One pixel budget goes through all of them, so its limit holds for the
 * file, not for a frame. The string views point into the loaded bytes, which must outlive the
 * parsing.
 */
#include "graphics/cursor_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "files/error.h"
#include "files/stream.h"
#include "graphics/dib_surface.h"
#include "graphics/png_decoder.h"

namespace kavo {
namespace {

using platform::TCursorFrame;
using platform::TCursorImage;

constexpr int32_t kStandardSide = 32;
// Animation rates count sixtieths of a second.
constexpr uint32_t kJiffiesPerSecond = 60;
// Each frame becomes a pointer of the display's; no animation in use comes near.
constexpr size_t kMaxFrames = 1024;

// Leaves by exception, so the code after a failed check can rely on what the check asked for.
[[noreturn]] void Fail(const char* what) {
    throw EStreamError(std::string("cursor file: ") + what);
}

// Little-endian, put together from single bytes, so neither alignment nor the machine's byte order
// matters. The bytes pass through uint8_t because a signed char of 0x80 or more would spread its
// sign over the upper bits. The caller must have checked that at + 1 lies inside the view.
uint16_t Le16(std::string_view b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

uint32_t Le32(std::string_view b, size_t at) {
    return static_cast<uint32_t>(Le16(b, at)) | static_cast<uint32_t>(Le16(b, at + 2)) << 16;
}

// Big-endian, as PNG stores its numbers: the bytes 00 00 01 00 give 256, where Le32 would give
// 65536.
uint32_t Be32(std::string_view b, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}

// Counts the pixels of every frame against the file's allowance.
class TPixelBudget {
public:
    // Must be called before a frame's pixels are allocated or decoded, so that an oversized file
    // fails before it costs memory. The callers have already held both sides to 256: one frame
    // adds at most 65536, and 64 such frames just fit the limit of 4194304.
    void Take(int64_t pixels) {
        used_ += pixels;
        if (used_ > kMaxCursorPixels) Fail("too many pixels");
    }

private:
    int64_t used_ = 0;
};

// Alpha in the top byte and blue in the lowest: opaque red is 0xFFFF0000.
uint32_t Argb(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<uint32_t>(alpha) << 24 | static_cast<uint32_t>(red) << 16 |
           static_cast<uint32_t>(green) << 8 | blue;
}

bool IsPng(std::string_view data) {
    return data.size() >= 8 && data.substr(0, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8);
}

// A pixel's alpha comes from the image's alpha plane, or is 255 without one, and drops to 0 where
// the pixel matches the transparent index or colour.
TCursorFrame DecodePngFrame(std::string_view data, TPixelBudget& budget) {
    // The size is looked at before libpng inflates anything: a small file can claim a huge picture.
    if (data.size() < 24 || data.substr(12, 4) != "IHDR") Fail("PNG picture without its header");
    // The signature (8 bytes), the chunk length (4) and the name IHDR (4) come first, so the width
    // stands at byte 16 and the height at 20; the 24-byte check covers both.
    const uint32_t width = Be32(data, 16), height = Be32(data, 20);
    if (width == 0 || height == 0 || width > kMaxCursorSide || height > kMaxCursorSide)
        Fail("picture size out of range");
    budget.Take(int64_t{width} * height);
    TMemoryStream stream{std::string(data)};
    TDIBSurface image;
    TPngTransparency transparency;
    DecodePng(stream, image, transparency);
    TCursorFrame frame;
    frame.width = image.Width();
    frame.height = image.Height();
    frame.pixels.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));
    const TDIBSurface* alpha = image.AlphaPlane();
    for (int32_t y = 0; y < frame.height; ++y) {
        for (int32_t x = 0; x < frame.width; ++x) {
            const uint32_t value = image.GetPixel(x, y);
            uint8_t r = 0, g = 0, b = 0;
            image.PixelToRGB(value, true, r, g, b);
            uint8_t a = alpha ? static_cast<uint8_t>(alpha->GetPixel(x, y)) : 255;
            // Packed with red in the low byte for the comparison with transparency.color, unlike
            // the frame's pixels, which have blue there.
            const int32_t colour = r | g << 8 | b << 16;
            // Up to 8 bits the value is compared as an index, not as a colour: two palette entries
            // of the same colour can differ in transparency.
            if (image.BitCount() <= 8 ? static_cast<int32_t>(value) == transparency.index
                                      : colour == transparency.color)
                a = 0;
            frame.pixels[static_cast<size_t>(y) * static_cast<size_t>(frame.width) + static_cast<size_t>(x)] =
                Argb(a, r, g, b);
        }
    }
    return frame;
}

// A device-independent bitmap of twice the picture's height: the colours, then the 1-bit AND mask.
TCursorFrame DecodeBitmapFrame(std::string_view data, TPixelBudget& budget) {
    if (data.size() < 40) Fail("bitmap header cut short");
    const uint32_t headerSize = Le32(data, 0);
    if (headerSize < 40 || headerSize > data.size()) Fail("bitmap header size");
    const auto width = static_cast<int32_t>(Le32(data, 4));
    const auto doubleHeight = static_cast<int32_t>(Le32(data, 8));
    const uint16_t bitCount = Le16(data, 14);
    const uint32_t compression = Le32(data, 16);
    const uint32_t colorsUsed = Le32(data, 32);
    // The stored height counts colour rows and mask rows together: a 32 x 32 picture says 64, and
    // an odd number cannot be halved. The bounds also keep the offset arithmetic below small.
    if (width <= 0 || width > kMaxCursorSide || doubleHeight <= 0 || doubleHeight % 2 != 0 ||
        doubleHeight / 2 > kMaxCursorSide)
        Fail("picture size out of range");
    if (compression != 0) Fail("compressed bitmap");
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        Fail("bit count");
    const int32_t height = doubleHeight / 2;
    budget.Take(int64_t{width} * height);
    size_t tableEntries = 0;
    if (bitCount <= 8) {
        const size_t full = size_t{1} << bitCount;
        // Zero stands for a full table, 16 entries at 4 bits, and a count beyond what the bits can
        // address is cut to that. A shorter table must stay short, since the rows begin right
        // behind it.
        tableEntries = colorsUsed == 0 || colorsUsed > full ? full : colorsUsed;
    }
    // A header longer than 40 bytes is accepted; its further fields are skipped by starting the
    // table at its stated size.
    const size_t tableAt = headerSize;
    // Rows are padded to 4 bytes: 33 pixels at 1 bit take (33 + 31) / 32 * 4 = 8 bytes.
    const size_t colourRow = (static_cast<size_t>(width) * bitCount + 31) / 32 * 4;
    const size_t maskRow = (static_cast<size_t>(width) + 31) / 32 * 4;
    const size_t colourAt = tableAt + tableEntries * 4;
    const size_t maskAt = colourAt + colourRow * static_cast<size_t>(height);
    // For 32 x 32 pixels at 32 bits behind a 40-byte header, the colours start at 40, the mask at
    // 4136 and the end is 4264. This one check covers the table and row reads below, as the table
    // lies ahead of the rows.
    if (maskAt + maskRow * static_cast<size_t>(height) > data.size()) Fail("bitmap rows cut short");

    TCursorFrame frame;
    frame.width = width;
    frame.height = height;
    frame.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    std::vector<uint8_t> masked(frame.pixels.size());
    bool anyAlpha = false;
    for (int32_t y = 0; y < height; ++y) {
        // Rows are stored bottom first.
        const size_t stored = static_cast<size_t>(height - 1 - y);
        const std::string_view colours = data.substr(colourAt + stored * colourRow, colourRow);
        const std::string_view mask = data.substr(maskAt + stored * maskRow, maskRow);
        for (int32_t x = 0; x < width; ++x) {
            const auto ux = static_cast<size_t>(x);
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + ux;
            uint8_t a = 255, r = 0, g = 0, b = 0;
            if (bitCount >= 24) {
                const size_t at = ux * (bitCount / 8u);
                b = static_cast<uint8_t>(colours[at]);
                g = static_cast<uint8_t>(colours[at + 1]);
                r = static_cast<uint8_t>(colours[at + 2]);
                if (bitCount == 32) {
                    a = static_cast<uint8_t>(colours[at + 3]);
                    // A fourth byte that is zero in the whole picture counts as no alpha channel;
                    // taken as alpha it would make the pointer invisible.
                    anyAlpha = anyAlpha || a != 0;
                }
            } else {
                const size_t bit = ux * bitCount;
                const auto byte = static_cast<uint8_t>(colours[bit / 8]);
                // The leftmost pixel sits in the highest bits: at 4 bits, pixel 1 has bit = 4, so
                // the shift is 8 - 4 - 4 = 0 and takes the low half of byte 0.
                const size_t index = (byte >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1);
                // An index past a short table has no entry; the pixel stays black rather than
                // taking row bytes for a colour.
                if (index < tableEntries) {
                    const size_t at = tableAt + index * 4;
                    b = static_cast<uint8_t>(data[at]);
                    g = static_cast<uint8_t>(data[at + 1]);
                    r = static_cast<uint8_t>(data[at + 2]);
                }
            }
            frame.pixels[i] = Argb(a, r, g, b);
            masked[i] = (static_cast<uint8_t>(mask[ux / 8]) >> (7 - ux % 8)) & 1;
        }
    }
    // A picture with an alpha channel of its own is drawn by it; any other by its mask, where a masked
    // pixel that is not black would invert the screen.
    if (!anyAlpha) {
        for (size_t i = 0; i < frame.pixels.size(); ++i) {
            // The top byte is stripped first, because 32-bit pictures arrive here with 0 in it and
            // the others with 255, and the test for black must see the colour alone.
            const uint32_t colour = frame.pixels[i] & 0x00FFFFFFu;
            frame.pixels[i] = !masked[i] ? colour | 0xFF000000u : colour == 0 ? 0 : 0xFF000000u;
        }
    }
    return frame;
}

// The bits per pixel of a directory's picture, read from the picture itself (a cursor's entry holds its
// hot spot where an icon's holds the bit count); -1 when it lies outside the file.
int32_t PictureDepth(std::string_view data, uint32_t offset, uint32_t size) {
    // Subtracting after the offset check avoids the sum offset + size, which could wrap in 32
    // bits.
    if (offset > data.size() || size > data.size() - offset) return -1;
    const std::string_view picture = data.substr(offset, size);
    if (IsPng(picture)) return 32;
    return picture.size() >= 16 ? Le16(picture, 14) : -1;
}

// An ".ico" or ".cur" file: the picture nearest the standard size.
TCursorFrame ReadIconDirectory(std::string_view data, TPixelBudget& budget) {
    if (data.size() < 6 || Le16(data, 0) != 0) Fail("not a cursor or icon file");
    const uint16_t type = Le16(data, 2);
    const uint16_t count = Le16(data, 4);
    if ((type != 1 && type != 2) || count == 0) Fail("not a cursor or icon file");
    if (data.size() < 6 + size_t{count} * 16) Fail("directory cut short");
    size_t best = 0;
    int32_t bestDistance = INT32_MAX, bestDepth = -1;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 6 + i * 16;
        // The width byte cannot hold 256, so 0 stands for it. The height byte plays no part in the
        // choice.
        const int32_t side = static_cast<uint8_t>(data[at]) == 0 ? 256 : static_cast<uint8_t>(data[at]);
        const int32_t distance = std::abs(side - kStandardSide);
        const int32_t depth = PictureDepth(data, Le32(data, at + 12), Le32(data, at + 8));
        // Sides 16 and 48 are both 16 away from 32, so the deeper picture wins; between full
        // equals the earlier entry stays.
        if (distance < bestDistance || (distance == bestDistance && depth > bestDepth)) {
            best = i;
            bestDistance = distance;
            bestDepth = depth;
        }
    }
    const size_t at = 6 + best * 16;
    const uint32_t size = Le32(data, at + 8);
    const uint32_t offset = Le32(data, at + 12);
    // A nearer size wins even with depth -1, so the chosen picture may lie outside the data and
    // has to be checked before it is cut out.
    if (offset > data.size() || size > data.size() - offset) Fail("picture outside the file");
    const std::string_view picture = data.substr(offset, size);
    TCursorFrame frame =
        IsPng(picture) ? DecodePngFrame(picture, budget) : DecodeBitmapFrame(picture, budget);
    if (type == 2) {
        frame.hotX = Le16(data, at + 4);
        frame.hotY = Le16(data, at + 6);
    } else {
        frame.hotX = frame.width / 2;
        frame.hotY = frame.height / 2;
    }
    // The fields are 16-bit and unsigned, so just the upper end needs a limit: 40 in a picture 32
    // wide becomes 31.
    frame.hotX = std::min(frame.hotX, frame.width - 1);
    frame.hotY = std::min(frame.hotY, frame.height - 1);
    return frame;
}

// Both views point into the file's bytes, so a chunk must not outlive them.
struct TRiffChunk {
    std::string_view id;
    std::string_view body;
};

// The chunks of a RIFF list's body, each padded to an even size.
std::vector<TRiffChunk> RiffChunks(std::string_view body) {
    std::vector<TRiffChunk> chunks;
    size_t at = 0;
    // Here at is at most body.size(), so the unsigned difference cannot wrap. Fewer than 8 bytes
    // left at the end are ignored.
    while (body.size() - at >= 8) {
        const uint32_t size = Le32(body, at + 4);
        if (size > body.size() - at - 8) Fail("chunk runs past its list");
        chunks.push_back({body.substr(at, 4), body.substr(at + 8, size)});
        at += 8 + size + (size & 1);
        // The padding byte of an odd last chunk may be absent: with 11 bytes and a chunk of 3, at
        // becomes 12, and the loop must stop before the difference wraps.
        if (at > body.size()) break;
    }
    return chunks;
}

// Up to 3 trailing bytes that fill no number are dropped; an empty body gives an empty list.
std::vector<uint32_t> Dwords(std::string_view body) {
    std::vector<uint32_t> values(body.size() / 4);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = Le32(body, i * 4);
    return values;
}

// Header, rates and sequence are interpreted after the loop, so the order of the chunks does not
// matter. A repeated one replaces the earlier, while frames from several lists add up. The caller
// must have checked that 12 bytes exist.
TCursorImage ReadAnimated(std::string_view data, TPixelBudget& budget) {
    // The RIFF size counts from byte 8 and so includes the 4 bytes of ACON, which are taken off. A
    // size beyond the data is cut to it, and one below 4 gives an empty body.
    const uint32_t riffSize = Le32(data, 4);
    const std::string_view body =
        data.substr(12, std::min<size_t>(riffSize < 4 ? 0 : riffSize - 4, data.size() - 12));
    std::string_view header, rates, sequence;
    TCursorImage image;
    for (const TRiffChunk& chunk : RiffChunks(body)) {
        if (chunk.id == "anih") {
            header = chunk.body;
        } else if (chunk.id == "rate") {
            rates = chunk.body;
        } else if (chunk.id == "seq ") {
            sequence = chunk.body;
        } else if (chunk.id == "LIST" && chunk.body.size() >= 4 && chunk.body.substr(0, 4) == "fram") {
            for (const TRiffChunk& frame : RiffChunks(chunk.body.substr(4)))
                if (frame.id == "icon") {
                    if (image.frames.size() == kMaxFrames) Fail("too many frames");
                    image.frames.push_back(ReadIconDirectory(frame.body, budget));
                }
        }
    }
    if (header.size() < 36) Fail("animation header missing");
    // Frames stored as raw bitmaps rather than icon files are not made by any tool in use.
    if ((Le32(header, 32) & 1) == 0) Fail("frames without icon data");
    if (image.frames.empty()) Fail("animation without frames");
    const uint32_t steps = Le32(header, 8);
    const uint32_t defaultRate = Le32(header, 28);
    std::vector<uint32_t> order = Dwords(sequence);
    // Without a sequence the frames play in file order. A sequence longer than the header's step
    // count is cut to it; a shorter one stays, and a step count of 0 cuts nothing.
    if (order.empty()) {
        for (uint32_t i = 0; i < image.frames.size(); ++i)
            order.push_back(i);
    } else if (steps != 0 && order.size() > steps) {
        order.resize(steps);
    }
    const std::vector<uint32_t> stepRates = Dwords(rates);
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] >= image.frames.size()) Fail("sequence names a missing frame");
        // Steps past the end of the rate list use the header's rate. The clamp keeps a step from
        // lasting no time and the product with 1000 within 32 bits; 10 sixtieths become 166
        // milliseconds.
        const uint32_t jiffies =
            std::clamp<uint32_t>(i < stepRates.size() ? stepRates[i] : defaultRate, 1, 60000);
        image.steps.push_back({order[i], jiffies * 1000 / kJiffiesPerSecond});
    }
    // One frame shown in one step is no animation: it is returned like a still pointer, with no
    // steps.
    if (image.frames.size() == 1 && image.steps.size() <= 1) image.steps.clear();
    return image;
}

}  // namespace

TCursorImage ReadCursorFile(TStream& stream) {
    const int64_t size = stream.Remaining();
    // Refused before the buffer for it is allocated.
    if (size > kMaxCursorFileSize) Fail("file too large");
    std::string bytes(static_cast<size_t>(size), '\0');
    stream.ReadBuffer(bytes.data(), size);
    const std::string_view data(bytes);
    TPixelBudget budget;
    if (data.size() >= 12 && data.substr(0, 4) == "RIFF" && data.substr(8, 4) == "ACON")
        return ReadAnimated(data, budget);
    TCursorImage image;
    image.frames.push_back(ReadIconDirectory(data, budget));
    return image;
}

}  // namespace kavo
