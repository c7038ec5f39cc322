/*
 * Cuts a text into owned copies of its fields, stepping over two-byte characters as a whole.
 */
#include "files/tab_strings.h"

#include "files/sjis_case.h"

namespace kavo {

void TTabStrings::Split(std::string_view text) {
    fields_.clear();
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == separator) {
            fields_.emplace_back(text.substr(start, i - start));
            start = ++i;
        } else if (IsLeadByte(text[i]) && i + 1 < text.size()) {
            i += 2;
        } else {
            ++i;
        }
    }
    // Two separators in a row give an empty field, but one ending the text adds none after it.
    if (start < text.size()) fields_.emplace_back(text.substr(start));
}

std::string TTabStrings::GetField(int index) const {
    return index >= 0 && index < Count() ? fields_[static_cast<size_t>(index)] : std::string();
}

}  // namespace kavo
