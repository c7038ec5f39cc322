/*
 * Turns pictures into pointer files held in strings. Each picture is first encoded by itself, as a
 * PNG or as a bitmap with its AND mask, and a directory of sizes and offsets is then put before
 * them. Animated cursors take such finished files as frames and wrap them, with their timing, in
 * nested RIFF chunks.
 */
#include "tests/support/cursor_writer.h"

#include <algorithm>

#include "tests/support/little_endian.h"
#include "tests/support/png_writer.h"

namespace kavo::test {
namespace {

// An explicit mask wins over alpha, so a test can make the two disagree.
bool Masked(const TCursorPicture& p, size_t i) {
    return p.mask.empty() ? (p.pixels[i] >> 24) == 0 : p.mask[i] != 0;
}

std::string PngOf(const TCursorPicture& p) {
    PngSpec spec;
    spec.width = p.width;
    spec.height = p.height;
    spec.colorType = 6;
    for (const uint32_t pixel : p.pixels) {
        spec.rows.push_back(static_cast<char>((pixel >> 16) & 0xFF));
        spec.rows.push_back(static_cast<char>((pixel >> 8) & 0xFF));
        spec.rows.push_back(static_cast<char>(pixel & 0xFF));
        spec.rows.push_back(static_cast<char>(pixel >> 24));
    }
    return WritePng(spec);
}

// Writes a 40-byte header, the colour table if any, the colour rows and then the mask rows, with
// no file header in front, as the directory entry already locates the data.
std::string BitmapOf(const TCursorPicture& p) {
    std::vector<uint32_t> table;
    if (p.bitCount <= 8) {
        for (const uint32_t pixel : p.pixels)
            if (std::find(table.begin(), table.end(), pixel & 0xFFFFFF) == table.end())
                table.push_back(pixel & 0xFFFFFF);
        // Fills the table with black up to 2^bitCount entries, the number a reader expects when
        // the header's colour count is 0. A picture must keep to that many colours, alpha aside.
        table.resize(size_t{1} << p.bitCount);
    }
    std::string out;
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(p.width));
    // The height counts the colour rows and the mask rows together, so a 32-row picture stores 64.
    Put32(out, static_cast<uint32_t>(p.height * 2));
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(p.bitCount));
    for (int i = 0; i < 6; ++i)
        Put32(out, 0);
    for (const uint32_t colour : table)
        Put32(out, colour);
    // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, stored in 16 bytes, and their
    // mask row takes 4.
    const size_t colourRow = (static_cast<size_t>(p.width) * p.bitCount + 31) / 32 * 4;
    const size_t maskRow = (static_cast<size_t>(p.width) + 31) / 32 * 4;
    // Bitmap rows run from the bottom up, while the picture's are top first.
    for (int32_t y = p.height - 1; y >= 0; --y) {
        std::string row(colourRow, '\0');
        for (int32_t x = 0; x < p.width; ++x) {
            const uint32_t pixel = p.pixels[static_cast<size_t>(y * p.width + x)];
            if (p.bitCount >= 24) {
                const size_t at = static_cast<size_t>(x) * (p.bitCount / 8);
                row[at] = static_cast<char>(pixel & 0xFF);
                row[at + 1] = static_cast<char>((pixel >> 8) & 0xFF);
                row[at + 2] = static_cast<char>((pixel >> 16) & 0xFF);
                if (p.bitCount == 32) row[at + 3] = p.zeroAlpha ? '\0' : static_cast<char>(pixel >> 24);
            } else {
                const auto index = static_cast<uint32_t>(
                    std::find(table.begin(), table.end(), pixel & 0xFFFFFF) - table.begin());
                // The leftmost pixel takes the highest bits: at 4 bits, x = 3 starts at bit 12, so
                // its index goes into the low half of byte 1 with a shift of 0.
                const size_t bit = static_cast<size_t>(x) * p.bitCount;
                row[bit / 8] = static_cast<char>(static_cast<uint8_t>(row[bit / 8]) |
                                                 index << (8 - p.bitCount - bit % 8));
            }
        }
        out += row;
    }
    for (int32_t y = p.height - 1; y >= 0; --y) {
        std::string row(maskRow, '\0');
        for (int32_t x = 0; x < p.width; ++x)
            if (Masked(p, static_cast<size_t>(y * p.width + x)))
                row[static_cast<size_t>(x) / 8] = static_cast<char>(
                    static_cast<uint8_t>(row[static_cast<size_t>(x) / 8]) | 0x80 >> (x % 8));
        out += row;
    }
    return out;
}

// The size leaves out the padding byte that keeps the next chunk on an even offset: a 7-byte body
// is stored with size 7 and takes 8 bytes.
void Chunk(std::string& out, const std::string& id, const std::string& body) {
    out += id;
    Put32(out, static_cast<uint32_t>(body.size()));
    out += body;
    if (body.size() % 2 != 0) out.push_back('\0');
}

}  // namespace

std::string WriteCursorFile(const std::vector<TCursorPicture>& pictures, uint16_t type) {
    std::string out;
    Put16(out, 0);
    Put16(out, type);
    Put16(out, static_cast<uint32_t>(pictures.size()));
    std::vector<std::string> data;
    for (const TCursorPicture& p : pictures)
        data.push_back(p.bitCount == 0 ? PngOf(p) : BitmapOf(p));
    // The data follows the 6-byte header and the 16-byte entries, so with two pictures the first
    // starts at 38.
    auto offset = static_cast<uint32_t>(6 + 16 * pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        const TCursorPicture& p = pictures[i];
        // One byte cannot hold 256, which the format writes as 0.
        out.push_back(static_cast<char>(p.width >= 256 ? 0 : p.width));
        out.push_back(static_cast<char>(p.height >= 256 ? 0 : p.height));
        // The colour count also has one byte: 4 bits give 16, while 8 bits and more give 0.
        out.push_back(static_cast<char>(p.bitCount >= 1 && p.bitCount <= 4 ? 1 << p.bitCount : 0));
        out.push_back('\0');
        // These two words hold the hot spot in a cursor, but the planes and the bit depth in an
        // icon.
        Put16(out, type == 2 ? p.hotX : 1);
        Put16(out, type == 2 ? p.hotY : static_cast<uint32_t>(p.bitCount == 0 ? 32 : p.bitCount));
        Put32(out, static_cast<uint32_t>(data[i].size()));
        Put32(out, offset);
        offset += static_cast<uint32_t>(data[i].size());
    }
    for (const std::string& d : data)
        out += d;
    return out;
}

std::string WriteAnimatedCursor(const TAnimatedCursorSpec& spec) {
    std::string header;
    const auto frames = static_cast<uint32_t>(spec.frames.size());
    Put32(header, 36);
    Put32(header, frames);
    // An explicit step count wins even where it disagrees with the sequence, so a test can store a
    // mismatch.
    Put32(header, spec.steps != 0         ? spec.steps
                  : spec.sequence.empty() ? frames
                                          : static_cast<uint32_t>(spec.sequence.size()));
    for (int i = 0; i < 4; ++i)
        Put32(header, 0);
    Put32(header, spec.defaultRate);
    // Bit 0 says the frames are icon files, bit 1 that a sequence chunk is present.
    Put32(header, (spec.iconFrames ? 1u : 0u) | (spec.sequence.empty() ? 0u : 2u));
    std::string body = "ACON";
    if (spec.withInfo)
        Chunk(
            body, "LIST", "INFO" + [] {
                std::string name;
                Chunk(name, "INAM", "pointer");
                return name;
            }());
    Chunk(body, "anih", header);
    if (!spec.rates.empty()) {
        std::string rates;
        for (const uint32_t r : spec.rates)
            Put32(rates, r);
        Chunk(body, "rate", rates);
    }
    if (!spec.sequence.empty()) {
        std::string sequence;
        for (const uint32_t s : spec.sequence)
            Put32(sequence, s);
        Chunk(body, "seq ", sequence);
    }
    std::string list = "fram";
    for (const std::string& frame : spec.frames)
        Chunk(list, "icon", frame);
    Chunk(body, "LIST", list);
    // Wrapped last, because the outer size covers the form name and all chunks.
    std::string out;
    Chunk(out, "RIFF", body);
    return out;
}

// The mask stays empty, so a colour with alpha 0 gives a wholly masked picture.
TCursorPicture SolidPicture(int32_t width, int32_t height, uint32_t argb, int bitCount) {
    TCursorPicture p;
    p.width = width;
    p.height = height;
    p.bitCount = bitCount;
    p.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), argb);
    return p;
}

}  // namespace kavo::test
