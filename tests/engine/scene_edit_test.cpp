// Edits and memos made by their commands on the real scene, typed into through the drawing panel as the
// window's text events reach it; the boxes are read back from the display's overlays.
#include <gtest/gtest.h>

#include <string>

#include "components/kavo_edit.h"
#include "graphics/custom_dibx.h"
#include "platform/text_encoding.h"
#include "tests/engine/scene_fixture.h"

namespace kavo::test {
namespace {

const Base RT = Base().RunThrough();

class SceneEditTest : public SceneScriptTest {
protected:
    SceneEditTest() : SceneScriptTest(240, 120) {}

    TKavoEdit* EditNamed(const std::string& name) const {
        return dynamic_cast<TKavoEdit*>(Bases->FindComponent(name));
    }
    int Boxes() const {
        int count = 0;
        for (int i = 0; i < Bases->GetObjectCount(); ++i)
            if (Bases->GetObjectAt(i)->GetCompoType() == LT_BOX) ++count;
        return count;
    }
    // Overlay pixels of a colour (0x00BBGGRR as scripts give it) inside a panel rectangle.
    int OverlayCount(int32_t colour, const TRect& area) const {
        const uint32_t want = Native(colour);
        int count = 0;
        for (int32_t y = area.Top; y < area.Bottom; ++y)
            for (int32_t x = area.Left; x < area.Right; ++x)
                if (auto got = display.OverlayColourAt(x, y); got && *got == want) ++count;
        return count;
    }
    // Overlay pixels inside the rectangle that are not the background colour: glyphs, their edges, a caret.
    int OverlayInk(int32_t background, const TRect& area) const {
        const uint32_t plain = Native(background);
        int count = 0;
        for (int32_t y = area.Top; y < area.Bottom; ++y)
            for (int32_t x = area.Left; x < area.Right; ++x)
                if (auto got = display.OverlayColourAt(x, y); got && *got != plain) ++count;
        return count;
    }
};

TEST_F(SceneEditTest, TypedTextReachesTheScriptAndTheScreen) {
    PageWriter notify;
    notify.Component(CommandCode::BoxNew, {{PR_PARENT, Value(Text(""))}}, RT);
    WritePage("notify.ksb", notify);
    PageWriter start;
    start
        .Component(CommandCode::EditNew,
                   {{PR_NAME, Value(Text("e"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_LEFT, Value(Int(20))},
                    {PR_TOP, Value(Int(30))},
                    {PR_WIDTH, Value(Int(120))},
                    {PR_HEIGHT, Value(Int(24))},
                    {PR_FONTHEIGHT, Value(Int(16))},
                    {PR_FONTCOLOR, Value(Int(0x0000FF))},
                    {PR_COLOR, Value(Int(0xFFFF00))},
                    {PR_ONNOTIFY, Value(Text("notify.ksb"))}},
                   RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(2);
    TKavoEdit* edit = EditNamed("e");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetCompoType(), LT_EDIT);
    EXPECT_EQ(Bases->GetFocusedControl(), edit) << "a shown box takes the focus";
    ASSERT_EQ(panel.FocusedTextBox(), &edit->Box());

    const std::string kana = platform::Utf8ToCp932("かな");
    EXPECT_TRUE(panel.TextKeyDown(0x4B, false, false));
    panel.TextComposition("か");
    panel.TextInput("か");
    panel.TextKeyDown(0x4E, false, false);
    panel.TextInput("な😀");  // a character CP932 lacks is dropped
    Frames(1);
    EXPECT_EQ(edit->GetText(), kana);
    EXPECT_FALSE(Bases->IsKeyDown(0x4B)) << "the scene's key state never sees the box's keys";
    // Ink in the font colour over the background colour, at the edit's place only.
    const TRect place{20, 30, 140, 54};
    EXPECT_GT(OverlayCount(0x0000FF, place), 8);
    EXPECT_GT(OverlayInk(0xFFFF00, place), 60);
    EXPECT_GT(OverlayCount(0xFFFF00, place), 1000);
    EXPECT_EQ(OverlayCount(0xFFFF00, {0, 0, 240, 30}), 0);

    // Two events were queued by the letters; Enter a third with the text before it.
    Frames(3);
    const int before = Boxes();
    panel.TextKeyDown(13, false, false);
    TTimerList& events = Bases->Events();
    ASSERT_GT(events.Count(), 0);
    const TTimerData& entry = *events.GetItem(events.Count() - 1);
    EXPECT_EQ(entry.eventId, PR_ONNOTIFY);
    ASSERT_EQ(entry.arguments.GetCount(), 2);
    EXPECT_EQ(entry.arguments[0], "13");
    EXPECT_EQ(entry.arguments[1], kana);
    Frames(2);
    EXPECT_EQ(Boxes(), before + 1) << "the handler ran";
    EXPECT_EQ(edit->GetText(), kana) << "Enter inserts nothing in an edit";

    // The other screen active: the box goes within a tick and takes no keys.
    Bases->SetActiveIndex(1);
    Frames(1);
    EXPECT_FALSE(edit->Box().GetVisible());
    EXPECT_EQ(OverlayCount(0xFFFF00, place), 0);
    EXPECT_FALSE(panel.TextKeyDown(0x41, false, false));
    Bases->SetActiveIndex(0);
    Frames(1);
    EXPECT_TRUE(edit->Box().GetVisible());
    EXPECT_EQ(panel.FocusedTextBox(), &edit->Box()) << "shown again, it takes the focus again";

    // Paused disables it; freeing it leaves no focus and asks for a new one.
    edit->SetPaused(true);
    EXPECT_EQ(panel.FocusedTextBox(), nullptr);
    edit->SetPaused(false);
    edit->SetLeft(30);
    EXPECT_EQ(panel.FocusedTextBox(), &edit->Box()) << "placing a shown box focuses it";
    FreeObject(*edit);
    EXPECT_EQ(Bases->GetFocusedControl(), nullptr);
    Frames(1);
    EXPECT_EQ(OverlayCount(0xFFFF00, {0, 0, 240, 120}), 0);
}

// An edit hidden while its container is hidden stays hidden when the container shows again.
TEST_F(SceneEditTest, HidingInsideAHiddenContainerSticks) {
    PageWriter start;
    start
        .Component(CommandCode::BoxNew,
                   {{PR_NAME, Value(Text("c"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_WIDTH, Value(Int(200))},
                    {PR_HEIGHT, Value(Int(100))},
                    {PR_VISIBLE, False()}},
                   RT)
        .Component(CommandCode::EditNew,
                   {{PR_NAME, Value(Text("e"))},
                    {PR_PARENT, Value(Text("c"))},
                    {PR_LEFT, Value(Int(20))},
                    {PR_TOP, Value(Int(30))},
                    {PR_WIDTH, Value(Int(120))},
                    {PR_HEIGHT, Value(Int(24))}},
                   RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(2);
    TKavoEdit* edit = EditNamed("e");
    TKavoObject* container = Bases->FindComponent("c");
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(container, nullptr);
    EXPECT_FALSE(edit->Box().GetVisible());
    edit->SetVisible(false);
    container->SetVisible(true);
    Frames(2);
    EXPECT_FALSE(edit->Box().GetVisible());
    EXPECT_NE(panel.FocusedTextBox(), &edit->Box()) << "a hidden box takes no keys";
    EXPECT_NE(Bases->GetFocusedControl(), edit);
    edit->SetVisible(true);
    Frames(1);
    EXPECT_TRUE(edit->Box().GetVisible());
    EXPECT_EQ(panel.FocusedTextBox(), &edit->Box());
}

TEST_F(SceneEditTest, MemoLinesAlignAndScroll) {
    PageWriter start;
    start
        .Component(CommandCode::MemoNew,
                   {{PR_NAME, Value(Text("m"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_LEFT, Value(Int(10))},
                    {PR_TOP, Value(Int(10))},
                    {PR_WIDTH, Value(Int(200))},
                    {PR_HEIGHT, Value(Int(60))},
                    {PR_FONTHEIGHT, Value(Int(16))},
                    {PR_FONTCOLOR, Value(Int(0x000000))},
                    {PR_COLOR, Value(Int(0xFFFFFF))},
                    {PR_HALIGN, Value(Int(2))}},
                   RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(2);
    TKavoEdit* memo = EditNamed("m");
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->GetCompoType(), LT_MEMO);
    panel.TextInput("ab");
    panel.TextKeyDown(13, false, false);
    panel.TextInput("cd");
    Frames(1);
    EXPECT_EQ(memo->GetText(), "ab\r\ncd");
    EXPECT_EQ(memo->GetHAlign(), 2);
    // Centred: ink only in the middle of the text area, none in its outer quarters.
    const TRect left{12, 10, 50, 70}, middle{80, 10, 130, 70}, right{150, 10, 194, 70};
    EXPECT_EQ(OverlayInk(0xFFFFFF, left), 0);
    EXPECT_GT(OverlayInk(0xFFFFFF, middle), 60);
    EXPECT_EQ(OverlayInk(0xFFFFFF, right), 0);
    // Both lines' ink: rows of the first and of the second line.
    EXPECT_GT(OverlayInk(0xFFFFFF, {80, 11, 130, 27}), 30);
    EXPECT_GT(OverlayInk(0xFFFFFF, {80, 27, 130, 43}), 30);
}

}  // namespace
}  // namespace kavo::test
