// The button: its looks through hover, press, drag-off and release (the screens get no presses in this
// player, so the mouse steps are called directly), the clicked look played once, groups as radio and
// toggle buttons, Enter and Space, the caption's place, and films of a look.
#include "components/kavo_button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/kavo_motion.h"
#include "graphics/font_pixel_manager.h"
#include "tests/components/picture_scene.h"
#include "tests/support/fake_font_rasterizer.h"

namespace kavo {
namespace {

using test::PictureFile;
using test::PictureFrame;
using test::TPictureRoot;

constexpr uint32_t kNormal = 0x800000, kHover = 0x008000, kPressed = 0x000080, kClicked1 = 0x808000,
                   kClicked2 = 0x008080;

class TCountingMotion : public TKavoMotion {
public:
    bool Advance() override { return ++advances == endAt; }
    bool IsFinished() const override { return advances >= endAt; }
    void Restart() override { ++restarts; }
    void ApplyCurrentFrame() override {}
    void SetControl(TKavoControl* control) override { this->control = control; }
    int advances = 0;
    int restarts = 0;
    int endAt = 3;
    TKavoControl* control = nullptr;
};

class ButtonTest : public test::PictureSceneTest {
protected:
    ButtonTest() : PictureSceneTest(120, 60) {
        auto solid = [](uint32_t colour, int32_t delay = 100) {
            return PictureFrame(100, 30, delay, [colour](int32_t, int32_t) { return colour; });
        };
        dir.Write("n.vsk", PictureFile({solid(kNormal)}));
        dir.Write("h.vsk", PictureFile({solid(kHover)}));
        dir.Write("p.vsk", PictureFile({solid(kPressed)}));
        dir.Write("c.vsk", PictureFile({solid(kClicked1, 50), solid(kClicked2, 50)}));
        // Every character 6 wide: a 4 x 4 box at x 1 from the cell top.
        fonts.defaultGlyph = platform::TFakeGlyph::Solid(4, 4, 1, 12, 6);
        FontPixelMan().SetRasterizer(&fonts);
    }
    ~ButtonTest() override {
        FontPixelMan().SetRasterizer(nullptr);
        MotionFactory = nullptr;
    }
    TKavoButton& NewButton(bool allLooks = true, int32_t left = 10, int32_t top = 10) {
        TKavoButton& button = CreateComponent<TKavoButton>(scene);
        button.SetParent(root);
        button.SetSource("n.vsk");
        if (allLooks) {
            button.SetHoverSource("h.vsk");
            button.SetPressedSource("p.vsk");
            button.SetClickedSource("c.vsk");
        }
        button.SetLeft(left);
        button.SetTop(top);
        button.SetOnNotify("notify.ksb");
        return button;
    }
    void PointAt(int32_t x, int32_t y) { scene.Screen(0).mouse = {x, y}; }
    uint32_t Look(TKavoButton& button) {
        Redraw();
        return Pixel(button.GetLeft() + 2, button.GetTop() + 2);
    }
    // Advances the button by frames of gap ms.
    bool Frames(TKavoButton& button, int count, int32_t gap = 50) {
        bool destroy = false;
        for (int i = 0; i < count && !destroy; ++i) {
            TickGap = gap;
            destroy = button.Update();
        }
        return destroy;
    }
    size_t Notified() const { return scene.EventsWithId(PR_ONNOTIFY).size(); }

    platform::TFakeFontRasterizer fonts;
};

TEST_F(ButtonTest, PressAndReleaseOverTheButtonClicks) {
    TKavoButton& button = NewButton();
    EXPECT_EQ(button.GetCompoType(), LT_BUTTON);
    EXPECT_EQ(Look(button), kNormal);
    PointAt(20, 20);
    button.DoMouseMove();
    EXPECT_EQ(button.GetState(), TKavoButton::kHover);
    EXPECT_EQ(Look(button), kHover);
    button.DoLBtnDown();
    EXPECT_EQ(button.GetState(), TKavoButton::kPressed);
    EXPECT_TRUE(scene.Screen(0).captured[0]);
    EXPECT_EQ(button.PressState(), 1);
    // Dragged off while held, and back.
    PointAt(115, 55);
    button.DoMouseMove();
    EXPECT_EQ(button.GetState(), TKavoButton::kNormal);
    PointAt(20, 20);
    button.DoMouseMove();
    EXPECT_EQ(button.GetState(), TKavoButton::kPressed);
    button.DoLBtnUp();
    EXPECT_EQ(Notified(), 1u);
    EXPECT_EQ(button.GetState(), TKavoButton::kClicked);
    EXPECT_FALSE(button.GetRepeat());
    EXPECT_EQ(Look(button), kClicked1);
    // The pointer moves on during the animation: the hover look is what it returns to.
    button.DoMouseMove();
    EXPECT_EQ(button.GetState(), TKavoButton::kClicked);
    Frames(button, 1);
    EXPECT_EQ(Look(button), kClicked2);
    button.SetOnPlayEnd("end.ksb");
    EXPECT_FALSE(Frames(button, 1));
    EXPECT_EQ(button.GetState(), TKavoButton::kHover);
    EXPECT_EQ(scene.EventsWithId(PR_ONPLAYEND).size(), 1u);
    EXPECT_EQ(Look(button), kHover);
}

TEST_F(ButtonTest, ReleasedElsewhereNoClick) {
    TKavoButton& button = NewButton();
    PointAt(20, 20);
    button.DoLBtnDown();
    PointAt(115, 55);
    button.DoLBtnUp();
    EXPECT_EQ(Notified(), 0u);
    EXPECT_EQ(button.GetState(), TKavoButton::kNormal);
    EXPECT_EQ(button.PressState(), 0);
}

TEST_F(ButtonTest, WithoutLooksTheNormalPictureStaysButItClicks) {
    TKavoButton& button = NewButton(false);
    PointAt(20, 20);
    button.DoMouseMove();
    button.DoLBtnDown();
    EXPECT_EQ(button.GetState(), TKavoButton::kNormal);
    EXPECT_EQ(Look(button), kNormal);
    button.DoLBtnUp();
    EXPECT_EQ(Notified(), 1u);
    EXPECT_EQ(button.GetState(), TKavoButton::kNormal);
    // With AutoScrap a click without a clicked look frees the button at its next update.
    button.SetAutoScrap(true);
    button.Click();
    EXPECT_EQ(button.PressState(), -1);
    EXPECT_TRUE(Frames(button, 1));
}

TEST_F(ButtonTest, ClickedAnimationEnds) {
    // Ended on a look asked for that does not exist: the normal look shows.
    TKavoButton& button = NewButton();
    button.SetHoverSource("");
    button.Click();
    button.SetState(TKavoButton::kHover);
    Frames(button, 2);
    EXPECT_EQ(button.GetState(), TKavoButton::kNormal);
    EXPECT_EQ(Look(button), kNormal);
    // With AutoScrap the end frees the button.
    TKavoButton& scrap = NewButton();
    scrap.SetAutoScrap(true);
    scrap.Click();
    EXPECT_FALSE(Frames(scrap, 1));
    EXPECT_TRUE(Frames(scrap, 1));
}

TEST_F(ButtonTest, GroupsActAsRadioAndToggleButtons) {
    TKavoButton& a = NewButton(true, 0, 0);
    TKavoButton& b = NewButton(true, 0, 30);
    a.SetGroupIndex(1);
    b.SetGroupIndex(1);
    EXPECT_TRUE(a.GetSelected()) << "a group without AllowAllUp keeps one selected";
    EXPECT_FALSE(b.GetSelected());
    EXPECT_EQ(a.GetState(), TKavoButton::kPressed);
    a.Click();
    EXPECT_TRUE(a.GetSelected()) << "the selected radio button stays";
    b.Click();
    EXPECT_FALSE(a.GetSelected());
    EXPECT_TRUE(b.GetSelected());
    EXPECT_EQ(a.GetState(), TKavoButton::kNormal);
    EXPECT_EQ(Notified(), 2u);
    // A selected button of group 2 that joins group 1 stays selected; the others let go.
    TKavoButton& c = NewButton(true, 20, 0);
    c.SetGroupIndex(2);
    EXPECT_TRUE(c.GetSelected());
    c.SetGroupIndex(1);
    EXPECT_TRUE(c.GetSelected());
    EXPECT_FALSE(b.GetSelected());
    // Toggle buttons: a click on the selected one leaves none selected.
    c.SetAllowAllUp(true);
    EXPECT_TRUE(a.GetAllowAllUp());
    c.Click();
    EXPECT_FALSE(a.GetSelected() || b.GetSelected() || c.GetSelected());
    // Ungrouped buttons cannot be selected.
    TKavoButton& d = NewButton();
    d.SetSelected(true);
    EXPECT_FALSE(d.GetSelected());
    d.SetAllowAllUp(true);
    EXPECT_FALSE(d.GetAllowAllUp());
}

TEST_F(ButtonTest, EnterAndSpaceClickTheFocusedButton) {
    TKavoButton& button = NewButton(false);
    for (const uint8_t key : {uint8_t{13}, uint8_t{32}, uint8_t{13}}) {
        scene.keyRepeat = {key};
        button.DoKeyRepeat();
    }
    scene.keyRepeat = {65};
    button.DoKeyRepeat();
    EXPECT_EQ(Notified(), 3u);
}

TEST_F(ButtonTest, CaptionIsCentredAndMovesWhenPressed) {
    TKavoButton& button = NewButton();
    button.SetText("ab");
    auto ink = [&] {
        Redraw();
        TPoint first{-1, -1};
        for (int32_t y = 0; y < 60 && first.x < 0; ++y)
            for (int32_t x = 0; x < 120; ++x)
                if ((Pixel(x, y) & 0xFF00) > 0x8000 && (Pixel(x, y) & 0xFF) > 0x80) {
                    first = {x, y};
                    break;
                }
        return first;
    };
    const TPoint normal = ink();
    // The line is 12 wide: (100 - 12) / 2 = 44 from the left, the box 1 further in.
    EXPECT_EQ(normal.x, 10 + 44 + 1);
    button.SetState(TKavoButton::kPressed);
    const TPoint pressed = ink();
    EXPECT_EQ(pressed.x, normal.x + 1);
    EXPECT_EQ(pressed.y, normal.y + 1);
    // A font without metrics: no caption, and the draw goes on.
    button.SetFontHeight(20);
    fonts.failMetrics = true;
    EXPECT_EQ(ink().x, -1);
    EXPECT_EQ(Pixel(12, 12), kPressed);
}

TEST_F(ButtonTest, FilmLooksComeFromTheMotionFactory) {
    TCountingMotion* made = nullptr;
    static TCountingMotion** madeSlot;
    madeSlot = &made;
    MotionFactory = [](TKavoControl&, std::string_view) -> std::unique_ptr<TKavoMotion> {
        auto motion = std::make_unique<TCountingMotion>();
        *madeSlot = motion.get();
        return motion;
    };
    TKavoButton& button = NewButton(false);
    button.SetClickedSource("clicked.kmt");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(button.GetMotion(), nullptr) << "state 0 plays the control's own motion";
    button.Click();
    EXPECT_EQ(button.GetState(), TKavoButton::kClicked) << "a film is a look";
    EXPECT_EQ(button.GetMotion(), made);
    EXPECT_EQ(made->restarts, 1);
    Frames(button, 2);
    EXPECT_EQ(button.GetState(), TKavoButton::kClicked);
    Frames(button, 1);
    EXPECT_EQ(made->advances, 3);
    EXPECT_EQ(button.GetState(), TKavoButton::kNormal);
}

}  // namespace
}  // namespace kavo
