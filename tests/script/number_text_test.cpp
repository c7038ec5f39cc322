/*
 * Checks the conversions between text and numbers that script values rely on. The tests are mostly
 * tables of a text and the value it must give, with an empty optional meaning that the reading is
 * refused. The Try functions report refusal and leave the target alone, while the OrZero functions
 * turn it into 0. Writing is checked for its exact text, and turning a real into an integer for
 * its truncation and its errors.
 */
#include "script/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "files/error.h"

namespace kavo {
namespace {

// Blanks are accepted before a number but not after it, and a sign cannot stand before a
// hexadecimal prefix. Hexadecimal covers 32 bits, so $FFFFFFFF reads as -1 and $100000000 is
// refused, but leading zeros do not count: $000000001 has nine digits and gives 1.
TEST(NumberTextTest, IntegerReading) {
    const struct {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {
        {"12", 12},           {" 12", 12},          {"12 ", {}},         {"+7", 7},
        {"-7", -7},           {"0x10", 16},         {"0X10", 16},        {"$ff", 255},
        {"x1A", 26},          {"X1a", 26},          {"  $10", 16},       {"-$5", {}},
        {"+0x5", {}},         {"2147483647", 2147483647}, {"2147483648", {}}, {"-2147483648", INT32_MIN},
        {"-2147483649", {}},  {"$FFFFFFFF", -1},    {"$100000000", {}},  {"$000000001", 1},
        {"00012", 12},        {"", {}},             {"   ", {}},         {"$", {}},
        {"0x", {}},           {"x", {}},            {"-", {}},           {"+", {}},
        {"1 2", {}},          {"1.0", {}},          {"$fg", {}},         {"99999999999999999999", {}},
    };
    for (const auto& c : cases) {
        // A value that no row expects, so a refused reading that still wrote to its target would
        // show.
        int32_t value = 12345;
        const bool ok = TryTextToInt(c.text, value);
        EXPECT_EQ(ok, c.value.has_value()) << '\'' << c.text << '\'';
        EXPECT_EQ(value, c.value.value_or(12345)) << '\'' << c.text << '\'';
        EXPECT_EQ(TextToIntOrZero(c.text), c.value.value_or(0)) << '\'' << c.text << '\'';
    }
}

// Unlike integers, reals allow blanks on both sides. Too large a number is refused, as 1e5000, but
// one too small to represent is accepted as 0, as 1e-5000.
TEST(NumberTextTest, RealReading) {
    const struct {
        const char* text;
        std::optional<Extended> value;
    } cases[] = {
        {"1e3", 1000.0L}, {"1E+3", 1000.0L}, {" 2.5 ", 2.5L}, {"-.5", -0.5L},     {"5.", 5.0L},
        {"+3", 3.0L},     {"12", 12.0L},     {"1e-3", 0.001L}, {"1,5", {}},        {".", {}},
        {"e5", {}},       {"1e", {}},        {"1e+", {}},      {"inf", {}},        {"nan", {}},
        {"0x10", {}},     {"", {}},          {"- 1", {}},      {"1e5000", {}},     {"1e-5000", 0.0L},
        {"1.5.2", {}},    {"--1", {}},
    };
    for (const auto& c : cases) {
        Extended value = 99;
        const bool ok = TryTextToReal(c.text, value);
        EXPECT_EQ(ok, c.value.has_value()) << '\'' << c.text << '\'';
        EXPECT_EQ(value, c.value.value_or(99)) << '\'' << c.text << '\'';
    }
    EXPECT_EQ(TextToRealOrZero("abc"), 0.0L);
}

// Texts of up to 19 digits without an exponent are read without the general reader: each must still
// round as the general reader rounds it.
TEST(NumberTextTest, ShortDecimalsRoundAsTheGeneralReading) {
    for (const char* text : {"0.1", "0.3333333333333333333", "9999999999999999999", "1234567890.123456789",
                             "0.000000000000000001", "-123.456", "2.675", "1.005", "16777217.5",
                             "0.0000000000000000007", "18446744073709551615", ".9999999999999999999"}) {
        // The reference reading is made without the sign and negated afterwards. Rounding to
        // nearest is symmetric, so this gives the same value as reading the signed text.
        const std::string_view digits = text[0] == '-' ? text + 1 : text;
        Extended expected = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), expected);
        if (text[0] == '-') expected = -expected;
        Extended value = 0;
        EXPECT_TRUE(TryTextToReal(text, value)) << text;
        // Compared for exact equality, since a difference in the last bit is just what this test
        // looks for.
        EXPECT_EQ(value, expected) << text;
    }
}

// At most fifteen significant digits are written: 123456789012345678 becomes 1.23456789012346E17
// and 9.99999999999999999 rounds up to 10. The exponent form starts at 1E15 for large numbers;
// among small ones 0.0001 is still written plainly and 0.000025 is not. Negative zero loses its
// sign.
TEST(NumberTextTest, RealWriting) {
    const struct {
        Extended value;
        const char* text;
    } cases[] = {
        {0.0001L, "0.0001"},
        {0.00012345L, "0.00012345"},
        {0.000025L, "2.5E-5"},
        {1e15L, "1E15"},
        {999999999999999.0L, "999999999999999"},
        {123456789012345678.0L, "1.23456789012346E17"},
        {2.5L, "2.5"},
        {-2.5L, "-2.5"},
        {0.0L, "0"},
        {-0.0L, "0"},
        {1.0L / 3, "0.333333333333333"},
        {0.1L, "0.1"},
        {100.0L, "100"},
        {1e300L, "1E300"},
        {-1.5e-300L, "-1.5E-300"},
        {9.99999999999999999L, "10"},
        {3.14159265358979323846L, "3.14159265358979"},
        {std::numeric_limits<Extended>::quiet_NaN(), "NAN"},
        {std::numeric_limits<Extended>::infinity(), "INF"},
        {-std::numeric_limits<Extended>::infinity(), "-INF"},
    };
    for (const auto& c : cases) EXPECT_EQ(RealToText(c.value), c.text);
}

TEST(NumberTextTest, IntegerWritingAndTruncation) {
    EXPECT_EQ(IntToText(0), "0");
    EXPECT_EQ(IntToText(-42), "-42");
    EXPECT_EQ(IntToText(INT32_MIN), "-2147483648");

    // The fraction is cut off toward zero, so -2.9 gives -2 and not -3.
    EXPECT_EQ(RealToInt(2.9L), 2);
    EXPECT_EQ(RealToInt(-2.9L), -2);
    // The number passes through a 64-bit integer whose low 32 bits are kept: 4294967297 is 2^32 +
    // 1, which leaves 1.
    EXPECT_EQ(RealToInt(4294967297.0L), 1);
    EXPECT_EQ(RealToInt(-0x1p63L), 0);  // the low 32 bits of the smallest 64-bit integer
    // 2^63 is the first positive value that no longer fits in the signed 64-bit step. From there
    // on an error is raised instead of a wrapped result, and likewise for NaN and the infinities.
    EXPECT_THROW(RealToInt(0x1p63L), EKavoError);
    EXPECT_THROW(RealToInt(1e30L), EKavoError);
    EXPECT_THROW(RealToInt(std::numeric_limits<Extended>::quiet_NaN()), EKavoError);
    EXPECT_THROW(RealToInt(-std::numeric_limits<Extended>::infinity()), EKavoError);
}

}  // namespace
}  // namespace kavo
