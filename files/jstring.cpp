#include "files/jstring.h"

#include <algorithm>
#include <cstring>

#include "files/error.h"
#include "files/sjis_case.h"

namespace kavo {
namespace {

constexpr char kFullWidthSpaceLead = '\x81';
constexpr char kFullWidthSpaceTrail = '\x40';

// Bytes of the character at offset p (p < size); a lead byte that ends the text stands alone.
inline size_t CharSize(std::string_view s, size_t p) {
    return (IsLeadByte(s[p]) && p + 1 < s.size()) ? 2 : 1;
}

// Offset of the character that follows `count` characters from offset p, at most s.size().
size_t SkipChars(std::string_view s, size_t p, int64_t count) {
    for (; count > 0 && p < s.size(); --count)
        p += CharSize(s, p);
    return p;
}

// 0-based offset of character n; n <= 1 gives 0, past the end s.size().
inline size_t CharOffset(std::string_view s, int n) {
    return SkipChars(s, 0, static_cast<int64_t>(n) - 1);
}

}  // namespace

size_t JByteIndex(std::string_view s, int n) {
    return CharOffset(s, n) + 1;
}

bool JIsTrailByte(std::string_view s, int64_t i) {
    if (i < 1 || static_cast<uint64_t>(i) > s.size()) throw EKavoError("Illegal Index");
    // Whatever precedes a byte outside the lead range, the byte after it starts a character; from there the
    // lead bytes pair up, so an odd run of them puts byte i second in a pair.
    size_t leads = 0;
    for (size_t p = static_cast<size_t>(i) - 1; p > 0 && IsLeadByte(s[p - 1]); --p)
        ++leads;
    return leads % 2 == 1;
}

int JLength(std::string_view s) {
    int n = 0;
    for (size_t p = 0; p < s.size(); p += CharSize(s, p))
        ++n;
    return n;
}

// An empty sub is never found, as with the byte search Pos: 0 rather than 1.
int JPos(std::string_view sub, std::string_view s) {
    if (sub.empty() || sub.size() > s.size()) return 0;
    const size_t last = s.size() - sub.size();
    int n = 1;
    for (size_t p = 0; p <= last; p += CharSize(s, p), ++n) {
        if (s[p] == sub[0] && std::memcmp(s.data() + p, sub.data(), sub.size()) == 0) return n;
    }
    return 0;
}

std::string JCopy(std::string_view s, int index, int count) {
    const int64_t first = index < 1 ? 1 : index;
    int64_t take = static_cast<int64_t>(index) + count - first;
    // The walk takes the first character before it looks at the count.
    if (index <= 1) take = std::max<int64_t>(take, 1);
    if (take <= 0) return {};
    const size_t begin = SkipChars(s, 0, first - 1);
    return std::string(s.substr(begin, SkipChars(s, begin, take) - begin));
}

void JInsert(std::string_view sub, std::string& s, int index) {
    s.insert(CharOffset(s, index), sub);
}

void JDelete(std::string& s, int index, int count) {
    if (count <= 0) return;
    const size_t begin = CharOffset(s, index);
    if (begin >= s.size()) return;
    s.erase(begin, SkipChars(s, begin, count) - begin);
}

int32_t JCharAt(std::string_view s, int n) {
    const size_t p = CharOffset(s, n);
    if (p >= s.size()) return 0;
    const int32_t b = static_cast<uint8_t>(s[p]);
    if (!IsLeadByte(s[p])) return b;
    // A lead byte that ends the text pairs with the terminating zero.
    return b * 256 + (p + 1 < s.size() ? static_cast<uint8_t>(s[p + 1]) : 0);
}

void JTrimLeft(std::string& s) {
    size_t p = 0;
    while (p < s.size()) {
        if (s[p] == ' ') {
            ++p;
        } else if (s[p] == kFullWidthSpaceLead && p + 1 < s.size() && s[p + 1] == kFullWidthSpaceTrail) {
            p += 2;
        } else {
            break;
        }
    }
    s.erase(0, p);
}

void JTrimRight(std::string& s) {
    while (!s.empty()) {
        const size_t n = s.size();
        if (s[n - 1] == kFullWidthSpaceTrail && n >= 2 && s[n - 2] == kFullWidthSpaceLead &&
            JIsTrailByte(s, static_cast<int64_t>(n))) {
            s.resize(n - 2);
        } else if (s[n - 1] == ' ' && !JIsTrailByte(s, static_cast<int64_t>(n))) {
            s.resize(n - 1);
        } else {
            break;
        }
    }
}

std::string JTrim(std::string_view s) {
    std::string out(s);
    if (out.empty()) return out;
    JTrimLeft(out);
    JTrimRight(out);
    return out;
}

std::string CutToken(std::string& s, std::string_view delimiters) {
    std::string token;
    if (!delimiters.empty()) {
        // Only character starts are tested: a trail byte is never a delimiter.
        for (size_t p = 0; p < s.size(); p += CharSize(s, p)) {
            if (delimiters.find(s[p]) != std::string_view::npos) {
                token.assign(s, 0, p);
                s.erase(0, p + 1);
                return token;
            }
        }
    }
    token.swap(s);
    return token;
}

std::string UnescapeText(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t p = 0;
    // The last byte never starts an escape.
    while (p + 1 < s.size()) {
        const char c = s[p];
        if (IsLeadByte(c)) {
            out.append(s.data() + p, 2);
            p += 2;
            continue;
        }
        if (c == '\\') {
            const char next = s[p + 1];
            if (next == '"' || next == '\\') {
                out += next;
                p += 2;
                continue;
            }
            if (next == 'n') {
                out += "\r\n";
                p += 2;
                continue;
            }
        }
        out += c;
        ++p;
    }
    if (p < s.size()) out += s[p];
    return out;
}

std::string SplitFileLabel(std::string& reference) {
    // Backwards from the last byte down to the second; a byte that is the second half of a two-byte
    // character ("\" can be one) is passed over.
    for (size_t p = reference.size(); p >= 2; --p) {
        const char c = reference[p - 1];
        if (c != ':' && c != '.' && c != '\\') continue;
        if (JIsTrailByte(reference, static_cast<int64_t>(p))) continue;
        if (c != ':') break;
        std::string label = reference.substr(p);
        reference.resize(p - 1);
        return label;
    }
    return {};
}

std::string_view TrimControls(std::string_view s) {
    size_t first = 0;
    size_t last = s.size();
    while (first < last && static_cast<uint8_t>(s[first]) <= ' ') ++first;
    while (last > first && static_cast<uint8_t>(s[last - 1]) <= ' ') --last;
    return s.substr(first, last - first);
}

}  // namespace kavo
