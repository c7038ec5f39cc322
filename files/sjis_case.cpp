#include "files/sjis_case.h"

namespace kavo {
namespace {

// Walks s once, folding ASCII letters of single-byte characters; fold() maps one byte.
template <typename Fold>
std::string FoldCopy(std::string_view s, Fold fold) {
    std::string out(s);
    for (size_t i = 0; i < out.size(); ++i) {
        if (IsLeadByte(out[i])) {
            ++i;  // the trail byte stays as it is
            continue;
        }
        out[i] = fold(out[i]);
    }
    return out;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string LowerCaseCp932(std::string_view s) { return FoldCopy(s, FoldLower); }
std::string UpperCaseCp932(std::string_view s) { return FoldCopy(s, Upper); }

int CompareTextCp932(std::string_view a, std::string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    bool trail = false;  // the lead bytes of a and b agree up to i, so one flag serves both
    for (size_t i = 0; i < n; ++i) {
        uint8_t ca = static_cast<uint8_t>(a[i]);
        uint8_t cb = static_cast<uint8_t>(b[i]);
        if (!trail) {
            ca = static_cast<uint8_t>(FoldLower(static_cast<char>(ca)));
            cb = static_cast<uint8_t>(FoldLower(static_cast<char>(cb)));
        }
        if (ca != cb) return ca < cb ? -1 : 1;
        trail = !trail && IsLeadByte(ca);
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace kavo
