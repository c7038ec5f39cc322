#include "tests/support/bmp_writer.h"

namespace kavo::test {

namespace {

void Put16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

std::string WriteBmp(const TBmpSpec& spec) {
    std::string header;
    Put32(header, spec.headerSize);
    if (spec.headerSize == 12) {
        Put16(header, static_cast<uint32_t>(spec.width));
        Put16(header, static_cast<uint32_t>(spec.height));
        Put16(header, 1);
        Put16(header, spec.bitCount);
    } else {
        Put32(header, static_cast<uint32_t>(spec.width));
        Put32(header, static_cast<uint32_t>(spec.height));
        Put16(header, 1);
        Put16(header, spec.bitCount);
        Put32(header, spec.compression);
        Put32(header, static_cast<uint32_t>(spec.pixels.size()));
        Put32(header, 2835);
        Put32(header, 2835);
        Put32(header, spec.colorsUsed);
        Put32(header, 0);
        if (spec.headerSize >= 52)
            for (uint32_t m : spec.masks)
                Put32(header, m);
        header.resize(spec.headerSize, '\0');
        if (spec.headerSize == 40 && spec.compression == 3)
            for (uint32_t m : spec.masks)
                Put32(header, m);
    }
    for (uint32_t c : spec.palette) {
        header.push_back(static_cast<char>(c & 0xFF));
        header.push_back(static_cast<char>((c >> 8) & 0xFF));
        header.push_back(static_cast<char>((c >> 16) & 0xFF));
        if (spec.headerSize != 12) header.push_back('\0');
    }
    const uint32_t offBits =
        spec.offBits >= 0 ? static_cast<uint32_t>(spec.offBits) : static_cast<uint32_t>(14 + header.size());
    std::string out = "BM";
    Put32(out, static_cast<uint32_t>(14 + header.size() + spec.pixels.size()));
    Put32(out, 0);
    Put32(out, offBits);
    return out + header + spec.pixels;
}

}  // namespace kavo::test
