#include "files/file_mask.h"

#include <gtest/gtest.h>

#include <string>

namespace kavo {
namespace {

TEST(FileMask, Cases) {
    struct Case {
        const char* name;
        const char* mask;
        bool matches;
    };
    const Case cases[] = {
        {"a.vsk", "*.vsk", true},
        {"A.VSK", "*.vsk", true},
        {"a.vsk.bak", "*.vsk", false},
        {"", "*", true},
        {"", "?", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"b1.png", "[a-c]?.png", true},
        {"B1.png", "[a-c]?.png", true},
        {"d1.png", "[a-c]?.png", false},
        {"d1.png", "[!a-c]?.png", true},
        {"x]", "[]]", false},  // "]" right after "[" closes an empty set
        {"a", "[a", false},    // an unclosed set matches nothing
        {"\x95\x5c.txt", "?.txt", true},      // a double-byte character is one character
        {"\x95\x5c.txt", "\x95?.txt", false},  // ... never two
        {"\x82\xa0\x82\xa2", "*\x82\xa2", true},
        {"abcabd", "*ab?", true},
        {"mississippi", "m*iss*ppi", true},
        {"mississippi", "m*iss*ppx", false},
        {"pic.vsk", "**.v*k", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesFileMask(c.name, c.mask), c.matches) << c.name << " " << c.mask;
}

TEST(FileMask, ManyStarsStayCheap) {
    // A backtracking matcher takes exponential time here.
    const std::string name(20000, 'a');
    std::string mask;
    for (int i = 0; i < 30; ++i)
        mask += "*a";
    EXPECT_FALSE(MatchesFileMask(name, mask + "*b"));
    EXPECT_TRUE(MatchesFileMask(name + "b", mask + "*b"));
}

}  // namespace
}  // namespace kavo
