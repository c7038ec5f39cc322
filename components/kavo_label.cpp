/*
 * Draws a block of text by rendering it once into two surfaces, glyph colours and an 8-bit
 * coverage mask, then putting those on the target on each draw. SetText splits the text into
 * lines. It and the setters for font, spacing, alignment and antialiasing run Render when the
 * value changes, which measures the lines, sizes the control and surfaces, and records the covered
 * rect of each line. Zoom, flips, angle and alpha act at draw time, so changing them marks an area
 * dirty without rendering glyphs again. Draw, GetDrawRect and HitTest must agree on the geometry,
 * pivot and angle included.
 */
#include "components/kavo_label.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/coordinates.h"
#include "components/kavo_screen.h"
#include "files/path_routines.h"
#include "files/sjis_case.h"
#include "graphics/font_pixel_manager.h"
#include "graphics/sjis_codes.h"

namespace kavo {
namespace {

// Depths accepted for the colour surface; an 8-bit image, for instance, is passed over by
// SurfaceBitCount.
bool IsSurfaceDepth(int32_t bits) {
    return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// Stores a new value; false when it was already there.
template <typename T, typename V>
bool Change(T& field, const V& value) {
    // The field is compared before conversion, so setting a string to its present value builds no
    // new string.
    if (field == value) return false;
    field = T(value);
    return true;
}

}  // namespace

// No Render here: with no lines there is nothing to draw until SetText brings some.
TKavoLabel::TKavoLabel(TKavoScene* owner) : TKavoControl(owner), fontName_(PGothicFace()) {}

TKavoLabel::~TKavoLabel() = default;

// Line breaks come out as CR LF whatever form went in, with none after the last line.
std::string TKavoLabel::GetText() const {
    std::string text;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) text += "\r\n";
        text += lines_[i];
    }
    return text;
}

bool TKavoLabel::HoldsText(std::string_view value) const {
    // Split as SetText splits, compared line by line without building anything.
    size_t line = 0, start = 0;
    // Running out of stored lines counts as a mismatch, so a longer value fails here and a shorter
    // one at the final line count.
    auto next = [&](std::string_view text) { return line < lines_.size() && lines_[line++] == text; };
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\r' && value[i] != '\n') continue;
        if (!next(value.substr(start, i - start))) return false;
        if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
        start = i + 1;
    }
    const std::string_view last = value.substr(start);
    // An empty rest adds no line, as in SetText: "a" and "a\n" both match the single line "a".
    return (last.empty() || next(last)) && line == lines_.size();
}

void TKavoLabel::SetText(std::string_view value) {
    // A film hands its text every tick, line breaks of any form: the same lines render nothing.
    if (HoldsText(value)) return;
    // CR and LF never occur as the second byte of a double-byte character.
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\r' && value[i] != '\n') continue;
        lines.emplace_back(value.substr(start, i - start));
        // CR LF is one break; without this skip the LF would end a second, empty line.
        if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
        start = i + 1;
    }
    lines.emplace_back(value.substr(start));
    // Drops one empty line at the end: "" gives no lines, "a\n" gives one, "a\n\n" gives "a" and
    // an empty line.
    if (lines.back().empty()) lines.pop_back();
    lines_ = std::move(lines);
    Render();
}

// An empty name is allowed; Render then uses GothicFace().
void TKavoLabel::SetFontName(std::string_view value) {
    if (Change(fontName_, value)) Render();
}

void TKavoLabel::SetFontHeight(int32_t value) {
    if (Change(fontHeight_, value)) Render();
}

void TKavoLabel::SetFontStyle(FontStyleSet value) {
    if (Change(fontStyle_, value)) Render();
}

void TKavoLabel::SetLineSpace(int32_t value) {
    if (Change(lineSpace_, value)) Render();
}

void TKavoLabel::SetHAlign(uint8_t value) {
    if (Change(hAlign_, value)) Render();
}

void TKavoLabel::SetAntialias(bool value) {
    if (Change(antialias_, value)) Render();
}

void TKavoLabel::SetFontColor(int32_t value) {
    if (!Change(fontColor_, value)) return;
    Render();
    Invalidate();
}

void TKavoLabel::SetZoomX(int32_t value) {
    SetZoom(zoomX_, value);
}

void TKavoLabel::SetZoomY(int32_t value) {
    SetZoom(zoomY_, value);
}

void TKavoLabel::SetZoom(int32_t& zoom, int32_t value) {
    if (value == zoom) return;
    // Dirties the area covered at the old zoom; the call after FitToText does the same for the new
    // size. Both are needed when the text shrinks.
    Invalidate();
    // Zoom is in 1/256, so 256 is full size; 0 and negative values become 1.
    zoom = std::max(value, 1);
    FitToText();
    Invalidate();
}

void TKavoLabel::SetFlipH(bool value) {
    if (Change(flipH_, value)) Invalidate();
}

void TKavoLabel::SetFlipV(bool value) {
    if (Change(flipV_, value)) Invalidate();
}

void TKavoLabel::SetAlpha(int32_t value) {
    if (Change(alpha_, value)) Invalidate();
}

void TKavoLabel::SetAngle(int32_t value) {
    if (value == angle_) return;
    // Marked before and after the change, since the bounding box of the turned text differs
    // between the two angles.
    Invalidate();
    angle_ = value;
    Invalidate();
}

void TKavoLabel::SetSource(std::string_view value) {
    if (value == source_) return;
    source_ = value;
    // Lets go of the present motion for any new source; a name without the ".kmt" extension leaves
    // the label with none.
    SetMotion(nullptr);
    if (SameTextCp932(ExtractFileExt(source_), ".kmt")) StartMotion(source_);
}

void TKavoLabel::SetRepeat(bool value) {
    if (value == repeat_) return;
    repeat_ = value;
    // Turning repeat on revives a film that has already ended; one still running is left alone.
    if (value)
        if (TKavoMotion* motion = GetMotion(); motion && motion->IsFinished()) RestartMotion();
}

void TKavoLabel::FitToText() {
    // Widened to 64 bits before multiplying, so a large text at high zoom cannot overflow. A width
    // of 100 at zoom 384 gives 150.
    SetBounds(GetLeft(), GetTop(), ClampToInt32(int64_t{textWidth_} * zoomX_ / 256),
              ClampToInt32(int64_t{textHeight_} * zoomY_ / 256));
}

// Tries the screen's image first, then the target surface, and falls back to 32 bits when neither
// has an accepted depth.
int32_t TKavoLabel::SurfaceBitCount() const {
    if (TKavoScreen* base = GetOwnerBase())
        if (TCustomDIBX* image = base->GetImage(); image && IsSurfaceDepth(image->GetBitCount()))
            return image->GetBitCount();
    if (TCustomDIBX* target = GetTargetSurface(); target && IsSurfaceDepth(target->GetBitCount()))
        return target->GetBitCount();
    return 32;
}

void TKavoLabel::Render() {
    TFontPixelManager& cache = FontPixelMan();
    // Set before any glyph is fetched, as both the measuring and the drawing pass below take
    // glyphs from this cache.
    cache.SetQuality(antialias_ ? 3 : 0);
    const std::string& face = fontName_.empty() ? GothicFace() : fontName_;
    // A script's font height is bounded before it sizes any glyph or surface.
    const int32_t height = platform::BoundFontHeight(fontHeight_);
    const auto style = static_cast<uint8_t>(FontStyleToInt(fontStyle_));

    std::vector<std::vector<uint16_t>> codes(lines_.size());
    std::vector<std::vector<int32_t>> advances(lines_.size());
    std::vector<int64_t> lineWidths(lines_.size(), 0);
    int64_t textWidth = 0;
    for (size_t i = 0; i < lines_.size(); ++i) {
        codes[i] = SjisCodes(lines_[i]);
        for (uint16_t code : codes[i]) {
            const int32_t advance = ClampToInt32(cache.GetGlyph(code, face, height, style).Advance());
            advances[i].push_back(advance);
            lineWidths[i] += advance;
        }
        textWidth = std::max(textWidth, lineWidths[i]);
    }
    // Line space follows the last line too: height 20 with space 4 gives three lines a text height
    // of 72.
    const int64_t lineStep = int64_t{height} + lineSpace_;
    textWidth_ = ClampToInt32(textWidth);
    textHeight_ = ClampToInt32(lineStep * static_cast<int64_t>(lines_.size()));
    FitToText();

    // Emptied before the surfaces are touched, so the unscaled path of Draw finds no old rects if
    // the text is empty or SetSize throws.
    lineRects_.clear();
    if (textWidth_ != 0 && textHeight_ != 0) {
        const int32_t bits = SurfaceBitCount();
        // Surfaces are kept while size and depth still fit, so a change of text with equal
        // measures allocates nothing.
        if (colour_.GetWidth() != textWidth_ || colour_.GetHeight() != textHeight_ ||
            colour_.GetBitCount() != bits || mask_.GetWidth() != textWidth_ ||
            mask_.GetHeight() != textHeight_ || mask_.GetBitCount() != 8) {
            try {
                colour_.SetSize(textWidth_, textHeight_, bits);
                mask_.SetSize(textWidth_, textHeight_, 8);
            } catch (...) {
                // A text too large for a surface leaves nothing half made.
                colour_.SetSize(0, 0, bits);
                mask_.SetSize(0, 0, 8);
                throw;
            }
        }
        // A kept mask still holds the coverage of the previous text.
        mask_.Clear(0);
        TCustomDIBX* target = GetTargetSurface();
        const auto colour = static_cast<uint32_t>(
            (target ? *target : static_cast<TCustomDIBX&>(colour_)).ColorToPixel(fontColor_));
        const TRect surface = mask_.GetBoundsRect();
        int64_t y = 0;
        for (size_t i = 0; i < lines_.size(); ++i, y += lineStep) {
            int64_t x = 0;
            // 1 centres, 2 aligns right, anything else stays left. For a 40 wide line in a text
            // 100 wide, x starts at 30, 60 or 0.
            if (hAlign_ == 1)
                x = (textWidth - lineWidths[i]) / 2;
            else if (hAlign_ == 2)
                x = textWidth - lineWidths[i];
            TRect lineRect;
            const size_t count = codes[i].size();
            for (size_t j = 0; j < count; ++j) {
                const int32_t advance = advances[i][j];
                TFontPixel& glyph = cache.GetGlyph(codes[i][j], face, height, style);
                TRect covered;
                glyph.Draw(colour_, mask_, ClampedBounds(x, y, advance, height), 0, 0, j == 0, j + 1 == count,
                           colour, 0, 0, covered);
                lineRect = UnionRect(lineRect, covered);
                x += advance;
            }
            // Kept inside the mask because Draw uses these as source rects. Lines that cover
            // nothing add no rect, so lineRects_ can be shorter than lines_ and must not be
            // indexed by line.
            const TRect clipped = ClipRectToRect(lineRect, surface);
            if (!RectIsEmpty(clipped)) lineRects_.push_back(clipped);
        }
    }
    Invalidate();
}

// Gives the pivot in screen coordinates and the same point within the unzoomed text. Left and Top
// are scaled first if the position is zoomed: Left 100 at zoom 512 becomes 200.
void TKavoLabel::GetPivotAndOffset(TPoint& position, TPoint& offset) const {
    int64_t x = GetLeft(), y = GetTop();
    if (GetPosZoomed()) {
        x = x * zoomX_ / 256;
        y = y * zoomY_ / 256;
    }
    if (TKavoControl* parent = GetParent()) {
        x += int64_t{parent->GetScreenLeft()} - parent->GetScrollX();
        y += int64_t{parent->GetScreenTop()} - parent->GetScrollY();
    }
    position = {ClampToInt32(x), ClampToInt32(y)};
    int64_t ox = GetOffsetX(), oy = GetOffsetY();
    // Mirrors the offset with the picture: in a surface 100 wide, offset 10 becomes 89.
    if (flipH_) ox = int64_t{colour_.GetWidth()} - ox - 1;
    if (flipV_) oy = int64_t{colour_.GetHeight()} - oy - 1;
    offset = {ClampToInt32(ox), ClampToInt32(oy)};
}

// For turned text this is the bounding box, larger than the text itself; it serves dirty marking,
// while HitTest goes by the unturned rect.
TRect TKavoLabel::GetDrawRect() const {
    if (angle_ == 0) return GetScreenRect();
    TPoint position, offset;
    GetPivotAndOffset(position, offset);
    return RotatedBounds(position.x, position.y, offset.x, offset.y, angle_,
                         Bounds(0, 0, textWidth_, textHeight_), zoomX_, zoomY_, colour_.GetWidth(),
                         colour_.GetHeight(), flipH_, flipV_);
}

void TKavoLabel::Invalidate() {
    TKavoScreen* base = GetOwnerBase();
    if (!base || !GetVisible() || lines_.empty()) return;
    TRect rect = GetDrawRect();
    if (TKavoControl* parent = GetParent(); parent && !parent->ClipToDrawRect(rect)) return;
    const TRect clip = GetScreenClipRect();
    // An empty clip rect means no limit, not that nothing is visible.
    if (!RectIsEmpty(clip) && !IntersectRectInPlace(rect, clip)) return;
    ExtendDirtyRect(rect);
    base->AddDirtyRect(rect);
}

// Picks one of three ways: turned, unscaled or stretched. The early returns skip
// TKavoControl::Draw as well.
void TKavoLabel::Draw() {
    if (lines_.empty() || alpha_ == 0) return;
    TCustomDIBX* target = GetTargetSurface();
    if (!target) return;
    if (angle_ != 0) {
        TPoint position, offset;
        GetPivotAndOffset(position, offset);
        target->DrawRotateZoomMask(position.x, position.y, zoomX_, zoomY_, colour_, colour_.GetBoundsRect(),
                                   offset.x, offset.y, angle_, flipH_, flipV_, mask_, alpha_);
    } else if (GetWidth() == textWidth_ && GetHeight() == textHeight_) {
        // At natural size the mask is filled with one colour, line by line, which passes over the
        // empty space between lines and needs no colour_.
        const auto colour = static_cast<uint32_t>(target->ColorToPixel(fontColor_));
        const int64_t left = GetScreenLeft(), top = GetScreenTop();
        for (const TRect& r : lineRects_)
            target->DrawMaskColor(ClampToInt32(left + r.Left), ClampToInt32(top + r.Top), mask_, r, false,
                                  false, colour, alpha_);
    } else if (GetWidth() > 0 && GetHeight() > 0) {
        // Alpha above 255 selects the additive draw with the excess over 256: 300 gives strength
        // 44.
        if (alpha_ > 255)
            target->StretchDrawAddMask(GetScreenRect(), colour_, colour_.GetBoundsRect(), flipH_, flipV_,
                                       mask_, alpha_ - 256);
        else
            target->StretchDrawMask(GetScreenRect(), colour_, colour_.GetBoundsRect(), flipH_, flipV_, mask_,
                                    alpha_);
    }
    TKavoControl::Draw();
}

TKavoObject* TKavoLabel::HitTest(TPoint point, uint32_t mask) {
    if (!GetVisible()) return nullptr;
    TRect area = GetDrawRect();
    TPoint probe = point;
    if (angle_ != 0) {
        // Turned back about the pivot by the angle (1/256 of a turn), the point lands on the text as it
        // lies unturned; the turned bounds would take clicks beside the text and miss some on it.
        const TPoint pivot = GetScreenPivot();
        // Worked through for angle 64, a quarter turn: cosine 0, sine 1, so a point 10 below the
        // pivot is probed 10 to its right.
        const double theta = angle_ * 2.0 * std::numbers::pi / 256.0;
        const double c = std::cos(theta), s = std::sin(theta);
        const double dx = static_cast<double>(point.x) - pivot.x, dy = static_cast<double>(point.y) - pivot.y;
        // Clamped before rounding because llround has no defined result beyond the 64-bit range.
        auto toInt = [](double v) { return ClampToInt32(std::llround(std::clamp(v, -4e18, 4e18))); };
        probe = {toInt(pivot.x + dx * c + dy * s), toInt(pivot.y - dx * s + dy * c)};
        area = GetScreenRect();
    }
    if (!PointInRect(probe, area)) return nullptr;
    // Children are asked last to first, with the original point rather than the turned-back one,
    // and only once the point lies on the label.
    for (int i = GetChildCount(); i-- > 0;)
        if (TKavoObject* hit = GetChild(i)->HitTest(point, mask)) return hit;
    const uint8_t ignore = GetIgnoreMouse();
    // The label is hit when the mask has the bit numbered by IgnoreMouse: value 2 needs bit 4. The
    // check against 32 keeps the shift defined.
    return ignore < 32 && ((mask >> ignore) & 1u) ? this : nullptr;
}

void TKavoLabel::RecreateSurfaces() {
    // Renders anew rather than restoring pixels, so the depth and pixel colour are taken from the
    // surfaces now in place.
    Render();
    TKavoControl::RecreateSurfaces();
}

}  // namespace kavo
