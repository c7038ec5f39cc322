// The menu: the roll open and closed on the clock (long delays, a wrapping clock), its events, the play
// state requests, the selection that scraps the menu once its closing events are handled, Escape and the
// right click, and the scene's right-click list, which the menu joins and leaves in every destruction.
#include "components/kavo_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "tests/components/list_fixture.h"

namespace kavo {
namespace {

class Menu : public test::ListFixture {
protected:
    // Five rows of 16 and margins of 10: a full height of 100.
    TKavoMenu& Make(int32_t delay, bool handleKey = true) {
        // 5 x 16 + 2 x 10 = 100, so while rolling open the height in pixels equals the percentage
        // of the delay that has passed. Changing the font height, rows or margin changes the
        // heights expected in the tests.
        TKavoMenu& menu = CreateComponent<TKavoMenu>(scene);
        menu.SetParent(panel);
        menu.SetLeft(10);
        menu.SetTop(10);
        menu.SetAlpha(255);
        menu.SetFontHeight(16);
        menu.SetRowCount(5);
        menu.SetMarginY(10);
        menu.SetColor(0x0000FF);
        menu.SetFontColor(0x00FF00);
        menu.SetDelay(delay);
        menu.SetHandleKey(handleKey);
        menu.SetText("a\nb\nc\nd\ne");
        menu.SetOnOpening("opening");
        menu.SetOnOpened("opened");
        menu.SetOnClosing("closing");
        menu.SetOnClosed("closed");
        menu.SetOnSelect("select");
        return menu;
    }
    // The ids of the menu events queued, in order.
    std::vector<uint8_t> Queued() const {
        std::vector<uint8_t> ids;
        for (const test::TFakeEvent& e : scene.events)
            ids.push_back(e.eventId);
        return ids;
    }
    // Opens it (rolling) to its full height.
    void OpenFully(TKavoMenu& menu) {
        menu.SetPlayState(LP_PLAYFADE);
        for (int i = 0; i < 3; ++i) {
            Advance(16);
            menu.Update();
        }
        Advance(static_cast<uint32_t>(menu.GetDelay()));
        menu.Update();
        ASSERT_EQ(menu.MenuState(), TKavoMenu::kIdle);
    }
};

TEST_F(Menu, RollsOpenAndClosedWithTheClockDrawingOnlyItsFrameMeanwhile) {
    TKavoMenu& menu = Make(1000);
    // Takes the focus away first, so the check below can only pass if the menu claimed it.
    scene.SetFocusedControl(nullptr);
    menu.SetPlayState(LP_PLAYFADE);
    EXPECT_EQ(scene.GetFocusedControl(), &menu) << "the menu takes the keys";
    menu.Update();
    EXPECT_EQ(menu.FullHeight(), 100);
    EXPECT_EQ(menu.GetHeight(), 0);
    EXPECT_EQ(menu.GetOrigHeight(), 100);
    EXPECT_EQ(Queued(), (std::vector<uint8_t>{PR_ONOPENING}));
    // The roll is timed from this second update, not from the first: 500 ms later the height is
    // 100 x 500 / 1000 = 50, where counting these 16 ms as well would give 51.
    Advance(16);
    menu.Update();
    Advance(500);
    menu.Update();
    EXPECT_EQ(menu.GetHeight(), 50);
    Redraw();
    EXPECT_EQ(Pixel(12, 30), Native(0x0000FF)) << "the background";
    // The first row starts at 20, the top of 10 plus the margin of 10, so this point would hit its
    // text if rows were drawn.
    EXPECT_EQ(Pixel(11, 21), Native(0x0000FF)) << "no rows while rolling";
    Advance(499);
    menu.Update();
    // 100 x 999 / 1000 is 99.9, rounded down; full height comes only with the last millisecond.
    EXPECT_EQ(menu.GetHeight(), 99);
    Advance(1);
    menu.Update();
    EXPECT_EQ(menu.GetHeight(), 100);
    EXPECT_EQ(menu.MenuState(), TKavoMenu::kIdle);
    EXPECT_EQ(Queued(), (std::vector<uint8_t>{PR_ONOPENING, PR_ONOPENED}));
    Redraw();
    EXPECT_EQ(Pixel(11, 21), Ink(0x00FF00)) << "the first row, once open";

    scene.events.clear();
    scene.focusSearchPending = false;
    menu.SetPlayState(LP_STOPFADE);
    EXPECT_TRUE(scene.focusSearchPending) << "the menu gives up the keys";
    EXPECT_FALSE(menu.Update());
    EXPECT_TRUE(menu.IsClosing());
    // Closing is timed from its first update, without the extra one that opening needs: after 250
    // of 1000 ms the height is 100 - 25 = 75.
    Advance(250);
    EXPECT_FALSE(menu.Update());
    EXPECT_EQ(menu.GetHeight(), 75);
    Advance(750);
    EXPECT_FALSE(menu.Update());
    EXPECT_EQ(Queued(), (std::vector<uint8_t>{PR_ONCLOSING, PR_ONCLOSED}));
    // The menu must outlive its queued events, so the end of the roll alone does not free it.
    EXPECT_FALSE(menu.Update()) << "its closing events still wait";
    scene.events.clear();
    EXPECT_TRUE(menu.Update()) << "then it asks to be freed";
}

TEST_F(Menu, WithoutDelayItIsFullyOpenOnTheThirdUpdate) {
    TKavoMenu& menu = Make(0);
    // The clock is not advanced in this test, so the steps are counted in updates alone: the first
    // queues the opening event, the second still shows nothing, the third finishes.
    menu.SetPlayState(LP_PLAYFADE);
    menu.Update();
    menu.Update();
    EXPECT_EQ(menu.GetHeight(), 0);
    menu.Update();
    EXPECT_EQ(menu.GetHeight(), 100);
    EXPECT_EQ(Queued(), (std::vector<uint8_t>{PR_ONOPENING, PR_ONOPENED}));
}

TEST_F(Menu, LongDelaysAndAWrappingClockRollEvenly) {
    // 16 ms before the 32-bit clock wraps. Unsigned subtraction still gives the right elapsed time
    // across the wrap.
    GlobalClock = 0xFFFFFFF0u;
    TKavoMenu& menu = Make(2000000000);
    menu.SetPlayState(LP_PLAYFADE);
    menu.Update();
    menu.Update();
    // Half of the delay. 100 x 1,000,000,000 is 100,000,000,000, far beyond 32 bits, before the
    // division brings it down to 50.
    Advance(1000000000);
    menu.Update();
    EXPECT_EQ(menu.GetHeight(), 50) << "full height x elapsed needs 64 bits; the clock wrapped";
}

TEST_F(Menu, PlayStateRequestsCompareTheirPlainForms) {
    TKavoMenu& menu = Make(100);
    EXPECT_EQ(menu.GetPlayState(), LP_STOP);
    menu.SetPlayState(LP_PLAY);
    EXPECT_EQ(menu.GetHeight(), 100) << "opened at once";
    // Both events are queued by the request itself, with no update in between.
    EXPECT_EQ(Queued(), (std::vector<uint8_t>{PR_ONOPENING, PR_ONOPENED}));
    // The fading and the plain request count as the same state, so the menu counts as already
    // open.
    menu.SetPlayState(LP_PLAYFADE);
    EXPECT_EQ(menu.MenuState(), TKavoMenu::kIdle) << "a roll open after an open at once does nothing";

    TKavoMenu& rolled = Make(100);
    OpenFully(rolled);
    rolled.SetPlayState(LP_STOPFADE);
    rolled.Update();
    Advance(50);
    rolled.Update();
    EXPECT_EQ(rolled.GetHeight(), 50);
    // Unlike the repeated open request above, a repeated fading close is not ignored: it goes back
    // to the start of closing.
    rolled.SetPlayState(LP_STOPFADE);
    EXPECT_EQ(rolled.MenuState(), TKavoMenu::kCloseStart) << "asking again restarts the roll";

    TKavoMenu& other = Make(100);
    other.SetPlayState(LP_PLAY);
    scene.events.clear();
    // The plain stop skips the roll: height and events change within the call. It does not scrap
    // the menu either, so later updates keep returning false.
    other.SetPlayState(LP_STOP);
    EXPECT_EQ(other.GetHeight(), 0);
    EXPECT_EQ(Queued(), (std::vector<uint8_t>{PR_ONCLOSING, PR_ONCLOSED}));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(other.Update()) << "closed at once, the menu stays";
    // A close request once closed is ignored: the request stays pending and nothing rolls.
    EXPECT_TRUE(other.RightClickClose());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(other.Update());
    EXPECT_EQ(other.MenuState(), TKavoMenu::kCloseRequested);
    EXPECT_EQ(other.GetHeight(), 0);
}

TEST_F(Menu, EnterOnAHoveredItemSelectsAndScrapsOnceTheEventsAreHandled) {
    TKavoMenu& menu = Make(100);
    menu.SetAutoScrap(true);
    OpenFully(menu);
    scene.events.clear();
    // Items count from 0, so this is the second one, "b".
    menu.SetHovered(1);
    scene.keyDown = {13};
    menu.DoKeyRepeat();
    EXPECT_EQ(store.SelStr(), "b");
    EXPECT_EQ(store.SelIndex(), 1);
    EXPECT_TRUE(menu.IsClosing());
    Redraw();
    EXPECT_EQ(Pixel(11, 21), Native(0x0000FF)) << "the rows go at once";
    // Three updates carry the closing through to its last event, but none may ask for the menu to
    // be freed while events wait.
    EXPECT_FALSE(menu.Update());
    EXPECT_FALSE(menu.Update());
    EXPECT_FALSE(menu.Update());
    EXPECT_EQ(Queued(), (std::vector<uint8_t>{PR_ONSELECT, PR_ONCLOSING, PR_ONCLOSED}));
    // Removes the closing event from between the other two, so the closed event is still waiting.
    scene.events.erase(scene.events.begin() + 1);
    EXPECT_FALSE(menu.Update()) << "PR_ONCLOSED still queued";
    scene.events.clear();
    EXPECT_TRUE(menu.Update());
    EXPECT_EQ(menu.GetHeight(), 100) << "no roll after a selection";
}

TEST_F(Menu, EscapeAndTheRightButtonCloseWithRightClickScrap) {
    TKavoMenu& menu = Make(100);
    OpenFully(menu);
    scene.keyDown = {27};
    menu.DoKeyRepeat();
    EXPECT_EQ(menu.MenuState(), TKavoMenu::kIdle) << "without right-click scrap Escape is a key";
    menu.SetRClickScrap(true);
    // Escape is still in the key list from above; only the scrap setting has changed.
    menu.DoKeyRepeat();
    EXPECT_EQ(menu.MenuState(), TKavoMenu::kCloseRequested);
    // Escape merely records the request; this update turns it into a fading stop and starts the
    // closing.
    menu.Update();
    EXPECT_EQ(menu.GetPlayState(), LP_STOPFADE);
    EXPECT_EQ(menu.MenuState(), TKavoMenu::kCloseStart);

    TKavoMenu& other = Make(100);
    OpenFully(other);
    other.SetOnRBtnDown("right");
    // Values that differ from the cleared ones, so the reset by the right click can be seen.
    store.SetSelIndex(4);
    store.SetSelStr("x");
    other.DoRBtnDown();
    EXPECT_EQ(other.MenuState(), TKavoMenu::kIdle) << "without right-click scrap: the base press";
    EXPECT_EQ(scene.EventsWithId(PR_ONRBTNDOWN).size(), 1u);
    other.SetRClickScrap(true);
    scene.Screen(0).clicked[1] = true;
    other.DoRBtnDown();
    // The right button starts the closing within the call, where Escape waited for an update.
    EXPECT_EQ(other.MenuState(), TKavoMenu::kCloseStart);
    EXPECT_EQ(store.SelIndex(), -1);
    EXPECT_EQ(store.SelStr(), "");
    EXPECT_FALSE(scene.Screen(0).clicked[1]) << "the click is taken";
    // Still the one event from the press before: a press that closes the menu does not also reach
    // its handler.
    EXPECT_EQ(scene.EventsWithId(PR_ONRBTNDOWN).size(), 1u);

    // Keys do nothing at all once closing is asked for.
    other.SetHovered(2);
    scene.keyDown = {13};
    scene.keyRepeat = {40};
    other.DoKeyRepeat();
    EXPECT_EQ(other.GetHovered(), 2);
    EXPECT_EQ(store.SelIndex(), -1);
}

TEST_F(Menu, RightClickCloseRefusesWhileClosingOrIgnoringTheButton) {
    TKavoMenu& menu = Make(100);
    menu.SetIgnoreMouse(IM_RCLICK);
    EXPECT_FALSE(menu.RightClickClose());
    // Ignoring the left button does not block a right-click close.
    menu.SetIgnoreMouse(IM_LCLICK);
    EXPECT_TRUE(menu.RightClickClose());
    EXPECT_TRUE(menu.IsClosing());
    EXPECT_FALSE(menu.RightClickClose()) << "already closing";
}

TEST_F(Menu, JoinsTheRightClickListAndLeavesItWhenFreed) {
    // Menus join the list as they are created and keep that order, which decides who is closed
    // first.
    TKavoMenu& first = Make(100);
    TKavoMenu& second = Make(100);
    ASSERT_EQ(scene.rightClickList.Count(), 2);
    EXPECT_EQ(scene.rightClickList.GetItem(0), &first);
    // Delete only marks the menu; it is freed, and leaves the list, in the call that follows.
    first.Delete();
    scene.FreeScrapped();
    EXPECT_EQ(scene.rightClickList.Count(), 1);
    FreeObject(*panel);
    EXPECT_EQ(scene.rightClickList.Count(), 0) << "freed with its parent";
    (void)second;
}

// On the real scene: a right click anywhere closes the first menu of the list only, and every way the
// scene frees a menu takes it out of the list.
TEST(MenuOnTheScene, ARightClickClosesOnlyTheFirstMenuAndTheListForgetsFreedMenus) {
    // Declared before the scene, so it outlives the menus that draw with it.
    platform::TFakeFontRasterizer fake;
    FontPixelMan().SetRasterizer(&fake);
    TickGap = 16;
    TKavoBaseList scene;
    scene.SetWidth(64);
    scene.SetHeight(48);
    // With no delay and a plain play request, each menu is open as soon as it is made.
    auto make = [&] {
        TKavoMenu& menu = kavo::CreateComponent<TKavoMenu>(scene);
        menu.SetParent(scene.ActiveBase());
        menu.SetRClickScrap(true);
        menu.SetDelay(0);
        menu.SetPlayState(LP_PLAY);
        return &menu;
    };
    TKavoMenu* first = make();
    TKavoMenu* second = make();
    TKavoBase* screen = scene.ActiveBase();
    screen->MouseX = 60;
    screen->MouseY = 40;
    screen->RightPressPending = true;
    scene.ProcessInput();
    EXPECT_EQ(first->MenuState(), TKavoMenu::kCloseRequested);
    EXPECT_EQ(second->MenuState(), TKavoMenu::kIdle);
    // Enough updates for the request to become a close, for the roll without delay to end and for
    // the events to go.
    for (int i = 0; i < 4; ++i)
        scene.Update();
    // The menu is already freed here, so its pointer serves only as an address to look up and must
    // not be followed.
    EXPECT_EQ(scene.IndexOfObject(first), -1) << "closed, its events gone: freed by the update";
    EXPECT_EQ(scene.RightClickList().Count(), 1);
    // A press closes one menu, so the second needs a press of its own.
    screen->RightPressPending = true;
    scene.ProcessInput();
    EXPECT_EQ(second->MenuState(), TKavoMenu::kCloseRequested);
    // Adds an open menu beside the closing one, so the reset has to take out both kinds.
    make();
    scene.Reset();
    EXPECT_EQ(scene.RightClickList().Count(), 0);
    // The font manager is shared beyond this test and must not keep a pointer to the local
    // rasteriser.
    FontPixelMan().SetRasterizer(nullptr);
}

}  // namespace
}  // namespace kavo
