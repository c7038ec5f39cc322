// In-game tables and their manager: layout, conversions, navigation, search, sort, tab-separated
// loading and the limits that keep a record as wide as its fields.
#include "script/db_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <numeric>
#include <string>
#include <vector>

#include "script/db_manager.h"
#include "script/param_value.h"

namespace kavo {
namespace {

// Builds a one-dimensional array parameter of the kind scripts pass as field names or keys.
// SetDims comes first because it creates the elements that the loop then fills.
std::unique_ptr<TParamStr> Texts(std::initializer_list<std::string> items) {
    auto value = std::make_unique<TParamStr>();
    const int32_t count = static_cast<int32_t>(items.size());
    value->SetDims(std::span<const int32_t>(&count, 1));
    int32_t i = 0;
    for (const std::string& item : items)
        value->SetStrAt(i++, item);
    return value;
}

// The same as a list of integers, for keys that are not given as text.
std::unique_ptr<TParamInt> Ints(std::initializer_list<int32_t> items) {
    auto value = std::make_unique<TParamInt>();
    const int32_t count = static_cast<int32_t>(items.size());
    value->SetDims(std::span<const int32_t>(&count, 1));
    int32_t i = 0;
    for (const int32_t item : items)
        value->SetIntAt(i++, item);
    return value;
}

// The same as a list of flags, used both as keys for flag fields and as the descending marks of a
// sort.
std::unique_ptr<TParamFlag> Flags(std::initializer_list<bool> items) {
    auto value = std::make_unique<TParamFlag>();
    const int32_t count = static_cast<int32_t>(items.size());
    value->SetDims(std::span<const int32_t>(&count, 1));
    int32_t i = 0;
    for (const bool item : items)
        value->SetBoolAt(i++, item);
    return value;
}

// Field field of every record as text.
std::vector<std::string> Column(const TDBTable& table, int field) {
    std::vector<std::string> values;
    for (int32_t r = 0; r < table.GetRecordCount(); ++r) {
        // A fresh string for each record, so a failed read shows as empty and not as the value of
        // the record before.
        std::string value;
        table.GetStr(r, field, value);
        values.push_back(value);
    }
    return values;
}

using Lines = std::vector<std::string>;

// A header cell is a name, optionally followed by a type and a size. The loader turns these into
// the packed layout checked here, and then loads the other lines as records.
TEST(DBTable, TsvHeaderGivesTheLayout) {
    TDBTable table("t", kGameTable);
    table.LoadFromTsv({"name\tscore int\tratio float 0\tok bool\tnote text 20", "a\t5\t0.5\tTRUE\tx"});
    const TDBFieldList& fields = table.Fields();
    ASSERT_EQ(fields.Count(), 5);
    // A text field takes one byte more than its length for the terminator: 80 by default gives 81,
    // and 20 gives 21. The other types have fixed widths, so the 0 written after float is ignored
    // and a real still takes 10 bytes.
    const int32_t sizes[] = {81, 4, 10, 1, 21};
    const uint8_t types[] = {kDBFieldText, kDBFieldInt, kDBFieldReal, kDBFieldFlag, kDBFieldText};
    int32_t offset = 0;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(fields.GetField(i).size, sizes[i]);
        EXPECT_EQ(fields.GetField(i).type, types[i]);
        // Fields follow one another without padding, at 0, 81, 85, 95 and 96. The last one ends at
        // 117, the record width.
        EXPECT_EQ(fields.GetFieldOffset(i), offset);
        offset += sizes[i];
    }
    EXPECT_EQ(fields.RecordWidth(), 117);
    EXPECT_EQ(table.GetRecordCount(), 1);

    struct Case {
        Lines lines;
        int fields, records;
        uint8_t firstType;
    };
    // The cases share one table, so each load must replace the layout and records of the one
    // before. A header with one bad cell is refused whole: in the last size case even the valid
    // first field is dropped.
    const Case cases[] = {
        {{"a\t\tb", "1\t2\t3"}, 0, 0, 0},          // an empty cell
        {{" a\tb", "1\t2"}, 0, 0, 0},              // a cell beginning with a blank
        {{"a  int", "7"}, 1, 1, kDBFieldInt},      // two blanks between name and type
        {{"a INT", "7"}, 1, 1, kDBFieldText},      // type words are case-sensitive
        {{"a text -1", "7"}, 0, 0, 0},             // a negative size is refused
        {{"a text 2147483647", "7"}, 0, 0, 0},     // so is one past the record width
        {{"a\tb text 1048000\tc text 1048000", "7"}, 0, 0, 0},
        {{"a int", "", "1", "", "2"}, 1, 2, kDBFieldInt},  // empty lines load nothing
        {{}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        table.LoadFromTsv(c.lines);
        EXPECT_EQ(table.Fields().Count(), c.fields) << testing::PrintToString(c.lines);
        EXPECT_EQ(table.GetRecordCount(), c.records) << testing::PrintToString(c.lines);
        // A refused header leaves no field 0 to look at.
        if (c.fields > 0) {
            EXPECT_EQ(table.Fields().GetField(0).type, c.firstType);
        }
    }
}

TEST(DBTable, TsvRecordsTakeEscapesAndMissingCells) {
    TDBTable table("t", kGameTable);
    // In the file's own characters, backslash-quote becomes a quote and backslash-n a carriage
    // return with a line feed, while backslash-t stays as written. The fourth cell has no field
    // and is dropped. Missing, empty and unreadable number cells all load as 0.
    table.LoadFromTsv({"name\tn int\tr float", "a\\\"b\\n\\t\t12\t1.5\textra", "c", "d\tx\t"});
    EXPECT_EQ(Column(table, 0), (Lines{"a\"b\r\n\\t", "c", "d"}));
    EXPECT_EQ(Column(table, 1), (Lines{"12", "0", "0"}));
    EXPECT_EQ(Column(table, 2), (Lines{"1.5", "0", "0"}));
}

TEST(DBTable, Conversions) {
    TDBTable table("t", kGameTable);
    TDBFieldList& fields = table.Fields();
    fields.AddField("i", kDBFieldInt, 0);
    fields.AddField("r", kDBFieldReal, 0);
    fields.AddField("f", kDBFieldFlag, 0);
    // Size 3 keeps three characters and the terminator, while the size 0 of the next field leaves
    // room for the terminator alone.
    fields.AddField("s", kDBFieldText, 3);
    fields.AddField("e", kDBFieldText, 0);
    ASSERT_TRUE(table.Append());
    // The names stand for the field indexes, so they must keep the order of the AddField calls
    // above.
    enum { I, R, F, S, E };
    struct Case {
        int field;
        const char* set;  // written as text, unless null
        Extended real;    // written as a real otherwise
        const char* text;
        int32_t integer;
    };
    // Text that is not a number from end to end counts as 0, so "12a" stores 0 in an integer field
    // and "42x" reads back as 0 from a text field. A flag is set by the exact word TRUE or by any
    // real other than zero. The real 1234.5 in a three-character field is cut to "123", and that
    // is what the integer read sees.
    const Case cases[] = {
        {I, "12", 0, "12", 12},
        {I, "0x10", 0, "16", 16},
        {I, "12a", 0, "0", 0},
        {I, nullptr, 2.5, "2", 2},  // halves to even
        {I, nullptr, 3.5, "4", 4},
        {I, nullptr, -2.5, "-2", -2},
        {R, "1.25", 0, "1.25", 1},
        {R, "x", 0, "0", 0},
        {R, nullptr, 0.1, "0.1", 0},
        {R, nullptr, 2.5, "2.5", 2},
        {F, "TRUE", 0, "TRUE", 1},
        {F, "true", 0, "FALSE", 0},
        {F, nullptr, 0.5, "TRUE", 1},
        {S, "abcdef", 0, "abc", 0},
        {S, "42x", 0, "42x", 0},
        {S, "-7", 0, "-7", -7},
        {S, nullptr, 1234.5, "123", 123},
        {E, "abc", 0, "", 0},
    };
    for (const Case& c : cases) {
        if (c.set != nullptr)
            EXPECT_TRUE(table.SetStr(0, c.field, c.set));
        else
            EXPECT_TRUE(table.SetFloat(0, c.field, c.real));
        std::string text;
        // No case expects -99, so a read that succeeds without setting the value is noticed.
        int32_t integer = -99;
        EXPECT_TRUE(table.GetStr(0, c.field, text));
        EXPECT_TRUE(table.GetInt(0, c.field, integer));
        EXPECT_EQ(text, c.text) << c.field << " " << (c.set ? c.set : "real");
        EXPECT_EQ(integer, c.integer) << c.field << " " << (c.set ? c.set : "real");
    }
    table.SetBool(0, S, true);
    std::string text;
    table.GetStr(0, S, text);
    EXPECT_EQ(text, "TRU");
    bool flag = true;
    table.GetBool(0, S, flag);
    EXPECT_FALSE(flag) << "\"TRU\" is not \"TRUE\"";
    // The smallest 32-bit integer has to come through a real field exactly.
    table.SetInt(0, R, -2147483647 - 1);
    Extended real = 0;
    table.GetFloat(0, R, real);
    EXPECT_EQ(real, -2147483648.0L);
    // Outside the records or the fields nothing is read or written.
    EXPECT_FALSE(table.SetInt(1, I, 1));
    // Field 5 is one past the last of the five, just as record 1 above is one past the only
    // record.
    EXPECT_FALSE(table.SetInt(0, 5, 1));
    // A refused read must leave the caller's variable as it was.
    int32_t unread = 5;
    EXPECT_FALSE(table.GetInt(-1, I, unread));
    EXPECT_EQ(unread, 5);
}

TEST(DBTable, NavigationAndDeletion) {
    TDBTable table("t", kGameTable);
    table.Fields().AddField("n", kDBFieldInt, 0);
    EXPECT_FALSE(table.First());
    EXPECT_FALSE(table.Next());
    for (int32_t n : {10, 11, 12}) {
        table.Append();
        // Append makes the new record current, and the write by name goes to the current record.
        // The name matches in any letter case: the field was added as "n".
        table.SetIntByName("N", n);
    }
    EXPECT_EQ(table.GetRecNo(), 2);
    EXPECT_FALSE(table.Next());
    EXPECT_TRUE(table.Prior());
    EXPECT_TRUE(table.First());
    EXPECT_FALSE(table.Prior());
    // An index past the end is refused and the position kept, whereas any negative index is
    // accepted below and means no current record.
    EXPECT_FALSE(table.SetRecNo(3));
    EXPECT_EQ(table.GetRecNo(), 0);
    EXPECT_TRUE(table.SetRecNo(-5));
    EXPECT_EQ(table.GetRecNo(), -1);
    // Without a current record Next does not start at the first one, and there is nothing to
    // delete.
    EXPECT_FALSE(table.Next());
    EXPECT_FALSE(table.DeleteCurrent());
    EXPECT_EQ(table.GetRecordCount(), 3);
    // Deleting the last record makes the new last one current; the only one leaves none.
    table.Last();
    table.DeleteCurrent();
    EXPECT_EQ(table.GetRecNo(), 1);
    table.First();
    // The records are 10 and 11 by now. Deleting the first moves 11 down to index 0, where it
    // becomes current.
    table.DeleteCurrent();
    EXPECT_EQ(table.GetRecNo(), 0);
    EXPECT_EQ(Column(table, 0), (Lines{"11"}));
    table.DeleteCurrent();
    EXPECT_EQ(table.GetRecNo(), -1);
    EXPECT_EQ(table.GetRecordCount(), 0);
    // A field added later is zero in the records that exist.
    table.Append();
    table.SetIntByName("n", 5);
    // Widening the layout has to rebuild the existing record: its 5 is kept and the added bytes
    // are zero, which reads as empty text.
    table.Fields().AddField("s", kDBFieldText, 4);
    EXPECT_EQ(Column(table, 0), (Lines{"5"}));
    EXPECT_EQ(Column(table, 1), (Lines{""}));
}

TEST(DBTable, FindMatchesEveryKey) {
    TDBTable table("t", kGameTable);
    table.LoadFromTsv({"name\tscore int\tok bool\tr float", "Alice\t5\tTRUE\t1.5", "bob\t7\tFALSE\t2",
                       "ALICE\t7\tTRUE\t1.5", "al\t5\tTRUE\t0"});
    struct Case {
        std::unique_ptr<TCustomParam> names, values;
        bool ignoreCase, partial;
        std::vector<int32_t> found;
    };
    // Filled by push_back because a case owns its parameters through unique_ptr, and an
    // initializer list could only copy them.
    std::vector<Case> cases;
    cases.push_back({Texts({"name"}), Texts({"alice"}), false, false, {}});
    cases.push_back({Texts({"NAME"}), Texts({"alice"}), true, false, {0, 2}});
    // Names and values pair up by position and all pairs must match. Records 0 and 2 are called
    // alice when case is ignored, and the score of 7 leaves only 2. The text "7" is good enough as
    // a key for an integer field.
    cases.push_back({Texts({"name", "score"}), Texts({"alice", "7"}), true, false, {2}});
    // There are more values than names here. The extra 99 has no field to go with and is ignored.
    cases.push_back({Texts({"score"}), Ints({5, 99}), false, false, {0, 3}});
    cases.push_back({Texts({"ok"}), Flags({false}), false, false, {1}});
    cases.push_back({Texts({"name"}), Texts({"Alice Liddell"}), false, true, {0}});  // field within key
    // With case ignored the short name "al" also lies within the key, so record 3 joins in. In the
    // case above it did not, as the key has "Al".
    cases.push_back({Texts({"name"}), Texts({"ALICE LIDDELL"}), true, true, {0, 2, 3}});
    // An unknown field name makes the whole search come up empty, wherever it stands in the list,
    // and so does an empty name. It is not skipped as it would be in a sort.
    cases.push_back({Texts({"missing", "name"}), Texts({"x", "Alice"}), false, false, {}});
    cases.push_back({Texts({"name", "missing"}), Texts({"Alice", "x"}), false, false, {}});
    cases.push_back({Texts({""}), Texts({""}), false, false, {}});
    for (size_t i = 0; i < cases.size(); ++i) {
        TIntList list;
        table.Find(list, cases[i].names.get(), cases[i].values.get(), cases[i].ignoreCase, cases[i].partial);
        std::vector<int32_t> found;
        for (int j = 0; j < list.Count(); ++j)
            found.push_back(list.GetItem(j));
        EXPECT_EQ(found, cases[i].found) << "case " << i;
    }
    TIntList all;
    // Without names there is no condition, so each of the four records matches and the value is
    // not looked at.
    table.Find(all, nullptr, Texts({"x"}).get(), false, false);
    EXPECT_EQ(all.Count(), 4);
}

// An exact text key matches the stored text up to its terminator, as the field cut it: a field of
// four bytes and one of ten, whose keys of eight bytes and more are compared eight bytes first.
TEST(DBTable, FindExactTextEndsWhereTheFieldDoes) {
    TDBTable table("t", kGameTable);
    // Loading cuts "abcdef" to "abcd" and "abcdefghijkl" to "abcdefghij". Records 0, 4 and 5 vary
    // the eighth byte and repeat values, so a comparison that stops early or late finds the wrong
    // ones.
    table.LoadFromTsv({"code str 4\tlong str 10\tn int", "abc\tabcdefgh\t0", "abcdef\tabcdefghijkl\t1",
                       "ab\tabcdefghi\t2", "\t\t3", "abc\tabcdefgX\t4", "x\tabcdefgh\t5"});
    const struct {
        const char* field;
        std::string key;
        std::vector<int32_t> found;
        // By default a search has no practical limit. A limit of 1 keeps the first match only, as
        // in the cases that expect {0}.
        int32_t limit = INT32_MAX;
    } cases[] = {
        {"code", "abc", {0, 4}},
        {"code", "abc", {0}, 1},
        {"code", "abcd", {1}},
        {"code", "abcde", {}},
        {"code", "ab", {2}},
        {"code", "a", {}},
        {"code", "", {3}},
        {"code", std::string("ab\0", 3), {}},
        {"code", std::string("\0", 1), {}},
        {"code", "ABC", {}},
        {"long", "abcdefgh", {0, 5}},
        {"long", "abcdefgh", {0}, 1},
        {"long", "abcdefghij", {1}},
        {"long", "abcdefghijk", {}},
        {"long", "abcdefghijkl", {}},
        {"long", "abcdefghi", {2}},
        {"long", "abcdefgX", {4}},
        {"long", "abcdefgY", {}},
        {"long", std::string("abcdefgh\0", 9), {}},
        {"long", "", {3}},
    };
    // The key is compared at its full length and is not cut to the field's size: "abcde" does not
    // find the stored "abcd". The length also counts zero bytes, which is why those keys are built
    // with an explicit size; "ab" plus a zero must not match "ab".
    for (const auto& c : cases) {
        TIntList list;
        table.Find(list, Texts({c.field}).get(), Texts({c.key}).get(), false, false, c.limit);
        std::vector<int32_t> found;
        for (int j = 0; j < list.Count(); ++j)
            found.push_back(list.GetItem(j));
        EXPECT_EQ(found, c.found) << c.field << " " << c.key << " limit " << c.limit;
    }
}

TEST(DBTable, SortOrdersByTheKeysInTurn) {
    TDBTable table("t", kGameTable);
    // The scores include both ends of the 32-bit range, where comparing by subtraction would
    // overflow. The name starting with byte 0x82 shows whether text is compared as unsigned bytes.
    table.LoadFromTsv({"name\tscore int\tr float", "b\t5\t1", "a\t7\t2", "c\t7\t3", "a\t5\t4",
                       "\x82\xa0\t-2147483648\t5", "Z\t2147483647\t6"});
    table.SetRecNo(1);
    // Score descending, then name ascending: the two sevens come out as a, c and the two fives as
    // a, b.
    table.Sort(*Texts({"score", "name"}), *Flags({true, false}));
    EXPECT_EQ(Column(table, 1), (Lines{"2147483647", "7", "7", "5", "5", "-2147483648"}));
    EXPECT_EQ(Column(table, 0), (Lines{"Z", "a", "c", "a", "b", "\x82\xa0"}));
    EXPECT_EQ(table.GetRecNo(), 1) << "the current index stays";
    // An unknown key is skipped without shifting the flags: r still uses the third one and sorts
    // the two records named a upwards, 2 before 4. Byte 0x82 ranks above the letters and Z below
    // the small ones, so they end up first and last.
    table.Sort(*Texts({"name", "nothing", "r"}), *Flags({true, true, false}));
    EXPECT_EQ(Column(table, 0), (Lines{"\x82\xa0", "c", "b", "a", "a", "Z"}));
    EXPECT_EQ(Column(table, 2), (Lines{"5", "3", "1", "2", "4", "6"}));
    table.Sort(*Texts({"nothing"}), *Flags({false}));  // no key: nothing moves
    EXPECT_EQ(Column(table, 2), (Lines{"5", "3", "1", "2", "4", "6"}));
    table.Sort(*Texts({"score"}), *Flags({false}));
    EXPECT_EQ(Column(table, 1).front(), "-2147483648");

    // Sorted and reverse-sorted input of many records.
    TDBTable many("m", kGameTable);
    many.Fields().AddField("n", kDBFieldInt, 0);
    // The values run 0, 0, 1, 1 up to 24999, 24999, then are sorted the opposite way. Ordered
    // input with duplicates is what drives a sort with a poor choice of pivot into quadratic time
    // or deep recursion.
    for (int32_t n = 0; n < 50000; ++n) {
        many.Append();
        many.SetInt(n, 0, n / 2);
    }
    many.Sort(*Texts({"n"}), *Flags({true}));
    int32_t first = 0, last = 0;
    many.GetInt(0, 0, first);
    many.GetInt(49999, 0, last);
    EXPECT_EQ(first, 24999);
    EXPECT_EQ(last, 0);
}

// Integer and flag keys sort through numbers made from the fields; equal records must still end where
// the same sort comparing the fields themselves puts them.
TEST(DBTable, SortByNumbersKeepsTheOrderOfEqualRecords) {
    TDBTable table("t", kGameTable);
    Lines lines{"id int\tg int\ts int\tf bool"};
    // A fixed start and unsigned arithmetic, which wraps by definition, give the same records in
    // each run.
    uint32_t state = 7;
    for (int i = 0; i < 3000; ++i) {
        state = state * 1103515245u + 12345u;
        // The upper 16 bits modulo 5, less 2, give values from -2 to 2. With 3000 records that
        // means long runs of equal keys, and negative numbers among them.
        const int32_t g = static_cast<int32_t>(state >> 16) % 5 - 2;
        // Places both integer limits among the small scores, so a key made from the number has to
        // keep its order at the extremes, ascending and descending. Record 0 is divisible by both
        // 97 and 89 and takes the minimum.
        const int32_t score = i % 97 == 0   ? INT32_MIN
                              : i % 89 == 0 ? INT32_MAX
                                            : static_cast<int32_t>(state % 7);
        lines.push_back(std::to_string(i) + "\t" + std::to_string(g) + "\t" + std::to_string(score) + "\t" +
                        (state & 0x100 ? "TRUE" : "FALSE"));
    }
    table.LoadFromTsv(lines);
    const struct {
        std::vector<int> fields;
        std::vector<bool> descending;
    } cases[] = {
        {{1}, {false}}, {{1, 2}, {false, true}}, {{3, 1}, {true, false}}, {{2}, {true}}, {{3}, {false}}};
    const std::string names[] = {"id", "g", "s", "f"};
    // The table is not reloaded between cases, so each round starts from the order the last one
    // left. That is why the reference is worked out anew from the current records.
    for (const auto& c : cases) {
        // The reference: the records' indexes sorted by comparing their fields.
        std::vector<int32_t> order(static_cast<size_t>(table.GetRecordCount()));
        std::iota(order.begin(), order.end(), 0);
        // std::sort promises no order for equal elements, so this is no stable reference. The two
        // orders agree when the table's sort starts from the same sequence, runs the same
        // algorithm and gets the same answer to each comparison. Changing the table's sorting
        // algorithm would fail this test even where the keys are in order.
        std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
            for (size_t k = 0; k < c.fields.size(); ++k) {
                int32_t x = 0, y = 0;
                // A flag field reads as 0 or 1 through GetInt, so one comparison serves both
                // types.
                table.GetInt(a, c.fields[k], x);
                table.GetInt(b, c.fields[k], y);
                if (x != y) return c.descending[k] ? x > y : x < y;
            }
            return false;
        });
        Lines expected;
        // Taken before the table is sorted, because Sort moves the records themselves and the
        // indexes in order refer to their old places.
        const Lines ids = Column(table, 0);
        for (const int32_t r : order)
            expected.push_back(ids[static_cast<size_t>(r)]);
        auto keyNames = std::make_unique<TParamStr>();
        auto flags = std::make_unique<TParamFlag>();
        const int32_t count = static_cast<int32_t>(c.fields.size());
        keyNames->SetDims(std::span<const int32_t>(&count, 1));
        flags->SetDims(std::span<const int32_t>(&count, 1));
        for (int32_t k = 0; k < count; ++k) {
            keyNames->SetStrAt(k, names[c.fields[static_cast<size_t>(k)]]);
            flags->SetBoolAt(k, c.descending[static_cast<size_t>(k)]);
        }
        table.Sort(*keyNames, *flags);
        EXPECT_EQ(Column(table, 0), expected) << "first key " << names[c.fields[0]];
    }
}

TEST(DBTable, LimitsRefuseInsteadOfWrapping) {
    // The third argument caps the bytes of all records together, here at 1000.
    TDBTable table("t", kGameTable, 1000);
    TDBFieldList& fields = table.Fields();
    EXPECT_EQ(fields.AddField("x", 0, 0), -1);
    EXPECT_EQ(fields.AddField("x", 5, 0), -1);
    EXPECT_EQ(fields.AddField("neg", kDBFieldText, -1), -1);
    // The terminator takes this one byte past the widest record allowed.
    EXPECT_EQ(fields.AddField("wide", kDBFieldText, kMaxDBRecordWidth), -1);
    // The low 32 bits of this size are all zero, so a size narrowed before the check would slip
    // through as 0.
    EXPECT_EQ(fields.AddField("huge", kDBFieldText, int64_t{1} << 40), -1);
    // 99 characters and the terminator make records of exactly 100 bytes, so ten of them fill the
    // 1000.
    EXPECT_EQ(fields.AddField("s", kDBFieldText, 99), 0);
    EXPECT_EQ(fields.RecordWidth(), 100);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(table.Append());
    EXPECT_FALSE(table.Append()) << "past the table's bytes";
    EXPECT_EQ(table.GetRecordCount(), 10);
    // Four more bytes would make ten records of 104, or 1040 bytes. The limit is checked against
    // existing records when the layout grows, not only on Append.
    EXPECT_EQ(fields.AddField("n", kDBFieldInt, 0), -1) << "wider records would pass it too";
    TDBTable bare("b", kGameTable, 5);
    // With no fields a record has no width, so it is counted as one byte. Otherwise the limit of 5
    // would never be reached.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(bare.Append());
    EXPECT_FALSE(bare.Append()) << "a record without fields still counts";
    // A load stops at the limit.
    table.LoadFromTsv({"s text 99", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"});
    EXPECT_EQ(table.GetRecordCount(), 10);
}

TEST(DBManager, TablesByName) {
    TDBManager manager;
    // CreateTable returns the new table's index, or -1 for an empty name or one already taken in
    // any letter case.
    EXPECT_EQ(manager.CreateTable("", kGameTable), -1);
    EXPECT_EQ(manager.CreateTable("Game", kGameTable), 0);
    EXPECT_EQ(manager.CreateTable("GAME", kGameTable), -1);
    EXPECT_EQ(manager.CreateTable("Status", kStatusTable), 1);
    EXPECT_EQ(manager.CreateTable("Other", kGameTable), 2);
    // Creating a table also makes it the active one, which the tests below rely on.
    EXPECT_EQ(manager.GetActiveTable()->Name(), "Other");
    EXPECT_FALSE(manager.SetActiveTable("none"));
    EXPECT_TRUE(manager.SetActiveTable("status"));
    // Deleting a table before the active one keeps the active one.
    EXPECT_FALSE(manager.DeleteTable("game"));
    // The false above does not mean that the table stayed: the count falls from three to two.
    EXPECT_EQ(manager.Count(), 2);
    EXPECT_EQ(manager.GetActiveTable()->Name(), "Status");
    manager.DeleteTable("Status");
    // Deleting the active table leaves none active; no neighbour takes its place.
    EXPECT_EQ(manager.GetActiveTable(), nullptr);
    manager.CreateTable("Keep", kStatusTable);
    manager.CreateTable("Drop", kGameTable);
    manager.SetActiveTable("Keep");
    // Goes by the type given at creation: Other and Drop are removed, and the status table Keep
    // survives.
    manager.ClearGameTables();
    EXPECT_EQ(manager.GetActiveTable(), nullptr) << "even a status table is no longer active";
    ASSERT_EQ(manager.Count(), 1);
    EXPECT_EQ(manager.GetTable(0)->Name(), "Keep");
    manager.Clear();
    EXPECT_EQ(manager.Count(), 0);
}

TEST(DBManager, CopiesAndDirectAccess) {
    TDBManager manager;
    manager.CreateTable("src", kGameTable);
    // The reference is used after more tables have been created, so the manager must not move
    // existing tables when its list grows.
    TDBTable& src = *manager.GetActiveTable();
    src.LoadFromTsv({"name\tscore int", "a\t1", "b\t2", "c\t3"});
    manager.CreateTable("other", kGameTable);
    manager.GetActiveTable()->LoadFromTsv({"Name\tscore int", "z\t9"});
    manager.CreateTable("dest", kGameTable);
    manager.SetActiveTable("src");

    TIntList picked;
    // The order of the list is the order of the copies, so record 2 arrives before record 0.
    picked.Add(2);
    picked.Add(0);
    // Copies from the active table into the named one, which takes over the source's layout. The
    // source cannot be its own target, and the target must already exist.
    EXPECT_TRUE(manager.CopyTable("dest", picked));
    EXPECT_FALSE(manager.CopyTable("src", picked));
    EXPECT_FALSE(manager.CopyTable("none", picked));
    const TDBTable& dest = *manager.FindTable("dest");
    EXPECT_EQ(Column(dest, 0), (Lines{"c", "a"}));
    EXPECT_TRUE(dest.Fields().SameLayout(src.Fields()));

    // The field names' letter case makes another layout.
    EXPECT_FALSE(manager.InsertTable("other", picked));
    // From itself: the indexes are fixed before the first append, the records read by index.
    TIntList all;
    src.Find(all, nullptr, nullptr, false, false);
    EXPECT_TRUE(manager.InsertTable("src", all));
    EXPECT_EQ(Column(src, 0), (Lines{"a", "b", "c", "a", "b", "c"}));
    // Each appended record becomes current, so the position ends on the last of the six.
    EXPECT_EQ(src.GetRecNo(), 5);

    TDBRow row;
    const auto names = Texts({"name"});
    // The table's name matches in any letter case. After the insertion above both records 1 and 4
    // hold "b", and the first is the one returned.
    EXPECT_TRUE(manager.LocateRow("SRC", names.get(), Texts({"b"}).get(), false, false, "score", row));
    EXPECT_EQ(row.record, 1);
    // An unknown result field, a key without a match and an unknown table each fail in the same
    // way.
    EXPECT_FALSE(manager.LocateRow("src", names.get(), Texts({"b"}).get(), false, false, "none", row));
    EXPECT_FALSE(manager.LocateRow("src", names.get(), Texts({"q"}).get(), false, false, "score", row));
    EXPECT_FALSE(manager.LocateRow("nope", names.get(), Texts({"b"}).get(), false, false, "score", row));
}

}  // namespace
}  // namespace kavo
