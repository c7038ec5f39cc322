/*
 * Turns script text into 32-bit integers and reals, and numbers back into text. Both readers check
 * the syntax character by character and write value only once the whole text has been accepted;
 * the OrZero functions wrap them for callers that take 0 for unreadable text. RealToText takes its
 * digits from to_chars, then places the decimal point itself and borrows IntToText for the
 * exponent. The functions share no state, so they can be called in any order.
 */
#include "script/number_text.h"

#include <charconv>
#include <cmath>
#include <string>

#include "files/error.h"
#include "script/script_messages.h"

namespace kavo {
namespace {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string IntToText(int32_t value) {
    char buffer[16];
    // to_chars writes no terminating zero, so the text ends at result.ptr. The longest result,
    // "-2147483648", takes 11 of the 16 bytes.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

bool TryTextToInt(std::string_view text, int32_t& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::string_view s = text.substr(i);
    if (s.empty()) return false;

    size_t hexStart = 0;
    if (s[0] == '$' || s[0] == 'x' || s[0] == 'X') {
        hexStart = 1;
    } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        hexStart = 2;
    }
    if (hexStart != 0) {
        if (s.size() == hexStart) return false;
        uint64_t v = 0;
        for (size_t k = hexStart; k < s.size(); ++k) {
            const int d = HexDigit(s[k]);
            if (d < 0) return false;
            v = v * 16 + static_cast<uint64_t>(d);
            // Tested after each digit, so v fits in 32 bits before the next multiplication and a
            // long text cannot wrap 64 bits. Leading zeros do no harm: "$0000000001" is 1.
            if (v > 0xFFFFFFFFu) return false;
        }
        // The 32 bits are taken as they stand: "$FFFFFFFF" gives -1 and "$7FFFFFFF" gives
        // 2147483647.
        value = static_cast<int32_t>(static_cast<uint32_t>(v));
        return true;
    }

    bool negative = false;
    size_t k = 0;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        k = 1;
    }
    if (k == s.size()) return false;
    int64_t v = 0;
    for (; k < s.size(); ++k) {
        if (!IsDigit(s[k])) return false;
        v = v * 10 + (s[k] - '0');
        // 2147483648 must pass here, since with a minus sign it is the smallest 32-bit integer;
        // without the sign it is refused after the loop.
        if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    if (v > 2147483647LL) return false;
    value = static_cast<int32_t>(v);
    return true;
}

int32_t TextToIntOrZero(std::string_view text) {
    int32_t value = 0;
    return TryTextToInt(text, value) ? value : 0;
}

bool TryTextToReal(std::string_view text, Extended& value) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && text[begin] == ' ') ++begin;
    while (end > begin && text[end - 1] == ' ') --end;
    std::string_view s = text.substr(begin, end - begin);

    // Check the grammar here: from_chars alone would also take "inf", "nan" and a partial text.
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    const size_t numberStart = i;
    size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    }
    // Digits on either side of the point will do: "5." and ".5" are read, while ".", "-" and blank
    // text are refused.
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < s.size() && IsDigit(s[i])) ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    if (i != s.size()) return false;

    Extended v = 0;
    if (digits <= 19 && s.find_first_of("eE", numberStart) == std::string_view::npos) {
        // At most 19 digits without an exponent: they make an integer below 2^64 and the fraction a
        // power of ten up to 10^19, both exact in the 64-bit mantissa, so their one quotient is
        // rounded as the full reading would round it.
        static constexpr Extended kTens[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                             1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                             1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L};
        uint64_t mantissa = 0;
        size_t fraction = 0;
        bool afterPoint = false;
        for (size_t k = numberStart; k < s.size(); ++k) {
            if (s[k] == '.') {
                afterPoint = true;
                continue;
            }
            // "-12.50" gives mantissa 1250 and fraction 2, so the quotient is 1250 / 100 = 12.5,
            // and the sign is put on afterwards.
            mantissa = mantissa * 10 + static_cast<uint64_t>(s[k] - '0');
            fraction += afterPoint;
        }
        v = static_cast<Extended>(mantissa) / kTens[fraction];
        value = negative ? -v : v;
        return true;
    }
    // from_chars accepts no leading '+', so reading starts behind the sign, which is applied at
    // the end.
    auto result = std::from_chars(s.data() + numberStart, s.data() + s.size(), v);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars reports both directions; an underflow is a zero, an overflow is refused.
        const size_t e = s.find_first_of("eE");
        // The grammar check has made sure that a character follows the 'e', so s[e + 1] can be
        // read. "1e-9999" gives zero and "1e9999" is refused.
        if (e == std::string_view::npos || s[e + 1] != '-') return false;
        v = 0;
    } else if (result.ec != std::errc() || result.ptr != s.data() + s.size()) {
        return false;
    }
    value = negative ? -v : v;
    return true;
}

Extended TextToRealOrZero(std::string_view text) {
    Extended value = 0;
    return TryTextToReal(text, value) ? value : 0;
}

std::string RealToText(Extended value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    // Negative zero compares equal to 0 and so loses its sign here.
    if (value == 0) return "0";

    std::string out;
    if (value < 0) {
        out += '-';
        value = -value;
    }
    // d.dddddddddddddde±x: 15 significant digits, correctly rounded.
    char buffer[48];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    std::string_view sci(buffer, static_cast<size_t>(result.ptr - buffer));
    const size_t ePos = sci.find('e');
    std::string digits;
    digits += sci[0];
    digits.append(sci.substr(2, ePos - 2));
    int exponent = 0;
    // from_chars takes '-' but not '+': for "e+03" reading starts behind the sign, for "e-05" on
    // it.
    std::from_chars(sci.data() + ePos + (sci[ePos + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    // The value is 0.d1d2... x 10^e.
    const int e = exponent + 1;
    const int n = static_cast<int>(digits.size());
    // With the digits "12345", e = 4 gives "1234.5", e = 7 gives "1234500" and e = -3 gives
    // "0.00012345"; at e = 16 the E form gives "1.2345E15".
    if (e >= -3 && e <= 15) {
        if (e <= 0) {
            out += "0.";
            out.append(static_cast<size_t>(-e), '0');
            out += digits;
        } else if (n <= e) {
            out += digits;
            out.append(static_cast<size_t>(e - n), '0');
        } else {
            out.append(digits, 0, static_cast<size_t>(e));
            out += '.';
            out.append(digits, static_cast<size_t>(e), std::string::npos);
        }
        return out;
    }
    out += digits[0];
    if (n > 1) {
        out += '.';
        out.append(digits, 1, std::string::npos);
    }
    out += 'E';
    out += IntToText(e - 1);
    return out;
}

int32_t RealToInt(Extended value) {
    const Extended t = std::trunc(value);
    // The test is negated so that NaN, for which the comparisons are false, raises as well.
    // -0x1p63 itself fits in 64 bits, 0x1p63 does not.
    if (!(t >= -0x1p63L && t < 0x1p63L)) throw EKavoError(ScriptMessage(ScriptText::RealOutOfRange));
    // 3000000000.7 is cut to 3000000000 and comes out as -1294967296, and 4294967301 comes out as
    // 5.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(t))));
}

}  // namespace kavo
