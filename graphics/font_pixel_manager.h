#pragma once
// TFontPixelManager: the glyph cache. Characters are rendered once per (code, face, height, style,
// quality) into TFontPixel coverage images and kept, at most 256 of them, most recently used first; a
// lookup searches one of 256 buckets chosen by the low byte of the code. The system font is made again
// only when face, height or style change between renderings.
#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "graphics/font_pixel.h"
#include "platform/font_rasterizer.h"

namespace kavo {

class TFontPixelManager {
public:
    static constexpr size_t kCapacity = 256;
    static constexpr int32_t kMaxQuality = 3;

    // Without a rasteriser the system one is taken on first use.
    explicit TFontPixelManager(platform::IFontRasterizer* rasterizer = nullptr);
    ~TFontPixelManager();
    TFontPixelManager(const TFontPixelManager&) = delete;
    TFontPixelManager& operator=(const TFontPixelManager&) = delete;

    // The cached glyph or a newly rendered one, under the current quality. It stays the cache's and
    // may be freed by the next call. The height is bounded to platform::kMaxFontHeight first. Raises
    // EKavoError "Error:GetOutlineTextMetrics" when the font gives no metrics (the glyph then stays
    // cached unrendered).
    TFontPixel& GetGlyph(uint16_t code, std::string_view face, int32_t height, uint8_t style);
    TFontPixel* FindGlyph(uint16_t code, std::string_view face, int32_t height, uint8_t style,
                          int32_t quality) const;
    size_t GetCount() const { return recent_.size(); }

    // The rendering quality index 0..3: monochrome, 2-, 4- and 8-bit grey. Callers set it before they
    // ask for glyphs; once a grey format failed it stays 0.
    int32_t GetQuality() const { return quality_; }
    void SetQuality(int32_t quality);

    // Ascent of the font of the last rendering.
    int32_t GetAscent() const { return metrics_.Ascent; }

    platform::IFontRasterizer& Rasterizer();
    // Drops every glyph and font and renders with another rasteriser from now on (nil: the system one).
    void SetRasterizer(platform::IFontRasterizer* rasterizer);

    // The logical font of a face at a height and style; a face the system does not have is replaced
    // by "ＭＳ ゴシック".
    platform::TLogFont MakeLogFont(std::string_view face, int32_t height, uint8_t style);
    // The character's ABC widths in that font, zero when the font cannot tell. The probe font is made
    // again only when face, height or style change.
    platform::TAbcWidths GetAbcWidths(uint16_t code, std::string_view face, int32_t height, uint8_t style);

private:
    using TRecentList = std::list<std::unique_ptr<TFontPixel>>;

    void SelectFont(std::string_view face, int32_t height, uint8_t style);
    void Render(TFontPixel& glyph);
    void Evict();

    platform::IFontRasterizer* rasterizer_;
    // A bucket's entry holds the code and the glyph beside the glyph's place in the list: a lookup
    // compares codes without reaching into the glyphs of other codes.
    struct TEntry {
        uint16_t code;
        TFontPixel* glyph;
        TRecentList::iterator at;
    };
    std::array<std::vector<TEntry>, 256> buckets_;
    TRecentList recent_;
    int32_t quality_ = kMaxQuality;
    bool greyFailed_ = false;

    std::unique_ptr<platform::IFont> font_;
    bool fontSelected_ = false;
    std::string lastFace_;
    int32_t lastHeight_ = 0;
    uint8_t lastStyle_ = 0;
    platform::TOutlineTextMetrics metrics_;

    std::unique_ptr<platform::IFont> probe_;
    bool probeSelected_ = false;
    std::string probeFace_;
    int32_t probeHeight_ = 0;
    uint8_t probeStyle_ = 0;

    std::unordered_map<std::string, platform::TLogFont> logFonts_;
};

// The one glyph cache of the process.
TFontPixelManager& FontPixelMan();

// Face names in CP932: "ＭＳ ゴシック", which stands in for a face the system lacks, and
// "ＭＳ Ｐゴシック", the captions' default.
const std::string& GothicFace();
const std::string& PGothicFace();

}  // namespace kavo
