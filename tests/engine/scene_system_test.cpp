// Scripts that read the pointer, the keys, the clock and the scene through the system variables and
// change components through the scene functions, played through the interpreter on the real scene;
// the screen surface is read after the ticks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/kavo_base.h"
#include "components/kavo_label.h"
#include "components/kavo_mes.h"
#include "graphics/font_pixel_manager.h"
#include "script/shell_state.h"
#include "tests/engine/scene_fixture.h"
#include "tests/support/fake_font_rasterizer.h"

namespace kavo::test {
namespace {

const Base RT = Base().RunThrough();
// For commands inside a block. The pages here have no closing command: the lines one level further
// in belong to the If or Else above them.
const Base Inner = Base().Indent(1).RunThrough();

// Script colours keep red in the lowest byte, so 0x0000FF is red and the ink colour 0x00FFFF is
// yellow.
constexpr int32_t kRed = 0x0000FF;
constexpr int32_t kGreen = 0x00FF00;
constexpr int32_t kInk = 0x00FFFF;

// Gives a property number as text, to be joined into script source before it is compiled.
std::string Id(int id) { return std::to_string(id); }

PropertyExprs BoxAt(const std::string& name, int32_t left, int32_t top, int32_t size, int32_t color,
                    const std::string& onIdle = "") {
    return {{PR_NAME, Value(Text(name))},  {PR_PARENT, Value(Text(""))}, {PR_LEFT, Value(Int(left))},
            {PR_TOP, Value(Int(top))},     {PR_WIDTH, Value(Int(size))}, {PR_HEIGHT, Value(Int(size))},
            {PR_COLOR, Value(Int(color))}, {PR_ONIDLE, Value(Text(onIdle))}};
}

class SceneSystemTest : public SceneScriptTest {
protected:
    SceneSystemTest() {
        // Each character becomes a solid block in a cell 12 wide, so character n can be tested at
        // x = 12 * n + 6, in the middle of its cell.
        fake.defaultGlyph = platform::TFakeGlyph::Solid(12, 12, 0, 12, 12);
        FontPixelMan().SetRasterizer(&fake);
    }
    ~SceneSystemTest() override {
        // The font manager outlives the test and holds a pointer to the member fake. It must be
        // cleared here, as the destructor body runs before the members are destroyed.
        FontPixelMan().SetRasterizer(nullptr);
        // The clock source is shared as well, so a fixed date set by one test must not carry over
        // to the next.
        SetClockDateTimeSource(nullptr);
    }

    TKavoBase& Screen() const { return *Bases->ActiveBase(); }

    platform::TFakeFontRasterizer fake;
};

// The box's idle handler places it at the pointer, naming itself by the sender.
TEST_F(SceneSystemTest, AnIdleHandlerMovesABoxAfterThePointer) {
    PageWriter follow;
    // The two lines address the same box in different ways, the left edge through @Sender and the
    // top by name, so both forms are tried.
    follow.Calc(Compiled("SetProp(@Sender, " + Id(PR_LEFT) + ", @MouseX)"), RT)
        .Calc(Compiled("SetProp(\"box\", " + Id(PR_TOP) + ", @MouseY - 2)"), RT);
    WritePage("follow.ksb", follow);
    PageWriter start;
    start.Component(CommandCode::BoxNew, BoxAt("box", 0, 0, 8, kRed, "follow.ksb"), RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(2);
    EXPECT_EQ(Pixel(4, 4), Native(kRed));
    Screen().SetMousePos({40, 30});
    Frames(3);
    // For the pointer at (40, 30) the handler sets left 40 and top 28. The box of size 8 then
    // covers 40 to 47 and 28 to 35, with (44, 32) in its middle.
    EXPECT_EQ(Pixel(44, 32), Native(kRed)) << "under the pointer";
    EXPECT_EQ(Pixel(4, 4), Native(0)) << "nothing at its old place";
    Screen().SetMousePos({10, 2});
    Frames(3);
    EXPECT_EQ(Pixel(12, 2), Native(kRed));
    EXPECT_EQ(Pixel(44, 32), Native(0));
    // The pointer's y of 2, less the 2 taken off in the handler, gives 0.
    EXPECT_EQ(Bases->FindComponent("box")->GetTop(), 0);
}

// While Enter is held the lamp is red; a click taken by the first handler is gone for the second.
TEST_F(SceneSystemTest, KeysAndClicksReadInHandlers) {
    AddInt("taken");
    AddInt("seen");
    AddInt("runs");
    PageWriter lamp;
    lamp.If(Compiled("@KeyPush[13]"), RT)
        .Calc(Compiled("SetProp(\"lamp\", " + Id(PR_COLOR) + ", " + Id(kRed) + ")"), Inner)
        .Else(RT)
        .Calc(Compiled("SetProp(\"lamp\", " + Id(PR_COLOR) + ", " + Id(kGreen) + ")"), Inner);
    WritePage("lamp.ksb", lamp);
    PageWriter takes;
    // Setting @LClick to FALSE uses up the click for the handlers that follow in the same tick.
    // This relies on the order of the boxes: "first" is made before "second", so its page runs
    // first.
    takes.If(Compiled("@LClick"), RT).Calc(Compiled("taken = taken + 1"), Inner).Calc(Compiled("@LClick = FALSE"), Inner);
    WritePage("takes.ksb", takes);
    PageWriter sees;
    // The run counter stands outside the If, so it goes up whether or not a click is seen.
    sees.Calc(Compiled("runs = runs + 1"), RT).If(Compiled("@LClick"), RT).Calc(Compiled("seen = seen + 1"), Inner);
    WritePage("sees.ksb", sees);
    PageWriter start;
    start.Component(CommandCode::BoxNew, BoxAt("lamp", 0, 0, 10, kGreen, "lamp.ksb"), RT)
        .Component(CommandCode::BoxNew, BoxAt("first", 20, 0, 4, 0, "takes.ksb"), RT)
        .Component(CommandCode::BoxNew, BoxAt("second", 30, 0, 4, 0, "sees.ksb"), RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(3);
    EXPECT_EQ(Pixel(5, 5), Native(kGreen));
    Bases->SetKeyState(13, true);
    Frames(2);
    EXPECT_EQ(Pixel(5, 5), Native(kRed)) << "Enter held";
    // Two more frames with the key still down show that @KeyPush reports a held key and not just
    // the moment it was pressed.
    Frames(2);
    EXPECT_EQ(Pixel(5, 5), Native(kRed));
    Bases->SetKeyState(13, false);
    Frames(2);
    EXPECT_EQ(Pixel(5, 5), Native(kGreen));

    const int32_t runs = IntVar("runs");
    Screen().SetMousePos({60, 40});  // over no box, which would take the click
    Screen().LeftPressPending = true;
    Frames(1);
    EXPECT_EQ(IntVar("taken"), 1);
    // Without this check, a zero in "seen" could simply mean that the second handler had not run.
    EXPECT_EQ(IntVar("runs"), runs + 1) << "the second handler ran in the same tick";
    EXPECT_EQ(IntVar("seen"), 0);
    Frames(2);
    EXPECT_EQ(IntVar("taken"), 1) << "a click counts in its own tick only";
}

// A new text set through SetProp replaces the box's text; its characters appear one after another.
TEST_F(SceneSystemTest, SetPropReplacesTheTextOfAMessageBox) {
    PageWriter start;
    start
        .Component(CommandCode::MesNew,
                   {{PR_NAME, Value(Text("mes"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_WIDTH, Value(Int(64))},
                    {PR_HEIGHT, Value(Int(48))},
                    {PR_FONTHEIGHT, Value(Int(12))},
                    {PR_FONTCOLOR, Value(Int(kInk))},
                    {PR_TEXTDELAY, Value(Int(150))},
                    {PR_TEXT, Value(Text("a"))}},
                   RT)
        .Wait(None(), Value(Int(300)))
        .Calc(Compiled("SetProp(\"mes\", " + Id(PR_TEXT) + ", \"wxyz\")"), RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    // Ten frames stay within the script's wait, so the old text is still there: one character in
    // cell 0 and nothing in cell 1.
    Frames(10);
    auto inked = [this](int cell) { return Pixel(12 * cell + 6, 6) != 0; };
    TKavoObject* mes = Bases->FindComponent("mes");
    EXPECT_EQ(mes->GetText(), "a");
    EXPECT_TRUE(inked(0));
    EXPECT_FALSE(inked(1));
    while (mes->GetText() == "a" && GlobalClock < 2000) Frames();
    // The box reports what it has revealed so far: the new text grows by its characters.
    std::vector<std::string> shown;
    // Collects each different text the box reports on its way to the full one. The limit of 100
    // frames ends the loop if the text does not complete, and the assertion after it then fails.
    for (int frames = 0; frames < 100 && mes->GetText() != "wxyz"; ++frames) {
        if (shown.empty() || shown.back() != mes->GetText()) shown.push_back(mes->GetText());
        if (mes->GetText().size() < 4) {
            // The fourth cell must stay blank until all four characters are reported, which ties
            // the reported text to what is drawn.
            EXPECT_FALSE(inked(3)) << mes->GetText();
        }
        Frames();
    }
    ASSERT_EQ(mes->GetText(), "wxyz");
    EXPECT_GE(shown.size(), 3u);
    // The loop ends once the full text is reported, before it is collected, so the last entry is
    // the text one character short.
    EXPECT_EQ(shown.back(), "wxy");
    EXPECT_TRUE(inked(0) && inked(1) && inked(2) && inked(3));
}

// Captions show what the functions and the date variables give.
TEST_F(SceneSystemTest, CaptionsShowComponentNamesAndTheDate) {
    SetClockDateTimeSource([] { return platform::TLocalDateTime{2026, 12, 16, 9, 0, 0, 0, 3}; });
    AddStr("a");
    AddInt("n");
    // Takes the text as an expression and not as a plain string, so that the caption can show a
    // value worked out by the script when its command runs.
    auto caption = [](const std::string& name, int32_t top, Expr text) -> PropertyExprs {
        return {{PR_NAME, Value(Text(name))},
                {PR_PARENT, Value(Text(""))},
                {PR_TOP, Value(Int(top))},
                {PR_FONTHEIGHT, Value(Int(12))},
                {PR_FONTCOLOR, Value(Int(kInk))},
                {PR_TEXT, std::move(text)}};
    };
    PageWriter start;
    start.Component(CommandCode::BoxNew, BoxAt("alpha", 0, 40, 2, 0), RT)
        .Component(CommandCode::BoxNew, BoxAt("beta", 4, 40, 2, 0), RT)
        .Calc(Compiled("n = ListCompo(a)"), RT)
        .Component(CommandCode::Caption, caption("names", 0, Compiled("ArrayToString(a, \",\")")), RT)
        .Component(CommandCode::Caption,
                   caption("date", 14,
                           Compiled("IntToStr(@Year) ++ \"/\" ++ IntToStr(@Month) ++ \"/\" ++ IntToStr(@Day)")),
                   RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(2);
    EXPECT_EQ(IntVar("n"), 2);
    EXPECT_EQ(Bases->FindComponent("names")->GetText(), "alpha,beta");
    EXPECT_EQ(Bases->FindComponent("date")->GetText(), "2026/12/16");
    EXPECT_NE(Pixel(6, 6), Native(0)) << "the names are drawn";
    // The second caption starts at y 14 with a font height of 12, so y 20 falls inside its line
    // and below the first caption.
    EXPECT_NE(Pixel(6, 20), Native(0)) << "the date is drawn";
}

}  // namespace
}  // namespace kavo::test
