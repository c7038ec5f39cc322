/*
 * Fills a rectangle with copies of one picture, choosing at each draw between seamless tiling and
 * a spaced grid. SetSource decides by file extension whether the tile's own image list or a motion
 * supplies the content, and a film track can feed the tile through ApplyFilmFrame. The distance
 * and scroll setters store raw values and invalidate; the values are interpreted only while
 * drawing. Unzoomed spaced grids with known content rectangles go cell by cell through
 * DrawContentCells, the other cases to the target's own tiling calls.
 */
#include "components/kavo_tile.h"

#include <algorithm>

#include "components/coordinates.h"
#include "files/path_routines.h"
#include "files/sjis_case.h"
#include "graphics/custom_dibx.h"

namespace kavo {
namespace {

// The first k >= 0 with start + k * step + length > limit: the first cell of a row or column that
// reaches the clip. step > 0.
int64_t FirstReaching(int64_t start, int64_t length, int64_t step, int64_t limit) {
    // Solves k * step >= need, rounded up. With start -10, length 4, step 8 and limit 0, need is 7
    // and the result 1: cell 0 ends at -6, cell 1 runs from -2 to 2.
    const int64_t need = limit - length + 1 - start;
    if (need <= 0) return 0;
    return (need + step - 1) / step;
}

// The pattern's phase inside a cell: a negative scroll counts back from the cell's far edge, negated in
// 64 bits so that the most negative scroll has a value.
int64_t CellPhase(int32_t scroll, int64_t cell) {
    // The result lies between 0 and cell inclusive. With a cell of 10, scroll 23 gives 3 and -3
    // gives 7, while -10 gives 10, a shift by one whole cell.
    return scroll >= 0 ? scroll % cell : cell - (-int64_t{scroll}) % cell;
}

}  // namespace

TKavoTile::TKavoTile(TKavoScene* owner)
    : TKavoCustomImages(owner), list_(std::make_unique<TKavoImageList>()) {}

TKavoTile::~TKavoTile() {
    // The list goes before the base classes: the picture it supplies must be let go of first.
    Invalidate();
    DetachList(*list_);
}

// The parent works out its own screen position first, so nested containers add up: Left 30 in a
// parent at 100 scrolled by 50 gives 80. The sum is kept in 64 bits and clamped once at the end,
// since three 32-bit terms can leave the range.
int32_t TKavoTile::GetScreenLeft() const {
    if (GetMotion()) return GetMotionLeft();
    int64_t left = GetLeft();
    if (TKavoControl* parent = GetParent()) left += int64_t{parent->GetScreenLeft()} - parent->GetScrollX();
    return ClampToInt32(left);
}

int32_t TKavoTile::GetScreenTop() const {
    if (GetMotion()) return GetMotionTop();
    int64_t top = GetTop();
    if (TKavoControl* parent = GetParent()) top += int64_t{parent->GetScreenTop()} - parent->GetScrollY();
    return ClampToInt32(top);
}

// Leaves the parent out, so while a motion runs it gives the same value as GetScreenLeft.
int32_t TKavoTile::GetLocalLeft() const {
    return GetMotion() ? GetMotionLeft() : GetLeft();
}

int32_t TKavoTile::GetLocalTop() const {
    return GetMotion() ? GetMotionTop() : GetTop();
}

// Zero, negative and small distances are stored as given; DrawImage decides whether the distance
// counts.
void TKavoTile::SetDistanceX(int32_t value) {
    if (value == distanceX_) return;
    distanceX_ = value;
    Invalidate();
}

void TKavoTile::SetDistanceY(int32_t value) {
    if (value == distanceY_) return;
    distanceY_ = value;
    Invalidate();
}

// Not wrapped here, because the cell size is known only when drawing. Child tiles subtract this
// value in GetScreenLeft, so they shift along with the pattern.
void TKavoTile::SetScrollX(int32_t value) {
    if (value == scrollX_) return;
    scrollX_ = value;
    Invalidate();
}

void TKavoTile::SetScrollY(int32_t value) {
    if (value == scrollY_) return;
    scrollY_ = value;
    Invalidate();
}

void TKavoTile::SetSource(std::string_view value) {
    if (value == source_) return;
    Invalidate();
    source_ = value;
    // The index and the image are dropped before the list that supplied the picture is cleared. A
    // name with neither extension below leaves the tile in this empty state.
    SetIndex(-1);
    SetImage(nullptr);
    if (TCustomDIBX* own = OwnImage()) own->Reset();
    SetMask(nullptr);
    list_->Clear();
    SetMotion(nullptr);
    const std::string ext = ExtractFileExt(value);
    if (SameTextCp932(ext, ".vsk")) {
        list_->LoadImage(value, false);
    } else if (SameTextCp932(ext, ".kmt")) {
        StartMotion(value);
        // The motion is looked up again because none may be there after StartMotion.
        if (TKavoMotion* motion = GetMotion()) {
            motion->Advance();
            motion->Restart();
        }
    }
    if (list_->GetCount() > 0) SetIndex(0);
}

void TKavoTile::ReleaseSurfaces() {
    list_->ReleaseSurfaces();
    TKavoCustomImages::ReleaseSurfaces();
}

void TKavoTile::RecreateSurfaces() {
    list_->RecreateSurfaces();
    TKavoCustomImages::RecreateSurfaces();
}

void TKavoTile::DrawImage() {
    TCustomDIBX* picture = GetImage();
    TCustomDIBX* target = GetTargetSurface();
    const int32_t alpha = GetAlpha(), zoomX = GetZoomX(), zoomY = GetZoomY();
    if (!picture || !target || alpha <= 0 || GetWidth() <= 0 || GetHeight() <= 0 || zoomX <= 0 || zoomY <= 0)
        return;
    const TRect rect = GetScreenRect();
    const int32_t pw = picture->GetWidth(), ph = picture->GetHeight();
    const bool flipH = GetFlipH(), flipV = GetFlipV();
    const bool useKey = picture->ColorKey != -1;
    TCustomDIBX* mask = GetMask();
    // A distance below half the picture's side counts as no spacing. For a picture 100 wide, 40 is
    // ignored, 50 makes copies overlap by half and 150 leaves gaps of 50. Only when both axes are
    // unspaced is the area tiled seamlessly.
    if ((distanceX_ <= 0 || distanceX_ < pw / 2) && (distanceY_ <= 0 || distanceY_ < ph / 2)) {
        if (zoomX == 256 && zoomY == 256 && !useKey && !mask && alpha == 255)
            target->TileRect(rect, *picture, scrollX_, scrollY_, flipH, flipV);
        else if (mask)
            target->ZoomTileRectMask(rect, zoomX, zoomY, *picture, scrollX_, scrollY_, flipH, flipV, *mask,
                                     alpha);
        else
            target->ZoomTileRect(rect, zoomX, zoomY, *picture, scrollX_, scrollY_, useKey, flipH, flipV,
                                 alpha);
        return;
    }
    // Here at least one axis is spaced; the other falls back to the picture's size. The test for
    // >= 1 matters for a picture one pixel wide, where half the width is 0 and a distance of 0
    // would otherwise become the cell.
    const int32_t cellWidth = distanceX_ >= 1 && distanceX_ >= pw / 2 ? distanceX_ : pw;
    const int32_t cellHeight = distanceY_ >= 1 && distanceY_ >= ph / 2 ? distanceY_ : ph;
    if (picture->ContentRects.empty() || zoomX != 256 || zoomY != 256) {
        if (mask)
            target->StretchDrawTiledMask(rect, cellWidth, cellHeight, zoomX, zoomY, *picture,
                                         picture->GetBoundsRect(), *mask, flipH, flipV, alpha, scrollX_,
                                         scrollY_);
        else
            target->StretchDrawTiled(rect, cellWidth, cellHeight, zoomX, zoomY, *picture,
                                     picture->GetBoundsRect(), useKey, flipH, flipV, alpha, scrollX_,
                                     scrollY_);
        return;
    }
    DrawContentCells(*target, *picture, mask, cellWidth, cellHeight);
}

void TKavoTile::DrawContentCells(TCustomDIBX& target, TCustomDIBX& picture, TCustomDIBX* mask,
                                 int64_t cellWidth, int64_t cellHeight) {
    // A cell of no size would step nowhere: nothing is drawn.
    if (cellWidth <= 0 || cellHeight <= 0) return;
    const TRect saved = target.GetClipRect();
    const TRect rect = GetScreenRect();
    TRect clip = saved;
    if (!IntersectRectInPlace(clip, rect)) return;
    // The clip is narrowed to the tile so that copies at its edges are cut off. It is put back
    // after the loops; the return above happens before the target's clip has been touched.
    target.ResetClip();
    target.IncludeClip(clip);
    const int64_t pw = picture.GetWidth(), ph = picture.GetHeight();
    const int64_t ox = CellPhase(scrollX_, cellWidth), oy = CellPhase(scrollY_, cellHeight);
    const bool flipH = GetFlipH(), flipV = GetFlipV();
    const int32_t alpha = GetAlpha();
    for (const TRect& q : picture.ContentRects) {
        const int64_t qw = int64_t{q.Right} - q.Left, qh = int64_t{q.Bottom} - q.Top;
        if (qw <= 0 || qh <= 0) continue;
        // A flip mirrors the rectangle's place within the picture: in a picture 100 high, rows 10
        // to 30 start at 70 when flipped. Subtracting the phase then moves the grid up by the
        // scroll.
        const int64_t top = (flipV ? ph + rect.Top - q.Bottom : int64_t{rect.Top} + q.Top) - oy;
        const int64_t left = (flipH ? pw + rect.Left - q.Right : int64_t{rect.Left} + q.Left) - ox;
        // Only the cells that reach the clip, up to its far edge: a huge tile of tiny cells costs no more
        // than the clip it lands in.
        const int64_t firstX = left + FirstReaching(left, qw, cellWidth, clip.Left) * cellWidth;
        for (int64_t y = top + FirstReaching(top, qh, cellHeight, clip.Top) * cellHeight; y < clip.Bottom;
             y += cellHeight)
            for (int64_t x = firstX; x < clip.Right; x += cellWidth)
                DrawPictureByAlpha(target, ClampToInt32(x), ClampToInt32(y), picture, mask, q, flipH, flipV,
                                   alpha);
    }
    target.ResetClip();
    target.IncludeClip(saved);
}

void TKavoTile::ApplyFilmFrame(const TFilmTileFrame& frame) {
    SetWidth(frame.width);
    SetHeight(frame.height);
    // A frame without a parent keeps the one the tile has.
    if (frame.parent) SetParent(frame.parent);
    ShowFilmPicture(frame.surface, frame.mask, frame.transparentColor);
    transparentColor_ = frame.transparentColor;
    SetZoomX(frame.zoomX);
    SetZoomY(frame.zoomY);
    SetPriority(frame.priority);
    SetDistanceX(frame.distanceX);
    SetDistanceY(frame.distanceY);
    SetFlipH(frame.flipH);
    SetFlipV(frame.flipV);
    SetOffsetX(frame.offsetX);
    SetOffsetY(frame.offsetY);
    SetLeft(frame.left);
    SetTop(frame.top);
    SetAlpha(frame.alpha);
    SetScrollX(frame.scrollX);
    SetScrollY(frame.scrollY);
    SetFilmClip(frame.clip);
}

}  // namespace kavo
