// The Shift-JIS string routines and width conversions on arbitrary bytes: the first byte picks indexes
// and delimiters, the rest is the text. Each routine must stay in bounds and keep simple invariants.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/jstring.h"
#include "files/sjis_case.h"
#include "files/width_conversion.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kavo;
    if (size == 0) return 0;
    const uint8_t pick = data[0];
    // Texts are short (cells, tags, references); some checks below are quadratic in the length.
    const std::string s(reinterpret_cast<const char*>(data) + 1, std::min<size_t>(size - 1, 4096));
    const int length = JLength(s);

    Check(JCopy(s, 1, length) == s);
    Check(JByteIndex(s, length + 1) == s.size() + 1);

    // The backward count agrees with the forward walk on every byte.
    bool trail = false;
    for (size_t i = 0; i < s.size(); ++i) {
        Check(JIsTrailByte(s, static_cast<int64_t>(i + 1)) == trail);
        trail = !trail && IsLeadByte(s[i]) && i + 1 < s.size();
    }

    const int k = length == 0 ? 1 : 1 + pick % length;
    if (length > 0) {
        const std::string ch = JCopy(s, k, 1);
        const int found = JPos(ch, s);
        Check(found >= 1 && found <= k);
        Check(JCharAt(s, k) != 0 || ch == std::string(1, '\0'));
        std::string inserted = s;
        JInsert("X", inserted, k);
        Check(JLength(inserted) == length + 1 && JCopy(inserted, k, 1) == "X");
        JDelete(inserted, k, 1);
        Check(inserted == s);
    }
    std::string cut = s;
    JDelete(cut, k, pick);
    // From index 1 a count of 0 still takes the first character.
    Check((k > 1 ? JCopy(s, 1, k - 1) : std::string()) + JCopy(s, k + pick, length) == cut);

    const std::string trimmed = JTrim(s);
    Check(trimmed.size() <= s.size() && s.find(trimmed) != std::string::npos);
    Check(UnescapeText(s).size() <= s.size());

    // Tokens and the delimiters between them account for every byte.
    const std::string delimiters = s.substr(0, pick % 4);
    std::string rest = s;
    size_t consumed = 0;
    while (!rest.empty()) {
        const size_t before = rest.size();
        const std::string token = CutToken(rest, delimiters);
        Check(rest.size() < before);
        consumed += token.size() + (rest.size() + token.size() < before ? 1 : 0);
    }
    Check(consumed == s.size());

    std::string reference = s;
    const std::string label = SplitFileLabel(reference);
    Check(reference == s || reference + ":" + label == s);

    const std::string zen = HanToZen(s);
    Check(zen.size() % 2 == 0 && JLength(zen) * 2 == static_cast<int>(zen.size()));
    Check(ZenToHan(s).size() <= s.size());
    // ZenToHan of full-width text leaves printable ASCII and half-width kana, which convert back and forth.
    const std::string han = ZenToHan(zen);
    Check(ZenToHan(HanToZen(han)) == han);
    return 0;
}
