/*
 * Paints a flat rectangle with an optional border and keeps the values it is painted from. The
 * setters only store a changed value and mark the area. Draw later reads the stored fields and
 * chooses between copying, blending and adding by the alpha. Source and repeat act on the
 * control's motion instead, which a film name starts and any change of name ends first.
 */
#include "components/kavo_box.h"

#include "components/coordinates.h"
#include "components/kavo_screen.h"
#include "files/path_routines.h"
#include "files/sjis_case.h"
#include "graphics/color.h"
#include "graphics/custom_dibx.h"

namespace kavo {

TKavoBox::TKavoBox(TKavoScene* owner) : TKavoControl(owner) {}

TKavoBox::~TKavoBox() {
    Invalidate();
}

// Stores and marks only on a real change, so a script that sets the same value every frame causes
// no redraw. The result tells whether the value changed.
bool TKavoBox::ChangeAndInvalidate(int32_t& field, int32_t value) {
    if (field == value) return false;
    field = value;
    Invalidate();
    return true;
}

void TKavoBox::SetBorderWidth(int32_t value) {
    ChangeAndInvalidate(borderWidth_, value);
}

void TKavoBox::SetBorderColor(int32_t value) {
    ChangeAndInvalidate(borderColor_, value);
}

void TKavoBox::SetAlpha(int32_t value) {
    ChangeAndInvalidate(alpha_, value);
}

// The old film is dropped before the extension is looked at, so a name without a film still ends
// it. Setting the same name again returns early and does not restart the film.
void TKavoBox::SetSource(std::string_view value) {
    if (value == source_) return;
    source_ = value;
    SetMotion(nullptr);
    if (SameTextCp932(ExtractFileExt(value), ".kmt")) StartMotion(value);
}

void TKavoBox::SetRepeat(bool value) {
    if (value == repeat_) return;
    repeat_ = value;
    if (TKavoMotion* motion = GetMotion(); value && motion && motion->IsFinished()) motion->Restart();
}

void TKavoBox::Draw() {
    if (GetVisible() && alpha_ > 0 && alpha_ < 512) {
        // Colours are converted to pixels by the owner screen's image, while the drawing goes to
        // the target surface. Without either one the box is left out.
        TKavoScreen* base = GetOwnerBase();
        TCustomDIBX* format = base ? base->GetImage() : nullptr;
        TCustomDIBX* target = GetTargetSurface();
        if (format && target) {
            // In the adding range the strength goes into the colour before conversion: alpha 384
            // adds the colour scaled by 128.
            const bool add = alpha_ >= 256;
            auto pixelOf = [&](int32_t colour) {
                return static_cast<uint32_t>(
                    format->ColorToPixel(add ? ScaleColor(colour, alpha_ - 256) : colour));
            };
            auto fill = [&](const TRect& rect, int32_t colour) {
                const uint32_t pixel = pixelOf(colour);
                if (add)
                    target->FillRectAdd(rect, pixel);
                else if (alpha_ == 255)
                    target->FillRect(rect, pixel);
                else
                    target->FillRectAlpha(rect, pixel, alpha_);
            };
            const TRect rect = GetScreenRect();
            const int32_t color = GetColor();
            if (borderWidth_ > 0) {
                if (borderColor_ >= 0) {
                    const uint32_t pixel = pixelOf(borderColor_);
                    if (add)
                        target->FrameRectAdd(rect, borderWidth_, pixel);
                    else if (alpha_ == 255)
                        target->FrameRect(rect, borderWidth_, pixel);
                    else
                        target->FrameRectAlpha(rect, borderWidth_, pixel, alpha_);
                }
                if (color >= 0) {
                    // The inside shrinks by the border on each side even when a negative border
                    // colour leaves the frame unpainted: width 100 with border 10 fills 80,
                    // starting 10 further in. The sums are done in 64 bits because twice a large
                    // border would overflow 32.
                    const int64_t border = borderWidth_;
                    const TRect inner =
                        ClampedBounds(int64_t{GetScreenLeft()} + border, int64_t{GetScreenTop()} + border,
                                      int64_t{GetWidth()} - 2 * border, int64_t{GetHeight()} - 2 * border);
                    fill(inner, color);
                }
            } else if (color >= 0) {
                fill(rect, color);
            }
        }
    }
    TKavoControl::Draw();
}

}  // namespace kavo
