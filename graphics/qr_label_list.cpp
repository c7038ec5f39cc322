/*
 * Measures, renders and draws lines of text that share one list's font, colours, border and
 * shadow. Measure gives each line its size and a slice of one common array of character widths.
 * Render paints the glyphs by those widths into a colour surface and an 8-bit coverage surface,
 * and DrawTo puts the painted part on the list's target. Lines have to be measured before they are
 * rendered. A rendering is reused until the text, the list's generation or the target's depth
 * changes.
 */
#include "graphics/qr_label_list.h"

#include <algorithm>
#include <climits>
#include <limits>

#include "files/error.h"
#include "graphics/font_pixel_manager.h"
#include "graphics/sjis_codes.h"

namespace kavo {
namespace {

int32_t ClampWidth(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool IsLineDepth(int32_t bits) {
    return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

void TQrLabelDIB::SetText(std::string_view text) {
    if (text == text_) return;
    text_ = text;
    dirty_ = true;
}

// No list setting is compared here: a new font, border or shadow reaches a rendered line only
// through a changed generation.
bool TQrLabelDIB::IsDirty() const {
    return dirty_ || !surfaces_ || surfaces_->rendered != owner_.generation_;
}

std::span<const int32_t> TQrLabelDIB::CharWidths() const {
    return std::span<const int32_t>(owner_.charWidths_).subspan(firstWidth_, widthCount_);
}

TQrLabelDIB::TSurfaces& TQrLabelDIB::Surfaces() {
    if (!surfaces_) surfaces_ = std::make_unique<TSurfaces>();
    return *surfaces_;
}

void TQrLabelDIB::Render() {
    TQrLabelList& list = owner_;
    if (!list.Target) return;
    const int32_t bits = list.Target->GetBitCount();
    if (!IsLineDepth(bits)) return;
    TDIBX& colour = Surfaces().colour;
    TDIBX& alpha = Surfaces().alpha;
    if (colour.GetWidth() != width_ || colour.GetHeight() != height_ || colour.GetBitCount() != bits) {
        colour.SetSize(width_, height_, bits);
        alpha.SetSize(width_, height_, 8);
    }
    TRect& ink = Surfaces().ink;
    ink = {};
    if (width_ <= 0 || height_ <= 0) return;
    // Only the coverage is cleared; colour pixels left from an earlier rendering stay hidden where
    // it is 0.
    alpha.Clear(0);
    TFontPixelManager& cache = FontPixelMan();
    cache.SetQuality(list.Quality);
    TCustomDIBX& target = *list.Target;
    // These are pixel values in the target's format, which is why DrawTo renders again when the
    // depth differs.
    const auto text = static_cast<uint32_t>(target.ColorToPixel(list.Colour));
    const auto border = static_cast<uint32_t>(target.ColorToPixel(list.BorderColour));
    const auto shadow = static_cast<uint32_t>(target.ColorToPixel(list.ShadowColour));
    const std::vector<uint16_t> codes = SjisCodes(text_);
    const std::span<const int32_t> charWidths = CharWidths();
    // The text may have changed since the last Measure, so the shorter of the two counts keeps the
    // index inside both.
    const size_t count = std::min(codes.size(), charWidths.size());
    int64_t x = 0;
    for (size_t i = 0; i < count; ++i) {
        TFontPixel& glyph = cache.GetGlyph(codes[i], list.Face, list.Size, list.Style);
        const int32_t left = ClampWidth(x);
        const TRect cell{left, 0, ClampWidth(int64_t{left} + charWidths[i]),
                         platform::BoundFontHeight(list.Size)};
        TRect covered;
        glyph.Draw(colour, alpha, cell, list.Border, list.Shadow, i == 0, i + 1 == count, text, border,
                   shadow, covered);
        ink = UnionRect(ink, ClipRectToRect(covered, alpha.GetBoundsRect()));
        x += charWidths[i];
    }
    // Reached only after a full rendering. The early returns leave the line dirty, and DrawTo then
    // draws nothing for it.
    dirty_ = false;
    Surfaces().rendered = list.generation_;
}

void TQrLabelDIB::DrawTo(int32_t x, int32_t y) {
    TQrLabelList& list = owner_;
    if (!list.Target) return;
    TCustomDIBX& target = *list.Target;
    if (IsDirty() || !surfaces_ || surfaces_->colour.GetBitCount() != target.GetBitCount()) Render();
    if (!surfaces_) return;
    TDIBX& colour = surfaces_->colour;
    TDIBX& alpha = surfaces_->alpha;
    // Outside the painted part the coverage is 0 and drawing would change nothing.
    if (IsDirty() || RectIsEmpty(surfaces_->ink)) return;
    const TRect& part = surfaces_->ink;
    // The painted part keeps its place within the line: with x = 100 and ink starting at 3 it is
    // drawn at 103. The sum is taken in 64 bits so that it cannot overflow before the clamp.
    const auto px = static_cast<int32_t>(std::clamp<int64_t>(int64_t{x} + part.Left, INT32_MIN, INT32_MAX));
    const auto py = static_cast<int32_t>(std::clamp<int64_t>(int64_t{y} + part.Top, INT32_MIN, INT32_MAX));
    // Without border and shadow the line has a single colour, so the coverage alone is enough and
    // the colour surface is not used.
    if (list.Border == 0 && list.Shadow == 0)
        target.DrawMaskColor(px, py, alpha, part, false, false,
                             static_cast<uint32_t>(target.ColorToPixel(list.Colour)), list.Opacity);
    else if (list.Opacity < 255)
        target.DrawMaskAlpha(px, py, colour, part, false, false, alpha, list.Opacity);
    else
        target.DrawMask(px, py, colour, part, false, false, alpha);
}

TQrLabelList::TQrLabelList() : Face(PGothicFace()) {}

TQrLabelDIB& TQrLabelList::AddItem(std::string_view text) {
    return items_.emplace_back(*this, text);
}

TQrLabelDIB* TQrLabelList::GetItem(int index) {
    if (index < 0 || index >= GetCount()) return nullptr;
    return &items_[static_cast<size_t>(index)];
}

void TQrLabelList::Measure() {
    TFontPixelManager& cache = FontPixelMan();
    const int32_t size = platform::BoundFontHeight(Size);
    std::unique_ptr<platform::IFont> font =
        cache.Rasterizer().CreateFont(cache.MakeLogFont(Face, size, Style));
    // Thrown before the old widths are cleared, so a failure leaves the lines' earlier
    // measurements as they were.
    if (!font || !font->GetOutlineTextMetrics(Metrics)) {
        Metrics = {};
        throw EKavoError("Error:GetOutlineTextMetrics");
    }
    // Added to every character: with overhang 0, border 2 and shadow 1 it is 5, so A, B, C of 1,
    // 10, 1 give a width of 17.
    const int64_t extra = int64_t{Metrics.Overhang} + 2 * int64_t{Border} + Shadow;
    // Asks the font once per distinct character. It is local because the widths hold only for this
    // font and this extra.
    TQrTagValList widths;
    charWidths_.clear();
    maxWidth_ = 0;
    for (TQrLabelDIB& line : items_) {
        line.height_ = ClampWidth(2 * int64_t{Border} + Shadow + Metrics.Height);
        line.firstWidth_ = static_cast<uint32_t>(charWidths_.size());
        int64_t total = 0;
        int32_t lastC = 0;
        ForEachSjisCode(line.text_, [&](uint16_t code) {
            const TQrTagValList::TEntry& cached =
                widths.Known(code) ? widths.Get(code) : widths.Set(code, [&] {
                    platform::TAbcWidths abc;
                    if (!font->GetCharAbcWidths(code, abc)) abc = {};
                    return TQrTagValList::TEntry{ClampWidth(int64_t{abc.A} + abc.B + abc.C + extra), abc.C};
                }());
            charWidths_.push_back(cached.width);
            total += cached.width;
            lastC = cached.c;
        });
        line.widthCount_ = static_cast<uint32_t>(charWidths_.size() - line.firstWidth_);
        // A slanted last character reaches past its advance: the line keeps room for it.
        if (line.widthCount_ > 0 && lastC < 0) {
            // With C = -3 a width of 17 becomes 20. Only this line's entry is widened, not the
            // cached one, so the same character elsewhere keeps 17; total swaps the old width for
            // the new one.
            total -= charWidths_.back();
            charWidths_.back() = ClampWidth(int64_t{charWidths_.back()} - lastC);
            total += charWidths_.back();
        }
        line.width_ = ClampWidth(total);
        maxWidth_ = std::max(maxWidth_, line.width_);
    }
}

}  // namespace kavo
