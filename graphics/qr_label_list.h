#pragma once
// One-line caption images of buttons, list boxes and menus: TQrLabelList holds one text style and its
// lines (TQrLabelDIB); each line renders its characters through the glyph cache into a colour and an
// alpha surface of its own once, and draws that image onto the list's target whenever the component
// draws. Measuring uses the characters' ABC widths, so that a list box can size itself from the widest
// caption.
#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/dibx.h"
#include "platform/font_rasterizer.h"

namespace kavo {

class TQrLabelList;

class TQrLabelDIB {
public:
    explicit TQrLabelDIB(TQrLabelList& owner, std::string_view text = {}) : owner_(owner), text_(text) {}
    TQrLabelDIB(const TQrLabelDIB&) = delete;
    TQrLabelDIB& operator=(const TQrLabelDIB&) = delete;

    const std::string& GetText() const { return text_; }
    // Marks the line dirty when the text changes.
    void SetText(std::string_view text);
    bool IsDirty() const;
    // As the last Measure left them.
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    std::span<const int32_t> CharWidths() const;
    // Made when first asked for: a list of thousands of lines renders only those it shows.
    TDIBX& ColourSurface() { return Surfaces().colour; }
    TDIBX& AlphaSurface() { return Surfaces().alpha; }

    // Renders into the line's surfaces at the target's depth; a line of no size stays dirty.
    void Render();
    // Draws the line onto the list's target with its top left at (x, y), rendering first when dirty
    // or when the target's depth changed.
    void DrawTo(int32_t x, int32_t y);

private:
    friend class TQrLabelList;

    // What rendering made: the surfaces, the part of them the glyphs painted (only it is drawn) and
    // the list's invalidation it was rendered after (an older one marks the line dirty).
    struct TSurfaces {
        TDIBX colour;
        TDIBX alpha;
        TRect ink;
        uint64_t rendered = 0;
    };
    TSurfaces& Surfaces();

    TQrLabelList& owner_;
    std::unique_ptr<TSurfaces> surfaces_;
    std::string text_;
    int32_t height_ = 0;
    int32_t width_ = 0;
    // Its characters' widths in the list's array of them.
    uint32_t firstWidth_ = 0;
    uint32_t widthCount_ = 0;
    bool dirty_ = true;
};

// The widths of one Measure call by character code: the cell width and the C width (negative where a
// slanted character reaches past its advance), asked of the font once per code. A code's entry is found
// by the code itself; which entries this call has filled is one bit each.
class TQrTagValList {
public:
    struct TEntry {
        int32_t width = 0;
        int32_t c = 0;
    };
    bool Known(uint16_t code) const { return known_[code]; }
    const TEntry& Get(uint16_t code) const { return Entries()[code]; }
    const TEntry& Set(uint16_t code, TEntry entry) {
        known_[code] = true;
        return Entries()[code] = entry;
    }

private:
    // One table for the thread's calls, a few pages of it touched: the bits tell which entries are this
    // call's.
    static std::array<TEntry, 65536>& Entries() {
        thread_local std::array<TEntry, 65536> entries;
        return entries;
    }
    std::bitset<65536> known_;
};

class TQrLabelList {
public:
    TQrLabelList();
    TQrLabelList(const TQrLabelList&) = delete;
    TQrLabelList& operator=(const TQrLabelList&) = delete;

    // Frees the lines.
    void Clear() {
        items_.clear();
        charWidths_.clear();
        maxWidth_ = 0;
    }
    // A line at the end, dirty, with the text.
    TQrLabelDIB& AddItem(std::string_view text = {});
    // Nil outside 0..count-1.
    TQrLabelDIB* GetItem(int index);
    int GetCount() const { return static_cast<int>(items_.size()); }
    // As the last Measure left it.
    int32_t GetMaxWidth() const { return maxWidth_; }
    // The lines are not marked dirty: callers measure and invalidate afterwards.
    void SetFontSize(int32_t size) { Size = size; }
    // Marks every line dirty.
    void Invalidate() { ++generation_; }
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
    friend class TQrLabelDIB;

    // In blocks of several lines: a line keeps its place while others are added (a button holds its
    // one line), and thousands of lines are not thousands of allocations.
    std::deque<TQrLabelDIB> items_;
    // Every line's character widths, line after line, as the last Measure left them.
    std::vector<int32_t> charWidths_;
    int32_t maxWidth_ = 0;
    // Counts the invalidations: one marks every line at once.
    uint64_t generation_ = 0;
};

}  // namespace kavo
