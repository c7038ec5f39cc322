#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/commands_flow.h"
#include "platform/text_encoding.h"
#include "platform/timing.h"
#include "tests/engine/script_fixture.h"

namespace kavo::test {
namespace {

const Base RT = Base().RunThrough();
Expr Inc(const std::string& name, int32_t by = 1) { return Assign(name, ocPlus, Var(name), Int(by)); }

class InterpreterTest : public ScriptTest {
protected:
    // A variable that a game reset keeps.
    void AddStatusInt(const std::string& name) {
        AddInt(name);
        Find(name)->SetStatus(true);
    }
    TTimerData& Queue(const std::string& handler, TComponentId sender = 7, uint8_t id = 36) {
        scene.components[sender] = "btn" + std::to_string(sender);
        return scene.queue.AddEvent(sender, handler, id);
    }
    // A main script that ends at once: the interpreter idles and takes events.
    void IdleMain() {
        PageWriter main;
        main.Exit();
        WritePage("start.ksb", main);
        StartOn("start.ksb");
    }
    // Looks in the cache without touching the interpreter's state.
    TComWait& WaitAt(const std::string& page, int index) {
        for (int i = 0; i < callMan->PageCount(); ++i)
            if (callMan->GetPageAt(i)->GetName() == page)
                return static_cast<TComWait&>(*callMan->GetPageAt(i)->GetCommand(index));
        throw std::runtime_error("page not cached");
    }
};

// Run-through commands share a tick; the Wait's first execution consumes nothing and each later one the
// tick's gap; queued events run at the start of a pass.
TEST_F(InterpreterTest, RunThroughWaitAndEventsBetweenSteps) {
    AddInt("a");
    AddInt("b");
    PageWriter main;
    main.Calc(Inc("a"), RT).Calc(Inc("b"), RT).Wait(None(), Value(Int(100))).Calc(Assign("a", Int(100)));
    WritePage("start.ksb", main);
    PageWriter handler;
    handler.Calc(Assign("b", Int(50)));
    WritePage("h.ksb", handler);
    StartOn("start.ksb");

    Tick();
    EXPECT_EQ(IntVar("a"), 1);
    EXPECT_EQ(IntVar("b"), 1);
    EXPECT_EQ(callMan->ProgramCounter(), 2);
    EXPECT_EQ(WaitAt("start.ksb", 2).Remaining(), 100);
    Tick();
    EXPECT_EQ(WaitAt("start.ksb", 2).Remaining(), 84);
    Queue("h.ksb");
    Tick();
    EXPECT_EQ(IntVar("b"), 50) << "the event ran first";
    EXPECT_EQ(scene.queue.Count(), 0);
    EXPECT_EQ(WaitAt("start.ksb", 2).Remaining(), 68) << "and the Wait went on in the same pass";
    Tick(4);  // 52, 36, 20, 4
    EXPECT_EQ(callMan->ProgramCounter(), 2);
    Tick();
    EXPECT_EQ(callMan->ProgramCounter(), 3);
    EXPECT_EQ(IntVar("a"), 1);
    Tick();
    EXPECT_EQ(IntVar("a"), 100);
}

// The trace names the handler page of an event when it starts, then its commands as they step.
TEST_F(InterpreterTest, TraceOfAnEventHandler) {
    static std::vector<std::string> lines;
    lines.clear();
    KavoLogWrite = [](const char* text) { lines.emplace_back(text); };
    IdleMain();
    PageWriter handler;
    handler.Calc(None(), Base().Line(3)).Label("go", Base().Line(5)).Calc(None(), Base().Line(6));
    WritePage("h.ksb", handler);
    Queue("h.ksb:go");
    lines.clear();
    Tick();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "00000010 : <Event>h.ksb(5)");
    EXPECT_EQ(lines[1], "00000010 : h.ksb(5)");
}

TEST_F(InterpreterTest, WaitEndsWhenItsConditionTurnsFalse) {
    AddInt("go");
    PageWriter main;
    main.Wait(Value(ocEqual, Var("go"), Int(0)), Value(Int(0))).Calc(Assign("go", Int(5)));
    WritePage("start.ksb", main);
    StartOn("start.ksb");
    Tick(20);
    EXPECT_EQ(callMan->ProgramCounter(), 0) << "time 0 waits while the condition holds";
    store.FindVariable("go")->SetAsInt(1);
    Tick(2);
    EXPECT_EQ(IntVar("go"), 5);
}

TEST_F(InterpreterTest, BlockingWaitHoldsEventsBack) {
    AddInt("n");
    PageWriter main;
    main.Wait(None(), Value(Int(48)), True()).Wait(None(), Value(Int(1000)));
    WritePage("start.ksb", main);
    PageWriter handler;
    handler.Calc(Inc("n"));
    WritePage("h.ksb", handler);
    StartOn("start.ksb");
    Tick();
    Queue("h.ksb");
    Tick(3);  // 32, 16, 0: the blocking Wait ends
    EXPECT_EQ(IntVar("n"), 0);
    EXPECT_EQ(callMan->ProgramCounter(), 1);
    Tick();
    EXPECT_EQ(IntVar("n"), 1);
}

TEST_F(InterpreterTest, IfElseifElse) {
    AddInt("a");
    AddInt("r");
    AddInt("s");
    for (int a : {1, 2, 3}) {
        SCOPED_TRACE(a);
        Find("a")->SetAsInt(a);
        Find("s")->SetAsInt(0);
        PageWriter main;
        main.If(Value(ocEqual, Var("a"), Int(1)), RT).Calc(Assign("r", Int(1)), Base().Indent(1).RunThrough());
        main.Elseif(Value(ocEqual, Var("a"), Int(2)), RT).Calc(Assign("r", Int(2)), Base().Indent(1).RunThrough());
        main.Else().Calc(Assign("r", Int(3)), Base().Indent(1).RunThrough());
        main.Calc(Inc("s"), RT);
        // An If whose condition fails, without Elseif or Else: its block is skipped.
        main.If(False(), RT).Calc(Assign("s", Int(99)), Base().Indent(1).RunThrough()).Calc(Inc("s"), RT);
        WritePage("start.ksb", main);
        StartOn("start.ksb");
        Tick(3);
        EXPECT_EQ(IntVar("r"), a);
        EXPECT_EQ(IntVar("s"), 2);
    }
}

TEST_F(InterpreterTest, WhileWithContinueAndBreak) {
    AddInt("i");
    AddInt("sum");
    AddInt("done");
    PageWriter main;
    main.WhileInit(Assign("i", Int(0)));                                   // 0
    main.While(Value(ocSmall, Var("i"), Int(10)), 7, RT);                  // 1
    main.Calc(Inc("i"), Base().Indent(1).RunThrough());                   // 2
    main.Continue(Value(ocEqual, Var("i"), Int(3)), 6, Base().Indent(1).RunThrough());
    main.Break(Value(ocEqual, Var("i"), Int(8)), 7, Base().Indent(1).RunThrough());
    main.Calc(Assign("sum", ocPlus, Var("sum"), Var("i")), Base().Indent(1).RunThrough());
    main.WhileLoop(None(), 1);                                             // 6
    main.Calc(Assign("done", Int(1)));                                     // 7
    main.Break(True(), -1).Calc(Assign("done", Int(2)));
    WritePage("start.ksb", main);
    StartOn("start.ksb");
    Tick();
    EXPECT_EQ(IntVar("sum"), 1 + 2 + 4 + 5 + 6 + 7);
    EXPECT_EQ(IntVar("done"), 1);
    Tick(3);
    EXPECT_EQ(IntVar("done"), 1) << "Break with target -1 ends the page";
}

TEST_F(InterpreterTest, JumpGoesToAnotherPageAndPassesOverAMissingOne) {
    AddInt("x");
    PageWriter main;
    main.Jump("missing.ksb", 0, True(), RT).Jump("b.ksb", 1, False(), RT).Jump("b.ksb", 1, True(), RT);
    WritePage("start.ksb", main);
    PageWriter b;
    b.Calc(Assign("x", Int(99))).Calc(Assign("x", Int(7)));
    WritePage("b.ksb", b);
    StartOn("start.ksb");
    Tick();
    EXPECT_EQ(IntVar("x"), 7);
    EXPECT_EQ(callMan->CurrentPage()->GetName(), "b.ksb");
}

// Arguments, the frame, the return value reaching the result variable whatever it holds.
TEST_F(InterpreterTest, CallWithArgumentsAndResult) {
    AddStr("r");
    AddInt("after");
    PageWriter main;
    main.Call("sub.ksb", 0, "r", {Value(Int(5)), Value(Var("nosuch")), Value(Text("x"))}, True(), RT);
    main.Calc(Assign("after", Int(1)));
    WritePage("start.ksb", main);
    PageWriter sub(112, PT_STR);
    sub.Wait(None(), Value(Int(20)));
    WritePage("sub.ksb", sub);
    StartOn("start.ksb");
    Tick();
    EXPECT_EQ(callMan->Stack().Count(), 1);
    EXPECT_EQ(store.CallLevel(), 1);
    ASSERT_EQ(callMan->GetArgCount(), 2) << "an argument without a value is left out";
    EXPECT_EQ(callMan->GetArg(0), "5");
    EXPECT_EQ(callMan->GetArg(1), "x");
    EXPECT_EQ(callMan->GetArg(2), "");
    ASSERT_NE(callMan->GetResultValue(), nullptr);
    EXPECT_EQ(callMan->GetResultValue()->GetValueType(), PT_STR);
    const std::string tricky = "say \"hi\" \\n \\\" \r\n end";
    callMan->GetResultValue()->SetAsStr(tricky);
    Tick(3);
    EXPECT_EQ(callMan->Stack().Count(), 0);
    EXPECT_EQ(store.CallLevel(), 0);
    EXPECT_EQ(Find("r")->GetAsStr(), tricky);
    EXPECT_EQ(callMan->GetArgCount(), 0);
    EXPECT_EQ(IntVar("after"), 1);
}

TEST_F(InterpreterTest, ResultIntoATargetThatIsNoVariableGoesThroughExpressionText) {
    static std::vector<std::string> texts;
    texts.clear();
    RunExpressionStringHook = [](std::string_view text) {
        texts.emplace_back(text);
        return true;
    };
    PageWriter main;
    main.Call("sub.ksb", 0, "arr[1]", {}, True(), RT);
    WritePage("start.ksb", main);
    PageWriter sub(112, PT_STR);
    sub.Wait(None(), Value(Int(1)));
    WritePage("sub.ksb", sub);
    StartOn("start.ksb");
    Tick();
    callMan->GetResultValue()->SetAsStr("a\"b\\c");
    Tick(3);
    EXPECT_EQ(texts, (std::vector<std::string>{"arr[1] = \"a\\\"b\\\\c\""}));
}

TEST_F(InterpreterTest, QuotingKeepsDoubleByteCharacters) {
    struct Case {
        std::string text, quoted;
    } cases[] = {{"", "\"\""},
                 {"plain", "\"plain\""},
                 {"q\"b\\", "\"q\\\"b\\\\\""},
                 {"\\n", "\"\\\\n\""},
                 {"\x95\x5c", "\"\x95\x5c\""},  // a trail byte 0x5C is no backslash
                 {"\r\n", "\"\r\n\""}};
    for (const Case& c : cases) EXPECT_EQ(QuoteStringConstant(c.text), c.quoted);
}

// A damaged page: a call to it and an event for it leave no frame, and nothing escapes the tick.
TEST_F(InterpreterTest, PagesThatFailToLoad) {
    AddInt("x");
    PageWriter good;
    good.Calc(None()).Calc(None());
    dir.Write("bad.ksb", good.Bytes().substr(0, 30));
    PageWriter main;
    main.Call("bad.ksb", 0, "", {}, True(), RT).Calc(Assign("x", Int(1)), RT).Wait(None(), Value(Int(0)));
    WritePage("start.ksb", main);
    StartOn("start.ksb");
    EXPECT_NO_THROW(Tick());
    EXPECT_EQ(callMan->Stack().Count(), 0);
    EXPECT_EQ(IntVar("x"), 1);

    Queue("bad.ksb");
    EXPECT_NO_THROW(Tick());
    EXPECT_EQ(callMan->Stack().Count(), 0);
    EXPECT_EQ(callMan->State(), 0);
    EXPECT_EQ(scene.queue.Count(), 0) << "the event is dropped, not retried for ever";
}

TEST_F(InterpreterTest, HandlerReferencesAndAMissingHandlerPage) {
    AddInt("n");
    PageWriter handler;
    handler.Calc(Inc("n", 1), RT).Label("go", RT).Calc(Inc("n", 10), RT);
    WritePage("h.ksb", handler);
    IdleMain();
    struct Case {
        std::string reference;
        int32_t added;
    } cases[] = {{"h.ksb:go", 10}, {"h.ksb", 11}, {"h.kxx:go", 10}, {"h.ksb:nolabel", 11}, {"h.ksb:", 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        const int32_t before = IntVar("n");
        Queue(c.reference);
        Tick();
        EXPECT_EQ(IntVar("n") - before, c.added);
        EXPECT_EQ(scene.queue.Count(), 0);
    }
    // An event whose page is missing must not hold up the next one.
    const int32_t before = IntVar("n");
    Queue("nope.ksb:go", 1);
    Queue("h.ksb:go", 2);
    Tick(2);
    EXPECT_EQ(IntVar("n") - before, 10);
    EXPECT_EQ(scene.queue.Count(), 0);
}

// A level-1 handler that waits lets the next event run at level 2 in the next tick; when that one
// finishes, the waiting handler goes on.
TEST_F(InterpreterTest, NestedEventLevels) {
    AddInt("log");
    AddInt("release");
    PageWriter h1;
    h1.Calc(Assign("log", ocPlus, Var("log"), Int(1)), RT);
    h1.Wait(Value(ocEqual, Var("release"), Int(0)), Value(Int(0)));
    h1.Calc(Assign("log", ocMul, Var("log"), Int(10)));
    WritePage("h1.ksb", h1);
    PageWriter h2;
    h2.Calc(Assign("log", ocPlus, Var("log"), Int(20)), RT).Calc(Assign("release", Int(1)), RT);
    WritePage("h2.ksb", h2);
    IdleMain();

    TTimerData& first = Queue("h1.ksb", 7);
    Tick();
    EXPECT_EQ(IntVar("log"), 1);
    EXPECT_EQ(first.level, 1);
    EXPECT_EQ(callMan->State(), 2);
    EXPECT_EQ(callMan->GetSenderName(), "btn7");
    TTimerData& second = Queue("h2.ksb", 8);
    Tick();
    EXPECT_EQ(IntVar("log"), 21);
    EXPECT_EQ(scene.queue.Count(), 1) << "the level-2 entry went when its handler ended";
    EXPECT_EQ(scene.queue.GetItem(0), &first);
    (void)second;
    Tick();
    EXPECT_EQ(IntVar("log"), 210);
    EXPECT_EQ(scene.queue.Count(), 0);
    EXPECT_EQ(callMan->State(), 0);
    EXPECT_EQ(callMan->GetSenderName(), "");
}

// A page called by a nested handler returns into that handler: its event entry and level stay.
TEST_F(InterpreterTest, CallInsideANestedHandlerKeepsItsLevel) {
    AddInt("release");
    AddInt("subran");
    PageWriter h1;
    h1.Wait(Value(ocEqual, Var("release"), Int(0)), Value(Int(0)));
    WritePage("h1.ksb", h1);
    PageWriter h2;
    h2.Call("sub.ksb", 0, "", {}, True(), RT).Wait(None(), Value(Int(20))).Calc(Assign("release", Int(1)), RT);
    WritePage("h2.ksb", h2);
    PageWriter sub;
    sub.Calc(Assign("subran", Int(1)), RT);
    WritePage("sub.ksb", sub);
    IdleMain();
    Queue("h1.ksb", 7);
    Tick();
    TTimerData& second = Queue("h2.ksb", 8);
    Tick();
    EXPECT_EQ(IntVar("subran"), 1);
    EXPECT_EQ(callMan->EventLevel(), 3);
    EXPECT_EQ(scene.queue.IndexOfEvent(8, 36), 1) << "the running entry still keeps a repeat out";
    EXPECT_EQ(second.level, 2);
    Tick(4);
    EXPECT_EQ(IntVar("release"), 1);
    EXPECT_EQ(scene.queue.Count(), 0);
    EXPECT_EQ(callMan->State(), 0);
}

// The running state of a Wait interrupted by an event survives the handler running the same Wait.
TEST_F(InterpreterTest, StateBlobOfAnInterruptedWait) {
    AddInt("h");
    PageWriter main;
    main.Label("again", RT).Wait(None(), Value(Int(100))).Calc(Inc("h"));
    WritePage("start.ksb", main);
    StartOn("start.ksb");
    Tick(2);
    EXPECT_EQ(WaitAt("start.ksb", 1).Remaining(), 84);
    Queue("start.ksb:again");
    Tick();
    EXPECT_EQ(callMan->Stack().Count(), 1);
    ASSERT_NE(callMan->Stack().GetFrame(0).state, nullptr);
    EXPECT_EQ(WaitAt("start.ksb", 1).Remaining(), 100) << "the handler entered the same Wait";
    Tick(7);  // the handler's Wait: 84 ... 4, then its end
    EXPECT_EQ(IntVar("h"), 0);
    Tick();
    EXPECT_EQ(IntVar("h"), 1) << "the handler went on after its Wait";
    EXPECT_EQ(callMan->Stack().Count(), 0);
    EXPECT_EQ(WaitAt("start.ksb", 1).Remaining(), 68) << "84 restored, then one gap";
}

TEST_F(InterpreterTest, PageCacheEvictsTheLeastRecentlyUsed) {
    PageWriter main;
    for (int i = 0; i < 12; ++i) main.Call("p" + std::to_string(i) + ".ksb", 0, "", {}, True(), RT);
    WritePage("start.ksb", main);
    PageWriter empty;
    empty.Calc(None(), RT);
    for (int i = 0; i < 12; ++i) WritePage("p" + std::to_string(i) + ".ksb", empty);
    StartOn("start.ksb");
    Tick();
    ASSERT_EQ(callMan->PageCount(), TCallMan::kPageCacheLimit);
    EXPECT_EQ(callMan->GetPageAt(0)->GetName(), "start.ksb");
    for (int i = 1; i < 10; ++i) EXPECT_EQ(callMan->GetPageAt(i)->GetName(), "p" + std::to_string(12 - i) + ".ksb");

    // The current page is never evicted, so the cache may grow past the limit.
    StartOn("p0.ksb");
    for (int i = 1; i < 12; ++i) callMan->GetPage("p" + std::to_string(i) + ".ksb");
    EXPECT_EQ(callMan->PageCount(), 12);
    EXPECT_EQ(callMan->GetPageAt(11)->GetName(), "p0.ksb");
}

TEST_F(InterpreterTest, VariablesByScope) {
    AddInt("seen");
    PageWriter main;
    main.VarNew("g", PT_INT, Value(Int(5)), 0, RT).VarNew("st", PT_INT, Value(Int(7)), 3, RT);
    main.VarNew("st", PT_INT, Value(Int(9)), 3, RT).VarNew("", PT_INT, None(), 0, RT);
    main.Call("sub.ksb", 0, "", {}, True(), RT).VarDel("g", RT).Wait(None(), Value(Int(0)));
    WritePage("start.ksb", main);
    PageWriter sub;
    sub.VarNew("loc", PT_STR, Value(Text("l")), 2, RT).VarNew("auto", PT_INT, Value(Int(2)), 1, RT);
    sub.Wait(None(), Value(Int(1)));
    WritePage("sub.ksb", sub);
    StartOn("start.ksb");
    Tick();
    EXPECT_EQ(IntVar("g"), 5);
    EXPECT_EQ(IntVar("st"), 7) << "a status variable keeps its value";
    ASSERT_NE(Find("loc"), nullptr);
    EXPECT_TRUE(Find("loc")->Local());
    EXPECT_EQ(Find("loc")->Level(), 1);
    EXPECT_EQ(Find("loc")->GetAsStr(), "l");
    EXPECT_EQ(Find("auto")->Level(), 1);
    EXPECT_TRUE(Find("st")->Status());
    Tick(3);
    EXPECT_EQ(Find("loc"), nullptr);
    EXPECT_EQ(Find("auto"), nullptr);
    EXPECT_EQ(Find("g"), nullptr);
    EXPECT_EQ(IntVar("st"), 7);
}

// The initial value goes through the setter of the record's type, not of the variable found: a real 1.5
// written as text into an integer variable reads as 0 there, where a plain conversion would give 1.
TEST_F(InterpreterTest, VarNewStoresThroughTheRecordsTypeIntoAVariableOfAnother) {
    AddInt("n", 4);
    PageWriter main;
    main.VarNew("n", PT_STR, Value(Real(1.5L)), 0, RT).VarNew("m", 0x81, Value(Int(3)), 0, RT);
    main.Wait(None(), Value(Int(0)));
    WritePage("start.ksb", main);
    StartOn("start.ksb");
    Tick();
    EXPECT_EQ(IntVar("n"), 0);
    ASSERT_NE(Find("m"), nullptr) << "the type byte's high bit still makes an integer";
    EXPECT_EQ(IntVar("m"), 0) << "but no setter of that type stores the value";
}

TEST_F(InterpreterTest, PCResetFromAHandlerRewritesTheMainContext) {
    AddInt("x");
    AddInt("after");
    AddInt("reached");
    PageWriter main;
    main.Wait(None(), Value(Int(0))).Calc(Assign("x", Int(1))).Label("t").Calc(Assign("reached", Int(1)));
    WritePage("start.ksb", main);
    PageWriter handler;
    handler.PCReset("start.ksb", 3, false, RT).Calc(Assign("after", Int(1)), RT);
    WritePage("h.ksb", handler);
    StartOn("start.ksb");
    Tick();
    Queue("h.ksb");
    Tick();
    EXPECT_EQ(IntVar("after"), 1) << "the handler went on after PCReset";
    EXPECT_EQ(IntVar("reached"), 1) << "the main script resumed at the target";
    EXPECT_EQ(IntVar("x"), 0);
    EXPECT_EQ(scene.queue.Count(), 0);
}

TEST_F(InterpreterTest, FullPCResetRestartsAndClearsTheQueue) {
    AddInt("n");
    PageWriter main;
    main.Calc(Inc("n"), RT).Wait(None(), Value(Int(0)));
    WritePage("start.ksb", main);
    PageWriter handler;
    handler.Call("sub.ksb", 0, "", {}, True(), RT);
    WritePage("h.ksb", handler);
    PageWriter sub;
    sub.PCReset("start.ksb", 0, true, RT);
    WritePage("sub.ksb", sub);
    StartOn("start.ksb");
    Tick();
    Queue("h.ksb");
    Queue("h.ksb", 9);
    Tick();
    EXPECT_EQ(IntVar("n"), 2);
    EXPECT_EQ(scene.queue.Count(), 0);
    EXPECT_EQ(callMan->Stack().Count(), 0);
    EXPECT_EQ(store.CallLevel(), 0);
    EXPECT_EQ(callMan->State(), 0);
}

TEST_F(InterpreterTest, ResetClearsTheGame) {
    AddStatusInt("done");
    PageWriter main;
    main.VarNew("game", PT_INT, Value(Int(1)), 0, RT).VarNew("keep", PT_INT, Value(Int(1)), 3, RT);
    main.Reset("start.ksb", 4, RT).Calc(Assign("done", Int(9))).Calc(Assign("done", Int(1)));
    WritePage("start.ksb", main);
    StartOn("start.ksb");
    Tick();
    EXPECT_EQ(scene.resets, 1);
    EXPECT_EQ(scene.historyClears, 1);
    EXPECT_EQ(Find("game"), nullptr);
    EXPECT_NE(Find("keep"), nullptr);
    EXPECT_EQ(IntVar("done"), 1);
}

// A Wait whose time is read from a variable without a value type fails on entry at every step; it must
// not hold the script (here: spin in one tick) for ever.
TEST_F(InterpreterTest, ACommandThatCannotBeEnteredIsPassedOver) {
    AddInt("x");
    PageWriter main;
    main.VarNew("ref", PT_NONE, None(), 0, RT).Wait(None(), Value(Var("ref")), None(), RT);
    main.Calc(Assign("x", Int(1)));
    WritePage("start.ksb", main);
    StartOn("start.ksb");
    Tick();
    EXPECT_EQ(IntVar("x"), 1);
}

// A reset to a page that cannot be had resets nothing and is passed over, in a handler too (where a
// command failing in place would spin the tick for ever).
TEST_F(InterpreterTest, ResetToAMissingPage) {
    AddStatusInt("after");
    AddInt("game", 5);
    PageWriter main;
    main.Reset("gone.ksb", 0, RT).PCReset("gone.ksb", 0, true, RT).Calc(Inc("after"), RT);
    main.Wait(None(), Value(Int(0)));
    WritePage("start.ksb", main);
    PageWriter handler;
    handler.PCReset("gone.ksb", 0, false, RT).Calc(Inc("after"), RT);
    WritePage("h.ksb", handler);
    StartOn("start.ksb");
    Tick();
    EXPECT_EQ(IntVar("after"), 1);
    EXPECT_EQ(IntVar("game"), 5);
    EXPECT_EQ(scene.resets, 0);
    Queue("h.ksb");
    Tick();
    EXPECT_EQ(IntVar("after"), 2);
    EXPECT_EQ(scene.queue.Count(), 0);
}

// The page to return to was evicted and can no longer be read: it ends at once, nothing escapes.
TEST_F(InterpreterTest, ReturnToAPageThatCannotBeLoaded) {
    PageWriter main;
    main.Call("sub.ksb", 0, "", {}, True(), RT).Calc(None());
    WritePage("start.ksb", main);
    PageWriter sub;
    for (int i = 0; i < 11; ++i) sub.Call("p" + std::to_string(i) + ".ksb", 0, "", {}, True(), RT);
    sub.Wait(None(), Value(Int(1)));
    WritePage("sub.ksb", sub);
    PageWriter empty;
    empty.Calc(None(), RT);
    for (int i = 0; i < 11; ++i) WritePage("p" + std::to_string(i) + ".ksb", empty);
    StartOn("start.ksb");
    Tick();
    for (int i = 0; i < callMan->PageCount(); ++i) ASSERT_NE(callMan->GetPageAt(i)->GetName(), "start.ksb");
    std::filesystem::remove(dir.File("start.ksb"));
    EXPECT_NO_THROW(Tick(3));
    EXPECT_EQ(callMan->Stack().Count(), 0);
    EXPECT_EQ(callMan->CurrentPage(), nullptr);
}

// A step that leaves its command entered in place ends the tick's run, whatever the record's run-through
// byte says; the command goes on at the next tick, and events are still taken between ticks.
TEST_F(InterpreterTest, ACommandThatStaysEnteredEndsTheTicksRun) {
    AddInt("a");
    AddInt("h");
    PageWriter main;
    main.Calc(Inc("a"), RT);                // 0
    main.Jump("start.ksb", 1, True(), RT);  // 1: stays where it is, for ever
    WritePage("start.ksb", main);
    PageWriter handler;
    handler.Calc(Inc("h"), RT).Jump("h.ksb", 1, True(), RT);  // the same inside an event handler
    WritePage("h.ksb", handler);
    StartOn("start.ksb");
    Tick();
    EXPECT_EQ(IntVar("a"), 1);
    EXPECT_EQ(callMan->ProgramCounter(), 1);
    EXPECT_TRUE(callMan->Entered());
    Queue("h.ksb");
    Tick();
    EXPECT_EQ(IntVar("h"), 1);
    EXPECT_EQ(callMan->State(), 1) << "the handler goes on at the next tick";
    Tick(2);
    EXPECT_EQ(IntVar("h"), 1);
    EXPECT_EQ(IntVar("a"), 1);
}

// A run that lasts asks, every few thousand steps from a quarter of a second on, whether the window is
// to close, and then stops as on the terminate flag; a short run never asks.
TEST_F(InterpreterTest, AnEndlessLoopStopsWhenTheWindowIsToClose) {
    static uint32_t fakeNow;
    static int asked;
    static int answerAfter;
    fakeNow = 0;
    asked = 0;
    answerAfter = 3;
    RunTimer = [] { return fakeNow += 20; };
    CloseRequestPending = [] { return ++asked >= answerAfter; };
    AddInt("i");
    PageWriter main;
    main.While(True(), 3, RT);                           // 0
    main.Calc(Inc("i"), Base().Indent(1).RunThrough());  // 1
    main.WhileLoop(None(), 0);                           // 2
    WritePage("start.ksb", main);
    StartOn("start.ksb");
    Tick();
    EXPECT_TRUE(TerminateFlag);
    EXPECT_EQ(asked, 3);
    EXPECT_GT(IntVar("i"), 0);
    // The 14th look at the clock (20 ms each, from the first) is past a quarter of a second and asks the
    // window; the third answer stops the run at the 16th look. Three steps make one turn of the loop.
    const int steps = IntVar("i") * 3;
    EXPECT_GE(steps, 15 * static_cast<int>(TRunWatch::kStepsPerLook));
    EXPECT_LT(steps, 16 * static_cast<int>(TRunWatch::kStepsPerLook));

    TerminateFlag = false;
    asked = 0;
    answerAfter = 1;
    PageWriter shortRun;
    for (int i = 0; i < 100; ++i)
        shortRun.Calc(Inc("i"), RT);
    WritePage("short.ksb", shortRun);
    StartOn("short.ksb");
    Tick();
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(TerminateFlag);
    RunTimer = platform::TimeGetTime;
    CloseRequestPending = nullptr;
}

// Deep recursion works (the limit lies far above the 100,000 calls a script may make); past the limit
// the Call fails as a command error and the script goes on after it.
TEST_F(InterpreterTest, TheCallDepthHasALimit) {
    static_assert(TCallMan::kCallDepthLimit >= 10 * 100000);
    AddInt("n");
    AddInt("after");
    PageWriter deep;
    deep.Calc(Inc("n"), RT);
    deep.Call("deep.ksb", 0, "", {}, Value(ocSmall, Var("n"), Int(10000)), RT);
    WritePage("deep.ksb", deep);
    StartOn("deep.ksb");
    Tick();
    EXPECT_EQ(IntVar("n"), 10000);
    EXPECT_EQ(callMan->Stack().Count(), 0) << "every call returned";

    Find("n")->SetAsInt(0);
    PageWriter endless;
    endless.Calc(Inc("n"), RT).Call("endless.ksb", 0, "", {}, True(), RT).Calc(Inc("after"), RT);
    WritePage("endless.ksb", endless);
    static std::vector<std::string> reports;
    reports.clear();
    ReportScriptFailure = [](const std::string& text) { reports.push_back(text); };
    StartOn("endless.ksb").SetCallDepthLimit(50);
    Tick();
    ReportScriptFailure = nullptr;
    EXPECT_EQ(IntVar("n"), 51);
    EXPECT_EQ(IntVar("after"), 51) << "the failing Call moved on, and so did every caller";
    EXPECT_EQ(callMan->Stack().Count(), 0);
    // The failure is told, not passed over without a word.
    EXPECT_EQ(reports, std::vector<std::string>{platform::Utf8ToCp932("呼び出しが深すぎます")});
}

TEST_F(InterpreterTest, DoEventEndsTheTicksRunAndTerminateStops) {
    AddInt("a");
    PageWriter main;
    main.Calc(Inc("a"), RT).DoEvent().Calc(Inc("a", 10), RT).Terminate(RT).Calc(Inc("a", 100));
    WritePage("start.ksb", main);
    StartOn("start.ksb");
    Tick();
    EXPECT_EQ(IntVar("a"), 1);
    EXPECT_FALSE(TerminateFlag);
    Tick();
    EXPECT_EQ(IntVar("a"), 11);
    EXPECT_TRUE(TerminateFlag);
    EXPECT_EQ(closes, 1);
    Tick(2);
    EXPECT_EQ(IntVar("a"), 11);
}

}  // namespace
}  // namespace kavo::test
