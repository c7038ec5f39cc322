/*
 * Walks the text once, copying single bytes and handing each pair, stripped of its high bits, to
 * AppendJis, which computes the Shift-JIS pair by arithmetic alone.
 */
#include "files/euc_to_sjis.h"

namespace kavo {
namespace {

void AppendJis(std::string& out, uint8_t row, uint8_t cell) {
    // Two rows share a lead byte: 0x21 and 0x22 both give 0x81. From row 0x5F on, the larger
    // offset jumps from 0x9F to 0xE0, past the half-width katakana.
    const auto lead = static_cast<uint8_t>(((row + 1) >> 1) + (row < 0x5F ? 0x70 : 0xB0));
    uint8_t trail;
    // Even rows take the upper trail bytes, from 0x9F. Odd rows start at 0x40 and skip 0x7F: cell
    // 0x5F gives 0x7E, cell 0x60 gives 0x80.
    if ((row & 1) == 0)
        trail = static_cast<uint8_t>(cell + 0x7E);
    else
        trail = static_cast<uint8_t>(cell + (cell <= 0x5F ? 0x1F : 0x20));
    out += static_cast<char>(lead);
    out += static_cast<char>(trail);
}

}  // namespace

std::string JisToSjis(uint8_t row, uint8_t cell) {
    std::string out;
    AppendJis(out, row, cell);
    return out;
}

std::string EucToSjis(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const size_t size = text.size();
    for (size_t i = 0; i < size;) {
        const auto b = static_cast<uint8_t>(text[i]);
        if (b <= 0x80 || b == 0xFF) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const uint8_t next = i + 1 < size ? static_cast<uint8_t>(text[i + 1]) : 0;
        if (b == 0x8E)
            out += static_cast<char>(next);
        else
            AppendJis(out, b & 0x7F, next & 0x7F);
        i += 2;
    }
    return out;
}

}  // namespace kavo
