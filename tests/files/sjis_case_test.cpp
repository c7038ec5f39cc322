#include "files/sjis_case.h"

#include <gtest/gtest.h>

namespace kavo {
namespace {

TEST(SjisCase, FoldsAsciiLettersOnlyAndNeverATrailByte) {
    EXPECT_EQ(LowerCaseCp932("AbC1"), "abc1");
    // "ア" is 0x83 0x41: its trail byte is 'A' and stays.
    EXPECT_EQ(LowerCaseCp932("\x83\x41" "A"), "\x83\x41" "a");
    EXPECT_EQ(UpperCaseCp932("\x83\x61" "a"), "\x83\x61" "A");
    // Full-width letters are two-byte characters and do not fold.
    EXPECT_FALSE(SameTextCp932("\x82\x60", "\x82\x81"));
}

TEST(SjisCase, CompareFoldsLikeTheHash) {
    EXPECT_TRUE(SameTextCp932("Page.KSB", "page.ksb"));
    EXPECT_FALSE(SameTextCp932("\x83\x41", "\x83\x61"));  // ア vs ャ: trail bytes differ only by case
    EXPECT_LT(CompareTextCp932("a", "B"), 0);
    EXPECT_GT(CompareTextCp932("ab", "A"), 0);
    EXPECT_EQ(CompareTextCp932("", ""), 0);
    EXPECT_LT(CompareTextCp932("z", "\x82\xA0"), 0);  // bytes compare unsigned
}

}  // namespace
}  // namespace kavo
