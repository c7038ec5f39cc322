#pragma once
// The installed outline fonts, as the player's font lists and the glyph cache see them.
//
// The catalog speaks UTF-8 like the system; the lists and the logical-font record it feeds carry
// CP932 face names of at most 31 bytes, as the player stores them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kavo::platform {

// The system's 60-byte logical-font record with an ANSI face name.
struct TLogFont {
    int32_t Height;
    int32_t Width;
    int32_t Escapement;
    int32_t Orientation;
    int32_t Weight;
    uint8_t Italic;
    uint8_t Underline;
    uint8_t StrikeOut;
    uint8_t CharSet;
    uint8_t OutPrecision;
    uint8_t ClipPrecision;
    uint8_t Quality;
    uint8_t PitchAndFamily;
    char FaceName[32];
};
static_assert(sizeof(TLogFont) == 60, "the record's size is fixed");

inline constexpr uint8_t kShiftJisCharSet = 128;
inline constexpr int kMaxFaceNameBytes = 31;

// One font family.
struct TFontFace {
    std::vector<std::string> names;  // UTF-8; the first one is listed, every one is found
    bool outline = true;             // TrueType or OpenType outlines
    bool japanese = false;           // covers the Shift-JIS character set
    bool fixedPitch = false;
    std::string file;  // the regular style's font file and face index, for the rasteriser
    int index = 0;
};

class IFontCatalog {
public:
    virtual ~IFontCatalog() = default;
    // Every family once, in a fixed order.
    virtual const std::vector<TFontFace>& Faces() = 0;
};

// The families fontconfig knows, each listed under its Japanese name when it has one. The Japanese
// faces that projects name ("ＭＳ ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝", "ＭＳ Ｐ明朝") are added as
// faces of their own for IPAGothic, IPAPGothic, IPAMincho and IPAPMincho when those are installed.
class TFontconfigCatalog : public IFontCatalog {
public:
    const std::vector<TFontFace>& Faces() override;

private:
    bool loaded_ = false;
    std::vector<TFontFace> faces_;
};

// The fontconfig catalog of this process, loaded on first use.
IFontCatalog& SystemFontCatalog();

// Replaces list with the CP932 names of the outline faces of the Shift-JIS character set. Faces
// beginning with "@" (vertical writing) only with keepVertical, only fixed-pitch faces with
// fixedPitchOnly; sorted ignoring case without duplicates when asked.
void ListJapaneseFonts(IFontCatalog& catalog, std::vector<std::string>& list, bool sorted, bool keepVertical,
                       bool fixedPitchOnly);

// The first outline face with a name equal to face (CP932, exact comparison), or nullptr.
const TFontFace* FindTrueTypeFace(IFontCatalog& catalog, std::string_view face);

// Zeroes font and fills it from that face; all zero when there is none.
void GetTrueTypeLogFont(IFontCatalog& catalog, std::string_view face, TLogFont& font);

// A face name in CP932, cut at a character boundary to kMaxFaceNameBytes.
std::string FaceNameToCp932(std::string_view utf8Name);

}  // namespace kavo::platform
