/*
 * Checks how font faces are listed, found by name and turned into a TLogFont. Most tests run on a
 * small fake catalog whose faces differ in script, pitch, outline and name, so each filter has
 * something to reject; the last one uses the fonts installed on the system. Face names are UTF-8
 * in the catalog and CP932 in the results, so expected values pass through Utf8ToCp932 wherever
 * they aren't plain ASCII.
 */
#include "platform/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text_encoding.h"
#include "tests/support/fake_font_catalog.h"

namespace kavo::platform {
namespace {

using Names = std::vector<std::string>;

TFontFace Face(std::vector<std::string> names, bool japanese, bool fixed, bool outline = true) {
    TFontFace face;
    face.names = std::move(names);
    face.japanese = japanese;
    face.fixedPitch = fixed;
    face.outline = outline;
    face.file = "/f.ttf";
    return face;
}

// The order matters: unsorted listings must keep it, and one test refers to a face by its index.
// The two spellings of alpha differ in pitch, so which of them is listed depends on the
// fixed-pitch filter.
TFakeFontCatalog Catalog() {
    TFakeFontCatalog catalog;
    catalog.faces = {
        Face({"Zeta Mono"}, true, true),
        Face({"明朝体", "Mincho"}, true, false),
        Face({"@明朝体"}, true, false),
        Face({"Latin Only"}, false, false),
        Face({"Bitmap JP"}, true, true, false),
        Face({"alpha"}, true, false),
        Face({"ALPHA"}, true, true),
    };
    return catalog;
}

Names Cp932(const Names& utf8) {
    Names out;
    for (const std::string& s : utf8)
        out.push_back(Utf8ToCp932(s));
    return out;
}

TEST(Fonts, ListsJapaneseOutlineFaces) {
    TFakeFontCatalog catalog = Catalog();
    struct {
        bool sorted, vertical, fixed;
        Names expected;
    } cases[] = {
        {false, false, false, {"Zeta Mono", "明朝体", "alpha", "ALPHA"}},
        {false, true, false, {"Zeta Mono", "明朝体", "@明朝体", "alpha", "ALPHA"}},
        {true,
         true,
         false,
         {"@明朝体", "alpha", "Zeta Mono", "明朝体"}},  // ignoring case; duplicates dropped
        {true, false, true, {"ALPHA", "Zeta Mono"}},
    };
    for (const auto& c : cases) {
        // The old entry must be gone afterwards, as a listing replaces what the vector held. With
        // sorted and fixed set, "alpha" is filtered out for its pitch, so "ALPHA" survives as no
        // duplicate.
        Names list{"old"};
        ListJapaneseFonts(catalog, list, c.sorted, c.vertical, c.fixed);
        EXPECT_EQ(list, Cp932(c.expected)) << c.sorted << c.vertical << c.fixed;
    }
}

TEST(Fonts, FaceNamesAreCutAtACharacterBoundary) {
    // 20 double-byte characters are 40 bytes: 15 of them fit in 31.
    std::string longName;
    for (int i = 0; i < 20; ++i)
        longName += "あ";
    std::string fitting;
    for (int i = 0; i < 15; ++i)
        fitting += "あ";
    // A 16th character would need bytes 31 and 32, so the cut falls at 30 bytes and not in the
    // middle of a character. Single-byte text uses all 31.
    EXPECT_EQ(FaceNameToCp932(longName), Utf8ToCp932(fitting));
    EXPECT_EQ(FaceNameToCp932(std::string(40, 'x')), std::string(31, 'x'));

    TFakeFontCatalog catalog;
    catalog.faces = {Face({longName}, true, false)};
    TLogFont font;
    // The lookup is given the shortened name, so a face with an overlong name can still be found
    // by the name a listing shows.
    GetTrueTypeLogFont(catalog, Utf8ToCp932(fitting), font);
    EXPECT_EQ(std::string(font.FaceName), Utf8ToCp932(fitting));
}

TEST(Fonts, LogFontOfAnExactFaceName) {
    TFakeFontCatalog catalog = Catalog();
    TLogFont font;
    // The 0x55 fill exposes any field that the call leaves unwritten.
    std::memset(&font, 0x55, sizeof font);
    GetTrueTypeLogFont(catalog, "Mincho", font);  // any name of the family
    EXPECT_EQ(std::string(font.FaceName), "Mincho");
    EXPECT_EQ(font.CharSet, kShiftJisCharSet);
    EXPECT_EQ(font.PitchAndFamily & 3, 2);  // variable pitch
    EXPECT_EQ(font.Weight, 400);
    EXPECT_EQ(font.Height, 0);
    // The pointer refers to the catalog's own entry, not to a copy, so it is good only while the
    // faces stay in place.
    EXPECT_EQ(FindTrueTypeFace(catalog, "Mincho"), &catalog.faces[1]);

    GetTrueTypeLogFont(catalog, "Latin Only", font);
    EXPECT_EQ(font.CharSet, 0);
    GetTrueTypeLogFont(catalog, "Zeta Mono", font);
    EXPECT_EQ(font.PitchAndFamily & 3, 1);

    const TLogFont zero{};
    // Matching is exact: a different case, a bitmap face or the mere start of a name finds
    // nothing, and the whole struct is then zeroed.
    for (const char* missing : {"mincho", "Bitmap JP", "Zeta", ""}) {
        std::memset(&font, 0x55, sizeof font);
        GetTrueTypeLogFont(catalog, missing, font);
        EXPECT_EQ(std::memcmp(&font, &zero, sizeof font), 0) << missing;
    }
}

// Needs fonts-ipafont-gothic and fonts-ipafont-mincho (scripts/packages.txt).
TEST(Fonts, FontconfigCatalogHasTheFacesProjectsName) {
    TFontconfigCatalog catalog;
    Names all, fixed;
    ListJapaneseFonts(catalog, all, true, false, false);
    ListJapaneseFonts(catalog, fixed, true, false, true);
    for (const char* face : {"ＭＳ ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝", "ＭＳ Ｐ明朝", "IPAゴシック"})
        EXPECT_EQ(std::count(all.begin(), all.end(), Utf8ToCp932(face)), 1) << face;
    // The proportional face is in the full list but must be missing from the fixed-pitch one.
    EXPECT_EQ(std::count(fixed.begin(), fixed.end(), Utf8ToCp932("ＭＳ ゴシック")), 1);
    EXPECT_EQ(std::count(fixed.begin(), fixed.end(), Utf8ToCp932("ＭＳ Ｐゴシック")), 0);

    TLogFont font;
    GetTrueTypeLogFont(catalog, Utf8ToCp932("ＭＳ 明朝"), font);
    EXPECT_EQ(std::string(font.FaceName), Utf8ToCp932("ＭＳ 明朝"));
    EXPECT_EQ(font.CharSet, kShiftJisCharSet);
    const TFontFace* gothic = FindTrueTypeFace(catalog, "IPAGothic");
    ASSERT_NE(gothic, nullptr);
    EXPECT_TRUE(gothic->fixedPitch);
    EXPECT_FALSE(gothic->file.empty());
}

}  // namespace
}  // namespace kavo::platform
