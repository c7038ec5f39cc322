/*
 * Splits one markup token into a tag name and a list of attributes, then answers questions about
 * them. Parse must run first; it cuts pieces off the front of the token with CutAttribute, the
 * first becoming the name. Each attribute is kept as one string, the name, then '\r' and the value
 * if it had one, and the getters find it by name and split it at that '\r'. Tag, attribute and
 * alignment names are compared with SameTextCp932.
 */
#include "graphics/tag.h"

#include <algorithm>
#include <array>

#include "files/sjis_case.h"

namespace kavo {

namespace {

// The order is tied to TTagCode: Classify adds the position here to kTagA, so "B" at position 2
// gives kTagA + 2. Inserting or moving a name means changing the enum alike.
constexpr std::array<std::string_view, 27> kTagNames{
    "A",      "/A",     "B",  "/B",    "FONT",  "/FONT", "I",     "/I",  "S",
    "/S",     "U",      "/U", "NOBR",  "/NOBR", "RUBY",  "/RUBY", "DIV", "/DIV",
    "INDENT", "UNDENT", "BR", "CLEAR", "EVENT", "WAIT",  "/WAIT", "VAR", "IMG"};

// The position plus one is the alignment code, from LEFT = 1 to BOTTOM = 5.
constexpr std::array<std::string_view, 5> kAlignNames{"LEFT", "RIGHT", "CENTER", "TOP", "BOTTOM"};

// Byte position of the first of the single-byte characters at or after from (npos when none).
size_t FindByte(std::string_view s, size_t from, std::string_view bytes) {
    // A lead byte is stepped over together with the byte after it, so the second half of a
    // double-byte character is never tested. A lead byte that ends the text advances by one.
    for (size_t i = from; i < s.size(); i += IsLeadByte(s[i]) && i + 1 < s.size() ? 2 : 1)
        if (bytes.find(s[i]) != std::string_view::npos) return i;
    return std::string_view::npos;
}

void TrimControls(std::string& s) {
    size_t first = 0;
    // Without the unsigned cast, bytes above 0x7F could compare as negative and be trimmed as if
    // they were control characters.
    while (first < s.size() && static_cast<uint8_t>(s[first]) <= ' ')
        ++first;
    size_t last = s.size();
    while (last > first && static_cast<uint8_t>(s[last - 1]) <= ' ')
        --last;
    s = s.substr(first, last - first);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view AttributeName(std::string_view line) {
    return line.substr(0, line.find('\r'));
}

}  // namespace

// Takes the first attribute off text and returns it: SIZE="3" B gives SIZE, '\r', 3 and leaves "
// B". Any text that is not blank gets shorter, because trimming leaves a name or an "=" in front;
// Parse's loop depends on that to end.
std::string CutAttribute(std::string& text) {
    TrimControls(text);
    const std::string_view s(text);
    const size_t nameEnd = std::min(FindByte(s, 0, " ="), s.size());
    std::string result(s.substr(0, nameEnd));
    size_t rest = nameEnd;
    // With at least two characters left and no space at rest, the character there must be "=" and
    // something follows it.
    if (s.size() - rest > 1 && s[rest] != ' ') {
        ++rest;  // the "="
        size_t valueEnd;
        size_t next;
        const char quote = s[rest];
        // Only a matching closing quote lets the value contain spaces.
        const size_t close = quote == '"' || quote == '\''
                                 ? FindByte(s, rest + 1, std::string_view(&quote, 1))
                                 : std::string_view::npos;
        if (close != std::string_view::npos) {
            ++rest;
            valueEnd = close;
            next = close + 1;
        } else {
            // An unclosed quote is dropped and the value ends at the next space, so A="x y gives
            // the value x and leaves " y".
            if (quote == '"' || quote == '\'') ++rest;
            valueEnd = std::min(FindByte(s, rest, " "), s.size());
            next = valueEnd;
        }
        result += '\r';
        result.append(s.substr(rest, valueEnd - rest));
        rest = next;
    } else if (s.size() - rest == 1 && s[rest] == '=') {
        // A lone "=" at the end gives the attribute an empty value and is used up.
        result += '\r';
        rest = s.size();
    }
    // s is a view into text, so this erase has to come after the last use of it.
    text.erase(0, rest);
    return result;
}

void TTag::Parse(std::string_view token) {
    // The whole token is the name until a tag is recognised, so plain text stays available and
    // Classify reports it as kTagText.
    name_.assign(token);
    attributes_.clear();
    if (token.size() < 2 || token.front() != '<' || token.back() != '>') return;
    // These blocks keep the whole token as their name and get no attributes, so their contents are
    // not cut up at spaces.
    for (std::string_view block : {"<!--", "<SCRIPT", "<STYLE"})
        if (token.size() >= block.size() && SameTextCp932(token.substr(0, block.size()), block)) return;
    std::string inner(token.substr(1, token.size() - 2));
    bool named = false;
    while (!inner.empty()) {
        std::string part = CutAttribute(inner);
        // Happens when only spaces or control characters were left; inner is then empty and the
        // loop ends.
        if (part.empty()) continue;
        if (!named) {
            name_ = "<" + part + ">";
            named = true;
        } else {
            attributes_.push_back(std::move(part));
        }
    }
}

TTagCode TTag::Classify() const {
    if (name_.size() <= 2 || name_.front() != '<' || name_.back() != '>') return kTagText;
    const std::string_view inner = std::string_view(name_).substr(1, name_.size() - 2);
    for (size_t i = 0; i < kTagNames.size(); ++i)
        if (SameTextCp932(inner, kTagNames[i])) return static_cast<TTagCode>(kTagA + static_cast<int>(i));
    return kTagUnknown;
}

// The first match wins when an attribute is repeated.
int TTag::IndexOfAttribute(std::string_view name) const {
    for (size_t i = 0; i < attributes_.size(); ++i)
        if (SameTextCp932(AttributeName(attributes_[i]), name)) return static_cast<int>(i);
    return -1;
}

std::string TTag::GetAttribute(std::string_view name, std::string_view def) const {
    const int index = IndexOfAttribute(name);
    if (index < 0) return std::string(def);
    const std::string& line = attributes_[static_cast<size_t>(index)];
    const size_t cr = line.find('\r');
    // An attribute without a value gives an empty string, not def; def is only for one that is
    // absent.
    return cr == std::string::npos ? std::string() : line.substr(cr + 1);
}

int32_t TTag::GetColorAttribute(std::string_view name, int32_t def) const {
    if (IndexOfAttribute(name) < 0) return def;
    const std::string value = GetAttribute(name, "");
    if (value.size() < 2 || value[0] != '#') return def;
    uint32_t rgb = 0;
    // At most six digits are read and the rest ignored. Fewer are accepted as a smaller number, so
    // #FF is 0x0000FF, pure blue.
    for (char c : std::string_view(value).substr(1, 6)) {
        const int digit = HexDigit(c);
        if (digit < 0) return def;
        rgb = rgb << 4 | static_cast<uint32_t>(digit);
    }
    // Red moves to the low byte: #112233 becomes 0x332211.
    return static_cast<int32_t>((rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF));
}

uint8_t TTag::GetAlignAttribute(std::initializer_list<uint8_t> allowed, uint8_t def) const {
    if (IndexOfAttribute("ALIGN") < 0) return def;
    const std::string value = GetAttribute("ALIGN", "");
    // A known alignment that is not in allowed gives def, as does an unknown or empty value: with
    // only 1 and 2 allowed, TOP (4) returns def.
    for (size_t i = 0; i < kAlignNames.size(); ++i) {
        const auto align = static_cast<uint8_t>(i + 1);
        if (SameTextCp932(value, kAlignNames[i]))
            return std::find(allowed.begin(), allowed.end(), align) != allowed.end() ? align : def;
    }
    return def;
}

}  // namespace kavo
