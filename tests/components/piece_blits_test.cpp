// Drawing and tiling pieces of a cached image: tile layout by phase and flip, the opacity rule through
// mask or colour key, and areas far larger than the target.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "components/piece_blits.h"
#include "graphics/dibx.h"
#include "graphics/vesk_collection.h"

namespace kavo {
namespace {

// A frame whose pixels are 1, 2, 3 ... along each row (row r adds 16 * r).
std::unique_ptr<TVeskItemFrame> MakeFrame(int32_t width, int32_t height) {
    auto frame = std::make_unique<TVeskItemFrame>();
    auto surface = std::make_unique<TDIBX>();
    surface->SetSize(width, height, 32);
    // A frame 4 wide holds 1, 2, 3, 4 in row 0, and its row 1 would begin at 17. Up to 16 columns
    // no value repeats, so a pixel read back tells which source pixel it came from.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            surface->SetPixel(x, y, static_cast<uint32_t>(x + 1 + 16 * y));
    frame->Surface = std::move(surface);
    return frame;
}

// The fill value stands for the background: a test picks one that the piece does not contain when
// it has to tell skipped pixels from drawn ones.
std::unique_ptr<TDIBX> MakeTarget(int32_t width, int32_t height, uint32_t value = 0) {
    auto target = std::make_unique<TDIBX>();
    target->SetSize(width, height, 32);
    target->Clear(value);
    return target;
}

// The top byte is masked off, so comparisons look at the three colour bytes only.
std::vector<uint32_t> Row(TCustomDIBX& surface, int32_t y = 0) {
    std::vector<uint32_t> row;
    for (int32_t x = 0; x < surface.GetWidth(); ++x)
        row.push_back(surface.GetPixel(x, y) & 0xFFFFFF);
    return row;
}

TEST(PieceBlits, TilesStartAtThePhaseAndAreCutAtTheEnd) {
    auto frame = MakeFrame(4, 1);
    struct Case {
        // The phase is the source column under the left edge, wrapped to the tile width: 9 wraps
        // to 1 and starts with pixel 2, while -1 wraps to 3 and starts with pixel 4, as phase 3
        // does. A flip mirrors the finished row, not each tile: 1 2 3 4 1 2 3 4 1 2 becomes 2 1 4
        // 3 2 1 4 3 2 1, with the cut tile now at the left.
        int32_t phase;
        bool flip;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {0, false, {1, 2, 3, 4, 1, 2, 3, 4, 1, 2}}, {3, false, {4, 1, 2, 3, 4, 1, 2, 3, 4, 1}},
        {0, true, {2, 1, 4, 3, 2, 1, 4, 3, 2, 1}},  {-1, false, {4, 1, 2, 3, 4, 1, 2, 3, 4, 1}},
        {9, false, {2, 3, 4, 1, 2, 3, 4, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        auto target = MakeTarget(10, 1);
        TilePiece(*frame, *target, {0, 0, 10, 1}, {0, 0, 4, 1}, c.phase, 0, c.flip, false, 255);
        EXPECT_EQ(Row(*target), c.expected);
    }
}

TEST(PieceBlits, VerticalFlipMirrorsTheRows) {
    auto frame = MakeFrame(1, 2);
    // Three rows of a two-row piece lie as 1, 17, 1, which reads the same when mirrored as a
    // whole. Flipping each tile on its own would give 17, 1, 17 and fail here.
    auto target = MakeTarget(1, 3);
    TilePiece(*frame, *target, {0, 0, 1, 3}, {0, 0, 1, 2}, 0, 0, false, true, 255);
    EXPECT_EQ(target->GetPixel(0, 0) & 0xFF, 1u) << "the cut last row, mirrored to the top";
    EXPECT_EQ(target->GetPixel(0, 1) & 0xFF, 17u);
    EXPECT_EQ(target->GetPixel(0, 2) & 0xFF, 1u);
}

// Every alpha range reaches the same surface operation as a direct draw would.
TEST(PieceBlits, OpacityRuleWithAndWithoutMask) {
    for (bool withMask : {false, true}) {
        // One alpha from each range: 128 blends, 255 draws opaquely, and 300 adds with strength
        // 300 - 256 = 44, the number handed to the direct calls below.
        for (int32_t alpha : {128, 255, 300}) {
            SCOPED_TRACE(testing::Message() << "mask " << withMask << " alpha " << alpha);
            auto frame = MakeFrame(4, 1);
            // A flat grey, well apart from the 0x101010 background, makes a change visible in each
            // of the three modes.
            frame->Surface->FillRect({0, 0, 4, 1}, 0x808080);
            if (withMask) {
                frame->Mask = std::make_unique<TDIBX>();
                frame->Mask->SetSize(4, 1, 8);
                frame->Mask->Clear(255);
                // One hole in an otherwise full mask: pixel 1 has to keep the background whatever
                // the alpha.
                frame->Mask->SetPixel(1, 0, 0);
            }
            auto tiled = MakeTarget(4, 1, 0x101010);
            DrawPiece(*frame, *tiled, 0, 0, {0, 0, 4, 1}, false, false, alpha);
            auto direct = MakeTarget(4, 1, 0x101010);
            TCustomDIBX& source = *frame->Surface;
            if (withMask) {
                if (alpha == 128)
                    direct->DrawMaskAlpha(0, 0, source, {0, 0, 4, 1}, false, false, *frame->Mask, 128);
                if (alpha == 255) direct->DrawMask(0, 0, source, {0, 0, 4, 1}, false, false, *frame->Mask);
                if (alpha == 300)
                    direct->DrawAddMask(0, 0, source, {0, 0, 4, 1}, false, false, *frame->Mask, 44);
                EXPECT_EQ(tiled->GetPixel(1, 0) & 0xFFFFFF, 0x101010u) << "masked out";
            } else {
                if (alpha == 128) direct->DrawAlpha(0, 0, source, {0, 0, 4, 1}, false, false, false, 128);
                if (alpha == 255) direct->Draw(0, 0, source, {0, 0, 4, 1}, false, false, false);
                if (alpha == 300) direct->DrawAdd(0, 0, source, {0, 0, 4, 1}, false, false, false, 44);
            }
            EXPECT_EQ(Row(*tiled), Row(*direct));
            // Two untouched targets would also compare equal, so this makes sure that something
            // was drawn.
            EXPECT_NE(tiled->GetPixel(0, 0) & 0xFFFFFF, 0x101010u);
        }
    }
}

TEST(PieceBlits, ColourKeySkipsKeyedPixelsWithoutAMask) {
    auto frame = MakeFrame(4, 1);
    // The key equals the value of the second pixel, so that one keeps the target's 9 while its
    // neighbours are copied.
    frame->Surface->ColorKey = 2;
    auto target = MakeTarget(4, 1, 9);
    DrawPiece(*frame, *target, 0, 0, {0, 0, 4, 1}, false, false, 255);
    EXPECT_EQ(Row(*target), (std::vector<uint32_t>{1, 9, 3, 4}));
}

TEST(PieceBlits, HugeAreasAndEmptySources) {
    // With a single pixel of value 1, flips and phase cannot alter the result, and a covered
    // target reads 1 throughout. The halved limits give an area 2147483647 wide, the largest width
    // an int32_t can hold.
    auto frame = MakeFrame(1, 1);
    auto target = MakeTarget(8, 2);
    // Two thousand million one-pixel tiles across: only those on the target are walked.
    TilePiece(*frame, *target, {INT32_MIN / 2, -1000, INT32_MAX / 2, 1000}, {0, 0, 1, 1}, 0, 0, true, true,
              255);
    EXPECT_EQ(Row(*target, 1), std::vector<uint32_t>(8, 1));
    auto untouched = MakeTarget(8, 2, 7);
    // Rectangles are left, top, right, bottom, so the first source here has no width and the next
    // no height. Both calls must return without drawing, leaving the 7s.
    TilePiece(*frame, *untouched, {0, 0, 8, 2}, {0, 0, 0, 1}, 0, 0, false, false, 255);
    TilePiece(*frame, *untouched, {0, 0, 8, 2}, {0, 1, 1, 1}, 0, 0, false, false, 255);
    EXPECT_EQ(Row(*untouched), std::vector<uint32_t>(8, 7));
}

}  // namespace
}  // namespace kavo
