#pragma once
// What every laid-out document must satisfy, whatever its text: each page lists rows that it holds,
// each row lists glyphs of the document (or slices of its runs of characters) that name it as their row,
// every glyph of the range that takes part in rows has one, and no height is negative.
#include <cstdlib>
#include <memory>
#include <vector>

#include "graphics/qr_word.h"
#include "graphics/wd_text_glyphs.h"

namespace kavo::fuzz {

inline void CheckLayout(TQrWord& document, std::vector<std::unique_ptr<TWdPage>>& pages) {
    int placed = 0;
    for (const auto& page : pages) {
        if (page->GetHeight() < 0) std::abort();
        for (int r = 0; r < page->GetChildCount(); ++r) {
            TWdGlyph* row = page->GetChild(r);
            if (row->Parent() != page.get() || row->GetHeight() < 0) std::abort();
            for (int c = 0; c < row->GetChildCount(); ++c) {
                TWdGlyph* glyph = row->GetChild(c);
                if (glyph->Parent() != row) std::abort();
                if (dynamic_cast<TWdSpace*>(glyph) != nullptr) continue;
                if (const auto* slice = dynamic_cast<const TWdCharSlice*>(glyph)) {
                    if (document.IndexOfGlyph(&slice->Run()) < 0 || slice->Count() <= 0) std::abort();
                    continue;
                }
                if (document.IndexOfGlyph(glyph) < 0) std::abort();
                ++placed;
            }
        }
        (void)page->GetShownText();
        (void)page->GetText();
    }
    for (int i = 0; i < document.GetGlyphCount(); ++i) {
        const TWdGlyph* glyph = document.GetGlyph(i);
        const uint8_t kind = glyph->GetKind();
        if (kind != kGlyphKindAlign && kind != kGlyphKindIndent && kind != kGlyphKindUndent &&
            kind != kGlyphKindRun && glyph->Parent() == nullptr)
            std::abort();
    }
    if (placed > document.GetGlyphCount()) std::abort();
}

}  // namespace kavo::fuzz
