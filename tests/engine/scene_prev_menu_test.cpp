// A preview menu made by PrevMenuNew on the real scene, its pictures layered images of plain colours:
// the pointer (set on the screen as the window layer sets it) hovers items and chooses them, the arrow
// keys move the hover and Return chooses; radio and toggle groups, disabled and hidden items through the
// item operations, AutoScrap, and a picture name that would climb out of the project.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "components/event_queue.h"
#include "components/kavo_base.h"
#include "components/kavo_prev_menu.h"
#include "graphics/custom_dibx.h"
#include "script/expression_compiler.h"
#include "tests/engine/scene_fixture.h"
#include "tests/support/prev_menu_writer.h"
#include "tests/support/vesk_writer.h"

namespace kavo::test {
namespace {

const Base RT = Base().RunThrough();
// Symmetric in their red and blue bytes: the same as file pixels and as script colours.
constexpr uint32_t kImage = 0x400040, kHover = 0x00A000, kChoose = 0xC000C0, kOverlay = 0xFFFFFF,
                   kSelected = 0x808080, kOutside = 0x20F020;

// Returns the bytes of a one-frame, one-layer 24-bit picture, ready to be written to disk. Because
// each pixel has the same colour, one sampled pixel tells which picture an item is showing.
std::string Plain(int32_t size, uint32_t colour, int32_t delay = 100) {
    VeskFrameSpec frame;
    frame.width = frame.height = size;
    frame.delay = delay;
    VeskLayerSpec layer;
    layer.pixels = PackPixels(size, size, 24, [colour](int32_t, int32_t) { return colour; });
    frame.layers.push_back(layer);
    VeskFileSpec file;
    file.frames.push_back(frame);
    return WriteVesk(file);
}

// The defaulted comparison covers both the event id and its arguments, so a test can compare a
// whole recorded sequence, order included, with a single EXPECT_EQ.
struct Queued {
    uint8_t id;
    std::vector<std::string> args;
    bool operator==(const Queued&) const = default;
};

// Tests call WriteMenu, then Start, then drive input with MoveTo, Click or Press. Two records
// result: queued holds events as they enter the scene's list, with their arguments, while the
// script variable log gets a letter when an event's handler page has run. Comparing the two
// separates an event that was queued from one that was handled.
class ScenePrevMenuTest : public SceneScriptTest {
protected:
    ScenePrevMenuTest() : SceneScriptTest(160, 60) {
        std::filesystem::create_directory(dir.Path() / "menu");
        dir.Write("menu/img.vsk", Plain(20, kImage));
        dir.Write("menu/hover.vsk", Plain(20, kHover));
        // The delay of 64 is four ticks of 16. A choice is therefore still playing after the two
        // ticks of Click, and is over after the six further steps the tests run.
        dir.Write("menu/choose.vsk", Plain(20, kChoose, 64));
        dir.Write("menu/overlay.vsk", Plain(6, kOverlay));
        dir.Write("menu/sel.vsk", Plain(20, kSelected));
        AddStr("log");
        for (const char* letter : {"I", "O", "S", "E"}) {
            PageWriter page;
            page.Calc(Assign("log", ocComboStr, Var("log"), Text(letter)), RT);
            WritePage(std::string(letter) + ".ksb", page);
        }
    }
    ~ScenePrevMenuTest() override {
        // The file lies beside the project directory rather than in it, so it has to be removed
        // here by its own path. The member stays empty in tests that make no such file.
        if (!outside_.empty()) std::filesystem::remove(outside_);
    }

    // Items 0 and 1 plain with hover, choose and a hover overlay below them; 2 and 3 a radio group; 4 a
    // toggle item.
    void WriteMenu(PrevMenuButtonSpec extra = {}) {
        PrevMenuSpec layout;
        layout.width = 150;
        layout.height = 40;
        for (int i = 0; i < 5; ++i) {
            PrevMenuButtonSpec b;
            b.name = "item" + std::to_string(i);
            b.x = i * 30;
            b.image = "img.vsk";
            if (i < 2) {
                b.hoverImage = "hover.vsk";
                b.chooseImage = "choose.vsk";
                b.hoverOverlay = "overlay.vsk";
                b.overlayX = i * 30;
                // Overlay places are relative to the menu, which Start puts at (5, 5). Item 1's
                // overlay at (30, 30) therefore covers screen pixels 35 to 40 both ways, below the
                // item, whose picture ends at y 24.
                b.overlayY = 30;
            } else {
                b.selectedImage = "sel.vsk";
                // Items 2 and 3 share group 1, so choosing one clears the other. Item 4 gets -1
                // and switches its own selection on and off.
                b.group = i < 4 ? 1 : -1;
            }
            layout.buttons.push_back(b);
        }
        // A default-constructed spec has no name and is left out, which gives five items. A named
        // one becomes the sixth, at index 5.
        if (!extra.name.empty()) layout.buttons.push_back(extra);
        dir.Write("menu/m.kpm", WritePrevMenu(layout));
    }
    // Needs the menu file from WriteMenu on disk, because the command loads it while the page
    // runs. The long wait keeps the start page from ending during the test, and two frames pass
    // before the menu is looked up.
    void Start(bool autoScrap = false) {
        PageWriter start;
        start
            .Component(CommandCode::PrevMenuNew,
                       {{PR_NAME, Value(Text("pm"))},
                        {PR_PARENT, Value(Text(""))},
                        {PR_LEFT, Value(Int(5))},
                        {PR_TOP, Value(Int(5))},
                        {PR_SOURCE, Value(Text("menu\\m.kpm"))},
                        {PR_HANDLEKEY, Value(Flag(true))},
                        {PR_AUTOSCRAP, Value(Flag(autoScrap))},
                        {PR_ONMAPIN, Value(Text("I.ksb"))},
                        {PR_ONMAPOUT, Value(Text("O.ksb"))},
                        {PR_ONSELECT, Value(Text("S.ksb"))},
                        {PR_ONPLAYEND, Value(Text("E.ksb"))}},
                       RT)
            .Wait(None(), Value(Int(100000)));
        Play(start);
        Frames(2);
        menu = dynamic_cast<TKavoPrevMenu*>(Bases->FindComponent("pm"));
        ASSERT_NE(menu, nullptr);
    }
    TKavoBase& Screen() const { return *static_cast<TKavoBase*>(Bases->GetBase(0)); }
    // A tick as the shell runs it, noting the events queued by the input and the update steps.
    void Step() {
        TickGap = 16;
        GlobalClock += 16;
        Bases->ProcessInput();
        // Events queued by input must be noted before project->Run, which can handle them and take
        // them off the list. The second Note picks up those that Update adds.
        Note();
        project->Run();
        Bases->Update();
        Note();
        Bases->Draw();
        manager->Present(&Bases->PresentView());
    }
    void Note() {
        TTimerList& events = Bases->Events();
        for (int i = 0; i < events.Count(); ++i) {
            const TTimerData& e = *events.GetItem(i);
            // An entry can stay in the list over several calls, so its address marks it as already
            // recorded. Entries of another level than 0 are passed over.
            if (e.level != 0 || seen_.count(&e)) continue;
            seen_.insert(&e);
            std::vector<std::string> args;
            for (int a = 0; a < e.arguments.GetCount(); ++a)
                args.push_back(e.arguments[a]);
            queued.push_back({e.eventId, args});
        }
        // Entries handled in this step leave; their addresses may come back.
        std::set<const TTimerData*> live;
        for (int i = 0; i < events.Count(); ++i)
            live.insert(events.GetItem(i));
        // Addresses no longer in the list are dropped without being dereferenced, as their entries
        // may be gone. If they were kept, a new event allocated at an old address would be taken
        // for one already recorded.
        std::erase_if(seen_, [&](const TTimerData* e) { return !live.count(e); });
    }
    void MoveTo(int32_t x, int32_t y) {
        Screen().SetMousePos({x, y});
        Step();
    }
    // Press and release each get a tick of their own. Only 32 of the choose picture's 64 have
    // passed on return, so the tests can still see the choice in progress.
    void Click() {
        Screen().LeftPressPending = true;
        Screen().LeftHeld = true;
        Step();
        Screen().LeftHeld = false;
        Step();
    }
    // Sets the held state and the one-time click flag together, then clears the held state for a
    // second tick. One call moves the hover by a single item.
    void Press(int key) {
        Bases->SetKeyState(key, true);
        Bases->SetKeyClicked(key, true);
        Step();
        Bases->SetKeyState(key, false);
        Step();
    }
    // An expression run as a script line; its result as text.
    std::string Eval(const std::string& text) {
        // Runs at once, outside the project's pages, but on the same variables and functions. A
        // text that does not compile and one without a result give different marker strings, so a
        // failed comparison shows which happened.
        TKavoParser parser;
        if (!CompileExpression(text, parser)) return "<does not compile>";
        parser.Execute(store, &functions);
        return parser.Result() != nullptr ? parser.Result()->GetAsStr() : "<none>";
    }
    // The colour at a point of item i (its pictures are 20 x 20 at (5 + 30 i, 5)).
    uint32_t ItemColour(int i) const { return Pixel(5 + 30 * i + 10, 15); }
    std::string Log() const { return Find("log") ? Find("log")->GetAsStr() : std::string(); }

    TKavoPrevMenu* menu = nullptr;
    std::vector<Queued> queued;
    std::string outside_;

private:
    std::set<const TTimerData*> seen_;
};

TEST_F(ScenePrevMenuTest, ThePointerHoversAndAClickChoosesOnce) {
    WriteMenu();
    Start();
    // No item was given a selected flag, yet item 2 starts with the selected look, since a radio
    // group falls back on its first item.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ItemColour(i), Native(i == 2 ? kSelected : kImage)) << i;

    MoveTo(5 + 30 + 4, 10);
    EXPECT_EQ(menu->HoverIndex(), 1);
    EXPECT_EQ(ItemColour(1), Native(kHover));
    EXPECT_EQ(Pixel(5 + 30 + 2, 5 + 30 + 2), Native(kOverlay)) << "the hover overlay below the item";
    MoveTo(5 + 4, 10);
    EXPECT_EQ(ItemColour(1), Native(kImage));
    EXPECT_EQ(Pixel(5 + 30 + 2, 5 + 30 + 2), 0u) << "the overlay went";
    // Moving straight from item 1 to item 0 queues the leave before the enter, each with the
    // item's name and its index as text.
    EXPECT_EQ(queued, (std::vector<Queued>{{PR_ONMAPIN, {"item1", "1"}},
                                           {PR_ONMAPOUT, {"item1", "1"}},
                                           {PR_ONMAPIN, {"item0", "0"}}}));
    queued.clear();

    Click();
    EXPECT_EQ(ItemColour(0), Native(kChoose));
    EXPECT_EQ(ParamMan->SelStr(), "item0");
    EXPECT_EQ(ParamMan->SelIndex(), 0);
    EXPECT_GT(menu->BusyCount(), 0);
    MoveTo(5 + 34, 10);
    EXPECT_EQ(menu->HoverIndex(), 0) << "the hover waits for the choice";
    for (int i = 0; i < 6; ++i)
        Step();
    EXPECT_EQ(menu->BusyCount(), 0);
    EXPECT_EQ(menu->HoverIndex(), 1) << "recomputed when the choice ended";
    EXPECT_EQ(ItemColour(0), Native(kImage));
    EXPECT_EQ(ItemColour(1), Native(kHover));
    // More than two events may be there, because the hover recomputed after the choice adds a
    // leave and an enter. Only the first two are fixed here.
    ASSERT_GE(queued.size(), 2u);
    EXPECT_EQ(queued[0], (Queued{PR_ONSELECT, {"item0", "0"}}));
    EXPECT_EQ(queued[1], (Queued{PR_ONPLAYEND, {"item0", "0"}}));
    // In order: enter item 1, leave it, enter item 0, select, play end, then leave item 0 and
    // enter item 1 once the hover is free again.
    EXPECT_EQ(Log(), "IOISEOI");
}

TEST_F(ScenePrevMenuTest, AClickDuringTheChoiceCutsItShort) {
    WriteMenu();
    Start();
    MoveTo(5 + 4, 10);
    Click();
    ASSERT_GT(menu->BusyCount(), 0);
    queued.clear();
    // This press comes 32 after the first, inside the choose picture's 64, so a busy count of zero
    // one tick later is due to the press and not to the picture running out.
    Screen().LeftPressPending = true;
    Screen().LeftHeld = true;
    Step();
    EXPECT_EQ(menu->BusyCount(), 0);
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued[0], (Queued{PR_ONPLAYEND, {"item0", "0"}}));
    EXPECT_EQ(ItemColour(0), Native(kHover)) << "the hover look is back";
    Screen().LeftHeld = false;
    Step();
}

TEST_F(ScenePrevMenuTest, KeysMoveTheHoverWrappingAndReturnChoosesWithAutoScrap) {
    WriteMenu();
    Start(true);
    const int objects = Bases->GetObjectCount();
    EXPECT_EQ(objects, 1 + 5 + 0) << "the menu and its item pictures";
    Press(37);
    EXPECT_EQ(menu->HoverIndex(), 4) << "left from nothing: the last item";
    Press(39);
    EXPECT_EQ(menu->HoverIndex(), 0) << "right wraps";
    // Down steps forward like right, from item 0 to item 1.
    Press(40);
    EXPECT_EQ(menu->HoverIndex(), 1);
    EXPECT_EQ(ItemColour(1), Native(kHover));
    Press(13);
    EXPECT_EQ(ItemColour(1), Native(kChoose));
    EXPECT_EQ(ParamMan->SelStr(), "item1");
    for (int i = 0; i < 6; ++i)
        Step();
    EXPECT_EQ(Bases->FindComponent("pm"), nullptr);
    EXPECT_EQ(Bases->GetObjectCount(), 0) << "the menu and its pictures left";
    EXPECT_EQ(ItemColour(1), 0u);
    EXPECT_EQ(Log().find('E'), std::string::npos) << "AutoScrap instead of OnPlayEnd";
}

TEST_F(ScenePrevMenuTest, GroupsAndTheItemOperations) {
    WriteMenu();
    Start();
    // The radio group's first item shows selected; choosing the second moves the look.
    MoveTo(5 + 90 + 4, 10);
    Click();
    for (int i = 0; i < 6; ++i)
        Step();
    EXPECT_TRUE(menu->GetItemSelected(3));
    EXPECT_FALSE(menu->GetItemSelected(2));
    EXPECT_EQ(ItemColour(2), Native(kImage));
    MoveTo(5 + 120 + 4, 10);
    EXPECT_EQ(ItemColour(3), Native(kSelected));
    // The toggle item chosen twice is clear again.
    Click();
    // The choice has to finish before the next click, since a press during it would only cut it
    // short.
    for (int i = 0; i < 6; ++i)
        Step();
    EXPECT_TRUE(menu->GetItemSelected(4));
    Click();
    for (int i = 0; i < 6; ++i)
        Step();
    EXPECT_FALSE(menu->GetItemSelected(4));

    // Through the script's item functions: a disabled item is not hit, the pointer over it leaves the menu.
    EXPECT_EQ(Eval("SetEnabled(\"pm\", \"item0\", FALSE)"), "0");
    EXPECT_EQ(Eval("GetEnabled(\"pm\", 0)"), "FALSE");
    MoveTo(5 + 4, 10);
    EXPECT_EQ(menu->HoverIndex(), -1);
    EXPECT_NE(Screen().HoverObject(), menu);
    // Hiding the first item of a radio group without flags selects the next visible one.
    Eval("SetSelected(\"pm\", \"item3\", FALSE)");
    Eval("SetVisible(\"pm\", 2, FALSE)");
    Step();
    EXPECT_EQ(Eval("GetSelected(\"pm\", \"item3\")"), "TRUE");
    EXPECT_EQ(Eval("GetGroupIndex(\"pm\", \"item4\")"), "-1");
    EXPECT_EQ(ItemColour(3), Native(kSelected));
    EXPECT_EQ(ItemColour(2), 0u);
}

TEST_F(ScenePrevMenuTest, APictureNameNeverClimbsOutOfTheProject) {
    // A real picture in the project's parent directory, in a colour used nowhere else, so that
    // loading it would show on the screen.
    const std::filesystem::path beside =
        dir.Path().parent_path() / (dir.Path().filename().string() + "-beside.vsk");
    outside_ = beside.string();
    {
        std::ofstream out(beside, std::ios::binary);
        const std::string bytes = Plain(20, kOutside);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    PrevMenuButtonSpec outside;
    outside.name = "outside";
    outside.x = 0;
    outside.y = 20;
    // Seen from the menu folder, two steps up lead out of the project to the directory holding
    // this file.
    outside.image = "..\\..\\" + beside.filename().string();
    WriteMenu(outside);
    Start();
    ASSERT_EQ(menu->GetCount(), 6);
    // The item is kept, but its source is cut down to the bare file name, without the climbing
    // steps.
    EXPECT_EQ(menu->Items().Picture(5)->GetSource(), beside.filename().string());
    EXPECT_NE(Pixel(5 + 10, 5 + 20 + 10), Native(kOutside));
}

}  // namespace
}  // namespace kavo::test
