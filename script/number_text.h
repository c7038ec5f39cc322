#pragma once
// The one set of number readers and writers of the script: every value conversion, the expression
// compiler's literal typing and the text functions read and write numbers through these, so that all
// agree. They work in the C locale whatever the machine's locale: the decimal separator is '.'.
#include <cstdint>
#include <string>
#include <string_view>

#include "files/stream_io.h"

namespace kavo {

// Decimal digits with a leading '-' for negative numbers.
std::string IntToText(int32_t value);

// Leading spaces, then either an optional sign and decimal digits in the 32-bit range, or hexadecimal
// digits after "$", "x", "X", "0x" or "0X" (no sign) whose value fits in 32 bits and gives that bit
// pattern. The whole text must be consumed. False leaves value unchanged.
bool TryTextToInt(std::string_view text, int32_t& value);
// 0 when the reading fails.
int32_t TextToIntOrZero(std::string_view text);

// Optional blanks around an optional sign, decimal digits with an optional '.' fraction and an optional
// exponent. False (value unchanged) for anything else and for a value beyond the real range; a value
// too small for it reads as zero.
bool TryTextToReal(std::string_view text, Extended& value);
Extended TextToRealOrZero(std::string_view text);

// At most 15 significant digits, rounded; plain notation for decimal exponents -3 ... 15 of the form
// 0.d1d2... x 10^e, otherwise "d1.d2...E<e-1>". "NAN", "INF" and "-INF" for values that are no number.
std::string RealToText(Extended value);

// Truncation toward zero to 64 bits, keeping the low 32 bits. Raises EKavoError when the truncated
// value does not fit in 64 bits (also for NaN and infinities).
int32_t RealToInt(Extended value);

}  // namespace kavo
