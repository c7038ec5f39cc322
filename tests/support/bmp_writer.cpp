/*
 * Builds a whole bitmap file in memory from a spec: info header, masks and colour table first,
 * then the 14-byte file header in front, since its size and offset fields depend on their length.
 */
#include "tests/support/bmp_writer.h"

#include "tests/support/little_endian.h"

namespace kavo::test {

std::string WriteBmp(const TBmpSpec& desc) {
    std::string header;
    Put32(header, desc.headerSize);
    // A core header holds 16-bit sizes and ends after the bit count.
    if (desc.headerSize == 12) {
        Put16(header, static_cast<uint32_t>(desc.width));
        Put16(header, static_cast<uint32_t>(desc.height));
        Put16(header, 1);
        Put16(header, desc.bitCount);
    } else {
        Put32(header, static_cast<uint32_t>(desc.width));
        Put32(header, static_cast<uint32_t>(desc.height));
        Put16(header, 1);
        Put16(header, desc.bitCount);
        Put32(header, desc.compression);
        Put32(header, static_cast<uint32_t>(desc.pixels.size()));
        Put32(header, 2835);
        Put32(header, 2835);
        Put32(header, desc.colorsUsed);
        Put32(header, 0);
        if (desc.headerSize >= 52)
            for (uint32_t m : desc.masks)
                Put32(header, m);
        // The fields above fill 40 bytes, or 52 with masks; longer headers get zeros for the rest.
        header.resize(desc.headerSize, '\0');
        if (desc.headerSize == 40 && desc.compression == 3)
            for (uint32_t m : desc.masks)
                Put32(header, m);
    }
    for (uint32_t c : desc.palette) {
        header.push_back(static_cast<char>(c & 0xFF));
        header.push_back(static_cast<char>((c >> 8) & 0xFF));
        header.push_back(static_cast<char>((c >> 16) & 0xFF));
        if (desc.headerSize != 12) header.push_back('\0');
    }
    // For example, a 40-byte header with two palette entries puts the pixels at 14 + 40 + 8 = 62.
    const uint32_t offBits =
        desc.offBits >= 0 ? static_cast<uint32_t>(desc.offBits) : static_cast<uint32_t>(14 + header.size());
    std::string out = "BM";
    Put32(out, static_cast<uint32_t>(14 + header.size() + desc.pixels.size()));
    Put32(out, 0);
    Put32(out, offBits);
    return out + header + desc.pixels;
}

}  // namespace kavo::test
