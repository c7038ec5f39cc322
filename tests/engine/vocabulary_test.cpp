/*
 * Checks the tables that map numeric codes to names and captions, and the reverse search from a
 * function name to its code. A code is a row's position in its table, so inserting or moving a row
 * shifts the codes after it; the fixed counts and sample rows make such a shift fail here. Lookups
 * outside a table must give empty text rather than read past its end.
 */
#include "engine/vocabulary.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/text_encoding.h"

namespace kavo {
namespace {

using VT = VocabularyTable;

TEST(Vocabulary, TableCounts) {
    // Each count is held twice, by the table and by a constant, and both must change together when
    // a row is added.
    const struct {
        VT table;
        int count;
    } kCases[] = {
        {VT::Operators, 21},
        {VT::ValueTypes, 5},
        {VT::SystemVariables, 50},
        {VT::SystemFunctions, 154},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(VocabularyCount(c.table), c.count) << static_cast<int>(c.table);
    }
    EXPECT_EQ(kOperatorCount, 21);
    EXPECT_EQ(kValueTypeCount, 5);
    EXPECT_EQ(kSystemVariableCount, 50);
    EXPECT_EQ(kSysFuncCount, 154);
}

TEST(Vocabulary, SpotRows) {
    // First and last rows are among the samples, such as 0 and 153 of the 154 functions, so a
    // shift inside a table shows up at its end.
    const struct {
        VT table;
        int code;
        std::string_view identifier;
    } kCases[] = {
        {VT::Operators, ocNone, "ocNone"},        {VT::Operators, ocFunc, "ocFunc"},
        {VT::Operators, 20, "ocNEqual"},          {VT::ValueTypes, PT_STR, "PT_STR"},
        {VT::SystemVariables, 0, "@Result"},      {VT::SystemVariables, SV_1Hour, "@1Hour"},
        {VT::SystemVariables, 49, "@IsDebug"},    {VT::SystemFunctions, 0, "IntToStr"},
        {VT::SystemFunctions, 2, "GetProp"},      {VT::SystemFunctions, 153, "Ord"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(VocabularyIdentifier(c.table, c.code), c.identifier);
    }
    EXPECT_EQ(PT_NONE, 0);
    EXPECT_EQ(PT_INT, 1);
    EXPECT_EQ(PT_FLOAT, 2);
    EXPECT_EQ(PT_BOOL, 3);
    EXPECT_EQ(SV_Cursor, 27);
    EXPECT_EQ(static_cast<int>(SysFunc::Calc), 136);
    EXPECT_EQ(OperatorName(ocComboStr), "ocComboStr");
    EXPECT_EQ(SystemVariableName(SV_TextDelay), "@TextDelay");
    EXPECT_EQ(SysFuncName(static_cast<int>(SysFunc::DBSort)), "DBSort");
}

TEST(Vocabulary, CodesWithoutRowHaveNoName) {
    // 21 is the first code past the 21 operators; -1 and 100000 lie well outside on either side.
    for (int code : {-1, 21, 255, 100000}) {
        EXPECT_EQ(OperatorName(code), "") << code;
    }
    EXPECT_EQ(SysFuncName(154), "");
    EXPECT_EQ(SystemVariableName(-5), "");
    EXPECT_EQ(VocabularyCaption(VT::ValueTypes, 5), "");
    // Operator 0 has a row and an identifier, ocNone, but its caption is empty.
    EXPECT_EQ(VocabularyCaption(VT::Operators, 0), "");
    EXPECT_EQ(VocabularyCount(static_cast<VT>(200)), 0);
    EXPECT_EQ(VocabularyIdentifier(static_cast<VT>(200), 0), "");
}

TEST(Vocabulary, CaptionsAreCp932) {
    EXPECT_EQ(VocabularyCaption(VT::ValueTypes, PT_NONE), "");
    EXPECT_EQ(VocabularyCaption(VT::ValueTypes, PT_INT), platform::Utf8ToCp932("整数"));
    // Raw bytes are spelled out here so that the check does not depend on the converter used in
    // the line above.
    EXPECT_EQ(VocabularyCaption(VT::ValueTypes, PT_STR), "\x95\xb6\x8e\x9a\x97\xf1");  // 文字列
    // Converted once: the same object is handed out every time.
    EXPECT_EQ(&VocabularyCaption(VT::ValueTypes, PT_FLOAT), &VocabularyCaption(VT::ValueTypes, PT_FLOAT));
}

TEST(Vocabulary, NamesAreUniqueWithinATable) {
    for (VT table : {VT::Operators, VT::ValueTypes, VT::SystemVariables, VT::SystemFunctions}) {
        // A repeated function name would make IndexOfSysFunc ambiguous; insert reports false for a
        // name already seen.
        std::set<std::string_view> seen;
        for (int code = 0; code < VocabularyCount(table); ++code) {
            std::string_view name = VocabularyIdentifier(table, code);
            EXPECT_FALSE(name.empty());
            EXPECT_TRUE(seen.insert(name).second) << name;
        }
    }
}

TEST(Vocabulary, IndexOfSysFunc) {
    int index = -1;
    EXPECT_TRUE(IndexOfSysFunc("Ord", index));
    EXPECT_EQ(index, 153);
    EXPECT_TRUE(IndexOfSysFunc("IntToStr", index));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(IndexOfSysFunc("DBDirectSetStr", index));
    EXPECT_EQ(index, 115);

    // A miss must leave the caller's index alone, hence a value no earlier search returned. The
    // search is exact: case, a trailing space, a mere prefix and an embedded zero byte, counted by
    // the explicit length 4, each make it fail.
    index = 42;
    const std::string_view kMisses[] = {"inttostr", "INTTOSTR", "", "Ord ", "Or", std::string_view("Ord\0", 4)};
    for (std::string_view miss : kMisses) {
        EXPECT_FALSE(IndexOfSysFunc(miss, index)) << miss;
        EXPECT_EQ(index, 42);
    }
}

}  // namespace
}  // namespace kavo
