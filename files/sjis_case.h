#pragma once
// The one Shift-JIS (code page 932) aware case folding: ASCII letters only, trail bytes never changed.
// Name hashing and every comparison of names go through it, so that lookups and comparisons agree.
#include <cstdint>
#include <string>
#include <string_view>

namespace kavo {

constexpr bool IsLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool IsLeadByte(char c) { return IsLeadByte(static_cast<uint8_t>(c)); }

// The folding of one byte that starts a character; a lead byte is no letter and stays.
constexpr char FoldLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCaseCp932(std::string_view s);
std::string UpperCaseCp932(std::string_view s);

// Case-insensitive three-way comparison (<0, 0, >0) with the folding above; bytes compare unsigned.
int CompareTextCp932(std::string_view a, std::string_view b);
inline bool SameTextCp932(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareTextCp932(a, b) == 0;
}

}  // namespace kavo
