#include "files/jstring.h"

#include <gtest/gtest.h>

#include <climits>

#include "files/error.h"
#include "platform/text_encoding.h"

namespace kavo {
namespace {

std::string Sj(std::string_view utf8) {
    return platform::Utf8ToCp932(utf8);
}

// 表 = 95 5C and ソ = 83 5C end in "\"; ー = 81 5B ends in "["; ぁ = 82 9F ends in a lead-range byte.
const std::string kHyoSoA = Sj("表ソA");  // 95 5C 83 5C 41

TEST(JString, LengthAndByteIndexCountTwoByteCharactersOnce) {
    EXPECT_EQ(kHyoSoA.size(), 5u);
    EXPECT_EQ(JLength(kHyoSoA), 3);
    EXPECT_EQ(JLength(""), 0);
    EXPECT_EQ(JLength(Sj("ぁー[")), 3);
    EXPECT_EQ(JLength("A\x82"), 2);  // a lead byte ending the text counts alone

    struct Case {
        int n;
        size_t byte;
    };
    for (const Case c : {Case{-5, 1}, {0, 1}, {1, 1}, {2, 3}, {3, 5}, {4, 6}, {INT_MAX, 6}}) {
        EXPECT_EQ(JByteIndex(kHyoSoA, c.n), c.byte) << c.n;
    }
    EXPECT_EQ(JByteIndex("", 3), 1u);
    EXPECT_EQ(JByteIndex("A\x82", 3), 3u);  // never beyond size + 1
}

TEST(JString, IsTrailByteMatchesTheForwardWalk) {
    struct Case {
        std::string s;
        std::vector<bool> trail;
    };
    const Case cases[] = {
        {kHyoSoA, {false, true, false, true, false}},
        {Sj("ぁA"), {false, true, false}},                 // 82 9F 41: the trail byte is in the lead range
        {"\x81\x81\x81\x81", {false, true, false, true}},  // trail bytes that are lead bytes
        {"A\x81", {false, false}},
    };
    for (const Case& c : cases) {
        for (size_t i = 0; i < c.trail.size(); ++i) {
            EXPECT_EQ(JIsTrailByte(c.s, static_cast<int64_t>(i + 1)), c.trail[i]) << i + 1;
        }
    }
}

TEST(JString, IsTrailByteRaisesIllegalIndexOutsideTheText) {
    for (int64_t i : {int64_t{0}, int64_t{-1}, int64_t{6}, int64_t{INT64_MAX}}) {
        try {
            JIsTrailByte(kHyoSoA, i);
            ADD_FAILURE() << i;
        } catch (const EKavoError& e) {
            EXPECT_STREQ(e.what(), "Illegal Index");
        }
    }
    EXPECT_THROW(JIsTrailByte("", 1), EKavoError);
}

TEST(JString, PosFindsOnlyMatchesStartingOnACharacter) {
    EXPECT_EQ(JPos(Sj("ソ"), kHyoSoA), 2);
    EXPECT_EQ(JPos("A", kHyoSoA), 3);
    EXPECT_EQ(JPos(kHyoSoA, kHyoSoA), 1);
    EXPECT_EQ(JPos("\\", kHyoSoA), 0);      // only as trail bytes
    EXPECT_EQ(JPos("\\\x83", kHyoSoA), 0);  // 5C 83 starts on a trail byte
    EXPECT_EQ(JPos("[", Sj("ー")), 0);
    EXPECT_EQ(JPos("[", Sj("ー[")), 2);
    EXPECT_EQ(JPos("a", "A"), 0);  // case sensitive
    EXPECT_EQ(JPos("abcd", "abc"), 0);
    EXPECT_EQ(JPos("b", std::string("a\0b", 3)), 3);
    // Chosen: an empty sub is not found, as with the byte search.
    EXPECT_EQ(JPos("", "abc"), 0);
    EXPECT_EQ(JPos("", ""), 0);
}

TEST(JString, CopyTakesTheCharactersFromIndexBelowIndexPlusCount) {
    struct Case {
        int index;
        int count;
        std::string want;
    };
    const Case cases[] = {
        {1, 2, Sj("表ソ")},
        {2, 1, Sj("ソ")},
        {2, INT_MAX, Sj("ソA")},
        {0, 3, Sj("表ソ")},  // characters 0 to 2
        {-5, 7, Sj("表")},
        {4, 1, ""},  // beyond the end
        {99, 1, ""},
        {INT_MAX, INT_MAX, ""},
        // From index 1 or less the first character is taken whatever the count.
        {INT_MIN, INT_MAX, Sj("表")},
        {1, 0, Sj("表")},
        {0, 1, Sj("表")},
        {-3, 2, Sj("表")},
        {1, -1, Sj("表")},
        {0, 4, Sj("表ソA")},
        // Further on, a count of 0 or less takes nothing.
        {2, 0, ""},
        {3, -1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JCopy(kHyoSoA, c.index, c.count), c.want) << c.index << "," << c.count;
    EXPECT_EQ(JCopy("", 1, 5), "");
    EXPECT_EQ(JCopy("", 0, 0), "");
    EXPECT_EQ(JCopy("A\x82", 2, 1), "\x82");
}

TEST(JString, InsertBeforeACharacterOrAtTheEnds) {
    struct Case {
        int index;
        std::string want;
    };
    for (const Case& c : {Case{0, Sj("X表ソA")},
                          {1, Sj("X表ソA")},
                          {2, Sj("表XソA")},
                          {3, Sj("表ソXA")},
                          {4, Sj("表ソAX")},
                          {99, Sj("表ソAX")}}) {
        std::string s = kHyoSoA;
        JInsert("X", s, c.index);
        EXPECT_EQ(s, c.want) << c.index;
    }
    std::string empty;
    JInsert(Sj("表"), empty, 3);
    EXPECT_EQ(empty, Sj("表"));
}

TEST(JString, DeleteRemovesWholeCharacters) {
    struct Case {
        int index;
        int count;
        std::string want;
    };
    const Case cases[] = {
        {2, 100, Sj("表")}, {2, 1, Sj("表A")}, {0, 1, Sj("ソA")}, {1, 2, "A"},
        {4, 1, kHyoSoA},    {1, 0, kHyoSoA},   {1, -3, kHyoSoA},  {INT_MAX, INT_MAX, kHyoSoA},
    };
    for (const Case& c : cases) {
        std::string s = kHyoSoA;
        JDelete(s, c.index, c.count);
        EXPECT_EQ(s, c.want) << c.index << "," << c.count;
    }
}

TEST(JString, CharAtGivesLeadTimes256PlusTrail) {
    EXPECT_EQ(JCharAt(kHyoSoA, 1), 0x955C);
    EXPECT_EQ(JCharAt(kHyoSoA, 0), 0x955C);
    EXPECT_EQ(JCharAt(kHyoSoA, 2), 0x835C);
    EXPECT_EQ(JCharAt(kHyoSoA, 3), 'A');
    EXPECT_EQ(JCharAt(kHyoSoA, 4), 0);
    EXPECT_EQ(JCharAt("", 1), 0);
    EXPECT_EQ(JCharAt("\xB1", 1), 0xB1);  // half-width katakana: unsigned
    EXPECT_EQ(JCharAt("A\x82", 2), 0x8200);
}

TEST(JString, TrimRemovesBothKindsOfSpaceOnly) {
    struct Case {
        std::string in;
        std::string want;
    };
    const Case cases[] = {
        {Sj(" 　 a b　　 "), "a b"},
        {Sj(" \tA　"), "\tA"},  // a tab stays
        {Sj("A\r\n "), "A\r\n"},
        {Sj("　 　"), ""},
        {"", ""},
        {Sj("ソ "), Sj("ソ")},
        {Sj("ー　"), Sj("ー")},
        {"A\x81 ", "A\x81 "},    // the space is the second byte of 81 20
        {Sj("ａ@"), Sj("ａ@")},  // 82 81 40: 81 40 is not a character here
        {Sj("ぁ　"), Sj("ぁ")},  // 82 9F 81 40
        {"\x81", "\x81"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JTrim(c.in), c.want) << c.in;

    std::string left = Sj("　 x ");
    JTrimLeft(left);
    EXPECT_EQ(left, "x ");
    std::string right = Sj(" x　 ");
    JTrimRight(right);
    EXPECT_EQ(right, " x");
}

TEST(JString, CutTokenNeverCutsAtATrailByte) {
    std::string s = "a,,b c";
    EXPECT_EQ(CutToken(s, ", "), "a");
    EXPECT_EQ(CutToken(s, ", "), "");
    EXPECT_EQ(CutToken(s, ", "), "b");
    EXPECT_EQ(s, "c");
    EXPECT_EQ(CutToken(s, ", "), "c");
    EXPECT_EQ(s, "");
    EXPECT_EQ(CutToken(s, ", "), "");

    s = Sj("表ソ\\x");
    EXPECT_EQ(CutToken(s, "\\"), Sj("表ソ"));
    EXPECT_EQ(s, "x");
    s = Sj("表ソ");
    EXPECT_EQ(CutToken(s, "\\"), Sj("表ソ"));
    EXPECT_EQ(s, "");

    s = "a b";
    EXPECT_EQ(CutToken(s, ""), "a b");
    EXPECT_EQ(s, "");
    s = std::string("a\0b", 3);
    EXPECT_EQ(CutToken(s, std::string_view("\0", 1)), "a");
    EXPECT_EQ(s, "b");
}

TEST(JString, UnescapeTextDecodesQuoteBackslashAndNewLine) {
    struct Case {
        std::string in;
        std::string want;
    };
    const Case cases[] = {
        {R"(say \"hi\")", R"(say "hi")"},
        {R"(a\\b)", R"(a\b)"},
        {R"(a\nb)", "a\r\nb"},
        {R"(a\\n)", R"(a\n)"},  // the escaped backslash is not read again
        {R"(a\tb)", R"(a\tb)"},
        {R"(abc\)", R"(abc\)"},  // a final backslash stays
        {"\\", "\\"},
        {"", ""},
        {Sj("表n"), Sj("表n")},  // 95 5C 6E: the trail byte starts no escape
        {Sj("ソ\\n"), Sj("ソ") + "\r\n"},
        {"\\\x82", "\\\x82"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnescapeText(c.in), c.want) << c.in;
}

TEST(JString, SplitFileLabelAtTheLastColon) {
    struct Case {
        std::string in;
        std::string file;
        std::string label;
    };
    const Case cases[] = {
        {"page.ksb:start", "page.ksb", "start"},
        {"page.ksb", "page.ksb", ""},
        {"dir\\page", "dir\\page", ""},
        {"a:b:c", "a:b", "c"},
        {"page:st.x", "page:st.x", ""},  // a dot after the colon: no label
        {"page.ksb:", "page.ksb", ""},
        {":start", ":start", ""},  // the first byte is never a split point
        {"", "", ""},
        {Sj("dir\\page.ksb:表示"), Sj("dir\\page.ksb"), Sj("表示")},  // 表's trail "\" is passed over
        {Sj("ページ.ksb:ソ"), Sj("ページ.ksb"), Sj("ソ")},
        // 効 = 8C F8: the colon follows a trail byte in the lead range and is still the split point.
        {Sj("効:start"), Sj("効"), "start"},
    };
    for (const Case& c : cases) {
        std::string reference = c.in;
        EXPECT_EQ(SplitFileLabel(reference), c.label) << c.in;
        EXPECT_EQ(reference, c.file) << c.in;
    }
}

}  // namespace
}  // namespace kavo
