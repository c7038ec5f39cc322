// Menus, sliders and scroll bars made by scripts on the real scene: a menu rolls open with the clock,
// is worked with the keys as the shell sets them, runs its handlers and goes; another is rolled closed
// by MenuClose; a focused slider moves its thumb under the arrow keys and its notify handler draws; a
// vertical scroll bar steps down. Pixels are read from the screen surface; the text is in the real fonts.
#include <gtest/gtest.h>

#include <string>

#include "components/kavo_menu.h"
#include "components/kavo_scrollbar.h"
#include "components/kavo_slider.h"
#include "engine/commands_component.h"
#include "platform/text_encoding.h"
#include "tests/engine/scene_fixture.h"
#include "tests/support/vesk_writer.h"

namespace kavo::test {
namespace {

// Plays small start pages that make a menu, slider or scroll bar, then steps the clock by frames
// and presses keys between them. SceneMenuTest supplies the pictures, the menu's properties and
// four handler pages that each add a letter to the variable "log", so one string shows which
// handlers ran and in what order. Checks read component state and screen pixels after a known
// number of 16 ms ticks, so changing a delay or a frame count means working out the other again.
const Base RT = Base().RunThrough();
constexpr int32_t kBackground = 0x800000;
// Symmetric in its red and blue bytes, so the same as a file pixel and as a colour.
constexpr uint32_t kThumb = 0xFF00FFu;

// Script text is held in code page 932, so Japanese literals are converted both when put on a page
// and when compared with a result.
std::string Sj(std::string_view utf8) {
    return platform::Utf8ToCp932(utf8);
}

class SceneMenuTest : public SceneScriptTest {
protected:
    SceneMenuTest() {
        // The variable must exist before a handler page appends to it.
        AddStr("log");
        // Each handler appends its letter to "log".
        for (const char* letter : {"O", "S", "C", "D"}) {
            PageWriter page;
            page.Calc(Assign("log", ocComboStr, Var("log"), Text(letter)));
            WritePage(std::string(letter) + ".ksb", page);
        }
        dir.Write("bar.vsk",
                  WriteVeskPicture(8, 3, [](int32_t x, int32_t) { return x < 4 ? 0x404040u : 0x808080u; }));
        // The thumb is 5 rows high and the bar 3, which leaves the slider test a row where the
        // thumb shows and the bar does not.
        dir.Write("thumb.vsk", WriteVeskPicture(6, 5, [](int32_t, int32_t) { return kThumb; }));
    }

    // Two rows of 16 plus a margin of 2 above and below make 36 pixels; from top 4 the open menu
    // ends at 40, inside the 48 rows of the screen. The delay is the rolling time in milliseconds.
    PropertyExprs MenuProperties(const std::string& name, int32_t delay) {
        return {{PR_NAME, Value(Text(name))},
                {PR_PARENT, Value(Text(""))},
                {PR_LEFT, Value(Int(4))},
                {PR_TOP, Value(Int(4))},
                {PR_COLOR, Value(Int(kBackground))},
                {PR_ALPHA, None()},
                {PR_FONTCOLOR, Value(Int(0x00FFFF))},
                {PR_FONTHEIGHT, Value(Int(16))},
                {PR_ROWCOUNT, Value(Int(2))},
                {PR_MARGINX, Value(Int(2))},
                {PR_MARGINY, Value(Int(2))},
                {PR_TEXT, Value(Text(Sj("はい\r\nいいえ")))},
                {PR_DELAY, Value(Int(delay))},
                {PR_HANDLEKEY, True()},
                {PR_AUTOSCRAP, True()},
                {PR_ONOPENED, Value(Text("O.ksb"))},
                {PR_ONSELECT, Value(Text("S.ksb"))},
                {PR_ONCLOSING, Value(Text("C.ksb"))},
                {PR_ONCLOSED, Value(Text("D.ksb"))}};
    }
    // A key as the shell hands it over: down and clicked for a frame, then up.
    void Press(int code) {
        // The frame after the release matters: without it the next press of the same key would
        // follow with no tick in which the key was up. One Press therefore moves the clock on by
        // 32 ms.
        Bases->SetKeyState(code, true);
        Bases->SetKeyClicked(code, true);
        Frames(1);
        Bases->SetKeyState(code, false);
        Frames(1);
    }
    std::string Log() const { return Find("log") ? Find("log")->GetAsStr() : std::string(); }
    // Pixels of the rectangle that are neither the menu's background nor the screen's black.
    int InkIn(const TRect& rect) const {
        int ink = 0;
        for (int32_t y = rect.Top; y < rect.Bottom; ++y)
            for (int32_t x = rect.Left; x < rect.Right; ++x)
                if (Pixel(x, y) != Native(kBackground) && Pixel(x, y) != 0) ++ink;
        return ink;
    }
    TKavoMenu* MenuNamed(const std::string& name) const {
        return dynamic_cast<TKavoMenu*>(Bases->FindComponent(name));
    }
};

TEST_F(SceneMenuTest, AMenuRollsOpenIsWorkedWithTheKeysAndGoes) {
    PageWriter start;
    start.Component(CommandCode::Menu, MenuProperties("menu", 200), RT).Wait(None(), Value(Int(100000)));
    Play(start);
    // Six ticks are 96 ms of the 200 ms roll, so the menu must be caught partly open.
    Frames(6);
    TKavoMenu* menu = MenuNamed("menu");
    ASSERT_NE(menu, nullptr);
    const int32_t full = menu->FullHeight();
    EXPECT_EQ(full, 2 * 16 + 4);
    EXPECT_GT(menu->GetHeight(), 0);
    EXPECT_LT(menu->GetHeight(), full);
    const TRect rolling = menu->GetScreenRect();
    EXPECT_EQ(Pixel(rolling.Left + 1, rolling.Bottom - 1), Native(kBackground));
    EXPECT_EQ(InkIn(rolling), 0) << "only the frame while rolling";
    EXPECT_EQ(Log(), "");

    // Eighteen ticks in all are 288 ms, past the 200 ms roll with some left for the opened
    // handler.
    Frames(12);
    EXPECT_EQ(menu->GetHeight(), full);
    EXPECT_EQ(Log(), "O") << "the opened handler ran";
    EXPECT_GT(InkIn(menu->GetScreenRect()), 20) << "the rows appear";

    Press(40);
    Press(40);
    EXPECT_EQ(menu->GetHovered(), 1);
    Press(13);
    // With the two ticks of the press this makes 128 ms, less than the rolling time: after a
    // choice the menu must not take the full 200 ms to go. It is freed in these frames, so the
    // checks below look it up by name and leave the old pointer alone.
    Frames(6);
    EXPECT_EQ(ParamMan->SelStr(), Sj("いいえ"));
    EXPECT_EQ(ParamMan->SelIndex(), 1);
    EXPECT_EQ(Log(), "OSCD") << "select, closing and closed, in order";
    EXPECT_EQ(MenuNamed("menu"), nullptr) << "freed once its handlers ran";
    EXPECT_EQ(Bases->RightClickList().Count(), 0);
    EXPECT_EQ(Pixel(6, 6), 0u) << "its area was redrawn";
}

TEST_F(SceneMenuTest, MenuCloseRollsAMenuClosed) {
    PageWriter start;
    start.Component(CommandCode::Menu, MenuProperties("menu", 160), RT)
        .Wait(None(), Value(Int(400)))
        .MenuClose(Value(Text("menu")), RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(1);
    TKavoMenu* menu = MenuNamed("menu");
    ASSERT_NE(menu, nullptr);
    // Stops at the tick in which closing begins, so the test need not know it exactly. The cap of
    // 40 ticks is 640 ms, well past the script's 400 ms wait; the assert after the loop tells a
    // real start from a run into the cap.
    for (int i = 0; i < 40 && menu->GetPlayState() != LP_STOPFADE; ++i)
        Frames(1);
    ASSERT_EQ(menu->GetPlayState(), LP_STOPFADE);
    EXPECT_EQ(Log(), "O");
    // One tick is 16 of the 160 ms, enough to lower the height but not to close the menu.
    Frames(1);
    const int32_t full = menu->FullHeight();
    EXPECT_LT(menu->GetHeight(), full);
    EXPECT_GT(menu->GetHeight(), 0) << "rolling closed";
    // Fifteen ticks of closing are 240 ms, past the 160 ms roll. The log has no S because nothing
    // was chosen.
    Frames(14);
    EXPECT_EQ(Log(), "OCD");
    EXPECT_EQ(MenuNamed("menu"), nullptr);
}

TEST_F(SceneMenuTest, AFocusedSliderStepsUnderTheArrowKeysAndNotifies) {
    PageWriter notify;
    // The box covers 50 to 53 across and 40 to 43 down, clear of the slider, so the pixel at (51,
    // 41) turns green only through this handler.
    notify.Component(CommandCode::BoxNew,
                     {{PR_NAME, Value(Text("mark"))},
                      {PR_PARENT, Value(Text(""))},
                      {PR_LEFT, Value(Int(50))},
                      {PR_TOP, Value(Int(40))},
                      {PR_WIDTH, Value(Int(4))},
                      {PR_HEIGHT, Value(Int(4))},
                      {PR_COLOR, Value(Int(0x00FF00))}},
                     RT);
    WritePage("notify.ksb", notify);
    PageWriter start;
    // A bar size of 40 with a maximum of 40 makes one unit of value one pixel of travel, which the
    // pixel checks below rely on.
    start
        .Component(CommandCode::SliderNew,
                   {{PR_NAME, Value(Text("slider"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_LEFT, Value(Int(4))},
                    {PR_TOP, Value(Int(30))},
                    {PR_SOURCE, Value(Text("bar.vsk"))},
                    {PR_THUMBSOURCE, Value(Text("thumb.vsk"))},
                    {PR_BARSIZE, Value(Int(40))},
                    {PR_MAX, Value(Int(40))},
                    {PR_SMALLCHANGE, Value(Int(5))},
                    {PR_ALPHA, None()},
                    {PR_HANDLEKEY, True()},
                    {PR_ONNOTIFY, Value(Text("notify.ksb"))}},
                   RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(2);
    auto* slider = dynamic_cast<TKavoSlider*>(Bases->FindComponent("slider"));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetAlpha(), 255) << "the creation default";
    EXPECT_EQ(Pixel(4, 30), Native(kThumb));
    EXPECT_EQ(Pixel(51, 41), 0u);
    // At step 2 the value is 10 and the thumb begins at 4 + 10 = 14. Column 13 was under the old
    // thumb, which covered 9 to 14, so black there proves it was erased.
    for (int32_t step = 1; step <= 3; ++step) {
        Press(39);
        SCOPED_TRACE(step);
        EXPECT_EQ(slider->GetValue(), 5 * step);
        EXPECT_EQ(Pixel(4 + 5 * step, 30), Native(kThumb));
        EXPECT_EQ(Pixel(4 + 5 * step - 1, 30), 0u) << "the thumb left its old place";
    }
    EXPECT_EQ(Pixel(51, 41), Native(0x00FF00)) << "the notify handler drew its box";
}

TEST_F(SceneMenuTest, DownStepsAVerticalScrollBarUp) {
    PageWriter start;
    start
        .Component(CommandCode::ScrollbarNew,
                   {{PR_NAME, Value(Text("bar"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_SOURCE, Value(Text("bar.vsk"))},
                    {PR_ORIENTATION, Value(Int(OT_VERTICAL))},
                    {PR_BARSIZE, Value(Int(30))},
                    {PR_MAX, Value(Int(10))},
                    {PR_SMALLCHANGE, None()},
                    {PR_ALPHA, None()},
                    {PR_HANDLEKEY, True()}},
                   RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(2);
    auto* bar = dynamic_cast<TKavoScrollbar*>(Bases->FindComponent("bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetCompoType(), LT_SCROLLBAR);
    // No small change was given, so a step of 1 is the default.
    Press(40);
    EXPECT_EQ(bar->GetValue(), 1);
    // The second press is one more than needed: from 1 the value goes to 0 and must stop there,
    // not turn negative.
    Press(38);
    Press(38);
    EXPECT_EQ(bar->GetValue(), 0);
    EXPECT_NE(Bases->CreateComponent(LT_MENU), nullptr);
    EXPECT_EQ(Bases->CreateComponent(LT_SLIDER)->GetCompoType(), LT_SLIDER);
}

}  // namespace
}  // namespace kavo::test
