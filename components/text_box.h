#pragma once
// TTextBox: the text box an edit or a memo shows over the drawing panel, drawn by us with the glyph
// cache into a picture of its own. Text is CP932 (a memo's lines joined by CR LF); the caret and the
// selection are byte offsets that always stand on character boundaries (a CR LF pair is one character,
// a lone lead byte at the end is one). Only the visible lines are laid out and drawn, so a large memo
// costs what its window shows.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/dibx.h"
#include "graphics/geometry.h"

namespace kavo {

// Who the box reports to: the edit or memo component.
class ITextBoxOwner {
public:
    virtual ~ITextBoxOwner() = default;
    // The box got the text focus.
    virtual void BoxEntered() = 0;
    // A key went down in the box, before the box acts on it.
    virtual void BoxKeyDown(uint8_t key) = 0;
};

class TTextBox {
public:
    // A paste adds at most this much.
    static constexpr size_t kMaxPaste = size_t{1} << 20;
    // The memo's scroll bar.
    static constexpr int32_t kScrollBarWidth = 16;

    TTextBox(ITextBoxOwner& owner, bool multiLine);

    bool IsMultiLine() const { return multiLine_; }
    ITextBoxOwner& Owner() const { return owner_; }

    const std::string& GetText() const { return text_; }
    // The caret goes to the start, the view to the top, the selection away.
    void SetText(std::string_view text);

    const std::string& GetFontName() const { return fontName_; }
    void SetFontName(std::string_view name);
    int32_t GetFontHeight() const { return fontHeight_; }
    void SetFontHeight(int32_t height);
    uint8_t GetFontStyle() const { return fontStyle_; }
    void SetFontStyle(uint8_t style);
    int32_t GetFontColor() const { return fontColor_; }
    void SetFontColor(int32_t colour);
    int32_t GetColor() const { return color_; }
    void SetColor(int32_t colour);
    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }
    bool GetEnabled() const { return enabled_; }
    void SetEnabled(bool value);
    // 0 left, 1 right, 2 centre.
    uint8_t GetAlignment() const { return alignment_; }
    void SetAlignment(uint8_t value);

    // Panel pixels; the picture has the rectangle's size.
    const TRect& GetBounds() const { return bounds_; }
    void SetBounds(const TRect& bounds);
    bool GetVisible() const { return visible_; }
    void SetVisible(bool value) { visible_ = value; }
    bool GetFocused() const { return focused_; }
    // Set by the panel, which keeps the text focus.
    void SetFocused(bool value);

    size_t GetCaret() const { return caret_; }
    size_t GetSelStart() const { return std::min(anchor_, caret_); }
    size_t GetSelLength() const { return anchor_ > caret_ ? anchor_ - caret_ : caret_ - anchor_; }
    size_t GetTopLine() const { return topLine_; }
    size_t GetLineCount() const { return lineStarts_.size(); }

    // Editing keys (arrows, Home, End, Page Up and Down, Backspace, Delete, Enter in a memo) and
    // Ctrl+A, C, X, V; other keys do nothing here (their characters come as typed text).
    void KeyDown(uint8_t key, bool shift, bool ctrl);
    // Committed text in CP932, replacing the selection; line ends only in a memo (CR LF each).
    void Type(std::string_view text);
    // The input method's text being composed, shown underlined at the caret; empty ends it.
    void Compose(std::string_view text);
    const std::string& GetComposition() const { return composition_; }

    // The clipboard, as CP932 text; either may be empty (then nothing is copied or pasted).
    std::function<std::string()> clipboardGet;
    std::function<void(const std::string&)> clipboardSet;

    // Changes whenever the picture must be drawn again.
    uint32_t GetVersion() const { return version_; }
    // The picture as the box looks now (drawn again only when it changed).
    TDIBX& Picture();
    // Where the caret stands, in panel pixels: for the input method's window.
    TRect CaretRect();

private:
    struct TLineLayout {
        std::vector<uint16_t> codes;
        std::vector<int32_t> x;  // left of each character; one more entry: the end
        std::vector<size_t> offsets;  // byte offset of each character in the text; one more: the end
        size_t compositionFrom = 0;   // the composed characters, when shown in this line
        size_t compositionTo = 0;
    };

    void Changed() { ++version_; }
    // Replaces [from, to) of the text by insert and keeps the line starts in step.
    void Replace(size_t from, size_t to, std::string_view insert);
    void ReplaceSelection(std::string_view insert);
    void MoveCaret(size_t to, bool extend);
    size_t LineOf(size_t offset) const;
    size_t LineEnd(size_t line) const;  // before its CR LF or LF
    size_t NextBoundary(size_t offset) const;
    size_t PrevBoundary(size_t offset) const;
    // Snaps an offset to the boundary at or before it.
    size_t Snap(size_t offset) const;
    int32_t LineHeight() const;
    int32_t TextAreaWidth() const;
    size_t VisibleLines() const;
    void Layout(size_t line, TLineLayout& layout, bool withComposition);
    int32_t AlignOffset(int32_t lineWidth) const;
    void ScrollToCaret();
    size_t OffsetAtX(size_t line, int32_t x);
    // The caret's x in a laid-out line: after the composition while one is shown.
    int32_t CaretX(const TLineLayout& layout) const;
    void Render();
    std::string FaceName() const;

    ITextBoxOwner& owner_;
    const bool multiLine_;
    std::string text_;
    std::vector<size_t> lineStarts_{0};
    std::string fontName_;
    int32_t fontHeight_ = 12;
    uint8_t fontStyle_ = 0;
    int32_t fontColor_ = 0;
    int32_t color_ = 0xFFFFFF;
    bool readOnly_ = false;
    bool enabled_ = true;
    uint8_t alignment_ = 0;
    TRect bounds_;
    bool visible_ = false;
    bool focused_ = false;
    size_t caret_ = 0;
    size_t anchor_ = 0;
    // The caret's x kept over up and down moves.
    int32_t wantedX_ = -1;
    size_t topLine_ = 0;
    int32_t scrollX_ = 0;
    std::string composition_;
    uint32_t version_ = 1;
    uint32_t drawnVersion_ = 0;
    TDIBX picture_;
    TDIBX ink_;
    TDIBX mask_;
    TLineLayout scratch_;
};

}  // namespace kavo
