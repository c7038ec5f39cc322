/*
 * Loads the font catalog from fontconfig once and serves it from memory. Faces() asks for the
 * outline fonts, reduces them to one entry per family by keeping the style nearest to regular
 * upright, and then appends the alias faces. Everything needed is copied out of the patterns
 * before they are destroyed. After the first call the vector no longer changes, so pointers into
 * it stay valid as long as the catalog.
 */
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "platform/fonts.h"

namespace kavo::platform {
namespace {

struct TAlias {
    const char* name;
    const char* family;
};

// The faces projects name, mapped onto the IPA fonts.
constexpr TAlias kAliases[] = {
    {"ＭＳ ゴシック", "IPAGothic"},
    {"ＭＳ Ｐゴシック", "IPAPGothic"},
    {"ＭＳ 明朝", "IPAMincho"},
    {"ＭＳ Ｐ明朝", "IPAPMincho"},
};

// Returns a copy, since the string belongs to the pattern. The result is empty for a missing value
// and also past the last index, which is how FamilyNames finds the end.
std::string GetString(FcPattern* pattern, const char* object, int n) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, n, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

int GetInteger(FcPattern* pattern, const char* object, int fallback) {
    int value = 0;
    return FcPatternGetInteger(pattern, object, 0, &value) == FcResultMatch ? value : fallback;
}

// The family names with the Japanese one first, else in fontconfig's order.
std::vector<std::string> FamilyNames(FcPattern* pattern) {
    std::vector<std::string> names;
    int japanese = -1;
    for (int i = 0;; ++i) {
        std::string name = GetString(pattern, FC_FAMILY, i);
        if (name.empty()) break;
        if (japanese < 0 && GetString(pattern, FC_FAMILYLANG, i) == "ja") japanese = i;
        names.push_back(std::move(name));
    }
    // Moves the Japanese name to the front and keeps the others in order: with it at index 2, A B
    // J becomes J A B.
    if (japanese > 0) std::rotate(names.begin(), names.begin() + japanese, names.begin() + japanese + 1);
    return names;
}

// How far a style is from the regular upright one; the family's file is the nearest style's.
int StyleDistance(FcPattern* pattern) {
    // A slant costs 1000, more than any weight difference on fontconfig's scale, so an upright
    // bold (200 - 80 = 120) is nearer than a regular italic (1000).
    return std::abs(GetInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR) - FC_WEIGHT_REGULAR) +
           (GetInteger(pattern, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN ? 1000 : 0);
}

}  // namespace

const std::vector<TFontFace>& TFontconfigCatalog::Faces() {
    if (loaded_) return faces_;
    // Set before loading, so a configuration that fails to load leaves an empty catalog and is not
    // tried again.
    loaded_ = true;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return faces_;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_SPACING, FC_FILE, FC_INDEX,
                                            FC_WEIGHT, FC_SLANT, FC_LANG, nullptr);
    FcFontSet* set = FcFontList(config, pattern, objects);
    std::map<std::string, std::pair<TFontFace, int>> families;  // by first family name
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        std::vector<std::string> names = FamilyNames(font);
        if (names.empty()) continue;
        const int distance = StyleDistance(font);
        // Taken from the pattern, because names may have been reordered and then moved into the
        // face.
        const std::string key = GetString(font, FC_FAMILY, 0);
        auto it = families.find(key);
        // On equal distance the font listed first stays.
        if (it != families.end() && it->second.second <= distance) continue;
        TFontFace face;
        face.names = std::move(names);
        FcLangSet* langs = nullptr;
        face.japanese =
            FcPatternGetLangSet(font, FC_LANG, 0, &langs) == FcResultMatch &&
            FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) != FcLangDifferentLang;
        const int spacing = GetInteger(font, FC_SPACING, FC_PROPORTIONAL);
        // Japanese fixed faces are dual-width: half-width and full-width cells.
        face.fixedPitch = spacing == FC_MONO || spacing == FC_DUAL || spacing == FC_CHARCELL;
        face.file = GetString(font, FC_FILE, 0);
        face.index = GetInteger(font, FC_INDEX, 0);
        families[key] = {std::move(face), distance};
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);

    for (auto& [key, entry] : families)
        faces_.push_back(std::move(entry.first));
    for (const TAlias& alias : kAliases) {
        const auto target = std::find_if(faces_.begin(), faces_.end(), [&alias](const TFontFace& face) {
            return std::find(face.names.begin(), face.names.end(), alias.family) != face.names.end();
        });
        if (target == faces_.end()) continue;
        // The copy is finished before push_back, which may move the vector's storage. Aliases go
        // behind the real families, so an installed face that carries the same name itself is
        // found first.
        TFontFace face = *target;
        face.names = {alias.name};
        faces_.push_back(std::move(face));
    }
    return faces_;
}

IFontCatalog& SystemFontCatalog() {
    static TFontconfigCatalog catalog;
    return catalog;
}

}  // namespace kavo::platform
