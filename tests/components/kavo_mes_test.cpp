// The message box on the real scene, with scripts run by the interpreter: Japanese tagged text revealed
// over frames onto the screen surface, waits, the play-start handler holding the reveal, link clicks,
// notify events, page changes and the already-read marks. Characters come from the fake rasteriser,
// whose default glyph fills its whole 12-pixel cell.
#include "components/kavo_mes.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "components/base_panel.h"
#include "components/component_props.h"
#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "components/kavo_read_list.h"
#include "files/text_lines.h"
#include "graphics/font_pixel_manager.h"
#include "graphics/screen_manager.h"
#include "platform/text_encoding.h"
#include "script/param_value.h"
#include "tests/engine/script_fixture.h"
#include "tests/support/fake_display.h"
#include "tests/support/fake_font_rasterizer.h"
#include "tests/support/project_writer.h"
#include "tests/support/vesk_writer.h"

namespace kavo::test {
namespace {

constexpr int32_t kLeft = 8;
constexpr int32_t kTop = 8;
constexpr int32_t kInk = 0x00FFFF;

std::string Sj(std::string_view utf8) {
    return platform::Utf8ToCp932(utf8);
}

// An event seen in the queue: its id and arguments.
struct Seen {
    uint8_t id = 0;
    std::vector<std::string> args;
    friend bool operator==(const Seen&, const Seen&) = default;
};

// The text of a message command as the history would build it: tagged text laid out whole.
class TaggedSource : public TKavoNewMesData {
public:
    explicit TaggedSource(std::string text) : text_(std::move(text)) {}
    void ClearLines() override { text_.clear(); }
    void BuildPages(TQrWord& document, std::vector<std::unique_ptr<TWdPage>>& pages, bool, int32_t) override {
        document.ParseTags(SplitLines(text_));
        document.EvaluateVariables(0, -1);
        document.Layout(pages, 0, -1);
    }

private:
    std::string text_;
};

class MessageBoxTest : public ScriptTest {
protected:
    MessageBoxTest() {
        fake.defaultGlyph = platform::TFakeGlyph::Solid(12, 12, 0, 12, 12);
        FontPixelMan().SetRasterizer(&fake);
        manager = std::make_unique<TScreenManager>(display, 160, 80, 160, 80, false);
        ScreenManager = manager.get();
        panel.CreateGlobals();
    }
    ~MessageBoxTest() override {
        project.reset();
        Project = nullptr;
        callMan.reset();
        KavoFinalize();
        ScreenManager = nullptr;
        FontPixelMan().SetRasterizer(nullptr);
    }

    // The project around the start page.
    void Open(const PageWriter& start) {
        ProjectFile file;
        file.screenWidth = 160;
        file.screenHeight = 80;
        dir.Write("kavo.kpb", ProjectFileBytes(file));
        WritePage("start.ksb", start);
        PageWriter idle;
        idle.Wait(None(), Value(Int(100)));
        WritePage("slow.ksb", idle);
        project = std::make_unique<TProject>();
        Project = project.get();
        Bases->SetWidth(project->Width());
        Bases->SetHeight(project->Height());
    }
    // A waiting script and a box of 120 x 48 at (kLeft, kTop) named "mes".
    TKavoMes& Play() {
        PageWriter start;
        start.Wait(None(), Value(Int(100000)));
        Open(start);
        TKavoMes& mes = CreateComponent<TKavoMes>(*Bases);
        mes.SetName("mes");
        mes.SetParent(Bases->ActiveBase());
        mes.SetLeft(kLeft);
        mes.SetTop(kTop);
        mes.SetWidth(120);
        mes.SetHeight(48);
        mes.SetFontColor(kInk);
        mes.SetTextDelay(256);
        return mes;
    }
    // Frames as the shell runs them; the events queued in each are noted before they are handled.
    void Frames(int count = 1) {
        for (int i = 0; i < count; ++i) {
            TickGap = 16;
            GlobalClock += 16;
            Bases->ProcessInput();
            Note();
            project->Run();
            // Entries leave the queue only while the script runs: what is there now is known.
            noted.clear();
            for (int e = 0; e < Bases->Events().Count(); ++e)
                noted.insert(Bases->Events().GetItem(e));
            Bases->Update();
            Note();
            Bases->Draw();
            manager->Present(&Bases->PresentView());
        }
    }
    void Note() {
        TTimerList& queue = Bases->Events();
        for (int e = 0; e < queue.Count(); ++e) {
            const TTimerData* entry = queue.GetItem(e);
            if (entry->sender == mesSerial && noted.insert(entry).second)
                seen.push_back({entry->eventId, entry->arguments.Items()});
        }
    }
    // Frames until the box has shown its page completely (at most two seconds).
    void RevealAll(TKavoMes& mes) {
        Frames(2);
        for (int i = 0;
             i < 125 && (mes.GetPlayState() == LP_PLAY || Bases->IndexOfEvent(mes, PR_ONPLAYSTART) >= 0); ++i)
            Frames();
        Frames(2);
    }
    std::vector<Seen> SeenOf(uint8_t id) const {
        std::vector<Seen> of;
        for (const Seen& s : seen)
            if (s.id == id) of.push_back(s);
        return of;
    }
    // Whether the n-th character cell of the first row shows ink on the screen surface.
    bool Inked(int n) const {
        return (manager->ScreenSurface()->GetPixel(kLeft + 12 * n + 6, kTop + 6) & 0xFFFFFF) != 0;
    }
    TKavoBase& Screen() const { return *Bases->ActiveBase(); }
    void Click(int32_t x, int32_t y) {
        Screen().SetMousePos({x, y});
        Frames();
        Screen().LeftPressPending = true;
        Frames();
    }

    platform::TFakeFontRasterizer fake;
    FakeDisplay display;
    std::unique_ptr<TScreenManager> manager;
    TBasePanel panel;
    uint64_t mesSerial = 0;
    std::set<const TTimerData*> noted;
    std::vector<Seen> seen;
};

// Sets a text or handler property as the script's SetProp does.
void SetText(TKavoObject& component, uint8_t id, const std::string& text) {
    TParamStr value;
    value.SetAsStr(text);
    SetComponentProp(component, id, value);
}

// The handlers, then the text (UTF-8), as a script sets them.
void Show(TKavoMes& mes, const std::string& utf8,
          const std::vector<std::pair<uint8_t, std::string>>& handlers = {}) {
    for (const auto& [id, page] : handlers)
        SetText(mes, id, page);
    SetText(mes, PR_TEXT, Sj(utf8));
}

TEST_F(MessageBoxTest, ScriptRevealsJapaneseTextInOrderAndAWaitHoldsIt) {
    PageWriter start;
    start
        .Component(CommandCode::MesNew,
                   {{PR_NAME, Value(Text("mes"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_LEFT, Value(Int(kLeft))},
                    {PR_TOP, Value(Int(kTop))},
                    {PR_WIDTH, Value(Int(120))},
                    {PR_HEIGHT, Value(Int(48))},
                    {PR_FONTHEIGHT, Value(Int(12))},
                    {PR_FONTCOLOR, Value(Int(kInk))},
                    {PR_TEXTDELAY, Value(Int(256))},
                    {PR_TEXT, Value(Text(Sj("あい<WAIT VALUE=-500>う</WAIT>え")))}},
                   Base().RunThrough())
        .Wait(None(), Value(Int(100000)));
    Open(start);
    std::vector<int> first(4, -1);
    for (int frame = 0; frame < 80; ++frame) {
        Frames();
        for (int n = 0; n < 4; ++n)
            if (first[n] < 0 && Inked(n)) first[n] = frame;
    }
    auto* found = dynamic_cast<TKavoMes*>(Bases->FindComponent("mes"));
    ASSERT_NE(found, nullptr);
    TKavoMes& mes = *found;
    EXPECT_EQ(mes.GetParent(), Bases->ActiveBase());
    EXPECT_EQ(mes.GetCount(), 1);
    EXPECT_EQ(mes.GetText(), Sj("あいうえ"));
    EXPECT_FALSE(Inked(4));
    ASSERT_GE(first[0], 0);
    EXPECT_LT(first[0], first[1]);
    EXPECT_LT(first[1], first[2]);
    // 50 ms between glyphs at text delay 256, 500 ms after the one the WAIT tag holds.
    EXPECT_GE((first[1] - first[0]) * 16, 48);
    EXPECT_LE((first[1] - first[0]) * 16, 64);
    EXPECT_GE((first[3] - first[2]) * 16, 496);
    EXPECT_LE((first[3] - first[2]) * 16, 528);
    EXPECT_EQ(mes.GetPlayState(), LP_STOP);
    EXPECT_FALSE(mes.GetPlaying());
}

TEST_F(MessageBoxTest, TextPausedHoldsTheRevealUntilCleared) {
    TKavoMes& mes = Play();
    Show(mes, "あいうえお");
    Frames(6);
    const std::string before = mes.GetText();
    ASSERT_FALSE(before.empty());
    mes.SetTextPaused(true);
    Frames(10);
    EXPECT_EQ(mes.GetText(), before);
    mes.SetTextPaused(false);
    Frames(10);
    EXPECT_GT(mes.GetText().size(), before.size());
}

TEST_F(MessageBoxTest, ThePlayStartHandlerRunsBeforeAnythingIsRevealed) {
    TKavoMes& mes = Play();
    Show(mes, "あいう", {{PR_ONPLAYSTART, "slow.ksb"}, {PR_ONPLAYING, "slow.ksb"}});
    mesSerial = mes.Serial();
    int held = 0;
    for (int frame = 0; frame < 60 && (held == 0 || Bases->IndexOfEvent(mes, PR_ONPLAYSTART) >= 0); ++frame) {
        Frames();
        if (Bases->IndexOfEvent(mes, PR_ONPLAYSTART) < 0) continue;
        ++held;
        EXPECT_EQ(mes.GetText(), "");
        EXPECT_FALSE(Inked(0));
        EXPECT_TRUE(SeenOf(PR_ONPLAYING).empty());
    }
    EXPECT_GE(held * 16, 100) << "the handler waits 100 ms";
    EXPECT_EQ(SeenOf(PR_ONPLAYSTART), (std::vector<Seen>{{PR_ONPLAYSTART, {"0"}}}));
    RevealAll(mes);
    EXPECT_EQ(mes.GetText(), Sj("あいう"));
    const std::vector<Seen> playing = SeenOf(PR_ONPLAYING);
    ASSERT_FALSE(playing.empty());
    EXPECT_EQ(playing.front().args, std::vector<std::string>{Sj("あ")});
}

TEST_F(MessageBoxTest, ALinkClickQueuesItsEventOnceWhileItIsHandled) {
    AddInt("n");
    PageWriter handler;
    handler.Calc(Assign("n", ocPlus, Var("n"), Int(1))).Wait(None(), Value(Int(200)));
    WritePage("link.ksb", handler);
    TKavoMes& mes = Play();
    Show(mes, "<A HREF=\"go\\nnow\">リンク</A>です", {{PR_ONLINK, "link.ksb"}});
    mesSerial = mes.Serial();
    mes.SetTextDelay(0);
    RevealAll(mes);
    const uint32_t plain = manager->ScreenSurface()->GetPixel(kLeft + 6, kTop + 6);
    Click(kLeft + 6, kTop + 6);
    EXPECT_NE(manager->ScreenSurface()->GetPixel(kLeft + 6, kTop + 6), plain) << "drawn in the hover colour";
    Screen().LeftPressPending = true;
    Frames();
    EXPECT_EQ(SeenOf(PR_ONLINK), (std::vector<Seen>{{PR_ONLINK, {Sj("リンク"), "go", "now"}}}));
    Frames(20);
    EXPECT_EQ(IntVar("n"), 1);
    EXPECT_LT(Bases->IndexOfEvent(mes, PR_ONLINK), 0);
    // Leaving the box puts the link back in its colour.
    Screen().SetMousePos({150, 70});
    Frames();
    EXPECT_EQ(manager->ScreenSurface()->GetPixel(kLeft + 6, kTop + 6), plain);
    Click(kLeft + 18, kTop + 6);
    EXPECT_EQ(SeenOf(PR_ONLINK).size(), 2u);
    // Plain text has no link: a click there queues nothing.
    Frames(20);
    Click(kLeft + 12 * 4 + 6, kTop + 6);
    Frames(20);
    EXPECT_EQ(IntVar("n"), 2);
    EXPECT_EQ(SeenOf(PR_ONLINK).size(), 2u);
}

TEST_F(MessageBoxTest, CaptureLinkLetsClicksOnPlainTextThrough) {
    AddInt("under");
    PageWriter handler;
    handler.Calc(Assign("under", ocPlus, Var("under"), Int(1)));
    WritePage("under.ksb", handler);
    TKavoMes& mes = Play();
    Show(mes, "<A HREF=go>リンク</A>です", {{PR_ONLINK, "slow.ksb"}});
    TKavoControl& below = CreateComponent<TKavoControl>(*Bases);
    below.SetParent(Bases->ActiveBase());
    below.SetPriority(-1);
    below.SetBounds(0, 0, 160, 80);
    below.SetOnLBtnDown("under.ksb");
    mesSerial = mes.Serial();
    mes.SetCaptureLink(true);
    mes.SetTextDelay(0);
    RevealAll(mes);
    Click(kLeft + 12 * 4 + 6, kTop + 6);
    Frames(3);
    EXPECT_EQ(IntVar("under"), 1) << "plain text of the box lets the click through";
    EXPECT_TRUE(SeenOf(PR_ONLINK).empty());
    Click(kLeft + 6, kTop + 6);
    Frames(3);
    EXPECT_EQ(IntVar("under"), 1);
    EXPECT_EQ(SeenOf(PR_ONLINK).size(), 1u);
}

TEST_F(MessageBoxTest, EventTagsNotifyTheScriptLineByLine) {
    TKavoMes& mes = Play();
    Show(mes, "前<EVENT VALUE=\"a\\nb\">後", {{PR_ONNOTIFY, "slow.ksb"}});
    mesSerial = mes.Serial();
    RevealAll(mes);
    EXPECT_EQ(SeenOf(PR_ONNOTIFY), (std::vector<Seen>{{PR_ONNOTIFY, {"a", "b"}}}));
    EXPECT_EQ(mes.GetText(), Sj("前後"));
}

TEST_F(MessageBoxTest, PagesReadToTheEndAreMarkedAndAnswerThePlayStart) {
    TKavoMes& mes = Play();
    Show(mes, "", {{PR_ONPLAYSTART, "slow.ksb"}});
    mesSerial = mes.Serial();
    Frames();
    // What the message command does with a recording text of three pages.
    mes.SourceKind = TKavoMes::kFromRecordingCommand;
    mes.SourcePage = "Start";
    mes.SourceCommand = 3;
    mes.MesData = std::make_unique<TaggedSource>(Sj("一<BR CLEAR>二<BR CLEAR>三"));
    mes.BeginText(false);
    ASSERT_EQ(mes.GetCount(), 3);
    EXPECT_EQ(mes.GetIndex(), -1);
    mes.SetIndex(0);
    RevealAll(mes);
    EXPECT_TRUE(TextRead->IsPageRead("START", 3, 0));

    const auto lastPlayStart = [&] { return SeenOf(PR_ONPLAYSTART).back().args; };
    mes.SetIndex(1);
    Frames();
    EXPECT_EQ(lastPlayStart(), std::vector<std::string>{"0"});
    // Left before it was revealed: page 1 is not marked; page 0 answers "1".
    mes.SetIndex(0);
    Frames();
    EXPECT_EQ(lastPlayStart(), std::vector<std::string>{"1"});
    RevealAll(mes);
    EXPECT_FALSE(TextRead->IsPageRead("Start", 3, 1));

    // The page shown again changes nothing: no play-start event.
    const size_t starts = SeenOf(PR_ONPLAYSTART).size();
    mes.SetIndex(0);
    mes.SetIndex(7);
    Frames();
    EXPECT_EQ(SeenOf(PR_ONPLAYSTART).size(), starts);

    // ClrRead forgets the marks.
    TextRead->Clear();
    mes.SetIndex(2);
    mes.SetIndex(0);
    Frames();
    EXPECT_EQ(lastPlayStart(), std::vector<std::string>{"0"});

    // Text set by the script records nothing.
    mes.SetText(Sj("新しい"));
    EXPECT_EQ(mes.SourceKind, TKavoMes::kFromScript);
    EXPECT_EQ(mes.GetIndex(), 0);
    RevealAll(mes);
    EXPECT_FALSE(TextRead->IsPageRead("Start", 3, 0)) << "the mark still pending is not this text's";
}

TEST_F(MessageBoxTest, PicturesInTheTextComeFromTheImageLists) {
    VeskFrameSpec frame;
    frame.width = 4;
    frame.height = 4;
    VeskLayerSpec layer;
    // 24-bit file pixels are 0x00RRGGBB.
    layer.pixels = PackPixels(4, 4, 24, [](int32_t, int32_t) { return 0x00FF00u; });
    frame.layers.push_back(layer);
    VeskFileSpec file;
    file.frames.push_back(frame);
    dir.Write("pic.vsk", WriteVesk(file));
    TKavoMes& mes = Play();
    Show(mes, "絵<IMG SRC=pic.vsk>");
    mes.SetTextDelay(0);
    RevealAll(mes);
    EXPECT_EQ(mes.GetText(), Sj("絵"));
    // Bottom-aligned after the character: it stands on the base line of the 12-pixel row.
    const auto pixel = [&](int32_t x, int32_t y) {
        return manager->ScreenSurface()->GetPixel(x, y) & 0xFFFFFF;
    };
    EXPECT_EQ(pixel(kLeft + 13, kTop + 9),
              static_cast<uint32_t>(manager->ScreenSurface()->ColorToPixel(0x00FF00)));
    EXPECT_EQ(pixel(kLeft + 13, kTop + 7), 0u);
    EXPECT_EQ(pixel(kLeft + 17, kTop + 9), 0u);
}

TEST_F(MessageBoxTest, APageShownAgainStartsUnscrolled) {
    TKavoMes& mes = Play();
    Show(mes, "一<BR CLEAR>二");
    ASSERT_EQ(mes.GetCount(), 2);
    mes.SetScrollY(7);
    EXPECT_EQ(mes.ShownPage()->Scroll(), 7);
    mes.SetIndex(1);
    mes.SetIndex(0);
    EXPECT_EQ(mes.GetScrollY(), 0);
    EXPECT_EQ(mes.ShownPage()->Scroll(), 0);
    EXPECT_TRUE(mes.GetPlaying()) << "not the last page";
}

TEST_F(MessageBoxTest, AnEmptyTextShowsNothing) {
    TKavoMes& mes = Play();
    Show(mes, "");
    Frames(3);
    EXPECT_EQ(mes.GetCount(), 0);
    EXPECT_EQ(mes.GetText(), "");
    EXPECT_FALSE(mes.GetPlaying());
    EXPECT_EQ(mes.GetPlayState(), LP_STOP);
}

}  // namespace
}  // namespace kavo::test
