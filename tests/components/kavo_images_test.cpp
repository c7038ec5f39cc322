// Image surfaces, image lists and the image component: pictures written as layered images, served by the
// image cache from a project folder, drawn into a 32-bit surface; plain, stretched, rotated, additive and
// masked draws, the frame clock over ticks, brightness, hit tests, and the mended edges (zoom 0, a parent
// of no width, a cleared list, an entry without frames).
#include "components/kavo_images.h"

#include <gtest/gtest.h>

#include <memory>

#include "files/stream.h"
#include "files/vr_file_manager.h"
#include "graphics/dibx.h"
#include "graphics/vesk_collection.h"
#include "script/param_store.h"
#include "script/run_state.h"
#include "tests/components/picture_scene.h"
#include "tests/support/expression_writer.h"

namespace kavo {
namespace {

using test::TPictureRoot;
using test::VeskFrameSpec;

// 24-bit file pixels are 0x00RRGGBB; on a 32-bit surface the same value is the native pixel.
VeskFrameSpec Frame(int32_t w, int32_t h, int32_t delay, uint32_t (*value)(int32_t, int32_t)) {
    return test::PictureFrame(w, h, delay, value);
}

// Pixel (x, y) of the 4 x 2 test picture.
uint32_t Numbered(int32_t x, int32_t y) {
    return 0x100000u * (y + 1) + 0x10u * (x + 1);
}

std::string File(std::vector<VeskFrameSpec> frames) {
    return test::PictureFile(std::move(frames));
}

class ImageComponents : public test::PictureSceneTest {
protected:
    void SetUp() override {
        dir.Write("pic.vsk", File({Frame(4, 2, 100, Numbered)}));
        dir.Write("anim3.vsk", File({Frame(2, 2, 100, [](int32_t, int32_t) { return 0x111111u; }),
                                     Frame(2, 2, 100, [](int32_t, int32_t) { return 0x222222u; }),
                                     Frame(2, 2, 100, [](int32_t, int32_t) { return 0x333333u; })}));
        dir.Write("anim2.vsk", File({Frame(2, 2, 100, [](int32_t, int32_t) { return 0x111111u; }),
                                     Frame(2, 2, 100, [](int32_t, int32_t) { return 0x222222u; })}));
        VeskFrameSpec keyed =
            Frame(2, 1, 100, [](int32_t x, int32_t) { return x == 0 ? 0xFF00FFu : 0x808080u; });
        keyed.transparentIndex = 0xFF00FF;
        dir.Write("keyed.vsk", File({keyed}));
        VeskFrameSpec masked = Frame(3, 1, 100, [](int32_t, int32_t) { return 0xC0C0C0u; });
        masked.layers[0].alpha = std::string("\x00\x80\xFF", 3);
        masked.layers[0].alphaUsed = 1;
        dir.Write("masked.vsk", File({masked}));
        dir.Write("empty.vsk", File({}));
    }

    TKavoImages& NewImage(const char* source, int32_t left = 0, int32_t top = 0) {
        TKavoImages& image = CreateComponent<TKavoImages>(scene);
        image.SetParent(root);
        image.SetSource(source);
        image.SetLeft(left);
        image.SetTop(top);
        image.Update();
        return image;
    }
    void Tick(int32_t gap, TKavoObject& object) {
        TickGap = gap;
        object.Update();
    }
};

TEST_F(ImageComponents, PlainDrawAtTheControlsPlace) {
    TKavoImages& image = NewImage("pic.vsk", 5, 6);
    EXPECT_EQ(image.GetCompoType(), LT_IMAGES);
    EXPECT_EQ(image.GetWidth(), 4);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(image.GetOrigWidth(), 4);
    EXPECT_EQ(image.GetCount(), 1);
    image.Draw();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Pixel(5 + x, 6 + y), Numbered(x, y)) << x << "," << y;
    EXPECT_EQ(Pixel(4, 6), TPictureRoot::kBackground);
    EXPECT_EQ(Pixel(9, 6), TPictureRoot::kBackground);
    EXPECT_FALSE(scene.Screen(0).dirty.empty());
}

TEST_F(ImageComponents, ZoomStretchesAfterTheNextUpdate) {
    TKavoImages& image = NewImage("pic.vsk", 2, 2);
    image.SetZoomX(512);
    EXPECT_EQ(image.GetWidth(), 4);  // the size follows at the next update
    image.Update();
    EXPECT_EQ(image.GetWidth(), 8);
    EXPECT_EQ(image.GetHeight(), 2);
    image.Draw();
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(Pixel(2 + x, 2), Numbered(x / 2, 0)) << x;
}

TEST_F(ImageComponents, RotatedDrawTurnsAboutThePivot) {
    TKavoImages& image = NewImage("pic.vsk", 10, 10);
    image.SetAngle(64);  // a quarter turn, clockwise on screen
    image.Draw();
    // Picture point (x, y) lands on (10 - y, 10 + x): the top row runs down the column at x = 10.
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(Pixel(10, 10 + x), Numbered(x, 0)) << x;
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(Pixel(9, 10 + x), Numbered(x, 1)) << x;
    // 256 units are a whole turn: Angle 320 draws like 64.
    root->surface.Clear(TPictureRoot::kBackground);
    image.SetAngle(320);
    image.Draw();
    EXPECT_EQ(Pixel(10, 13), Numbered(3, 0));
}

TEST_F(ImageComponents, AdditiveAndBlendedAlpha) {
    TKavoImages& image = NewImage("pic.vsk");
    image.SetAlpha(300);  // adds the picture with strength 44
    image.Draw();
    const uint32_t p = Numbered(0, 0);  // 0x100010
    auto add = [](uint32_t bg, uint32_t s) { return std::min<uint32_t>(255, bg + ((s * 44) >> 8)); };
    EXPECT_EQ(Pixel(0, 0), add(0x40, p >> 16) << 16 | add(0x40, (p >> 8) & 0xFF) << 8 | add(0x40, p & 0xFF));
    root->surface.Clear(TPictureRoot::kBackground);
    image.SetAlpha(0);
    image.Draw();
    EXPECT_EQ(Pixel(0, 0), TPictureRoot::kBackground);
    EXPECT_EQ(image.HitTest({1, 1}, 1u << image.GetIgnoreMouse()), &image);  // still hit at Alpha 0
}

TEST_F(ImageComponents, MaskShapesTheDrawAndTheHit) {
    TKavoImages& image = NewImage("masked.vsk", 1, 1);
    ASSERT_NE(image.GetMask(), nullptr);
    image.Draw();
    EXPECT_EQ(Pixel(1, 1), TPictureRoot::kBackground);  // alpha 0
    EXPECT_EQ(Pixel(3, 1), 0xC0C0C0u);                  // alpha 255 copies
    const uint32_t mid = Pixel(2, 1) & 0xFF;
    EXPECT_EQ(mid, (0x40u * 127 + 0xC0u * 128) >> 8);
    image.SetCaptureMask(true);
    const uint32_t any = 0xFFFFFFFFu;
    EXPECT_EQ(image.HitTest({1, 1}, any), nullptr);  // mask 0
    EXPECT_EQ(image.HitTest({2, 1}, any), &image);   // mask 128 > 127
    EXPECT_EQ(image.HitTest({3, 1}, any), &image);
    image.SetCaptureMask(false);
    EXPECT_EQ(image.HitTest({1, 1}, any), &image);
}

TEST_F(ImageComponents, FrameClockCarriesOvershootExceptAtTheWrap) {
    TKavoImages& three = NewImage("anim3.vsk");
    three.SetRepeat(true);
    EXPECT_EQ(three.GetIndex(), 0);
    EXPECT_EQ(three.FrameCountdown(), 100);
    Tick(250, three);
    EXPECT_EQ(three.GetIndex(), 2);
    EXPECT_EQ(three.FrameCountdown(), 50);
    three.Draw();
    EXPECT_EQ(Pixel(0, 0), 0x333333u);
    Tick(80, three);  // past the last frame: wraps to 0, the overshoot dropped
    EXPECT_EQ(three.GetIndex(), 0);
    EXPECT_EQ(three.FrameCountdown(), 100);

    TKavoImages& two = NewImage("anim2.vsk");
    two.SetRepeat(true);
    Tick(130, two);  // two frames drop the overshoot on every step
    EXPECT_EQ(two.GetIndex(), 1);
    EXPECT_EQ(two.FrameCountdown(), 100);
}

// The pause on the last frame of a looping animation is its delay plus the Delay expression's value,
// taken afresh each time the animation reaches it.
TEST_F(ImageComponents, DelayExpressionLengthensTheLastFrame) {
    TParamCollection store;
    ParamMan = &store;
    TKavoImages& image = CreateComponent<TKavoImages>(scene);
    TMemoryStream bytes(test::CompiledExpressionBytes(
        {{ocPlus, "____0", {test::Int(400), test::Int(20)}}, {ocTo, "____arg", {test::Var("____0")}}}));
    image.DelayExpression().LoadFromStream(bytes);
    image.SetParent(root);
    image.SetSource("anim2.vsk");
    image.SetRepeat(true);
    Tick(100, image);
    EXPECT_EQ(image.GetIndex(), 1);
    EXPECT_EQ(image.FrameCountdown(), 100 + 420);
    Tick(520, image);
    EXPECT_EQ(image.GetIndex(), 0);
    Tick(100, image);
    EXPECT_EQ(image.FrameCountdown(), 520);
    ParamMan = nullptr;
    // Without a variable store the expression fails, and adds nothing.
    Tick(520, image);
    Tick(100, image);
    EXPECT_EQ(image.GetIndex(), 1);
    EXPECT_EQ(image.FrameCountdown(), 100);
}

TEST_F(ImageComponents, EndOfPlayScrapsOrQueuesEveryUpdate) {
    TKavoImages& scrapped = NewImage("pic.vsk");
    scrapped.SetAutoScrap(true);
    TickGap = 60;
    EXPECT_FALSE(scrapped.Update());
    EXPECT_TRUE(scrapped.Update());  // 100 ms run out

    TKavoImages& resting = NewImage("pic.vsk");
    resting.SetOnPlayEnd("end");
    TickGap = 200;
    resting.Update();
    resting.Update();
    resting.Update();
    EXPECT_EQ(scene.EventsWithId(PR_ONPLAYEND).size(), 3u);
    EXPECT_FALSE(resting.GetPlaying());
    resting.SetPaused(true);
    resting.Update();
    EXPECT_EQ(scene.EventsWithId(PR_ONPLAYEND).size(), 3u);
}

TEST_F(ImageComponents, BrightnessKeepsTheKeyTransparent) {
    TKavoImages& image = NewImage("keyed.vsk");
    image.SetBrightness(-32);
    image.Draw();
    EXPECT_EQ(Pixel(0, 0), TPictureRoot::kBackground);  // the key pixel stays transparent
    EXPECT_EQ(Pixel(1, 0), 0x606060u);                  // 0x80 - 32 per channel
    TCustomDIBX* copy = image.GetImage();
    image.SetBrightness(0);
    root->surface.Clear(TPictureRoot::kBackground);
    image.Draw();
    EXPECT_EQ(Pixel(1, 0), 0x808080u);  // the cached surface again
    image.SetBrightness(-32);
    EXPECT_EQ(image.GetImage(), copy);  // the copy was kept
}

TEST_F(ImageComponents, OtherSourcesShowNothing) {
    TKavoImages& image = NewImage("pic.vsk");
    image.SetSource("photo.png");
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetHeight(), 0);
    EXPECT_EQ(image.GetIndex(), -1);
    image.Draw();
    EXPECT_EQ(Pixel(0, 0), TPictureRoot::kBackground);
    // Back to a layered image: the zoom that the size-0 step set does not keep the picture hidden.
    image.SetSource("pic.vsk");
    image.Update();
    EXPECT_EQ(image.GetWidth(), 4);
    image.Draw();
    EXPECT_EQ(Pixel(0, 0), Numbered(0, 0));
}

// A list that is cleared while its frame is shown takes the picture with it; the cache entry is gone
// (the sanitizer would report any later read of it).
TEST_F(ImageComponents, ClearedListIsNeverDrawnAgain) {
    TKavoImages& image = NewImage("pic.vsk", 3, 3);
    ASSERT_NE(image.GetImage(), image.OwnImage());
    image.StateList(0).Clear();
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_EQ(image.GetImage(), image.OwnImage());
    EXPECT_EQ(image.GetIndex(), -1);
    image.Draw();
    image.Invalidate();
    EXPECT_EQ(Pixel(3, 3), TPictureRoot::kBackground);
}

TEST_F(ImageComponents, EntryWithoutFramesLoadsNothing) {
    TKavoImages& images = NewImage("empty.vsk");
    EXPECT_EQ(images.GetCount(), 0);
    images.Draw();
    TKavoImage& image = CreateComponent<TKavoImage>(scene);
    image.SetParent(root);
    image.SetSource("empty.vsk");
    EXPECT_TRUE(image.GetImage()->IsEmpty());
    EXPECT_EQ(image.GetWidth(), 0);
    image.SetSource("pic.vsk");
    EXPECT_EQ(image.GetWidth(), 4);
    image.SetBrightness(255 - 0x10);
    image.Draw();
    // 16 less per channel, stopping at 0: 0x100010 becomes 0, 0x100020 becomes 0x000010.
    EXPECT_EQ(Pixel(0, 0), 0u);
    EXPECT_EQ(Pixel(1, 0), 0x000010u);
}

// A size set by hand sets the zoom to 0; neither the refit nor the mask test divides by it.
TEST_F(ImageComponents, ZeroZoomAndParentOfNoWidth) {
    TKavoImages& image = NewImage("masked.vsk");
    image.SetWidth(9);
    EXPECT_EQ(image.GetZoomX(), 0);
    image.SetNeedsRelayout(true);
    image.Update();
    EXPECT_EQ(image.GetWidth(), 9);  // kept, stretched
    image.SetCaptureMask(true);
    EXPECT_EQ(image.HitTest({8, 0}, 0xFFFFFFFFu), &image);  // 8 x 3 / 9 = column 2, mask 255
    EXPECT_EQ(image.HitTest({0, 0}, 0xFFFFFFFFu), nullptr);
    image.SetAngle(30);
    image.Draw();
    image.HitTest({4, 0}, 0xFFFFFFFFu);

    TKavoImages& parent = NewImage("pic.vsk");
    TKavoImages& child = NewImage("anim2.vsk");
    child.SetParent(&parent);
    child.SetPosZoomed(true);
    parent.SetWidth(0);
    parent.SetZoomX(256);
    child.FitWidthToImage();
    EXPECT_EQ(child.GetWidth(), 2);
}

TEST_F(ImageComponents, TiedToTheParentsPictureAsShown) {
    dir.Write("wide.vsk", File({Frame(800, 1, 100, [](int32_t, int32_t) { return 1u; })}));
    dir.Write("fifty.vsk", File({Frame(50, 1, 100, [](int32_t, int32_t) { return 2u; })}));
    TKavoImages& parent = NewImage("wide.vsk");
    parent.SetWidth(400);
    parent.SetZoomX(256);  // the child's zoom must equal the parent's
    TKavoImages& child = NewImage("fifty.vsk");
    child.SetParent(&parent);
    child.SetPosZoomed(true);
    child.SetLeft(101);
    child.FitWidthToImage();
    EXPECT_EQ(child.GetWidth(), 25);
    child.SetLeft(100);
    child.FitWidthToImage();
    EXPECT_EQ(child.GetWidth(), 25);
}

TEST_F(ImageComponents, FlipMirrorsThePivotOffset) {
    dir.Write("hundred.vsk", File({Frame(100, 1, 100, [](int32_t, int32_t) { return 3u; })}));
    TKavoImages& image = NewImage("hundred.vsk");
    image.SetOffsetX(10);
    image.SetFlipH(true);
    TPoint pivot, offset;
    image.GetPivotAndOffset(pivot, offset);
    EXPECT_EQ(offset.x, 89);
}

}  // namespace
}  // namespace kavo
