// The list box: items from text, the relayout, the border pieces and their alignment, the item under a
// point, keys, hover and selection events, the held scroll buttons on the clock, the thumb drag, and the
// drawing of rows, hover band, check marks and scroll bar; with the mended edges (an item past Count, keys
// on an empty list, a track without travel, files without frames, fonts without metrics).
#include "components/kavo_list_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text_encoding.h"
#include "tests/components/list_fixture.h"

namespace kavo {
namespace {

using test::CellPixel;
using test::CellStrip;

constexpr int32_t kCell = 4;  // scroll cells are 4 x 4
constexpr int32_t kRowHeight = 16;

class ListBox : public test::ListFixture {
protected:
    ListBox() {
        dir.Write("scroll.vsk", CellStrip(7, kCell, kCell));
        dir.Write("check.vsk", CellStrip(2, 3, 3));
        dir.Write("empty.vsk", test::WriteVesk({}));
    }

    // A list of items at (10, 10), rows shown at once, laid out.
    TKavoCustomListBox& Make(const std::string& text, int32_t rows) {
        TKavoCustomListBox& list = CreateComponent<TKavoCustomListBox>(scene);
        list.SetParent(panel);
        list.SetLeft(10);
        list.SetTop(10);
        list.SetAlpha(255);
        list.SetFontHeight(16);
        list.SetRowCount(rows);
        list.SetText(text);
        list.Update();
        return list;
    }
    // Ten items "0" .. "9" with a scroll bar.
    TKavoCustomListBox& MakeScrolled(int32_t rows = 3) {
        TKavoCustomListBox& list = Make("0\n1\n2\n3\n4\n5\n6\n7\n8\n9", rows);
        list.SetScrollSource("scroll.vsk");
        list.Update();
        return list;
    }
    std::vector<std::string> Items(TKavoCustomListBox& list) {
        std::vector<std::string> items;
        for (int i = 0; i < list.GetCount(); ++i)
            items.push_back(list.ItemText(i));
        return items;
    }
    // The scroll column's x and the down button's y of a list at (10, 10).
    int32_t ColumnX(TKavoCustomListBox& list) { return 10 + list.GetWidth() - kCell; }
    int32_t DownButtonY(TKavoCustomListBox& list) { return 10 + list.GetHeight() - kCell; }
};

TEST_F(ListBox, ItemsAreTrimmedOfControlsAndSplitIntoLines) {
    const std::string wide = platform::Utf8ToCp932("はい");
    struct Case {
        std::string text;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"\r\nA\r\nB\r\n", {"A", "B"}},
        {"", {}},
        {"\x01\x02\t", {}},
        {"A\rB\nC\r\n\r\nD", {"A", "B", "C", "", "D"}},
        {"\t A \x1F", {" A "}},
        {"\n" + wide + "\n", {wide}},
        // A lead byte before a control byte makes one character, which stays.
        {"A\x82\x01", {"A\x82\x01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        TKavoCustomListBox& list = Make("x\ny", 5);
        list.SetItemCheck(1, true);
        list.SetTopIndex(1);
        list.SetText(c.text);
        EXPECT_EQ(Items(list), c.items);
        EXPECT_EQ(list.GetCount(), static_cast<int32_t>(c.items.size()));
        EXPECT_FALSE(list.GetItemCheck(1)) << "new items start unchecked";
        EXPECT_EQ(list.GetTopIndex(), 0);
        EXPECT_TRUE(list.RelayoutPending());
    }
}

TEST_F(ListBox, ItemCheckPairAnswersOnlyForItems) {
    TKavoCustomListBox& list = Make("a\nb", 5);
    for (int item : {-1, 2, 1000}) {
        list.SetItemCheck(item, true);
        EXPECT_FALSE(list.GetItemCheck(item));
    }
    scene.Screen(0).dirty.clear();
    list.SetItemCheck(1, true);
    EXPECT_TRUE(list.GetItemCheck(1));
    EXPECT_FALSE(list.GetItemCheck(0));
    EXPECT_FALSE(scene.Screen(0).dirty.empty()) << "a change is redrawn";
    scene.Screen(0).dirty.clear();
    list.SetItemCheck(1, true);
    EXPECT_TRUE(scene.Screen(0).dirty.empty()) << "no change, nothing redrawn";
}

TEST_F(ListBox, RelayoutSizesTheControlToItsRows) {
    // Items 8, 16 and 24 pixels wide; margins 2 and 1, a line space of 2, a border line of 1.
    TKavoCustomListBox& list = Make("a\nbb\nccc", 5);
    list.SetMarginX(2);
    list.SetMarginY(1);
    list.SetLineSpace(2);
    list.SetBorderWidth(1);
    list.Update();
    EXPECT_EQ(list.GetWidth(), 24 + 2 + 4);
    EXPECT_EQ(list.GetHeight(), 3 * 16 + 2 * 2 + 2 + 2) << "three rows: no scroll bar";
    EXPECT_EQ(list.GetTopIndex(), 0);
    list.SetTopIndex(2);
    EXPECT_EQ(list.GetTopIndex(), 0) << "all rows shown: the top stays 0";

    list.SetScrollSource("scroll.vsk");
    list.SetCheckSource("check.vsk");
    list.SetRowCount(2);
    list.Update();
    EXPECT_EQ(list.GetWidth(), 24 + 2 + 4 + kCell + 3) << "scroll and check cells";
    EXPECT_EQ(list.GetHeight(), 2 * 16 + 2 + 2 + 2);
    list.SetTopIndex(5);
    EXPECT_EQ(list.GetTopIndex(), 1) << "at most Count - RowCount";
    list.SetTopIndex(-3);
    EXPECT_EQ(list.GetTopIndex(), 0);
}

TEST_F(ListBox, AFontWithoutMetricsLeavesTheSizeAndDrawsNothingOfTheRows) {
    TKavoCustomListBox& list = Make("a\nb", 5);
    const int32_t width = list.GetWidth(), height = list.GetHeight();
    fake.failMetrics = true;
    list.SetFontHeight(30);
    EXPECT_NO_THROW(list.Update());
    EXPECT_EQ(list.GetWidth(), width);
    EXPECT_EQ(list.GetHeight(), height);
    EXPECT_FALSE(list.RelayoutPending());
    list.SetText("x\ny");
    EXPECT_NO_THROW(list.Update());
    EXPECT_NO_THROW(Redraw());
}

TEST_F(ListBox, BorderBandsAlignTheirTiles) {
    // A 10-pixel image over a 25-pixel top band, between 5-pixel corners.
    dir.Write("corner.vsk", test::WriteVeskPicture(5, 2, [](int32_t, int32_t) { return 0x0000FFu; }));
    dir.Write("band.vsk", test::WriteVeskPicture(10, 2, [](int32_t x, int32_t) { return CellPixel(x); }));
    struct Case {
        uint8_t align;
        std::vector<int32_t> columns;
    };
    const Case cases[] = {
        {HA_LEFT, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4}},
        {HA_CENTER, {8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2}},
        {HA_RIGHT, {5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        TKavoCustomListBox& list = Make("a", 1);
        list.SetBorderSource(0, "corner.vsk");
        list.SetBorderSource(2, "corner.vsk");
        list.SetBorderSource(1, "band.vsk");
        list.SetBorderHAlign(1, c.align);
        list.Update();
        list.SetWidth(35);
        Redraw();
        std::vector<int32_t> columns;
        for (int32_t x = 15; x < 40; ++x)
            columns.push_back(static_cast<int32_t>(Pixel(x, 10) / 0x100000u) - 1);
        EXPECT_EQ(columns, c.columns);
        EXPECT_EQ(Pixel(14, 10), 0x0000FFu) << "the corner";
        list.Delete();
        scene.FreeScrapped();
    }
}

TEST_F(ListBox, BottomPiecesVanishWhileTheTopBorderDoesNotFit) {
    dir.Write("tall.vsk", test::WriteVeskPicture(4, 8, [](int32_t, int32_t) { return 1u; }));
    TKavoCustomListBox& list = Make("a", 1);
    list.SetBorderSource(1, "tall.vsk");
    list.SetBorderSource(7, "tall.vsk");
    EXPECT_EQ(list.GetTopBorder(), 8);
    EXPECT_FALSE(RectIsEmpty(list.GetPieceRect(7, {0, 0, 20, 30})));
    EXPECT_TRUE(RectIsEmpty(list.GetPieceRect(7, {0, 0, 20, 7})));
    EXPECT_EQ(list.GetPieceRect(1, {0, 0, 20, 30}), (TRect{0, 0, 20, 8}));
}

TEST_F(ListBox, ItemAtAnswersOnlyItems) {
    // Rows 16 high at y 10, 26, 42; the Height set by hand runs far below the last item.
    TKavoCustomListBox& list = Make("a\nb\nc", 5);
    list.SetHeight(100);
    struct Case {
        TPoint point;
        int32_t item;
    };
    const Case cases[] = {
        {{12, 10}, 0},  {{12, 25}, 0},  {{12, 26}, 1}, {{12, 57}, 2},
        {{12, 58}, -1}, {{12, 90}, -1}, {{9, 12}, -1}, {{12, 9}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.ItemAt(c.point), c.item) << c.point.x << "," << c.point.y;
    TKavoCustomListBox& scrolled = MakeScrolled();
    scrolled.SetTopIndex(7);
    EXPECT_EQ(scrolled.ItemAt({12, 12}), 7);
    EXPECT_EQ(scrolled.ItemAt({ColumnX(scrolled), 12}), -1) << "the scroll column holds no item";

    // Nothing past the items is ever hovered: not after fewer items are set, not when asked for.
    list.SetHovered(2);
    list.SetText("x\ny");
    EXPECT_EQ(list.GetHovered(), -1);
    list.SetHovered(1);
    list.SetText("p\nq\nr");
    EXPECT_EQ(list.GetHovered(), 1) << "an item that still exists stays hovered";
    list.SetHovered(3);
    EXPECT_EQ(list.GetHovered(), -1);
}

TEST_F(ListBox, KeysMoveTheHoverAndKeepItShown) {
    struct Case {
        int32_t count, hovered, top;
        uint8_t key;
        int32_t expectHovered, expectTop;
    };
    const Case cases[] = {
        {10, -1, 0, 40, 0, 0},  // down with nothing hovered: the first item
        {10, -1, 0, 38, 9, 7},  // up with nothing hovered: the last, scrolled into view
        {10, 2, 0, 40, 3, 1},   // down below the shown rows scrolls by one
        {10, 9, 7, 40, 9, 7},   // down on the last item: nothing
        {10, 0, 0, 38, 0, 0},   // up on the first: nothing
        {10, 1, 0, 34, 4, 2},   // page down: the hovered item is the last shown row
        {10, 8, 7, 33, 5, 5},   // page up
        {10, 1, 0, 33, 0, 0},   // page up stops at 0
        {10, -1, 0, 33, 9, 7},  // page up with nothing hovered
        {0, -1, 0, 40, -1, 0},  // an empty list: no item to move to
        {0, -1, 0, 38, -1, 0}, {0, -1, 0, 33, -1, 0}, {0, -1, 0, 34, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " hovered " << c.hovered << " key "
                                        << static_cast<int>(c.key));
        std::string text;
        for (int i = 0; i < c.count; ++i)
            text += std::to_string(i) + "\n";
        TKavoCustomListBox& list = Make(text, 3);
        list.SetOnMapIn("in");
        list.SetHovered(c.hovered);
        list.SetTopIndex(c.top);
        scene.events.clear();
        scene.keyRepeat = {c.key};
        list.DoKeyRepeat();
        EXPECT_EQ(list.GetHovered(), c.expectHovered);
        EXPECT_EQ(list.GetTopIndex(), c.expectTop);
        EXPECT_EQ(scene.EventsWithId(PR_ONMAPIN).size(), c.expectHovered != c.hovered ? 1u : 0u);
    }
}

TEST_F(ListBox, HoverQueuesMapEventsOnceAtATime) {
    TKavoCustomListBox& list = Make("a\nb\nc\nd", 5);
    list.SetOnMapIn("in");
    list.SetOnMapOut("out");
    list.SetIndex(3);
    list.SetHovered(2);
    EXPECT_EQ(list.GetIndex(), -1) << "a new hover forgets the selection";
    list.SetHovered(3);
    ASSERT_EQ(scene.EventsWithId(PR_ONMAPIN).size(), 1u) << "the second waits for the first to leave";
    EXPECT_EQ(scene.EventsWithId(PR_ONMAPIN)[0].args, (std::vector<std::string>{"c", "2"}));
    scene.events.clear();
    list.SetHovered(2);
    list.SetHovered(3);
    EXPECT_TRUE(scene.EventsWithId(PR_ONMAPOUT).empty()) << "moving between items does not leave";
    scene.events.clear();
    list.SetHovered(-1);
    ASSERT_EQ(scene.EventsWithId(PR_ONMAPOUT).size(), 1u);
    EXPECT_EQ(scene.EventsWithId(PR_ONMAPOUT)[0].args, (std::vector<std::string>{"d", "3"}));
}

TEST_F(ListBox, PressMoveAndReleaseSelectTheItemUnderThePointer) {
    TKavoCustomListBox& list = Make("a\nb\nc", 5);
    list.SetOnSelect("select");
    list.SetOnLBtnDown("down");
    MouseAt(12, 12);
    list.DoMouseMove();
    list.DoLBtnDown();
    EXPECT_EQ(list.GetPressState(), TKavoCustomListBox::kPressRows);
    EXPECT_TRUE(scene.Screen(0).captured[0]) << "the press is taken";
    EXPECT_TRUE(scene.EventsWithId(PR_ONLBTNDOWN).empty());
    MouseAt(12, 30);
    list.DoMouseMove();
    list.DoLBtnUp();
    EXPECT_EQ(list.GetIndex(), 1);
    EXPECT_EQ(store.SelStr(), "b");
    EXPECT_EQ(store.SelIndex(), 1);
    ASSERT_EQ(scene.EventsWithId(PR_ONSELECT).size(), 1u);
    EXPECT_EQ(scene.EventsWithId(PR_ONSELECT)[0].args, (std::vector<std::string>{"b", "1"}));
    EXPECT_EQ(list.GetPressState(), TKavoCustomListBox::kPressNone);

    // Released below the items: nothing is selected.
    list.SetHeight(120);
    store.SetSelIndex(-5);
    list.DoLBtnDown();
    MouseAt(12, 100);
    list.DoMouseMove();
    list.DoLBtnUp();
    EXPECT_EQ(store.SelIndex(), -5);

    // Paused: the press is left to the base handling and hover tracking stops.
    list.SetPaused(true);
    MouseAt(12, 12);
    list.DoMouseMove();
    list.DoLBtnDown();
    EXPECT_EQ(list.GetHovered(), -1);
    EXPECT_EQ(list.GetPressState(), TKavoCustomListBox::kPressNone);
}

TEST_F(ListBox, HeldScrollButtonStepsAtOnceAfter300AndEvery50) {
    // The clock wraps during the hold: its differences do not.
    GlobalClock = 0xFFFFFF00u;
    TKavoCustomListBox& list = MakeScrolled();
    MouseAt(ColumnX(list), DownButtonY(list));
    list.DoLBtnDown();
    EXPECT_EQ(list.GetPressState(), TKavoCustomListBox::kPressDown);
    EXPECT_EQ(list.GetTopIndex(), 1) << "one step at the press";
    struct Step {
        uint32_t ms;
        bool onButton;
        int32_t top;
    };
    const Step steps[] = {{150, true, 1}, {149, true, 1}, {1, true, 2},  {49, true, 2}, {1, true, 3},
                          {50, false, 3}, {50, false, 3}, {50, true, 4}, {50, true, 5}, {50, true, 6},
                          {50, true, 7},  {50, true, 7},  {500, true, 7}};
    for (const Step& s : steps) {
        Advance(s.ms);
        MouseAt(s.onButton ? ColumnX(list) : 0, DownButtonY(list));
        list.DoMouseHold();
        EXPECT_EQ(list.GetTopIndex(), s.top) << "at " << GlobalClock.load();
    }
    list.DoLBtnUp();
    MouseAt(ColumnX(list), 10);
    list.DoLBtnDown();
    EXPECT_EQ(list.GetTopIndex(), 6) << "the up button";
    list.DoLBtnUp();
}

TEST_F(ListBox, TrackPagesByRowCount) {
    TKavoCustomListBox& list = MakeScrolled();
    // The thumb sits at the track's top; below it, the track pages down.
    MouseAt(ColumnX(list), DownButtonY(list) - 1);
    list.DoLBtnDown();
    EXPECT_EQ(list.GetPressState(), TKavoCustomListBox::kPressTrackBelow);
    EXPECT_EQ(list.GetTopIndex(), 3);
    Advance(300);
    list.DoMouseHold();
    EXPECT_EQ(list.GetTopIndex(), 6);
    Advance(50);
    list.DoMouseHold();
    EXPECT_EQ(list.GetTopIndex(), 7) << "at most Count - RowCount";
    list.DoLBtnUp();
}

TEST_F(ListBox, ThumbDragClampsAndATrackWithoutTravelKeepsTheTop) {
    TKavoCustomListBox& list = MakeScrolled();
    const int32_t thumbTop = list.GetThumbTop();
    MouseAt(ColumnX(list), thumbTop + 1);
    list.DoLBtnDown();
    ASSERT_EQ(list.GetPressState(), TKavoCustomListBox::kPressThumb);
    MouseAt(ColumnX(list), 1000);
    list.DoMouseMove();
    EXPECT_EQ(list.GetTopIndex(), 7);
    MouseAt(ColumnX(list), -1000);
    list.DoMouseMove();
    EXPECT_EQ(list.GetTopIndex(), 0);
    list.DoLBtnUp();

    // A height that leaves the thumb no travel: the top index stays where it is.
    list.SetHeight(3 * kCell);
    list.SetTopIndex(4);
    MouseAt(ColumnX(list), list.GetThumbTop());
    list.DoLBtnDown();
    ASSERT_EQ(list.GetPressState(), TKavoCustomListBox::kPressThumb);
    MouseAt(ColumnX(list), 1000);
    list.DoMouseMove();
    EXPECT_EQ(list.GetTopIndex(), 4);
}

TEST_F(ListBox, DrawsRowsHoverBandChecksAndScrollCells) {
    TKavoCustomListBox& list = MakeScrolled();
    list.SetCheckSource("check.vsk");
    list.SetFontColor(0x00FF00);
    list.Update();
    list.SetItemCheck(0, true);
    list.SetItemCheck(1, true);
    list.SetHovered(1);
    Redraw();
    // Row 0 at y 10: the check mark (3 x 3) centred in the row, the text after it.
    EXPECT_EQ(Pixel(10, 10 + 6), CellPixel(0, 0)) << "the mark";
    EXPECT_EQ(Pixel(10, 26 + 6), CellPixel(1, 0)) << "the hovered item's mark";
    EXPECT_EQ(Pixel(10 + 3 + 1, 10 + 3), Ink(0x00FF00)) << "the first character's box";
    EXPECT_EQ(Pixel(10, 42 + 6), 0u) << "item 2 is not checked";
    const int32_t x = ColumnX(list);
    EXPECT_EQ(Pixel(x, 10), CellPixel(0)) << "up button";
    EXPECT_EQ(Pixel(x, 10 + kCell), CellPixel(6)) << "thumb at the track's top";
    EXPECT_EQ(Pixel(x, 10 + 2 * kCell), CellPixel(4)) << "track";
    EXPECT_EQ(Pixel(x, DownButtonY(list)), CellPixel(2)) << "down button";

    // Pressed on the down button: its pressed cell while the pointer stays on it.
    MouseAt(x, DownButtonY(list));
    list.DoLBtnDown();
    Redraw();
    EXPECT_EQ(Pixel(x, DownButtonY(list)), CellPixel(3));
    list.DoLBtnUp();

    // A hover band in the base list box needs a hover colour, which only the menu has.
    EXPECT_EQ(list.GetHoverColor(), -1);
}

TEST_F(ListBox, CellFilesWithoutFramesOrMissingKeepOrDropTheImage) {
    TKavoCustomListBox& list = MakeScrolled();
    list.SetScrollSource("missing.vsk");
    list.Update();
    EXPECT_EQ(list.GetScrollSource(), "missing.vsk");
    Redraw();
    EXPECT_EQ(Pixel(ColumnX(list), 10), CellPixel(0)) << "a missing file keeps the strip";
    list.SetScrollSource("empty.vsk");
    list.Update();
    Redraw();
    EXPECT_EQ(Pixel(ColumnX(list) + kCell - 1, 10), 0u) << "a file without frames is no strip";
    MouseAt(ColumnX(list) + kCell - 1, DownButtonY(list));
    list.DoLBtnDown();
    EXPECT_EQ(list.GetPressState(), TKavoCustomListBox::kPressRows) << "no scroll bar to hit";
    list.DoLBtnUp();
    list.SetCheckSource("empty.vsk");
    list.SetItemCheck(0, true);
    EXPECT_NO_THROW(Redraw());
}

TEST_F(ListBox, PausingHandsTheFocusOn) {
    TKavoCustomListBox& list = Make("a", 1);
    scene.SetFocusedControl(&list);
    list.SetPaused(true);
    EXPECT_EQ(scene.GetFocusedControl(), nullptr);
    EXPECT_TRUE(scene.focusSearchPending);
    scene.focusSearchPending = false;
    list.SetPaused(false);
    EXPECT_TRUE(scene.focusSearchPending) << "nothing has the focus: a search";
}

}  // namespace
}  // namespace kavo
