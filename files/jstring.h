#pragma once
// Shift-JIS (code page 932) text counted and cut by characters: a lead byte and the byte after it are one
// character, any other byte (also a lead byte that ends the text) is a character by itself. Character
// numbers and byte positions are 1-based, as in the script language.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kavo {

// Byte position of character n: 1 for n <= 1, size + 1 past the end.
size_t JByteIndex(std::string_view s, int n);

// Whether byte i is the second byte of a two-byte character; EKavoError "Illegal Index" outside 1..size.
bool JIsTrailByte(std::string_view s, int64_t i);

int JLength(std::string_view s);

// Character number of the first occurrence of sub that starts on a character of s (bytewise, case
// sensitive); 0 when there is none or sub is empty.
int JPos(std::string_view sub, std::string_view s);

// The characters j with index <= j < index + count; with an index of 1 or less the first character is
// always taken, whatever the count.
std::string JCopy(std::string_view s, int index, int count);

// Inserts sub before character max(index, 1), or appends it when s ends before that character.
void JInsert(std::string_view sub, std::string& s, int index);

// Removes up to count characters from character max(index, 1) on; nothing when s ends before it.
void JDelete(std::string& s, int index, int count);

// Code of character n: lead byte * 256 + trail byte, or the single byte; 0 past the end.
int32_t JCharAt(std::string_view s, int n);

// Without the leading and trailing bytes 0x20 and below (blanks and control characters); no byte of a
// double-byte character is that low.
std::string_view TrimControls(std::string_view s);

// The trims remove half-width spaces (0x20) and full-width spaces (0x81 0x40) only.
void JTrimLeft(std::string& s);
void JTrimRight(std::string& s);
std::string JTrim(std::string_view s);

// Cuts s at the first single byte or lead byte that is one of the delimiter bytes and returns the text
// before it; the delimiter goes too. Without one (or with no delimiters) the whole of s is the token.
std::string CutToken(std::string& s, std::string_view delimiters);

// Decodes the escapes of text fields: \" and \\ give the second character, \n gives CR LF; any other
// backslash stays.
std::string UnescapeText(std::string_view s);

// Splits an event-handler reference "file:label" at its last colon and returns the label; the reference
// keeps the file part. A "." or "\" after the last colon, or a colon only as the first byte, means there
// is no label: the label is empty and the reference stays.
std::string SplitFileLabel(std::string& reference);

}  // namespace kavo
