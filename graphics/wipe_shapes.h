#pragma once
// The mask transitions whose mask is a shape or an image: the mask-image fade (a grey picture decides
// when each pixel turns), the clock hand and the fans (sectors), the circle, and squares switched on
// along a spiral or in random order. Their masks are as large as the screen.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "graphics/geometry.h"
#include "graphics/wipe_mask.h"

namespace kavo {

// The grey levels (0 .. 255) of the mask picture tiled over width x height, row by row, written into
// greys, which the caller has sized and filled with 255 (the levels of a missing picture). The picture
// is the first frame of the named layered image read through the file system with the project's image
// code, inverted with reverse; a frame without pixels is no picture. A damaged file raises.
void ReadMaskGreys(std::string_view fileName, int32_t width, int32_t height, bool reverse,
                   std::vector<uint8_t>& greys);

// A list of the numbers 0 .. count - 1 from which entries are taken by their place among those left,
// in logarithmic time (the block and crack orders take every entry of lists of any length).
class TPickList {
public:
    explicit TPickList(int32_t count);
    int32_t Left() const { return left_; }
    // Removes and returns the entry at place k (0 <= k < Left()) of the entries left, in order.
    int32_t Take(int32_t k);

private:
    std::vector<int32_t> tree_;
    int32_t left_;
};

// Angles of the pixel centres about a centre, in radians clockwise on the screen from the x axis,
// 0 .. 2π, row by row: the sweeps' masks are filled by comparing with them.
class TSectorTable {
public:
    void Build(int32_t width, int32_t height, double cx, double cy);
    // Sets the pixels whose angle lies in the sector swept clockwise by sweep from start to 255 (the
    // others keep their value). A sweep whose arc at radius is under a pixel sets nothing; one within a
    // pixel of the full turn sets every pixel.
    void Fill(uint8_t* mask, int32_t pitch, double start, double sweep, double radius) const;

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<float> angles_;
};

// Sets to value the pixels whose centres lie within radius of (cx, cy).
void FillDisc(TCustomDIBX& mask, double cx, double cy, double radius, uint8_t value);

// WP_MASKFADE: pixel of grey g turns over t = 256 - g .. 511 - g of t = 512 e div T; white first, black
// first with Reverse. Without a mask file the screen cross-fades over the first half.
class TWipeShadow final : public TWipeMask {
public:
    using TWipeMask::TWipeMask;
    void Prepare() override;

protected:
    bool DrawMaskStep() override;

private:
    std::vector<uint8_t> greys_;
    bool uniform_ = false;  // every grey the same (no mask file): each row one fill
    std::array<uint8_t, 768> ramp_{};
};

// The sweeps: the mask is white in the sector(s) of the step.
class TWipeSweep : public TWipeMask {
public:
    using TWipeMask::TWipeMask;
    // Stored unchanged; parameter 0 also sets the angles.
    void SetParam(int index, int32_t value) override;
    void Prepare() override;

protected:
    bool DrawMaskStep() override;
    // The hand's angle for the step and the sectors it shows.
    virtual double Angle() const = 0;
    virtual void FillSectors(uint8_t* mask, int32_t pitch, double angle, double radius) const = 0;
    // Parameter 0's direction: degrees clockwise from straight up, as radians from the x axis.
    double Axis() const;

    double LastAngle = 0;
    TSectorTable Sectors;
};

// WP_CLOCKHAND: a hand turning clockwise from p0 degrees (counter-clockwise with Reverse).
class TWipeClockhand final : public TWipeSweep {
public:
    using TWipeSweep::TWipeSweep;

protected:
    double Angle() const override;
    void FillSectors(uint8_t* mask, int32_t pitch, double angle, double radius) const override;
};

// WP_FAN: a sector opening symmetrically about the axis p0 until it covers the disc.
class TWipeFan final : public TWipeSweep {
public:
    using TWipeSweep::TWipeSweep;

protected:
    double Angle() const override;
    void FillSectors(uint8_t* mask, int32_t pitch, double angle, double radius) const override;
};

// WP_WFAN: two opposite sectors each reaching a half disc.
class TWipeWFan final : public TWipeSweep {
public:
    using TWipeSweep::TWipeSweep;

protected:
    double Angle() const override;
    void FillSectors(uint8_t* mask, int32_t pitch, double angle, double radius) const override;
};

// WP_CIRCLE: a disc growing from the centre; reversed, the outside of a shrinking one.
class TWipeCircle final : public TWipeMask {
public:
    using TWipeMask::TWipeMask;
    int64_t LastRadius = 0;

protected:
    bool DrawMaskStep() override;
};

// The block kinds: p0 x p0 squares (10 .. the smaller screen side) switched on one after the other.
class TWipeBlocks : public TWipeMask {
public:
    using TWipeMask::TWipeMask;
    // Stored unchanged.
    void SetParam(int index, int32_t value) override;
    const std::vector<TRect>& Blocks() const { return blocks_; }

protected:
    // The square size for the mask, or 0 when the mask has no pixels.
    int32_t BlockSize();
    void FillBlock(size_t index);

    std::vector<TRect> blocks_;
    int64_t LastIndex = -1;
};

// WP_BLOCKCOIL: a clockwise spiral from the top-left corner inwards; from the centre out with Reverse.
class TWipeBlockCoil final : public TWipeBlocks {
public:
    using TWipeBlocks::TWipeBlocks;
    void Prepare() override;

protected:
    bool DrawMaskStep() override;
};

// WP_BLOCKRANDOM: in an order drawn from the shared generator.
class TWipeBlockRandom final : public TWipeBlocks {
public:
    using TWipeBlocks::TWipeBlocks;
    void Prepare() override;

protected:
    bool DrawMaskStep() override;
};

}  // namespace kavo
