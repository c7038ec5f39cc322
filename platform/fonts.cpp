/*
 * Picks faces out of a font catalog: a filtered list of Japanese face names, a lookup by name, and
 * a logical-font record filled from the face found. Catalog names pass through FaceNameToCp932
 * both on their way into the list and in each lookup, so a listed name finds a face again even
 * when it was cut. Nothing is cached here; each call walks the catalog's faces.
 */
#include "platform/fonts.h"

#include <algorithm>
#include <cstring>

#include "platform/text_encoding.h"

namespace kavo::platform {
namespace {

constexpr int32_t kNormalWeight = 400;
constexpr uint8_t kOutStrokePrecision = 3;
constexpr uint8_t kClipStrokePrecision = 2;
constexpr uint8_t kDraftQuality = 1;
constexpr uint8_t kFixedPitch = 1;
constexpr uint8_t kVariablePitch = 2;

char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// UTF-8 keys: folding ASCII letters never touches a byte of a multi-byte character.
int CompareIgnoringAsciiCase(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned bytes, so that multi-byte characters sort after ASCII where char is
        // signed.
        const auto x = static_cast<unsigned char>(FoldAscii(a[i]));
        const auto y = static_cast<unsigned char>(FoldAscii(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace

std::string FaceNameToCp932(std::string_view utf8Name) {
    std::string name = Utf8ToCp932(utf8Name);
    while (name.size() > static_cast<size_t>(kMaxFaceNameBytes) && !utf8Name.empty()) {
        // Drop the last UTF-8 character and convert again, so that no double-byte character is cut.
        size_t cut = utf8Name.size() - 1;
        // Steps back over continuation bytes to the character's first byte: with 0xE3 0x81 0x82 at
        // the end, cut moves from 0x82 to 0xE3 and all three bytes go.
        while (cut > 0 && (static_cast<unsigned char>(utf8Name[cut]) & 0xC0) == 0x80)
            --cut;
        utf8Name = utf8Name.substr(0, cut);
        name = Utf8ToCp932(utf8Name);
    }
    return name;
}

void ListJapaneseFonts(IFontCatalog& catalog, std::vector<std::string>& list, bool sorted, bool keepVertical,
                       bool fixedPitchOnly) {
    struct TEntry {
        std::string name;  // CP932
        std::string key;   // the same name in UTF-8
    };
    std::vector<TEntry> entries;
    for (const TFontFace& face : catalog.Faces()) {
        if (!face.outline || !face.japanese || face.names.empty()) continue;
        if (fixedPitchOnly && !face.fixedPitch) continue;
        TEntry entry{FaceNameToCp932(face.names.front()), {}};
        if (!keepVertical && !entry.name.empty() && entry.name[0] == '@') continue;
        // Made from the cut name, so two long names cut to the same bytes count as duplicates.
        // CP932 itself could not be folded bytewise, as its trail bytes can fall in the A-Z range.
        entry.key = Cp932ToUtf8(entry.name);
        entries.push_back(std::move(entry));
    }
    if (sorted) {
        std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
            return CompareIgnoringAsciiCase(a.key, b.key) < 0;
        });
        // unique drops only neighbours, so it relies on the sort; because that is stable, the
        // spelling the catalog listed first survives.
        entries.erase(std::unique(entries.begin(), entries.end(),
                                  [](const TEntry& a, const TEntry& b) {
                                      return CompareIgnoringAsciiCase(a.key, b.key) == 0;
                                  }),
                      entries.end());
    }
    list.clear();
    for (TEntry& entry : entries)
        list.push_back(std::move(entry.name));
}

const TFontFace* FindTrueTypeFace(IFontCatalog& catalog, std::string_view face) {
    for (const TFontFace& candidate : catalog.Faces()) {
        if (!candidate.outline) continue;
        for (const std::string& name : candidate.names)
            if (FaceNameToCp932(name) == face) return &candidate;
    }
    return nullptr;
}

void GetTrueTypeLogFont(IFontCatalog& catalog, std::string_view face, TLogFont& font) {
    // Zeroing first also supplies the terminator behind the face name copied below.
    std::memset(&font, 0, sizeof font);
    const TFontFace* found = FindTrueTypeFace(catalog, face);
    if (!found) return;
    font.Weight = kNormalWeight;
    font.CharSet = found->japanese ? kShiftJisCharSet : 0;
    font.OutPrecision = kOutStrokePrecision;
    font.ClipPrecision = kClipStrokePrecision;
    font.Quality = kDraftQuality;
    font.PitchAndFamily = found->fixedPitch ? kFixedPitch : kVariablePitch;
    std::memcpy(font.FaceName, face.data(), face.size());  // a found name is at most 31 bytes
}

}  // namespace kavo::platform
