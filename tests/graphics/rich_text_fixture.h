#pragma once
// Small helpers for the rich-text tests: CP932 texts written in UTF-8, a document laid out into
// pages, and the pages read back as the texts of their rows.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/qr_word.h"
#include "graphics/wd_text_glyphs.h"
#include "platform/text_encoding.h"

namespace kavo::test {

inline std::string Sj(std::string_view utf8) {
    return platform::Utf8ToCp932(utf8);
}

// The characters of a row (read back as UTF-8); line breaks show as "|".
inline std::string RowText(const TWdGlyph& row) {
    std::string text;
    for (int i = 0; i < row.GetChildCount(); ++i) {
        const TWdGlyph& glyph = *row.GetChild(i);
        if (glyph.GetKind() == kGlyphKindChar) text += glyph.GetText();
        if (glyph.GetKind() == kGlyphKindReturn) text += "|";
    }
    return platform::Cp932ToUtf8(text);
}

using PageTexts = std::vector<std::vector<std::string>>;

inline PageTexts Texts(const std::vector<std::unique_ptr<TWdPage>>& pages) {
    PageTexts texts;
    for (const auto& page : pages) {
        texts.emplace_back();
        for (int r = 0; r < page->GetChildCount(); ++r)
            texts.back().push_back(RowText(*page->GetChild(r)));
    }
    return texts;
}

// A document with the given box (height 0: one page of any height), its tagged text (UTF-8) parsed and
// laid out.
struct TaggedText {
    TaggedText(int32_t width, int32_t height, std::string_view utf8, int32_t fontSize = 12) {
        document.width = width;
        document.height = height;
        if (height == 0) document.pageBreak = 0;
        document.fontSize = fontSize;
        document.ParseTags({Sj(utf8)});
        document.Layout(pages, 0, -1);
    }
    const TWdGlyph& Row(size_t page, int row) const { return *pages.at(page)->GetChild(row); }

    TQrWord document;
    std::vector<std::unique_ptr<TWdPage>> pages;
};

}  // namespace kavo::test
