#include "files/width_conversion.h"

#include <gtest/gtest.h>

#include "platform/text_encoding.h"

namespace kavo {
namespace {

std::string Sj(std::string_view utf8) {
    return platform::Utf8ToCp932(utf8);
}

std::string ByteRange(int first, int last) {
    std::string s;
    for (int b = first; b <= last; ++b)
        s += static_cast<char>(b);
    return s;
}

const std::string kPrintableAscii = ByteRange(0x20, 0x7E);
const std::string kHalfKana = ByteRange(0xA1, 0xDF);
const std::string kZenAscii =
    Sj("　！”＃＄％＆’（）＊＋，－．／０１２３４５６７８９：；＜＝＞？"
       "＠ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ［￥］＾＿"
       "‘ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ｛｜｝～");
const std::string kZenKana = Sj(
    "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤ"
    "ユヨラリルレロワン゛゜");
const std::string kVoicedHalf = Sj("ｶﾞｷﾞｸﾞｹﾞｺﾞｻﾞｼﾞｽﾞｾﾞｿﾞﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞﾊﾞﾋﾞﾌﾞﾍﾞﾎﾞﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ");
const std::string kVoicedZen = Sj("ガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポ");

TEST(WidthConversion, TablesMatchCodePage932) {
    ASSERT_EQ(kZenAscii.size(), 2 * kPrintableAscii.size());
    ASSERT_EQ(kZenKana.size(), 2 * kHalfKana.size());
    EXPECT_EQ(HanToZen(kPrintableAscii), kZenAscii);
    EXPECT_EQ(HanToZen(kHalfKana), kZenKana);
    EXPECT_EQ(HanToZen(kVoicedHalf), kVoicedZen);
    EXPECT_EQ(ZenToHan(kZenAscii), kPrintableAscii);
    EXPECT_EQ(ZenToHan(kZenKana), kHalfKana);
    EXPECT_EQ(ZenToHan(kVoicedZen), kVoicedHalf);
}

TEST(WidthConversion, HanToZen) {
    struct Case {
        std::string in;
        std::string want;
    };
    const Case cases[] = {
        {Sj("ｶﾞｳﾞ"), Sj("ガウ゛")},  // no voiced ウ: the mark stands alone
        {Sj("ﾊﾟﾋﾞｶﾟﾞ"), Sj("パビカ゜゛")},
        {Sj("ﾞﾟ"), Sj("゛゜")},
        {Sj("ｿﾞ"), Sj("ゾ")},      // 83 5D
        {"a\r\nb\t", Sj("ａｂ")},  // control characters are dropped
        {"\x7F\x80\xA0\xFD\xFE\xFF", ""},
        {Sj("表ソA"), Sj("表ソＡ")},  // two-byte characters are copied
        {"A\x82", Sj("Ａ")},          // a lead byte ending the text has no full-width form
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HanToZen(c.in), c.want) << c.in;
}

TEST(WidthConversion, ZenToHan) {
    struct Case {
        std::string in;
        std::string want;
    };
    const Case cases[] = {
        {Sj("ＡＢＣ"), "ABC"},
        {Sj("漢字ＡＢ表"), "AB"},  // kanji are dropped
        {Sj("“ｘ”’‘"), "\"x\"'`"},
        {Sj("ガパヴヵぁ"), Sj("ｶﾞﾊﾟ")},  // vu, small ka and hiragana have no half-width form
        {Sj("a\r\nｱ") + "\x7F\xFF", Sj("a\r\nｱ") + "\x7F\xFF"},  // single bytes are copied
        {"\x84\x40\x81\x3F", ""},                                // outside the table: dropped
        {"A\x82", "A\x82"},  // a lead byte ending the text is a single byte
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZenToHan(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace kavo
