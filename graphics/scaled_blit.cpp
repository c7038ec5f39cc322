#include "graphics/scaled_blit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "graphics/pixel_rows.h"
#include "graphics/surface_lock.h"

namespace kavo {

void ApplyScaledRow32(const ScaledMode& mode, Pixel32* d, const uint32_t* s, const uint8_t* m, int n) {
    const Pixel32* src = reinterpret_cast<const Pixel32*>(s);
    switch (mode.op) {
        case ScaledOp::Copy:
            if (mode.keyed)
                rows::CopyKeyed32(d, src, n, mode.key);
            else
                std::memcpy(d, s, static_cast<size_t>(n) * 4);
            break;
        case ScaledOp::Blend:
            rows::Blend32(d, src, n, mode.weight, mode.keyed, mode.key);
            break;
        case ScaledOp::Add:
            if (mode.keyed)
                rows::Add32(d, src, n, mode.weight, mode.key);
            else
                rows::AddUnkeyed32(d, src, n, mode.weight);
            break;
        case ScaledOp::MaskCopy:
            rows::MaskCopy32(d, src, m, n);
            break;
        case ScaledOp::MaskBlend:
            rows::MaskBlend32(d, src, m, n, mode.weight);
            break;
        case ScaledOp::MaskAdd:
            rows::AddMask32(d, src, m, n, mode.weight);
            break;
    }
}

void ApplyScaledRow16(const ScaledMode& mode, Pixel16* d, const uint32_t* s, const uint8_t* m, int n,
                      const rows_ref::Masks& k) {
    const uint32_t w = mode.weight;
    const bool keyed = mode.keyed;
    const uint32_t key = mode.key;
    auto put = [&](int i, uint32_t v) { d[i] = static_cast<uint16_t>(v); };
    switch (mode.op) {
        case ScaledOp::Copy:
            for (int i = 0; i < n; ++i)
                if (!keyed || s[i] != key) put(i, s[i]);
            break;
        case ScaledOp::Blend:
            for (int i = 0; i < n; ++i)
                if ((!keyed || s[i] != key) && d[i] != s[i])
                    put(i, rows_ref::BlendChannels(d[i], s[i], w, k));
            break;
        case ScaledOp::Add:
            for (int i = 0; i < n; ++i)
                if (!keyed || s[i] != key)
                    put(i, rows_ref::AddChannels(d[i], rows_ref::ScaleChannels(s[i], w, k), k));
            break;
        case ScaledOp::MaskCopy:
            for (int i = 0; i < n; ++i)
                if (m[i] != 0) put(i, m[i] == 255 ? s[i] : rows_ref::BlendChannels(d[i], s[i], m[i], k));
            break;
        case ScaledOp::MaskBlend:
            for (int i = 0; i < n; ++i)
                if (m[i] != 0 && d[i] != s[i])
                    put(i, rows_ref::BlendChannels(d[i], s[i], (m[i] * w) >> 8, k));
            break;
        case ScaledOp::MaskAdd:
            for (int i = 0; i < n; ++i)
                if (m[i] != 0)
                    put(i, rows_ref::AddChannels(d[i], rows_ref::ScaleChannels(s[i], (m[i] * w) >> 8, k), k));
            break;
    }
}

bool ScaledPixel(const ScaledMode& mode, uint32_t d, uint32_t s, uint32_t m, const rows_ref::Masks& k,
                 uint32_t& out) {
    if (mode.Masked()) {
        if (m == 0) return false;
        // Opacity 255 of the masked copy weighs like any other opacity here.
        const uint32_t w = (m * (mode.op == ScaledOp::MaskCopy ? 255 : mode.weight)) >> 8;
        out = mode.op == ScaledOp::MaskAdd ? rows_ref::AddChannels(d, rows_ref::ScaleChannels(s, w, k), k)
                                           : rows_ref::BlendChannels(d, s, w, k);
        return true;
    }
    if (mode.keyed && s == mode.key) return false;
    switch (mode.op) {
        case ScaledOp::Copy:
            out = s;
            break;
        case ScaledOp::Blend:
            out = rows_ref::BlendChannels(d, s, mode.weight, k);
            break;
        default:
            out = rows_ref::AddChannels(d, rows_ref::ScaleChannels(s, mode.weight, k), k);
            break;
    }
    return true;
}

TRect ReadableRect(const TRect& sourceRect, TCustomDIBX& source, TCustomDIBX* mask) {
    TRect r{std::max(sourceRect.Left, 0), std::max(sourceRect.Top, 0),
            std::min(sourceRect.Right, source.GetWidth()), std::min(sourceRect.Bottom, source.GetHeight())};
    if (mask) {
        r.Right = std::min(r.Right, mask->GetWidth());
        r.Bottom = std::min(r.Bottom, mask->GetHeight());
    }
    return r;
}

namespace {

// Runs [first, last) of consecutive columns that sample something.
void ColumnRuns(const std::vector<int32_t>& cols, std::vector<std::pair<int, int>>& runs) {
    runs.clear();
    const int n = static_cast<int>(cols.size());
    // Mostly every column samples: one pass that vectorises finds that.
    int32_t any = 0;
    for (const int32_t c : cols)
        any |= c;
    if (any >= 0) {
        if (n > 0) runs.emplace_back(0, n);
        return;
    }
    for (int i = 0; i < n;) {
        while (i < n && cols[i] < 0)
            ++i;
        const int first = i;
        while (i < n && cols[i] >= 0)
            ++i;
        if (first < i) runs.emplace_back(first, i);
    }
}

// A piece of a run; consecutive when its source columns follow one another (a zoom of 1, as in an
// unzoomed tile).
struct TColumnStretch {
    int first;
    int last;
    bool consecutive;
};

// The runs cut into stretches: with split, long enough stretches of consecutive columns are read straight
// from the source row by the row loops; the rest is gathered first.
void ColumnStretches(const std::vector<int32_t>& cols, const std::vector<std::pair<int, int>>& runs,
                     bool split, std::vector<TColumnStretch>& stretches) {
    constexpr int kDirect = 8;
    stretches.clear();
    for (const auto& [first, last] : runs) {
        if (!split) {
            stretches.push_back({first, last, false});
            continue;
        }
        int gathered = first;
        for (int i = first; i < last;) {
            int end = i + 1;
            while (end < last && cols[end] == cols[end - 1] + 1)
                ++end;
            if (end - i >= kDirect) {
                if (gathered < i) stretches.push_back({gathered, i, false});
                stretches.push_back({i, end, true});
                gathered = end;
            }
            i = end;
        }
        if (gathered < last) stretches.push_back({gathered, last, false});
    }
}

// Whether a draw onto its own source or mask reads pixels it writes: the part of the source it samples
// meets the destination rect.
bool ReadsWhatItWrites(TCustomDIBX& dest, const TRect& destRect, TCustomDIBX& source, const TCustomDIBX* mask,
                       const std::vector<int32_t>& cols, const std::vector<int32_t>& rows) {
    if (&dest != &source && &dest != mask) return false;
    auto sampled = [](const std::vector<int32_t>& table) {
        int32_t lo = INT32_MAX, hi = -1;
        for (const int32_t v : table)
            if (v >= 0) lo = std::min(lo, v), hi = std::max(hi, v);
        return std::pair{lo, hi + 1};
    };
    const auto [left, right] = sampled(cols);
    const auto [top, bottom] = sampled(rows);
    return RectsOverlap(destRect, TRect{left, top, right, bottom});
}

template <int Bpp>
void DrawScaledRows(TCustomDIBX& dest, const TRect& destRect, TCustomDIBX& source, TCustomDIBX* mask,
                    const std::vector<int32_t>& cols, const std::vector<int32_t>& rows,
                    const ScaledMode& mode, const std::vector<std::pair<int, int>>& runs) {
    TSurfaceLock dl(dest, destRect.Left, destRect.Top);
    if (!dl) return;
    TSurfaceLock sl(source, 0, 0);
    if (!sl) return;
    std::optional<TSurfaceLock> ml;
    if (mask) {
        ml.emplace(*mask, 0, 0);
        if (!*ml) return;
    }
    const rows_ref::Masks k{dest.GetRedMask(), dest.GetGreenMask(), dest.GetBlueMask()};
    const size_t n = cols.size();
    // Kept from call to call: a draw of a size seen before allocates nothing.
    thread_local std::vector<uint32_t> sbuf;
    thread_local std::vector<uint8_t> mbuf;
    sbuf.resize(n);
    mbuf.resize(mask ? n : 0);
    const int32_t* col = cols.data();
    // An unkeyed 32-bit copy gathers straight into the destination.
    const bool direct = Bpp == 4 && mode.op == ScaledOp::Copy && !mode.keyed;
    // 16-bit rows widen every pixel, so they always gather; so does a single row, which would not repay
    // the search for consecutive columns.
    thread_local std::vector<TColumnStretch> stretches;
    ColumnStretches(cols, runs, Bpp == 4 && rows.size() > 1, stretches);
    // A draw reading what it writes takes each source pixel as the pixels drawn before it left it, as the
    // per-pixel path does: it goes top to bottom, gathers every row anew, and a row sampling itself goes a
    // pixel at a time. Any other goes in the order of the rows' addresses, which the memory system streams
    // fastest (a bottom-up surface from its last row up), and gathers a source row once for the rows that
    // repeat it.
    const bool readsItsOwnRows = ReadsWhatItWrites(dest, destRect, source, mask, cols, rows);
    // An unkeyed copy's row depends on its source row alone: a row that samples the same source row as
    // the one drawn before it (a scale up repeats each) copies that one, unless the rows drawn before may
    // have changed that source row.
    const bool repeatRows = mode.op == ScaledOp::Copy && !mode.keyed && !readsItsOwnRows;
    const uint8_t* drawnRow = nullptr;
    int32_t drawnSource = -1;
    const bool upward = dl.Pitch() < 0 && !readsItsOwnRows;
    int32_t gatheredSource = -1;
    for (size_t step = 0; step < rows.size(); ++step) {
        const size_t j = upward ? rows.size() - 1 - step : step;
        const int32_t r = rows[j];
        if (r < 0) continue;
        uint8_t* drow = dl.Row(static_cast<ptrdiff_t>(j));
        if (readsItsOwnRows && r == destRect.Top + static_cast<int32_t>(j)) {
            const uint8_t* srow = sl.Row(r);
            const uint8_t* mrow = ml ? ml->Row(r) : nullptr;
            for (const auto& [first, last] : runs)
                for (int i = first; i < last; ++i) {
                    const int32_t c = col[i];
                    const uint8_t m = mrow ? mrow[c] : 255;
                    const uint8_t* mp = mrow ? &m : nullptr;
                    if constexpr (Bpp == 4) {
                        const uint32_t s = Pixels32(srow)[c];
                        ApplyScaledRow32(mode, Pixels32(drow) + i, &s, mp, 1);
                    } else {
                        const uint32_t s = Pixels16(srow)[c];
                        ApplyScaledRow16(mode, Pixels16(drow) + i, &s, mp, 1, k);
                    }
                }
            continue;
        }
        if (repeatRows) {
            if (r == drawnSource) {
                for (const auto& [first, last] : runs)
                    std::memcpy(drow + static_cast<size_t>(first) * Bpp,
                                drawnRow + static_cast<size_t>(first) * Bpp,
                                static_cast<size_t>(last - first) * Bpp);
                continue;
            }
            drawnRow = drow;
            drawnSource = r;
        }
        const uint8_t* srow = sl.Row(r);
        const uint8_t* mrow = ml ? ml->Row(r) : nullptr;
        const bool gathered = r == gatheredSource;
        if (!readsItsOwnRows) gatheredSource = r;
        for (const auto& stretch : stretches) {
            // Copies: the stores below might otherwise be the stretch's own fields, read again at each pixel.
            const int first = stretch.first, last = stretch.last;
            const bool consecutive = stretch.consecutive;
            if constexpr (Bpp == 4) {
                const Pixel32* sp = Pixels32(srow);
                Pixel32* dp = Pixels32(drow);
                if (consecutive) {
                    const int32_t c = col[first];
                    ApplyScaledRow32(mode, dp + first, reinterpret_cast<const uint32_t*>(sp + c),
                                     mrow ? mrow + c : nullptr, last - first);
                    continue;
                }
                if (direct) {
                    for (int i = first; i < last; ++i)
                        dp[i] = sp[col[i]];
                    continue;
                }
                if (!gathered)
                    for (int i = first; i < last; ++i)
                        sbuf[i] = sp[col[i]];
            } else if (!gathered) {
                const Pixel16* sp = Pixels16(srow);
                for (int i = first; i < last; ++i)
                    sbuf[i] = sp[col[i]];
            }
            if (mrow && !gathered)
                for (int i = first; i < last; ++i)
                    mbuf[i] = mrow[col[i]];
            const uint8_t* mp = mrow ? mbuf.data() + first : nullptr;
            if constexpr (Bpp == 4)
                ApplyScaledRow32(mode, Pixels32(drow) + first, sbuf.data() + first, mp, last - first);
            else
                ApplyScaledRow16(mode, Pixels16(drow) + first, sbuf.data() + first, mp, last - first, k);
        }
    }
}

}  // namespace

void DrawScaled(TCustomDIBX& dest, const TRect& destRect, TCustomDIBX& source, TCustomDIBX* mask,
                const std::vector<int32_t>& cols, const std::vector<int32_t>& rows, const ScaledMode& mode) {
    thread_local std::vector<std::pair<int, int>> runs;
    ColumnRuns(cols, runs);
    if (runs.empty()) return;
    const int32_t bits = dest.GetBitCount();
    if (UseMMX && bits == 32) return DrawScaledRows<4>(dest, destRect, source, mask, cols, rows, mode, runs);
    if (UseMMX && (bits == 15 || bits == 16))
        return DrawScaledRows<2>(dest, destRect, source, mask, cols, rows, mode, runs);
    const rows_ref::Masks k{dest.GetRedMask(), dest.GetGreenMask(), dest.GetBlueMask()};
    for (size_t j = 0; j < rows.size(); ++j) {
        const int32_t r = rows[j];
        if (r < 0) continue;
        const int32_t y = destRect.Top + static_cast<int32_t>(j);
        for (const auto& [first, last] : runs)
            for (int i = first; i < last; ++i) {
                const int32_t c = cols[i], x = destRect.Left + i;
                const uint32_t m = mask ? mask->GetPixel(c, r) : 255;
                uint32_t out;
                if (ScaledPixel(mode, dest.GetPixel(x, y), source.GetPixel(c, r), m, k, out))
                    dest.SetPixel(x, y, out);
            }
    }
}

}  // namespace kavo
