#pragma once
// The character codes of a Shift-JIS text in order, as JCharAt gives them for 1..JLength: lead byte *
// 256 + trail byte, else the byte; a lead byte that ends the text pairs with a zero.
#include <cstdint>
#include <string_view>
#include <vector>

#include "files/sjis_case.h"

namespace kavo {

// Calls take(code) for each code in order, holding no list of them.
template <typename Take>
void ForEachSjisCode(std::string_view text, Take&& take) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<uint8_t>(text[i]);
        if (!IsLeadByte(b)) {
            take(static_cast<uint16_t>(b));
            continue;
        }
        const uint8_t trail = i + 1 < text.size() ? static_cast<uint8_t>(text[++i]) : 0;
        take(static_cast<uint16_t>(b << 8 | trail));
    }
}

inline std::vector<uint16_t> SjisCodes(std::string_view text) {
    std::vector<uint16_t> codes;
    codes.reserve(text.size());
    ForEachSjisCode(text, [&](uint16_t code) { codes.push_back(code); });
    return codes;
}

}  // namespace kavo
