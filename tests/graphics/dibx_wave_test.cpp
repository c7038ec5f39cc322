// The raster-wave surface: runs of equal offsets, rows outside the table, the row-by-row draws and their
// clip, the clip rect, and the mended edges (no target, huge rows and origins, a zero reduction factor,
// an oversized table, a vertical flip, a tiling larger than its picture).
#include "graphics/dibx_wave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/dibx.h"
#include "tests/graphics/surface_test_util.h"
#include "tests/graphics/wave_row_reference.h"

namespace kavo {
namespace {

using test::DrawRowByRow;

// A 32-bit target that records the rows of every straight draw and fill it is asked for.
class TRecordingTarget : public TDIBX {
public:
    TRecordingTarget(int32_t width, int32_t height) { SetSize(width, height, 32); }
    void Draw(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, bool useKey, bool flipH,
              bool flipV) override {
        // The call is noted as it was asked for, before any clipping, so draws that land wholly
        // off the target are recorded too. It is then passed on, so that tests can check the
        // pixels as well.
        calls.push_back({x, y, sourceRect.Top, sourceRect.Bottom - sourceRect.Top});
        TDIBX::Draw(x, y, source, sourceRect, useKey, flipH, flipV);
    }
    void FillRect(const TRect& rect, uint32_t value) override {
        // A fill has no source, so its source top is always 0.
        calls.push_back({rect.Left, rect.Top, 0, rect.Bottom - rect.Top});
        TDIBX::FillRect(rect, value);
    }
    struct Call {
        // The height is kept as a number of rows instead of a bottom edge, so one entry shows
        // directly how many rows a run covered. The defaulted comparison lets a whole list of
        // calls be compared at once.
        int32_t x, y, sourceTop, rows;
        friend bool operator==(const Call&, const Call&) = default;
    };
    std::vector<Call> calls;
};

// A picture whose every pixel tells its place.
std::unique_ptr<TDIBX> Picture(int32_t width, int32_t height) {
    auto p = test::MakeSurface(32, width, height);
    // Column + 1 goes in from bit 16 up and row + 1 into the low bits: pixel (9, 2) is 0x0A0003.
    // Adding 1 keeps each pixel from being 0, so none can be mistaken for a cleared ground.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            p->SetPixel(x, y, 0x010000u * static_cast<uint32_t>(x + 1) + static_cast<uint32_t>(y + 1));
    return p;
}

// Only a's height is walked, so both surfaces must have the same size, as they do wherever this is
// called.
bool SamePixels(TCustomDIBX& a, TCustomDIBX& b) {
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        if (test::RowOf(a, y) != test::RowOf(b, y)) return false;
    return true;
}

std::unique_ptr<TDIBXWave> Wave(TCustomDIBX* target, int32_t originX, int32_t originY,
                                std::vector<int32_t> offsets) {
    auto wave = std::make_unique<TDIBXWave>();
    // SetSize comes before the table is assigned, because it sets the table up anew with zeros.
    // The height is the number of offsets, so the area and the table cover the same rows.
    wave->SetSize(20, static_cast<int32_t>(offsets.size()), 0);
    // The wave holds a plain pointer to the target, so the target must outlive it. Null is allowed
    // and means that nothing is drawn.
    wave->Target = target;
    wave->OriginX = originX;
    wave->OriginY = originY;
    wave->Offsets = std::move(offsets);
    return wave;
}

TEST(DIBXWave, StraightDrawsGoOncePerRunOfEqualOffsets) {
    auto picture = Picture(8, 6);
    TRecordingTarget target(40, 20);
    const auto waveOwned = Wave(&target, 0, 4, {0, 0, 3, 3, 3, 0});
    TDIBXWave& wave = *waveOwned;
    wave.Draw(10, 4, *picture, picture->GetBoundsRect(), false, false, false);
    using C = TRecordingTarget::Call;
    // Table entry 0 belongs to target row 4. Entries 0 and 1 are equal and give one call of two
    // rows at x = 10, the three 3s one call at 10 + 3 = 13 starting at source row 2, and the last
    // 0 one call for row 9.
    EXPECT_EQ(target.calls, (std::vector<C>{{10, 4, 0, 2}, {13, 6, 2, 3}, {10, 9, 5, 1}}));

    target.calls.clear();
    wave.Offsets.assign(6, 0);
    wave.Draw(10, 4, *picture, picture->GetBoundsRect(), false, false, false);
    EXPECT_EQ(target.calls, (std::vector<C>{{10, 4, 0, 6}})) << "a flat table: one call";

    target.calls.clear();
    wave.Draw(10, 2, *picture, picture->GetBoundsRect(), false, false, false);
    EXPECT_EQ(target.calls, (std::vector<C>{{10, 4, 2, 4}})) << "two rows above the table are skipped";

    target.calls.clear();
    wave.Offsets = {1, 2, 2, 5, 5, 5};
    wave.FillRect({0, 0, 5, 100}, 7);
    // The fill asks for rows 0 to 99, but the table covers only rows 4 to 9. Its runs of one, two
    // and three equal offsets each become one rectangle.
    EXPECT_EQ(target.calls, (std::vector<C>{{1, 4, 0, 1}, {2, 5, 0, 2}, {5, 7, 0, 3}}));
    // The second argument is an exclusive limit. Entries 1 and 2 are both 2, which gives a run of
    // 2.
    EXPECT_EQ(wave.GetRunLength(1, 6), 2);
    EXPECT_EQ(wave.GetRunLength(3, 5), 2) << "stops before the limit";
    // Outside the table the run length is 1, not 0, so a loop that steps by it keeps moving.
    EXPECT_EQ(wave.GetRunLength(9, 12), 1);
}

TEST(DIBXWave, EveryDrawMatchesDrawingRowByRow) {
    auto picture = Picture(12, 10);
    auto mask = test::MakeSurface(8, 12, 10);
    // The mask values are spread over the byte range, so a row or column taken from the wrong
    // place changes the result.
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 12; ++x)
            mask->SetPixel(x, y, static_cast<uint32_t>((x * 37 + y * 11) & 0xFF));
    // The table mixes runs, single rows and both signs, so rows are pushed over the left and right
    // edges of the clip as well as drawn together.
    const std::vector<int32_t> offsets = {0, 2, 5, 5, -3, -7, 1, 1, 1, 4, 9, -2, 0, 3};
    const TRect clip{4, 3, 30, 20};
    using DrawOn = std::function<void(TCustomDIBX&, int32_t)>;
    // Each draw takes any surface and adds dx to its own x. The same code can then run once with a
    // dx for each row on a plain surface and once with dx 0 on a wave, which adds the offsets
    // itself.
    const std::vector<std::pair<const char*, DrawOn>> draws = {
        {"Draw flipped",
         [&](TCustomDIBX& s, int32_t dx) {
             s.Draw(6 + dx, 2, *picture, {1, 1, 11, 9}, false, true, true);
         }},
        {"DrawAlpha",
         [&](TCustomDIBX& s, int32_t dx) {
             s.DrawAlpha(3 + dx, 4, *picture, {0, 0, 12, 10}, false, false, false, 100);
         }},
        {"DrawMaskColor",
         [&](TCustomDIBX& s, int32_t dx) {
             s.DrawMaskColor(8 + dx, 3, *mask, {0, 0, 12, 10}, false, true, 0x00FF00, 200);
         }},
        // A source rect reaching past the mask where the clip cuts the rows past it off, or where the
        // table ends before them: the rest is drawn.
        {"DrawMaskColor past the mask, clipped off",
         [&](TCustomDIBX& s, int32_t dx) {
             // The source starts three rows above the mask and is drawn at y = 0, so those rows
             // fall at 0 to 2. The clip starts at row 3 and cuts them off.
             s.DrawMaskColor(8 + dx, 0, *mask, {1, -3, 11, 10}, false, false, 0x00FF00, 255);
         }},
        {"DrawMaskColor past the mask, flipped, off the table",
         [&](TCustomDIBX& s, int32_t dx) {
             // Flipped, the thirteen rows start with source row 9 at y = 9, and the rows above the
             // mask come last, from y = 19 on. The clip still lets row 19 through, but the table
             // ends at row 16, which keeps them out.
             s.DrawMaskColor(5 + dx, 9, *mask, {0, -3, 12, 10}, true, true, 0xFF00FF, 120);
         }},
        {"FillRectAdd",
         [&](TCustomDIBX& s, int32_t dx) {
             // dx goes into both the left and the right edge, so the rectangle moves and its width
             // stays 23.
             s.FillRectAdd({2 + dx, 0, 25 + dx, 30}, 0x202020);
         }},
        {"StretchDrawAlpha",
         [&](TCustomDIBX& s, int32_t dx) {
             s.StretchDrawAlpha({5 + dx, 3, 29 + dx, 17}, *picture, {0, 0, 12, 10}, false, false, true, 255);
         }},
        {"DrawRotateZoom",
         [&](TCustomDIBX& s, int32_t dx) {
             s.DrawRotateZoom(16 + dx, 10, 300, 256, *picture, {0, 0, 12, 10}, 6, 5, 20, false, false, false,
                              255);
         }},
        {"ZoomTileRect",
         [&](TCustomDIBX& s, int32_t dx) {
             s.ZoomTileRect({0 + dx, 0, 40 + dx, 20}, 384, 256, *picture, 3, 2, false, false, false, 255);
         }},
        {"FrameRectTiled",
         [&](TCustomDIBX& s, int32_t dx) {
             s.FrameRectTiled({3 + dx, 2, 28 + dx, 18}, 3, *picture, 1, 1);
         }},
        {"TileRect",
         [&](TCustomDIBX& s, int32_t dx) {
             s.TileRect({2 + dx, 1, 35 + dx, 19}, *picture, 4, 3, false, true);
         }},
        {"DrawTiled",
         [&](TCustomDIBX& s, int32_t dx) {
             s.DrawTiled({1 + dx, 1, 36 + dx, 19}, 2, 1, *picture, {2, 2, 9, 7}, false, 1, 2);
         }},
        {"FrameRect",
         [&](TCustomDIBX& s, int32_t dx) {
             s.FrameRect({4 + dx, 3, 26 + dx, 16}, 2, 0xFF);
         }},
    };
    for (const auto& [name, draw] : draws) {
        // The ground is dark grey and not black, so blends and additions that read the destination
        // wrongly show up as different pixels.
        auto want = test::MakeSurface(32, 40, 20, 0x00101010);
        auto got = test::MakeSurface(32, 40, 20, 0x00101010);
        want->SetClipRect(clip);
        got->SetClipRect(clip);
        // The reference gets the same first row, 3, and the same table as the wave, so both sides
        // move the same target rows.
        DrawRowByRow(*want, 3, offsets, [&](int32_t dx) { draw(*want, dx); });
        const auto waveOwned = Wave(got.get(), 0, 3, offsets);
        TDIBXWave& wave = *waveOwned;
        draw(wave, 0);
        EXPECT_TRUE(SamePixels(*want, *got)) << name;
        // The clip is compared after each draw, since a limit left over from one row would cut off
        // later draws on the target.
        EXPECT_EQ(got->StoredClipRect(), clip) << name << ": the target's clip is put back";
    }
}

// A source rect reaching past the mask: the colour draw draws nothing of it on any surface, not even the
// rows inside the mask, and so through the wave whatever its offsets; where the clip cuts the part past
// the mask off, the rest is drawn. The other masked draws draw the part inside the mask on any surface.
TEST(DIBXWave, MaskedDrawsPastTheMaskAsOnAPlainSurface) {
    // The picture is 9 x 9 and the mask only 8 x 8, so a rect of nine rows or columns starting at
    // 0 fits the picture and goes past the mask alone.
    auto picture = Picture(9, 9);
    auto mask = test::MakeSurface(8, 8, 8, 200);
    struct Case {
        const char* name;
        TRect source;
        bool flipV;
        // The clip limits the target, not the source, so whether it removes the part past the mask
        // depends on where the draw puts that part.
        TRect clip;  // Right 0: none
        bool drawn;  // by the colour draw
    };
    // The draws start at target row 2. Unflipped, mask row 8 would land at row 10, which a clip
    // ending at 10 leaves out. Flipped, it comes first, at row 2, and a clip starting at 3 leaves
    // it out. In both cases all the rows that remain lie inside the mask.
    const Case cases[] = {
        {"a row past the bottom", {0, 0, 8, 9}, false, {}, false},
        {"a row past the top", {0, -1, 8, 8}, false, {}, false},
        {"a row past the bottom, flipped", {0, 0, 8, 9}, true, {}, false},
        {"a column past the right", {1, 0, 9, 8}, false, {}, false},
        {"the row past the bottom clipped off", {0, 0, 8, 9}, false, {0, 0, 40, 10}, true},
        {"the row past the bottom clipped off, flipped", {0, 0, 8, 9}, true, {0, 3, 40, 20}, true},
    };
    using DrawOn = std::function<void(TCustomDIBX&, int32_t, const Case&)>;
    const std::vector<std::pair<const char*, DrawOn>> draws = {
        {"DrawMaskColor",
         [&](TCustomDIBX& s, int32_t dx, const Case& c) {
             s.DrawMaskColor(10 + dx, 2, *mask, c.source, false, c.flipV, 0x00FF00, 255);
         }},
        {"DrawMask",
         [&](TCustomDIBX& s, int32_t dx, const Case& c) {
             s.DrawMask(10 + dx, 2, *picture, c.source, false, c.flipV, *mask);
         }},
        {"DrawMaskAlpha",
         [&](TCustomDIBX& s, int32_t dx, const Case& c) {
             s.DrawMaskAlpha(10 + dx, 2, *picture, c.source, false, c.flipV, *mask, 128);
         }},
        {"DrawAddMask",
         [&](TCustomDIBX& s, int32_t dx, const Case& c) {
             s.DrawAddMask(10 + dx, 2, *picture, c.source, false, c.flipV, *mask, 128);
         }},
    };
    // Both tables have one entry for each of the target's 20 rows, so no row is left out for lack
    // of an offset and the mask alone decides the outcome.
    const std::vector<int32_t> flat(20, 0);
    const std::vector<int32_t> wavy = {0, 2, 5, 5, -3, -7, 1, 1, 1, 4, 9, -2, 0, 3, 0, 0, 1, 1, 2, 2};
    for (const Case& c : cases) {
        for (const auto& [name, draw] : draws) {
            auto plain = test::MakeSurface(32, 40, 20, 0x00101010);
            auto got = test::MakeSurface(32, 40, 20, 0x00101010);
            plain->SetClipRect(c.clip);
            got->SetClipRect(c.clip);
            draw(*plain, 0, c);
            // With offsets of 0 the wave must act just like the plain surface, including when the
            // plain surface refuses the whole draw. The wave is a temporary that lives until the
            // draw has returned.
            draw(*Wave(got.get(), 0, 0, flat), 0, c);
            EXPECT_TRUE(SamePixels(*plain, *got)) << name << ", " << c.name << ": a flat wave";
            // The name is turned into a string so that the text is compared and not two addresses.
            // The other masked draws need only the flat comparison.
            if (name != std::string("DrawMaskColor")) continue;
            // Comparing with an untouched ground shows that the plain draw drew something exactly
            // when the case says so. Otherwise the comparison with the wave could pass with both
            // surfaces blank.
            EXPECT_EQ(!SamePixels(*plain, *test::MakeSurface(32, 40, 20, 0x00101010)), c.drawn) << c.name;

            auto want = test::MakeSurface(32, 40, 20, 0x00101010);
            auto waved = test::MakeSurface(32, 40, 20, 0x00101010);
            want->SetClipRect(c.clip);
            waved->SetClipRect(c.clip);
            // A refusal applies to the whole draw, not to single rows, so in a refused case the
            // reference stays an untouched ground and the wavy draw must leave its target alone as
            // well.
            if (c.drawn) DrawRowByRow(*want, 0, wavy, [&](int32_t dx) { draw(*want, dx, c); });
            draw(*Wave(waved.get(), 0, 0, wavy), 0, c);
            EXPECT_TRUE(SamePixels(*want, *waved)) << c.name << ": a wavy wave";
        }
    }
}

// Draws at the right end of the 32-bit range, brought back onto the target by an offset of INT32_MIN: a
// tiled frame's bands and a zoomed picture reach past the range and must still find the rows they cover.
TEST(DIBXWave, DrawsFromTheEndOfTheRangeKeepTheirReach) {
    auto picture = Picture(12, 10);
    // INT32_MAX + INT32_MIN = -1, so rows 1, 3 and 5 come back to just left of the target. Row 4
    // is pushed the other way, past the end of the range.
    const std::vector<int32_t> offsets = {0, INT32_MIN, 4, INT32_MIN, INT32_MAX, INT32_MIN};
    // The sum is formed in 64 bits and held at INT32_MAX. No lower limit is needed, since the
    // smallest possible sum is -1.
    auto at = [](int32_t dx) {
        return static_cast<int32_t>(std::min<int64_t>(int64_t{INT32_MAX} + dx, INT32_MAX));
    };
    using DrawOn = std::function<void(TCustomDIBX&, int32_t)>;
    const std::vector<std::pair<const char*, DrawOn>> draws = {
        {"FrameRectTiled",
         [&](TCustomDIBX& s, int32_t dx) {
             // Left and right are equal, so the rect itself has no width. Only the thickness of
             // the bands brings the frame from x = -1 into column 0.
             s.FrameRectTiled({at(dx), 0, at(dx), 8}, 2, *picture, -11, -10);
         }},
        {"DrawRotateZoom",
         [&](TCustomDIBX& s, int32_t dx) {
             s.DrawRotateZoom(at(dx), 3, 490, 292, *picture, {3, 3, 7, 7}, 3, 2, 174, false, false, true,
                              255);
         }},
    };
    for (const auto& [name, draw] : draws) {
        auto want = test::MakeSurface(32, 17, 8, 0x00101010);
        auto got = test::MakeSurface(32, 17, 8, 0x00101010);
        DrawRowByRow(*want, 0, offsets, [&](int32_t dx) { draw(*want, dx); });
        const auto wave = Wave(got.get(), 0, 0, offsets);
        draw(*wave, 0);
        EXPECT_TRUE(SamePixels(*want, *got)) << name;
        // Both surfaces would also match if nothing had been drawn, so this makes sure that the
        // draw really came back onto the target.
        EXPECT_NE(want->GetPixel(0, 1), 0x00101010u) << name << " reaches column 0 of row 1";
    }
}

TEST(DIBXWave, TransformedDrawsKeepWhatTheOffsetPushesAlong) {
    // A stretch of 1:1 lands where the plain draw does, also where a row is pushed past the draw's edge.
    auto picture = Picture(10, 6);
    auto plain = test::MakeSurface(32, 30, 10);
    auto stretched = test::MakeSurface(32, 30, 10);
    const std::vector<int32_t> offsets = {4, -4, 8, 0, -6, 2};
    const auto aOwned = Wave(plain.get(), 0, 2, offsets);
    TDIBXWave& a = *aOwned;
    const auto bOwned = Wave(stretched.get(), 0, 2, offsets);
    TDIBXWave& b = *bOwned;
    a.Draw(8, 2, *picture, picture->GetBoundsRect(), false, false, false);
    // The destination is 10 x 6, the size of the picture, so the stretch changes no pixel and can
    // be compared directly with the plain draw.
    b.StretchDrawAlpha({8, 2, 18, 8}, *picture, picture->GetBoundsRect(), false, false, false, 255);
    EXPECT_TRUE(SamePixels(*plain, *stretched));
    // Target row 4 has table entry 2, an offset of 8, so the picture's last column lands at 8 + 8
    // + 9 = 25. That is beyond the draw's own right edge at 18, so the wave must not clip to the
    // unmoved rectangle.
    EXPECT_EQ(stretched->GetPixel(8 + 8 + 9, 4), picture->GetPixel(9, 2)) << "no pixel lost";
    // Row 6 has the offset -6, so the row starts at x = 2, left of the draw's edge at 8, and must
    // begin with the picture's column 0.
    EXPECT_EQ(stretched->GetPixel(8 - 6, 6), picture->GetPixel(0, 4)) << "no gap";
}

TEST(DIBXWave, WithoutATargetNothingIsDrawn) {
    auto picture = Picture(4, 4);
    auto mono = test::MakeSurface(1, 8, 8);
    const auto waveOwned = Wave(nullptr, 0, 0, {0, 1, 2, 3});
    TDIBXWave& wave = *waveOwned;
    // There is no format to pass on without a target, so both bit counts are 0.
    EXPECT_EQ(wave.GetNativeBitCount(), 0);
    EXPECT_EQ(wave.GetBitCount(), 0);
    EXPECT_EQ(wave.GetTarget(), nullptr);
    const std::array<uint32_t, 2> table{1, 2};
    // The calls from here on have no result to check. The test passes if each of them returns
    // without reaching through the null target.
    wave.Clear(1);
    wave.FillRect({0, 0, 4, 4}, 1);
    wave.Draw(0, 0, *picture, {0, 0, 4, 4}, false, false, false);
    wave.Assign(*picture);
    wave.StretchDrawAlpha({0, 0, 8, 8}, *picture, {0, 0, 4, 4}, false, false, false, 255);
    wave.DrawRotateZoom(0, 0, 256, 256, *picture, {0, 0, 4, 4}, 0, 0, 3, false, false, false, 255);
    wave.DrawMonoMask(0, 0, *mono, {0, 0, 8, 8}, 1, false, false, 255, 2);
    wave.DrawIndexed(0, 0, *picture, {0, 0, 4, 4}, 0, false, false, 255, table);
    wave.TileRect({0, 0, 8, 8}, *picture, 0, 0, false, false);
    wave.DrawTiled({0, 0, 8, 8}, 0, 0, *picture, {0, 0, 4, 4}, false, 0, 0);
    wave.FrameRect({0, 0, 8, 8}, 1, 1);
    wave.IncludeClip({0, 0, 4, 4});
    wave.ResetClip();
}

TEST(DIBXWave, HugeRowsAndOriginsCostOnlyTheTable) {
    TRecordingTarget target(40, 20);
    const auto waveOwned = Wave(&target, 0, 5, {1, 1, 2});
    TDIBXWave& wave = *waveOwned;
    // The height, INT32_MAX - INT32_MIN, does not fit in 32 bits, and walking all those rows would
    // take very long. The rows have to be cut to the three in the table, 5 to 7, before the loop.
    wave.FillRect({0, INT32_MIN, 4, INT32_MAX}, 3);
    using C = TRecordingTarget::Call;
    EXPECT_EQ(target.calls, (std::vector<C>{{1, 5, 0, 2}, {2, 7, 0, 1}}));

    // Sums past 32 bits are clamped: nothing wraps round onto the target.
    target.calls.clear();
    // The fill above left 3s on the target, so it is cleared for the check that no pixel is
    // touched.
    target.Clear(0);
    auto picture = Picture(4, 4);
    // Only the first two table rows still have a 32-bit coordinate, and the third would lie past
    // INT32_MAX.
    wave.OriginY = INT32_MAX - 1;
    // The first offset pushes the draw at INT32_MAX - 2 past the range, and the second brings it
    // back to -3, so sums in both directions are covered.
    wave.Offsets = {INT32_MAX, INT32_MIN, 5};
    wave.Draw(INT32_MAX - 2, INT32_MAX - 1, *picture, picture->GetBoundsRect(), false, false, false);
    wave.FillRect({INT32_MIN, INT32_MAX - 1, INT32_MAX, INT32_MAX}, 1);
    wave.StretchDrawAlpha({0, INT32_MAX - 2, 10, INT32_MAX}, *picture, {0, 0, 4, 4}, false, false, false,
                          255);
    // A row that wrapped round would have a negative y. The recorder notes calls before clipping,
    // so it would catch this even where no pixel changes.
    for (const C& c : target.calls)
        EXPECT_GE(c.y, INT32_MAX - 1);
    for (int32_t y = 0; y < 20; ++y)
        for (const uint32_t p : test::RowOf(target, y))
            ASSERT_EQ(p, 0u);
    wave.OriginX = INT32_MAX;
    wave.SetSize(INT32_MAX, 3, 0);
    wave.IncludeClip({0, 0, INT32_MAX, INT32_MAX});
    // The area would start at x = INT32_MAX, so no column is left in it. The stored clip keeps
    // Right 0, which stands for no clip.
    EXPECT_EQ(wave.StoredClipRect().Right, 0) << "an area past the coordinate range holds nothing";
}

TEST(DIBXWave, AReductionFactorOfZeroOrLessDrawsNothing) {
    auto target = test::MakeSurface(32, 16, 16);
    auto mono = test::MakeSurface(1, 16, 16);
    auto tri = test::MakeSurface(4, 16, 16, 1);
    const auto waveOwned = Wave(target.get(), 0, 0, std::vector<int32_t>(16, 1));
    TDIBXWave& wave = *waveOwned;
    // A factor of 0 cannot be divided by, and INT32_MIN has no positive counterpart in 32 bits, so
    // testing for 0 alone or negating the factor would not do.
    for (const int32_t factor : {0, -1, INT32_MIN}) {
        wave.DrawMonoMask(0, 0, *mono, {0, 0, 16, 16}, 0xFFFFFF, false, false, 255, factor);
        wave.DrawTriColorMask(0, 0, *tri, {0, 0, 16, 16}, {0xFF, 0xFF00, 0xFF0000}, false, false, 255,
                              factor);
    }
    for (int32_t y = 0; y < 16; ++y)
        for (const uint32_t p : test::RowOf(*target, y))
            ASSERT_EQ(p, 0u);
    // The same surfaces are drawn with a valid factor, which shows that the blank target above was
    // due to the factor and not to an empty mask.
    wave.DrawMonoMask(0, 0, *mono, {0, 0, 16, 16}, 0xFFFFFF, false, false, 255, 4);
    EXPECT_EQ(target->GetPixel(1, 0), 0xFFFFFFu) << "a factor of 4 draws, each row moved by 1";
    // Each offset is 1, so column 0 stays empty.
    EXPECT_EQ(target->GetPixel(0, 0), 0u);
}

TEST(DIBXWave, TheTableFollowsTheHeightUpToABound) {
    TDIBXWave wave;
    wave.SetSize(10, 7, 0);
    EXPECT_EQ(wave.Offsets.size(), 7u);
    // A height that is negative or over the bound gives an empty table, not one cut to the bound.
    for (const int32_t height : {-5, TDIBXWave::kMaxRows + 1, INT32_MAX}) {
        wave.SetSize(10, height, 0);
        EXPECT_TRUE(wave.Offsets.empty()) << height;
    }
    // A usable height after a refused one brings the table back, with all its offsets 0.
    wave.SetSize(10, 3, 0);
    EXPECT_EQ(wave.Offsets, (std::vector<int32_t>{0, 0, 0}));
}

TEST(DIBXWave, IncludeClipStaysInsideTheArea) {
    auto target = test::MakeSurface(32, 100, 100);
    const auto waveOwned = Wave(target.get(), 10, 20, std::vector<int32_t>(30, 0));
    TDIBXWave& wave = *waveOwned;
    // The area becomes 40 x 30 at the origin (10, 20), that is {10, 20, 50, 50}. The helper had
    // set a width of 20.
    wave.SetSize(40, 30, 0);
    target->SetClipRect({1, 2, 3, 4});
    // The right edge 10 is exclusive and the area starts at column 10, so the two only touch and
    // share no pixel. The target's own clip must then stay as it is too.
    wave.IncludeClip({0, 0, 10, 100});
    EXPECT_EQ(wave.StoredClipRect().Right, 0) << "wholly outside: nothing changes";
    EXPECT_EQ(target->StoredClipRect(), (TRect{1, 2, 3, 4}));
    wave.ResetClip();
    wave.IncludeClip({0, 0, 30, 30});
    // Only the part inside the area counts: {0, 0, 30, 30} is cut to {10, 20, 30, 30}.
    EXPECT_EQ(wave.GetClipRect(), (TRect{10, 20, 30, 30}));
    wave.IncludeClip({45, 45, 90, 90});
    // The new rect is cut to {45, 45, 50, 50}, and the clip grows to the smallest rectangle around
    // both parts. It therefore also lets through the space between them.
    EXPECT_EQ(wave.GetClipRect(), (TRect{10, 20, 50, 50}));
    // The wave draws through its target, so the clip has to arrive there in the same coordinates.
    EXPECT_EQ(target->GetClipRect(), (TRect{10, 20, 50, 50}));
}

}  // namespace
}  // namespace kavo
