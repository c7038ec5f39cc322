// The rasteriser over FreeType. Faces are opened once per font file and shared; each font has a size
// object of its own on its face, activated before every use.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/font_rasterizer.h"
#include "platform/text_encoding.h"

namespace kavo::platform {
namespace {

constexpr int32_t kBoldWeight = 600;  // weights from here on are drawn bold
// Synthesised italics lean by about 12 degrees, as a 16.16 shear.
constexpr FT_Fixed kItalicShear = 0x3666;

// The bytes 0xA1-0xDF between the two ranges are half-width katakana, complete characters of one
// byte, so they must not swallow the byte after them.
bool IsSjisLeadByte(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The first code point of a UTF-8 text, 0 when there is none.
char32_t FirstCodePoint(const std::string& s) {
    if (s.empty()) return 0;
    const auto b0 = static_cast<uint8_t>(s[0]);
    // The first byte tells how many continuation bytes follow; -1 marks a continuation byte, which
    // cannot start a character. A text shorter than promised gives 0, so the loop below stays
    // inside the string.
    int extra = b0 < 0x80 ? 0 : b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
    if (extra < 0 || s.size() < static_cast<size_t>(extra) + 1) return 0;
    // The shifted mask keeps the payload bits of the first byte. For 0xE3 0x81 0x82 extra is 2 and
    // c starts as 3, then becomes 0xC1 and finally 0x3042.
    char32_t c = extra == 0 ? b0 : b0 & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i)
        c = (c << 6) | (static_cast<uint8_t>(s[static_cast<size_t>(i)]) & 0x3F);
    return c;
}

// Owns the FreeType library and the faces opened from it, and caches code conversions. The
// rasteriser and its fonts share it by shared_ptr, so a font that outlives the rasteriser still
// has its face open.
struct TFreeTypeLibrary {
    FT_Library library = nullptr;
    std::map<std::pair<std::string, int>, FT_Face> faces;
    std::unordered_map<uint16_t, char32_t> unicode;

    TFreeTypeLibrary() {
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
    }
    ~TFreeTypeLibrary() {
        // Faces are closed before the library, because FT_Done_FreeType releases the faces that
        // remain and their handles would be dead afterwards.
        for (auto& [key, face] : faces)
            if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
    TFreeTypeLibrary(const TFreeTypeLibrary&) = delete;
    TFreeTypeLibrary& operator=(const TFreeTypeLibrary&) = delete;

    // Nil when the file cannot be read; the failure is remembered.
    FT_Face OpenFace(const std::string& file, int index) {
        // The null entry goes in first, so a file that failed is found on the next call and not
        // opened again. Without a library the entry stays null.
        auto [it, added] = faces.try_emplace({file, index}, nullptr);
        if (added && library && FT_New_Face(library, file.c_str(), index, &it->second) != 0)
            it->second = nullptr;
        return it->second;
    }

    // Through CP932; 0 for a code that names no character.
    char32_t ToUnicode(uint16_t code) {
        auto it = unicode.find(code);
        if (it != unicode.end()) return it->second;
        std::string bytes;
        // Codes above 0xFF become two bytes, lead byte first: 0x82A0 gives 0x82 0xA0, which CP932
        // maps to U+3042.
        if (code > 0xFF) bytes += static_cast<char>(code >> 8);
        bytes += static_cast<char>(code & 0xFF);
        const std::string utf8 = Cp932ToUtf8(bytes);
        char32_t c = FirstCodePoint(utf8);
        // The converter writes '?' for what it cannot convert.
        if (c == U'?' && bytes != "?") c = 0;
        unicode.emplace(code, c);
        return c;
    }
};

struct TCharMetrics {
    bool blank = true;
    int32_t advance = 0;
    int32_t left = 0;   // the black box, grid-fitted
    int32_t width = 0;  // 0 for a blank
};

// code and format are the key the bitmap was made for; they and the rest count only while valid is
// set.
struct TRenderedGlyph {
    bool valid = false;
    uint16_t code = 0;
    TGlyphFormat format = TGlyphFormat::Mono;
    TGlyphMetrics metrics;
    std::vector<uint8_t> bits;
};

int32_t RoundToInt(double v) {
    return static_cast<int32_t>(std::lround(v));
}

// One size and style on a shared face. The constructor fixes the text metrics; LoadOutline then
// supplies the glyph both to Measure, for widths, and to Render, for bitmaps. If the size cannot
// be set up, sized_ stays false: metrics and ABC widths return false, outlines -1, and text widths
// are 0.
class TFreeTypeFont : public IFont {
public:
    TFreeTypeFont(std::shared_ptr<TFreeTypeLibrary> library, FT_Face face, const TLogFont& font)
        : library_(std::move(library)), face_(face) {
        bold_ = font.Weight >= kBoldWeight;
        italic_ = font.Italic != 0;
        if (FT_New_Size(face_, &size_) != 0) {
            size_ = nullptr;
            return;
        }
        // FT_Set_Char_Size changes the face's active size, so the new object must be active before
        // that call; otherwise it would resize another font on the same face.
        FT_Activate_Size(size_);
        const double upem = face_->units_per_EM > 0 ? face_->units_per_EM : 2048;
        double winAscent = face_->ascender, winDescent = -face_->descender;
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
        // FreeType marks a missing OS/2 table with version 0xFFFF. The Windows ascent and descent
        // are preferred, as they define the cell that a positive height measures.
        if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
            winAscent = os2->usWinAscent;
            winDescent = os2->usWinDescent;
        }
        // Keeps the divisions below from dividing by zero when the face states no usable ascent
        // and descent.
        if (winAscent + winDescent <= 0) {
            winAscent = upem * 0.88;
            winDescent = upem * 0.12;
        }
        int32_t height = BoundFontHeight(font.Height);
        if (height == 0) height = kDefaultCellHeight;
        double ppem;
        // With an em of 1000 units, ascent 1000 and descent 250, height 20 gives ppem 20 * 1000 /
        // 1250 = 16, ascent 16 and descent 4. Height -16 sets ppem to 16 directly and reaches the
        // same ascent and descent.
        if (height > 0) {
            ppem = height * upem / (winAscent + winDescent);
            metrics_.Ascent = RoundToInt(winAscent * height / (winAscent + winDescent));
            // The remainder, not a rounding of its own, so that ascent and descent add up to
            // exactly the height asked for.
            metrics_.Descent = height - metrics_.Ascent;
        } else {
            ppem = -height;
            metrics_.Ascent = RoundToInt(winAscent * ppem / upem);
            metrics_.Descent = RoundToInt(winDescent * ppem / upem);
        }
        metrics_.Height = metrics_.Ascent + metrics_.Descent;
        metrics_.EmSquare = std::max(1, RoundToInt(ppem));
        const double scale = ppem / upem;
        double underlineSize = upem / 20, underlinePosition = -upem / 10;
        double strikeSize = upem / 20, strikePosition = upem / 4;
        if (const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face_, FT_SFNT_POST))) {
            if (post->underlineThickness > 0) underlineSize = post->underlineThickness;
            underlinePosition = post->underlinePosition;
        }
        if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
            strikeSize = os2->yStrikeoutSize;
            strikePosition = os2->yStrikeoutPosition;
        }
        // At least one pixel, or a thin line would vanish at small sizes: 50 units of a 1000-unit
        // em at ppem 8 are 0.4 pixels.
        metrics_.UnderscoreSize = std::max(1, RoundToInt(underlineSize * scale));
        metrics_.UnderscorePosition = RoundToInt(underlinePosition * scale);
        metrics_.StrikeoutSize = std::max(1, RoundToInt(strikeSize * scale));
        metrics_.StrikeoutPosition = RoundToInt(strikePosition * scale);
        // A synthesised bold grows each glyph by a pixel at small sizes, a little more at large ones.
        boldStrength_ = bold_ ? std::max<FT_Pos>(64, static_cast<FT_Pos>(ppem * 64 / 24)) : 0;
        // The strength is in 1/64 pixel: ppem 12 is held at the minimum of 64, one pixel, and ppem
        // 48 gives 128, two pixels. Advance() adds it so that widened glyphs keep their spacing.
        boldExtra_ = static_cast<int32_t>((boldStrength_ + 32) >> 6);
        // At 72 dpi a point is a pixel, so ppem is passed as it is, with its fraction, while
        // EmSquare reports it rounded.
        sized_ = FT_Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(std::lround(ppem * 64)), 72, 72) == 0;
    }

    ~TFreeTypeFont() override {
        // Runs while library_ is still held, so the face that owns the size is still open.
        if (size_) FT_Done_Size(size_);
    }

    bool GetOutlineTextMetrics(TOutlineTextMetrics& metrics) override {
        if (!sized_) return false;
        metrics = metrics_;
        return true;
    }

    int64_t GetGlyphOutline(uint16_t code, TGlyphFormat format, TGlyphMetrics& metrics, uint8_t* buffer,
                            size_t bufferSize) override {
        if (!Render(code, format)) return -1;
        metrics = rendered_.metrics;
        if (!buffer) return static_cast<int64_t>(rendered_.bits.size());
        const size_t n = std::min(bufferSize, rendered_.bits.size());
        std::copy_n(rendered_.bits.begin(), n, buffer);
        return static_cast<int64_t>(n);
    }

    bool GetCharAbcWidths(uint16_t code, TAbcWidths& widths) override {
        const TCharMetrics* m = Measure(code);
        if (!m) return false;
        widths.A = m->blank ? 0 : m->left;
        widths.B = m->blank ? 0 : m->width;
        // The three widths add up to the advance. With advance 10, left -1 and width 12, C is -1:
        // the glyph reaches into the next cell. A blank's whole advance lands in C.
        widths.C = m->advance - widths.A - widths.B;
        return true;
    }

    int32_t GetTextWidth(std::string_view text) override {
        int64_t width = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            uint16_t code = static_cast<uint8_t>(text[i]);
            // A lead byte takes the next byte as its trail byte without checking its range; at the
            // very end of the text it is measured alone.
            if (IsSjisLeadByte(static_cast<uint8_t>(code)) && i + 1 < text.size())
                code = static_cast<uint16_t>(code << 8 | static_cast<uint8_t>(text[++i]));
            if (const TCharMetrics* m = Measure(code)) width += m->advance;
        }
        return static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX));
    }

private:
    // Loads the outline of code with the size active and the synthesised styles applied.
    bool LoadOutline(uint16_t code, FT_Int32 target) {
        if (!sized_ || FT_Activate_Size(size_) != 0) return false;
        // Index 0, for a character the font lacks, is no error here: the font's missing-glyph
        // shape is loaded and measured like any other.
        const FT_UInt index = FT_Get_Char_Index(face_, library_->ToUnicode(code));
        // Embedded bitmaps are refused because the emboldening and the shear below work on
        // outlines.
        if (FT_Load_Glyph(face_, index, FT_LOAD_NO_BITMAP | target) != 0) return false;
        FT_GlyphSlot slot = face_->glyph;
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
        if (boldStrength_ > 0) FT_Outline_EmboldenXY(&slot->outline, boldStrength_, 0);
        if (italic_) {
            // x becomes x + 0.2125 * y: points on the baseline stay put, and a point 20 pixels
            // above it moves about 4 pixels to the right.
            FT_Matrix shear{0x10000, kItalicShear, 0, 0x10000};
            FT_Outline_Transform(&slot->outline, &shear);
        }
        return true;
    }

    // Reads the shared glyph slot, so it is valid only right after LoadOutline, before another
    // glyph is loaded on the face.
    int32_t Advance() const { return static_cast<int32_t>((face_->glyph->advance.x + 32) >> 6) + boldExtra_; }

    // Results are cached per code, failures are not. The returned pointer survives later
    // insertions, since unordered_map does not move its elements when it grows.
    const TCharMetrics* Measure(uint16_t code) {
        auto it = measured_.find(code);
        if (it != measured_.end()) return &it->second;
        if (!LoadOutline(code, FT_LOAD_TARGET_NORMAL)) return nullptr;
        TCharMetrics m;
        m.advance = Advance();
        const FT_Outline& outline = face_->glyph->outline;
        if (outline.n_points > 0) {
            FT_BBox box;
            FT_Outline_Get_CBox(&outline, &box);
            // Rounded outwards to whole pixels from 1/64 units: xMin -10 and xMax 500 give -1 and
            // 8, a box 9 pixels wide.
            const FT_Pos left = box.xMin >> 6, right = (box.xMax + 63) >> 6;
            if (right > left) {
                m.blank = false;
                m.left = static_cast<int32_t>(left);
                m.width = static_cast<int32_t>(right - left);
            }
        }
        return &measured_.emplace(code, m).first->second;
    }

    bool Render(uint16_t code, TGlyphFormat format) {
        if (rendered_.valid && rendered_.code == code && rendered_.format == format) return true;
        // Cleared before metrics and bits are overwritten, so that a failure halfway cannot leave
        // a mixture that passes for the cached glyph.
        rendered_.valid = false;
        const bool mono = format == TGlyphFormat::Mono;
        if (!LoadOutline(code, mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL)) return false;
        FT_GlyphSlot slot = face_->glyph;
        TGlyphMetrics& metrics = rendered_.metrics;
        metrics = {};
        metrics.CellIncX = Advance();
        rendered_.bits.clear();
        bool blank = slot->outline.n_points == 0;
        if (!blank) {
            if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return false;
            // An outline with points can still cover no pixel; it then counts as a blank as well.
            blank = slot->bitmap.width == 0 || slot->bitmap.rows == 0;
        }
        if (blank) {
            metrics.BlackBoxX = metrics.BlackBoxY = 1;
        } else {
            const FT_Bitmap& bitmap = slot->bitmap;
            const auto width = static_cast<int32_t>(bitmap.width);
            const auto rows = static_cast<int32_t>(bitmap.rows);
            metrics.BlackBoxX = width;
            metrics.BlackBoxY = rows;
            metrics.OriginX = slot->bitmap_left;
            metrics.OriginY = slot->bitmap_top;
            const auto rowBytes = static_cast<size_t>(GlyphRowBytes(format, width));
            rendered_.bits.assign(rowBytes * static_cast<size_t>(rows), 0);
            const size_t pitch = static_cast<size_t>(std::abs(bitmap.pitch));
            const int32_t maxLevel = GlyphMaxLevel(format);
            for (int32_t y = 0; y < rows; ++y) {
                // With a negative pitch the rows are stored from the bottom up, so the row is
                // counted from the other end to keep the output running from the top down.
                const uint8_t* src =
                    bitmap.buffer + (bitmap.pitch >= 0 ? static_cast<size_t>(y) * pitch
                                                       : static_cast<size_t>(rows - 1 - y) * pitch);
                uint8_t* dst = rendered_.bits.data() + static_cast<size_t>(y) * rowBytes;
                if (mono) {
                    // FreeType's monochrome rows also begin with the most significant bit, so the
                    // bytes are copied unchanged. Only the padding can differ; what is not copied
                    // stays 0.
                    std::copy_n(src, std::min(pitch, rowBytes), dst);
                } else {
                    // Scales coverage 0-255 to the format's levels with rounding: at 16 levels,
                    // 128 gives (2048 + 127) / 255 = 8 and 255 gives 16.
                    for (int32_t x = 0; x < width; ++x)
                        dst[x] = static_cast<uint8_t>((src[x] * maxLevel + 127) / 255);
                }
            }
        }
        rendered_.code = code;
        rendered_.format = format;
        rendered_.valid = true;
        return true;
    }

    std::shared_ptr<TFreeTypeLibrary> library_;
    FT_Face face_;
    FT_Size size_ = nullptr;
    bool sized_ = false;
    bool bold_ = false;
    bool italic_ = false;
    FT_Pos boldStrength_ = 0;
    int32_t boldExtra_ = 0;
    TOutlineTextMetrics metrics_;
    std::unordered_map<uint16_t, TCharMetrics> measured_;
    // The last bitmap: the size is asked for before the bitmap is fetched.
    TRenderedGlyph rendered_;
};

// Turns logical-font records into fonts: Resolve picks a catalog face by name, the shared library
// opens its file, and the font takes height and style from the record. A face whose file cannot be
// opened gives null, without trying another.
class TFreeTypeRasterizer : public IFontRasterizer {
public:
    explicit TFreeTypeRasterizer(IFontCatalog& catalog)
        : catalog_(catalog), library_(std::make_shared<TFreeTypeLibrary>()) {}

    IFontCatalog& Catalog() override { return catalog_; }

    std::unique_ptr<IFont> CreateFont(const TLogFont& font) override {
        // The name may fill all 32 bytes without a terminator, so the search for its end is
        // bounded by the field.
        const std::string name(font.FaceName, strnlen(font.FaceName, sizeof font.FaceName));
        const TFontFace* face = Resolve(name);
        if (!face) return nullptr;
        FT_Face ftFace = library_->OpenFace(face->file, face->index);
        if (!ftFace) return nullptr;
        return std::make_unique<TFreeTypeFont>(library_, ftFace, font);
    }

private:
    // The face of a name, else the default face, else the first Japanese face, else any face.
    const TFontFace* Resolve(const std::string& name) {
        // Holds pointers into the catalog's vector, so Faces() must not change once a name has
        // been resolved. A name with no face at all is remembered as null.
        auto it = resolved_.find(name);
        if (it != resolved_.end()) return it->second;
        const TFontFace* face = name.empty() ? nullptr : FindTrueTypeFace(catalog_, name);
        if (!face) {
            static const std::string kDefaultFace = Utf8ToCp932("ＭＳ ゴシック");
            face = FindTrueTypeFace(catalog_, kDefaultFace);
        }
        for (int pass = 0; !face && pass < 2; ++pass)
            for (const TFontFace& candidate : catalog_.Faces())
                if (candidate.outline && !candidate.file.empty() && (pass == 1 || candidate.japanese)) {
                    face = &candidate;
                    break;
                }
        resolved_.emplace(name, face);
        return face;
    }

    IFontCatalog& catalog_;
    std::shared_ptr<TFreeTypeLibrary> library_;
    std::unordered_map<std::string, const TFontFace*> resolved_;
};

}  // namespace

std::unique_ptr<IFontRasterizer> CreateFreeTypeRasterizer(IFontCatalog& catalog) {
    return std::make_unique<TFreeTypeRasterizer>(catalog);
}

IFontRasterizer& SystemFontRasterizer() {
    // The catalog's static object is completed during this initialisation, so at exit it is
    // destroyed after the rasteriser that refers to it.
    static const std::unique_ptr<IFontRasterizer> rasterizer = CreateFreeTypeRasterizer(SystemFontCatalog());
    return *rasterizer;
}

}  // namespace kavo::platform
