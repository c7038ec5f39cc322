// The children's list sorted by keys: whether nothing, a few or all of the children are out of place,
// the order is that of a stable sort, among few children and among enough for many blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "components/child_list.h"

namespace kavo {
namespace {

TEST(ChildList, SortsAsAStableSortWhateverTheDisorder) {
    enum class Disorder { None, AFewFar, Reversed, Shuffled };
    std::mt19937 random(9);
    // The list never reads a child: places in an array stand in for them, each with its key.
    std::vector<char> places(5000);
    auto child = [&](size_t i) { return reinterpret_cast<TKavoControl*>(&places[i]); };
    std::vector<int> keys(places.size());
    auto keyOf = [&](const TKavoControl* c) {
        return keys[static_cast<size_t>(reinterpret_cast<const char*>(c) - places.data())];
    };
    for (const size_t count : {300u, 5000u})
        for (const Disorder disorder :
             {Disorder::None, Disorder::AFewFar, Disorder::Reversed, Disorder::Shuffled}) {
            SCOPED_TRACE(testing::Message() << count << " children, disorder " << static_cast<int>(disorder));
            // Few distinct keys: many siblings compare equal, and their order is the test of stability.
            std::vector<TKavoControl*> order;
            for (size_t i = 0; i < count; ++i) {
                keys[i] = static_cast<int>(random() % 40);
                order.push_back(child(i));
            }
            auto byKey = [&](const TKavoControl* a, const TKavoControl* b) { return keyOf(a) < keyOf(b); };
            std::stable_sort(order.begin(), order.end(), byKey);
            if (disorder == Disorder::AFewFar)
                for (int n = 0; n < 5; ++n)
                    keys[random() % count] = static_cast<int>(random() % 40);
            else if (disorder == Disorder::Reversed)
                std::reverse(order.begin(), order.end());
            else if (disorder == Disorder::Shuffled)
                std::shuffle(order.begin(), order.end(), random);
            TChildList list;
            for (TKavoControl* c : order)
                list.PushBack(c);
            std::stable_sort(order.begin(), order.end(), byKey);
            list.StableSort<int>([&](const TKavoControl* c, int& key) { key = keyOf(c); },
                                 [](int a, int b) { return a < b; });
            ASSERT_EQ(list.size(), order.size());
            for (size_t i = 0; i < order.size(); ++i)
                ASSERT_EQ(list[i], order[i]) << i;
        }
}

}  // namespace
}  // namespace kavo
