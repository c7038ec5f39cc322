#pragma once
// The label track (kind 1): a text shown as a label component, moved, zoomed, turned, faded and clipped
// as an image track is. Font, height, style, colour, line spacing, antialiasing and alignment are fixed
// for the track; the track measures the text for its own size.
#include <cstdint>
#include <string>
#include <string_view>

#include "components/image_frame_list.h"

namespace kavo {

// The one frame of a label track: the track's size.
class TLabelFrame : public TCustomFrame {
public:
    using TCustomFrame::TCustomFrame;
    int32_t GetWidth() const override { return Owner->GetWidth(); }
    int32_t GetHeight() const override { return Owner->GetHeight(); }
};

class TLabelFrameList : public TCustomImageFrameList {
public:
    // Length 5 and the one frame.
    explicit TLabelFrameList(TFilmManager& manager);

    uint8_t GetKind() const override { return kLabel; }
    std::array<uint32_t, 3> GetPropertySet() const override { return {0x39FE7FFF, 0x1FF80000, 0x0000007C}; }
    std::string GetText() const override { return text_; }
    void SetText(std::string_view value) override;
    std::string GetFontName() const override { return fontName_; }
    void SetFontName(std::string_view value) override;
    bool GetAntialias() const override { return antialias_; }
    void SetAntialias(bool value) override;
    int32_t GetFontHeight() const override { return fontHeight_; }
    void SetFontHeight(int32_t value) override;
    uint8_t GetFontStyle() const override { return fontStyle_; }
    void SetFontStyle(uint8_t value) override;
    int32_t GetLineSpace() const override { return lineSpace_; }
    void SetLineSpace(int32_t value) override;
    KAVO_TRACK_FIELD(FontColor, int32_t, fontColor_)
    int32_t GetHAlign() const override { return hAlign_; }
    // 0 left, 1 centre; any other value right.
    void SetHAlign(int32_t value) override { hAlign_ = value == 0 || value == 1 ? value : 2; }
    // The measured text.
    int32_t GetWidth() const override { return textWidth_; }
    int32_t GetHeight() const override { return textHeight_; }
    int32_t FrameIndexAt(int32_t) const override { return 0; }
    void ReleaseComponent() override { component_.Delete(); }
    void ReadFromStream(TStream& stream, std::string_view directory, int32_t version) override;
    // Measures the text.
    void LoadResources() override { Measure(); }

    // The text's size through the font layer: the widest non-empty line (at four times the height,
    // divided by 4, when the text is drawn antialiased and never zoomed, turned or faded) and the lines
    // times the height plus the spaces between them.
    void Measure();

protected:
    TKavoObject* GetOrCreateComponent() override;
    void ApplyValues(const TCustomFrame& frame, const TImageTrackValues& values) override;

private:
    // The style every tick hands over, in its order, then the text; a label re-renders only on a change.
    // A caption the label cannot render (too large for a surface) stays empty, and the film steps on.
    void ApplyCaption(TKavoObject& label) const;

    std::string text_;
    bool antialias_ = false;
    std::string fontName_;
    int32_t fontHeight_ = 12;
    int32_t lineSpace_ = 0;
    uint8_t fontStyle_ = 0;
    int32_t fontColor_ = 0xFFFFFF;
    int32_t textWidth_ = 0;
    int32_t textHeight_ = 0;
    int32_t hAlign_ = 0;
};

}  // namespace kavo
