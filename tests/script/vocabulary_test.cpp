/*
 * Pins down the script vocabulary: numbered tables whose rows carry an identifier, a caption or
 * both, looked up by table and code. The expected numbers, names and captions are written out by
 * hand, so a row that is inserted, dropped or moved shows up as a mismatch. Loops over whole
 * tables then check rules that single samples would miss, such as unique names and empty results
 * for codes without a row. The later tests cover what builds on the numbering: property value
 * types, the order in which properties are applied, the lookup from function name back to index,
 * and the bit form of font styles.
 */
#include "script/vocabulary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "platform/text_encoding.h"

namespace kavo {
namespace {

using VT = VocabularyTable;

// The order matters: TableCounts pairs this list with its counts by index, and its failure message
// names a table only by its position here.
constexpr VT kAllTables[] = {
    VT::Commands,
    VT::ComponentKinds,
    VT::PropertyIds,
    VT::WipeTypes,
    VT::Operators,
    VT::SystemVariables,
    VT::SystemFunctions,
    VT::ValueTypes,
    VT::FontStyles,
    VT::FlipPlacements,
    VT::HorizontalAligns,
    VT::VerticalAligns,
    VT::PlayStates,
    VT::ParticleMotions,
    VT::MouseIgnores,
    VT::Orientations,
    VT::MotionTypes,
    VT::ProjectMessages,
    VT::VariableScopes,
    VT::WallpaperPlacements,
    VT::ComponentKindCaptions,
    VT::KeyCaptions,
    VT::VkmKeys,
};

TEST(Vocabulary, TableCounts) {
    // Parallel to kAllTables: the third count, 163, belongs to PropertyIds and the last, 70, to
    // VkmKeys.
    const int kCounts[] = {61, 28, 163, 39, 21, 50, 154, 5, 4, 2, 3, 3, 4, 5, 5, 2, 3, 2, 4, 3, 12, 52, 70};
    // A table added to the list without a count, or to the vocabulary without an entry in the
    // list, stops the build here instead of going untested.
    static_assert(std::size(kCounts) == std::size(kAllTables));
    static_assert(std::size(kAllTables) == kVocabularyTableCount);
    for (size_t i = 0; i < std::size(kAllTables); ++i) {
        EXPECT_EQ(VocabularyCount(kAllTables[i]), kCounts[i]) << "table " << i;
    }
    // The named constants are checked apart from the tables, because loops and arrays elsewhere in
    // these tests are bounded by them.
    EXPECT_EQ(kCommandCount, 61);
    EXPECT_EQ(kComponentKindCount, 28);
    EXPECT_EQ(kPropertyCount, 163);
    EXPECT_EQ(kWipeTypeCount, 39);
    EXPECT_EQ(kOperatorCount, 21);
    EXPECT_EQ(kValueTypeCount, 5);
    EXPECT_EQ(kSystemVariableCount, 50);
    EXPECT_EQ(kSysFuncCount, 154);
    EXPECT_EQ(kFontStyleCount, 4);
}

TEST(Vocabulary, SpotIdentifiers) {
    // Codes written as plain numbers fix the numbering itself; codes written as enumerators check
    // that the constant and its table row still agree.
    const struct {
        VT table;
        int code;
        std::string_view identifier;
    } kCases[] = {
        {VT::Commands, static_cast<int>(CommandCode::If), "If"},
        {VT::Commands, 14, "Calc"},
        {VT::Commands, static_cast<int>(CommandCode::LoadCabinet), "LoadCabinet"},
        {VT::ComponentKinds, LT_NONE, "LT_NONE"},
        {VT::ComponentKinds, 13, "LT_MES"},
        {VT::ComponentKinds, 27, "LT_CABINET"},
        {VT::PropertyIds, 0, "PR_NAME"},
        {VT::PropertyIds, 140, "PR_COMPOTYPE"},
        {VT::PropertyIds, PR_REPEATPOS, "PR_REPEATPOS"},
        {VT::WipeTypes, 1, "WP_FADE"},
        {VT::WipeTypes, WP_ZOOMIN, "WP_ZOOMIN"},
        {VT::WipeTypes, 38, "WP_BLOCKRANDOM"},
        {VT::Operators, ocNone, "ocNone"},
        {VT::Operators, 11, "ocFunc"},
        {VT::Operators, 20, "ocNEqual"},
        {VT::ValueTypes, PT_STR, "PT_STR"},
        {VT::SystemVariables, 0, "@Result"},
        {VT::SystemVariables, SV_1Hour, "@1Hour"},
        {VT::SystemVariables, 49, "@IsDebug"},
        {VT::SystemFunctions, 0, "IntToStr"},
        {VT::SystemFunctions, 2, "GetProp"},
        {VT::SystemFunctions, 153, "Ord"},
        {VT::FontStyles, 3, "FS_STRIKEOUT"},
        {VT::PlayStates, LP_STOP, "LP_STOP"},
        {VT::MouseIgnores, 4, "IM_RCLICK"},
        {VT::ProjectMessages, static_cast<int>(ProjectMessage::EXIT), "EXIT"},
        {VT::VkmKeys, 0, "VkmBACK"},
        {VT::VkmKeys, 20, "Vkm0"},
        {VT::VkmKeys, 56, "VkmF1"},
        {VT::VkmKeys, VkmWheelUp, "VkmWheelUp"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(VocabularyIdentifier(c.table, c.code), c.identifier);
    }
    // These enumerators are compared with literal numbers, since a lookup through the enumerator
    // alone would still pass if constant and row moved together.
    EXPECT_EQ(static_cast<int>(SysFunc::Calc), 136);
    EXPECT_EQ(SV_Cursor, 27);
    EXPECT_EQ(PT_BOOL, 3);
    EXPECT_EQ(PM_SNOW, 1);
    EXPECT_EQ(LP_STOP, 2);
    EXPECT_EQ(HA_RIGHT, 2);
    EXPECT_EQ(OT_VERTICAL, 1);
    EXPECT_EQ(MT_DEC, 2);
    // The per-table helpers must give the same text as the general lookup does for their table.
    EXPECT_EQ(PropertyName(PR_FONTHOVERSHADOWCOLOR), "PR_FONTHOVERSHADOWCOLOR");
    EXPECT_EQ(OperatorName(ocComboStr), "ocComboStr");
    EXPECT_EQ(SystemVariableName(SV_TextDelay), "@TextDelay");
    EXPECT_EQ(SysFuncName(static_cast<int>(SysFunc::DBSort)), "DBSort");
}

TEST(Vocabulary, CaptionsAreCp932) {
    const struct {
        VT table;
        int code;
        const char* utf8;
    } kCases[] = {
        {VT::Commands, 0, "IF"},
        {VT::Commands, 31, "ループ"},
        {VT::Commands, 59, "キャビネット保存"},
        {VT::Commands, 1, ""},  // no caption known for Elseif
        {VT::ComponentKinds, LT_MES, "メッセージボックス"},
        {VT::ComponentKinds, LT_HTTP, "HTTP"},
        {VT::PropertyIds, PR_LEFT, "X座標"},
        {VT::PropertyIds, PR_COMPOTYPE, "コンポーネントの種類"},
        {VT::WipeTypes, WP_NONE, "なし"},
        {VT::WipeTypes, WP_CRACK, "チップ落下"},
        {VT::WipeTypes, WP_BLOCKRANDOM, "ブロック(ランダム)"},
        {VT::ValueTypes, PT_NONE, ""},
        {VT::ValueTypes, PT_STR, "文字列"},
        {VT::FontStyles, FS_STRIKEOUT, "抹消線"},
        {VT::FlipPlacements, FL_STAY, "指定サーフェスを表に"},
        {VT::VerticalAligns, VA_CENTER, "中央寄せ"},
        {VT::ParticleMotions, PM_TWISTER, "竜巻"},
        {VT::MouseIgnores, IM_LCLICK, "左クリックを無視"},
        {VT::MotionTypes, MT_INC, "加速"},
        {VT::ProjectMessages, 0, "ディスク入替(ディスク番号を%dで記述)"},
        {VT::VariableScopes, 1, "自動破棄"},
        {VT::WallpaperPlacements, 2, "並べて表示"},
        {VT::ComponentKindCaptions, 7, "1行エディット"},
        {VT::KeyCaptions, 0, "(なし)"},
        {VT::KeyCaptions, 11, "A"},
        {VT::KeyCaptions, 46, "←"},
        {VT::KeyCaptions, 51, "Delete"},
    };
    for (const auto& c : kCases) {
        // The expected text is UTF-8 in the source and is converted before comparing, as captions
        // are held in CP932. The failure message prints the UTF-8 form.
        EXPECT_EQ(VocabularyCaption(c.table, c.code), platform::Utf8ToCp932(c.utf8)) << c.utf8;
    }
    // Raw bytes, two for each of the three characters, so this check does not depend on the
    // converter that supplies the expected side above.
    EXPECT_EQ(VocabularyCaption(VT::ValueTypes, PT_STR), "\x95\xb6\x8e\x9a\x97\xf1");
    // Converted once: the same object is handed out every time.
    EXPECT_EQ(&VocabularyCaption(VT::WipeTypes, WP_FADE), &VocabularyCaption(VT::WipeTypes, WP_FADE));
}

TEST(Vocabulary, TablesHoldOnlyTheColumnsTheyHave) {
    // These tables have identifiers only, so even a valid code must give an empty caption.
    for (VT table : {VT::Operators, VT::SystemVariables, VT::SystemFunctions, VT::PlayStates, VT::VkmKeys}) {
        for (int code = 0; code < VocabularyCount(table); ++code) {
            EXPECT_EQ(VocabularyCaption(table, code), "");
        }
    }
    // The reverse case: captions without identifiers, and here no row may have an empty caption.
    for (VT table :
         {VT::VariableScopes, VT::WallpaperPlacements, VT::ComponentKindCaptions, VT::KeyCaptions}) {
        for (int code = 0; code < VocabularyCount(table); ++code) {
            EXPECT_EQ(VocabularyIdentifier(table, code), "");
            EXPECT_NE(VocabularyCaption(table, code), "");
        }
    }
}

TEST(Vocabulary, CodesWithoutRowHaveNothing) {
    for (VT table : kAllTables) {
        // VocabularyCount(table) is the first code past the last row. The largest table has 163
        // rows, so 255 and 100000 lie outside all of them.
        for (int code : {-1, VocabularyCount(table), 255, 100000}) {
            EXPECT_EQ(VocabularyIdentifier(table, code), "");
            EXPECT_EQ(VocabularyCaption(table, code), "");
        }
    }
    EXPECT_EQ(OperatorName(21), "");
    EXPECT_EQ(PropertyName(163), "");
    // PT_NONE marks an id without a row; PropertyValueTypes below checks that no real property has
    // it.
    EXPECT_EQ(PropertyValueType(163), PT_NONE);
    EXPECT_EQ(PropertyValueType(-1), PT_NONE);
    // A table value outside the list must act as an empty table rather than index past the known
    // ones.
    const auto kNoTable = static_cast<VT>(200);
    EXPECT_EQ(VocabularyCount(kNoTable), 0);
    EXPECT_EQ(VocabularyIdentifier(kNoTable, 0), "");
    EXPECT_EQ(VocabularyCaption(kNoTable, 0), "");
}

TEST(Vocabulary, IdentifiersAreUniqueAndCarryTheirTablePrefix) {
    const struct {
        VT table;
        std::string_view prefix;
    } kCases[] = {
        {VT::Commands, ""},           {VT::ComponentKinds, "LT_"}, {VT::PropertyIds, "PR_"},
        {VT::WipeTypes, "WP_"},       {VT::Operators, "oc"},       {VT::SystemVariables, "@"},
        {VT::SystemFunctions, ""},    {VT::ValueTypes, "PT_"},     {VT::FontStyles, "FS_"},
        {VT::ParticleMotions, "PM_"}, {VT::MouseIgnores, "IM_"},   {VT::VkmKeys, "Vkm"},
    };
    for (const auto& c : kCases) {
        // A fresh set for each table: names must be unique within a table, not across tables.
        std::set<std::string_view> seen;
        for (int code = 0; code < VocabularyCount(c.table); ++code) {
            std::string_view name = VocabularyIdentifier(c.table, code);
            // Strictly longer than the prefix, so a bare "PR_" fails, and with an empty prefix an
            // empty name fails too.
            EXPECT_GT(name.size(), c.prefix.size());
            EXPECT_TRUE(name.starts_with(c.prefix)) << name;
            // insert reports false in second when the name is already there, which exposes a
            // duplicate.
            EXPECT_TRUE(seen.insert(name).second) << name;
        }
    }
}

TEST(Vocabulary, PropertyValueTypes) {
    const struct {
        PropertyId id;
        ValueType type;
    } kCases[] = {
        {PR_NAME, PT_STR},        {PR_LEFT, PT_INT},      {PR_FONTSTYLE, PT_INT}, {PR_ANTIALIAS, PT_BOOL},
        {PR_PARAM1, PT_FLOAT},    {PR_PARAM3, PT_FLOAT},  {PR_ONPLAYING, PT_STR}, {PR_HANDLEKEY, PT_INT},
        {PR_MUTEONLOAD, PT_BOOL}, {PR_REPEATPOS, PT_INT}, {PR_TAG, PT_STR},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(PropertyValueType(c.id), c.type) << PropertyName(c.id);
    }
    // Every handler property is text, and the three parameters are the only reals.
    int handlers = 0;
    // Handlers are recognised by the prefix PR_ON alone, so a new property with such a name has to
    // be text and raises the count checked below.
    for (int id = 0; id < kPropertyCount; ++id) {
        if (PropertyName(id).starts_with("PR_ON")) {
            ++handlers;
            EXPECT_EQ(PropertyValueType(id), PT_STR) << PropertyName(id);
        }
        const bool real = id == PR_PARAM1 || id == PR_PARAM2 || id == PR_PARAM3;
        // Comparing the two conditions tests both directions: the three parameters must be
        // PT_FLOAT and no other property may be.
        EXPECT_EQ(PropertyValueType(id) == PT_FLOAT, real) << PropertyName(id);
        EXPECT_NE(PropertyValueType(id), PT_NONE);
    }
    EXPECT_EQ(handlers, 29);
}

TEST(Vocabulary, PropertyApplyOrderIsAPermutation) {
    std::vector<int> ids(kPropertyApplyOrder.begin(), kPropertyApplyOrder.end());
    std::sort(ids.begin(), ids.end());
    // Once sorted, a permutation of the ids reads 0, 1, 2 and so on. If id 5 stood twice and 6
    // were missing, ids[6] would be 5.
    for (int i = 0; i < kPropertyCount; ++i)
        EXPECT_EQ(ids[i], i);

    const PropertyId kHead[] = {PR_NAME,  PR_PARENT, PR_SOURCE, PR_ZOOMX, PR_ZOOMY, PR_POSZOOMED,
                                PR_WIDTH, PR_HEIGHT, PR_LEFT,   PR_TOP,   PR_COLOR, PR_BARSIZE};
    EXPECT_TRUE(std::equal(std::begin(kHead), std::end(kHead), kPropertyApplyOrder.begin()));
    EXPECT_EQ(kPropertyApplyOrder.back(), PR_MUTEONLOAD);
    // Gives the index of an id in the apply order. The check above has shown that each id occurs,
    // so find does not end at end().
    auto position = [](PropertyId id) {
        return std::find(kPropertyApplyOrder.begin(), kPropertyApplyOrder.end(), id) -
               kPropertyApplyOrder.begin();
    };
    // These pairs must stay direct neighbours, not merely in the right order.
    EXPECT_EQ(position(PR_REPEATPOS), position(PR_REPEAT) + 1);
    EXPECT_EQ(position(PR_CARETHEIGHT), position(PR_CARETY) + 1);
    EXPECT_EQ(position(PR_PARAM3), position(PR_ONPLAYSTART) + 1);
}

TEST(Vocabulary, IndexOfSysFunc) {
    int index = -1;
    EXPECT_TRUE(IndexOfSysFunc("Ord", index));
    EXPECT_EQ(index, 153);
    EXPECT_TRUE(IndexOfSysFunc("IntToStr", index));
    EXPECT_EQ(index, 0);
    // Round trip over all functions; it can only hold while their names are unique.
    for (int i = 0; i < kSysFuncCount; ++i) {
        ASSERT_TRUE(IndexOfSysFunc(SysFuncName(i), index));
        EXPECT_EQ(index, i);
    }

    // A miss must leave the output untouched, so 42 has to survive each failed lookup.
    index = 42;
    // The match is exact: case counts, spaces are not trimmed and a shortened name does not match.
    // The last view is four characters long including the NUL, so it differs from "Ord".
    const std::string_view kMisses[] = {"inttostr", "INTTOSTR", "",
                                        "Ord ",     "Or",       std::string_view("Ord\0", 4)};
    for (std::string_view miss : kMisses) {
        EXPECT_FALSE(IndexOfSysFunc(miss, index)) << miss;
        EXPECT_EQ(index, 42);
    }
}

TEST(FontStyle, RoutinesUseBitsZeroToThree) {
    // 0x13 is 16 + 2 + 1: bits 0 and 1 give bold and italic, and bit 4 is dropped.
    EXPECT_EQ(IntToFontStyle(0x13), (FontStyleSet{FS_BOLD, FS_ITALIC}));
    // Bold is bit 0 and strikeout bit 3, so 1 + 8 = 9.
    EXPECT_EQ(FontStyleToInt({FS_BOLD, FS_STRIKEOUT}), 9);
    EXPECT_EQ(FontStyleToInt({}), 0);
    EXPECT_EQ(IntToFontStyle(-1), (FontStyleSet{FS_BOLD, FS_ITALIC, FS_UNDERLINE, FS_STRIKEOUT}));
    // Many bits are set, but the lowest four are clear, so no style results.
    EXPECT_TRUE(IntToFontStyle(0x7FFFFFF0).Empty());
    for (int32_t bits = 0; bits < 16; ++bits) {
        EXPECT_EQ(FontStyleToInt(IntToFontStyle(bits)), bits);
    }
    const FontStyleSet underline = IntToFontStyle(4);
    EXPECT_TRUE(underline.Contains(FS_UNDERLINE));
    EXPECT_FALSE(underline.Contains(FS_BOLD));
}

TEST(FontStyle, ValuesOutsideTheStylesAreNeverMembers) {
    FontStyleSet styles{FS_ITALIC};
    // The styles end at 3, so 4 is the first value outside. Kept as a bit, it would turn the 2
    // expected below into 18.
    styles.Include(static_cast<FontStyle>(4));
    styles.Include(static_cast<FontStyle>(200));
    EXPECT_EQ(FontStyleToInt(styles), 2);
    EXPECT_FALSE(styles.Contains(static_cast<FontStyle>(200)));
    styles.Exclude(static_cast<FontStyle>(33));
    styles.Exclude(FS_ITALIC);
    EXPECT_TRUE(styles.Empty());
}

}  // namespace
}  // namespace kavo
