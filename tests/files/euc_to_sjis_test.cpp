#include "files/euc_to_sjis.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace kavo {
namespace {

TEST(EucToSjisTest, Cases) {
    struct Case {
        std::string euc, sjis;
    };
    const Case cases[] = {
        {"", ""},
        {"Hello, 123\r\n", "Hello, 123\r\n"},
        {"\xA4\xA2", "\x82\xA0"},                  // hiragana a
        {"\xB0\xA1", "\x88\x9F"},                  // odd row, low cell
        {"\xC1\xE0", "\x91\x80"},                  // odd row, cell above 0x5F
        {"\x8E\xB1", "\xB1"},                      // half-width katakana keep their code
        {std::string("a\xA4"), "a\x82\x7E"},       // a lone lead reads 0 for its trail
        {std::string("\x8E"), std::string(1, '\0')},
        {"\x80\xFF", "\x80\xFF"},
        {"\x8F\xA1\xA1", "\x78\x40\x81\x1F"},  // no three-byte sequences: 8F A1, then A1 alone
        {"x\xA4\xA2y", "x\x82\xA0y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EucToSjis(c.euc), c.sjis) << testing::PrintToString(c.euc);
}

TEST(EucToSjisTest, JisRowsAndCellsMapAsTheStandardDoes) {
    // Every valid row and cell against the system's converter, wherever it knows the character.
    iconv_t cd = iconv_open("SHIFT_JIS", "EUC-JP");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    int compared = 0;
    for (int row = 0x21; row <= 0x7E; ++row) {
        for (int cell = 0x21; cell <= 0x7E; ++cell) {
            char in[2] = {static_cast<char>(row | 0x80), static_cast<char>(cell | 0x80)};
            char out[8];
            char* inp = in;
            char* outp = out;
            size_t inLeft = 2, outLeft = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) continue;
            ASSERT_EQ(EucToSjis(std::string(in, 2)), std::string(out, outp)) << row << " " << cell;
            EXPECT_EQ(JisToSjis(static_cast<uint8_t>(row), static_cast<uint8_t>(cell)), std::string(out, outp));
            ++compared;
        }
    }
    iconv_close(cd);
    EXPECT_GT(compared, 6000);
}

}  // namespace
}  // namespace kavo
