/*
 * Shows one picture, either the control's own surface or one supplied from outside, and keeps
 * track of what has to be repainted. Setters that change the picture's look or place mark areas
 * dirty through Invalidate and MarkPicture; zoom changes also set needsRelayout_, and the next
 * Update refits the size and marks the old and new places. Draw runs the hooks around DrawImage,
 * which picks a rotated, stretched or unscaled draw from Rotation and the shown size. A zoom of 0
 * on an axis means the size was set by hand, which the fitting, EffectiveZoom and the setters all
 * rely on. Hit tests go back from the screen to mask pixels with that same scale.
 */
#include "components/kavo_custom_image.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/coordinates.h"
#include "components/kavo_screen.h"
#include "graphics/dibx.h"
#include "graphics/screen_manager.h"

namespace kavo {

namespace {

std::unique_ptr<TCustomDIBX> NewOwnImage() {
    // Memory surfaces are the only kind on this platform.
    return std::make_unique<TDIBX>();
}

// A ColorKey of -1 stands for no key. The flag goes only to the draws without a mask; with a mask
// the key plays no part.
bool KeyFlag(const TCustomDIBX& picture) {
    return picture.ColorKey != -1;
}

}  // namespace

// Above 255 the strength starts again from 0: an alpha of 300 adds with strength 44, and 256 adds
// with strength 0.
void DrawPictureByAlpha(TCustomDIBX& target, int32_t x, int32_t y, TCustomDIBX& picture, TCustomDIBX* mask,
                        const TRect& sourceRect, bool flipH, bool flipV, int32_t alpha) {
    if (alpha < 1) return;
    if (alpha < 255) {
        if (mask)
            target.DrawMaskAlpha(x, y, picture, sourceRect, flipH, flipV, *mask, alpha);
        else
            target.DrawAlpha(x, y, picture, sourceRect, KeyFlag(picture), flipH, flipV, alpha);
    } else if (alpha == 255) {
        if (mask)
            target.DrawMask(x, y, picture, sourceRect, flipH, flipV, *mask);
        else
            target.Draw(x, y, picture, sourceRect, KeyFlag(picture), flipH, flipV);
    } else if (mask) {
        target.DrawAddMask(x, y, picture, sourceRect, flipH, flipV, *mask, alpha - 256);
    } else {
        target.DrawAdd(x, y, picture, sourceRect, KeyFlag(picture), flipH, flipV, alpha - 256);
    }
}

// Unlike the unscaled form, 255 has no branch of its own here and goes through the blending calls
// with full alpha.
void StretchPictureByAlpha(TCustomDIBX& target, const TRect& destRect, TCustomDIBX& picture,
                           TCustomDIBX* mask, bool flipH, bool flipV, int32_t alpha) {
    if (alpha < 1) return;
    const TRect all = picture.GetBoundsRect();
    if (alpha <= 255) {
        if (mask)
            target.StretchDrawMask(destRect, picture, all, flipH, flipV, *mask, alpha);
        else
            target.StretchDrawAlpha(destRect, picture, all, KeyFlag(picture), flipH, flipV, alpha);
    } else if (mask) {
        target.StretchDrawAddMask(destRect, picture, all, flipH, flipV, *mask, alpha - 256);
    } else {
        target.StretchDrawAdd(destRect, picture, all, KeyFlag(picture), flipH, flipV, alpha - 256);
    }
}

TKavoCustomImage::TKavoCustomImage(TKavoScene* owner) : TKavoControl(owner), ownImage_(NewOwnImage()) {}

// The picture's place has to be marked while the surfaces and the size still exist. Invalidate
// looks into the current picture, so a supplied one must still be alive here or have been dropped
// with DropSuppliedPicture.
TKavoCustomImage::~TKavoCustomImage() {
    Invalidate();
}

bool TKavoCustomImage::IsAutoSize() const {
    return GetMotion() == nullptr;
}

// A supplied picture hides the own one without destroying it. The result is null between
// ReleaseSurfaces and RecreateSurfaces unless a picture is supplied, so callers check it.
TCustomDIBX* TKavoCustomImage::GetImage() const {
    return suppliedImage_ ? suppliedImage_ : ownImage_.get();
}

TRect TKavoCustomImage::GetDrawRect() const {
    if (Rotation() == 0) return GetScreenRect();
    TCustomDIBX* picture = GetImage();
    return GetRotatedRect(picture ? picture->GetBoundsRect() : TRect{0, 0, 1, 1});
}

// FitToImage calls the base setters directly, because going through this override would reset the
// zoom to 0 on each refit.
void TKavoCustomImage::SetWidth(int32_t value) {
    TKavoControl::SetWidth(value);
    if (IsAutoSize()) zoomX_ = 0;
}

void TKavoCustomImage::SetHeight(int32_t value) {
    TKavoControl::SetHeight(value);
    if (IsAutoSize()) zoomY_ = 0;
}

int32_t TKavoCustomImage::GetOrigWidth() const {
    TCustomDIBX* picture = GetImage();
    return picture ? picture->GetWidth() : 0;
}

int32_t TKavoCustomImage::GetOrigHeight() const {
    TCustomDIBX* picture = GetImage();
    return picture ? picture->GetHeight() : 0;
}

// Children placed in this picture's pixels take their size from this control's shown size, so they
// must refit too. Only flags are set here; the sizes change in Update.
void TKavoCustomImage::MarkRelayout() {
    needsRelayout_ = true;
    for (int i = 0; i < GetChildCount(); ++i)
        if (TKavoControl* child = GetChild(i); child && child->GetPosZoomed()) child->SetNeedsRelayout(true);
}

// Zero and negative values are stored as 1, because 0 is kept for a size set by hand. This
// Invalidate marks the place at the old size; Update marks the new one after refitting.
void TKavoCustomImage::SetZoomX(int32_t value) {
    if (value == zoomX_) return;
    Invalidate();
    zoomX_ = value <= 0 ? 1 : value;
    MarkRelayout();
}

void TKavoCustomImage::SetZoomY(int32_t value) {
    if (value == zoomY_) return;
    Invalidate();
    zoomY_ = value <= 0 ? 1 : value;
    MarkRelayout();
}

void TKavoCustomImage::SetPosZoomed(bool value) {
    if (value == GetPosZoomed()) return;
    TKavoControl::SetPosZoomed(value);
    MarkRelayout();
}

// Only the pointer is compared and stored, so new pixels in the same surface need an Invalidate
// from the caller. Null goes back to the own image. The place is marked before and after the
// switch, since the two pictures may cover different areas, and the size is not refitted here.
void TKavoCustomImage::SetImage(TCustomDIBX* image) {
    if (image == suppliedImage_) return;
    Invalidate();
    suppliedImage_ = image;
    Invalidate();
}

// The refit matters for a child tied to its parent's picture: FitToImage measures a mirrored span
// from the far edge, where rounding can give another width.
void TKavoCustomImage::SetFlipH(bool value) {
    if (value == flipH_) return;
    Invalidate();
    flipH_ = value;
    FitWidthToImage();
    Invalidate();
}

void TKavoCustomImage::SetFlipV(bool value) {
    if (value == flipV_) return;
    Invalidate();
    flipV_ = value;
    FitHeightToImage();
    Invalidate();
}

// Opacity does not enter the rectangle MarkPicture works out, so one mark is enough, whereas
// turning or mirroring marks before and after.
void TKavoCustomImage::SetAlpha(int32_t value) {
    if (value == alpha_) return;
    alpha_ = value;
    Invalidate();
}

void TKavoCustomImage::SetAngle(int32_t value) {
    if (value == angle_) return;
    Invalidate();
    angle_ = value;
    Invalidate();
}

// In 1/256 units: a picture 100 wide shown 150 wide by hand gives 150 * 256 / 100 = 384. The
// result is at least 1, so MaskHit can divide by it; with no picture or no shown size it is 256,
// the natural scale.
int64_t TKavoCustomImage::EffectiveZoom(Axis axis) const {
    const bool x = axis == Axis::X;
    const int64_t zoom = x ? zoomX_ : zoomY_;
    if (zoom > 0) return zoom;
    TCustomDIBX* picture = GetImage();
    const int64_t size = picture ? (x ? picture->GetWidth() : picture->GetHeight()) : 0;
    const int64_t shown = x ? GetWidth() : GetHeight();
    return size > 0 && shown > 0 ? std::max<int64_t>(1, shown * 256 / size) : 256;
}

// Sums are made in 64 bits and clamped only at the end, so large positions do not wrap on the way.
// A running motion replaces Left and Top altogether; otherwise a zoomed position is scaled, so a
// Left of 100 at zoom 128 becomes 50.
void TKavoCustomImage::GetPivotAndOffset(TPoint& pivot, TPoint& offset) const {
    int64_t px, py;
    if (GetMotion()) {
        px = GetMotionLeft();
        py = GetMotionTop();
    } else if (GetPosZoomed()) {
        px = int64_t{GetLeft()} * zoomX_ / 256;
        py = int64_t{GetTop()} * zoomY_ / 256;
    } else {
        px = GetLeft();
        py = GetTop();
    }
    px += GetPlusX();
    py += GetPlusY();
    if (TKavoControl* parent = GetParent()) {
        px += int64_t{parent->GetScreenLeft()} - parent->GetScrollX();
        py += int64_t{parent->GetScreenTop()} - parent->GetScrollY();
    }
    pivot = {ClampToInt32(px), ClampToInt32(py)};
    int64_t ox = GetOffsetX(), oy = GetOffsetY();
    // Mirroring moves the picture point that lands on the pivot: offset 10 in a picture 100 wide
    // becomes 100 - 10 - 1 = 89.
    if (TCustomDIBX* picture = GetImage()) {
        if (flipH_) ox = int64_t{picture->GetWidth()} - ox - 1;
        if (flipV_) oy = int64_t{picture->GetHeight()} - oy - 1;
    }
    offset = {ClampToInt32(ox), ClampToInt32(oy)};
}

TRect TKavoCustomImage::GetRotatedRect(const TRect& rect) const {
    const TPoint pivot = GetScreenPivot();
    TCustomDIBX* picture = GetImage();
    const int32_t w = picture ? picture->GetWidth() : 1, h = picture ? picture->GetHeight() : 1;
    return RotatedBounds(pivot.x, pivot.y, GetOffsetX(), GetOffsetY(), Rotation(), rect,
                         ClampToInt32(EffectiveZoom(Axis::X)), ClampToInt32(EffectiveZoom(Axis::Y)), w, h,
                         flipH_, flipV_);
}

// An empty picture skips the hooks and DrawImage but still reaches the base Draw; a missing
// picture or a size of 0 ends both.
void TKavoCustomImage::Draw() {
    TCustomDIBX* picture = GetImage();
    if (!picture || GetWidth() <= 0 || GetHeight() <= 0) return;
    if (!picture->IsEmpty()) {
        PreDrawImage();
        DrawImage();
        PostDrawImage();
    }
    TKavoControl::Draw();
}

// Dereferences GetImage without a check, so the caller must have made sure that there is a
// picture.
void TKavoCustomImage::DrawUnscaled(TCustomDIBX& target, int32_t x, int32_t y) {
    TCustomDIBX& picture = *GetImage();
    DrawPictureByAlpha(target, x, y, picture, GetMask(), picture.GetBoundsRect(), flipH_, flipV_, alpha_);
}

// The key is written even when SetImage returns early for the same surface, so a new transparent
// colour still takes effect. It is stored in the surface itself and therefore holds for other
// users of that surface too.
void TKavoCustomImage::ShowFilmPicture(TCustomDIBX* surface, TCustomDIBX* mask, int32_t transparentColor) {
    SetImage(surface);
    SetMask(mask);
    if (surface) surface->ColorKey = transparentColor < 0 ? -1 : surface->ColorToPixel(transparentColor);
}

// The differences are taken in 64 bits because the edges of an extreme clip can lie further apart
// than an int32_t holds.
void TKavoCustomImage::SetFilmClip(const TRect& clip) {
    SetClipLeft(clip.Left);
    SetClipTop(clip.Top);
    SetClipWidth(ClampToInt32(int64_t{clip.Right} - clip.Left));
    SetClipHeight(ClampToInt32(int64_t{clip.Bottom} - clip.Top));
}

void TKavoCustomImage::DrawImage() {
    TCustomDIBX* picture = GetImage();
    TCustomDIBX* target = GetTargetSurface();
    if (!picture || !target || alpha_ < 1 || GetWidth() < 1 || GetHeight() < 1) return;
    TCustomDIBX* mask = GetMask();
    // Rotation comes first because the rotated calls take the zoom themselves and place by pivot
    // and offset, not by the screen rectangle.
    if (Rotation() != 0) {
        TPoint pivot, offset;
        GetPivotAndOffset(pivot, offset);
        const int32_t zx = ClampToInt32(EffectiveZoom(Axis::X)), zy = ClampToInt32(EffectiveZoom(Axis::Y));
        if (mask)
            target->DrawRotateZoomMask(pivot.x, pivot.y, zx, zy, *picture, picture->GetBoundsRect(), offset.x,
                                       offset.y, Rotation(), flipH_, flipV_, *mask, alpha_);
        else
            target->DrawRotateZoom(pivot.x, pivot.y, zx, zy, *picture, picture->GetBoundsRect(), offset.x,
                                   offset.y, Rotation(), KeyFlag(*picture), flipH_, flipV_, alpha_);
        return;
    }
    const int32_t pw = picture->GetWidth(), ph = picture->GetHeight();
    // The shown size decides, not the zoom: a size set by hand or tied to the parent can differ
    // from the picture's even at zoom 256.
    if (pw != GetWidth() || ph != GetHeight()) {
        StretchPictureByAlpha(*target, GetScreenRect(), *picture, mask, flipH_, flipV_, alpha_);
        return;
    }
    const int32_t x = GetScreenLeft(), y = GetScreenTop();
    // A wave surface forwards each draw row by row to another surface; content rects are not cut there.
    if (picture->ContentRects.empty() || target->GetTarget() != target) {
        DrawUnscaled(*target, x, y);
        return;
    }
    // The whole picture is drawn once for each content rect, with the clip cut to that rect. Rects
    // that overlap would blend or add their common pixels twice.
    const TRect saved = target->GetClipRect();
    for (const TRect& r : picture->ContentRects) {
        // Content rects are in unmirrored picture pixels. With a picture 100 wide, a rect from 10
        // to 30 lands at x + 70 to x + 90 when flipped.
        const int64_t left = flipH_ ? int64_t{x} + pw - r.Right : int64_t{x} + r.Left;
        const int64_t top = flipV_ ? int64_t{y} + ph - r.Bottom : int64_t{y} + r.Top;
        TRect place = ClampedBounds(left, top, int64_t{r.Right} - r.Left, int64_t{r.Bottom} - r.Top);
        // Cutting to the saved clip keeps each piece within the area that was open to this draw; a
        // rect wholly outside it costs no draw.
        if (!IntersectRectInPlace(place, saved)) continue;
        target->ResetClip();
        target->IncludeClip(place);
        DrawUnscaled(*target, x, y);
    }
    // Puts back the clip found on entry, so later draws on this surface are not limited to the
    // last content rect.
    target->ResetClip();
    target->IncludeClip(saved);
}

// Tied to the parent's picture: a child placed in the pixels of its parent's picture covers the span
// of that picture as shown. Otherwise the picture's size times the zoom; a zoom of 0 (a size set by
// hand) keeps the size, unless there is none yet.
void TKavoCustomImage::FitToImage(Axis axis) {
    if (!IsAutoSize()) return;
    TCustomDIBX* picture = GetImage();
    // With neither a source nor a supplied picture both sizes become 0, whichever axis was asked
    // for.
    if (GetSource().empty() && !suppliedImage_) {
        TKavoControl::SetWidth(0);
        TKavoControl::SetHeight(0);
        return;
    }
    const bool x = axis == Axis::X;
    const int64_t zoom = x ? zoomX_ : zoomY_;
    const int64_t size = picture ? (x ? picture->GetWidth() : picture->GetHeight()) : 0;
    auto set = [&](int64_t value) {
        if (x)
            TKavoControl::SetWidth(ClampToInt32(value));
        else
            TKavoControl::SetHeight(ClampToInt32(value));
    };
    // A screen is not taken as a picture parent, so controls placed directly on one get the plain
    // fit.
    TKavoControl* parent = GetParent();
    TCustomDIBX* parentPicture = parent && !parent->IsScreen() ? parent->GetImage() : nullptr;
    const int64_t parentShown = parent ? (x ? parent->GetWidth() : parent->GetHeight()) : 0;
    // A parent of no size gives no scale: the plain fit below.
    if (GetPosZoomed() && parentPicture && picture && parentShown > 0 &&
        (x ? parent->GetZoomX() : parent->GetZoomY()) == zoom) {
        const int64_t parentSize = x ? parentPicture->GetWidth() : parentPicture->GetHeight();
        // Parent picture pixels per shown pixel, scaled by 65536. A parent picture 200 wide shown
        // 150 wide gives 87381.
        const double scaled = static_cast<double>(parentSize) / static_cast<double>(parentShown) * 65536.0;
        // The lower bound of 1 keeps the divisions below defined when the parent's picture has no
        // extent or is shown enormously enlarged.
        const int64_t ratio = std::max<int64_t>(1, static_cast<int64_t>(std::min(scaled, 1e15)));
        const int64_t local = x ? int64_t{GetLeft()} - GetOffsetX() : int64_t{GetTop()} - GetOffsetY();
        const bool flip = x ? flipH_ : flipV_;
        // The span runs from a to b in parent picture pixels, times 65536. Mirrored, it is
        // measured from the far edge: in a parent of 200, local 10 and size 20 cover 170 to 190.
        const int64_t a = (flip ? parentSize - local - size : local) * 65536;
        const int64_t b = (flip ? parentSize - local : size + local) * 65536;
        // With the ratio 87381, local 10 and size 20, a is 655360, which gives 7 with a remainder
        // of 43693 and so rounds up to 8. The start rounds up only for remainders above 32767,
        // while the end does so for any positive one.
        const int64_t start = a / ratio + (a % ratio > 32767 ? 1 : 0);
        // In the same example b is 1966080, which gives 22 and a remainder, so 23; the width is 23
        // - 8 = 15. Subtracting two rounded edges, not scaling the size alone, lets the size
        // follow where the child lies on the parent.
        const int64_t end = b / ratio + (b % ratio > 0 ? 1 : 0);
        set(end - start);
        return;
    }
    // Fractions are cut off: 101 pixels at zoom 128 give 50. At zoom 0 the picture's size is used
    // only while the control has none.
    if (zoom > 0) {
        set(size * zoom / 256);
    } else if ((x ? GetWidth() : GetHeight()) <= 0) {
        set(size);
    }
}

void TKavoCustomImage::FitWidthToImage() {
    FitToImage(Axis::X);
}

void TKavoCustomImage::FitHeightToImage() {
    FitToImage(Axis::Y);
}

void TKavoCustomImage::Invalidate() {
    if (GetVisible()) MarkPicture(GetOwnerBase(), nullptr);
}

// The cuts come in order: the parent's area, then the control's own clip, and a mark that ends up
// outside either is dropped. ExtendDirtyRect runs after them, so what it changes is not cut again
// here.
void TKavoCustomImage::MarkPicture(TKavoScreen* base, const TRect* parentArea) {
    TCustomDIBX* picture = GetImage();
    if (!base || !picture || picture->IsEmpty()) return;
    TRect rect = Rotation() != 0 ? GetRotatedRect(picture->GetBoundsRect()) : GetScreenRect();
    if (parentArea) {
        rect = ClipRectToRect(rect, *parentArea);
        if (RectIsEmpty(rect)) return;
    } else if (TKavoControl* parent = GetParent(); parent && !parent->ClipToDrawRect(rect)) {
        return;
    }
    if (HasClipRect() && !IntersectRectInPlace(rect, GetScreenClipRect())) return;
    ExtendDirtyRect(rect);
    base->AddDirtyRect(rect);
}

// Takes distances in shown pixels from the picture's top left. At zoom 512 a distance of 30 reads
// mask column 15, or column 24 in a flipped mask 40 wide. Without captureMask_ or a mask each
// point counts as a hit; with both, points beyond the mask miss and values up to 127 count as
// holes.
bool TKavoCustomImage::MaskHit(int64_t dx, int64_t dy) const {
    TCustomDIBX* mask = GetMask();
    if (!captureMask_ || !mask) return true;
    const int64_t mw = mask->GetWidth(), mh = mask->GetHeight();
    int64_t mx = dx * 256 / EffectiveZoom(Axis::X);
    int64_t my = dy * 256 / EffectiveZoom(Axis::Y);
    if (flipH_) mx = mw - mx - 1;
    if (flipV_) my = mh - my - 1;
    if (mx < 0 || my < 0 || mx >= mw || my >= mh) return false;
    return mask->GetPixel(static_cast<int32_t>(mx), static_cast<int32_t>(my)) > 127;
}

bool TKavoCustomImage::HitTestPlain(TPoint point) const {
    if (!PointInRect(point, GetDrawRect())) return false;
    return MaskHit(int64_t{point.x} - GetScreenLeft(), int64_t{point.y} - GetScreenTop());
}

// Turns the point back about the pivot and tests it against the unrotated rectangle. 256 steps
// make a full turn, so at Rotation 64 a point 10 below the pivot becomes one 10 to its right.
// Rounding removes the tiny errors of sine and cosine before the edges are compared.
bool TKavoCustomImage::HitTestRotated(TPoint point) const {
    TPoint pivot, offset;
    GetPivotAndOffset(pivot, offset);
    const double t = -2.0 * std::numbers::pi * Rotation() / 256.0;
    const double c = std::cos(t), s = std::sin(t);
    const double dx = static_cast<double>(point.x) - pivot.x, dy = static_cast<double>(point.y) - pivot.y;
    const double rx = std::nearbyint(dx * c - dy * s + pivot.x),
                 ry = std::nearbyint(dx * s + dy * c + pivot.y);
    const TRect screen = GetScreenRect();
    if (!(rx >= screen.Left && rx < screen.Right && ry >= screen.Top && ry < screen.Bottom)) return false;
    return MaskHit(static_cast<int64_t>(rx) - screen.Left, static_cast<int64_t>(ry) - screen.Top);
}

// Children are asked from the last index down and before this control's own ignore setting, so a
// control that ignores the mouse can still pass hits to them. A child is reached only where the
// point also lies in this control's draw rectangle.
TKavoObject* TKavoCustomImage::HitTest(TPoint point, uint32_t mask) {
    if (!GetVisible() || !PointInRect(point, GetDrawRect())) return nullptr;
    for (int i = GetChildCount(); i-- > 0;)
        if (TKavoControl* child = GetChild(i))
            if (TKavoObject* hit = child->HitTest(point, mask)) return hit;
    const uint8_t ignore = GetIgnoreMouse();
    // The ignore value names a bit that must be set in mask: 2 needs the bit worth 4. Values from
    // 32 up are turned away first, because shifting a 32-bit number that far is undefined.
    if (ignore >= 32 || ((mask >> ignore) & 1u) == 0) return nullptr;
    return (Rotation() != 0 ? HitTestRotated(point) : HitTestPlain(point)) ? this : nullptr;
}

// The first Invalidate marks the place at the old size and the second at the refitted one; without
// the first, a shrinking picture would leave its old edge unmarked.
bool TKavoCustomImage::Update() {
    const bool result = TKavoControl::Update();
    if (needsRelayout_) {
        needsRelayout_ = false;
        Invalidate();
        FitWidthToImage();
        FitHeightToImage();
        Invalidate();
    }
    return result;
}

void TKavoCustomImage::ReleaseSurfaces() {
    ownImage_.reset();
    suppliedImage_ = nullptr;
}

// The new own surface is a 1 by 1 placeholder in the screen's depth, so earlier pixels are gone
// and must be drawn again. It exists before the base call, and a picture supplied earlier has to
// be set anew.
void TKavoCustomImage::RecreateSurfaces() {
    ownImage_ = NewOwnImage();
    ownImage_->SetSize(1, 1, ScreenDepth());
    TKavoControl::RecreateSurfaces();
}

}  // namespace kavo
