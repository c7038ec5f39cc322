/*
 * Checks the name hash, then the collection that finds its items by it. An item's bucket follows
 * from its name, so naming, renaming, releasing and deleting must keep both the chains and the
 * indexes right. The collection also gives out generation numbers, one for the whole and one per
 * bucket, by which a caller can tell whether a remembered lookup still holds. The last test uses a
 * collection with its own item class.
 */
#include "files/hash_collection.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "files/sjis_case.h"

namespace kavo {
namespace {

TEST(HashOfName, FoldsCaseAndUsesLengthFirstAndSecondToLastByte) {
    EXPECT_EQ(HashOfName(""), 0);
    // A single byte adds only its length: 1 * 16.
    EXPECT_EQ(HashOfName("x"), 16);
    // With two bytes the first is also the second to last, so 'a' counts twice: 32 + 97 + 97 =
    // 226.
    EXPECT_EQ(HashOfName("ab"), (2 * 16 + 'a' + 'a') % 256);
    EXPECT_EQ(HashOfName("abc"), (3 * 16 + 'b' + 'a') % 256);
    EXPECT_EQ(HashOfName("ABC"), HashOfName("abc"));
    // A trail byte that looks like a capital letter ("ソ" is 0x83 0x5C, "Ａ" 0x82 0x60) is not folded.
    EXPECT_EQ(HashOfName("\x83\x41z"), (3 * 16 + 0x41 + 0x83) % 256);
    // A letter after a double-byte character starts a character of its own and is folded.
    EXPECT_EQ(HashOfName("\x83\x41Zz"), (4 * 16 + 'z' + 0x83) % 256);
    EXPECT_EQ(HashOfName("a\x83\x41Zz"), (5 * 16 + 'z' + 'a') % 256);
    // The sum passes a byte and wraps: 32 + 113 + 113 = 258, which leaves 2.
    EXPECT_EQ(HashOfName("Q\x83"), (2 * 16 + 'q' + 'q') % 256);
}

// The hash folds in place; it must agree with the formula over the lowered copy for any bytes.
TEST(HashOfName, AgreesWithTheFormulaOverTheLoweredName) {
    // The fixed seed gives the same names on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // Mixes letters, lead bytes and bytes that can be trails, so that short random names often
    // hold double-byte characters, broken ones and letters right after them.
    const char alphabet[] = {'a', 'Z', '_', '\x41', '\x5C', '\x81', '\x83', '\x9F', '\xE0', '\xFC', '\xA1'};
    for (int round = 0; round < 5000; ++round) {
        std::string name(random() % 7, ' ');
        for (char& c : name) c = alphabet[random() % sizeof alphabet];
        const std::string lower = LowerCaseCp932(name);
        const size_t n = name.size();
        // Names of 0 or 1 byte need their own branch, since n - 2 would wrap around in an unsigned
        // type.
        const int expected = n <= 1 ? static_cast<int>(n * 16)
                                    : static_cast<int>((n * 16 + static_cast<uint8_t>(lower[n - 2]) +
                                                        static_cast<uint8_t>(lower[0])) % 256);
        ASSERT_EQ(HashOfName(name), expected) << name;
    }
}

TEST(HashCollection, LooksUpCaseInsensitivelyAndRelinksOnRename) {
    THashCollection c;
    THashCollectionItem& a = AddNamedItem(c, "a");
    EXPECT_EQ(c.IndexOf("A"), 0);
    // Only the case changes, so the hash stays the same, but the stored name must take the new
    // spelling.
    a.SetName("A");
    EXPECT_EQ(a.Name(), "A");
    EXPECT_EQ(c.IndexOf("a"), 0);
    a.SetName("other");
    EXPECT_EQ(c.IndexOf("a"), -1);
    EXPECT_EQ(c.IndexOf("OTHER"), 0);
    EXPECT_EQ(a.Bucket(), HashOfName("other"));
}

TEST(HashCollection, FindsTheItemLinkedLastAmongEqualNames) {
    THashCollection c;
    AddNamedItem(c, "dup");
    AddNamedItem(c, "x");
    AddNamedItem(c, "DUP");
    // Items 0 and 2 both match; an answer of 0 would mean the lookup went by position and not by
    // linking.
    EXPECT_EQ(c.IndexOf("dup"), 2);
}

TEST(HashCollection, DeleteKeepsIndexesAndChainsConsistent) {
    THashCollection c;
    AddNamedItem(c, "one");
    AddNamedItem(c, "two");
    AddNamedItem(c, "three");
    c.Delete(0);
    EXPECT_EQ(c.IndexOf("one"), -1);
    EXPECT_EQ(c.IndexOf("two"), 0);
    EXPECT_EQ(c.IndexOf("three"), 1);
    EXPECT_EQ(c.Item(1).Index(), 1);
    // Moving "three" to the front pushes "two" to index 1, and lookups by name must report the new
    // positions.
    c.Item(1).SetIndex(0);
    EXPECT_EQ(c.IndexOf("three"), 0);
    EXPECT_EQ(c.IndexOf("two"), 1);
    c.Clear();
    EXPECT_EQ(c.Count(), 0);
    EXPECT_EQ(c.IndexOf("two"), -1);
}

TEST(HashCollection, ManyItemsInOneBucketUnlinkFromTheMiddle) {
    THashCollection c;
    // Same length, first and second-to-last bytes: one bucket.
    for (const char* name : {"a1b", "a2b", "a3b", "a4b"}) AddNamedItem(c, name);
    c.Delete(c.IndexOf("a3b"));
    c.Delete(c.IndexOf("a1b"));
    EXPECT_EQ(c.IndexOf("a2b"), 0);
    EXPECT_EQ(c.IndexOf("a4b"), 1);
    EXPECT_EQ(c.IndexOf("a3b"), -1);
}

// A released item keeps its name and comes back under it, at the end.
TEST(HashCollection, ReleasedItemsLeaveAndAreAdoptedAgain) {
    THashCollection c;
    for (const char* name : {"one", "two", "three"}) AddNamedItem(c, name);
    // The caller owns the item from here on, and "three" moves down from index 2 to 1.
    std::unique_ptr<THashCollectionItem> two = c.Release(1);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->Name(), "two");
    EXPECT_EQ(c.IndexOf("two"), -1);
    EXPECT_EQ(c.IndexOf("three"), 1);
    // An index outside the collection gives null and raises nothing.
    EXPECT_EQ(c.Release(5), nullptr);
    THashCollectionItem& back = c.Adopt(std::move(two));
    EXPECT_EQ(back.Index(), 2);
    EXPECT_EQ(c.Find("TWO"), &back);
}

// A cached lookup in one bucket survives items coming and going in another, and nothing else.
TEST(HashCollection, GenerationsChangeWithWhatALookupDependsOn) {
    THashCollection c;
    const uint8_t mine = HashOfName("mine");
    // The steps below rely on "other" living in a different bucket: "mine" hashes to 27 and
    // "other" to 36. "mane" shares 27, because only its second byte differs and that byte is not
    // hashed.
    ASSERT_NE(HashOfName("other"), mine);
    THashCollectionItem& kept = AddNamedItem(c, "mine");
    struct Seen {
        uint64_t scope, bucket;
    };
    // Reads the pair a cached lookup of "mine" would have to remember; it holds only while both
    // numbers are unchanged.
    auto seen = [&] { return Seen{c.ScopeGeneration(), c.BucketGeneration(mine)}; };
    struct Step {
        const char* what;
        std::function<void()> change;
        bool scope, bucket;
    };
    // The steps build on each other and must keep their order: "delete there" needs the "mane"
    // added before it. A move changes neither number, so they vouch for the item found but not for
    // its index. Clearing changes only the scope, so comparing the bucket alone would miss it.
    const Step steps[] = {
        {"another bucket", [&] { AddNamedItem(c, "other"); }, false, false},
        {"release there", [&] { c.Adopt(c.Release(c.IndexOf("other"))); }, false, false},
        {"same bucket", [&] { AddNamedItem(c, "mane"); }, false, true},
        {"delete there", [&] { c.Delete(c.IndexOf("mane")); }, false, true},
        {"rename", [&] { kept.SetName("Mine"); }, false, true},
        {"rename away", [&] { kept.SetName("gone"); }, false, true},
        {"move", [&] { c.Item(0).SetIndex(1); }, false, false},
        {"touch", [&] { c.Touch(); }, true, false},
        {"clear", [&] { c.Clear(); }, true, false},
    };
    for (const Step& step : steps) {
        const Seen before = seen();
        step.change();
        const Seen after = seen();
        EXPECT_EQ(after.scope != before.scope, step.scope) << step.what;
        EXPECT_EQ(after.bucket != before.bucket, step.bucket) << step.what;
    }
    THashCollection another;
    // If two collections shared a scope number, a lookup remembered from one could pass as valid
    // for the other.
    EXPECT_NE(another.ScopeGeneration(), c.ScopeGeneration());
}

// The inherited constructors let the collection create this class as it would the base item. The
// extra field shows that Find returns the derived type without a cast.
struct NamedValue : THashCollectionItem {
    using THashCollectionItem::THashCollectionItem;
    int value = 7;
};

TEST(HashCollection, TypedCollectionMakesItsOwnItemClass) {
    THashCollectionOf<NamedValue> c;
    c.Add().SetName("v");
    ASSERT_NE(c.Find("V"), nullptr);
    EXPECT_EQ(c.Find("V")->value, 7);
    EXPECT_EQ(c.Find("w"), nullptr);
}

}  // namespace
}  // namespace kavo
