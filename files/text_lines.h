#pragma once
// A text cut into lines at CR LF, CR or LF, as a list of strings takes its text: a line break that ends
// the text starts no empty line after it. CR and LF never occur as the trail byte of a Shift-JIS character.
#include <string>
#include <string_view>
#include <vector>

namespace kavo {

inline std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

}  // namespace kavo
