#pragma once
// TKavoCGLabel: text written with glyphs cut from one picture, the glyph sheet, instead of a font. The
// sheet is a grid of GlyphWidth x GlyphHeight cells; MapText names the character of each cell in cell
// order. The control sizes itself to its lines; all glyphs animate together when the sheet does.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "components/kavo_control.h"
#include "components/kavo_images.h"

namespace kavo {

class TKavoCGLabel : public TKavoControl {
public:
    explicit TKavoCGLabel(TKavoScene* owner);
    ~TKavoCGLabel() override;

    uint8_t GetCompoType() const override { return LT_CGLABEL; }
    std::string GetOnIdle() const override { return onIdle_; }
    void SetOnIdle(std::string_view value) override { onIdle_ = value; }
    bool GetPlaying() const override { return !paused_ && !GetAniPaused(); }
    int32_t GetOrigWidth() const override;
    int32_t GetOrigHeight() const override;
    uint8_t GetHAlign() const override { return hAlign_; }
    void SetHAlign(uint8_t value) override;
    int32_t GetGlyphWidth() const override { return glyphWidth_; }
    void SetGlyphWidth(int32_t value) override;
    int32_t GetGlyphHeight() const override { return glyphHeight_; }
    void SetGlyphHeight(int32_t value) override;
    int32_t GetLineSpace() const override { return lineSpace_; }
    void SetLineSpace(int32_t value) override;
    std::string GetText() const override { return text_; }
    void SetText(std::string_view value) override;
    std::string GetMapText() const override { return mapText_; }
    void SetMapText(std::string_view value) override;
    std::string GetSource() const override { return source_; }
    void SetSource(std::string_view value) override;
    int32_t GetAlpha() const override { return alpha_; }
    void SetAlpha(int32_t value) override;
    bool GetPaused() const override { return paused_; }
    void SetPaused(bool value) override { paused_ = value; }

    void Draw() override;
    bool Update() override;
    void ReleaseSurfaces() override;
    void RecreateSurfaces() override;

    // Per line of Text, the cell of each character; -1 where MapText lacks the character.
    const std::vector<std::vector<int32_t>>& Lines() const { return lines_; }

private:
    void BuildLines();
    void UpdateSize();

    std::string source_;
    std::string text_;
    std::string mapText_;
    int32_t glyphWidth_ = 1;
    int32_t glyphHeight_ = 1;
    int32_t lineSpace_ = 0;
    bool paused_ = false;
    uint8_t hAlign_ = HA_LEFT;
    int32_t alpha_ = 0;
    TKavoImageList sheet_;
    std::vector<std::vector<int32_t>> lines_;
    std::string onIdle_;
};

}  // namespace kavo
