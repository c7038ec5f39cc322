// Mouse pointer files: the picture, its hot spot and its frames as the window is to show them.
#include "graphics/cursor_file.h"

#include <gtest/gtest.h>

#include "files/error.h"
#include "files/stream.h"
#include "tests/support/cursor_writer.h"

namespace kavo {
namespace {

using namespace kavo::test;
using platform::TCursorImage;

TCursorImage Read(const std::string& bytes) {
    TMemoryStream stream(bytes);
    return ReadCursorFile(stream);
}

// A 3 x 2 picture: an opaque red, a transparent, a half-transparent green, then blue, white, black.
TCursorPicture Sample(int bitCount) {
    TCursorPicture p;
    p.width = 3;
    p.height = 2;
    p.bitCount = bitCount;
    p.pixels = {0xFFFF0000, 0x00000000, 0x8000FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000};
    p.hotX = 2;
    p.hotY = 1;
    return p;
}

TEST(CursorFileTest, EveryPictureFormOfACursor) {
    // What each form keeps of the sample: the bitmaps without a channel of their own know only the
    // mask, so the half-transparent green is opaque there.
    const std::vector<uint32_t> masked = {0xFFFF0000, 0x00000000, 0xFF00FF00,
                                          0xFF0000FF, 0xFFFFFFFF, 0xFF000000};
    const std::vector<uint32_t> alpha = {0xFFFF0000, 0x00000000, 0x8000FF00,
                                         0xFF0000FF, 0xFFFFFFFF, 0xFF000000};
    const struct Case {
        int bitCount;
        std::vector<uint32_t> expected;
    } cases[] = {{0, alpha}, {32, alpha}, {24, masked}, {8, masked}, {4, masked}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitCount);
        const TCursorImage image = Read(WriteCursorFile({Sample(c.bitCount)}));
        ASSERT_EQ(image.frames.size(), 1u);
        EXPECT_TRUE(image.steps.empty());
        const platform::TCursorFrame& frame = image.frames[0];
        EXPECT_EQ(frame.width, 3);
        EXPECT_EQ(frame.height, 2);
        EXPECT_EQ(frame.hotX, 2);
        EXPECT_EQ(frame.hotY, 1);
        EXPECT_EQ(frame.pixels, c.expected);
    }
}

TEST(CursorFileTest, TheMaskOfAMonochromePointer) {
    // Black under the mask lets the screen through; white under it would invert the screen, which a
    // colour pointer cannot, and shows black. Without the mask both colours are opaque.
    TCursorPicture p;
    p.width = 4;
    p.height = 1;
    p.bitCount = 1;
    p.pixels = {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF};
    p.mask = {1, 1, 0, 0};
    EXPECT_EQ(Read(WriteCursorFile({p})).frames[0].pixels,
              (std::vector<uint32_t>{0x00000000, 0xFF000000, 0xFF000000, 0xFFFFFFFF}));
    // A 32-bit picture whose alpha bytes are all 0 is drawn through its mask.
    TCursorPicture zero = Sample(32);
    zero.zeroAlpha = true;
    EXPECT_EQ(
        Read(WriteCursorFile({zero})).frames[0].pixels,
        (std::vector<uint32_t>{0xFFFF0000, 0x00000000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000}));
}

TEST(CursorFileTest, TheDirectoryGivesThePictureNearestTheStandardSize) {
    const TCursorPicture small = SolidPicture(16, 16, 0xFF112233);
    const TCursorPicture standard = SolidPicture(32, 32, 0xFF445566, 8);
    const TCursorPicture deeper = SolidPicture(32, 32, 0xFF778899, 32);
    const TCursorPicture large = SolidPicture(48, 48, 0xFFAABBCC);
    EXPECT_EQ(Read(WriteCursorFile({small, standard, large})).frames[0].pixels[0], 0xFF445566u);
    EXPECT_EQ(Read(WriteCursorFile({standard, deeper})).frames[0].pixels[0], 0xFF778899u);
    EXPECT_EQ(Read(WriteCursorFile({small, large})).frames[0].width, 16);
    // An icon's hot spot is its middle.
    const TCursorImage icon = Read(WriteCursorFile({SolidPicture(20, 10, 0xFF000000)}, 1));
    EXPECT_EQ(icon.frames[0].hotX, 10);
    EXPECT_EQ(icon.frames[0].hotY, 5);
    // A hot spot outside the picture is kept at its edge.
    TCursorPicture outside = SolidPicture(8, 8, 0xFF000000);
    outside.hotX = 100;
    outside.hotY = 9;
    const TCursorImage kept = Read(WriteCursorFile({outside}));
    EXPECT_EQ(kept.frames[0].hotX, 7);
    EXPECT_EQ(kept.frames[0].hotY, 7);
}

TEST(CursorFileTest, AnAnimatedPointerKeepsItsOrderAndRates) {
    const std::string red = WriteCursorFile({SolidPicture(8, 8, 0xFFFF0000)});
    const std::string blue = WriteCursorFile({SolidPicture(8, 8, 0xFF0000FF)});
    TAnimatedCursorSpec spec;
    spec.frames = {red, blue};
    spec.defaultRate = 6;
    TCursorImage image = Read(WriteAnimatedCursor(spec));
    ASSERT_EQ(image.frames.size(), 2u);
    EXPECT_EQ(image.frames[1].pixels[0], 0xFF0000FFu);
    ASSERT_EQ(image.steps.size(), 2u);
    EXPECT_EQ(image.steps[0].frame, 0u);
    EXPECT_EQ(image.steps[1].frame, 1u);
    EXPECT_EQ(image.steps[1].milliseconds, 100u);

    // The sequence and the rates per step; a rate of 0 counts as one sixtieth.
    spec.sequence = {1, 0, 1};
    spec.rates = {60, 0, 3};
    image = Read(WriteAnimatedCursor(spec));
    ASSERT_EQ(image.steps.size(), 3u);
    EXPECT_EQ(image.steps[0].frame, 1u);
    EXPECT_EQ(image.steps[0].milliseconds, 1000u);
    EXPECT_EQ(image.steps[1].milliseconds, 16u);
    EXPECT_EQ(image.steps[2].milliseconds, 50u);

    // One frame does not animate.
    spec = {};
    spec.frames = {red};
    image = Read(WriteAnimatedCursor(spec));
    EXPECT_EQ(image.frames.size(), 1u);
    EXPECT_TRUE(image.steps.empty());
}

TEST(CursorFileTest, DamagedFilesAreErrors) {
    const std::string good = WriteCursorFile({Sample(32)});
    std::string wrongType = good;
    wrongType[2] = 3;
    std::string pictureOutside = good;
    pictureOutside[6 + 12] = 0x7F;
    std::string compressed = good;
    compressed[6 + 16 + 16] = 1;
    std::string oddHeight = good;
    oddHeight[6 + 16 + 8] = 5;
    TCursorPicture png = SolidPicture(300, 1, 0xFF000000, 0);
    TAnimatedCursorSpec noFrames;
    TAnimatedCursorSpec badSequence;
    badSequence.frames = {good};
    badSequence.sequence = {0, 2};
    TAnimatedCursorSpec rawFrames;
    rawFrames.frames = {good};
    rawFrames.iconFrames = false;
    const std::string cases[] = {
        "",
        "BM not a pointer",
        good.substr(0, 20),
        good.substr(0, good.size() - 1),
        wrongType,
        pictureOutside,
        compressed,
        oddHeight,
        WriteCursorFile({png}),
        WriteAnimatedCursor(noFrames),
        WriteAnimatedCursor(badSequence),
        WriteAnimatedCursor(rawFrames),
        WriteAnimatedCursor(badSequence).substr(0, 60),
    };
    int n = 0;
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(n++);
        EXPECT_THROW(Read(bytes), EStreamError);
    }
}

TEST(CursorFileTest, FramesBeyondTheAllowanceAreRefused) {
    // 128 frames of 256 x 256 pixels claim 8 M pixels, more than a pointer may have, from a file of
    // a few kilobytes: each frame is one small PNG picture.
    const std::string frame = WriteCursorFile({SolidPicture(256, 256, 0xFF000000, 0)});
    TAnimatedCursorSpec spec;
    spec.frames.assign(128, frame);
    const std::string bytes = WriteAnimatedCursor(spec);
    EXPECT_LT(bytes.size(), 1u << 20);
    EXPECT_THROW(Read(bytes), EStreamError);
    spec.frames.resize(2);
    EXPECT_EQ(Read(WriteAnimatedCursor(spec)).frames.size(), 2u);
}

}  // namespace
}  // namespace kavo
