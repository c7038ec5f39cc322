// A mask and a name from the input, matched against a plain table-driven matcher of the same rules
// over short texts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/file_mask.h"
#include "files/sjis_case.h"

namespace {

struct Unit {
    uint32_t code;
    bool star = false, any = false, set = false, negated = false;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
};

uint32_t Next(const std::string& s, size_t& i) {
    const auto b = static_cast<uint8_t>(s[i++]);
    if (kavo::IsLeadByte(b) && i < s.size()) return uint32_t{b} << 8 | static_cast<uint8_t>(s[i++]);
    return static_cast<uint8_t>(kavo::FoldLower(static_cast<char>(b)));
}

// Whether name[i..] matches units[u..], by a table over all positions.
bool Reference(const std::string& name, const std::string& mask, bool& valid) {
    std::vector<Unit> units;
    for (size_t i = 0; i < mask.size();) {
        Unit u{};
        if (mask[i] == '*') {
            u.star = true;
            ++i;
        } else if (mask[i] == '?') {
            u.any = true;
            ++i;
        } else if (mask[i] == '[') {
            u.set = true;
            ++i;
            if (i < mask.size() && mask[i] == '!') {
                u.negated = true;
                ++i;
            }
            bool closed = false;
            while (i < mask.size()) {
                if (mask[i] == ']') {
                    ++i;
                    closed = true;
                    break;
                }
                const uint32_t low = Next(mask, i);
                uint32_t high = low;
                if (i + 1 < mask.size() && mask[i] == '-' && mask[i + 1] != ']') {
                    ++i;
                    high = Next(mask, i);
                }
                u.ranges.push_back({low, high});
            }
            if (!closed) {
                valid = false;
                return false;
            }
        } else {
            u.code = Next(mask, i);
        }
        units.push_back(u);
    }
    std::vector<uint32_t> chars;
    for (size_t i = 0; i < name.size();)
        chars.push_back(Next(name, i));
    const size_t n = chars.size(), m = units.size();
    std::vector<std::vector<char>> ok(n + 1, std::vector<char>(m + 1, 0));
    ok[n][m] = 1;
    for (size_t u = m; u-- > 0;)
        ok[n][u] = units[u].star && ok[n][u + 1];
    for (size_t c = n; c-- > 0;) {
        for (size_t u = m; u-- > 0;) {
            const Unit& x = units[u];
            if (x.star) {
                ok[c][u] = ok[c][u + 1] || ok[c + 1][u];
                continue;
            }
            bool one = x.any || (!x.set && x.code == chars[c]);
            if (x.set) {
                bool inside = false;
                for (const auto& r : x.ranges)
                    inside = inside || (chars[c] >= r.first && chars[c] <= r.second);
                one = inside != x.negated;
            }
            ok[c][u] = one && ok[c + 1][u + 1];
        }
    }
    return ok[0][0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size < 256 ? size : 256);
    const size_t split = input.find('\0');
    const std::string mask = input.substr(0, split);
    const std::string name = split == std::string::npos ? std::string() : input.substr(split + 1);
    bool valid = true;
    const bool expected = Reference(name, mask, valid);
    if (kavo::MatchesFileMask(name, mask) != (valid && expected)) std::abort();
    return 0;
}
