#pragma once
// Mouse pointer files for the cursor reader's tests: ".cur" and ".ico" directories of bitmap (1, 4, 8,
// 24 and 32 bits, with their AND masks) or PNG pictures, and animated ".ani" files.
#include <cstdint>
#include <string>
#include <vector>

namespace kavo::test {

struct TCursorPicture {
    int32_t width = 0;
    int32_t height = 0;
    // 1, 4, 8, 24 or 32 for a bitmap; 0 for a PNG picture (RGBA).
    int bitCount = 32;
    // 0xAARRGGBB, rows top first. Bitmaps of fewer than 32 bits keep the colours only; indexed ones
    // get a colour table of the colours used, in order of first use.
    std::vector<uint32_t> pixels;
    // The AND mask, one entry per pixel (1 lets the screen through); empty: 1 where alpha is 0.
    std::vector<uint8_t> mask;
    // A 32-bit bitmap stored with every alpha byte 0, so that only the mask tells the shape.
    bool zeroAlpha = false;
    uint16_t hotX = 0;
    uint16_t hotY = 0;
};

// type 2 a cursor (hot spots in the directory), 1 an icon.
std::string WriteCursorFile(const std::vector<TCursorPicture>& pictures, uint16_t type = 2);

struct TAnimatedCursorSpec {
    std::vector<std::string> frames;  // each a whole ".cur" or ".ico" file
    std::vector<uint32_t> rates;      // "rate" chunk, in sixtieths of a second; empty: none
    std::vector<uint32_t> sequence;   // "seq " chunk; empty: none
    uint32_t steps = 0;               // 0: the sequence's length, else the frames'
    uint32_t defaultRate = 6;
    bool iconFrames = true;  // the header's flag that the frames are icon files
    bool withInfo = true;    // a "LIST" "INFO" chunk before the frames, which the reader passes over
};

std::string WriteAnimatedCursor(const TAnimatedCursorSpec& spec);

// A picture of one colour.
TCursorPicture SolidPicture(int32_t width, int32_t height, uint32_t argb, int bitCount = 32);

}  // namespace kavo::test
