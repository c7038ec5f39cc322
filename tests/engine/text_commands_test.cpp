// The text, history and media commands run by the interpreter on the real scene: messages from glyph
// streams revealed, cleared by a handler and shown again from the history; the media commands on a small
// stand-in component kind. Characters come from the fake rasteriser, whose glyph fills its 12-pixel cell.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "components/history_formats.h"
#include "components/kavo_base_list.h"
#include "components/kavo_mes.h"
#include "components/kavo_read_list.h"
#include "engine/commands_text.h"
#include "engine/page.h"
#include "files/stream_io.h"
#include "graphics/font_pixel_manager.h"
#include "platform/text_encoding.h"
#include "script/param_store.h"
#include "tests/engine/scene_fixture.h"
#include "tests/support/fake_font_rasterizer.h"
#include "tests/support/glyph_stream_writer.h"

namespace kavo::test {
namespace {

constexpr int32_t kInk = 0x00FFFF;
const Base RT = Base().RunThrough();

std::string Sj(std::string_view utf8) {
    return platform::Utf8ToCp932(utf8);
}

// One message of one page: the characters, then optionally a variable.
std::string Message(std::string_view utf8, std::string_view variable = {}) {
    GlyphStreamWriter writer(112);
    writer.Style(GlyphStreamStyle{}).Text(Sj(utf8), 0);
    if (!variable.empty()) writer.Var(0, variable);
    return writer.Bytes();
}

// A box over the whole screen, 12-pixel characters, rows 2 apart, revealed at once.
PropertyExprs MessageBox(const std::string& onPlayEnd = "end.ksb", const std::string& onPlayStart = "") {
    return {{PR_NAME, Value(Text("mes"))},
            {PR_PARENT, Value(Text(""))},
            {PR_LEFT, Value(Int(0))},
            {PR_TOP, Value(Int(0))},
            {PR_WIDTH, Value(Int(64))},
            {PR_HEIGHT, Value(Int(48))},
            {PR_FONTHEIGHT, Value(Int(12))},
            {PR_LINESPACE, Value(Int(2))},
            {PR_FONTCOLOR, Value(Int(kInk))},
            {PR_TEXTDELAY, Value(Int(0))},
            {PR_ONPLAYEND, Value(Text(onPlayEnd))},
            {PR_ONPLAYSTART, Value(Text(onPlayStart))}};
}

class TextCommandsTest : public SceneScriptTest {
protected:
    TextCommandsTest() {
        fake.defaultGlyph = platform::TFakeGlyph::Solid(12, 12, 0, 12, 12);
        FontPixelMan().SetRasterizer(&fake);
    }
    ~TextCommandsTest() override { FontPixelMan().SetRasterizer(nullptr); }

    TKavoMes* Mes() const { return dynamic_cast<TKavoMes*>(Bases->FindComponent("mes")); }
    // Frames until the variable reaches the value (at most four seconds); false when it never does.
    bool FramesUntil(const std::string& name, int32_t value) {
        for (int i = 0; i < 250; ++i) {
            if (IntVar(name) == value) return true;
            Frames();
        }
        return IntVar(name) == value;
    }
    // Whether character cell n of the row whose top is y shows ink.
    bool Inked(int n, int32_t top) const { return Pixel(12 * n + 6, top + 6) != 0; }
    // The play-start arguments queued for the box, noted after the script and after the update.
    void NoteFrames(int count) {
        for (int i = 0; i < count; ++i) {
            TickGap = 16;
            GlobalClock += 16;
            Bases->ProcessInput();
            project->Run();
            NotePlayStarts();
            Bases->Update();
            NotePlayStarts();
            Bases->Draw();
            manager->Present(&Bases->PresentView());
        }
    }
    // An entry is new when it was not in the queue at the note before.
    void NotePlayStarts() {
        std::set<const TTimerData*> present;
        for (int e = 0; e < Bases->Events().Count(); ++e) {
            const TTimerData* entry = Bases->Events().GetItem(e);
            if (entry->eventId != PR_ONPLAYSTART) continue;
            present.insert(entry);
            if (!queued.contains(entry)) playStarts.push_back(entry->arguments.Items().at(0));
        }
        queued = std::move(present);
    }

    platform::TFakeFontRasterizer fake;
    std::set<const TTimerData*> queued;
    std::vector<std::string> playStarts;
};

// Three messages, each waited on until the play-end handler clears it; then the history laid out like
// the box shows them again, one row each, the variable with the value it had when shown.
TEST_F(TextCommandsTest, MessagesAreShownClearedAndShownAgainFromTheHistory) {
    AddInt("score");
    AddInt("step");
    AddStr("clr");
    store.FindVariable("clr")->SetAsStr("mes");
    PageWriter end;
    end.TextClr(Value(Var("clr")));
    WritePage("end.ksb", end);
    PageWriter start;
    start.Component(CommandCode::MesNew, MessageBox(), RT)
        .FormatHist(Value(Text("mes")), Value(Text("log")), RT)
        .TextIns(Message("あい"), Value(Text("mes")), True(), True(), None(), RT)
        .Calc(Assign("score", Int(2)), RT)
        .TextIns(Message("う", "score"), Value(Text("mes")), True(), True(), None(), RT)
        .Calc(Assign("score", Int(99)), RT)
        .TextIns(Message("えおか"), Value(Text("mes")), True(), True(), None(), RT)
        .Calc(Assign("step", Int(1)), RT)
        .Wait(None(), Value(Int(200)))
        .Calc(Assign("clr", Text("")), RT)
        .CallHist(Value(Text("mes")), Value(Int(0)), Value(Int(100)), False(), Value(Text("log")), RT)
        .Calc(Assign("step", Int(2)), RT)
        .Wait(None(), Value(Int(200)))
        .CallHist(Value(Text("mes")), Value(Int(1000)), Value(Int(5)), False(), Value(Text("log")), RT)
        .CallHist(Value(Text("mes")), Value(Int(INT32_MAX - 5)), Value(Int(10)), False(), Value(Text("log")),
                  RT)
        .Calc(Assign("step", Int(3)), RT)
        .Wait(None(), Value(Int(200)))
        .TextClr(Value(Text("mes")), RT)
        .ClrHist(RT)
        .CallHist(Value(Text("mes")), Value(Int(0)), Value(Int(100)), False(), Value(Text("log")), RT)
        .Calc(Assign("step", Int(4)), RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(3);
    TKavoMes* mes = Mes();
    ASSERT_NE(mes, nullptr);
    EXPECT_EQ(mes->GetText(), Sj("あい"));
    EXPECT_TRUE(Inked(0, 0) && Inked(1, 0));
    EXPECT_FALSE(Inked(2, 0));
    EXPECT_EQ(IntVar("step"), 0) << "the message command waits while the box shows its text";

    ASSERT_TRUE(FramesUntil("step", 1));
    EXPECT_EQ(mes->GetCount(), 0);
    const TKavoHistoryFormat* log = HistoryFormatMan->FindFormat("log");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->History().GetCount(), 3 * 14) << "a row of 12 pixels and the line space each";
    EXPECT_EQ(HistoryFormatMan->FindFormat("")->History().GetCount(), 3);

    ASSERT_TRUE(FramesUntil("step", 2));
    Frames(3);
    ASSERT_EQ(mes->GetCount(), 1);
    EXPECT_EQ(mes->SourceKind, TKavoMes::kFromHistory);
    for (const auto& [row, cells] : std::vector<std::pair<int32_t, int>>{{0, 2}, {14, 2}, {28, 3}}) {
        SCOPED_TRACE(row);
        for (int n = 0; n < 4; ++n)
            EXPECT_EQ(Inked(n, row), n < cells) << n;
    }
    const TWdPage* shown = mes->ShownPage();

    ASSERT_TRUE(FramesUntil("step", 3));
    EXPECT_EQ(mes->ShownPage(), shown) << "a start past the history replays nothing, near 2^31 too";

    ASSERT_TRUE(FramesUntil("step", 4));
    Frames(2);
    EXPECT_EQ(mes->GetCount(), 0) << "an empty history replays nothing";
    EXPECT_EQ(log->History().GetCount(), 0);
    EXPECT_FALSE(Inked(0, 0));
}

// A plain format keeping three entries; a replay stacks the pages kept by the box's height.
TEST_F(TextCommandsTest, APlainFormatKeepsItsMaximumCountOfPages) {
    AddInt("step");
    HistoryFormatMan->FindFormat("")->History().MaxCount = 3;
    PageWriter start;
    start.Component(CommandCode::MesNew, MessageBox(""), RT);
    for (const char* text : {"一", "二二", "三三三", "四", "五五"})
        start.TextIns(Message(text), Value(Text("mes")), True(), False(), None(), RT);
    start.TextClr(Value(Text("mes")), RT)
        .CallHist(Value(Text("mes")), Value(Int(1)), Value(Int(10)), True(), None(), RT)
        .Calc(Assign("step", Int(1)), RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    ASSERT_TRUE(FramesUntil("step", 1));
    Frames(3);
    const THistoryOldDataList& plain = HistoryFormatMan->FindFormat("")->History().PlainEntries();
    ASSERT_EQ(plain.Count(), 3);
    EXPECT_EQ(plain.GetPageName(0), "start.ksb");
    EXPECT_EQ(plain.Entry(0).command, 3);
    // Entries 1 and 2 of the three kept ("四", "五五"), packed: rows at 0 and 14.
    TKavoMes* mes = Mes();
    ASSERT_NE(mes, nullptr);
    ASSERT_EQ(mes->GetCount(), 1);
    EXPECT_TRUE(Inked(0, 0));
    EXPECT_FALSE(Inked(1, 0));
    EXPECT_TRUE(Inked(1, 14));
    EXPECT_FALSE(Inked(2, 14));
}

// The same recording message read to its end is announced as read; after ClrRead it is new again. A
// text command without text leaves the box alone and never waits.
TEST_F(TextCommandsTest, ClrReadMakesAReadMessageNewAgain) {
    AddInt("step");
    AddInt("round");
    // The handler lasts a few ticks, so that its entry is seen in the queue.
    PageWriter handler;
    handler.Wait(None(), Value(Int(40)));
    WritePage("ps.ksb", handler);
    PageWriter start;
    start.Component(CommandCode::MesNew, MessageBox("", "ps.ksb"), RT)
        .Calc(Assign("round", ocPlus, Var("round"), Int(1)), RT)
        .TextIns("", Value(Text("mes")), True(), True(), None(), RT)
        .TextIns(Message("既読"), Value(Text("mes")), True(), False(), None(), RT)
        .Wait(None(), Value(Int(300)))
        .If(Value(ocEqual, Var("round"), Int(2)), RT)
        .ClrRead(Base().Indent(1).RunThrough())
        .Jump("start.ksb", 1, Value(ocSmall, Var("round"), Int(3)), RT)
        .Calc(Assign("step", Int(1)), RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    while (IntVar("step") != 1 && GlobalClock < 5000)
        NoteFrames(1);
    ASSERT_EQ(IntVar("step"), 1);
    EXPECT_EQ(playStarts, (std::vector<std::string>{"0", "1", "0"}));
    EXPECT_TRUE(TextRead->IsPageRead("START.KSB", 3, 0));
}

// A play-start handler interrupts the waiting message command; it goes on waiting for the same box.
TEST_F(TextCommandsTest, AWaitingMessageKeepsItsBoxAcrossAHandler) {
    AddInt("step");
    PageWriter handler;
    handler.Wait(None(), Value(Int(60)));
    WritePage("ps.ksb", handler);
    PageWriter start;
    start.Component(CommandCode::MesNew, MessageBox("", "ps.ksb"), RT)
        .TextIns(Message("待つ"), Value(Text("mes")), True(), True(), None(), RT)
        .Calc(Assign("step", Int(1)), RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(20);
    ASSERT_NE(Mes(), nullptr);
    EXPECT_EQ(Mes()->GetText(), Sj("待つ"));
    EXPECT_EQ(IntVar("step"), 0);
    Mes()->SetText("");
    Frames(1);
    EXPECT_EQ(IntVar("step"), 1);
}

// A page the box reads through its own cache has no name of its own to take away: the running page's
// own variable stays when that copy is freed.
TEST_F(TextCommandsTest, PagesReadForTheBoxLeaveTheRunningPagesVariableAlone) {
    AddInt(std::string("\x01") + "start.ksb", 5);
    PageWriter start;
    start.Component(CommandCode::MesNew, MessageBox(""), RT)
        .TextIns(Message("あ"), Value(Text("mes")), True(), False(), None(), RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(2);
    ASSERT_NE(Mes(), nullptr);
    ASSERT_EQ(Mes()->GetCount(), 1);
    Mes()->MesData->Cache().Clear();
    EXPECT_EQ(IntVar(std::string("\x01") + "start.ksb"), 5);
}

// A component kind that only keeps what the media commands touch.
class FakeMedia final : public TKavoComponent {
public:
    using TKavoComponent::TKavoComponent;
    uint8_t GetPlayState() const override { return state; }
    void SetPlayState(uint8_t value) override { state = value; }
    std::string GetSource() const override { return source; }
    void SetSource(std::string_view value) override { source = value; }
    int32_t GetDelay() const override { return delay; }
    void SetDelay(int32_t value) override { delay = value; }
    void PlayFromStart() override { ++restarts; }

    uint8_t state = LP_PLAY;
    std::string source = "a.ogg";
    int32_t delay = 0;
    int restarts = 0;
};

FakeMedia& Media(const std::string& name, uint8_t state, const std::string& source = "a.ogg") {
    FakeMedia& media = CreateComponent<FakeMedia>(*Bases);
    media.SetName(name);
    media.state = state;
    media.source = source;
    return media;
}

// Fade-outs on what plays, stops that delete, restarts, and a menu close that waits for its menu. The
// waiting commands carry the run-through byte: they must still give the tick back.
TEST_F(TextCommandsTest, MediaCommandsStopFadeRestartAndClose) {
    AddInt("step");
    dir.Write("a.ogg", "x");
    FakeMedia& fading = Media("fading", LP_PLAY);
    FakeMedia& idle = Media("idle", LP_STOP);
    FakeMedia& disc = Media("disc", LP_PLAYFADE, "CD_03");
    FakeMedia& missing = Media("missing", LP_PLAY, "gone.ogg");
    Media("stopped", LP_PLAY);
    FakeMedia& replayed = Media("replayed", LP_STOP);
    PageWriter start;
    start.MovieStop(Value(Text("idle")), Value(Int(500)), True(), None(), RT)
        .MovieStop(Value(Text("disc")), Value(Int(300)), False(), None(), RT)
        .MovieStop(Value(Text("missing")), Value(Int(500)), False(), None(), RT)
        .MovieStop(Value(Text("stopped")), Value(Int(0)), True(), None(), RT)
        .MovieStop(Value(Text("nobody")), Value(Int(0)), True(), None(), RT)
        .MediaPlay(Value(Text("replayed")), RT)
        .Calc(Assign("step", Int(1)), RT)
        .MovieStop(Value(Text("fading")), Value(Int(500)), True(), None(), RT)
        .Calc(Assign("step", Int(2)), RT)
        .MenuClose(Value(Text("menu")), RT)
        .Calc(Assign("step", Int(3)), RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(1);
    EXPECT_EQ(IntVar("step"), 1);
    EXPECT_EQ(idle.state, LP_STOP);
    EXPECT_EQ(idle.delay, 0) << "nothing to fade";
    EXPECT_EQ(disc.state, LP_STOPFADE) << "a disc track has no file to look for";
    EXPECT_EQ(disc.delay, 300);
    EXPECT_EQ(missing.state, LP_PLAY);
    EXPECT_EQ(replayed.restarts, 1);
    EXPECT_EQ(fading.state, LP_STOPFADE);
    EXPECT_EQ(fading.delay, 500);
    EXPECT_EQ(Bases->FindComponent("stopped"), nullptr) << "stopped and deleted at once";

    Frames(3);
    EXPECT_EQ(IntVar("step"), 1) << "waits while the fading component exists";
    fading.Delete();
    Frames(3);
    EXPECT_EQ(IntVar("step"), 2) << "waits for the menu to exist";
    FakeMedia& menu = Media("menu", LP_PLAY);
    Frames(1);
    EXPECT_EQ(IntVar("step"), 3);
    EXPECT_EQ(menu.state, LP_STOPFADE);
}

// A saved state whose target was gone names none: the command does not wait on the screen instead.
TEST_F(TextCommandsTest, AStateWithoutTargetNamesNoComponent) {
    PageWriter start;
    start.Wait(None(), Value(Int(100000)));
    Play(start);
    TPage page;
    for (uint8_t code : {uint8_t(CommandCode::MovieStop), uint8_t(CommandCode::TextIns)}) {
        SCOPED_TRACE(int(code));
        std::unique_ptr<TCommand> command = page.CreateCommand(code);
        TMemoryStream state;
        state.WriteBuffer("kavo100", 7);
        WriteStreamString(state, "");
        WriteStreamByte(state, 1);
        WriteStreamByte(state, 0);
        state.SetPosition(0);
        command->LoadState(state);
        EXPECT_TRUE(command->YieldsControl());
        TPage* current = &page;
        int32_t pc = 0;
        command->Execute(*project->CallMan(), current, pc);
        EXPECT_EQ(pc, 1);
    }
}

// With a history of eight plain entries, a replay from 5 of 10 shows entries 5 to 7.
TEST_F(TextCommandsTest, AReplayIsCutToTheEntriesThereAre) {
    AddInt("step");
    PageWriter start;
    start.Component(CommandCode::MesNew, MessageBox(""), RT);
    for (int i = 0; i < 8; ++i)
        start.TextIns(Message(i == 5 ? "五" : "字"), Value(Text("mes")), True(), False(), None(), RT);
    start.TextClr(Value(Text("mes")), RT)
        .CallHist(Value(Text("mes")), Value(Int(5)), Value(Int(10)), True(), None(), RT)
        .Calc(Assign("step", Int(1)), RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    ASSERT_TRUE(FramesUntil("step", 1));
    TKavoMes* mes = Mes();
    ASSERT_NE(mes, nullptr);
    const THistoryOldDataList& shown = mes->MesData->PlainEntries();
    ASSERT_EQ(shown.Count(), 3);
    EXPECT_EQ(shown.Entry(0).command, 1 + 5);
    EXPECT_EQ(shown.Entry(2).command, 1 + 7);
}

}  // namespace
}  // namespace kavo::test
