#pragma once
// TKavoLabel: plain text of one or more lines in one font and colour, rendered glyph by glyph through
// the glyph cache into a colour surface and an 8-bit mask, and drawn like a picture: zoomed, mirrored,
// turned and blended. Its size always follows its text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "components/kavo_control.h"
#include "graphics/dibx.h"

namespace kavo {

class TKavoLabel : public TKavoControl {
public:
    explicit TKavoLabel(TKavoScene* owner);
    ~TKavoLabel() override;

    uint8_t GetCompoType() const override { return LT_LABEL; }
    bool GetAutoScrap() const override { return autoScrap_; }
    void SetAutoScrap(bool value) override { autoScrap_ = value; }
    TRect GetDrawRect() const override;
    std::string GetOnIdle() const override { return onIdle_; }
    void SetOnIdle(std::string_view value) override { onIdle_ = value; }
    int32_t GetZoomX() const override { return zoomX_; }
    void SetZoomX(int32_t value) override;
    int32_t GetZoomY() const override { return zoomY_; }
    void SetZoomY(int32_t value) override;
    uint8_t GetHAlign() const override { return hAlign_; }
    void SetHAlign(uint8_t value) override;
    std::string GetFontName() const override { return fontName_; }
    void SetFontName(std::string_view value) override;
    int32_t GetFontHeight() const override { return fontHeight_; }
    void SetFontHeight(int32_t value) override;
    FontStyleSet GetFontStyle() const override { return fontStyle_; }
    void SetFontStyle(FontStyleSet value) override;
    int32_t GetLineSpace() const override { return lineSpace_; }
    void SetLineSpace(int32_t value) override;
    int32_t GetFontColor() const override { return fontColor_; }
    void SetFontColor(int32_t value) override;
    bool GetAntialias() const override { return antialias_; }
    void SetAntialias(bool value) override;
    // The lines joined with CR LF.
    std::string GetText() const override;
    // Split at CR LF, CR or LF; an empty last line is dropped. The same lines again change nothing.
    void SetText(std::string_view value) override;
    // Whether the text splits into the lines the label holds.
    bool HoldsText(std::string_view value) const;
    std::string GetSource() const override { return source_; }
    // A motion file (".kmt") starts playing on the label; any other name only stops the running one.
    void SetSource(std::string_view value) override;
    bool GetFlipH() const override { return flipH_; }
    void SetFlipH(bool value) override;
    bool GetFlipV() const override { return flipV_; }
    void SetFlipV(bool value) override;
    int32_t GetAlpha() const override { return alpha_; }
    void SetAlpha(int32_t value) override;
    int32_t GetAngle() const override { return angle_; }
    void SetAngle(int32_t value) override;
    bool GetRepeat() const override { return repeat_; }
    void SetRepeat(bool value) override;
    bool GetPaused() const override { return paused_; }
    void SetPaused(bool value) override { paused_ = value; }
    std::string GetOnPlayEnd() const override { return onPlayEnd_; }
    void SetOnPlayEnd(std::string_view value) override { onPlayEnd_ = value; }

    void Invalidate() override;
    void Draw() override;
    TKavoObject* HitTest(TPoint point, uint32_t mask) override;
    // The label's place on the screen, and the point of the text that lies there.
    void GetPivotAndOffset(TPoint& position, TPoint& offset) const override;
    void RecreateSurfaces() override;

    // Measures the lines, fits the control to them and renders them into the surfaces.
    void Render();
    int32_t GetTextWidth() const { return textWidth_; }
    int32_t GetTextHeight() const { return textHeight_; }
    const std::vector<std::string>& Lines() const { return lines_; }
    // Per rendered line, the part of the surfaces its glyphs cover.
    const std::vector<TRect>& LineRects() const { return lineRects_; }
    TDIBX& ColourSurface() { return colour_; }
    TDIBX& MaskSurface() { return mask_; }

private:
    // The depth the surfaces are made at: the screen's image, else the target's, else 32.
    int32_t SurfaceBitCount() const;
    void FitToText();
    void SetZoom(int32_t& zoom, int32_t value);

    std::vector<std::string> lines_;
    std::string fontName_;
    int32_t fontHeight_ = 12;
    int32_t lineSpace_ = 0;
    FontStyleSet fontStyle_;
    // Surfaces have no const accessors; the const geometry reads their size.
    mutable TDIBX colour_;
    TDIBX mask_;
    int32_t alpha_ = 255;
    int32_t fontColor_ = 0;
    uint8_t hAlign_ = 0;
    bool antialias_ = false;
    bool flipH_ = false;
    bool flipV_ = false;
    int32_t angle_ = 0;
    int32_t textWidth_ = 0;
    int32_t textHeight_ = 0;
    int32_t zoomX_ = 256;
    int32_t zoomY_ = 256;
    std::string onIdle_;
    std::string source_;
    bool repeat_ = false;
    bool autoScrap_ = false;
    std::string onPlayEnd_;
    bool paused_ = false;
    std::vector<TRect> lineRects_;
};

}  // namespace kavo
