/*
 * Matches a name against a wildcard mask in two steps: the mask becomes a list of tokens, the name
 * a list of character codes, and the two lists are then walked side by side. Both are read through
 * NextChar, so case folding and double-byte characters are treated alike on either side.
 */
#include "files/file_mask.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "files/sjis_case.h"

namespace kavo {
namespace {

// A character's code: the byte, or lead * 256 + trail; ASCII letters folded to lower case.
using Code = uint32_t;

// Reads the character at i, which must be inside s, and moves i past it. Bytes 0x83 0x41 give
// 0x8341; the trail byte is not folded, or it would turn into another character. A lead byte with
// nothing after it counts as a single byte.
Code NextChar(std::string_view s, size_t& i) {
    const auto b = static_cast<uint8_t>(s[i++]);
    if (IsLeadByte(b) && i < s.size()) return Code{b} << 8 | static_cast<uint8_t>(s[i++]);
    return static_cast<uint8_t>(FoldLower(static_cast<char>(b)));
}

struct Range {
    Code low, high;
};

// code matters for Literal only, negated and ranges for Set only. Star never matches here because
// the matching loop handles it before calling Matches.
struct Token {
    enum Kind : uint8_t { Literal, Any, Star, Set };
    explicit Token(Kind k, Code c = 0) : kind(k), code(c) {}

    Kind kind;
    Code code;
    bool negated = false;
    std::vector<Range> ranges;

    bool Matches(Code c) const {
        switch (kind) {
            case Literal:
                return c == code;
            case Any:
                return true;
            case Set: {
                bool inside = false;
                for (const Range& r : ranges)
                    inside = inside || (c >= r.low && c <= r.high);
                // With no ranges, "[]" matches nothing and "[!]" matches any one character.
                return inside != negated;
            }
            case Star:
                break;
        }
        return false;
    }
};

std::optional<std::vector<Token>> Tokenize(std::string_view mask) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < mask.size()) {
        const char c = mask[i];
        if (c == '*') {
            ++i;
            // Runs of stars are one star.
            if (tokens.empty() || tokens.back().kind != Token::Star) tokens.emplace_back(Token::Star);
        } else if (c == '?') {
            ++i;
            tokens.emplace_back(Token::Any);
        } else if (c == '[') {
            ++i;
            Token set(Token::Set);
            if (i < mask.size() && mask[i] == '!') {
                set.negated = true;
                ++i;
            }
            bool closed = false;
            while (i < mask.size()) {
                // Members are read as whole characters, so a trail byte equal to "]" does not
                // close the set.
                if (mask[i] == ']') {
                    ++i;
                    closed = true;
                    break;
                }
                const Code low = NextChar(mask, i);
                Code high = low;
                // A "-" just before "]" is an ordinary member: "[a-]" holds "a" and "-". Both ends
                // are folded, so "[A-C]" takes "b"; a reversed range such as "[c-a]" takes
                // nothing.
                if (i + 1 < mask.size() && mask[i] == '-' && mask[i + 1] != ']') {
                    ++i;
                    high = NextChar(mask, i);
                }
                set.ranges.push_back({low, high});
            }
            if (!closed) return std::nullopt;
            tokens.push_back(std::move(set));
        } else {
            tokens.emplace_back(Token::Literal, NextChar(mask, i));
        }
    }
    return tokens;
}

}  // namespace

bool MatchesFileMask(std::string_view name, std::string_view mask) {
    const std::optional<std::vector<Token>> tokens = Tokenize(mask);
    if (!tokens) return false;
    std::vector<Code> chars;
    for (size_t i = 0; i < name.size();)
        chars.push_back(NextChar(name, i));
    // Greedy with one resumption point: on a mismatch the last star takes one more character. Every
    // token stands for one character except the star, so nothing earlier needs undoing.
    const std::vector<Token>& t = *tokens;
    size_t ti = 0, ci = 0;
    size_t starToken = SIZE_MAX, starChar = 0;
    while (ci < chars.size()) {
        if (ti < t.size() && t[ti].kind == Token::Star) {
            starToken = ti++;
            starChar = ci;
        } else if (ti < t.size() && t[ti].Matches(chars[ci])) {
            ++ti;
            ++ci;
        } else if (starToken != SIZE_MAX) {
            // Mask "*ab" on "aab": "a" matches the first character, "b" fails on the second, so
            // the star takes one character and matching starts again at the second "a", this time
            // to the end.
            ti = starToken + 1;
            ci = ++starChar;
        } else {
            return false;
        }
    }
    // The name is used up, so only stars, which can stand for nothing, may be left in the mask.
    while (ti < t.size() && t[ti].kind == Token::Star)
        ++ti;
    return ti == t.size();
}

}  // namespace kavo
