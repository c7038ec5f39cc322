// The already-read marks: a pending mark becomes a mark only when its own box commits it, page names
// fold ASCII letters only, and clearing forgets marks and the pending one.
#include "components/kavo_read_list.h"

#include <gtest/gtest.h>

#include "platform/text_encoding.h"

namespace kavo {
namespace {

TEST(ReadListTest, CommittedPageIsReadUnderAnyCaseOfItsName) {
    TKavoReadList list;
    EXPECT_FALSE(list.IsPageRead("Start", 3, 0));
    list.SetPendingRead("mes", "Start", 0, 3);
    EXPECT_FALSE(list.IsPageRead("Start", 3, 0));  // pending is not read
    list.CommitPendingRead("mes");
    EXPECT_FALSE(list.HasPending());
    EXPECT_TRUE(list.IsPageRead("Start", 3, 0));
    EXPECT_TRUE(list.IsPageRead("START", 3, 0));
    EXPECT_FALSE(list.IsPageRead("Start", 3, 1));
    EXPECT_FALSE(list.IsPageRead("Start", 0, 3));  // the pair's order matters
    EXPECT_EQ(list.Count(), 1);
}

TEST(ReadListTest, OnlyTheBoxThatSetTheMarkCommitsIt) {
    TKavoReadList list;
    list.SetPendingRead("mes", "Start", 0, 1);
    list.CommitPendingRead("other");
    list.CommitPendingRead("MES");  // owners compare exactly
    EXPECT_TRUE(list.HasPending());
    EXPECT_FALSE(list.IsPageRead("Start", 1, 0));
    list.CommitPendingRead("mes");
    EXPECT_TRUE(list.IsPageRead("Start", 1, 0));
}

TEST(ReadListTest, AnotherPageShownFirstReplacesThePendingMark) {
    TKavoReadList list;
    list.SetPendingRead("mes", "Start", 0, 1);
    list.SetPendingRead("mes", "Start", 1, 1);
    list.CommitPendingRead("mes");
    EXPECT_FALSE(list.IsPageRead("Start", 1, 0));
    EXPECT_TRUE(list.IsPageRead("Start", 1, 1));
    // Nothing is pending any more: a second commit adds nothing.
    list.CommitPendingRead("mes");
    EXPECT_EQ(list.Find("Start")->PairCount(), 1);
}

TEST(ReadListTest, AMarkAlreadyThereStaysPending) {
    TKavoReadList list;
    list.SetPendingRead("mes", "Start", 0, 1);
    list.CommitPendingRead("mes");
    list.SetPendingRead("mes", "start", 0, 1);
    list.CommitPendingRead("mes");
    EXPECT_TRUE(list.HasPending());
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Find("Start")->PairCount(), 1);
}

TEST(ReadListTest, JapaneseNamesFoldOnlyTheirAsciiLetters) {
    TKavoReadList list;
    // "アA" and "ヂa": trail bytes 0x41 and 0x61 differ only by ASCII case, the characters do not.
    const std::string first = platform::Utf8ToCp932("アA");
    const std::string second = platform::Utf8ToCp932("ヂa");
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(static_cast<uint8_t>(first[1]) | 0x20, static_cast<uint8_t>(second[1]));
    list.SetPendingRead("mes", first, 0, 0);
    list.CommitPendingRead("mes");
    EXPECT_TRUE(list.IsPageRead(platform::Utf8ToCp932("アa"), 0, 0));
    EXPECT_FALSE(list.IsPageRead(second, 0, 0));
}

TEST(ReadListTest, ClearForgetsMarksAndThePendingOne) {
    TKavoReadList list;
    list.SetPendingRead("mes", "Start", 0, 1);
    list.CommitPendingRead("mes");
    list.SetPendingRead("mes", "Next", 0, 1);
    list.Clear();
    EXPECT_FALSE(list.IsPageRead("Start", 1, 0));
    EXPECT_FALSE(list.HasPending());
    list.CommitPendingRead("mes");
    EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace kavo
