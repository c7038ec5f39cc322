// A mask and a name from the input, matched against a reference written another way: both texts cut
// into characters first, then a backtracking walk over the mask that reads each set where it stands,
// remembering the (name, mask) positions that failed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/file_mask.h"
#include "files/sjis_case.h"

namespace {

constexpr size_t kUnclosed = SIZE_MAX;

// The text's characters, letters folded: a byte, or a lead byte and its trail as lead * 256 + trail.
std::vector<uint32_t> Characters(const std::string& text) {
    const std::string folded = kavo::LowerCaseCp932(text);
    std::vector<uint32_t> out;
    for (size_t i = 0; i < folded.size(); ++i) {
        const auto b = static_cast<uint8_t>(folded[i]);
        if (kavo::IsLeadByte(b) && i + 1 < folded.size())
            out.push_back(uint32_t{b} << 8 | static_cast<uint8_t>(folded[++i]));
        else
            out.push_back(b);
    }
    return out;
}

class TReference {
public:
    TReference(const std::string& name, const std::string& mask)
        : name_(Characters(name)),
          mask_(Characters(mask)),
          failed_((name_.size() + 1) * (mask_.size() + 1)) {}

    // False for a mask with a set left open, wherever it stands.
    bool Valid() const {
        bool unused = false;
        for (size_t k = 0; k < mask_.size();) {
            if (mask_[k] != '[') {
                ++k;
                continue;
            }
            k = SetAt(k, 0, unused);
            if (k == kUnclosed) return false;
        }
        return true;
    }

    bool Matches(size_t c, size_t k) {
        if (k == mask_.size()) return c == name_.size();
        char& failed = failed_[c * (mask_.size() + 1) + k];
        if (failed) return false;
        bool ok = false;
        const uint32_t m = mask_[k];
        if (m == '*') {
            ok = Matches(c, k + 1) || (c < name_.size() && Matches(c + 1, k));
        } else if (c < name_.size()) {
            if (m == '?') {
                ok = Matches(c + 1, k + 1);
            } else if (m == '[') {
                bool in = false;
                const size_t after = SetAt(k, name_[c], in);
                ok = after != kUnclosed && in && Matches(c + 1, after);
            } else {
                ok = m == name_[c] && Matches(c + 1, k + 1);
            }
        }
        failed = !ok;
        return ok;
    }

private:
    // The set whose "[" stands at k: whether ch is in it (after a leading "!": outside it), and the
    // position past its "]". A "-" between two members makes a range, but not before the "]".
    size_t SetAt(size_t k, uint32_t ch, bool& in) const {
        size_t i = k + 1;
        const bool negated = i < mask_.size() && mask_[i] == '!';
        if (negated) ++i;
        bool found = false;
        while (i < mask_.size() && mask_[i] != ']') {
            if (i + 2 < mask_.size() && mask_[i + 1] == '-' && mask_[i + 2] != ']') {
                found = found || (mask_[i] <= ch && ch <= mask_[i + 2]);
                i += 3;
            } else {
                found = found || mask_[i] == ch;
                ++i;
            }
        }
        if (i == mask_.size()) return kUnclosed;
        in = found != negated;
        return i + 1;
    }

    std::vector<uint32_t> name_, mask_;
    std::vector<char> failed_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size < 256 ? size : 256);
    const size_t split = input.find('\0');
    const std::string mask = input.substr(0, split);
    const std::string name = split == std::string::npos ? std::string() : input.substr(split + 1);
    TReference reference(name, mask);
    const bool expected = reference.Valid() && reference.Matches(0, 0);
    if (kavo::MatchesFileMask(name, mask) != expected) std::abort();
    return 0;
}
