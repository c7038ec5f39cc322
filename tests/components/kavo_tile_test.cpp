// The tile: seamless, zoomed and spaced copies of its picture scrolled over its rectangle, the spaced grid
// over content rectangles (also a huge tile of tiny cells and the most negative scroll), children placed
// in the scrolled frame, the endless animation, and the frames a film track hands over.
#include "components/kavo_tile.h"

#include <gtest/gtest.h>

#include <climits>

#include "components/kavo_box.h"
#include "tests/components/picture_scene.h"

namespace kavo {
namespace {

using test::PictureFile;
using test::PictureFrame;
using test::TPictureRoot;

// Column x of the 64 x 64 picture.
uint32_t Column(int32_t x, int32_t) {
    return 0x010000u * static_cast<uint32_t>(x + 1) + 0x7Fu;
}

class TileTest : public test::PictureSceneTest {
protected:
    TileTest() : PictureSceneTest(240, 120) {
        dir.Write("cols.vsk", PictureFile({PictureFrame(64, 64, 100, Column)}));
        // 16 x 16, its pixels only in (4, 4) - (8, 8), which its content rectangle names.
        test::VeskFrameSpec sparse = PictureFrame(16, 16, 100, [](int32_t x, int32_t y) {
            return x >= 4 && x < 8 && y >= 4 && y < 8 ? 0xFF0000u : 0x000000u;
        });
        sparse.rects1.push_back({4, 4, 8, 8});
        test::VeskFileSpec file;
        file.frames.push_back(sparse);
        dir.Write("sparse.vsk", test::WriteVesk(file));
        dir.Write("two.vsk", PictureFile({PictureFrame(4, 4, 50, Column), PictureFrame(4, 4, 50, Column)}));
    }
    TKavoTile& NewTile(const char* source, int32_t left, int32_t top, int32_t width, int32_t height) {
        TKavoTile& tile = CreateComponent<TKavoTile>(scene);
        tile.SetParent(root);
        tile.SetSource(source);
        tile.SetBounds(left, top, width, height);
        return tile;
    }
};

TEST_F(TileTest, SeamlessCopiesFollowTheScroll) {
    TKavoTile& tile = NewTile("cols.vsk", 20, 10, 200, 100);
    EXPECT_EQ(tile.GetCompoType(), LT_TILE);
    EXPECT_TRUE(tile.GetRepeat());
    struct Case {
        int32_t scrollX;
        int32_t shift;  // the pattern column at the tile's left edge
    };
    for (const Case c : {Case{0, 0}, Case{64, 0}, Case{-10, 54}, Case{5, 5}, Case{INT32_MIN, 0}}) {
        SCOPED_TRACE(c.scrollX);
        tile.SetScrollX(c.scrollX);
        Redraw();
        for (int32_t x = 0; x < 200; x += 7)
            ASSERT_EQ(Pixel(20 + x, 10 + x % 100), Column((x + c.shift) % 64, 0)) << x;
        EXPECT_EQ(Pixel(19, 10), TPictureRoot::kBackground);
        EXPECT_EQ(Pixel(220, 10), TPictureRoot::kBackground);
        EXPECT_EQ(Pixel(20, 110), TPictureRoot::kBackground);
    }
    // Other paths: half opacity and a zoom of 2 still cover the rectangle with the pattern.
    tile.SetScrollX(0);
    tile.SetAlpha(128);
    Redraw();
    EXPECT_NE(Pixel(20, 10), TPictureRoot::kBackground);
    EXPECT_NE(Pixel(20, 10), Column(0, 0));
    tile.SetAlpha(255);
    tile.SetZoomX(512);
    Redraw();
    EXPECT_EQ(Pixel(21, 10), Column(0, 0));
    EXPECT_EQ(Pixel(22, 10), Column(1, 0));
    EXPECT_EQ(tile.GetWidth(), 200) << "the size never follows the picture";
}

TEST_F(TileTest, SpacedCellsByDistance) {
    struct Case {
        int32_t distanceX;
        int32_t x;
        uint32_t expected;
    };
    const Case cases[] = {
        {20, 64, Column(0, 0)},                // below half the width: seamless
        {32, 32, Column(0, 0)},                // 32-pixel cells: the copies overlap
        {100, 64, TPictureRoot::kBackground},  // 36-pixel gaps
        {100, 100, Column(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distanceX);
        TKavoTile& tile = NewTile("cols.vsk", 0, 0, 200, 64);
        tile.SetDistanceX(c.distanceX);
        Redraw();
        EXPECT_EQ(Pixel(c.x, 5), c.expected);
        tile.Delete();
        tile.SetVisible(false);
    }
}

TEST_F(TileTest, ContentRectanglesAreDrawnCellByCell) {
    TKavoTile& tile = NewTile("sparse.vsk", 10, 10, 100, 60);
    tile.SetDistanceX(20);
    tile.SetDistanceY(20);
    Redraw();
    EXPECT_EQ(Pixel(14, 14), 0xFF0000u);
    EXPECT_EQ(Pixel(34, 34), 0xFF0000u);
    EXPECT_EQ(Pixel(10, 10), TPictureRoot::kBackground) << "only the content rectangle is drawn";
    EXPECT_EQ(Pixel(18, 14), TPictureRoot::kBackground);
    // Scrolled -10 on 20-pixel cells: the first column starts a whole cell left, at the left edge
    // - 10 + 4, outside the tile; the next at + 14.
    tile.SetScrollX(-10);
    Redraw();
    EXPECT_EQ(Pixel(14, 14), TPictureRoot::kBackground);
    EXPECT_EQ(Pixel(24, 14), 0xFF0000u);
    EXPECT_EQ(Pixel(10, 14), TPictureRoot::kBackground);
    // Mirrored in the cell: the rectangle lies 16 - 8 from the cell's left, so the first column reaches
    // into the tile and is cut at its edge.
    tile.SetFlipH(true);
    Redraw();
    EXPECT_EQ(Pixel(9, 14), TPictureRoot::kBackground);
    EXPECT_EQ(Pixel(10, 14), 0xFF0000u);
    EXPECT_EQ(Pixel(11, 14), 0xFF0000u);
    EXPECT_EQ(Pixel(12, 14), TPictureRoot::kBackground);
    EXPECT_EQ(Pixel(28, 14), 0xFF0000u);

    // A tile the size of the coordinate range in 8-pixel cells, scrolled by the most negative value:
    // only the cells in the clip are walked.
    TKavoTile& huge = NewTile("sparse.vsk", 0, 0, INT32_MAX, INT32_MAX);
    huge.SetDistanceX(8);
    huge.SetDistanceY(8);
    huge.SetScrollX(INT32_MIN);
    huge.SetScrollY(INT32_MIN);
    Redraw();
    EXPECT_EQ(Pixel(4, 4), 0xFF0000u);
    EXPECT_EQ(Pixel(236, 116), 0xFF0000u);
}

TEST_F(TileTest, ChildrenScrollWithThePattern) {
    TKavoTile& tile = NewTile("cols.vsk", 30, 20, 100, 50);
    tile.SetOffsetX(7);
    tile.SetZoomX(512);
    TKavoBox& box = CreateComponent<TKavoBox>(scene);
    box.SetParent(&tile);
    box.SetBounds(10, 0, 4, 4);
    tile.SetScrollX(3);
    EXPECT_EQ(tile.GetScreenLeft(), 30) << "offset and zoom play no part";
    EXPECT_EQ(box.GetScreenLeft(), 30 + 10 - 3);
}

TEST_F(TileTest, TheAnimationLoopsForEver) {
    TKavoTile& tile = NewTile("two.vsk", 0, 0, 8, 8);
    tile.SetOnPlayEnd("end.ksb");
    std::vector<int32_t> frames;
    for (int i = 0; i < 8; ++i) {
        TickGap = 50;
        EXPECT_FALSE(tile.Update());
        frames.push_back(tile.GetIndex());
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{1, 0, 1, 0, 1, 0, 1, 0}));
    EXPECT_TRUE(scene.EventsWithId(PR_ONPLAYEND).empty());
    tile.SetSource("cols.vsk");
    EXPECT_EQ(tile.GetWidth(), 8) << "a new picture keeps the size";
}

TEST_F(TileTest, AFilmFrameSetsEverything) {
    TKavoTile& tile = CreateComponent<TKavoTile>(scene);
    TDIBX picture;
    picture.SetSize(4, 4, 32);
    picture.Clear(0x123456);
    test::TPictureRoot& other = CreateComponent<TPictureRoot>(scene, 40, 30);
    TFilmTileFrame frame;
    frame.parent = &other;
    frame.surface = &picture;
    frame.transparentColor = -1;
    frame.width = 20;
    frame.height = 12;
    frame.left = 3;
    frame.top = 4;
    frame.scrollX = 1;
    frame.distanceX = 9;
    frame.priority = 5;
    frame.clip = {1, 2, 11, 22};
    tile.ApplyFilmFrame(frame);
    EXPECT_EQ(tile.GetParent(), &other);
    EXPECT_EQ(tile.GetImage(), &picture);
    EXPECT_EQ(picture.ColorKey, -1);
    EXPECT_EQ(tile.GetWidth(), 20);
    EXPECT_EQ(tile.GetLeft(), 3);
    EXPECT_EQ(tile.GetScrollX(), 1);
    EXPECT_EQ(tile.GetDistanceX(), 9);
    EXPECT_EQ(tile.GetPriority(), 5);
    EXPECT_EQ(tile.GetClipWidth(), 10);
    EXPECT_EQ(tile.GetClipHeight(), 20);
    tile.Draw();
    EXPECT_EQ(other.surface.GetPixel(3, 4) & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(other.surface.GetPixel(23, 4) & 0xFFFFFF, TPictureRoot::kBackground);
    // The transparent colour becomes the picture's key: a picture of that colour leaves nothing.
    frame.transparentColor = 0x563412;
    tile.ApplyFilmFrame(frame);
    EXPECT_EQ(tile.TransparentColor(), 0x563412);
    EXPECT_EQ(picture.ColorKey, picture.ColorToPixel(0x563412));
    other.surface.Clear(TPictureRoot::kBackground);
    tile.Draw();
    EXPECT_EQ(other.surface.GetPixel(3, 4) & 0xFFFFFF, TPictureRoot::kBackground);
    tile.SetImage(nullptr);
}

}  // namespace
}  // namespace kavo
