#pragma once
// Conversion between the player's Shift-JIS (code page 932) text and UTF-8, used only where text
// leaves or enters the program: file names on disk, window titles, message boxes, font names.
#include <string>
#include <string_view>

namespace kavo::platform {

// Bytes that cannot be converted become '?'; conversion never fails.
std::string Cp932ToUtf8(std::string_view cp932);
std::string Utf8ToCp932(std::string_view utf8);
// Typed text: a character CP932 lacks is dropped rather than replaced.
std::string Utf8ToCp932Dropping(std::string_view utf8);

}  // namespace kavo::platform
