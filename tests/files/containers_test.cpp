/*
 * Exercises the small containers: field splitting, integer lists that grow on demand, an owning
 * object list and a string array with a binary stream format. The cases concentrate on edges, such
 * as indexes past the end, empty fields and strings, and byte counts the stream cannot back up.
 */
#include <gtest/gtest.h>

#include "files/array_string.h"
#include "files/error.h"
#include "files/int_list.h"
#include "files/obj_list.h"
#include "files/stream_io.h"
#include "files/tab_strings.h"

namespace kavo {
namespace {

TEST(TabStrings, SplitsOnSeparatorOutsideDoubleByteCharacters) {
    struct Case {
        std::string text;
        std::vector<std::string> fields;
    };
    // A separator closes the field before it, and text after the last one counts if there is any:
    // "a\t" gives one field, "\t" one empty field, "" none.
    const Case cases[] = {
        {"a\t\tb", {"a", "", "b"}},
        {"a\t", {"a"}},
        {"", {}},
        {"\t", {""}},
        {"x\x81\tq\ty", {"x\x81\tq", "y"}},  // a trail byte equal to TAB does not split
        {"x\x81", {"x\x81"}},                // a lead byte at the end is a character of its own
    };
    for (const Case& c : cases) {
        TTabStrings t;
        t.Split(c.text);
        EXPECT_EQ(t.Fields(), c.fields) << c.text;
    }
    TTabStrings t;
    t.separator = ',';
    t.Split("1,2");
    EXPECT_EQ(t.GetField(1), "2");
    // Reading one past the last field gives an empty string instead of failing.
    EXPECT_EQ(t.GetField(2), "");
}

TEST(IntList, PutItemGrowsWithZeros) {
    TIntList list;
    list.PutItem(5, 9);
    ASSERT_EQ(list.Count(), 6);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list.GetItem(i), 0);
    EXPECT_EQ(list.GetItem(5), 9);
    EXPECT_EQ(list.IndexOf(9), 5);
    EXPECT_EQ(list.IndexOf(3), -1);
    TIntArray array;
    array.Add(4);
    EXPECT_EQ(array.GetItem(0), 4);
    EXPECT_EQ(array.GetItem(1), 0);
}

TEST(ObjList, OwnsAndFreesItsObjects) {
    auto alive = std::make_shared<int>(0);
    struct Tracked {
        std::shared_ptr<int> counter;
        // The counter follows live objects: three adds make 3, Delete(0) leaves 2, and Clear
        // leaves 1, because Extract moved one object out to kept.
        explicit Tracked(std::shared_ptr<int> c) : counter(std::move(c)) { ++*counter; }
        ~Tracked() { --*counter; }
    };
    TObjList<Tracked> list;
    list.Add(std::make_unique<Tracked>(alive));
    list.Add(std::make_unique<Tracked>(alive));
    list.Add(std::make_unique<Tracked>(alive));
    EXPECT_EQ(*alive, 3);
    list.Delete(0);
    EXPECT_EQ(*alive, 2);
    auto kept = list.Extract(0);
    list.Clear();
    EXPECT_EQ(*alive, 1);
}

TEST(ArrayString, RoundTripsThroughAStream) {
    TArrayString a;
    a.Add("first");
    a.Add("");
    a.Add("\x95\x5C");  // "表": a trail byte equal to a backslash
    TMemoryStream stream;
    a.SaveToStream(stream);
    // A 4-byte count, then for each string a 4-byte length and its bytes without a terminator: 4 +
    // 9 + 4 + 6 = 23.
    EXPECT_EQ(stream.GetSize(), 4 + (4 + 5) + 4 + (4 + 2));
    stream.SetPosition(0);
    TArrayString b;
    b.LoadFromStream(stream);
    EXPECT_EQ(b.Items(), a.Items());
}

TEST(ArrayString, RefusesCountsAndLengthsTheStreamCannotHold) {
    // Numbers are stored low byte first. The explicit sizes keep the zero bytes in the strings,
    // and "ab" is a separate literal because a hex escape would swallow its letters.
    for (const std::string& bytes : {
             std::string("\xFF\xFF\xFF\x7F", 4),                       // two billion strings
             std::string("\x01\x00\x00\x00\x10\x00\x00\x00" "ab", 10),  // a 16-byte string of 2 bytes
             std::string("\x01\x00\x00", 3),                            // a count cut short
         }) {
        TMemoryStream stream(bytes);
        TArrayString a;
        // An entry from before the load must be gone after a failure, so the list ends up empty,
        // not stale or half filled.
        a.Add("stale");
        EXPECT_THROW(a.LoadFromStream(stream), EStreamError);
        EXPECT_EQ(a.GetCount(), 0);
    }
    // A negative length reads as the empty string.
    TMemoryStream stream(std::string("\x01\x00\x00\x00\xFF\xFF\xFF\xFF", 8));
    TArrayString a;
    a.LoadFromStream(stream);
    ASSERT_EQ(a.GetCount(), 1);
    EXPECT_EQ(a[0], "");
}

}  // namespace
}  // namespace kavo
