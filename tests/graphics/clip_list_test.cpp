#include "graphics/clip_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "files/error.h"
#include "graphics/color.h"

namespace kavo {
namespace {

std::vector<TRect> Rects(const TClipList& list) {
    std::vector<TRect> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.GetRect(i));
    return out;
}

std::vector<TRect> Add(std::initializer_list<TRect> rects) {
    TClipList list;
    for (const TRect& r : rects)
        list.AddRect(r);
    return Rects(list);
}

TEST(ClipList, MergesWithinTwentyPixels) {
    const TRect a{0, 0, 10, 10};
    struct {
        TRect added;
        std::vector<TRect> expected;
    } cases[] = {
        {{25, 0, 35, 10}, {{0, 0, 35, 10}}},      // gap 15
        {{30, 0, 40, 10}, {{0, 0, 40, 10}}},      // gap 20 is still near
        {{31, 0, 41, 10}, {a, {31, 0, 41, 10}}},  // gap 21
        {{40, 0, 50, 10}, {a, {40, 0, 50, 10}}},
        {{0, 30, 10, 40}, {{0, 0, 10, 40}}},  // below
        {{0, 31, 10, 41}, {a, {0, 31, 10, 41}}},
        {{-30, 0, -20, 10}, {{-30, 0, 10, 10}}},  // left: r.Right = L.Left - 20
        {{-31, 0, -21, 10}, {a, {-31, 0, -21, 10}}},
        {{0, -31, 10, -21}, {a, {0, -31, 10, -21}}},  // above
        {{-5, -5, 20, 20}, {{-5, -5, 20, 20}}},       // r holds L: L is replaced
    };
    for (const auto& c : cases)
        EXPECT_EQ(Add({a, c.added}), c.expected) << c.added.Left << "," << c.added.Top;
}

TEST(ClipList, UnionIsAddedAgainAndAppended) {
    // The union of the new rectangle with the first reaches the second as well.
    EXPECT_EQ(Add({{0, 0, 10, 10}, {60, 0, 70, 10}, {25, 0, 45, 10}}), (std::vector<TRect>{{0, 0, 70, 10}}));
    // The first near rectangle is taken out; the union goes to the end of the list.
    EXPECT_EQ(Add({{0, 0, 10, 10}, {200, 0, 210, 10}, {15, 0, 20, 10}}),
              (std::vector<TRect>{{200, 0, 210, 10}, {0, 0, 20, 10}}));
}

TEST(ClipList, ChangedFlag) {
    TClipList list;
    EXPECT_FALSE(list.Changed());
    list.AddRect({5, 5, 5, 20});  // empty
    list.AddRect({5, 20, 6, 10});
    EXPECT_FALSE(list.Changed());
    EXPECT_EQ(list.Count(), 0);
    list.AddRect({0, 0, 10, 10});
    EXPECT_TRUE(list.Changed());
    list.SetChanged(false);
    list.AddRect({2, 2, 5, 5});  // inside: nothing changes
    list.AddRect({0, 0, 10, 10});
    EXPECT_FALSE(list.Changed());
    EXPECT_EQ(list.Count(), 1);
    list.AddRect({5, 5, 15, 15});
    EXPECT_TRUE(list.Changed());
    list.SetChanged(false);
    list.Clear();
    EXPECT_TRUE(list.Changed());
    EXPECT_EQ(list.Count(), 0);
}

TEST(ClipList, ExtremeCoordinatesAndBadIndex) {
    TClipList list;
    list.AddRect({INT_MAX - 10, INT_MAX - 10, INT_MAX, INT_MAX});
    list.AddRect({INT_MIN, INT_MIN, INT_MIN + 10, INT_MIN + 10});
    list.AddRect({INT_MAX - 40, INT_MAX - 40, INT_MAX - 20, INT_MAX - 20});
    EXPECT_EQ(Rects(list), (std::vector<TRect>{{INT_MIN, INT_MIN, INT_MIN + 10, INT_MIN + 10},
                                               {INT_MAX - 40, INT_MAX - 40, INT_MAX, INT_MAX}}));
    EXPECT_THROW(list.GetRect(2), EKavoError);
    EXPECT_THROW(list.GetRect(-1), EKavoError);
}

// The merge written out plainly, in 64-bit sums: the first listed rectangle within 20 pixels decides.
std::vector<TRect> PlainMerge(const std::vector<TRect>& added) {
    std::vector<TRect> list;
    for (TRect r : added) {
        if (r.Right <= r.Left || r.Bottom <= r.Top) continue;
        for (;;) {
            auto near = std::find_if(list.begin(), list.end(), [&](const TRect& l) {
                return int64_t{l.Right} + 20 >= r.Left && int64_t{l.Bottom} + 20 >= r.Top &&
                       int64_t{r.Right} >= int64_t{l.Left} - 20 && int64_t{r.Bottom} >= int64_t{l.Top} - 20;
            });
            if (near == list.end()) {
                list.push_back(r);
                break;
            }
            if (r.Left >= near->Left && r.Top >= near->Top && r.Right <= near->Right &&
                r.Bottom <= near->Bottom)
                break;
            r = {std::min(r.Left, near->Left), std::min(r.Top, near->Top), std::max(r.Right, near->Right),
                 std::max(r.Bottom, near->Bottom)};
            list.erase(near);
        }
    }
    return list;
}

// Many small rectangles over a screen, as particles mark them, build long lists before they merge; near
// the ends of the int32 range the sums need 64 bits. On a grid of 4 pixels, gaps of exactly 20 and 21
// (a place off the grid) come up often.
TEST(ClipList, ManyRectanglesMergeAsThePlainRule) {
    std::mt19937 random(7);
    for (const int64_t origin :
         {int64_t{0}, int64_t{INT_MAX} - 700, int64_t{INT_MIN}, int64_t{-2147483600}}) {
        for (const int count : {3, 40, 300}) {
            auto at = [&](int span) {
                const int64_t step = std::uniform_int_distribution<int>(0, span / 4)(random) * 4;
                return static_cast<int32_t>(
                    std::clamp<int64_t>(origin + step + (random() % 8 == 0), INT_MIN, INT_MAX));
            };
            std::vector<TRect> added;
            for (int i = 0; i < count; ++i) {
                const int32_t left = at(800), top = at(600);
                const int32_t size = std::uniform_int_distribution<int>(1, 4)(random) * 4;
                added.push_back({left, top,
                                 static_cast<int32_t>(std::min<int64_t>(int64_t{left} + size, INT_MAX)),
                                 static_cast<int32_t>(std::min<int64_t>(int64_t{top} + size, INT_MAX))});
            }
            TClipList list;
            for (const TRect& r : added)
                list.AddRect(r);
            EXPECT_EQ(Rects(list), PlainMerge(added)) << origin << " " << count;
        }
    }
}

TEST(ScaleColor, ScalesEachChannel) {
    struct {
        int32_t colour, factor, expected;
    } cases[] = {
        {0x00FFFFFF, 128, 0x007F7F7F},
        {0x00123456, 256, 0x00123456},
        {static_cast<int32_t>(0xFF123456), 256, 0x00123456},  // the top byte is dropped
        {0x00FF8001, 255, 0x00FE7F00},
        {0x00FFFFFF, 0, 0},
        {0x00800180, 512, 0x00000200},  // 2c cut to 8 bits
        {-1, 128, 0x007F7F7F},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScaleColor(c.colour, c.factor), c.expected) << c.colour << " " << c.factor;
    static_assert(ScaleColor(0x00FFFFFF, 128) == 0x007F7F7F);
}

}  // namespace
}  // namespace kavo
