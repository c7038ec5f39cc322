// The map image and its area file: reading (damaged files give no areas), hover by pointer and keys with
// the area events, the hover picture shown only inside the hovered shape and cut out of the Source, the
// selection variables and events, closing, the masks shared through the image cache, and the right-click
// list left on every way out.
#include "components/kavo_map_image.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "files/error.h"
#include "files/stream.h"
#include "script/param_store.h"
#include "tests/components/picture_scene.h"
#include "tests/support/map_area_writer.h"

namespace kavo {
namespace {

using test::EllipseArea;
using test::MapAreaSpec;
using test::PictureFile;
using test::PictureFrame;
using test::PolygonArea;
using test::RectangleArea;
using test::TPictureRoot;
using test::WriteMapAreas;

// Two colours that differ, so one pixel tells which of the two pictures is showing at that place.
constexpr uint32_t kSource = 0xC00000, kHover = 0x00C000;

// Parses areas from bytes in memory. Stream errors pass straight through, which the damaged-file
// tests rely on.
std::vector<TMapArea> Read(const std::string& bytes) {
    TMemoryStream stream(bytes);
    return ReadMapAreas(stream);
}

// Counts the points a region contains by asking for each one from -5 to 59 both ways. The start
// below zero catches a shape that spills past its left or top edge; anything beyond 59 would go
// uncounted, so use it for small shapes only.
int PixelsOf(const TRegion& region) {
    int n = 0;
    for (int32_t y = -5; y < 60; ++y)
        for (int32_t x = -5; x < 60; ++x)
            n += region.Contains(x, y);
    return n;
}

TEST(MapAreas, ShapesAreReadInFileOrder) {
    const std::vector<TMapArea> areas =
        Read(WriteMapAreas({RectangleArea("box", 10, 10, 19, 19), EllipseArea("\x8A\x47", 0, 0, 5, 3),
                            PolygonArea("tri", {{0, 0}, {6, 0}, {0, 6}}), RectangleArea("", 3, 3, 2, 2)}));
    ASSERT_EQ(areas.size(), 4u);
    EXPECT_EQ(areas[0].name, "box");
    EXPECT_EQ(PixelsOf(areas[0].region), 100) << "inclusive edges: 10..19 both ways";
    EXPECT_EQ(areas[1].name, "\x8A\x47");
    // The file stores the last pixel on each side, while the bounds end one past it: right 5 and
    // bottom 3 become 6 and 4.
    EXPECT_EQ(areas[1].region.Bounds(), (TRect{0, 0, 6, 4}));
    // Fixes the rule for pixels on the slanted edge: rows of 5, 4, 3, 2 and 1 make 15, while half
    // of the 6 x 6 square would be 18.
    EXPECT_EQ(PixelsOf(areas[2].region), 15);
    // Right 2 lies before left 3. Such an area is empty but keeps its place in the list, so the
    // indexes of the areas after it don't shift.
    EXPECT_TRUE(areas[3].region.IsEmpty());
    // The largest coordinates: one past them is summed in 64 bits.
    const std::vector<TMapArea> edge =
        Read(WriteMapAreas({RectangleArea("all", 0, 0, INT32_MAX, INT32_MAX)}));
    EXPECT_TRUE(edge[0].region.Contains(INT32_MAX, INT32_MAX));
}

TEST(MapAreas, DamagedFilesRaise) {
    const std::string whole =
        WriteMapAreas({RectangleArea("a", 1, 2, 3, 4), PolygonArea("b", {{0, 0}, {4, 0}, {0, 4}})});
    // Tries each proper prefix, the empty file included, so the cut falls inside every field once.
    // The full length is left out because that file is whole.
    for (size_t cut = 0; cut < whole.size(); ++cut)
        EXPECT_THROW(Read(whole.substr(0, cut)), EStreamError) << cut;
    MapAreaSpec longName = RectangleArea("a", 0, 0, 1, 1);
    // Only the stored length is changed; the name that follows stays one character long. The
    // reader has to notice that the data runs out rather than rely on the claimed size.
    longName.storedNameLength = 1 << 30;
    MapAreaSpec manyPoints = PolygonArea("p", {{0, 0}, {1, 0}, {0, 1}});
    manyPoints.storedPointCount = 1 << 29;
    // The same mismatch in three places: the area count (268,435,456 claimed, one present), a name
    // length and a point count.
    for (const std::string& bytes : {WriteMapAreas({RectangleArea("a", 0, 0, 1, 1)}, 1 << 28),
                                     WriteMapAreas({longName}), WriteMapAreas({manyPoints})})
        EXPECT_THROW(Read(bytes), EStreamError);
    EXPECT_TRUE(Read(WriteMapAreas({}, -5)).empty()) << "a negative count reads as none";
}

class MapImageTest : public test::PictureSceneTest {
protected:
    MapImageTest() : PictureSceneTest(60, 40) {
        // The selection goes through this global, so it must point at the fixture's own store
        // before a map selects or closes.
        ParamMan = &store;
        dir.Write("src.vsk",
                  PictureFile({PictureFrame(40, 30, 100, [](int32_t, int32_t) { return kSource; })}));
        dir.Write("hov.vsk",
                  PictureFile({PictureFrame(40, 30, 100, [](int32_t, int32_t) { return kHover; })}));
        // The order gives the indexes used throughout: 0 "moon", 1 "box", 2 "under". "under"
        // (26..30 by 6..10) lies wholly within "box" (25..34 by 5..14), so a point in it is always
        // a point in both.
        dir.Write("areas.dat",
                  WriteMapAreas({EllipseArea("moon", 0, 0, 19, 19), RectangleArea("box", 25, 5, 34, 14),
                                 RectangleArea("under", 26, 6, 30, 10)}));
        dir.Write("broken.dat", WriteMapAreas({RectangleArea("a", 0, 0, 9, 9)}, 2));
    }
    // The store dies with the fixture, so the global must not keep pointing at it.
    ~MapImageTest() override { ParamMan = nullptr; }
    // The map sits at (5, 5), so its own point (x, y) is at (5 + x, 5 + y) on the scene; the tests
    // write their coordinates as such sums. At 40 x 30 it fits inside the 60 x 40 scene.
    TKavoMapImage& NewMap(const char* areas = "areas.dat") {
        TKavoMapImage& map = CreateComponent<TKavoMapImage>(scene);
        map.SetParent(root);
        map.SetAlpha(255);
        map.SetSource("src.vsk");
        map.SetHoverSource("hov.vsk");
        map.SetMapSource(areas);
        map.SetLeft(5);
        map.SetTop(5);
        map.SetOnMapIn("in.ksb");
        map.SetOnMapOut("out.ksb");
        map.SetOnSelect("select.ksb");
        return map;
    }
    // Replaces both key lists before the call, so no key lingers from an earlier step. The tests
    // pass arrows as repeated keys, and Enter, Space and Escape as clicked ones.
    void Keys(TKavoMapImage& map, std::vector<uint8_t> repeated, std::vector<uint8_t> clicked = {}) {
        scene.keyRepeat = std::move(repeated);
        scene.keyDown = std::move(clicked);
        map.DoKeyRepeat();
    }
    // Gathers the arguments of every event with this id in queue order, so one comparison checks
    // their number, order and content.
    std::vector<std::vector<std::string>> Args(uint8_t id) const {
        std::vector<std::vector<std::string>> all;
        for (const auto& event : scene.EventsWithId(id))
            all.push_back(event.args);
        return all;
    }

    TParamCollection store;
};

TEST_F(MapImageTest, SizeFromTheSourceAndAreasFromTheFile) {
    TKavoMapImage& map = NewMap();
    EXPECT_EQ(map.GetCompoType(), LT_MAPIMG);
    EXPECT_EQ(map.GetWidth(), 40);
    EXPECT_EQ(map.GetHeight(), 30);
    EXPECT_EQ(map.Areas().size(), 3u);
    map.SetMapSource("broken.dat");
    EXPECT_TRUE(map.Areas().empty()) << "a file claiming more than it holds gives no areas";
    map.SetMapSource("missing.dat");
    EXPECT_TRUE(map.Areas().empty());
    map.SetSource("missing.vsk");
    EXPECT_EQ(map.GetWidth(), 8) << "the cache's stand-in";
}

TEST_F(MapImageTest, ThePointerHoversTheFirstAreaUnderIt) {
    TKavoMapImage& map = NewMap();
    scene.Screen(0).mouse = {5 + 28, 5 + 8};  // in "box" and in "under": the earlier wins
    map.DoMouseMove();
    EXPECT_EQ(map.HoveredArea(), 1);
    scene.Screen(0).mouse = {5 + 10, 5 + 10};
    map.DoMouseMove();
    EXPECT_EQ(map.HoveredArea(), 0);
    // The ellipse covers 20 pixels, with centre 10 and radius 10. The middle of pixel (1, 1) is
    // 8.5 away on both axes, and 8.5² + 8.5² = 144.5 exceeds 100.
    scene.Screen(0).mouse = {5 + 1, 5 + 1};  // the ellipse's corner is not in it
    map.DoMouseMove();
    EXPECT_EQ(map.HoveredArea(), -1);
    // Going from "box" to "moon" gives an out for the one and an in for the other; going from
    // "moon" to no area gives just an out. The arguments are the area's name and its index as
    // text.
    EXPECT_EQ(Args(PR_ONMAPIN), (std::vector<std::vector<std::string>>{{"box", "1"}, {"moon", "0"}}));
    EXPECT_EQ(Args(PR_ONMAPOUT), (std::vector<std::vector<std::string>>{{"box", "1"}, {"moon", "0"}}));
    // A click outside every area selects nothing but is still a click.
    map.SetOnLBtnDown("down.ksb");
    map.DoLBtnDown();
    EXPECT_TRUE(scene.EventsWithId(PR_ONSELECT).empty());
    EXPECT_EQ(scene.EventsWithId(PR_ONLBTNDOWN).size(), 1u);
}

TEST_F(MapImageTest, ArrowKeysMoveTheHoverAndWrap) {
    TKavoMapImage& map = NewMap();
    Keys(map, {38});
    EXPECT_EQ(map.HoveredArea(), 2) << "Up with none hovered: the last";
    Keys(map, {40});
    EXPECT_EQ(map.HoveredArea(), 0) << "Down on the last wraps";
    Keys(map, {39});
    EXPECT_EQ(map.HoveredArea(), 1);
    // Left twice from 1: first to 0, then round to the last, 2.
    Keys(map, {37});
    Keys(map, {37});
    EXPECT_EQ(map.HoveredArea(), 2);
    // Without areas the arrows do nothing.
    map.SetMapSource("missing.dat");
    for (uint8_t key : {37, 38, 39, 40}) {
        Keys(map, {key});
        EXPECT_EQ(map.HoveredArea(), -1);
    }
    Keys(map, {}, {13});
    EXPECT_TRUE(scene.EventsWithId(PR_ONSELECT).empty());
}

TEST_F(MapImageTest, TheHoverPictureShowsOnlyInsideTheArea) {
    TKavoMapImage& map = NewMap();
    Redraw();
    EXPECT_EQ(Pixel(5 + 10, 5 + 10), kSource);
    Keys(map, {40});
    ASSERT_EQ(map.HoveredArea(), 0);
    Redraw();
    EXPECT_EQ(Pixel(5 + 10, 5 + 10), kHover) << "inside the ellipse";
    EXPECT_EQ(Pixel(5 + 0, 5 + 10), kHover) << "its left end";
    EXPECT_EQ(Pixel(5 + 1, 5 + 1), kSource) << "the box's corner is outside it";
    EXPECT_EQ(Pixel(5 + 30, 5 + 10), kSource);
    EXPECT_FALSE(scene.Screen(0).dirty.empty());
    // Moves from "moon" to "box". The hole cut for the ellipse must be filled before the new one
    // is made, or (10, 10) would go on showing the hover picture.
    Keys(map, {40});
    Redraw();
    EXPECT_EQ(Pixel(5 + 10, 5 + 10), kSource) << "the loaded mask comes back";
    EXPECT_EQ(Pixel(5 + 30, 5 + 10), kHover);
    // "box" ends at 34 inclusive, so 35 is the first column outside it.
    EXPECT_EQ(Pixel(5 + 35, 5 + 10), kSource);
}

TEST_F(MapImageTest, SelectionSetsTheVariablesAndClosesWithAutoScrap) {
    TKavoMapImage& map = NewMap();
    map.SetAutoScrap(true);
    // The first Down goes from none to 0 and the second to 1, so Enter selects "box".
    Keys(map, {40});
    Keys(map, {40});
    Keys(map, {}, {13});
    EXPECT_EQ(store.SelStr(), "box");
    EXPECT_EQ(store.SelIndex(), 1);
    EXPECT_EQ(Args(PR_ONSELECT), (std::vector<std::vector<std::string>>{{"box", "1"}}));
    EXPECT_TRUE(map.IsClosing());
    Keys(map, {}, {32});
    map.DoLBtnDown();
    EXPECT_EQ(scene.EventsWithId(PR_ONSELECT).size(), 1u) << "nothing more while closing";
    // Closing takes two steps: this update only moves the state on, and the next one returns true.
    EXPECT_FALSE(map.Update());
    EXPECT_EQ(map.CloseState(), TKavoMapImage::kDestroyNext);
    EXPECT_TRUE(map.Update()) << "destroyed two updates after the selection";
}

TEST_F(MapImageTest, RightClickAndEscapeCloseWithoutASelection) {
    TKavoMapImage& map = NewMap();
    // A value other than -1, so the reset done by closing can be seen.
    store.SetSelIndex(4);
    map.SetIgnoreMouse(IM_RCLICK);
    EXPECT_FALSE(map.RightClickClose());
    map.SetIgnoreMouse(IM_NONE);
    EXPECT_TRUE(map.RightClickClose());
    EXPECT_EQ(store.SelIndex(), -1);
    EXPECT_EQ(store.SelStr(), "");
    EXPECT_FALSE(map.RightClickClose()) << "already closing";

    // The first map is already closing and refuses more, so Escape needs a fresh one.
    TKavoMapImage& other = NewMap();
    store.SetSelIndex(4);
    Keys(other, {}, {27});
    EXPECT_EQ(other.CloseState(), TKavoMapImage::kOpen) << "Escape closes only with RClickScrap";
    other.SetRClickScrap(true);
    Keys(other, {}, {27});
    EXPECT_EQ(other.CloseState(), TKavoMapImage::kCloseNext);
    EXPECT_FALSE(other.IsClosing()) << "closing follows at the next update";
    // The selection is cleared on the key itself, before the update that starts the closing.
    EXPECT_EQ(store.SelIndex(), -1);
}

// A second map of the same file saves the masks as the cache loaded them, even while the first one has an
// area cut out: after both are gone the cached mask is whole again for any other holder.
TEST_F(MapImageTest, SharedMasksGoBackAsLoaded) {
    // The test holds the picture itself, so the mask reference stays valid after both maps have
    // let go of it.
    TVeskItem& held = cache.Acquire(this, "src.vsk", true, false);
    TCustomDIBX& mask = *held.GetFrame(0)->Mask;
    TKavoMapImage& first = NewMap();
    Keys(first, {40});
    Redraw();
    EXPECT_EQ(mask.GetPixel(10, 10), 0u) << "the hovered ellipse is cut out of the shared mask";
    // Created while the ellipse is still cut out. If it saved the mask as it stands now, it would
    // put the hole back when it lets go.
    TKavoMapImage& second = NewMap();
    Redraw();
    first.SetSource("hov.vsk");
    EXPECT_EQ(mask.GetPixel(10, 10), 255u);
    second.SetSource("");
    EXPECT_EQ(mask.GetPixel(10, 10), 255u);
    held.Release(this);
}

// The right-click list refers to maps by address: a map leaves it however it is destroyed.
TEST(MapImageList, TheRightClickListLosesEveryDestroyedMap) {
    TickGap = 16;
    auto scene = std::make_unique<TKavoBaseList>();
    scene->SetWidth(64);
    scene->SetHeight(48);
    TKavoList& list = scene->RightClickList();
    // Each call creates a map in the scene's current base; the cases below differ only in how that
    // map is destroyed.
    auto make = [&] {
        auto& map = CreateComponent<TKavoMapImage>(*scene);
        map.SetParent(scene->ActiveBase());
        return &map;
    };
    make()->Delete();
    scene->Update();
    EXPECT_EQ(list.Count(), 0) << "deleted";
    TKavoMapImage* closing = make();
    closing->SetRClickScrap(true);
    // Closing needs two updates here too, so the map is still listed after the first and gone
    // after the second.
    closing->RightClickClose();
    scene->Update();
    EXPECT_EQ(list.Count(), 1);
    scene->Update();
    EXPECT_EQ(list.Count(), 0) << "freed by its own update";
    make();
    // Setting the same parent a second time must leave no extra entry behind after the reset.
    make()->SetParent(scene->ActiveBase());
    scene->Reset();
    EXPECT_EQ(list.Count(), 0) << "reset";
    make();
    // Leaves a map closing from a right click when the scene is destroyed. The list goes with the
    // scene, so there is no count to check: the destruction just has to finish without reaching a
    // freed map.
    scene->Base(0)->RightPressPending = true;
    scene->ProcessInput();
    scene.reset();
}

}  // namespace
}  // namespace kavo
