#pragma once
// One-line caption images of buttons, list boxes and menus: TQrLabelList holds one text style and its
// lines (TQrLabelDIB); each line renders its characters through the glyph cache into a colour and an
// alpha surface of its own once, and draws that image onto the list's target whenever the component
// draws. Measuring uses the characters' ABC widths, so that a list box can size itself from the widest
// caption.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "graphics/dibx.h"
#include "platform/font_rasterizer.h"

namespace kavo {

class TQrLabelList;

class TQrLabelDIB {
public:
    explicit TQrLabelDIB(TQrLabelList& owner) : owner_(owner) {}
    TQrLabelDIB(const TQrLabelDIB&) = delete;
    TQrLabelDIB& operator=(const TQrLabelDIB&) = delete;

    const std::string& GetText() const { return text_; }
    // Marks the line dirty when the text changes.
    void SetText(std::string_view text);
    bool IsDirty() const { return dirty_; }
    // As the last Measure left them.
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    const std::vector<int32_t>& CharWidths() const { return charWidths_; }
    TDIBX& ColourSurface() { return colour_; }
    TDIBX& AlphaSurface() { return alpha_; }

    // Renders into the line's surfaces at the target's depth; a line of no size stays dirty.
    void Render();
    // Draws the line onto the list's target with its top left at (x, y), rendering first when dirty
    // or when the target's depth changed.
    void DrawTo(int32_t x, int32_t y);

private:
    friend class TQrLabelList;

    TQrLabelList& owner_;
    TDIBX colour_;
    TDIBX alpha_;
    std::string text_;
    bool dirty_ = true;
    // The part of the surfaces the glyphs painted; only it is drawn.
    TRect ink_;
    int32_t height_ = 0;
    int32_t width_ = 0;
    std::vector<int32_t> charWidths_;
};

// The widths of one Measure call by character code: the cell width and the C width (negative where a
// slanted character reaches past its advance), asked of the font once per code.
class TQrTagValList {
public:
    struct TEntry {
        int32_t width = 0;
        int32_t c = 0;
        bool known = false;
    };
    // A code not yet listed is added unknown.
    TEntry& Lookup(uint16_t code) { return widths_[code]; }

private:
    std::unordered_map<uint16_t, TEntry> widths_;
};

class TQrLabelList {
public:
    TQrLabelList();
    TQrLabelList(const TQrLabelList&) = delete;
    TQrLabelList& operator=(const TQrLabelList&) = delete;

    // Frees the lines.
    void Clear() { items_.clear(); }
    TQrLabelDIB& AddItem();
    // Nil outside 0..count-1.
    TQrLabelDIB* GetItem(int index);
    int GetCount() const { return static_cast<int>(items_.size()); }
    int32_t GetMaxWidth() const;
    // The lines are not marked dirty: callers measure and invalidate afterwards.
    void SetFontSize(int32_t size) { Size = size; }
    void Invalidate();
    // Each line's height, character widths and width for the style as it is now. Raises EKavoError
    // "Error:GetOutlineTextMetrics" when the font gives no metrics.
    void Measure();

    int32_t Quality = 3;
    // Drawn on; its depth sets the lines' colour surfaces and its ColorToPixel the pixel values.
    TCustomDIBX* Target = nullptr;
    int32_t Border = 0;
    int32_t Opacity = 255;
    int32_t Size = 12;
    std::string Face;  // "ＭＳ Ｐゴシック"
    int32_t Colour = 0xFFFFFF;
    int32_t BorderColour = 0;
    uint8_t Style = 0;
    platform::TOutlineTextMetrics Metrics;
    int32_t Shadow = 0;
    int32_t ShadowColour = 0;

private:
    std::vector<std::unique_ptr<TQrLabelDIB>> items_;
};

}  // namespace kavo
