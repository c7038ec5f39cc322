/*
 * Drives a text label along a film track and measures the text to give the track its size. A newly
 * set text, font, height, style or spacing is measured at once, while a track read from a stream
 * keeps its values unmeasured until LoadResources. Applying a frame hands over the caption first
 * and then the frame's position, alpha, angle and zoom, either to the manager's control in control
 * mode or to the label component made here.
 */
#include "components/label_frame_list.h"

#include <algorithm>

#include "components/coordinates.h"
#include "components/film_manager.h"
#include "components/kavo_base_list.h"
#include "components/kavo_label.h"
#include "components/kavo_scene.h"
#include "components/kavo_screen.h"
#include "files/error.h"
#include "files/stream_io.h"
#include "graphics/font_pixel.h"
#include "graphics/font_pixel_manager.h"
#include "graphics/sjis_codes.h"
#include "platform/font_rasterizer.h"

namespace kavo {

TLabelFrameList::TLabelFrameList(TFilmManager& manager) : TCustomImageFrameList(manager) {
    Length = 5;
    Frames.push_back(std::make_unique<TLabelFrame>(*this));
}

void TLabelFrameList::SetText(std::string_view value) {
    text_ = value;
    Measure();
}

void TLabelFrameList::SetFontName(std::string_view value) {
    fontName_ = value;
    Measure();
}

void TLabelFrameList::SetAntialias(bool value) {
    antialias_ = value;
    Measure();
}

void TLabelFrameList::SetFontHeight(int32_t value) {
    fontHeight_ = value;
    Measure();
}

void TLabelFrameList::SetFontStyle(uint8_t value) {
    fontStyle_ = value;
    Measure();
}

void TLabelFrameList::SetLineSpace(int32_t value) {
    lineSpace_ = value;
    Measure();
}

void TLabelFrameList::ReadFromStream(TStream& stream, std::string_view directory, int32_t version) {
    TCustomImageFrameList::ReadFromStream(stream, directory, version);
    // Stored as read: LoadResources measures once the film is linked.
    text_ = ReadStreamString(stream);
    antialias_ = ReadStreamByte(stream) != 0;
    fontName_ = ReadStreamString(stream);
    fontHeight_ = ReadStreamInt(stream);
    // Older streams hold a number here too; it is read and dropped so that the style and colour
    // after it are taken from the right place.
    if (version >= 103)
        lineSpace_ = ReadStreamInt(stream);
    else
        ReadStreamInt(stream);
    fontStyle_ = ReadStreamByte(stream);
    fontColor_ = ReadStreamInt(stream);
    // The setter folds a stored byte such as 7 to 2. Below version 103 no byte is read and the
    // alignment stays as it was.
    if (version >= 103) SetHAlign(ReadStreamByte(stream));
}

void TLabelFrameList::Measure() {
    const bool plain = GetAlphaStart() == 255 && GetAlphaEnd() == 255 && antialias_ &&
                       GetScaleXStart() == 1.0 && GetScaleYStart() == 1.0 && GetScaleXEnd() == 1.0 &&
                       GetScaleYEnd() == 1.0 && GetAngleStart() == 0 && GetAngleEnd() == 0;
    // Measuring at four times the height keeps quarter pixels of the advances until the final
    // division: height 12 is measured at 48, and a sum of 250 gives a width of 62.
    const int32_t m = plain ? 4 : 1;
    const int32_t height = platform::BoundFontHeight(ClampToInt32(int64_t{fontHeight_} * m));
    TFontPixelManager& cache = FontPixelMan();
    const std::string& face = fontName_.empty() ? GothicFace() : fontName_;
    const bool italic = (fontStyle_ & 2) != 0;
    int64_t widest = 0;
    int64_t lines = 0;
    size_t start = 0;
    // Lines end at CR LF, LF or CR; CR and LF are never the second byte of a double-byte character.
    while (!text_.empty() && start <= text_.size()) {
        size_t end = text_.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text_.size();
        ++lines;
        const std::string_view line(text_.data() + start, end - start);
        if (!line.empty()) {
            const std::vector<uint16_t> codes = SjisCodes(line);
            int64_t width = 0;
            try {
                cache.SetQuality(0);
                for (uint16_t code : codes)
                    width += cache.GetGlyph(code, face, height, fontStyle_).Advance();
                if (italic && !codes.empty())
                    width -= cache.GetAbcWidths(codes.back(), face, height, fontStyle_).C;
            } catch (const EKavoError&) {
                // A font that gives no metrics measures nothing.
                width = 0;
            }
            widest = std::max(widest, width);
        }
        if (end == text_.size()) break;
        // CR LF is one break: with it at index 1, the next line starts at 3.
        start = end + (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n' ? 2 : 1);
        // A break at the very end opens no further line, whereas an empty line between two others
        // still adds its height.
        if (start == text_.size()) break;
    }
    textWidth_ = ClampToInt32(widest / m);
    int64_t total = lines * int64_t{fontHeight_};
    // Spacing lies only between lines: three lines of height 12 with spacing 2 give 36 + 4 = 40.
    if (lines > 1) total += (lines - 1) * int64_t{lineSpace_};
    textHeight_ = ClampToInt32(total);
}

TKavoObject* TLabelFrameList::GetOrCreateComponent() {
    if (TKavoObject* component = component_.Get()) return component;
    TKavoBaseList* scene = Manager->Scene();
    TKavoLabel* label = component_.GetOrMake<TKavoLabel>(scene, [this] { return MakeComponentName(); });
    // The XOR picks the other screen: with index 0 active and OtherScreen set, base 1 becomes the
    // parent. A component that already existed was returned above with its parent untouched.
    if (label != nullptr) label->SetParent(scene->GetBase(scene->GetActiveIndex() ^ (OtherScreen ? 1 : 0)));
    return label;
}

void TLabelFrameList::ApplyCaption(TKavoObject& label) const {
    // A setter that throws skips those after it, yet ApplyValues still goes on to the priority,
    // position and remaining values.
    try {
        label.SetFontName(fontName_);
        label.SetFontHeight(fontHeight_);
        label.SetLineSpace(lineSpace_);
        label.SetFontColor(fontColor_);
        label.SetFontStyle(IntToFontStyle(fontStyle_));
        label.SetAntialias(antialias_);
        label.SetHAlign(static_cast<uint8_t>(hAlign_));
        label.SetFlipH(FlipH);
        label.SetFlipV(FlipV);
        label.SetText(text_);
    } catch (const EKavoError&) {
        // The label keeps the values it took with its surfaces empty; values that stay render nothing again.
    }
}

void TLabelFrameList::ApplyValues(const TCustomFrame&, const TImageTrackValues& values) {
    TKavoObject* label = nullptr;
    if (Manager->ControlMode()) {
        TKavoControl* control = Manager->Control();
        if (control == nullptr) return;
        ApplyCaption(*control);
        // Added in 64 bits and clamped, so two large priorities cannot wrap. The track's priority
        // counts relative to the control's here, but stands alone for a component.
        control->SetPriority(ClampToInt32(int64_t{Manager->ControlPriority()} + Priority));
        control->SetMotionLeft(values.x);
        control->SetMotionTop(values.y);
        label = control;
    } else {
        label = component_.Get();
        if (label == nullptr) return;
        if (Manager->HasCinema()) PlaceOnParent(*label);
        ApplyCaption(*label);
        label->SetPriority(Priority);
        label->SetLeft(values.x);
        label->SetTop(values.y);
    }
    label->SetOffsetX(values.offsetX);
    label->SetOffsetY(values.offsetY);
    label->SetAlpha(values.alpha);
    label->SetAngle(values.angle);
    label->SetZoomX(values.zoomX);
    label->SetZoomY(values.zoomY);
    ApplyClip(*label, values.clip);
}

}  // namespace kavo
