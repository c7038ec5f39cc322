/*
 * Finds a glyph in the cache or renders it there. GetGlyph searches the bucket of the code's low
 * byte; on a miss it enters an unrendered glyph, drops the oldest one when over capacity, then
 * calls SelectFont and Render. That order matters, as Render reads the font and metrics SelectFont
 * left in font_ and metrics_. GetAbcWidths measures through a probe font of its own, so a
 * measurement between two renderings does not disturb the selected font. Both fonts are made from
 * MakeLogFont.
 */
#include "graphics/font_pixel_manager.h"

#include <algorithm>
#include <cstring>

#include "files/error.h"
#include "files/trace_hook.h"
#include "platform/text_encoding.h"

namespace kavo {
namespace {

using platform::TGlyphFormat;

// Raw level -> coverage of each quality; the tables bind whatever produces the raw levels.
constexpr uint8_t kGray2Levels[] = {0, 79, 127, 207, 255};
constexpr uint8_t kGray4Levels[] = {0,   43,  55,  67,  79,  91,  103, 115, 159,
                                    171, 183, 195, 207, 219, 231, 243, 255};
constexpr uint8_t kGray8Levels[] = {0,   18,  21,  24,  27,  30,  33,  36,  55,  58,  61,  64,  67,
                                    70,  73,  76,  79,  82,  85,  88,  91,  94,  97,  100, 119, 122,
                                    125, 128, 131, 134, 137, 140, 143, 146, 149, 152, 155, 158, 161,
                                    164, 183, 186, 189, 192, 195, 198, 201, 204, 207, 210, 213, 216,
                                    219, 222, 225, 228, 231, 234, 237, 240, 243, 246, 249, 252, 255};
static_assert(std::size(kGray2Levels) == 5 && std::size(kGray4Levels) == 17 && std::size(kGray8Levels) == 65);

// Whole byte range: a level above the format's top (never sent by a sound rasteriser) is full coverage.
struct TLevelTable {
    uint8_t map[256];
};

template <size_t N>
constexpr TLevelTable MakeLevelTable(const uint8_t (&levels)[N]) {
    TLevelTable table{};
    for (size_t i = 0; i < 256; ++i)
        table.map[i] = i < N ? levels[i] : 255;
    return table;
}

// Indexed by the TGlyphFormat value, which is also the quality index, so the order must match.
// Slot 0 is a filler: Render takes the monochrome format from bits and does not read its map.
constexpr TLevelTable kLevelTables[] = {MakeLevelTable(kGray2Levels), MakeLevelTable(kGray2Levels),
                                        MakeLevelTable(kGray4Levels), MakeLevelTable(kGray8Levels)};

constexpr int32_t kNormalWeight = 400;
constexpr int32_t kBoldWeight = 700;

// Bitmaps larger than this are no glyph a bounded font height can have.
constexpr int64_t kMaxGlyphBytes = int64_t{64} << 20;

}  // namespace

TFontPixelManager::TFontPixelManager(platform::IFontRasterizer* rasterizer) : rasterizer_(rasterizer) {}

TFontPixelManager::~TFontPixelManager() = default;

// Taking the system rasteriser this late lets a manager be constructed without touching it.
platform::IFontRasterizer& TFontPixelManager::Rasterizer() {
    if (!rasterizer_) rasterizer_ = &platform::SystemFontRasterizer();
    return *rasterizer_;
}

// Buckets are emptied before the list because their entries point into it. The logical fonts go
// too, since they came from the old rasteriser's catalogue. The new rasteriser is not owned and
// must outlive its use here.
void TFontPixelManager::SetRasterizer(platform::IFontRasterizer* rasterizer) {
    for (auto& bucket : buckets_)
        bucket.clear();
    recent_.clear();
    font_.reset();
    probe_.reset();
    fontSelected_ = probeSelected_ = false;
    metrics_ = {};
    logFonts_.clear();
    quality_ = kMaxQuality;
    greyFailed_ = false;
    rasterizer_ = rasterizer;
}

// Out-of-range values are clamped, so 7 becomes 3. Quality is part of the cache key: glyphs of
// another quality stay cached and are found again when it returns.
void TFontPixelManager::SetQuality(int32_t quality) {
    quality_ = greyFailed_ ? 0 : std::clamp(quality, 0, kMaxQuality);
}

// Codes 0x0041 and 0x8141 share bucket 0x41, hence the full code comparison. Unlike GetGlyph, this
// neither bounds the height nor moves the glyph to the front.
TFontPixel* TFontPixelManager::FindGlyph(uint16_t code, std::string_view face, int32_t height, uint8_t style,
                                         int32_t quality) const {
    for (const TEntry& entry : buckets_[code & 0xFF]) {
        TFontPixel& glyph = *entry.glyph;
        if (entry.code == code && glyph.GetFontHeight() == height && glyph.GetStyle() == style &&
            glyph.GetQuality() == quality && glyph.GetFace() == face)
            return &glyph;
    }
    return nullptr;
}

TFontPixel& TFontPixelManager::GetGlyph(uint16_t code, std::string_view face, int32_t height, uint8_t style) {
    // Bounding comes before the search, so that all heights above the limit share one cached
    // glyph.
    height = platform::BoundFontHeight(height);
    std::vector<TEntry>& bucket = buckets_[code & 0xFF];
    for (const TEntry& entry : bucket) {
        TFontPixel& glyph = *entry.glyph;
        if (entry.code == code && glyph.GetFontHeight() == height && glyph.GetStyle() == style &&
            glyph.GetQuality() == quality_ && glyph.GetFace() == face) {
            // Splicing relinks the node without invalidating iterators, so the position stored in
            // the bucket entry stays right.
            recent_.splice(recent_.begin(), recent_, entry.at);
            return glyph;
        }
    }
    recent_.push_front(std::make_unique<TFontPixel>(*this, code, std::string(face), height, style, quality_));
    TFontPixel& glyph = *recent_.front();
    bucket.push_back({code, &glyph, recent_.begin()});
    // The new glyph is already at the front and the list holds 257 here, so the one evicted is
    // another.
    if (recent_.size() > kCapacity) Evict();
    SelectFont(face, height, style);
    Render(glyph);
    return glyph;
}

void TFontPixelManager::Evict() {
    const TRecentList::iterator last = std::prev(recent_.end());
    std::vector<TEntry>& bucket = buckets_[(*last)->GetCode() & 0xFF];
    // The entry must go first: it is found by its list iterator, which erasing the node would
    // invalidate. Each listed glyph has one entry, so the search succeeds.
    bucket.erase(std::find_if(bucket.begin(), bucket.end(), [&](const TEntry& e) { return e.at == last; }));
    recent_.erase(last);
}

platform::TLogFont TFontPixelManager::MakeLogFont(std::string_view face, int32_t height, uint8_t style) {
    auto it = logFonts_.find(std::string(face));
    if (it == logFonts_.end()) {
        platform::TLogFont font;
        platform::IFontCatalog& catalog = Rasterizer().Catalog();
        platform::GetTrueTypeLogFont(catalog, face, font);
        // A catalogue answer under another name counts as a missing face. The length is limited by
        // strnlen because the name may fill its array without a terminator.
        if (std::string_view(font.FaceName, strnlen(font.FaceName, sizeof font.FaceName)) != face)
            platform::GetTrueTypeLogFont(catalog, GothicFace(), font);
        // Stored under the requested name even when the fallback was taken, so the catalogue is
        // asked once per face. Height and style are set on a copy below.
        it = logFonts_.emplace(std::string(face), font).first;
    }
    platform::TLogFont font = it->second;
    font.Height = height;
    font.Width = 0;
    font.Weight = (style & kGlyphBold) ? kBoldWeight : kNormalWeight;
    font.Italic = (style & kGlyphItalic) ? 1 : 0;
    font.Underline = (style & kGlyphUnderline) ? 1 : 0;
    font.StrikeOut = (style & kGlyphStrikeOut) ? 1 : 0;
    return font;
}

void TFontPixelManager::SelectFont(std::string_view face, int32_t height, uint8_t style) {
    if (fontSelected_ && face == lastFace_ && height == lastHeight_ && style == lastStyle_) return;
    // Cleared until the new font has given its metrics, so that after a throw the next call tries
    // again.
    fontSelected_ = false;
    font_ = Rasterizer().CreateFont(MakeLogFont(face, height, style));
    if (!font_ || !font_->GetOutlineTextMetrics(metrics_)) {
        font_.reset();
        metrics_ = {};
        throw EKavoError("Error:GetOutlineTextMetrics");
    }
    lastFace_ = face;
    lastHeight_ = height;
    lastStyle_ = style;
    fontSelected_ = true;
}

platform::TAbcWidths TFontPixelManager::GetAbcWidths(uint16_t code, std::string_view face, int32_t height,
                                                     uint8_t style) {
    if (!probeSelected_ || face != probeFace_ || height != probeHeight_ || style != probeStyle_) {
        probe_ = Rasterizer().CreateFont(MakeLogFont(face, height, style));
        probeFace_ = face;
        probeHeight_ = height;
        probeStyle_ = style;
        // Set even when no font was made: the same request then returns zero widths without
        // another attempt.
        probeSelected_ = true;
    }
    platform::TAbcWidths widths;
    if (!probe_ || !probe_->GetCharAbcWidths(code, widths)) return {};
    return widths;
}

void TFontPixelManager::Render(TFontPixel& glyph) {
    const uint16_t code = glyph.GetCode();
    TGlyphFormat format = static_cast<TGlyphFormat>(quality_);
    platform::TGlyphMetrics gm;
    // A call without a buffer asks for the size and metrics: negative means failure, zero a
    // character without an outline bitmap.
    int64_t size = font_->GetGlyphOutline(code, format, gm, nullptr, 0);
    if (size < 0) {
        // One grey failure moves the whole manager to monochrome until SetRasterizer clears the
        // flag.
        greyFailed_ = true;
        quality_ = 0;
        format = TGlyphFormat::Mono;
        size = font_->GetGlyphOutline(code, format, gm, nullptr, 0);
        if (size < 0) return;
    }
    // Lines belong to blanks too: an underlined text has no gap at its spaces.
    const int32_t ascent = metrics_.Ascent;
    const uint8_t style = glyph.GetStyle();
    glyph.Underline = (style & kGlyphUnderline) ? metrics_.UnderscoreSize : 0;
    if (style & kGlyphStrikeOut) {
        glyph.StrikeTop = ascent - metrics_.StrikeoutPosition;
        glyph.StrikeSize = metrics_.StrikeoutSize;
    }
    if (size == 0) {
        std::string text;
        // Double-byte codes go lead byte first: 0x8140 becomes the bytes 0x81, 0x40.
        if (code > 0xFF) text += static_cast<char>(code >> 8);
        text += static_cast<char>(code & 0xFF);
        glyph.RightRest = std::max(font_->GetTextWidth(text), 0);
        return;
    }
    const int64_t width = gm.BlackBoxX;
    int64_t height = gm.BlackBoxY;
    if (width <= 0 || height <= 0 || size > kMaxGlyphBytes) return;
    const int64_t pitch = (width + 3) & ~int64_t{3};
    // Rows are padded to 4 bytes. A bitmap larger than its box raises the height: width 10 gives
    // pitch 12, so 144 bytes make 12 rows even if the box says 10.
    if (height * pitch < size) height = size / pitch;

    TDIBX& coverage = glyph.Coverage();
    coverage.SetSize(static_cast<int32_t>(width), static_cast<int32_t>(height), 8);
    coverage.Clear(0);
    std::vector<uint8_t> bits(static_cast<size_t>(size));
    platform::TGlyphMetrics fetched;
    const int64_t got = font_->GetGlyphOutline(code, format, fetched, bits.data(), bits.size());
    // A result shorter than the box needs gives the rows it holds; the rest stay empty.
    const int64_t available = std::clamp<int64_t>(got, 0, size);

    // Negative bearings become 0, as the cell has no room left of its edge. With ascent 14 and
    // OriginY 12 the box starts at row 2; with CellIncX 16, width 10 and OriginX 2, RightRest is
    // 4.
    glyph.OriginX = std::max(0, gm.OriginX);
    glyph.OriginY = static_cast<int32_t>(std::clamp<int64_t>(int64_t{ascent} - gm.OriginY, 0, INT32_MAX));
    glyph.RightRest =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{gm.CellIncX} - width - glyph.OriginX, 0, INT32_MAX));

    const int64_t rowBytes = platform::GlyphRowBytes(format, width);
    const int64_t rows = std::min(height, available / rowBytes);
    uint8_t* const origin = coverage.Lock(0, 0);
    if (!origin) return;
    const int64_t destPitch = coverage.GetPitch();
    const uint8_t* const map = kLevelTables[static_cast<int>(format)].map;
    for (int64_t y = 0; y < rows; ++y) {
        const uint8_t* src = bits.data() + y * rowBytes;
        uint8_t* dst = origin + y * destPitch;
        if (format == TGlyphFormat::Mono) {
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 with mask 0x20.
            for (int64_t x = 0; x < width; ++x)
                dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        } else {
            // The map covers all 256 byte values, so no range check is needed.
            for (int64_t x = 0; x < width; ++x)
                dst[x] = map[src[x]];
        }
    }
    coverage.Unlock();
}

TFontPixelManager& FontPixelMan() {
    // The initialiser runs on the first call, and the trace hook hears of the creation before the
    // instance is constructed.
    static TFontPixelManager* const manager = [] {
        TraceHook("TFontPixelManager.Create", 0);
        static TFontPixelManager instance;
        return &instance;
    }();
    return *manager;
}

const std::string& GothicFace() {
    static const std::string face = platform::Utf8ToCp932("ＭＳ ゴシック");
    return face;
}

const std::string& PGothicFace() {
    static const std::string face = platform::Utf8ToCp932("ＭＳ Ｐゴシック");
    return face;
}

}  // namespace kavo
