/*
 * Builds pages as bytes with PageWriter, reads them back into TPage and checks what comes out:
 * commands, property masks, labels, errors and the page's own variable. Most tests need no
 * interpreter; the last ones put a page under a TCallMan and check single steps and the trace.
 * Byte layout is checked from both ends, by the values read and by the stream being used up,
 * because one field of the wrong width would shift everything after it. The fixture supplies the
 * shared state the tests look at: the variable store, the message box record, the close count and
 * TerminateFlag.
 */
#include <gtest/gtest.h>

#include "engine/commands_component.h"
#include "engine/commands_flow.h"
#include "files/error.h"
#include "platform/text_encoding.h"
#include "tests/engine/script_fixture.h"

namespace kavo::test {
namespace {

using C = CommandCode;

// One command of every code, in code order; component commands carry a name and a left position.
void WriteEveryCommand(PageWriter& p) {
    // The same two properties serve every component command, so a component's mask row has just
    // the bits for PR_NAME and PR_LEFT. Tests rely on the other properties, such as PR_TOP, being
    // absent.
    const PropertyExprs props = {{PR_NAME, Value(Text("box"))}, {PR_LEFT, Value(Int(10))}};
    p.If(True()).Elseif(False()).Else().Label("top").Jump("a.ksb", 0).Call("a.ksb", 0, "r", {Value(Int(1))});
    p.Exit(False()).Wait(None(), Value(Int(10)), True());
    for (C c : {C::BoxNew, C::ImgNew, C::MesNew, C::Timer, C::Movie}) p.Component(c, props);
    FlipRecord flip;
    flip.names = {Value(Text("a")), Value(Text("b"))};
    p.Flip(flip);
    p.Calc(Assign("x", Int(1))).VarNew("v", PT_INT, Value(Int(3)), 2).VarDel("v");
    p.GetProp(Value(Text("box")), Value(Int(PR_LEFT)), "x").SetProp(Value(Text("box")), Value(Int(3)), Value(Int(5)));
    p.ObjDel(Value(Text("box"))).TextIns("glyphs", Value(Text("mes")), True(), True(), True());
    p.MovieStop(Value(Text("m")), Value(Int(100)), True(), False()).ClrHist();
    for (C c : {C::Cinema, C::Caption, C::Menu}) p.Component(c, props);
    p.MenuClose(Value(Text("menu"))).Comment("note").TextClr(Value(Text("mes")));
    p.CallHist(Value(Text("mes")), Value(Int(0)), Value(Int(5)), True(), Value(Text("fmt")));
    // On this page a command's index equals its code, so the targets can be checked by counting:
    // While is command 31 and WhileLoop is 33. While points forward to 33; WhileLoop and Continue
    // point back to 31. Inserting a command earlier would shift these targets and break the index
    // checks in the version test.
    p.Component(C::Button, props).While(False(), 33).WhileInit(None()).WhileLoop(None(), 31);
    p.Break(False(), -1).Continue(False(), 31);
    for (C c : {C::ParticleNew, C::FireNew}) p.Component(c, props);
    p.GameSave(Value(Int(1)), "slot", 7, Value(Text("caption"))).GameLoad(Value(Int(1)));
    p.PCReset("a.ksb", 0, true).Reset("a.ksb", 0);
    for (C c : {C::Sound, C::EditNew, C::MemoNew}) p.Component(c, props);
    p.Terminate().DoEvent().ClrRead();
    for (C c : {C::MapImgNew, C::WaveNew, C::TileNew, C::SliderNew, C::ScrollbarNew, C::GaugeNew, C::CGCaption})
        p.Component(c, props);
    p.MediaPlay(Value(Text("m"))).Component(C::PrevMenuNew, props);
    p.PropMotion(Value(Text("pm")), Value(Text("box")), Value(Int(PR_LEFT)), Value(Int(100)), Value(Int(500)),
                 Value(Int(0)), True());
    p.FormatHist(Value(Text("mes")), Value(Text("fmt")));
    p.Cabinet(C::SaveCabinet, props, False(), {Value(Text("box"))});
    p.Cabinet(C::LoadCabinet, props, True(), {});
}

// Reads a page from memory and hands it to the caller. The result of LoadFromStream goes to
// accepted when the caller passes it; an exception from the reader passes straight through.
// Leftover bytes count as a failure, so input must end where the reader stops.
std::unique_ptr<TPage> LoadBytes(const std::string& bytes, bool* accepted = nullptr) {
    auto page = std::make_unique<TPage>();
    TMemoryStream stream(bytes);
    const bool ok = page->LoadFromStream(stream);
    if (accepted != nullptr) *accepted = ok;
    EXPECT_EQ(stream.Remaining(), 0) << "the reader must take exactly the bytes written";
    return page;
}

class PageTest : public ScriptTest {};

// Every version the reader accepts, with each version gate on both sides of its version.
TEST_F(PageTest, EveryCommandLoadsInEveryVersion) {
    for (int32_t version : {103, 104, 105, 106, 107, 108, 110, 111, 112}) {
        SCOPED_TRACE(version);
        PageWriter writer(version, PT_STR);
        WriteEveryCommand(writer);
        TPage page;
        TMemoryStream stream(writer.Bytes());
        ASSERT_TRUE(page.LoadFromStream(stream));
        // A field read in a version that does not write it, or skipped in one that does, leaves
        // the stream short or with bytes over, even when the commands look right.
        EXPECT_EQ(stream.Remaining(), 0);
        ASSERT_EQ(page.CommandCount(), kCommandCount);
        EXPECT_EQ(page.ResultType(), PT_STR);
        for (int i = 0; i < kCommandCount; ++i) {
            EXPECT_EQ(page.GetCommand(i)->GetCode(), i);
            EXPECT_EQ(page.GetCommand(i)->LineNumber(), i + 1);
        }
        auto* box = dynamic_cast<TComComponent*>(page.GetCommand(static_cast<int>(C::BoxNew)));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetStr(PR_NAME, ""), "box");
        EXPECT_EQ(box->GetInt(PR_LEFT, -1), 10);
        // PR_TOP was never written, so it has no expression and GetInt must return the caller's
        // default, here 77.
        EXPECT_EQ(box->Expression(PR_TOP), nullptr);
        EXPECT_EQ(box->GetInt(PR_TOP, 77), 77);
    }
}

TEST_F(PageTest, BaseRecordAndHighBitOfTheCode) {
    PageWriter writer;
    writer.Calc(None(), Base().Indent(3).Disabled().RunThrough().Line(42));
    // The high bit turns the Call's code 5 into 0x85 in the file; the reader has to drop that bit
    // before it picks the command class.
    writer.Call("x.ksb", 0, "", {}, True(), Base().HighBit());
    auto page = LoadBytes(writer.Bytes());
    ASSERT_EQ(page->CommandCount(), 2);
    const TCommand& calc = *page->GetCommand(0);
    EXPECT_EQ(calc.Indent(), 3);
    EXPECT_TRUE(calc.GetDisabled());
    EXPECT_TRUE(calc.GetRunThrough());
    EXPECT_EQ(calc.LineNumber(), 42);
    EXPECT_NE(dynamic_cast<TComCall*>(page->GetCommand(1)), nullptr) << "0x85 is a Call";
}

// The mask table: a record size above 21 keeps 21 bytes, below keeps what there is; records past the
// 61st are skipped.
TEST_F(PageTest, MaskRecordsOfOtherSizes) {
    struct Case {
        int32_t count, size;
        bool highIdKept;
    } cases[] = {{61, 21, true}, {61, 30, true}, {64, 21, true}, {64, 30, true}, {61, 10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " x " << c.size);
        PageWriter writer;
        // With 64 records of 30 bytes the table takes 1920 bytes, of which 61 x 21 = 1281 are
        // kept. The surplus must still be consumed, or the first command would be read from the
        // middle of the table.
        writer.maskCount = c.count;
        writer.maskRecordSize = c.size;
        // Id 100 lies in byte 12, beyond a 10-byte record: such a page carries no expression for it.
        PropertyExprs props = {{PR_LEFT, Value(Int(5))}};
        if (c.highIdKept) props.push_back({100, Value(Int(1))});
        // The Calc behind the component shows that the reader took the right number of
        // expressions: one too many or too few would garble the second command.
        writer.Component(C::BoxNew, props).Calc(Assign("x", Int(1)));
        auto page = LoadBytes(writer.Bytes());
        ASSERT_EQ(page->CommandCount(), 2);
        EXPECT_TRUE(page->MaskHas(static_cast<uint8_t>(C::BoxNew), PR_LEFT));
        EXPECT_EQ(page->MaskHas(static_cast<uint8_t>(C::BoxNew), 100), c.highIdKept);
        // Mask rows belong to one command code each, so the bits set for BoxNew must not show up
        // under ImgNew.
        EXPECT_FALSE(page->MaskHas(static_cast<uint8_t>(C::ImgNew), PR_LEFT));
    }
}

TEST_F(PageTest, TwoPagesReadTheSameCommandByTheirOwnMasks) {
    PageWriter a, b;
    a.Component(C::BoxNew, {{PR_LEFT, Value(Int(1))}});
    b.Component(C::BoxNew, {{PR_LEFT, Value(Int(2))}, {PR_TOP, Value(Int(3))}});
    auto pa = LoadBytes(a.Bytes()), pb = LoadBytes(b.Bytes());
    EXPECT_EQ(static_cast<TComComponent*>(pa->GetCommand(0))->Expression(PR_TOP), nullptr);
    EXPECT_EQ(static_cast<TComComponent*>(pb->GetCommand(0))->GetInt(PR_TOP, 0), 3);
}

TEST_F(PageTest, VersionsOutsideTheReadRange) {
    // Four bytes are just the version number. For a newer version the reader stops there, reports
    // success and leaves the page empty.
    PageWriter newer(113);
    newer.Calc(None());
    bool accepted = false;
    auto page = LoadBytes(newer.Bytes().substr(0, 4), &accepted);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(page->CommandCount(), 0);

    PageWriter old(102);
    old.Calc(None());
    dir.Write("old.ksb", old.Bytes());
    TPage oldPage;
    // An old version is tested through Load, since the message shown starts with the page name.
    // The page stays empty and the program is told to end, without an exception.
    oldPage.Load("old.ksb");
    EXPECT_EQ(oldPage.CommandCount(), 0);
    EXPECT_TRUE(TerminateFlag);
    EXPECT_EQ(closes, 1);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "old.ksb\r\n" + platform::Utf8ToCp932("リビルドしてください"));
    EXPECT_EQ(box.shown[0].caption, platform::Utf8ToCp932("警告"));
}

TEST_F(PageTest, BadInputIsAClearError) {
    PageWriter writer;
    // The command codes run from 0 to 60, so 61 is the first one without a class.
    writer.Raw(61, std::string(10, '\0'));
    TPage page;
    TMemoryStream stream(writer.Bytes());
    try {
        page.LoadFromStream(stream);
        FAIL() << "code 61 has no command";
    } catch (const EKavoError& e) {
        EXPECT_EQ(std::string(e.what()), platform::Utf8ToCp932("不正なコマンド"));
    }
    EXPECT_THROW(TPage().Load("missing.ksb"), EKavoError);

    // Every truncation of a full page fails cleanly.
    PageWriter full;
    WriteEveryCommand(full);
    const std::string bytes = full.Bytes();
    // The cuts start at 0, so an empty stream must throw as well. The step of 7 keeps the number
    // of loads down while still landing at varied places inside the fields.
    for (size_t n = 0; n < bytes.size(); n += 7) {
        TPage cut;
        TMemoryStream s(bytes.substr(0, n));
        EXPECT_THROW(cut.LoadFromStream(s), EKavoError) << n;
    }
    // Counts the file cannot hold.
    TMemoryStream huge;
    WriteStreamInt(huge, 112);
    WriteStreamByte(huge, 1);
    for (int32_t v : {0x7FFFFFFF, 0x7FFFFFFF}) WriteStreamInt(huge, v);
    // Writing leaves the position at the end; without the rewind the load would fail for lack of
    // bytes and never reach the huge counts.
    huge.SetPosition(0);
    EXPECT_THROW(TPage().LoadFromStream(huge), EStreamError);
}

TEST_F(PageTest, LabelsAndComments) {
    PageWriter writer;
    writer.Comment("start").Label("start").Label("Other");
    auto page = LoadBytes(writer.Bytes());
    // The search also matches the text of a Comment and returns the first hit, so the Comment at 0
    // wins over the Label of the same text at 1.
    EXPECT_EQ(page->IndexOfLabel("start"), 0);
    EXPECT_EQ(page->IndexOfLabel("other"), -1) << "labels compare case-sensitively";
    EXPECT_EQ(page->IndexOfLabel("Other"), 2);
    EXPECT_TRUE(page->GetCommand(0)->GetDisabled());
    EXPECT_EQ(page->IndexOfCommand(page->GetCommand(2)), 2);
}

TEST_F(PageTest, StateHeader) {
    // The header is a four-letter tag and three digits. With the right tag all seven bytes are
    // consumed, even if the digits are no number and the result is 0. A wrong tag, which includes
    // another letter case, or too short a stream puts the position back to 0.
    struct Case {
        std::string bytes;
        int32_t number;
        int64_t position;
    } cases[] = {{"kavo100xyz", 100, 7}, {"kavo042", 42, 7}, {"kavoABC", 0, 7}, {"KAVO100", 0, 0}, {"kavo", 0, 0}};
    for (const Case& c : cases) {
        TMemoryStream s(c.bytes);
        EXPECT_EQ(TCommand::ReadStateHeader(s), c.number) << c.bytes;
        EXPECT_EQ(s.GetPosition(), c.position) << c.bytes;
    }
}

// Only the page object that made the page's own variable frees it: a second object of the same name
// (a copy loaded for reading, an evicted one) leaves it to the page that runs.
TEST_F(PageTest, OnlyThePageThatMadeItsOwnVariableFreesIt) {
    // Held by pointer so that the test decides when the page is destroyed, which is the moment its
    // variable is freed.
    auto running = std::make_unique<TPage>();
    running->SetName("own.ksb");
    TParamCollectionItem* own = running->OwnVariable(PT_INT);
    ASSERT_NE(own, nullptr);
    own->SetAsInt(5);
    {
        TPage reader;
        reader.SetName("own.ksb");
        // The existing integer variable comes back although a string is asked for; the type
        // matters only when the variable is made.
        EXPECT_EQ(reader.OwnVariable(PT_STR), own) << "the variable there is shared, not made again";
    }
    // The variable's name is the byte 0x01 followed by the page name. In such a literal the page
    // name must not begin with a hex digit: in "\x01base" the letters b and a would become part of
    // the escape.
    ASSERT_NE(Find("\x01own.ksb"), nullptr);
    EXPECT_EQ(IntVar("\x01own.ksb"), 5);
    running.reset();
    EXPECT_EQ(Find("\x01own.ksb"), nullptr);

    AddInt("\x01made.ksb", 7);  // made by someone else: no page frees it
    {
        TPage page;
        page.SetName("made.ksb");
        page.OwnVariable(PT_INT);
    }
    EXPECT_EQ(IntVar("\x01made.ksb"), 7);
}

// The step: a page ends outside its commands; a disabled command is passed without being entered; a
// command that fails after moving on does not leave the next one entered.
TEST_F(PageTest, Step) {
    AddInt("x");
    PageWriter writer;
    writer.Wait(None(), Value(Int(50)), None(), Base().Disabled().RunThrough());
    writer.VarNew("", PT_INT);
    writer.Wait(None(), Value(Int(40)));
    dir.Write("s.ksb", writer.Bytes());
    // This local object hides the fixture's callMan. Step is driven by hand here, and page,
    // yields, entered and pc are the test's own variables, which each call updates and the next
    // one takes over.
    TCallMan callMan;
    TPage* page = callMan.Start("s.ksb");
    bool yields = false, entered = false;
    int32_t pc = 0;
    callMan.SetRunThrough(true);
    page->Step(callMan, page, yields, entered, pc);
    EXPECT_EQ(pc, 1);
    EXPECT_FALSE(entered);
    EXPECT_TRUE(callMan.RunThrough()) << "a disabled command leaves the run-through flag alone";
    page->Step(callMan, page, yields, entered, pc);  // VarNew without a name raises after moving on
    EXPECT_EQ(pc, 2);
    EXPECT_FALSE(entered);
    page->Step(callMan, page, yields, entered, pc);
    EXPECT_TRUE(entered);
    EXPECT_TRUE(yields);
    EXPECT_EQ(static_cast<TComWait*>(page->GetCommand(2))->Remaining(), 40) << "the Wait was entered";
    // The page has three commands, so 3 is the first position past the end; Step reports the end
    // by setting the page pointer to null.
    pc = 3;
    page->Step(callMan, page, yields, entered, pc);
    EXPECT_EQ(page, nullptr);
}

TEST_F(PageTest, TraceLinesOncePerCommand) {
    // The lambda captures nothing, so the vector it fills must be static; clearing it drops lines
    // from an earlier run in the same process.
    static std::vector<std::string> lines;
    lines.clear();
    KavoLogWrite = [](const char* text) { lines.emplace_back(text); };
    PageWriter writer;
    writer.Calc(None(), Base().RunThrough().Line(7)).Wait(None(), Value(Int(40)), None(), Base().Line(9));
    WritePage("t.ksb", writer);
    StartOn("t.ksb");
    GlobalClock = 0xABC;
    // The first Run executes the run-through Calc and enters the Wait, giving two lines. The
    // second Run continues the same Wait and must add none. The clock value 0xABC appears as eight
    // lower-case hex digits.
    callMan->Run();
    callMan->Run();
    EXPECT_EQ(lines, (std::vector<std::string>{"00000abc : t.ksb(7)", "00000abc : t.ksb(9)"}));
}

}  // namespace
}  // namespace kavo::test
