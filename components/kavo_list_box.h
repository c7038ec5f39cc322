#pragma once
// TKavoCustomListBox, the scene's text list: one-line items shown as label images inside a frame of nine
// tiled border pieces, an image scroll bar while there are more items than rows, check marks, a hover
// band, selection by mouse or keys, and the map and select events. The pop-up menu is built on it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "components/cached_image.h"
#include "components/kavo_control.h"
#include "components/kavo_images.h"
#include "graphics/qr_label_list.h"

namespace kavo {

class TKavoCustomListBox : public TKavoControl {
public:
    // Press states.
    static constexpr int32_t kPressNone = -1;
    static constexpr int32_t kPressThumb = 0;
    static constexpr int32_t kPressUp = 1;
    static constexpr int32_t kPressDown = 2;
    static constexpr int32_t kPressTrackAbove = 3;
    static constexpr int32_t kPressTrackBelow = 4;
    static constexpr int32_t kPressRows = 5;

    explicit TKavoCustomListBox(TKavoScene* owner);
    ~TKavoCustomListBox() override;

    // The items, one per line, after trimming control characters from both ends.
    std::string GetText() const override { return text_; }
    void SetText(std::string_view value) override;
    int32_t GetCount() const override { return normal_.GetCount(); }
    std::string GetFontName() const override { return normal_.Face; }
    void SetFontName(std::string_view value) override;
    int32_t GetFontHeight() const override { return normal_.Size; }
    void SetFontHeight(int32_t value) override;
    FontStyleSet GetFontStyle() const override { return IntToFontStyle(normal_.Style); }
    void SetFontStyle(FontStyleSet value) override;
    int32_t GetFontColor() const override { return normal_.Colour; }
    void SetFontColor(int32_t value) override;
    int32_t GetLineSpace() const override { return lineSpace_; }
    void SetLineSpace(int32_t value) override;
    bool GetAntialias() const override { return normal_.Quality > 0; }
    void SetAntialias(bool value) override;
    // Below 255 blends, 255 copies, above 255 adds with Alpha - 256.
    int32_t GetAlpha() const override { return alpha_; }
    void SetAlpha(int32_t value) override;
    int32_t GetMarginX() const override { return marginX_; }
    void SetMarginX(int32_t value) override;
    int32_t GetMarginY() const override { return marginY_; }
    void SetMarginY(int32_t value) override;
    int32_t GetRowCount() const override { return rowCount_; }
    void SetRowCount(int32_t value) override;
    int32_t GetBorderWidth() const override { return borderWidth_; }
    void SetBorderWidth(int32_t value) override;
    int32_t GetBorderColor() const override { return borderColor_; }
    void SetBorderColor(int32_t value) override;
    uint8_t GetHAlign() const override { return hAlign_; }
    void SetHAlign(uint8_t value) override;
    int32_t GetFontBorder() const override { return normal_.Border; }
    void SetFontBorder(int32_t value) override;
    int32_t GetFontShadow() const override { return normal_.Shadow; }
    void SetFontShadow(int32_t value) override;
    int32_t GetFontBorderColor() const override { return normal_.BorderColour; }
    void SetFontBorderColor(int32_t value) override;
    int32_t GetFontShadowColor() const override { return normal_.ShadowColour; }
    void SetFontShadowColor(int32_t value) override;
    int32_t GetFontHoverBorder() const override { return hover_.Border; }
    void SetFontHoverBorder(int32_t value) override;
    int32_t GetFontHoverShadow() const override { return hover_.Shadow; }
    void SetFontHoverShadow(int32_t value) override;
    int32_t GetFontHoverBorderColor() const override { return hover_.BorderColour; }
    void SetFontHoverBorderColor(int32_t value) override;
    int32_t GetFontHoverShadowColor() const override { return hover_.ShadowColour; }
    void SetFontHoverShadowColor(int32_t value) override;
    // Border pieces 0..8: top-left, top, top-right, left, centre (the background), right, bottom-left,
    // bottom, bottom-right. A name the file system does not have empties the piece.
    std::string GetBorderSource(int piece) const override;
    void SetBorderSource(int piece, std::string_view name) override;
    uint8_t GetBorderHAlign(int piece) const override;
    void SetBorderHAlign(int piece, uint8_t value) override;
    uint8_t GetBorderVAlign(int piece) const override;
    void SetBorderVAlign(int piece, uint8_t value) override;
    // A strip of seven cells: up, up pressed, down, down pressed, track, track pressed, thumb. A name the
    // file system does not have keeps the image there is.
    std::string GetScrollSource() const override { return scrollSource_; }
    void SetScrollSource(std::string_view value) override;
    // Two cells: the mark, the mark of the hovered item. Missing files as for the scroll strip.
    std::string GetCheckSource() const override { return checkSource_; }
    void SetCheckSource(std::string_view value) override;
    int32_t GetTopIndex() const override { return topIndex_; }
    void SetTopIndex(int32_t value) override;
    int32_t GetIndex() const override { return index_; }
    void SetIndex(int32_t value) override { index_ = value; }
    bool GetPaused() const override { return paused_; }
    void SetPaused(bool value) override;
    std::string GetOnSelect() const override { return onSelect_; }
    void SetOnSelect(std::string_view value) override { onSelect_ = value; }
    std::string GetOnMapIn() const override { return onMapIn_; }
    void SetOnMapIn(std::string_view value) override { onMapIn_ = value; }
    std::string GetOnMapOut() const override { return onMapOut_; }
    void SetOnMapOut(std::string_view value) override { onMapOut_ = value; }
    std::string GetOnIdle() const override { return onIdle_; }
    void SetOnIdle(std::string_view value) override { onIdle_ = value; }
    // An index outside the items reads false and is not written.
    bool GetItemCheck(int item) const override;
    void SetItemCheck(int item, bool value) override;

    void Draw() override;
    // The pending relayout and the border animation; never asks to be freed.
    bool Update() override;
    void DoLBtnDown() override;
    void DoLBtnUp() override;
    void DoMouseMove() override;
    void DoMouseOut(TKavoObject* hit) override;
    void DoMouseHold() override;
    void DoKeyRepeat() override;
    void ReleaseSurfaces() override;
    void RecreateSurfaces() override;

    // Index, "@SelStr", "@SelIndex" and OnSelect for the hovered item.
    virtual void SelectHovered();

    // Measures the labels and sizes the control to its rows. A font that cannot be measured leaves the
    // size as it was.
    void Relayout();
    bool RelayoutPending() const { return relayoutPending_; }
    // The item under a screen point, -1 when there is none.
    int32_t ItemAt(TPoint point);
    int32_t GetHovered() const { return hovered_; }
    // Anything but an item is -1.
    void SetHovered(int32_t item);
    int32_t GetPressState() const { return pressState_; }
    int32_t GetRowHeight();
    // The item's text; empty outside the items.
    std::string ItemText(int32_t item);
    bool HasScrollBar() const { return GetCount() > rowCount_; }
    // Of the thumb, in screen coordinates; 0 without a scroll bar.
    int32_t GetThumbTop() const;
    // Borders: the largest piece size on each side.
    int32_t GetLeftBorder() const;
    int32_t GetRightBorder() const;
    int32_t GetTopBorder() const;
    int32_t GetBottomBorder() const;
    // Piece 0..8 laid out in the rectangle inside the border line.
    TRect GetPieceRect(int piece, const TRect& inner) const;
    TQrLabelList& NormalLabels() { return normal_; }
    TQrLabelList& HoverLabels() { return hover_; }
    const TQrLabelList& HoverLabels() const { return hover_; }

protected:
    // 0 idle; the menu's roll and close states otherwise, while which only the frame is drawn.
    int32_t menuState_ = 0;

    void MarkRelayout() { relayoutPending_ = true; }
    // Advances the border pieces and marks the pieces whose frame changed.
    void AnimatePieces();

private:
    struct TScrollGeometry {
        int64_t cellWidth = 0;
        int64_t cellHeight = 0;
        int64_t trackTop = 0;
        int64_t travel = 0;
        int64_t thumbTop = 0;
        int64_t columnLeft = 0;
    };

    // The scroll bar with a strip to draw it from; absent bars answer no hit test.
    bool ScrollBarShown() const;
    TScrollGeometry ScrollGeometry() const;
    bool InScrollColumn(TPoint point) const;
    bool IsOverThumb(TPoint point) const;
    // Bounds of the top index: 0 .. Count - RowCount while there is a scroll bar, else 0.
    int32_t ClampTopIndex(int64_t value) const;
    // -1 on the up button, 1 on the down button, else 0.
    int ButtonAt(TPoint point) const;
    // -1 on the track above the thumb, 1 below it, else 0.
    int TrackPartAt(TPoint point) const;
    int32_t TopIndexFromThumb(TPoint point) const;
    TPoint MousePos() const;
    int32_t ScrollCellWidthIfShown() const;
    // A style or size setter: marks the labels for measuring and invalidates.
    void LayoutChanged();
    void DrawPieces(TCustomDIBX& target, const TRect& inner);
    void DrawScrollBar(TCustomDIBX& target, const TRect& inner);
    void DrawRows(TCustomDIBX& target, const TRect& inner);
    uint32_t PixelOf(TCustomDIBX& target, int32_t colour) const;
    void FillByOpacity(TCustomDIBX& target, const TRect& rect, int32_t colour);
    void AcquireCellImage(TCachedImage& image, std::string& source, std::string_view name);

    std::string text_;
    int32_t lineSpace_ = 0;
    int32_t alpha_ = 0;
    bool relayoutPending_ = false;
    int32_t marginX_ = 0;
    int32_t marginY_ = 0;
    int32_t borderWidth_ = 0;
    int32_t borderColor_ = 0;
    int32_t rowCount_ = 0;
    std::array<std::string, 9> pieceNames_;
    std::array<TKavoImageList, 9> pieces_;
    std::array<TPoint, 9> pieceSizes_{};
    std::array<uint8_t, 9> pieceHAlign_{};
    std::array<uint8_t, 9> pieceVAlign_{};
    std::string scrollSource_;
    std::string checkSource_;
    TCachedImage scrollImage_;
    TCachedImage checkImage_;
    TPoint scrollCell_;
    TPoint checkCell_;
    int32_t topIndex_ = 0;
    uint8_t hAlign_ = 0;
    int32_t hovered_ = -1;
    int32_t grabOffset_ = 0;
    int32_t pressState_ = kPressNone;
    uint32_t lastClock_ = 0;
    int32_t repeatCountdown_ = 0;
    bool buttonInside_ = false;
    bool trackInside_ = false;
    std::vector<uint8_t> checks_;
    std::string onMapIn_;
    std::string onMapOut_;
    std::string onSelect_;
    bool paused_ = false;
    int32_t index_ = 0;
    std::string onIdle_;
    TQrLabelList normal_;
    TQrLabelList hover_;
};

}  // namespace kavo
