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

void TQrLabelDIB::Render() {
    TQrLabelList& list = owner_;
    if (!list.Target) return;
    const int32_t bits = list.Target->GetBitCount();
    if (!IsLineDepth(bits)) return;
    if (colour_.GetWidth() != width_ || colour_.GetHeight() != height_ || colour_.GetBitCount() != bits) {
        colour_.SetSize(width_, height_, bits);
        alpha_.SetSize(width_, height_, 8);
    }
    ink_ = {};
    if (width_ <= 0 || height_ <= 0) return;
    alpha_.Clear(0);
    TFontPixelManager& cache = FontPixelMan();
    cache.SetQuality(list.Quality);
    TCustomDIBX& target = *list.Target;
    const auto text = static_cast<uint32_t>(target.ColorToPixel(list.Colour));
    const auto border = static_cast<uint32_t>(target.ColorToPixel(list.BorderColour));
    const auto shadow = static_cast<uint32_t>(target.ColorToPixel(list.ShadowColour));
    const std::vector<uint16_t> codes = SjisCodes(text_);
    const size_t count = std::min(codes.size(), charWidths_.size());
    int64_t x = 0;
    for (size_t i = 0; i < count; ++i) {
        TFontPixel& glyph = cache.GetGlyph(codes[i], list.Face, list.Size, list.Style);
        const int32_t left = ClampWidth(x);
        const TRect cell{left, 0, ClampWidth(int64_t{left} + charWidths_[i]),
                         platform::BoundFontHeight(list.Size)};
        TRect covered;
        glyph.Draw(colour_, alpha_, cell, list.Border, list.Shadow, i == 0, i + 1 == count, text, border,
                   shadow, covered);
        ink_ = UnionRect(ink_, ClipRectToRect(covered, alpha_.GetBoundsRect()));
        x += charWidths_[i];
    }
    dirty_ = false;
}

void TQrLabelDIB::DrawTo(int32_t x, int32_t y) {
    TQrLabelList& list = owner_;
    if (!list.Target) return;
    TCustomDIBX& target = *list.Target;
    if (dirty_ || colour_.GetBitCount() != target.GetBitCount()) Render();
    // Outside the painted part the coverage is 0 and drawing would change nothing.
    if (dirty_ || RectIsEmpty(ink_)) return;
    const TRect& part = ink_;
    const auto px = static_cast<int32_t>(std::clamp<int64_t>(int64_t{x} + part.Left, INT32_MIN, INT32_MAX));
    const auto py = static_cast<int32_t>(std::clamp<int64_t>(int64_t{y} + part.Top, INT32_MIN, INT32_MAX));
    if (list.Border == 0 && list.Shadow == 0)
        target.DrawMaskColor(px, py, alpha_, part, false, false,
                             static_cast<uint32_t>(target.ColorToPixel(list.Colour)), list.Opacity);
    else if (list.Opacity < 255)
        target.DrawMaskAlpha(px, py, colour_, part, false, false, alpha_, list.Opacity);
    else
        target.DrawMask(px, py, colour_, part, false, false, alpha_);
}

TQrLabelList::TQrLabelList() : Face(PGothicFace()) {}

TQrLabelDIB& TQrLabelList::AddItem() {
    items_.push_back(std::make_unique<TQrLabelDIB>(*this));
    return *items_.back();
}

TQrLabelDIB* TQrLabelList::GetItem(int index) {
    if (index < 0 || index >= GetCount()) return nullptr;
    return items_[static_cast<size_t>(index)].get();
}

int32_t TQrLabelList::GetMaxWidth() const {
    int32_t width = 0;
    for (const auto& item : items_)
        width = std::max(width, item->width_);
    return width;
}

void TQrLabelList::Invalidate() {
    for (auto& item : items_)
        item->dirty_ = true;
}

void TQrLabelList::Measure() {
    TFontPixelManager& cache = FontPixelMan();
    const int32_t size = platform::BoundFontHeight(Size);
    std::unique_ptr<platform::IFont> font =
        cache.Rasterizer().CreateFont(cache.MakeLogFont(Face, size, Style));
    if (!font || !font->GetOutlineTextMetrics(Metrics)) {
        Metrics = {};
        throw EKavoError("Error:GetOutlineTextMetrics");
    }
    const int64_t extra = int64_t{Metrics.Overhang} + 2 * int64_t{Border} + Shadow;
    TQrTagValList widths;
    for (auto& item : items_) {
        TQrLabelDIB& line = *item;
        line.height_ = ClampWidth(2 * int64_t{Border} + Shadow + Metrics.Height);
        const std::vector<uint16_t> codes = SjisCodes(line.text_);
        line.charWidths_.assign(codes.size(), 0);
        int64_t total = 0;
        for (size_t i = 0; i < codes.size(); ++i) {
            TQrTagValList::TEntry& cached = widths.Lookup(codes[i]);
            if (!cached.known) {
                platform::TAbcWidths abc;
                if (!font->GetCharAbcWidths(codes[i], abc)) abc = {};
                cached = {ClampWidth(int64_t{abc.A} + abc.B + abc.C + extra), abc.C, true};
            }
            int64_t width = cached.width;
            // A slanted last character reaches past its advance: the line keeps room for it.
            if (i + 1 == codes.size() && cached.c < 0) width -= cached.c;
            line.charWidths_[i] = ClampWidth(width);
            total += line.charWidths_[i];
        }
        line.width_ = ClampWidth(total);
    }
}

}  // namespace kavo
