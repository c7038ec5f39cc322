// The text functions: bytes counted from 1, the J functions by characters of Shift-JIS text.
#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/sys_func_man.h"
#include "files/error.h"
#include "files/jstring.h"
#include "files/sjis_case.h"
#include "files/width_conversion.h"
#include "script/number_text.h"
#include "script/param_store.h"
#include "script/script_messages.h"

namespace kavo {
namespace {

// Saturates where a plain cast would wrap: 3000000000 becomes 2147483647.
int32_t ClampToInt(int64_t n) {
    return static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

// Digits of value, at least minDigits of them, zeros in front and the sign before the zeros.
std::string PaddedDigits(std::string digits, int64_t minDigits) {
    // This also returns for a negative minDigits, so the cast to size_t further down sees only
    // positive numbers.
    if (static_cast<int64_t>(digits.size()) >= minDigits) return digits;
    // Checked before the zeros are inserted, so that an excessive count is caught before the
    // memory is used. The extra 1 leaves room for the minus sign that IntToStr puts in front.
    CheckTextLength(minDigits + 1);
    digits.insert(0, static_cast<size_t>(minDigits) - digits.size(), '0');
    return digits;
}

// A digit count is decimal digits only; anything else (a sign, a letter, a format of its own) is refused.
int64_t DigitCount(std::string_view text) {
    // At most 18 digits are let through: 999999999999999999 still fits in 64 bits, so the loop
    // below cannot overflow.
    if (text.empty() || text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw EKavoError(ScriptMessage(ScriptText::FormatError, text));
    int64_t n = 0;
    for (const char c : text)
        n = n * 10 + (c - '0');
    return n;
}

// With a digit count the sign is kept apart from the padding: -5 with "3" gives the magnitude 5,
// then "005", then "-005".
void IntToStr(const TSysFuncCall& call) {
    const int32_t n = call.Int(0);
    if (!call.Has(1)) return call.SetStr(IntToText(n));
    const int64_t digits = DigitCount(call.Str(1));
    // Negated in 64 bits, because the lowest 32-bit number, -2147483648, has no positive
    // counterpart in 32 bits.
    const int64_t magnitude = n < 0 ? -int64_t{n} : int64_t{n};
    const std::string text = PaddedDigits(std::to_string(magnitude), digits);
    call.SetStr(n < 0 ? "-" + text : text);
}

void IntToHex(const TSysFuncCall& call) {
    char buffer[16];
    // The cast shows negative numbers in two's complement, so -1 gives FFFFFFFF. Eight digits and
    // the end mark fit well within the buffer. With 4 digits asked for, 255 becomes 00FF.
    const int length = std::snprintf(buffer, sizeof buffer, "%X", static_cast<uint32_t>(call.Int(0)));
    call.SetStr(PaddedDigits(std::string(buffer, static_cast<size_t>(length)), call.Int(1)));
}

void Length(const TSysFuncCall& call) {
    call.SetInt(ClampToInt(static_cast<int64_t>(call.Str(0).size())));
}
void JLength(const TSysFuncCall& call) {
    // The kavo:: prefix is needed here and in the other functions that share a name with a library
    // function; the bare name would find the function of this file.
    call.SetInt(kavo::JLength(call.Str(0)));
}

// The bytes from index on, at most count; index below 1 counts as 1.
std::string CopyBytes(std::string_view s, int64_t index, int64_t count) {
    // Raising the index does not shorten the count: index -2 with count 3 still gives bytes 1 to
    // 3.
    const int64_t first = std::max<int64_t>(index, 1);
    const auto size = static_cast<int64_t>(s.size());
    if (first > size || count <= 0) return {};
    // The count is cut at the end of the text: "hello" from 4 with count 10 leaves min(10, 2)
    // bytes, which gives "lo".
    return std::string(
        s.substr(static_cast<size_t>(first - 1), static_cast<size_t>(std::min(count, size - first + 1))));
}

void Copy(const TSysFuncCall& call) {
    const std::string s = call.Str(0);
    const int64_t count = call.Has(2) ? call.Int(2) : static_cast<int64_t>(s.size());
    call.SetStr(CopyBytes(s, call.Int(1), count));
}

void JCopy(const TSysFuncCall& call) {
    const std::string s = call.Str(0);
    // The byte length serves as the count in characters. It is never less than the number of
    // characters, so it reaches the end of the text.
    const int32_t count = call.Has(2) ? call.Int(2) : ClampToInt(static_cast<int64_t>(s.size()));
    call.SetStr(kavo::JCopy(s, call.Int(1), count));
}

// Changes the variable in operand 0 and sets no result. "abcdef" with index 3 and count 2 becomes
// "abef".
void Delete(const TSysFuncCall& call) {
    std::string s = call.Str(0);
    const int64_t index = call.Int(1);
    const auto size = static_cast<int64_t>(s.size());
    const int64_t count = call.Has(2) ? call.Int(2) : size;
    // Unlike in CopyBytes, an index below 1 is not raised: nothing is removed and the variable is
    // not written.
    if (index < 1 || index > size || count <= 0) return;
    s.erase(static_cast<size_t>(index - 1), static_cast<size_t>(std::min(count, size - index + 1)));
    call.Operand(0).SetAsStr(s);
}

void JDelete(const TSysFuncCall& call) {
    std::string s = call.Str(0);
    const int32_t count = call.Has(2) ? call.Int(2) : kavo::JLength(s);
    kavo::JDelete(s, call.Int(1), count);
    call.Operand(0).SetAsStr(s);
}

void Insert(const TSysFuncCall& call) {
    const std::string sub = call.Str(0);
    std::string s = call.Str(1);
    CheckTextLength(static_cast<int64_t>(sub.size()) + static_cast<int64_t>(s.size()));
    // An index outside the text is moved to the nearest end. For "abc", 0 inserts at the front,
    // while 9 becomes 4 and appends.
    const int64_t index = std::clamp<int64_t>(call.Int(2), 1, static_cast<int64_t>(s.size()) + 1);
    s.insert(static_cast<size_t>(index - 1), sub);
    call.Operand(1).SetAsStr(s);
}

void JInsert(const TSysFuncCall& call) {
    const std::string sub = call.Str(0);
    std::string s = call.Str(1);
    CheckTextLength(static_cast<int64_t>(sub.size()) + static_cast<int64_t>(s.size()));
    kavo::JInsert(sub, s, call.Int(2));
    call.Operand(1).SetAsStr(s);
}

// The difference of the first differing bytes (folded by fold), else of the lengths.
template <typename Fold>
int32_t CompareBytes(std::string_view a, std::string_view b, Fold fold) {
    const size_t n = std::min(a.size(), b.size());
    bool trail = false;  // equal so far, so one flag says for both whether byte i is a trail byte
    for (size_t i = 0; i < n; ++i) {
        auto x = static_cast<uint8_t>(a[i]);
        auto y = static_cast<uint8_t>(b[i]);
        // The second byte of a pair can have the code of a letter, so only bytes outside that
        // position are folded.
        if (!trail) {
            x = fold(x);
            y = fold(y);
        }
        // Bytes are compared as unsigned numbers, so the result lies between -255 and 255: "ab"
        // against "ac" gives 98 - 99 = -1.
        if (x != y) return int32_t{x} - int32_t{y};
        // A byte right after a lead byte ends the pair, even if its own code lies in the lead
        // range; the flag then goes back to false.
        trail = !trail && IsLeadByte(x);
    }
    // Reached when one text begins with the other: "abc" against "ab" gives 1, and equal texts
    // give 0.
    return ClampToInt(static_cast<int64_t>(a.size()) - static_cast<int64_t>(b.size()));
}

uint8_t NoFold(uint8_t b) {
    return b;
}
uint8_t UpperLetter(uint8_t b) {
    // Works on the letters a to z alone and does not depend on a locale; lead bytes pass through
    // unchanged, which CompareBytes relies on.
    return b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - 'a' + 'A') : b;
}

void CompareStr(const TSysFuncCall& call) {
    call.SetInt(CompareBytes(call.Str(0), call.Str(1), NoFold));
}
// Only letters of single-byte characters fold, as in names: 'ア' and 'ヂ' differ in their trail bytes.
void CompareText(const TSysFuncCall& call) {
    call.SetInt(CompareBytes(call.Str(0), call.Str(1), UpperLetter));
}

void Pos(const TSysFuncCall& call) {
    const std::string sub = call.Str(0);
    const std::string s = call.Str(1);
    // An empty text counts as not found. Without this test find would report offset 0, which would
    // come out as position 1.
    const size_t at = sub.empty() ? std::string::npos : s.find(sub);
    call.SetInt(at == std::string::npos ? 0 : ClampToInt(static_cast<int64_t>(at) + 1));
}

void JPos(const TSysFuncCall& call) {
    call.SetInt(kavo::JPos(call.Str(0), call.Str(1)));
}
void Trim(const TSysFuncCall& call) {
    call.SetStr(TrimControls(call.Str(0)));
}
void JTrim(const TSysFuncCall& call) {
    call.SetStr(kavo::JTrim(call.Str(0)));
}

// Removes a lead byte at the end that has lost its second half, as cutting by bytes can leave it.
void FixStr(const TSysFuncCall& call) {
    std::string s = call.Str(0);
    const auto n = static_cast<int64_t>(s.size());
    // A last byte in the lead range stands alone if the byte before it ends a pair or is no lead
    // byte. So 41 83 loses its 83, and 83 83 83 loses the third byte, but 83 83 is a full pair and
    // stays. A one-byte text is returned as it is.
    if (n >= 2 && IsLeadByte(s[static_cast<size_t>(n - 1)]) &&
        (JIsTrailByte(s, n - 1) || !IsLeadByte(s[static_cast<size_t>(n - 2)])))
        s.pop_back();
    call.SetStr(s);
}

void LowerCase(const TSysFuncCall& call) {
    call.SetStr(LowerCaseCp932(call.Str(0)));
}
void UpperCase(const TSysFuncCall& call) {
    call.SetStr(UpperCaseCp932(call.Str(0)));
}

void IsDelimiter(const TSysFuncCall& call) {
    const std::string delimiters = call.Str(0);
    const std::string s = call.Str(1);
    const int64_t index = call.Int(2);
    if (index < 1 || index > static_cast<int64_t>(s.size())) return call.SetFlag(false);
    const char c = s[static_cast<size_t>(index - 1)];
    // A lead byte at the very end has no partner, so it counts as a single byte.
    const bool startsPair = IsLeadByte(c) && index < static_cast<int64_t>(s.size());
    // Both halves of a double-byte character are ruled out. Otherwise a second byte with the code
    // 5C would pass for a backslash.
    const bool single = !JIsTrailByte(s, index) && !startsPair;
    call.SetFlag(single && delimiters.find(c) != std::string::npos);
}

void StringOfChar(const TSysFuncCall& call) {
    const std::string s = call.Str(0);
    const int32_t n = call.Int(1);
    if (n <= 0 || s.empty()) return call.SetStr({});
    // The product is formed in 64 bits, so that the length check sees the true size and not a
    // wrapped one.
    CheckTextLength(int64_t{n} * static_cast<int64_t>(s.size()));
    // Doubling what is there: a few long copies rather than n short ones.
    const size_t total = static_cast<size_t>(n) * s.size();
    std::string out;
    out.reserve(total);
    out = s;
    // For "ab" five times the size goes 2, 4, 8, 10; the minimum cuts the last step to what is
    // still missing.
    while (out.size() < total)
        out.append(out, 0, std::min(out.size(), total - out.size()));
    call.SetStr(out);
}

void StringReplace(const TSysFuncCall& call) {
    const std::string s = call.Str(0);
    const std::string old = call.Str(1);
    const std::string replacement = call.Str(2);
    // Both options are off when left out: one replacement, with case respected.
    const bool all = call.Has(3) && call.Flag(3);
    const bool ignoreCase = call.Has(4) && call.Flag(4);
    // An empty pattern would match at each position without moving p forward, and with all set the
    // loop would not end.
    if (old.empty()) return call.SetStr(s);
    // Upper-casing keeps every byte where it is, so positions in the folded text are positions in s.
    const std::string text = ignoreCase ? UpperCaseCp932(s) : s;
    const std::string pattern = ignoreCase ? UpperCaseCp932(old) : old;
    std::string out;
    size_t p = 0;
    while (p < s.size()) {
        // Matching uses the folded copies, but the output is taken from s, so kept text retains
        // its case. "aXbx" with "x" to "-", ignoring case and without all, gives "a-bx".
        if (text.compare(p, pattern.size(), pattern) == 0) {
            // The sum is the full length after this replacement: what is written, the new text and
            // the rest behind the match.
            CheckTextLength(
                static_cast<int64_t>(out.size() + replacement.size() + s.size() - p - old.size()));
            out += replacement;
            p += old.size();
            if (!all) break;
            continue;
        }
        // Pairs are passed over whole, so that a match cannot begin at the second byte of a
        // character.
        const size_t step = IsLeadByte(s[p]) && p + 1 < s.size() ? 2 : 1;
        out.append(s, p, step);
        p += step;
    }
    // Copies the rest after a single replacement; when the loop ran to the end there is nothing
    // left.
    if (p < s.size()) out.append(s, p, std::string::npos);
    call.SetStr(out);
}

void HanToZen(const TSysFuncCall& call) {
    call.SetStr(kavo::HanToZen(call.Str(0)));
}
void ZenToHan(const TSysFuncCall& call) {
    call.SetStr(kavo::ZenToHan(call.Str(0)));
}

void AddDelimiter(const TSysFuncCall& call) {
    const std::string a = call.Str(0);
    const std::string b = call.Str(1);
    // An empty text stays empty and gets no delimiter. Otherwise operand 0 is put behind operand 1
    // without looking whether it is there already: "/" and "data" give "data/".
    if (b.empty()) return call.SetStr({});
    CheckTextLength(static_cast<int64_t>(a.size()) + static_cast<int64_t>(b.size()));
    call.SetStr(b + a);
}

void StrToIntDef(const TSysFuncCall& call) {
    int32_t n = 0;
    // The default depends on whether the text could be read, not on the number, so "0" gives 0 and
    // not the default.
    call.SetInt(TryTextToInt(call.Str(0), n) ? n : call.Int(1));
}

void StrToFloatDef(const TSysFuncCall& call) {
    Extended x = 0;
    call.SetReal(TryTextToReal(call.Str(0), x) ? x : call.Real(1));
}

void Chr(const TSysFuncCall& call) {
    // Keeps the low byte only, so 321 gives the same as 65, "A". The result is one byte, which may
    // be just half of a Shift-JIS character.
    call.SetStr(std::string(1, static_cast<char>(call.Int(0) & 0xFF)));
}

void Ord(const TSysFuncCall& call) {
    const std::string s = call.Str(0);
    // Takes the first byte, not the first character. The unsigned cast keeps high bytes positive:
    // 83 in hex gives 131.
    call.SetInt(s.empty() ? 0 : static_cast<uint8_t>(s[0]));
}

}  // namespace

// Enters the text functions under their script numbers; a function left out here cannot be called
// by a script.
void AddTextFunctions(TSysFuncTable& table) {
    table.Set(SysFunc::IntToStr, IntToStr);
    table.Set(SysFunc::IntToHex, IntToHex);
    table.Set(SysFunc::Length, Length);
    table.Set(SysFunc::JLength, JLength);
    table.Set(SysFunc::Copy, Copy);
    table.Set(SysFunc::JCopy, JCopy);
    table.Set(SysFunc::Delete, Delete);
    table.Set(SysFunc::JDelete, JDelete);
    table.Set(SysFunc::Insert, Insert);
    table.Set(SysFunc::JInsert, JInsert);
    table.Set(SysFunc::CompareStr, CompareStr);
    table.Set(SysFunc::CompareText, CompareText);
    table.Set(SysFunc::Pos, Pos);
    table.Set(SysFunc::JPos, JPos);
    table.Set(SysFunc::Trim, Trim);
    table.Set(SysFunc::JTrim, JTrim);
    table.Set(SysFunc::FixStr, FixStr);
    table.Set(SysFunc::LowerCase, LowerCase);
    table.Set(SysFunc::UpperCase, UpperCase);
    table.Set(SysFunc::IsDelimiter, IsDelimiter);
    table.Set(SysFunc::StringOfChar, StringOfChar);
    table.Set(SysFunc::StringReplace, StringReplace);
    table.Set(SysFunc::HanToZen, HanToZen);
    table.Set(SysFunc::ZenToHan, ZenToHan);
    table.Set(SysFunc::AddDelimiter, AddDelimiter);
    table.Set(SysFunc::StrToIntDef, StrToIntDef);
    table.Set(SysFunc::StrToFloatDef, StrToFloatDef);
    table.Set(SysFunc::Chr, Chr);
    table.Set(SysFunc::Ord, Ord);
}

}  // namespace kavo
