/*
 * Draws transition frames by moving, stretching or rotating the two whole pictures, with the
 * geometry worked out afresh from the elapsed and total time. Each Step runs the same way:
 * BeginStep may end it with true, CanDraw may refuse it, the clip is opened to the whole
 * destination, and then the draws follow. The steps store nothing of their own between calls, so
 * skipped frames do no harm. The twists leave rows or columns that have not started untouched, so
 * the destination must already show the old picture there.
 */
#include "graphics/wipe_motions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "graphics/custom_dibx.h"

namespace kavo {
namespace {

constexpr double kPi = std::numbers::pi;

// Positions are worked out in 64 bits; clamping keeps one that does not fit from wrapping round to
// the opposite sign.
int32_t Narrow(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Round to nearest, ties to even, kept inside the int64 range.
int64_t Round(double v) {
    // The clamp comes before the cast because converting a double outside the integer's range is
    // undefined in C++.
    return static_cast<int64_t>(std::nearbyint(std::clamp(v, -9.0e18, 9.0e18)));
}

void StretchOpaque(TCustomDIBX& dest, const TRect& into, TCustomDIBX& picture, const TRect& part) {
    dest.StretchDrawAlpha(into, picture, part, false, false, false, 255);
}

void DrawOpaque(TCustomDIBX& dest, int64_t x, int64_t y, TCustomDIBX& picture, const TRect& part) {
    dest.Draw(Narrow(x), Narrow(y), picture, part, false, false, false);
}

// A band across the screen: columns [at, at + length) of the whole height, or rows of the whole width.
TRect Band(bool vertical, int64_t at, int64_t length, int32_t width, int32_t height) {
    return vertical ? TRect{0, Narrow(at), width, Narrow(at + length)}
                    : TRect{Narrow(at), 0, Narrow(at + length), height};
}

}  // namespace

// --- slides

bool TWipeScrollH::Step() {
    if (BeginStep()) return true;
    if (!CanDraw()) return false;
    TCustomDIBX& dest = Dest();
    dest.IncludeClip(dest.GetBoundsRect());
    // a is the distance moved, and the pictures stay exactly w apart: at w = 800 and a = 200 the
    // old one lies at -200 and the new one at 600, or at 200 and -600 with Reverse.
    const int64_t w = dest.GetWidth(), a = Scaled(w);
    DrawOpaque(dest, Reverse ? a : -a, 0, From(), From().GetBoundsRect());
    DrawOpaque(dest, Reverse ? a - w : w - a, 0, To(), To().GetBoundsRect());
    return false;
}

bool TWipeScrollV::Step() {
    if (BeginStep()) return true;
    if (!CanDraw()) return false;
    TCustomDIBX& dest = Dest();
    dest.IncludeClip(dest.GetBoundsRect());
    // The same along the height: at h = 600 and a = 150 the old picture lies at -150 and the new
    // one at 450.
    const int64_t h = dest.GetHeight(), a = Scaled(h);
    DrawOpaque(dest, 0, Reverse ? a : -a, From(), From().GetBoundsRect());
    DrawOpaque(dest, 0, Reverse ? a - h : h - a, To(), To().GetBoundsRect());
    return false;
}

// --- bamboo blinds and rubber stretches

bool TWipeSmear::Step() {
    if (BeginStep()) return true;
    if (!CanDraw()) return false;
    TCustomDIBX& dest = Dest();
    dest.IncludeClip(dest.GetBoundsRect());
    const int32_t width = dest.GetWidth(), height = dest.GetHeight();
    const int64_t n = vertical_ ? height : width;
    // The first n steps grow the smear over the old picture and the rest shrink it over the new
    // one. With n = 4, steps 0 to 3 give p = 0 to 3, and steps 4, 5 and 6 give p = 3, 2 and 1.
    int64_t p = Scaled(2 * n - 1);
    TCustomDIBX* picture = &From();
    if (p >= n) {
        p = 2 * n - 1 - p;
        picture = &To();
    }
    int64_t k = 1, at = p;
    if (rubber_) {
        const double half = static_cast<double>(Total()) / 2;
        const double reach = static_cast<double>(Reverse ? p + 1 : p) / 2;
        // The source strip is widest at the ends and narrows towards half time, where the minimum
        // of 1 keeps it from being empty. With Total 1000, Elapsed 250 and p = 200, reach is 100,
        // k is 50 and at is 150, so columns 150 to 199 are stretched over columns 0 to 200.
        k = std::max<int64_t>(Round(std::abs(static_cast<double>(Elapsed()) - half) * reach / half), 1);
        at = std::max<int64_t>(0, p - k);
    }
    auto band = [&](int64_t a, int64_t length) { return Band(vertical_, a, length, width, height); };
    if (!Reverse) {
        StretchOpaque(dest, band(0, p + 1), *picture, band(at, k));
        // At p = n - 1 the smear covers the whole screen and no plain part is left to draw.
        if (p + 1 < n) {
            const TRect rest = band(p + 1, n - p - 1);
            DrawOpaque(dest, rest.Left, rest.Top, *picture, rest);
        }
    } else {
        const int64_t q = n - p - 1;
        StretchOpaque(dest, band(q, p + 1), *picture, band(q, k));
        if (p + 1 < n) DrawOpaque(dest, 0, 0, *picture, band(0, q));
    }
    return false;
}

// --- twists

bool TWipeTwistH::Step() {
    if (BeginStep()) return true;
    if (!CanDraw()) return false;
    TCustomDIBX& dest = Dest();
    dest.IncludeClip(dest.GetBoundsRect());
    const int32_t width = dest.GetWidth(), height = dest.GetHeight();
    // A row needs half a turn, pi, and the last one starts almost pi / 2 after the first, so 1.5
    // pi lets all of them finish.
    const double turn = 1.5 * kPi * static_cast<double>(Elapsed()) / static_cast<double>(Total());
    int32_t finished = -1;
    for (int32_t i = 0; i < height; ++i) {
        const int32_t y = Reverse ? height - 1 - i : i;
        const double x = -(kPi / 2) * i / height + turn;
        if (x < 0) continue;
        // x falls as i grows, so the finished rows form one block at the starting edge; only its
        // last row is remembered, and the block is drawn in a single call after the loop.
        if (x >= kPi) {
            finished = y;
            continue;
        }
        const TRect row{0, y, width, y + 1};
        // The row is blackened first because the narrowed picture leaves both its ends uncovered.
        dest.FillRect(row, 0);
        // The cosine gives the visible width and its sign the side. At width 800, x = pi / 3 gives
        // 400 and the old picture in columns 200 to 599; x = 2 pi / 3 gives -400 and the new
        // picture in the same place; 0 leaves the row black.
        const int64_t w = Round(std::cos(x) * width);
        if (w > 0)
            StretchOpaque(dest, {Narrow((width - w) / 2), y, Narrow((width - w) / 2 + w), y + 1}, From(), row);
        else if (w < 0)
            StretchOpaque(dest, {Narrow((width + w) / 2), y, Narrow((width + w) / 2 - w), y + 1}, To(), row);
    }
    if (finished >= 0) {
        const TRect done = Reverse ? TRect{0, finished, width, height} : TRect{0, 0, width, finished + 1};
        DrawOpaque(dest, done.Left, done.Top, To(), done);
    }
    return false;
}

bool TWipeTwistV::Step() {
    if (BeginStep()) return true;
    if (!CanDraw()) return false;
    TCustomDIBX& dest = Dest();
    dest.IncludeClip(dest.GetBoundsRect());
    const int32_t width = dest.GetWidth(), height = dest.GetHeight();
    const double turn = 1.5 * kPi * static_cast<double>(Elapsed()) / static_cast<double>(Total());
    // A run of columns of one height: its leftmost column, width and height.
    int32_t runStart = 0, runWidth = 0;
    int64_t runHeight = 0;
    // Draws the pending run and empties it; without one it does nothing. At height 600 and h =
    // -300, pad is 150: black goes above and below, and the new picture fills rows 150 to 449.
    auto flush = [&] {
        if (runWidth == 0) return;
        const int64_t h = runHeight, a = std::abs(h), pad = (height - a) / 2;
        const int32_t s = runStart, r = runStart + runWidth;
        if (pad > 0) {
            dest.FillRect({s, 0, r, Narrow(pad)}, 0);
            dest.FillRect({s, Narrow(pad + a), r, Narrow(pad + a + pad)}, 0);
        }
        const TRect into{s, Narrow(pad), r, Narrow(pad + a)}, part{s, 0, r, height};
        if (h > 0)
            StretchOpaque(dest, into, From(), part);
        else if (h < 0)
            StretchOpaque(dest, into, To(), part);
        runWidth = 0;
    };
    int32_t finished = -1;
    for (int32_t i = 0; i < width; ++i) {
        const int32_t c = Reverse ? width - 1 - i : i;
        const double x = -(kPi / 2) * i / width + turn;
        // A column that is not turning ends the run, since a run must be unbroken.
        if (x < 0 || x >= kPi) {
            flush();
            if (x >= kPi) finished = c;
            continue;
        }
        const int64_t h = Round(std::cos(x) * height);
        if (runWidth > 0 && h == runHeight) {
            // With Reverse the columns come from right to left, so each one joining the run
            // becomes its left edge.
            if (Reverse) runStart = c;
            ++runWidth;
            continue;
        }
        flush();
        runStart = c;
        runWidth = 1;
        runHeight = h;
    }
    // The loop flushes only when something changes, so the last run is still pending here.
    flush();
    if (finished >= 0) {
        const TRect done = Reverse ? TRect{finished, 0, width, height} : TRect{0, 0, finished + 1, height};
        DrawOpaque(dest, done.Left, done.Top, To(), done);
    }
    return false;
}

// --- shrinking and growing pictures

bool TWipeSmall::Step() {
    if (BeginStep()) return true;
    if (!CanDraw()) return false;
    TCustomDIBX& dest = Dest();
    dest.IncludeClip(dest.GetBoundsRect());
    const double e = static_cast<double>(Elapsed()), t = static_cast<double>(Total());
    // v serves as both zoom factors and as the opacity: with t = 1000 it is 255 at e = 0, 127 at e
    // = 500 and 0 at e = 999.
    const auto v = static_cast<int32_t>(Round((t - 1 - e) / t * 255));
    const int64_t angle = Round(Params[0] * (e / t));
    // The new picture is laid down first, since the shrinking old one is drawn over it.
    dest.Assign(To());
    TCustomDIBX& from = From();
    dest.DrawRotateZoom(dest.GetWidth() / 2, dest.GetHeight() / 2, v, v, from, from.GetBoundsRect(),
                        from.GetWidth() / 2, from.GetHeight() / 2, Narrow(Reverse ? -angle : angle), false,
                        false, false, v);
    return false;
}

bool TWipeBig::Step() {
    if (BeginStep()) return true;
    if (!CanDraw()) return false;
    TCustomDIBX& dest = Dest();
    dest.IncludeClip(dest.GetBoundsRect());
    const double e = static_cast<double>(Elapsed()), t = static_cast<double>(Total());
    const auto v = static_cast<int32_t>(Round(e / t * 255));
    // The factor reaches 0 at e = t - 1, so the last frame stands upright, whatever the parameter.
    const int64_t angle = Round(Params[0] * ((t - 1 - e) / t));
    dest.Assign(From());
    TCustomDIBX& to = To();
    dest.DrawRotateZoom(dest.GetWidth() / 2, dest.GetHeight() / 2, v, v, to, to.GetBoundsRect(),
                        to.GetWidth() / 2, to.GetHeight() / 2, Narrow(Reverse ? -angle : angle), false, false,
                        false, v);
    return false;
}

// --- zoom through a point

bool TWipeZoomin::Step() {
    if (BeginStep()) return true;
    if (!CanDraw()) return false;
    TCustomDIBX& dest = Dest();
    dest.IncludeClip(dest.GetBoundsRect());
    const int64_t width = dest.GetWidth(), height = dest.GetHeight();
    const double d = 2.0 * static_cast<double>(Elapsed()) / static_cast<double>(Total());
    const bool second = d > 1;
    // z is the visible share of the picture and c how far the view has moved from the centre to
    // the point. At a quarter of the time both are 0.5: for width 800 and point 600, the part is
    // 400 wide and starts at 300.
    const double z = second ? d - 1 : 1 - d, c = second ? 2 - d : d;
    TCustomDIBX& picture = second ? To() : From();
    // The part's corner on one axis, kept inside the picture.
    auto corner = [c](int64_t point, int64_t size, int64_t part) {
        int64_t at = Round((static_cast<double>(point) - static_cast<double>(size) / 2) * c) + size / 2 - part / 2;
        // The parameters are not limited here, so a point off the picture would push the part over
        // the edge. For point 1000 in the case above, 500 is pulled back to 400.
        if (at < 0)
            at = 0;
        else if (at + part > size)
            at = size - part;
        return at;
    };
    // z is 0 at half time; one pixel is the least that can be stretched.
    const int64_t w = std::max<int64_t>(Round(static_cast<double>(width) * z), 1);
    const int64_t h = std::max<int64_t>(Round(static_cast<double>(height) * z), 1);
    const int64_t left = corner(Params[0], width, w), top = corner(Params[1], height, h);
    StretchOpaque(dest, dest.GetBoundsRect(), picture,
                  {Narrow(left), Narrow(top), Narrow(left + w), Narrow(top + h)});
    return false;
}

}  // namespace kavo
