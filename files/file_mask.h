#pragma once
// File masks: "*" any run of characters, "?" any one character, "[...]" one character of a set ("a-z"
// a range, "!" first: any character outside the set); letters match regardless of case, double-byte
// characters as whole characters. The match runs in time proportional to name length times mask
// length at worst, never more ("*a*a*a*b" included).
#include <string_view>

namespace kavo {

// False for a malformed mask (an unclosed set).
bool MatchesFileMask(std::string_view name, std::string_view mask);

}  // namespace kavo
