/*
 * Passes fills and draws on to another surface, Target, with each row moved sideways by its entry
 * in Offsets; entry i belongs to target row OriginY + i, and rows outside the table are not drawn.
 * Fills and plain copies go through ForRuns, which groups neighbouring rows of equal offset into
 * one call. Scaled, rotated and framed draws go through ForRowsThroughClip, which repeats the
 * whole draw for each row with the target's clip narrowed to it. Mono, three-colour and unscaled
 * indexed draws go through DrawRowByRow. Without a target or with an empty table nothing is drawn.
 */
#include "graphics/dibx_wave.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/blit_clip.h"
#include "graphics/surface_lock.h"

namespace kavo {

namespace {

// Holds a position at the 32-bit limit instead of letting it wrap: an x of 2147483647 with an
// offset of 5 stays 2147483647.
int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

TRect Moved(const TRect& r, int64_t dx) {
    // The offset is added in 64 bits, so the sum cannot overflow before it is brought back to a
    // TRect. Top and bottom stay as they are, since rows move only sideways.
    return Rect64{r.Left + dx, r.Top, r.Right + dx, r.Bottom}.Clamped();
}

// The rotated draw's bounds a pixel wider all round, so that no rounding of the target's own bounds is
// left out.
Rect64 WidenedRotatedBounds(int32_t x, int32_t y, int32_t zoomX, int32_t zoomY, const TRect& sourceRect,
                            int32_t pivotX, int32_t pivotY, int32_t angle) {
    const Rect64 b =
        RotatedBounds64(x, y, pivotX, pivotY, angle, sourceRect, zoomX, zoomY, 0, 0, false, false);
    return {b.L - 1, b.T - 1, b.R + 1, b.B + 1};
}

}  // namespace

void TDIBXWave::SetSize(int32_t width, int32_t height, int32_t bitCount) {
    TCustomDIBX::SetSize(width, height, bitCount);
    // Rows that remain keep their offsets and added rows start at 0. A height of 0 or less, or
    // above kMaxRows, empties the table, and with an empty table nothing is drawn.
    Offsets.resize(height > 0 && height <= kMaxRows ? static_cast<size_t>(height) : 0, 0);
}

// Counts how many rows from index on share its offset, stopping before limit and at the end of the
// table. Offsets 3, 3, 5 give 2 for index 0 and 1 for index 2. An index out of range gives 1, so
// the result is at least 1 and a loop that steps by it moves on.
int32_t TDIBXWave::GetRunLength(int64_t index, int64_t limit) const {
    const int64_t end = std::min<int64_t>(limit, static_cast<int64_t>(Offsets.size()));
    if (index < 0 || index >= end) return 1;
    const int32_t v = Offsets[static_cast<size_t>(index)];
    int64_t k = index + 1;
    while (k < end && Offsets[static_cast<size_t>(k)] == v)
        ++k;
    return static_cast<int32_t>(k - index);
}

void TDIBXWave::ResetClip() {
    TCustomDIBX::ResetClip();
    if (Target) Target->ResetClip();
}

void TDIBXWave::IncludeClip(const TRect& rect) {
    // The area this surface covers in the target's coordinates; only the part of rect inside it
    // may widen the clip.
    const Rect64 area{OriginX, OriginY, int64_t{OriginX} + GetWidth(), int64_t{OriginY} + GetHeight()};
    const TRect r = Rect64{std::max<int64_t>(rect.Left, area.L), std::max<int64_t>(rect.Top, area.T),
                           std::min<int64_t>(rect.Right, area.R), std::min<int64_t>(rect.Bottom, area.B)}
                        .Clamped();
    if (RectIsEmpty(r)) return;
    const TRect own = StoredClipRect();
    // A stored clip whose Right is 0 counts as not set yet, so r is taken as it is instead of
    // being joined to it.
    SetClipRect(own.Right == 0 ? r : UnionRect(own, r));
    // The target is given the clip gathered so far, not just the rectangle added now.
    if (Target) Target->IncludeClip(GetClipRect());
}

TRect TDIBXWave::DrawClipRect() {
    if (!Target) return {};
    const TRect clip = ClipRectToRect(Target->GetClipRect(), Target->GetBoundsRect());
    // A row moved by its offset can bring in pixels from that far outside the target's clip, on
    // either side. With a clip from 100 to 200 and offsets between -7 and 4, reach is 7 and the
    // result spans 93 to 207. The absolute value is taken in 64 bits because that of INT32_MIN
    // does not fit in 32.
    int64_t reach = 0;
    for (const int32_t offset : Offsets)
        reach = std::max(reach, std::abs(int64_t{offset}));
    const TRect r =
        Rect64{clip.Left - reach, std::max<int64_t>(clip.Top, OriginY), clip.Right + reach,
               std::min<int64_t>(clip.Bottom, int64_t{OriginY} + static_cast<int64_t>(Offsets.size()))}
            .Clamped();
    return RectIsEmpty(r) ? TRect{} : r;
}

template <typename Part>
void TDIBXWave::ForRuns(int64_t top, int64_t count, Part part) {
    // Rows outside the table are skipped by arithmetic, so a huge draw costs only its rows in the table.
    const int64_t first = top - OriginY;
    // first is negative when the draw starts above the table. With OriginY 10, top 8 and count 5,
    // first is -2, so entries 0 to 2 are used and rows 10 to 12 are drawn.
    const int64_t begin = std::max<int64_t>(first, 0);
    const int64_t end = std::min<int64_t>(first + count, static_cast<int64_t>(Offsets.size()));
    for (int64_t i = begin; i < end;) {
        // Passing end as the limit keeps a run from going past the last row of the draw, even if
        // the next entries hold the same offset.
        const int32_t n = GetRunLength(i, end);
        part(OriginY + i, n, Offsets[static_cast<size_t>(i)]);
        i += n;
    }
}

template <typename Forward>
void TDIBXWave::FillByRuns(const TRect& rect, Forward forward) {
    if (!Target || RectIsEmpty(rect)) return;
    ForRuns(rect.Top, int64_t{rect.Bottom} - rect.Top, [&](int64_t row, int32_t n, int32_t offset) {
        // Both sides move by the offset, so the width stays the same: columns 0 to 50 at offset 4
        // become 4 to 54.
        forward(Rect64{rect.Left + int64_t{offset}, row, rect.Right + int64_t{offset}, row + n}.Clamped());
    });
}

template <typename Forward>
void TDIBXWave::DrawByRuns(int32_t x, int32_t y, const TRect& sourceRect, bool flipV, Forward forward) {
    if (!Target) return;
    const int64_t height = int64_t{sourceRect.Bottom} - sourceRect.Top;
    if (height <= 0) return;
    ForRuns(y, height, [&](int64_t row, int32_t n, int32_t offset) {
        // The source rows that land on this run; mirrored from the bottom under a vertical flip, so that
        // the whole picture turns over as on any surface instead of each run by itself.
        const int64_t k = row - y;
        // For source rows 0 to 9 and a run of 3 rows at k = 2, the part is rows 2 to 4, or rows 5
        // to 7 when flipped. ForRuns keeps k and n within height, so the part stays inside
        // sourceRect and the casts lose nothing.
        const int64_t top = flipV ? sourceRect.Bottom - k - n : sourceRect.Top + k;
        const TRect part{sourceRect.Left, static_cast<int32_t>(top), sourceRect.Right,
                         static_cast<int32_t>(top + n)};
        forward(Clamp32(int64_t{x} + offset), Clamp32(row), part);
    });
}

template <typename DrawRow>
void TDIBXWave::ForRowsThroughClip(const Rect64& dest, DrawRow draw) {
    if (!Target) return;
    // Read once before the loop, because each SetClipRect below replaces the target's clip.
    const TRect clip = ClipRectToRect(Target->GetClipRect(), Target->GetBoundsRect());
    if (RectIsEmpty(clip)) return;
    // Only rows common to the destination, the clip and the table are visited, which also keeps
    // the index y - OriginY below in range.
    const int64_t top = std::max<int64_t>({dest.T, clip.Top, OriginY});
    const int64_t bottom =
        std::min<int64_t>({dest.B, clip.Bottom, int64_t{OriginY} + static_cast<int64_t>(Offsets.size())});
    if (top >= bottom) return;
    // The stored clip is taken before the loop overwrites it, and goes to a guard that lives until
    // the function ends.
    SavedClip = Target->StoredClipRect();
    TClipSwap restore(*Target, SavedClip, SavedClip);
    for (int64_t y = top; y < bottom; ++y) {
        const int32_t offset = Offsets[static_cast<size_t>(y - OriginY)];
        // The row of the destination where the offset puts it, cut to the clip the target had.
        const TRect row = ClipRectToRect(Rect64{dest.L + offset, y, dest.R + offset, y + 1}.Clamped(), clip);
        if (RectIsEmpty(row)) continue;
        // The clip, not the arguments, limits the draw to one row, so draw must move its
        // destination by the same offset. For destination columns 20 to 60, offset 5 and a clip
        // from 0 to 50, columns 25 to 50 are let through.
        Target->SetClipRect(row);
        draw(offset);
    }
}

void TDIBXWave::Clear(uint32_t value) {
    // The fill goes through the offsets like any other, so a shifted row leaves a strip uncovered
    // at one side of the bounds.
    FillRect(GetBoundsRect(), value);
}

void TDIBXWave::FillRect(const TRect& rect, uint32_t value) {
    // FillByRuns returns early without a target, so the lambda here and in the fills below can use
    // Target unchecked.
    FillByRuns(rect, [&](const TRect& r) { Target->FillRect(r, value); });
}

void TDIBXWave::FillRectAlpha(const TRect& rect, uint32_t colour, int32_t opacity) {
    FillByRuns(rect, [&](const TRect& r) { Target->FillRectAlpha(r, colour, opacity); });
}

void TDIBXWave::FillRectAdd(const TRect& rect, uint32_t colour) {
    FillByRuns(rect, [&](const TRect& r) { Target->FillRectAdd(r, colour); });
}

void TDIBXWave::FillRectSub(const TRect& rect, uint32_t colour) {
    FillByRuns(rect, [&](const TRect& r) { Target->FillRectSub(r, colour); });
}

void TDIBXWave::Assign(TCustomDIBX& source) {
    // The picture is placed at 0, 0 of the target, not at the origin: with OriginY 10, source rows
    // 0 to 9 fall above the table and are skipped.
    Draw(0, 0, source, source.GetBoundsRect(), false, false, false);
}

void TDIBXWave::Draw(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, bool useKey,
                     bool flipH, bool flipV) {
    DrawByRuns(x, y, sourceRect, flipV, [&](int32_t px, int32_t py, const TRect& part) {
        // flipV is still passed on: DrawByRuns only chooses which source rows a run gets, and the
        // target has to turn over the rows within it. flipH needs no such choice, since each part
        // has the full width of sourceRect.
        Target->Draw(px, py, source, part, useKey, flipH, flipV);
    });
}

void TDIBXWave::DrawMask(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, bool flipH,
                         bool flipV, TCustomDIBX& mask) {
    DrawByRuns(x, y, sourceRect, flipV, [&](int32_t px, int32_t py, const TRect& part) {
        // part keeps the coordinates of the whole source, so source and mask are handed over uncut
        // with one rectangle.
        Target->DrawMask(px, py, source, part, flipH, flipV, mask);
    });
}

void TDIBXWave::DrawAlpha(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, bool useKey,
                          bool flipH, bool flipV, int32_t opacity) {
    DrawByRuns(x, y, sourceRect, flipV, [&](int32_t px, int32_t py, const TRect& part) {
        Target->DrawAlpha(px, py, source, part, useKey, flipH, flipV, opacity);
    });
}

void TDIBXWave::DrawMaskAlpha(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, bool flipH,
                              bool flipV, TCustomDIBX& mask, int32_t opacity) {
    DrawByRuns(x, y, sourceRect, flipV, [&](int32_t px, int32_t py, const TRect& part) {
        Target->DrawMaskAlpha(px, py, source, part, flipH, flipV, mask, opacity);
    });
}

void TDIBXWave::DrawAdd(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, bool useKey,
                        bool flipH, bool flipV, int32_t factor) {
    DrawByRuns(x, y, sourceRect, flipV, [&](int32_t px, int32_t py, const TRect& part) {
        Target->DrawAdd(px, py, source, part, useKey, flipH, flipV, factor);
    });
}

void TDIBXWave::DrawAddMask(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, bool flipH,
                            bool flipV, TCustomDIBX& mask, int32_t factor) {
    DrawByRuns(x, y, sourceRect, flipV, [&](int32_t px, int32_t py, const TRect& part) {
        Target->DrawAddMask(px, py, source, part, flipH, flipV, mask, factor);
    });
}

void TDIBXWave::DrawMaskColor(int32_t x, int32_t y, TCustomDIBX& mask, const TRect& sourceRect, bool flipH,
                              bool flipV, uint32_t colour, int32_t opacity) {
    if (!Target) return;
    // As on any surface, nothing is drawn unless every source pixel the draw takes lies inside the mask.
    // The target checks each run by itself and would draw the runs inside the mask while another reaches
    // past it, so the whole draw is checked first, each run clipped as the target will clip it.
    const TRect clip = ClipRectToRect(Target->GetClipRect(), Target->GetBoundsRect());
    const int64_t maskWidth = mask.GetWidth(), maskHeight = mask.GetHeight();
    bool inside = true;
    // This pass only checks; nothing reaches the target until each run has been looked at.
    DrawByRuns(x, y, sourceRect, flipV, [&](int32_t px, int32_t py, const TRect& part) {
        Rect64 s = Rect64::From(part);
        Rect64 d{px, py, px + (s.R - s.L), py + (s.B - s.T)};
        // Runs and rows that the clip removes do not count. With a mask 32 rows high and a part of
        // rows 30 to 33, the draw still goes ahead if only rows 30 and 31 are left after clipping.
        if (ClipBlit64(d, s, clip, flipH, flipV) &&
            (s.L < 0 || s.T < 0 || s.R > maskWidth || s.B > maskHeight))
            inside = false;
    });
    if (!inside) return;
    DrawByRuns(x, y, sourceRect, flipV, [&](int32_t px, int32_t py, const TRect& part) {
        Target->DrawMaskColor(px, py, mask, part, flipH, flipV, colour, opacity);
    });
}

void TDIBXWave::TileRect(TRect destRect, TCustomDIBX& source, int32_t offsetX, int32_t offsetY, bool flipH,
                         bool flipV) {
    // Each run tiles its rows of the whole rectangle, the pattern going on from the rows above it (the
    // vertical offset moved on as the target moves it when its clip cuts rows off the top). Tiling only
    // the source-sized area at the corner would leave the rest of the rectangle empty, unlike any surface.
    const int64_t h = source.GetHeight();
    // A pattern without rows would make the remainder below divide by zero.
    if (h <= 0) return;
    FillByRuns(destRect, [&](const TRect& r) {
        // With a pattern 16 rows high and offsetY 5, a run starting 20 rows below the top begins
        // at pattern row 25 % 16 = 9. The remainder of a negative number is negative or 0 in C++,
        // so h is added when needed: -3 becomes 13.
        const int64_t phase = (int64_t{offsetY} + (int64_t{r.Top} - destRect.Top)) % h;
        Target->TileRect(r, source, offsetX, static_cast<int32_t>(phase < 0 ? phase + h : phase), flipH,
                         flipV);
    });
}

void TDIBXWave::DrawRotateZoom(int32_t x, int32_t y, int32_t zoomX, int32_t zoomY, TCustomDIBX& source,
                               TRect sourceRect, int32_t pivotX, int32_t pivotY, int32_t angle, bool useKey,
                               bool flipH, bool flipV, int32_t opacity) {
    const Rect64 dest = WidenedRotatedBounds(x, y, zoomX, zoomY, sourceRect, pivotX, pivotY, angle);
    // dest only chooses the rows and their clip; the target gets the full arguments each time.
    // Just x takes the offset, so the rows fit together as one rotated picture.
    ForRowsThroughClip(dest, [&](int32_t offset) {
        Target->DrawRotateZoom(Clamp32(int64_t{x} + offset), y, zoomX, zoomY, source, sourceRect, pivotX,
                               pivotY, angle, useKey, flipH, flipV, opacity);
    });
}

void TDIBXWave::DrawRotateZoomMask(int32_t x, int32_t y, int32_t zoomX, int32_t zoomY, TCustomDIBX& source,
                                   TRect sourceRect, int32_t pivotX, int32_t pivotY, int32_t angle,
                                   bool flipH, bool flipV, TCustomDIBX& mask, int32_t opacity) {
    const Rect64 dest = WidenedRotatedBounds(x, y, zoomX, zoomY, sourceRect, pivotX, pivotY, angle);
    ForRowsThroughClip(dest, [&](int32_t offset) {
        Target->DrawRotateZoomMask(Clamp32(int64_t{x} + offset), y, zoomX, zoomY, source, sourceRect, pivotX,
                                   pivotY, angle, flipH, flipV, mask, opacity);
    });
}

void TDIBXWave::StretchDrawAlpha(TRect destRect, TCustomDIBX& source, TRect sourceRect, bool useKey,
                                 bool flipH, bool flipV, int32_t opacity) {
    // The full rectangle is moved and passed for each row, so the scale from source to destination
    // stays that of the whole draw. Cutting destRect to the row instead would squeeze all of
    // sourceRect into that row. The other stretched draws below rely on the same rule.
    ForRowsThroughClip(destRect, [&](int32_t offset) {
        Target->StretchDrawAlpha(Moved(destRect, offset), source, sourceRect, useKey, flipH, flipV, opacity);
    });
}

void TDIBXWave::StretchDrawMask(TRect destRect, TCustomDIBX& source, TRect sourceRect, bool flipH, bool flipV,
                                TCustomDIBX& mask, int32_t opacity) {
    ForRowsThroughClip(destRect, [&](int32_t offset) {
        Target->StretchDrawMask(Moved(destRect, offset), source, sourceRect, flipH, flipV, mask, opacity);
    });
}

void TDIBXWave::StretchDrawAdd(TRect destRect, TCustomDIBX& source, TRect sourceRect, bool useKey, bool flipH,
                               bool flipV, int32_t factor) {
    ForRowsThroughClip(destRect, [&](int32_t offset) {
        Target->StretchDrawAdd(Moved(destRect, offset), source, sourceRect, useKey, flipH, flipV, factor);
    });
}

void TDIBXWave::StretchDrawAddMask(TRect destRect, TCustomDIBX& source, TRect sourceRect, bool flipH,
                                   bool flipV, TCustomDIBX& mask, int32_t factor) {
    ForRowsThroughClip(destRect, [&](int32_t offset) {
        Target->StretchDrawAddMask(Moved(destRect, offset), source, sourceRect, flipH, flipV, mask, factor);
    });
}

void TDIBXWave::FrameRectTiled(TRect rect, int32_t bandWidth, TCustomDIBX& source, int32_t offsetX,
                               int32_t offsetY) {
    // A band wider than the rectangle reaches past it: the rows are those of all four bands.
    const int64_t w = std::max(bandWidth, 0);
    // With columns 0 to 10 and a band of 15, the left band ends at 15 and the right one starts at
    // -5, so the bounds run from -5 to 15. A negative width counts as 0 here, which leaves the
    // bounds equal to rect.
    const Rect64 bands{
        std::min<int64_t>(rect.Left, rect.Right - w), std::min<int64_t>(rect.Top, rect.Bottom - w),
        std::max<int64_t>(rect.Right, rect.Left + w), std::max<int64_t>(rect.Bottom, rect.Top + w)};
    ForRowsThroughClip(bands, [&](int32_t offset) {
        Target->FrameRectTiled(Moved(rect, offset), bandWidth, source, offsetX, offsetY);
    });
}

void TDIBXWave::StretchDrawTiled(TRect destRect, int32_t pitchX, int32_t pitchY, int32_t zoomX, int32_t zoomY,
                                 TCustomDIBX& source, TRect sourceRect, bool useKey, bool flipH, bool flipV,
                                 int32_t opacity, int32_t offsetX, int32_t offsetY) {
    // Pitch, zoom and offsets are the same for each row; only the rectangle moves.
    ForRowsThroughClip(destRect, [&](int32_t offset) {
        Target->StretchDrawTiled(Moved(destRect, offset), pitchX, pitchY, zoomX, zoomY, source, sourceRect,
                                 useKey, flipH, flipV, opacity, offsetX, offsetY);
    });
}

void TDIBXWave::StretchDrawTiledMask(TRect destRect, int32_t pitchX, int32_t pitchY, int32_t zoomX,
                                     int32_t zoomY, TCustomDIBX& source, TRect sourceRect, TCustomDIBX& mask,
                                     bool flipH, bool flipV, int32_t opacity, int32_t offsetX,
                                     int32_t offsetY) {
    ForRowsThroughClip(destRect, [&](int32_t offset) {
        Target->StretchDrawTiledMask(Moved(destRect, offset), pitchX, pitchY, zoomX, zoomY, source,
                                     sourceRect, mask, flipH, flipV, opacity, offsetX, offsetY);
    });
}

void TDIBXWave::StretchDrawIndexed(TRect destRect, TCustomDIBX& source, TRect sourceRect, int32_t threshold,
                                   bool flipH, bool flipV, int32_t factor, std::span<const uint32_t> table) {
    ForRowsThroughClip(destRect, [&](int32_t offset) {
        Target->StretchDrawIndexed(Moved(destRect, offset), source, sourceRect, threshold, flipH, flipV,
                                   factor, table);
    });
}

void TDIBXWave::ZoomTileRect(TRect destRect, int32_t zoomX, int32_t zoomY, TCustomDIBX& source,
                             int32_t offsetX, int32_t offsetY, bool useKey, bool flipH, bool flipV,
                             int32_t opacity) {
    // Unlike in TileRect, offsetY needs no adjustment: the target gets the whole rectangle with
    // its own top, and the clip alone picks the row.
    ForRowsThroughClip(destRect, [&](int32_t offset) {
        Target->ZoomTileRect(Moved(destRect, offset), zoomX, zoomY, source, offsetX, offsetY, useKey, flipH,
                             flipV, opacity);
    });
}

void TDIBXWave::ZoomTileRectMask(TRect destRect, int32_t zoomX, int32_t zoomY, TCustomDIBX& source,
                                 int32_t offsetX, int32_t offsetY, bool flipH, bool flipV, TCustomDIBX& mask,
                                 int32_t opacity) {
    ForRowsThroughClip(destRect, [&](int32_t offset) {
        Target->ZoomTileRectMask(Moved(destRect, offset), zoomX, zoomY, source, offsetX, offsetY, flipH,
                                 flipV, mask, opacity);
    });
}

namespace {

// Destination row k of a draw of rows rows, each taking step source rows from sourceRect (from the bottom
// under a vertical flip): the source part of that row.
TRect SourceRows(const TRect& sourceRect, int64_t k, int64_t step, bool flipV) {
    // For source rows 0 to 11 and a step of 3, k = 1 takes rows 3 to 5, or rows 6 to 8 under a
    // vertical flip.
    const int64_t top = flipV ? sourceRect.Bottom - (k + 1) * step : sourceRect.Top + k * step;
    return {sourceRect.Left, static_cast<int32_t>(top), sourceRect.Right, static_cast<int32_t>(top + step)};
}

}  // namespace

template <typename DrawRow>
void TDIBXWave::DrawRowByRow(int32_t x, int32_t y, const TRect& sourceRect, bool flipV, int32_t factor,
                             DrawRow draw) {
    // A factor of 0 or below reduces nothing.
    if (factor <= 0 || !Target) return;
    // Source rows left over by the division are not drawn: 14 rows at factor 3 give 4 destination
    // rows, and the last 2 source rows, or the first 2 under a vertical flip, go unused.
    const int64_t rows = (int64_t{sourceRect.Bottom} - sourceRect.Top) / factor;
    if (rows <= 0) return;
    ForRuns(y, rows, [&](int64_t row, int32_t n, int32_t offset) {
        // The rows of a run share one offset, but each is drawn by its own call, from factor
        // source rows. k counts from y and not from the start of the run, so the right source rows
        // are found even when the draw begins above the table.
        for (int64_t k = row - y; k < row - y + n; ++k)
            draw(Clamp32(int64_t{x} + offset), Clamp32(y + k), SourceRows(sourceRect, k, factor, flipV));
    });
}

void TDIBXWave::DrawMonoMask(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect,
                             uint32_t colour, bool flipH, bool flipV, int32_t opacity, int32_t factor) {
    // factor is used twice: DrawRowByRow takes that many source rows for each destination row, and
    // the target is given the same value along with the part.
    DrawRowByRow(x, y, sourceRect, flipV, factor, [&](int32_t px, int32_t py, const TRect& part) {
        Target->DrawMonoMask(px, py, source, part, colour, flipH, flipV, opacity, factor);
    });
}

void TDIBXWave::DrawTriColorMask(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect,
                                 const std::array<uint32_t, 3>& colours, bool flipH, bool flipV,
                                 int32_t opacity, int32_t factor) {
    DrawRowByRow(x, y, sourceRect, flipV, factor, [&](int32_t px, int32_t py, const TRect& part) {
        Target->DrawTriColorMask(px, py, source, part, colours, flipH, flipV, opacity, factor);
    });
}

void TDIBXWave::DrawIndexed4(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, bool flipH,
                             bool flipV, int32_t opacity, std::span<const uint32_t> table) {
    // A step of 1 gives each destination row exactly one source row.
    DrawRowByRow(x, y, sourceRect, flipV, 1, [&](int32_t px, int32_t py, const TRect& part) {
        Target->DrawIndexed4(px, py, source, part, flipH, flipV, opacity, table);
    });
}

void TDIBXWave::DrawIndexed(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect,
                            int32_t threshold, bool flipH, bool flipV, int32_t factor,
                            std::span<const uint32_t> table) {
    // factor does not set the step here; it goes only to the target, and the rows are cut one by
    // one. A factor of 0 or below therefore does not stop the draw in DrawRowByRow, as it does for
    // the two mask draws above.
    DrawRowByRow(x, y, sourceRect, flipV, 1, [&](int32_t px, int32_t py, const TRect& part) {
        Target->DrawIndexed(px, py, source, part, threshold, flipH, flipV, factor, table);
    });
}

}  // namespace kavo
