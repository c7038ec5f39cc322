#pragma once
// EUC-JP text (as the network hands it over) into the Shift-JIS the player works in. A byte scanner of
// our own rather than iconv: it never fails, and bytes that no EUC-JP decoder accepts still map.
#include <cstdint>
#include <string>
#include <string_view>

namespace kavo {

// The two Shift-JIS bytes of the JIS X 0208 character at row and cell (7-bit, 0x21-0x7E when valid);
// other values give what the same arithmetic gives, modulo 256.
std::string JisToSjis(uint8_t row, uint8_t cell);

// Bytes up to 0x80 and 0xFF as they are; 0x8E followed by a half-width katakana byte gives that byte;
// any other byte starts a two-byte character. A pair cut by the end of the text reads 0 for its
// missing byte. Three-byte sequences (0x8F) are not recognised.
std::string EucToSjis(std::string_view text);

}  // namespace kavo
