// Frames of the transition kinds that compute every pixel or move many pieces, on 800 x 600 32-bit
// screens: the mask fade, the spotlight, the ripple and the crack each beside its floor, the least
// program drawing the same frame on plain arrays, compared with ours after the loop (goal: at most 1.3
// times); the twist beside the blend pixman does for a frame (a copy of the old picture, then the new one
// OVER it through a solid 50 % mask; goal: at most 1.5 times), and the ripple too, for information;
// smooth resampling to twice and half the size beside pixman's bilinear scaling, a peer (goals 1.3 times
// the quiet ratios). Both sides run in turns in one loop and the ratio is reported; pixman is only a
// speed reference, its arithmetic differs.
#include <benchmark/benchmark.h>
#include <pixman.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/plain_rows.h"
#include "bench/side_by_side.h"
#include "bench/wipe_screens.h"
#include "graphics/custom_wipe.h"
#include "graphics/dibx.h"
#include "graphics/grey_ramp.h"
#include "graphics/wipe_motions.h"
#include "graphics/wipe_pixels.h"
#include "graphics/wipe_shapes.h"
#include "script/shared_random.h"

namespace {

using kavo::bench::kHeight;
using kavo::bench::kWidth;
using kavo::bench::PlainFrame;
using kavo::bench::Screens;
using kavo::bench::Shared;

using kavo::bench::Compare;

// A frame of a kind beside the same blend done by pixman: a copy of the old picture, then the new one
// OVER it through a solid 50 % mask.
template <typename Kind>
void KindFrame(benchmark::State& state, int32_t p0, int32_t p1, double goal = 1.5) {
    Screens& s = Shared();
    kavo::FillGreyRamps(32);
    kavo::SeedRandom(5);
    Kind wipe(s.dest, s.from, s.to);
    wipe.SetParam(0, p0);
    wipe.SetParam(1, p1);
    wipe.TotalTime = 100000;
    wipe.SetReverse(false);
    wipe.Prepare();
    int32_t e = 0;
    pixman_image_t* dest = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, nullptr, 0);
    pixman_image_t* to = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, nullptr, 0);
    const pixman_color_t half{0, 0, 0, 0x8000};
    pixman_image_t* mask = pixman_image_create_solid_fill(&half);
    std::memcpy(pixman_image_get_data(to), s.Bits(s.to), s.Bytes());
    auto* destBits = reinterpret_cast<uint8_t*>(pixman_image_get_data(dest));
    Compare(
        state, goal,
        [&] {
            e = (e + 1237) % 100000;
            wipe.ElapsedTime = e;
            wipe.Step();
        },
        [&] {
            std::memcpy(destBits, s.Bits(s.from), s.Bytes());
            pixman_image_composite32(PIXMAN_OP_OVER, to, mask, dest, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        });
    for (auto* image : {dest, to, mask})
        pixman_image_unref(image);
}

// Beside pixman for information: the ripple's floor is below.
void BM_RippleFrame(benchmark::State& state) {
    KindFrame<kavo::TWipeRipple>(state, 5, 0, 0);
}

// The least program drawing a ripple frame (the floor): the same tables of distances and directions and
// the same wave, on plain top-down arrays; each quarter point copies its pixel and its three mirror
// images, from the old or the new picture where the wave has not reached or has passed (a run of them as
// four spans), else from the new picture where the wave displaces it.
class PlainRipple {
public:
    PlainRipple(Screens& s, int64_t amplitude)
        : from_(Plain(s.from)), to_(Plain(s.to)), dest_(size_t{kWidth} * kHeight) {
        for (int64_t y = 0; y < kCy; ++y)
            for (int64_t x = 0; x < kCx; ++x) {
                distances_.push_back(static_cast<int32_t>(Distance(x - kCx, y - kCy)));
                const double theta = std::atan2(static_cast<double>(y - kCy), static_cast<double>(x - kCx));
                cos_.push_back(static_cast<int32_t>(std::nearbyint(std::cos(theta) * 65536)));
                sin_.push_back(static_cast<int32_t>(std::nearbyint(std::sin(theta) * 65536)));
            }
        for (int64_t i = 0; i < kN; ++i)
            wave_.push_back((i % (kN / 4)) * amplitude / (kN / 4));
    }

    void Frame(int64_t elapsed, int64_t total) {
        const int64_t front = (Distance(kCx, kCy) + kN) * elapsed / total;
        for (int64_t y = 0; y < kCy; ++y) {
            const int64_t my = kHeight - 1 - y;
            uint32_t* top = &dest_[size_t(y * kWidth)];
            uint32_t* bottom = &dest_[size_t(my * kWidth)];
            const int32_t* row = &distances_[size_t(y * kCx)];
            for (int64_t x = 0; x < kCx;) {
                const int64_t i = y * kCx + x, j = row[x] + (kN - 1) - front;
                if (j > kN - 1 || j < 0) {
                    const bool old = j > kN - 1;
                    int64_t end = x + 1;
                    while (end < kCx && (old ? row[end] + (kN - 1) - front > kN - 1
                                             : row[end] + (kN - 1) - front < 0))
                        ++end;
                    const uint32_t* picture = old ? from_.data() : to_.data();
                    const size_t bytes = size_t(end - x) * 4;
                    const int64_t mx = kWidth - end;
                    std::memcpy(top + x, picture + y * kWidth + x, bytes);
                    std::memcpy(top + mx, picture + y * kWidth + mx, bytes);
                    std::memcpy(bottom + x, picture + my * kWidth + x, bytes);
                    std::memcpy(bottom + mx, picture + my * kWidth + mx, bytes);
                    x = end;
                    continue;
                }
                const int64_t r = row[x] + wave_[size_t(j)];
                int64_t sx = r * cos_[size_t(i)] / 65536 + kCx, sy = r * sin_[size_t(i)] / 65536 + kCy;
                if (sx < 0 || sx >= kWidth || sy < 0 || sy >= kHeight) {
                    sx = x;
                    sy = y;
                }
                const uint32_t* upper = &to_[size_t(sy * kWidth)];
                const uint32_t* lower = &to_[size_t((kHeight - 1 - sy) * kWidth)];
                top[x] = upper[sx];
                top[kWidth - 1 - x] = upper[kWidth - 1 - sx];
                bottom[x] = lower[sx];
                bottom[kWidth - 1 - x] = lower[kWidth - 1 - sx];
                ++x;
            }
        }
    }

    bool Matches(kavo::TDIBX& ours) const {
        for (int y = 0; y < kHeight; ++y)
            if (std::memcmp(ours.Image().ScanLine(y), &dest_[size_t(y) * kWidth], kWidth * 4) != 0)
                return false;
        return true;
    }

private:
    static constexpr int64_t kCx = kWidth / 2, kCy = kHeight / 2, kN = std::min(kCx, kCy) * 2 / 3;
    static int64_t Distance(int64_t a, int64_t b) {
        return static_cast<int64_t>(std::nearbyint(std::sqrt(static_cast<double>(a * a + b * b))));
    }
    static std::vector<uint32_t> Plain(kavo::TDIBX& picture) {
        std::vector<uint32_t> pixels(size_t{kWidth} * kHeight);
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(&pixels[size_t(y) * kWidth], picture.Image().ScanLine(y), kWidth * 4);
        return pixels;
    }
    std::vector<uint32_t> from_, to_, dest_;
    std::vector<int32_t> distances_, cos_, sin_;
    std::vector<int64_t> wave_;
};

// A ripple frame beside its floor, at the same moments: at most 1.3 times.
void BM_RippleFrameBesideFloor(benchmark::State& state) {
    Screens& s = Shared();
    constexpr int64_t kTotal = 100000;
    kavo::SeedRandom(5);
    kavo::TWipeRipple wipe(s.dest, s.from, s.to);
    wipe.SetParam(0, 5);
    wipe.TotalTime = kTotal;
    wipe.SetReverse(false);
    wipe.Prepare();
    PlainRipple floor(s, 5);
    int32_t e = 0, f = 0;
    Compare(
        state, 1.3,
        [&] {
            e = (e + 1237) % kTotal;
            wipe.ElapsedTime = e;
            wipe.Step();
        },
        [&] {
            f = (f + 1237) % kTotal;
            floor.Frame(f, kTotal);
        });
    // The same moment on both, in the middle of the wave's way.
    wipe.ElapsedTime = kTotal / 2;
    wipe.Step();
    floor.Frame(kTotal / 2, kTotal);
    if (!floor.Matches(s.dest)) state.SkipWithError("the sides disagree");
}
void BM_TwistFrame(benchmark::State& state) {
    KindFrame<kavo::TWipeTwistH>(state, 0, 0);
}

// The floors of the frames that compute every pixel or move pieces: each draws the frame on plain arrays
// laid out as the screens, its rows in the order of their addresses, at the same moments as ours, and
// its frame is compared with ours after the loop. Each side keeps its own count of the time, as the side
// that runs first alternates.
constexpr int64_t kTotal = 100000, kFrameTime = 1237;

// Ours: the kind's frame at time e.
auto StepAt(kavo::TCustomWipe& wipe) {
    return [&wipe](int64_t e) {
        wipe.ElapsedTime = static_cast<int32_t>(e);
        wipe.Step();
    };
}

// Runs ours beside a floor, goal 1.3, then one more frame of each, which must be the same.
template <typename Ours, typename Floor>
void BesideFloor(benchmark::State& state, kavo::TDIBX& dest, const PlainFrame& frame, Ours ours,
                 Floor floor) {
    int64_t e = 0, f = 0;
    auto oursFrame = [&] {
        e = (e + kFrameTime) % kTotal;
        ours(e);
    };
    auto floorFrame = [&] {
        f = (f + kFrameTime) % kTotal;
        floor(f);
    };
    Compare(state, 1.3, oursFrame, floorFrame);
    oursFrame();
    floorFrame();
    if (!frame.Matches(dest)) state.SkipWithError("the sides disagree");
}

// A mask fade without a mask image beside its floor: every pixel has the same grey, so the mask the kind
// keeps (as large as the screen, each byte t − 1 of t = 512 e div T, held to 0 .. 255) is one fill a row,
// and the frame the two pictures mixed at that one weight (a copy of either picture at its ends).
// (Beside a copy and pixman's OVER at 50 %, other work, ours read 0.82 to 0.85.)
void BM_MaskFadeFrame(benchmark::State& state) {
    Screens& s = Shared();
    kavo::TWipeShadow wipe(s.dest, s.from, s.to);
    wipe.TotalTime = kTotal;
    wipe.SetReverse(false);
    wipe.Prepare();
    PlainFrame floor(s);
    std::vector<uint8_t> mask(size_t{kWidth} * kHeight);
    BesideFloor(
        state, s.dest, floor, StepAt(wipe),
        [&](int64_t e) {
            const auto w = static_cast<uint8_t>(std::clamp<int64_t>(e * 512 / kTotal - 1, 0, 255));
            for (int y = 0; y < kHeight; ++y)
                std::memset(&mask[size_t(y) * kWidth], w, kWidth);
            benchmark::DoNotOptimize(mask.data());
            for (int y = kHeight - 1; y >= 0; --y)
                kavo::bench::ComposeWeight(floor.Row(y), floor.From(y), floor.To(y), w, kWidth);
        });
}

// A spotlight row on plain arrays: with u the ring's place b less the pixel's distance, the old picture
// until u reaches 256, then the new, the ring's grey min(u, 511 − u) added with saturation while u lies
// in 0 .. 511.
void SpotRowPlain(uint32_t* d, const uint32_t* from, const uint32_t* to, const int32_t* distances, int32_t b,
                  size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const int32_t u = b - distances[i];
        const uint32_t p = u >= 256 ? to[i] : from[i];
        const uint32_t g = u >= 0 && u < 512 ? static_cast<uint32_t>(u < 256 ? u : 511 - u) : 0;
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8)
            out |= std::min(((p >> shift) & 0xFF) + (shift < 24 ? g : 0), 255u) << shift;
        d[i] = out;
    }
}

#if defined(__x86_64__)
__attribute__((noinline, target("avx2"))) void SpotRowAvx2(uint32_t* d, const uint32_t* from,
                                                           const uint32_t* to, const int32_t* distances,
                                                           int32_t b, size_t n) {
    const __m256i bv = _mm256_set1_epi32(b), last = _mm256_set1_epi32(255), end = _mm256_set1_epi32(512);
    const __m256i back = _mm256_set1_epi32(511), none = _mm256_set1_epi32(-1);
    const __m256i grey = _mm256_set1_epi32(0x010101);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i u =
            _mm256_sub_epi32(bv, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(distances + i)));
        const __m256i passed = _mm256_cmpgt_epi32(u, last);
        const __m256i ring = _mm256_and_si256(_mm256_cmpgt_epi32(u, none), _mm256_cmpgt_epi32(end, u));
        const __m256i g = _mm256_and_si256(_mm256_blendv_epi8(u, _mm256_sub_epi32(back, u), passed), ring);
        const __m256i p =
            _mm256_blendv_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)),
                               _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + i)), passed);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                            _mm256_adds_epu8(p, _mm256_mullo_epi32(g, grey)));
    }
    SpotRowPlain(d + i, from + i, to + i, distances + i, b, n - i);
}
#endif

void SpotRow(uint32_t* d, const uint32_t* from, const uint32_t* to, const int32_t* distances, int32_t b,
             size_t n) {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) return SpotRowAvx2(d, from, to, distances, b, n);
#endif
    SpotRowPlain(d, from, to, distances, b, n);
}

// The spotlight beside its floor: the same table of rounded distances from the centre, and per pixel its
// picture and the ring's grey worked out from the ring's place (a 32-bit grey is its level in each of the
// three colour bytes). (Beside a copy and pixman's OVER at 50 %, other work, ours read 0.75 to 0.85.)
void BM_SpotlightFrame(benchmark::State& state) {
    Screens& s = Shared();
    kavo::FillGreyRamps(32);
    kavo::TWipeSpot wipe(s.dest, s.from, s.to);
    wipe.TotalTime = kTotal;
    wipe.SetReverse(false);
    wipe.Prepare();
    PlainFrame floor(s);
    constexpr int64_t kCx = kWidth / 2, kCy = kHeight / 2;
    auto distance = [](int64_t a, int64_t b) {
        return static_cast<int32_t>(std::nearbyint(std::sqrt(static_cast<double>(a * a + b * b))));
    };
    std::vector<int32_t> distances;
    for (int64_t y = 0; y < kHeight; ++y)
        for (int64_t x = 0; x < kWidth; ++x)
            distances.push_back(distance(x - kCx, y - kCy));
    const int64_t range = distance(kCx, kCy) + 512;
    BesideFloor(
        state, s.dest, floor, StepAt(wipe),
        [&](int64_t e) {
            const auto b = static_cast<int32_t>(e * range / kTotal);
            for (int y = kHeight - 1; y >= 0; --y)
                SpotRow(floor.Row(y), floor.From(y), floor.To(y), &distances[size_t(y) * kWidth], b, kWidth);
        });
}

// The crack beside its floor: the same pieces (64 pixels square, 3 steps apart, in the order and with the
// drifts the shared generator gives from the same seed) over a copy of the new picture, the pieces at
// rest copied in order, then the falling ones from the last to the first, each cut to the screen, a piece
// below the screen gone for good; rows copied with the C library's memcpy. When its time comes round
// again each side starts a new transition, the pieces back in place: past the end of one, a frame is a
// plain copy. (Beside a copy and pixman's OVER at 50 %, ours read 0.18 to 0.21: it was such copies.)
class PlainCrack {
public:
    static constexpr int64_t kPiece = 64, kDelay = 3;

    explicit PlainCrack(PlainFrame& frame) : frame_(frame) {
        kavo::SeedRandom(5);
        const int64_t columns = (kWidth + kPiece - 1) / kPiece, rows = (kHeight + kPiece - 1) / kPiece;
        std::vector<int64_t> cells;
        for (int64_t cell = 0; cell < columns * rows; ++cell)
            cells.push_back(cell);
        for (int64_t j = 0; j < columns * rows; ++j) {
            const auto k = static_cast<size_t>(kavo::Random(static_cast<int32_t>(cells.size())));
            const int64_t cell = cells[k];
            cells.erase(cells.begin() + static_cast<ptrdiff_t>(k));
            pieces_.push_back({cell % columns, cell / columns, j * kDelay, kavo::Random(200) - 100});
        }
        while ((5 * fallTime_ * fallTime_ - 1500 * fallTime_) / 1000 < kHeight)
            ++fallTime_;
        lastStart_ = (columns * rows - 1) * kDelay;
        gone_.assign(pieces_.size(), false);
    }
    void Restart() { gone_.assign(pieces_.size(), false); }
    void Frame(int64_t e) {
        const int64_t s = e * (fallTime_ + lastStart_) / kTotal;
        std::memcpy(frame_.dest.data(), frame_.to.data(), frame_.dest.size() * 4);
        for (size_t i = 0; i < pieces_.size(); ++i)
            if (!gone_[i] && s < pieces_[i].start)
                Put(pieces_[i], pieces_[i].column * kPiece, pieces_[i].row * kPiece);
        for (size_t i = pieces_.size(); i-- > 0;) {
            const Piece& p = pieces_[i];
            if (gone_[i] || s < p.start) continue;
            const int64_t a = s - p.start, y = p.row * kPiece + (5 * a * a - 1500 * a) / 1000;
            if (y >= kHeight) {
                gone_[i] = true;
                continue;
            }
            Put(p, p.column * kPiece + a * p.drift / 100, y);
        }
    }

private:
    struct Piece {
        int64_t column, row, start, drift;
    };
    // The piece's part of the old picture at (x, y), cut to the screen.
    void Put(const Piece& p, int64_t x, int64_t y) {
        const int64_t left = p.column * kPiece, top = p.row * kPiece;
        const int64_t width = std::min(left + kPiece, int64_t{kWidth}) - left;
        const int64_t height = std::min(top + kPiece, int64_t{kHeight}) - top;
        const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(x + width, kWidth);
        const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(y + height, kHeight);
        if (x0 >= x1) return;
        for (int64_t row = y0; row < y1; ++row)
            kavo::bench::CopyBytes(reinterpret_cast<uint8_t*>(frame_.Row(static_cast<int>(row)) + x0),
                                   reinterpret_cast<const uint8_t*>(
                                       frame_.From(static_cast<int>(top + row - y)) + left + x0 - x),
                                   size_t(x1 - x0) * 4);
    }
    PlainFrame& frame_;
    std::vector<Piece> pieces_;
    std::vector<bool> gone_;
    int64_t fallTime_ = 0, lastStart_ = 0;
};

void BM_CrackFrame(benchmark::State& state) {
    Screens& s = Shared();
    auto start = [&] {
        kavo::SeedRandom(5);
        auto wipe = std::make_unique<kavo::TWipeCrack>(s.dest, s.from, s.to);
        wipe->SetParam(0, PlainCrack::kPiece);
        wipe->SetParam(1, PlainCrack::kDelay);
        wipe->TotalTime = kTotal;
        wipe->SetReverse(false);
        wipe->Prepare();
        return wipe;
    };
    std::unique_ptr<kavo::TWipeCrack> wipe = start();
    PlainFrame frame(s);
    PlainCrack floor(frame);
    int64_t oursLast = 0, floorLast = 0;
    BesideFloor(
        state, s.dest, frame,
        [&](int64_t e) {
            if (e < oursLast) wipe = start();
            oursLast = e;
            wipe->ElapsedTime = static_cast<int32_t>(e);
            wipe->Step();
        },
        [&](int64_t e) {
            if (e < floorLast) floor.Restart();
            floorLast = e;
            floor.Frame(e);
        });
}

// A smooth resample of the 800 x 600 picture to twice or half its size beside pixman's bilinear
// scaling of the same picture to the same size, a peer: each goal 1.3 times what the pair read on a
// quiet machine, twice the size 1.5 (read 1.07 to 1.28), half 1.9 (1.43 to 1.78).
void Resample(benchmark::State& state, int32_t width, int32_t height, double goal) {
    Screens& s = Shared();
    kavo::TDIBSurface picture;
    picture.AssignSurface(s.from.Image());
    picture.ConvertBitDepth(24, 0, false);
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, nullptr, 0);
    std::memcpy(pixman_image_get_data(source), s.Bits(s.from), s.Bytes());
    pixman_image_t* dest = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, nullptr, 0);
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, pixman_int_to_fixed(kWidth) / width, pixman_int_to_fixed(kHeight) / height);
    pixman_image_set_transform(source, &scale);
    pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    Compare(
        state, goal,
        [&] {
            kavo::TDIBSurface work;
            work.AssignSurface(picture);
            work.Resample(width, height, -1, true);
            benchmark::DoNotOptimize(work.Bits());
        },
        [&] { pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, dest, 0, 0, 0, 0, 0, 0, width, height); });
    pixman_image_unref(source);
    pixman_image_unref(dest);
}

void BM_ResampleDouble(benchmark::State& state) {
    Resample(state, 2 * kWidth, 2 * kHeight, 1.5);
}
void BM_ResampleHalf(benchmark::State& state) {
    Resample(state, kWidth / 2, kHeight / 2, 1.9);
}

}  // namespace

BENCHMARK(BM_MaskFadeFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpotlightFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RippleFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RippleFrameBesideFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwistFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrackFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleDouble)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleHalf)->Unit(benchmark::kMillisecond);
