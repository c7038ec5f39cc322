/*
 * Fills the masks of wipes whose white area comes from a picture, a sector, a disc or a run of
 * squares. Prepare works out what depends on the mask's size (grey levels, pixel angles, block
 * order). DrawMaskStep then turns elapsed time into one number, returns false if that number has
 * not changed, and otherwise updates the mask and returns true. The picture, sweep and circle
 * masks are redrawn whole at each change. The block masks only gain squares, so they rely on the
 * mask keeping its contents between steps and on Prepare having reset LastIndex.
 */
#include "graphics/wipe_shapes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "files/stream.h"
#include "files/vr_file_manager.h"
#include "graphics/dibx.h"
#include "graphics/surface_lock.h"
#include "graphics/vesk_collection.h"
#include "graphics/vesk_format.h"
#include "script/shared_random.h"

namespace kavo {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// The collection, when present, answers in place of the file manager, but ReadMaskGreys loads
// through the file manager either way, so that one must exist in both cases.
bool MaskFileAvailable(std::string_view fileName) {
    if (fileName.empty() || !VrFileManager()) return false;
    return VeskCollection ? VeskCollection->IsFileAvailable(fileName) : VrFileManager()->HasFile(fileName);
}

}  // namespace

void ReadMaskGreys(std::string_view fileName, int32_t width, int32_t height, bool reverse,
                   std::vector<uint8_t>& greys) {
    // Each early return leaves greys untouched, so the caller's prefill becomes the result.
    if (width <= 0 || height <= 0 || !MaskFileAvailable(fileName)) return;
    TMemoryStream stream;
    VrFileManager()->LoadFile(stream, fileName);
    TVeskFrameList list(VeskCollection ? VeskCollection->ImageCode() : 0);
    list.LoadFromStream(stream, true);
    TVeskFrame* frame = list.GetFrame(0);
    // A picture without pixels would never advance the tiling.
    if (!frame || frame->Width() <= 0 || frame->Height() <= 0) return;
    TDIBSurface& image = frame->Composite;
    // Both operations change the composite in place, which harms nobody because the frame list is
    // local to this call.
    if (reverse) image.Negative();
    image.Greyscale();
    const int32_t tileWidth = image.Width(), tileHeight = image.Height();
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* tile = image.ScanLine(y % tileHeight);
        uint8_t* row = greys.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        // Copies one byte per pixel, so it relies on Greyscale leaving 8-bit rows. The last tile
        // is cut to fit: width 100 with tiles of 32 copies 32, 32, 32 and 4 bytes.
        for (int32_t x = 0; x < width; x += tileWidth)
            std::memcpy(row + x, tile, static_cast<size_t>(std::min(tileWidth, width - x)));
    }
}

// --- picking from a list

TPickList::TPickList(int32_t count) : tree_(static_cast<size_t>(std::max(count, 0)) + 1), left_(std::max(count, 0)) {
    // A Fenwick tree of ones: every entry is still in the list.
    for (int32_t i = 1; i <= left_; ++i) {
        // Builds the tree in one pass: the nodes below i have smaller indices, so its count is
        // final here and can be passed to its parent. For count 6 the nodes 1 to 6 end as 1, 2, 1,
        // 4, 1, 2.
        tree_[static_cast<size_t>(i)] += 1;
        const int32_t up = i + (i & -i);
        if (up <= left_) tree_[static_cast<size_t>(up)] += tree_[static_cast<size_t>(i)];
    }
}

int32_t TPickList::Take(int32_t k) {
    const auto n = static_cast<int32_t>(tree_.size() - 1);
    // The smallest position whose prefix count is k + 1.
    int32_t pos = 0, rest = k + 1;
    // Skips a block of step entries whenever it holds fewer than rest. With 6 entries and k = 2,
    // rest is 3: block 4 is too full, block 2 is skipped (rest 1), node 3 stops the walk, and 2 is
    // returned. A second Take(2) then finds node 3 empty and returns 3.
    for (int32_t step = n > 0 ? std::bit_floor(static_cast<uint32_t>(n)) : 0; step > 0; step >>= 1) {
        if (pos + step <= n && tree_[static_cast<size_t>(pos + step)] < rest) {
            pos += step;
            rest -= tree_[static_cast<size_t>(pos)];
        }
    }
    // Entries count from 0 and tree nodes from 1, so the entry taken is node pos + 1. Each node
    // that covers it must lose one, or later prefix counts would still include it.
    for (int32_t i = pos + 1; i <= n; i += i & -i)
        tree_[static_cast<size_t>(i)] -= 1;
    --left_;
    return pos;
}

// --- sectors and discs

void TSectorTable::Build(int32_t width, int32_t height, double cx, double cy) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    angles_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
    float* out = angles_.data();
    for (int32_t y = 0; y < height_; ++y)
        for (int32_t x = 0; x < width_; ++x) {
            // The half pixel moves to the pixel's centre. Since y grows downwards, atan2 angles
            // increase clockwise on the screen.
            double a = std::atan2(y + 0.5 - cy, x + 0.5 - cx);
            // Straight up comes out as -π/2 and is stored as 3π/2, which keeps the range Fill
            // expects.
            if (a < 0) a += kTwoPi;
            *out++ = static_cast<float>(a);
        }
}

void TSectorTable::Fill(uint8_t* mask, int32_t pitch, double start, double sweep, double radius) const {
    // The product is the arc's length in pixels: at radius 500, sweeps under 0.002 radians draw
    // nothing.
    if (sweep * radius < 1) return;
    const bool whole = (kTwoPi - sweep) * radius < 1;
    // fmod keeps the sign, so a negative start needs one more turn: -π/2 becomes 3π/2.
    start = std::fmod(start, kTwoPi);
    if (start < 0) start += kTwoPi;
    const auto s = static_cast<float>(start), w = static_cast<float>(sweep), turn = static_cast<float>(kTwoPi);
    const float* angle = angles_.data();
    for (int32_t y = 0; y < height_; ++y) {
        uint8_t* row = mask + static_cast<ptrdiff_t>(y) * pitch;
        if (whole) {
            std::memset(row, 255, static_cast<size_t>(width_));
            angle += width_;
            continue;
        }
        for (int32_t x = 0; x < width_; ++x) {
            // Measuring from the start and wrapping once lets a sector cross the x axis without
            // being split. With start 5.5 and sweep 1.5, a pixel at 0.5 gives -5, then about 1.28,
            // and is set.
            float rel = *angle++ - s;
            if (rel < 0) rel += turn;
            if (rel < w) row[x] = 255;
        }
    }
}

void FillDisc(TCustomDIBX& mask, double cx, double cy, double radius, uint8_t value) {
    TSurfaceLock lock(mask, 0, 0);
    if (!lock) return;
    const int32_t width = mask.GetWidth(), height = mask.GetHeight();
    for (int32_t y = 0; y < height; ++y) {
        // By Pythagoras, q is the square of half the chord that this row cuts from the disc; a
        // negative q means the row misses it.
        const double dy = y + 0.5 - cy, q = radius * radius - dy * dy;
        if (q < 0) continue;
        const double half = std::sqrt(q);
        // Clamping while still in double keeps the later casts in range. For centre (10, 10),
        // radius 3 and row 10, half is about 2.96, so pixels 7 to 12 are filled.
        const double first = std::max(std::ceil(cx - half - 0.5), 0.0);
        const double last = std::min(std::floor(cx + half - 0.5), static_cast<double>(width - 1));
        if (first > last) continue;
        std::memset(lock.Row(y) + static_cast<ptrdiff_t>(first), value, static_cast<size_t>(last - first) + 1);
    }
}

// --- mask-image fade

void TWipeShadow::Prepare() {
    TWipeMask::Prepare();
    // The ramp is 0 up to index 256, climbs to 255 at index 511 and stays there. Its 768 entries
    // cover t up to 512 plus a grey up to 255.
    for (int i = 0; i < 768; ++i)
        ramp_[static_cast<size_t>(i)] = static_cast<uint8_t>(std::clamp(i - 256, 0, 255));
    const int32_t width = Mask().GetWidth(), height = Mask().GetHeight();
    greys_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 255);
    // So also when the file cannot be read: the greys stay all white.
    uniform_ = true;
    // If the load raises, greys_ is still white and uniform_ already agrees with it.
    ReadMaskGreys(MaskFile, width, height, Reverse, greys_);
    // A mask without pixels counts as uniform: the lambda is not called for an empty list, so
    // greys_[0] is not read.
    uniform_ = std::all_of(greys_.begin(), greys_.end(), [&](uint8_t g) { return g == greys_[0]; });
}

bool TWipeShadow::DrawMaskStep() {
    const int64_t t = Scaled(512);
    if (!NewStep(t + 255)) return false;
    BinaryMask = false;
    const int32_t width = Mask().GetWidth(), height = Mask().GetHeight();
    // The greys fit only the mask size seen by Prepare; after a size change the pointer walk below
    // would run out of step.
    if (greys_.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) return false;
    TSurfaceLock mask(Mask(), 0, 0);
    if (!mask) return false;
    // The mask value of each grey at this step.
    std::array<uint8_t, 256> level;
    // Working out all 256 levels first leaves one table read per pixel. At t = 300, grey 0 reads
    // ramp entry 300 and gets 44, while grey 255 is already at 255.
    for (size_t g = 0; g < 256; ++g)
        level[g] = ramp_[static_cast<size_t>(t) + g];
    const uint8_t* grey = greys_.data();
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = mask.Row(y);
        if (uniform_) {
            std::memset(row, level[*grey], static_cast<size_t>(width));
            continue;
        }
        for (int32_t x = 0; x < width; ++x)
            row[x] = level[*grey++];
    }
    return true;
}

// --- sweeps

double TWipeSweep::Axis() const {
    return Params[0] / 360.0 * kTwoPi - std::numbers::pi / 2;
}

void TWipeSweep::SetParam(int index, int32_t value) {
    TCustomWipe::SetParam(index, value);
    // At elapsed time 0 Angle() equals Axis(), so a first step at the start position finds nothing
    // to draw.
    if (index == 0) LastAngle = Axis();
}

void TWipeSweep::Prepare() {
    TWipeMask::Prepare();
    const int32_t width = Mask().GetWidth(), height = Mask().GetHeight();
    // The integer halves must match cx and cy in DrawMaskStep, which measures its radius from the
    // same centre.
    Sectors.Build(width, height, width / 2, height / 2);
}

bool TWipeSweep::DrawMaskStep() {
    const double angle = Angle();
    if (angle == LastAngle) return false;
    TSurfaceLock mask(Mask(), 0, 0);
    if (!mask) return false;
    const int32_t width = Mask().GetWidth(), height = Mask().GetHeight();
    // Fill only ever sets pixels, so the previous step's sectors have to be cleared first.
    for (int32_t y = 0; y < height; ++y)
        std::memset(mask.Row(y), 0, static_cast<size_t>(width));
    const double cx = width / 2, cy = height / 2;
    // The radius reaches from the centre to a corner, where one pixel of arc is the smallest
    // angle.
    FillSectors(mask.Row(0), mask.Pitch(), angle, std::sqrt(cx * cx + cy * cy));
    BinaryMask = true;
    LastAngle = angle;
    return true;
}

double TWipeClockhand::Angle() const {
    const double turn = kTwoPi * static_cast<double>(Elapsed()) / static_cast<double>(Total());
    return Reverse ? Axis() - turn : Axis() + turn;
}

void TWipeClockhand::FillSectors(uint8_t* mask, int32_t pitch, double angle, double radius) const {
    const double sweep = std::abs(angle - Axis());
    // Reversed, the hand lies before the axis, so the clockwise sector starts at the hand and ends
    // at the axis.
    Sectors.Fill(mask, pitch, Reverse ? angle : Axis(), sweep, radius);
}

double TWipeFan::Angle() const {
    return Axis() + std::numbers::pi * static_cast<double>(Elapsed()) / static_cast<double>(Total());
}

void TWipeFan::FillSectors(uint8_t* mask, int32_t pitch, double angle, double radius) const {
    // The half angle grows to π, so the sector covers the full turn at the end.
    const double half = angle - Axis();
    Sectors.Fill(mask, pitch, Axis() - half, 2 * half, radius);
}

double TWipeWFan::Angle() const {
    return Axis() + std::numbers::pi / 2 * static_cast<double>(Elapsed()) / static_cast<double>(Total());
}

void TWipeWFan::FillSectors(uint8_t* mask, int32_t pitch, double angle, double radius) const {
    const double half = angle - Axis();
    Sectors.Fill(mask, pitch, Axis() - half, 2 * half, radius);
    // Each sector ends at a sweep of π, and this one starts where the first stops.
    Sectors.Fill(mask, pitch, Axis() + std::numbers::pi - half, 2 * half, radius);
}

// --- circle

bool TWipeCircle::DrawMaskStep() {
    TDIBX& mask = Mask();
    const int64_t hw = mask.GetWidth() / 2, hh = mask.GetHeight() / 2;
    const double full = std::sqrt(static_cast<double>(hw * hw + hh * hh));
    const double e = static_cast<double>(Elapsed()), t = static_cast<double>(Total());
    // On an 800 x 600 mask full is 500, so the radius is 250 at half time in both directions.
    const auto r = static_cast<int64_t>(std::nearbyint(full * (Reverse ? t - e : e) / t));
    if (r == LastRadius) return false;
    LastRadius = r;
    BinaryMask = true;
    // Reversed, ground and disc swap colours, and radius 0 leaves the mask all white.
    mask.Clear(Reverse ? 255 : 0);
    if (r > 0) FillDisc(mask, static_cast<double>(hw), static_cast<double>(hh), static_cast<double>(r), Reverse ? 0 : 255);
    return true;
}

// --- blocks

void TWipeBlocks::SetParam(int index, int32_t value) {
    TCustomWipe::SetParam(index, value);
}

int32_t TWipeBlocks::BlockSize() {
    const int32_t width = Mask().GetWidth(), height = Mask().GetHeight();
    if (width <= 0 || height <= 0) return 0;
    // The limit is written back, so later reads see it. On 800 x 600, 5 becomes 10 and 1000
    // becomes 600; a mask side under 10 wins over the lower limit.
    Params[0] = std::min({std::max(10, Params[0]), width, height});
    return Params[0];
}

void TWipeBlocks::FillBlock(size_t index) {
    // Squares at the right and bottom edges may overhang the mask.
    const TRect block = ClipRectToRect(blocks_[index], Mask().GetBoundsRect());
    if (!RectIsEmpty(block)) Mask().FillRect(block, 255);
}

void TWipeBlockCoil::Prepare() {
    TWipeMask::Prepare();
    blocks_.clear();
    const int32_t p = BlockSize();
    if (p > 0) {
        TRect area = Mask().GetBoundsRect();
        TRect square{area.Left, area.Top, area.Left + p, area.Top + p};
        enum { kRight, kDown, kLeft, kUp } direction = kRight;
        auto move = [&square, p](int32_t dx, int32_t dy) {
            square = {square.Left + dx * p, square.Top + dy * p, square.Right + dx * p, square.Bottom + dy * p};
        };
        // Area is what remains to be covered; each turn cuts off the strip just laid, and the loop
        // ends when nothing is left. On 30 x 20 with p = 10 it lays three squares rightwards, one
        // below the last, then two leftwards.
        while (!RectIsEmpty(area)) {
            blocks_.push_back(square);
            switch (direction) {
                case kRight:
                    if (square.Right < area.Right) {
                        move(1, 0);
                    } else {
                        area.Top = square.Bottom;
                        direction = kDown;
                        move(0, 1);
                    }
                    break;
                case kDown:
                    if (square.Bottom < area.Bottom) {
                        move(0, 1);
                    } else {
                        area.Right = square.Left;
                        direction = kLeft;
                        move(-1, 0);
                    }
                    break;
                case kLeft:
                    if (area.Left < square.Left) {
                        move(-1, 0);
                    } else {
                        area.Bottom = square.Top;
                        direction = kUp;
                        move(0, -1);
                    }
                    break;
                case kUp:
                    if (area.Top < square.Top) {
                        move(0, -1);
                    } else {
                        area.Left = square.Right;
                        direction = kRight;
                        move(1, 0);
                    }
                    break;
            }
        }
    }
    // One place before the first square to show, in either direction, so the catch-up loops in
    // DrawMaskStep include that square.
    LastIndex = Reverse ? static_cast<int64_t>(blocks_.size()) : -1;
}

bool TWipeBlockCoil::DrawMaskStep() {
    if (blocks_.empty()) return false;
    const auto n = static_cast<int64_t>(blocks_.size()) - 1;
    const int64_t a = Reverse ? n * (Total() - Elapsed()) / Total() : Scaled(n);
    if (a == LastIndex) return false;
    BinaryMask = true;
    // Fills every square passed since the last step, so a slow frame leaves no gaps. With 6
    // squares, half time reaches index 2: squares 0 to 2 forwards, 5 down to 2 reversed.
    if (Reverse)
        for (int64_t i = LastIndex - 1; i >= a; --i)
            FillBlock(static_cast<size_t>(i));
    else
        for (int64_t i = LastIndex + 1; i <= a; ++i)
            FillBlock(static_cast<size_t>(i));
    LastIndex = a;
    return true;
}

void TWipeBlockRandom::Prepare() {
    TWipeMask::Prepare();
    blocks_.clear();
    LastIndex = -1;
    const int32_t p = BlockSize();
    if (p == 0) return;
    const int32_t width = Mask().GetWidth(), height = Mask().GetHeight();
    std::vector<TRect> squares;
    // The 64-bit counters can step past the edge without overflowing.
    for (int64_t top = 0; top < height; top += p)
        for (int64_t left = 0; left < width; left += p)
            squares.push_back({static_cast<int32_t>(left), static_cast<int32_t>(top),
                               static_cast<int32_t>(left + p), static_cast<int32_t>(top + p)});
    TPickList list(static_cast<int32_t>(squares.size()));
    blocks_.reserve(squares.size());
    // Each draw removes its square from the list, so every square appears exactly once. Random
    // must return a value from 0 to Left() - 1.
    while (list.Left() > 0)
        blocks_.push_back(squares[static_cast<size_t>(list.Take(Random(list.Left())))]);
}

bool TWipeBlockRandom::DrawMaskStep() {
    if (blocks_.empty()) return false;
    const int64_t a = Scaled(static_cast<int64_t>(blocks_.size()) - 1);
    if (a == LastIndex) return false;
    BinaryMask = true;
    for (int64_t i = LastIndex + 1; i <= a; ++i)
        FillBlock(static_cast<size_t>(i));
    LastIndex = a;
    return true;
}

}  // namespace kavo
