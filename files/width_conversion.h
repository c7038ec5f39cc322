#pragma once
// Half-width / full-width conversion of Shift-JIS (code page 932) text.
#include <string>
#include <string_view>

namespace kavo {

// Printable ASCII and half-width katakana become their full-width forms (a half-width voiced or
// semi-voiced mark merges into the katakana before it where one exists); two-byte characters stay; every
// other single byte, line breaks included, is dropped.
std::string HanToZen(std::string_view s);

// The full-width forms that HanToZen makes (and the opening double quote) go back to half-width, a voiced
// or semi-voiced katakana to two bytes; single bytes stay; every other two-byte character is dropped.
std::string ZenToHan(std::string_view s);

}  // namespace kavo
