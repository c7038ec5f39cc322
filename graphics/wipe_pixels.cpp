#include "graphics/wipe_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "graphics/custom_dibx.h"
#include "graphics/grey_ramp.h"
#include "graphics/pixel_access.h"
#include "graphics/surface_lock.h"
#include "graphics/wipe_shapes.h"
#include "script/shared_random.h"

namespace kavo {
namespace {

int64_t RoundedDistance(int64_t a, int64_t b) {
    return static_cast<int64_t>(std::nearbyint(std::sqrt(static_cast<double>(a * a + b * b))));
}

template <int Bpp>
uint32_t Load(const uint8_t* p) {
    if constexpr (Bpp == 4) return *Pixels32(p);
    if constexpr (Bpp == 3) return Load24(p);
    if constexpr (Bpp == 2) return *Pixels16(p);
    return *p;
}

template <int Bpp>
void Store(uint8_t* p, uint32_t v) {
    if constexpr (Bpp == 4) *Pixels32(p) = v;
    if constexpr (Bpp == 3) Store24(p, v);
    if constexpr (Bpp == 2) *Pixels16(p) = static_cast<uint16_t>(v);
    if constexpr (Bpp == 1) *p = static_cast<uint8_t>(v);
}

// Bytewise min(255, a + b) and max(0, a - b) over the four bytes at once.
constexpr uint32_t kHigh = 0x80808080;
inline uint32_t AddSaturated(uint32_t a, uint32_t b) {
    const uint32_t low = (a & ~kHigh) + (b & ~kHigh);
    const uint32_t sum = low ^ ((a ^ b) & kHigh);
    const uint32_t carry = ((a & b) | ((a ^ b) & low)) & kHigh;
    return sum | ((carry >> 7) * 0xFF);
}
inline uint32_t SubSaturated(uint32_t a, uint32_t b) {
    const uint32_t diff = ((a | kHigh) - (b & ~kHigh)) ^ ((a ^ ~b) & kHigh);
    const uint32_t borrow = ((~a & b) | (~(a ^ b) & diff)) & kHigh;
    return diff & ~((borrow >> 7) * 0xFF);
}

// A grey added to or taken from a pixel, channel by channel with saturation: under the channel masks at
// 15/16 bits, bytewise at 24 and 32. 8-bit pixels have no channels and stay.
struct TToneRule {
    uint32_t masks[3] = {};
    bool subtract = false;

    template <int Bpp>
    uint32_t Apply(uint32_t p, uint32_t grey) const {
        if constexpr (Bpp >= 3) return subtract ? SubSaturated(p, grey) : AddSaturated(p, grey);
        if constexpr (Bpp == 2) {
            uint32_t out = 0;
            for (uint32_t c : masks) {
                const int64_t v = subtract ? int64_t{p & c} - (grey & c) : int64_t{p & c} + (grey & c);
                out |= static_cast<uint32_t>(std::clamp<int64_t>(v, 0, c)) & c;
            }
            return out | (p & ~(masks[0] | masks[1] | masks[2]) & 0xFFFF);
        }
        return p;
    }
};

// What a step does to a pixel of one key (a distance or a grey): which picture it shows (to: all ones
// for the new one) and the grey that tones it.
struct TToneOp {
    TToneOp() = default;
    TToneOp(uint32_t g, bool toNew) : grey(g), to(toNew ? ~0u : 0u) {}
    uint32_t grey = 0;
    uint32_t to = 0;
};

#if defined(__SSE2__)
// Four 32-bit pixels at a time: the operations are fetched by key in pairs, the picture is chosen by
// the to mask and the grey added or taken bytewise with saturation, as TToneRule does. The pixels done.
template <typename Key>
int32_t ToneRow32(uint8_t* dr, const uint8_t* fr, const uint8_t* tr, int32_t width, const Key* keys,
                  const TToneOp* ops, bool subtract) {
    auto pair = [&](int32_t x) {  // grey, to, grey, to
        return _mm_castsi128_ps(
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(ops + keys[x])),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(ops + keys[x + 1]))));
    };
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128 low = pair(x), high = pair(x + 2);
        const __m128i grey = _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i to = _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fr + 4 * x));
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tr + 4 * x));
        const __m128i p = _mm_or_si128(_mm_and_si128(to, t), _mm_andnot_si128(to, f));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dr + 4 * x),
                         subtract ? _mm_subs_epu8(p, grey) : _mm_adds_epu8(p, grey));
    }
    return x;
}
#endif

template <int Bpp, typename Key>
void ToneRows(const TSurfaceLock& d, const TSurfaceLock& f, const TSurfaceLock& t, int32_t width,
              int32_t height, const Key* keys, const TToneOp* ops, const TToneRule& rule) {
    for (int32_t y = 0; y < height; ++y, keys += width) {
        uint8_t* dr = d.Row(y);
        const uint8_t* fr = f.Row(y);
        const uint8_t* tr = t.Row(y);
        int32_t x = 0;
#if defined(__SSE2__)
        if constexpr (Bpp == 4) x = ToneRow32(dr, fr, tr, width, keys, ops, rule.subtract);
#endif
        for (; x < width; ++x) {
            const TToneOp op = ops[keys[x]];
            const uint32_t p = Load<Bpp>((op.to ? tr : fr) + x * Bpp);
            Store<Bpp>(dr + x * Bpp, op.grey ? rule.template Apply<Bpp>(p, op.grey) : p);
        }
    }
}

// Composes the frame: each pixel is taken from the picture its key's operation names and toned.
template <typename Key>
void ComposeToned(TCustomDIBX& dest, TCustomDIBX& from, TCustomDIBX& to, const Key* keys, const TToneOp* ops,
                  bool subtract) {
    TSurfaceLock d(dest, 0, 0);
    if (!d) return;
    TSurfaceLock f(from, 0, 0);
    if (!f) return;
    TSurfaceLock t(to, 0, 0);
    if (!t) return;
    TToneRule rule{{dest.GetRedMask(), dest.GetGreenMask(), dest.GetBlueMask()}, subtract};
    const int32_t width = dest.GetWidth(), height = dest.GetHeight();
    switch (dest.GetNativeBitCount()) {
        case 32:
            return ToneRows<4>(d, f, t, width, height, keys, ops, rule);
        case 24:
            return ToneRows<3>(d, f, t, width, height, keys, ops, rule);
        case 16:
            return ToneRows<2>(d, f, t, width, height, keys, ops, rule);
        case 8:
            return ToneRows<1>(d, f, t, width, height, keys, ops, rule);
        default:
            return;
    }
}

const std::array<uint32_t, 256>& RampFor(TCustomDIBX& dest) {
    return dest.GetNativeBitCount() == 16 ? GreyRamp16 : GreyRamp32;
}

#if defined(__x86_64__)
const bool kHasAvx2 = __builtin_cpu_supports("avx2");

// The spotlight's 32-bit frame with AVX2, eight pixels a step, where each grey of the ramp is its level in
// the three colour bytes: the ring's place less the pixel's distance, u, gives the picture (the new one
// from 256 on) and the grey min(u, 511 - u) while u lies in 0 .. 511, worked out in the lanes; a table
// looked up per pixel costs twice as much. False when it cannot draw so.
__attribute__((target("avx2"))) bool ComposeRing32(TCustomDIBX& dest, TCustomDIBX& from, TCustomDIBX& to,
                                                   const int32_t* table, int32_t b,
                                                   const std::array<uint32_t, 256>& ramp) {
    if (!kHasAvx2) return false;
    for (uint32_t g = 0; g < 256; ++g)
        if (ramp[g] != g * 0x010101u) return false;
    TSurfaceLock d(dest, 0, 0);
    if (!d) return true;
    TSurfaceLock f(from, 0, 0);
    if (!f) return true;
    TSurfaceLock t(to, 0, 0);
    if (!t) return true;
    const int32_t width = dest.GetWidth(), height = dest.GetHeight();
    const __m256i place = _mm256_set1_epi32(b), middle = _mm256_set1_epi32(255), end = _mm256_set1_epi32(512);
    const __m256i back = _mm256_set1_epi32(511), before = _mm256_set1_epi32(-1),
                  bytes = _mm256_set1_epi32(0x010101);
    // The rows in the order of their addresses, as the memory system streams them fastest (a bottom-up
    // screen from its last row up): the three pictures' rows weigh more than the table's.
    const bool upward = d.Pitch() < 0;
    for (int32_t i = 0; i < height; ++i) {
        const int32_t y = upward ? height - 1 - i : i;
        const int32_t* distances = table + static_cast<ptrdiff_t>(y) * width;
        uint8_t* dr = d.Row(y);
        const uint8_t* fr = f.Row(y);
        const uint8_t* tr = t.Row(y);
        int32_t x = 0;
        for (; x + 8 <= width; x += 8) {
            const __m256i u =
                _mm256_sub_epi32(place, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(distances + x)));
            const __m256i passed = _mm256_cmpgt_epi32(u, middle);
            const __m256i ring = _mm256_and_si256(_mm256_cmpgt_epi32(u, before), _mm256_cmpgt_epi32(end, u));
            const __m256i level =
                _mm256_and_si256(_mm256_blendv_epi8(u, _mm256_sub_epi32(back, u), passed), ring);
            const __m256i p =
                _mm256_blendv_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(fr + 4 * x)),
                                   _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tr + 4 * x)), passed);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dr + 4 * x),
                                _mm256_adds_epu8(p, _mm256_mullo_epi32(level, bytes)));
        }
        for (; x < width; ++x) {
            const int32_t u = b - distances[x];
            const uint32_t grey = u >= 0 && u < 512 ? ramp[static_cast<size_t>(u < 256 ? u : 511 - u)] : 0;
            *Pixels32(dr + 4 * x) = AddSaturated(*Pixels32((u >= 256 ? tr : fr) + 4 * x), grey);
        }
    }
    return true;
}
#endif

}  // namespace

// --- spotlight

void TWipeSpot::SetReverse(bool reverse) {
    TCustomWipe::SetReverse(reverse);
    BuildTable();
}

void TWipeSpot::Prepare() {
    if (!built_) BuildTable();
}

void TWipeSpot::BuildTable() {
    const int64_t width = Dest().GetWidth(), height = Dest().GetHeight();
    const int64_t cx = width / 2, cy = height / 2, far = RoundedDistance(cx, cy);
    Range = far + 512;
    distances_.resize(static_cast<size_t>(width * height));
    int32_t* out = distances_.data();
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x) {
            const int64_t d = RoundedDistance(x - cx, y - cy);
            // No pixel lies farther from the centre than the corner (0, 0).
            *out++ = static_cast<int32_t>(Reverse ? far - d : d);
        }
    built_ = true;
}

bool TWipeSpot::Step() {
    if (BeginStep()) return true;
    if (!CanDraw() || !built_) return false;
    TCustomDIBX& dest = Dest();
    if (distances_.size() != static_cast<size_t>(dest.GetWidth()) * static_cast<size_t>(dest.GetHeight()))
        return false;
    const int64_t b = Scaled(Range), far = Range - 512;
#if defined(__x86_64__)
    if (dest.GetNativeBitCount() == 32 && Range < INT32_MAX &&
        ComposeRing32(dest, From(), To(), distances_.data(), static_cast<int32_t>(b), GreyRamp32))
        return false;
#endif
    // One operation per distance; allocated once per transition size, not per step.
    thread_local std::vector<TToneOp> ops;
    ops.resize(static_cast<size_t>(far) + 1);
    const auto& ramp = RampFor(dest);
    for (int64_t n = 0; n <= far; ++n) {
        const int64_t u = b - n;
        ops[static_cast<size_t>(n)] = {u >= 0 && u < 512 ? ramp[static_cast<size_t>(u < 256 ? u : 511 - u)] : 0,
                                       u >= 256};
    }
    ComposeToned(dest, From(), To(), distances_.data(), ops.data(), false);
    return false;
}

// --- mask tones

void TWipeShadowWhite::Prepare() {
    // Filled before the file is read, so that a file that cannot be read leaves an all-white mask.
    for (int i = 0; i < 1024; ++i)
        Levels[static_cast<size_t>(i)] = static_cast<int16_t>(std::clamp(i - 256, 0, 511));
    const int32_t width = Dest().GetWidth(), height = Dest().GetHeight();
    greys_.assign(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)), 255);
    ReadMaskGreys(MaskFile, width, height, Reverse, greys_);
}

bool TWipeShadowWhite::Step() {
    if (BeginStep()) return true;
    if (!CanDraw()) return false;
    TCustomDIBX& dest = Dest();
    if (greys_.size() != static_cast<size_t>(dest.GetWidth()) * static_cast<size_t>(dest.GetHeight()))
        return false;
    // Elapsed() stays within 0 .. T, so t + g never leaves the table.
    const int64_t t = Scaled(768);
    const auto& ramp = RampFor(dest);
    std::array<TToneOp, 256> ops;
    for (size_t g = 0; g < 256; ++g) {
        const int32_t v = Levels[static_cast<size_t>(t) + g];
        ops[g] = {ramp[static_cast<size_t>(v > 255 ? 511 - v : v)], v > 255};
    }
    ComposeToned(dest, From(), To(), greys_.data(), ops.data(), Darkens());
    return false;
}

// --- ripple

TWipeRipple::TWipeRipple(TCustomDIBX& dest, TCustomDIBX& from, TCustomDIBX& to)
    : TCustomWipe(dest, from, to),
      cx_(std::max(dest.GetWidth(), 0) / 2),
      cy_(std::max(dest.GetHeight(), 0) / 2),
      n_(std::min(cx_, cy_) * 2 / 3) {
    const size_t points = static_cast<size_t>(cx_) * static_cast<size_t>(cy_);
    distances_.resize(points);
    cos_.resize(points);
    sin_.resize(points);
    size_t i = 0;
    for (int64_t y = 0; y < cy_; ++y)
        for (int64_t x = 0; x < cx_; ++x, ++i) {
            distances_[i] = static_cast<int32_t>(RoundedDistance(x - cx_, y - cy_));
            const double theta = std::atan2(static_cast<double>(y - cy_), static_cast<double>(x - cx_));
            cos_[i] = static_cast<int32_t>(std::nearbyint(std::cos(theta) * 65536));
            sin_[i] = static_cast<int32_t>(std::nearbyint(std::sin(theta) * 65536));
        }
    BuildWave(5);
}

void TWipeRipple::BuildWave(int64_t amplitude) {
    // Under 12 pixels the period n div 4 is 0: the wave stays flat.
    const int64_t period = n_ / 4;
    wave_.assign(static_cast<size_t>(n_), 0);
    if (period == 0) return;
    for (int64_t i = 0; i < n_; ++i)
        wave_[static_cast<size_t>(i)] = (i % period) * amplitude / period;
}

void TWipeRipple::SetParam(int index, int32_t value) {
    TCustomWipe::SetParam(index, value);
    if (index == 0) BuildWave(value);
}

bool TWipeRipple::CanDraw() {
    return TCustomWipe::CanDraw() && Dest().GetWidth() / 2 == cx_ && Dest().GetHeight() / 2 == cy_;
}

namespace {

template <int Bpp>
void RippleRows(const TSurfaceLock& d, const TSurfaceLock& f, const TSurfaceLock& t, int64_t width,
                int64_t height, int64_t cx, int64_t cy, int64_t n, int64_t front, const int32_t* distances,
                const int32_t* cosines, const int32_t* sines, const int64_t* wave) {
    // Row pointers kept in locals: the pixel copies could otherwise alias the locks and reload them.
    uint8_t* const dBase = d.Row(0);
    const uint8_t* const fBase = f.Row(0);
    const uint8_t* const tBase = t.Row(0);
    const ptrdiff_t dPitch = d.Pitch(), fPitch = f.Pitch(), tPitch = t.Pitch();
    for (int64_t y = 0; y < cy; ++y) {
        const int64_t my = height - 1 - y;
        uint8_t* const top = dBase + y * dPitch;
        uint8_t* const bottom = dBase + my * dPitch;
        // Point x shows pixel (sx, sy) of the new picture, and its mirror images the mirrored pixels.
        auto copy4 = [&](int64_t x, int64_t sx, int64_t sy) {
            const int64_t mx = width - 1 - x, msx = width - 1 - sx;
            const uint8_t* upper = tBase + sy * tPitch;
            const uint8_t* lower = tBase + (height - 1 - sy) * tPitch;
            std::memcpy(top + x * Bpp, upper + sx * Bpp, Bpp);
            std::memcpy(top + mx * Bpp, upper + msx * Bpp, Bpp);
            std::memcpy(bottom + x * Bpp, lower + sx * Bpp, Bpp);
            std::memcpy(bottom + mx * Bpp, lower + msx * Bpp, Bpp);
        };
        const int32_t* rowDistances = distances + y * cx;
        for (int64_t x = 0; x < cx;) {
            const int64_t i = y * cx + x, dist = rowDistances[x], j = dist + (n - 1) - front;
            if (j > n - 1 || j < 0) {
                // Not yet reached (the old picture) or passed (the new one): a run of points that keep
                // their own pixel, copied as four spans with their mirror images.
                const bool old = j > n - 1;
                int64_t end = x + 1;
                while (end < cx) {
                    const int64_t k = rowDistances[end] + (n - 1) - front;
                    if (old ? k <= n - 1 : k >= 0) break;
                    ++end;
                }
                const uint8_t* base = old ? fBase : tBase;
                const ptrdiff_t pitch = old ? fPitch : tPitch;
                const size_t bytes = static_cast<size_t>(end - x) * Bpp;
                const int64_t mx = width - end;
                std::memcpy(top + x * Bpp, base + y * pitch + x * Bpp, bytes);
                std::memcpy(top + mx * Bpp, base + y * pitch + mx * Bpp, bytes);
                std::memcpy(bottom + x * Bpp, base + my * pitch + x * Bpp, bytes);
                std::memcpy(bottom + mx * Bpp, base + my * pitch + mx * Bpp, bytes);
                x = end;
                continue;
            }
            const int64_t r = dist + wave[j];
            const int64_t dx = r * cosines[i] / 65536 + cx, dy = r * sines[i] / 65536 + cy;
            if (dx < 0 || dx >= width || dy < 0 || dy >= height)
                copy4(x, x, y);
            else
                copy4(x, dx, dy);
            ++x;
        }
    }
}

}  // namespace

bool TWipeRipple::Step() {
    if (BeginStep()) return true;
    if (!CanDraw()) return false;
    TCustomDIBX& dest = Dest();
    TSurfaceLock d(dest, 0, 0);
    if (!d) return false;
    TSurfaceLock f(From(), 0, 0);
    if (!f) return false;
    TSurfaceLock t(To(), 0, 0);
    if (!t) return false;
    const int64_t front = Scaled(RoundedDistance(cx_, cy_) + n_);
    const int64_t width = dest.GetWidth(), height = dest.GetHeight();
    auto rows = [&]<int Bpp>() {
        RippleRows<Bpp>(d, f, t, width, height, cx_, cy_, n_, front, distances_.data(), cos_.data(),
                        sin_.data(), wave_.data());
    };
    switch (dest.GetNativeBitCount()) {
        case 32:
            rows.template operator()<4>();
            break;
        case 24:
            rows.template operator()<3>();
            break;
        case 16:
            rows.template operator()<2>();
            break;
        case 8:
            rows.template operator()<1>();
            break;
        default:
            break;
    }
    return false;
}

// --- crack

void TWipeCrack::SetParam(int index, int32_t value) {
    if (index == 0) {
        TCustomWipe::SetParam(0, std::max(value, 16));
        pieces_.clear();
        const int64_t p0 = Params[0], p1 = Params[1];
        const int64_t width = std::max(Dest().GetWidth(), 0), height = std::max(Dest().GetHeight(), 0);
        const int64_t cols = (width + p0 - 1) / p0, rows = (height + p0 - 1) / p0;
        // The smallest a with (5a² - 1500a) div 1000 >= H: the jump's apex lies at a = 150.
        int64_t a = 0;
        while ((5 * a * a - 1500 * a) / 1000 < height)
            ++a;
        FallTime = a;
        const auto count = static_cast<int32_t>(std::min<int64_t>(cols * rows, INT32_MAX));
        TPickList cells(count);
        pieces_.reserve(static_cast<size_t>(count));
        for (int64_t j = 0; j < count; ++j) {
            const int64_t cell = cells.Take(Random(cells.Left()));
            auto piece = std::make_unique<TWipeCrackDraw>();
            piece->Start = j * p1;
            piece->Column = cell % cols;
            piece->Row = cell / cols;
            piece->Drift = Random(200) - 100;
            pieces_.push_back(std::move(piece));
        }
        LastStart = std::max<int64_t>(count - 1, 0) * p1;
    } else if (index == 1) {
        TCustomWipe::SetParam(1, std::max(value, 0));
        const int64_t p1 = Params[1];
        LastStart = std::max<int64_t>(static_cast<int64_t>(pieces_.size()) - 1, 0) * p1;
        for (size_t i = 0; i < pieces_.size(); ++i)
            if (pieces_[i]) pieces_[i]->Start = static_cast<int64_t>(i) * p1;
    }
}

bool TWipeCrack::DrawPiece(const TWipeCrackDraw& piece, int64_t s, bool falling) {
    TCustomDIBX& dest = Dest();
    const int64_t p0 = Params[0], width = dest.GetWidth(), height = dest.GetHeight();
    const int64_t left = piece.Column * p0, top = piece.Row * p0;
    const TRect part{static_cast<int32_t>(left), static_cast<int32_t>(top),
                     static_cast<int32_t>(std::min(left + p0, width)), static_cast<int32_t>(std::min(top + p0, height))};
    int64_t x = left, y = top;
    if (falling) {
        const __int128 a = s - piece.Start;
        x = static_cast<int64_t>(left + a * piece.Drift / 100);
        const __int128 rise = (5 * a * a - 1500 * a) / 1000;
        if (top + rise >= height) return true;
        y = static_cast<int64_t>(top + rise);
    }
    auto narrow = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    dest.Draw(narrow(x), narrow(y), From(), part, false, false, false);
    return false;
}

bool TWipeCrack::Step() {
    if (BeginStep()) return true;
    if (!CanDraw()) return false;
    TCustomDIBX& dest = Dest();
    dest.IncludeClip(dest.GetBoundsRect());
    const int64_t s = Scaled(FallTime + LastStart);
    dest.Assign(To());
    for (const auto& piece : pieces_)
        if (piece && s < piece->Start) DrawPiece(*piece, s, false);
    for (size_t i = pieces_.size(); i-- > 0;)
        if (pieces_[i] && s >= pieces_[i]->Start && DrawPiece(*pieces_[i], s, true)) pieces_[i].reset();
    return false;
}

}  // namespace kavo
