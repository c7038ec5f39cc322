// The system variables: the conversion table of their values, then each group read and written from
// expression text against the real scene, the store's storage, the clock, the interpreter's call and
// the hooks of the shell.
#include "engine/system_variables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/history_formats.h"
#include "components/kavo_base.h"
#include "engine/midi_devices.h"
#include "engine/system_value.h"
#include "platform/fonts.h"
#include "platform/text_encoding.h"
#include "platform/timing.h"
#include "script/number_text.h"
#include "script/shell_state.h"
#include "tests/engine/scene_fixture.h"

namespace kavo::test {
namespace {

// Expressions are compiled from CP932 bytes, while the literals in this file are UTF-8, so both
// the text to compile and the expected result pass through here before they meet.
std::string Sj(std::string_view utf8) { return platform::Utf8ToCp932(utf8); }

// Keeps an expression that leaves no value apart from one that leaves an empty text: "@Title = 5"
// gives this marker, "@Title" gives "".
constexpr const char* kNone = "<none>";

// A system value of one type that keeps what reaches its own accessors.
class Recording final : public TSystemValue {
public:
    Recording(TParamCollection& store, uint8_t type) : TSystemValue(SV_TextDelay, store, type) {}

    // The own value as text, whatever its type.
    std::string Own() const {
        switch (GetValueType()) {
            case PT_INT:
                return IntToText(i);
            case PT_FLOAT:
                return RealToText(f);
            case PT_BOOL:
                return b ? "TRUE" : "FALSE";
            default:
                return s;
        }
    }
    // Fills all four fields from one text, whatever the type, and does so without the writing
    // conversions. For an integer "7" the field b stays false, so a GetAsBool that gives true must
    // have worked it out from i.
    void SetOwn(std::string_view text) {
        i = TextToIntOrZero(text);
        f = TextToRealOrZero(text);
        b = text == "TRUE";
        s = text;
    }

    int32_t i = 0;
    Extended f = 0;
    bool b = false;
    std::string s;

protected:
    int32_t OwnInt() const override { return i; }
    Extended OwnFloat() const override { return f; }
    bool OwnBool() const override { return b; }
    std::string OwnStr() const override { return s; }
    void SetOwnInt(int32_t n) override { i = n; }
    void SetOwnFloat(Extended x) override { f = x; }
    void SetOwnBool(bool v) override { b = v; }
    void SetOwnStr(std::string_view v) override { s = v; }
};

TEST(SystemValueTest, ReadingsConvertFromTheOwnType) {
    struct Case {
        uint8_t type;
        const char* own;
        int32_t asInt;
        Extended asFloat;
        bool asBool;
        const char* asStr;
        bool boolAt;  // GetBoolAt(0)
    };
    // Fractions are cut toward zero: -2.75 reads as -2, not -3. The float readings are compared
    // for exact equality, which works because -2.75 has an exact binary form.
    const Case cases[] = {
        {PT_INT, "7", 7, 7, true, "7", true},
        {PT_INT, "0", 0, 0, false, "0", false},
        {PT_FLOAT, "-2.75", -2, -2.75L, true, "-2.75", true},
        {PT_FLOAT, "0", 0, 0, false, "0", false},
        {PT_BOOL, "TRUE", 1, 1, true, "TRUE", true},
        {PT_BOOL, "FALSE", 0, 0, false, "FALSE", false},
        {PT_STR, "12", 12, 12, true, "12", true},
        // A text reads as a number by its integer reading only; any text but the empty one is true as a
        // whole, while an element is true only when it reads as a number other than 0.
        {PT_STR, "2.5", 0, 0, true, "2.5", false},
        {PT_STR, "FALSE", 0, 0, true, "FALSE", false},
        {PT_STR, "", 0, 0, false, "", false},
    };
    TParamCollection store;
    for (const Case& c : cases) {
        Recording v(store, c.type);
        v.SetOwn(c.own);
        // std::to_string promotes the uint8_t to int and prints its number; streamed as it is, the
        // type would come out as a character.
        const std::string label = std::to_string(c.type) + " '" + c.own + "'";
        EXPECT_EQ(v.GetAsInt(), c.asInt) << label;
        EXPECT_EQ(v.GetAsFloat(), c.asFloat) << label;
        EXPECT_EQ(v.GetAsBool(), c.asBool) << label;
        EXPECT_EQ(v.GetAsStr(), c.asStr) << label;
        EXPECT_EQ(v.GetBoolAt(0), c.boolAt) << label;
        EXPECT_EQ(v.GetIntAt(5), c.asInt) << label << ": an element is the whole value";
        EXPECT_EQ(v.GetStrAt(5), c.asStr) << label;
    }
}

TEST(SystemValueTest, WritingsConvertToTheOwnType) {
    struct Case {
        uint8_t type;
        const char* before;
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing. It
        // takes the base interface, so the write goes through the virtual setters as it would for
        // any parameter.
        void (*write)(TCustomParam&);
        const char* after;
    };
    // Whole and element writes differ on text that is no number: SetAsStr("abc") leaves the
    // integer at 5, while SetStrAt(3, "abc") stores 0. A leading $ marks hexadecimal, so "$10"
    // becomes 16.
    const Case cases[] = {
        {PT_INT, "5", "SetAsFloat(-2.9)", [](TCustomParam& v) { v.SetAsFloat(-2.9L); }, "-2"},
        {PT_INT, "5", "SetAsBool(true)", [](TCustomParam& v) { v.SetAsBool(true); }, "1"},
        {PT_INT, "5", "SetAsStr(30)", [](TCustomParam& v) { v.SetAsStr("30"); }, "30"},
        {PT_INT, "5", "SetAsStr($10)", [](TCustomParam& v) { v.SetAsStr("$10"); }, "16"},
        {PT_INT, "5", "SetAsStr(abc)", [](TCustomParam& v) { v.SetAsStr("abc"); }, "5"},
        {PT_INT, "5", "SetStrAt(abc)", [](TCustomParam& v) { v.SetStrAt(3, "abc"); }, "0"},
        {PT_FLOAT, "5", "SetAsInt(3)", [](TCustomParam& v) { v.SetAsInt(3); }, "3"},
        {PT_FLOAT, "5", "SetAsBool(false)", [](TCustomParam& v) { v.SetAsBool(false); }, "0"},
        {PT_FLOAT, "5", "SetAsStr(2.5)", [](TCustomParam& v) { v.SetAsStr("2.5"); }, "2.5"},
        {PT_FLOAT, "5", "SetAsStr(x)", [](TCustomParam& v) { v.SetAsStr("x"); }, "5"},
        {PT_FLOAT, "5", "SetStrAt(x)", [](TCustomParam& v) { v.SetStrAt(0, "x"); }, "0"},
        {PT_BOOL, "FALSE", "SetAsInt(2)", [](TCustomParam& v) { v.SetAsInt(2); }, "TRUE"},
        {PT_BOOL, "FALSE", "SetAsFloat(0.5)", [](TCustomParam& v) { v.SetAsFloat(0.5L); }, "TRUE"},
        // A whole text is read as an integer; an element's text must be exactly TRUE.
        {PT_BOOL, "TRUE", "SetAsStr(TRUE)", [](TCustomParam& v) { v.SetAsStr("TRUE"); }, "FALSE"},
        {PT_BOOL, "FALSE", "SetAsStr(7)", [](TCustomParam& v) { v.SetAsStr("7"); }, "TRUE"},
        {PT_BOOL, "FALSE", "SetStrAt(TRUE)", [](TCustomParam& v) { v.SetStrAt(0, "TRUE"); }, "TRUE"},
        {PT_BOOL, "TRUE", "SetIntAt(0)", [](TCustomParam& v) { v.SetIntAt(9, 0); }, "FALSE"},
        {PT_STR, "5", "SetAsInt(-5)", [](TCustomParam& v) { v.SetAsInt(-5); }, "-5"},
        {PT_STR, "5", "SetAsFloat(0.5)", [](TCustomParam& v) { v.SetAsFloat(0.5L); }, "0.5"},
        {PT_STR, "5", "SetAsBool(true)", [](TCustomParam& v) { v.SetAsBool(true); }, "TRUE"},
        {PT_STR, "5", "SetFloatAt(1.25)", [](TCustomParam& v) { v.SetFloatAt(2, 1.25L); }, "1.25"},
    };
    TParamCollection store;
    for (const Case& c : cases) {
        Recording v(store, c.type);
        // The starting value differs from the expected one except where the write must be ignored,
        // so a setter that does nothing cannot pass unnoticed.
        v.SetOwn(c.before);
        c.write(v);
        EXPECT_EQ(v.Own(), c.after) << int(c.type) << " " << c.what;
    }
}

class SystemVariableTest : public SceneScriptTest {
protected:
    // The hooks, the MIDI pointer and the clock source are globals that would outlast the test.
    // MidiDevices may point at a local of the test body, already destroyed by now. This body runs
    // before the base fixture's destructor, so the scene is torn down with the hooks cleared.
    ~SystemVariableTest() override {
        SetCursorX = nullptr;
        SetCursorY = nullptr;
        SetFullScreen = nullptr;
        ApplyDisplayMode = nullptr;
        MidiDevices = nullptr;
        SetClockDateTimeSource(nullptr);
    }

    // The value the text leaves, in CP932; kNone when the expression ends without one.
    std::string Eval(std::string_view utf8) {
        // The parser is new for each text, but the store and the functions belong to the fixture,
        // so what one expression assigns is there for the next. The result is copied to a string
        // before the parser that gave it goes out of scope.
        TKavoParser parser;
        if (!CompileExpression(Sj(utf8), parser)) return "<does not compile>";
        parser.Execute(store, &functions);
        return parser.Result() != nullptr ? parser.Result()->GetAsStr() : kNone;
    }
    struct Call {
        const char* text;
        const char* result;
    };
    // Runs the rows in order against the same store, so a row that assigns prepares the rows after
    // it and the order matters. A failed row is reported with its text and the rest still run.
    void Check(std::initializer_list<Call> calls) {
        for (const Call& c : calls)
            EXPECT_EQ(Eval(c.text), Sj(c.result)) << c.text;
    }
    // Looks the active screen up on every call, so the answer follows SetActiveIndex; a reference
    // kept from before a switch would still mean the earlier screen.
    TKavoBase& Screen() { return *Bases->ActiveBase(); }
};

TEST_F(SystemVariableTest, MouseAndWheelOfTheActiveScreen) {
    Screen().MouseX = 12;
    Screen().MouseY = 7;
    Screen().LeftClick = true;
    Screen().LeftHeld = true;
    Screen().RightHeld = true;
    // With the right button held but captured, @RPush must read FALSE, while the left button, held
    // and not captured, reads TRUE through @LPush.
    Screen().Capture = TKavoBase::kRightCaptured;
    Screen().WheelDown = true;
    // Click flags can be written from a script and push flags cannot: @LClick = FALSE takes
    // effect, while @LPush = FALSE is accepted without a value and @LPush stays TRUE. The key
    // tables go on past 255, and element 256 agrees with @WheelDown.
    Check({{"@MouseX", "12"},
           {"@MouseY + 1", "8"},
           {"@LClick", "TRUE"},
           {"@RClick", "FALSE"},
           {"@LPush", "TRUE"},
           {"@RPush", "FALSE"},
           {"@WheelDown", "TRUE"},
           {"@WheelUp", "FALSE"},
           {"@KeyPush[256] == @WheelDown", "TRUE"},
           {"@KeyRepeat[257]", "FALSE"},
           {"@LClick = FALSE", kNone},
           {"@LClick", "FALSE"},
           {"@RClick = 1", kNone},
           {"@LPush = FALSE", kNone},
           {"@LPush", "TRUE"}});
    // The writes above must have reached the screen object itself, not a copy kept by the
    // variable.
    EXPECT_FALSE(Screen().LeftClick);
    EXPECT_TRUE(Screen().RightClick);

    // The same variable now has to read the other screen, since the active one is looked up at the
    // time of reading.
    Bases->SetActiveIndex(1);
    Bases->ActiveBase()->MouseX = 40;
    Check({{"@MouseX", "40"}, {"@LClick", "FALSE"}});
}

TEST_F(SystemVariableTest, WritingThePointerMovesTheSystemCursor) {
    // Static, so that the lambdas below can reach it without capturing. It outlives a run of the
    // test, which is why it is cleared first.
    static std::vector<std::string> moves;
    moves.clear();
    Check({{"@MouseX = 10", kNone}});
    EXPECT_TRUE(moves.empty()) << "no main window: nothing moves";
    SetCursorX = [](int32_t x) { moves.push_back("x" + std::to_string(x)); };
    SetCursorY = [](int32_t y) { moves.push_back("y" + std::to_string(y)); };
    // The text "7" is converted to a number before the hook sees it, and the largest 32-bit value
    // is passed on without being limited to the screen.
    Check({{"@MouseX = 10", kNone}, {"@MouseY = \"7\"", kNone}, {"@MouseY = 2147483647", kNone}});
    EXPECT_EQ(moves, (std::vector<std::string>{"x10", "y7", "y2147483647"}));
    EXPECT_EQ(Screen().MouseX, 0) << "the screen learns the position from the window";
}

TEST_F(SystemVariableTest, KeyTables) {
    Bases->SetKeyState(13, true);
    // A pressed key shows in @KeyPush at once, but a click is held back until ProcessInput:
    // @KeyClick[13] is still FALSE in the rows below.
    Bases->SetKeyClicked(13, true);
    // The tables have 258 elements. Index -1 and the bare name read FALSE even while key 13 is
    // down, index 300 leaves no value, and writing an element changes nothing.
    Check({{"@KeyPush[13]", "TRUE"},
           {"@KeyPush[14]", "FALSE"},
           {"@KeyPush", "FALSE"},
           {"@KeyPush[-1]", "FALSE"},
           {"@KeyPush[300]", kNone},
           {"GetArraySize(@KeyClick)", "258"},
           {"@KeyClick[13]", "FALSE"},
           {"@KeyPush[13] = FALSE", kNone},
           {"@KeyPush[13]", "TRUE"}});
    // Moves the recorded click into the table that scripts read. IndexOfStr then finds 13 as the
    // first element whose text is TRUE.
    Bases->ProcessInput();
    Check({{"@KeyClick[13]", "TRUE"}, {"@KeyRepeat[13]", "TRUE"}, {"IndexOfStr(@KeyPush, \"TRUE\")", "13"}});
    Bases->SetKeyState(13, false);
    // A click lasts for one round of input, so this second call takes it away again.
    Bases->ProcessInput();
    Check({{"@KeyPush[13]", "FALSE"}, {"@KeyClick[13]", "FALSE"}});
}

TEST_F(SystemVariableTest, StoredSettingsAndConstants) {
    // The time constants are fractions of a day: @1Hour is 1/24, @1Min 1/1440 and @1Sec 1/86400,
    // so each product is 1. Assigning to @Title is ignored without an error. The last rows show
    // that assigning "abc" in an expression stores 0, like SetStrAt in the conversion table.
    Check({{"@TextDelay", "50"},
           {"@TextDelay = \"30\"", kNone},
           {"@TextDelay", "30"},
           {"@Cursor = \"hand.cur\"", kNone},
           {"@Cursor", "hand.cur"},
           {"@SelStr = \"item\"", kNone},
           {"@SelIndex = 4", kNone},
           {"@SelStr ++ IntToStr(@SelIndex)", "item4"},
           {"@Sec = 5", kNone},
           {"@Pi", "3.14159265358979"},
           {"@1Hour * 24", "1"},
           {"@1Min * 1440", "1"},
           {"@1Sec * 86400", "1"},
           {"@Title = 5", kNone},
           {"@Title", ""},
           {"@IsDebug", "FALSE"},
           {"@TextDelay = \"abc\"", kNone},
           {"@TextDelay", "0"}});
    // The same text written through SetAsStr behaves differently from the assignment above. The
    // value is 0 at this point, so it is set to 30 first to tell "left alone" from "became 0".
    TParamCollectionItem& delay = *store.FindVariable("@TextDelay");
    delay.SetAsInt(30);
    delay.SetAsStr("abc");
    EXPECT_EQ(store.TextDelay(), 30) << "a text that is no number leaves an integer variable as it was";
    // Puts the stored settings back to their defaults, 50 and the empty text, but keeps the
    // variables themselves: the lookups below still find them.
    store.ClearGameVariables();
    Check({{"@TextDelay", "50"}, {"@Cursor", ""}});
    EXPECT_EQ(store.FindVariable("@Sec")->GetValueType(), PT_INT);
    EXPECT_EQ(store.FindVariable("@Pi")->GetValueType(), PT_FLOAT);
    EXPECT_EQ(store.FindVariable("@Fonts")->GetValueType(), PT_STR);
    EXPECT_EQ(store.FindVariable("@KeyPush")->GetValueType(), PT_BOOL);
}

TEST_F(SystemVariableTest, DateAndClocks) {
    // A fixed clock makes the parts predictable. The last field, 3, comes out of @Week as 4, so
    // scripts count weekdays from 1. The time row packs 13, 45 and 30 into 130000 + 4500 + 30 =
    // 134530.
    SetClockDateTimeSource([] { return platform::TLocalDateTime{2026, 12, 16, 13, 45, 30, 0, 3}; });
    GlobalClock = 1234;
    UpdateCount = 9;
    Check({{"IntToStr(@Year) ++ \"/\" ++ IntToStr(@Month) ++ \"/\" ++ IntToStr(@Day)", "2026/12/16"},
           {"@Week", "4"},
           {"@Hour * 10000 + @Min * 100 + @Sec", "134530"},
           {"@TickCount", "1234"},
           {"@UpdateCount", "9"}});
    const uint32_t before = platform::TimeGetTime();
    // The counter is unsigned but is read back through a signed integer, so the cast restores its
    // upper half. The unsigned difference below also stays right if the counter wraps: from
    // 0xFFFFFFF0 to 0x10 is 32.
    const auto pc = static_cast<uint32_t>(TextToIntOrZero(Eval("@PCTickCount")));
    EXPECT_LE(pc - before, 1000u);
    UpdateCount = 0;
}

TEST_F(SystemVariableTest, FontListsAreLinesOfTheJapaneseFaces) {
    std::vector<std::string> faces;
    // The expected lists come from the same catalogue the variables use, so the test holds on any
    // set of fonts and checks the choice of flags and the joining.
    platform::ListJapaneseFonts(platform::SystemFontCatalog(), faces, true, false, false);
    std::vector<std::string> fixed;
    platform::ListJapaneseFonts(platform::SystemFontCatalog(), fixed, true, false, true);
    auto join = [](const std::vector<std::string>& names) {
        std::string text;
        // The separator goes between names and not after the last one, so a list of one face has
        // no line break.
        for (const std::string& name : names) text += (text.empty() ? "" : "\r\n") + name;
        return text;
    };
    EXPECT_EQ(Eval("@Fonts"), join(faces));
    EXPECT_EQ(Eval("@FixedFonts"), join(fixed));
    EXPECT_FALSE(faces.empty()) << "the IPA fonts are installed";
    // Needs at least one installed Japanese face that is not fixed-width; otherwise both lists
    // would be equally long.
    EXPECT_LT(fixed.size(), faces.size());
}

TEST_F(SystemVariableTest, TempStandsForTheVariableAssignedLookedUpEveryTime) {
    AddInt("score", 1);
    // Before AssignTemp the alias has type 0, reads as 0 in a sum and drops what is written.
    // Afterwards reads, writes and the type all go to score.
    Check({{"@Temp + 0", "0"},
           {"GetVarType(@Temp)", "0"},
           {"@Temp = 3", kNone},
           {"AssignTemp(\"score\")", "TRUE"},
           {"@Temp = 5", kNone},
           {"score", "5"},
           {"@Temp + 1", "6"},
           {"GetVarType(@Temp)", "1"}});
    // The alias keeps the name and not a pointer, so deleting the variable leaves it empty rather
    // than dangling. Adding a new score below makes @Temp read 2 without another AssignTemp.
    store.Delete(store.IndexOf("score"));
    Check({{"@Temp + 0", "0"}, {"@Temp = 7", kNone}, {"GetArraySize(@Temp)", "1"}});
    AddInt("score", 2);
    Check({{"@Temp", "2"}});

    AddInt("arr");
    // Indexes and the array size pass through the alias too, so @Temp[2] writes the third element
    // of arr.
    Check({{"SetArray(arr, 3)", "0"},
           {"AssignTemp(\"arr\")", "TRUE"},
           {"@Temp[2] = 9", kNone},
           {"arr[2]", "9"},
           {"GetArraySize(@Temp)", "3"}});
}

// Neither a name of its own nor a reference that leads back makes @Temp go round in a circle.
TEST_F(SystemVariableTest, TempNeverStandsForItself) {
    // The three spellings must all be recognised as the alias itself, so the comparison cannot
    // depend on case. A missed one would make the lookup call itself without end.
    for (const char* name : {"@Temp", "@TEMP", "@temp"}) {
        store.SetTempVarName(name);
        Check({{"@Temp + 0", "0"}, {"@Temp = 4", kNone}, {"@Temp[0] + 0", "0"}, {"GetArraySize(@Temp)", "1"}});
    }
    TParamCollectionItem& loop = AddNamedVariable(store, PT_NONE, "loop");
    // Builds a circle of two steps: loop refers to @Temp, and @Temp is then told to stand for
    // loop. Comparing names alone would not catch this one.
    static_cast<TParamVar&>(loop.Value()).Bind(*store.FindVariable("@Temp"));
    store.SetTempVarName("loop");
    Check({{"@Temp + 0", "0"}, {"@Temp = 4", kNone}, {"loop + 0", "0"}});
}

TEST_F(SystemVariableTest, ResultAndArgumentsOfTheRunningCall) {
    // Without a call there is no result value: the alias has no type, reads 0 and keeps nothing.
    Check({{"@Result + 0", "0"},
           {"@Result = 5", kNone},
           {"GetVarType(@Result)", "0"},
           {"@ParamCount", "0"},
           {"GetArraySize(@ParamStr)", "0"}});
    AddInt("count");
    AddStr("second");
    AddStr("whole");
    AddStr("answer");
    AddInt("type");
    // The page declares a text result, so @Result has type PT_STR inside the call and the sum 40 +
    // 2 is kept as "42".
    PageWriter sub(112, PT_STR);
    const Base rt = Base().RunThrough();
    // The call's values are copied into ordinary variables from inside the page, where they exist.
    // The wait of 100 then holds the call open so that the test can also look at it from outside.
    sub.Calc(Compiled("count = @ParamCount"), rt)
        .Calc(Compiled("second = @ParamStr[1]"), rt)
        .Calc(Compiled("whole = @ParamStr"), rt)
        .Calc(Compiled("type = GetVarType(@Result)"), rt)
        .Calc(Compiled("@Result = 40 + 2"), rt)
        .Wait(None(), Value(Int(100)))
        .Exit();
    WritePage("sub.ksb", sub);
    PageWriter start;
    start.Call("sub.ksb", 0, "answer", {Value(Text("a")), Value(Text("b"))}).Wait(None(), Value(Int(10000)));
    Play(start);
    // Far enough for the calculations to have run, but still within the wait of the called page.
    Frames(3);
    // The whole value is empty; a reference in an expression reads element 0, the first argument.
    const TParamCollectionItem& arguments = *store.FindVariable("@ParamStr");
    EXPECT_EQ(arguments.GetAsStr(), "");
    EXPECT_EQ(arguments.GetStrAt(1), "b");
    EXPECT_EQ(arguments.GetDimSize(0), 2);
    EXPECT_EQ(Find("whole")->GetAsStr(), "a");
    EXPECT_EQ(Find("answer")->GetAsStr(), "") << "the call has not returned yet";
    // Outlasts the wait, so the page exits and its result is delivered to answer.
    Frames(10);
    EXPECT_EQ(IntVar("count"), 2);
    EXPECT_EQ(Find("second")->GetAsStr(), "b");
    EXPECT_EQ(IntVar("type"), PT_STR);
    EXPECT_EQ(Find("answer")->GetAsStr(), "42");
}

TEST_F(SystemVariableTest, ProjectSceneAndScreenManager) {
    PageWriter start;
    start.Wait(None(), Value(Int(10000)));
    Play(start);
    // These modes are not the size of the scene. @ScrWidth and @ScrHeight come from the project,
    // 64 by 48, which gives 64 * 1000 + 48 = 64048 below. The current index is -1 until a mode is
    // chosen.
    manager->AddMode(640, 480, 32, 60);
    manager->AddMode(800, 600, 32, 0);
    static int applied;
    static std::vector<bool> switches;
    applied = 0;
    switches.clear();
    // No hook is set yet. The mode index must still be remembered, while @FullScr = TRUE has
    // nobody to call and is not made up for when the hooks arrive.
    Check({{"@ScrWidth * 1000 + @ScrHeight", "64048"},
           {"@DisplayModeCount", "2"},
           {"@DisplayModeIndex", "-1"},
           {"@DisplayModeIndex = 1", kNone},
           {"@FullScr", "FALSE"},
           {"@FullScr = TRUE", kNone}});
    EXPECT_EQ(manager->SelectedModeIndex, 1);
    ApplyDisplayMode = [] { ++applied; };
    SetFullScreen = [](bool full) { switches.push_back(full); };
    // Choosing a mode calls ApplyDisplayMode once; the two full-screen writes go to SetFullScreen
    // alone, with 0 converted to false.
    Check({{"@DisplayModeIndex = 0", kNone}, {"@FullScr = TRUE", kNone}, {"@FullScr = 0", kNone}});
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(switches, (std::vector<bool>{true, false}));

    Check({{"@SoundON", "TRUE"}, {"@SoundON = FALSE", kNone}, {"@SoundON", "FALSE"}, {"@CGDither = TRUE", kNone},
           {"@CGDither", "TRUE"}});
    EXPECT_FALSE(Bases->SoundEnabled());
}

TEST_F(SystemVariableTest, FocusByName) {
    PageWriter start;
    // The box "keys" can take the focus; each of the others fails one condition: no key handling,
    // not visible, or paused.
    start
        .Component(
            CommandCode::BoxNew,
            {{PR_NAME, Value(Text("keys"))}, {PR_PARENT, Value(Text(""))}, {PR_HANDLEKEY, Value(Flag(true))}})
        .Component(CommandCode::BoxNew, {{PR_NAME, Value(Text("deaf"))}, {PR_PARENT, Value(Text(""))}})
        .Component(CommandCode::BoxNew, {{PR_NAME, Value(Text("hidden"))},
                                         {PR_PARENT, Value(Text(""))},
                                         {PR_HANDLEKEY, Value(Flag(true))},
                                         {PR_VISIBLE, Value(Flag(false))}})
        .Component(CommandCode::BoxNew, {{PR_NAME, Value(Text("paused"))},
                                         {PR_PARENT, Value(Text(""))},
                                         {PR_HANDLEKEY, Value(Flag(true))},
                                         {PR_PAUSED, Value(Flag(true))}})
        .Wait(None(), Value(Int(10000)));
    Play(start);
    // The boxes are made by the page's commands, so a frame has to run before they can be found by
    // name.
    Frames(1);
    // A refused or unknown name leaves the focus where it was rather than clearing it, so "keys"
    // is still active at the end.
    Check({{"@ActiveCompo", ""},
           {"@ActiveCompo = \"keys\"", kNone},
           {"@ActiveCompo", "keys"},
           {"@ActiveCompo = \"deaf\"", kNone},
           {"@ActiveCompo = \"hidden\"", kNone},
           {"@ActiveCompo = \"paused\"", kNone},
           {"@ActiveCompo = \"nobody\"", kNone},
           {"@ActiveCompo = \"\"", kNone},
           {"@ActiveCompo", "keys"}});
}

class FakeMidiDevices : public IMidiDevices {
public:
    int32_t GetDeviceCount() const override { return 3; }
    // An index outside 0 to 2 gives "mapper" instead of reading past the vector; the count above
    // has to match the length of names.
    std::string GetDeviceName(int32_t index) const override {
        return index >= 0 && index < 3 ? names[static_cast<size_t>(index)] : "mapper";
    }
    std::string GetSelectedDeviceName() const override { return selected; }
    void SelectDeviceByName(std::string_view name) override { selected = name; }
    std::vector<std::string> names{"mapper", "synth", "port"};
    std::string selected = "mapper";
};

TEST_F(SystemVariableTest, MidiDevicesOnlyWithAMidiManager) {
    AddStr("ports");
    Check({{"@MidiPort", ""},
           {"@MidiPort = \"synth\"", kNone},
           {"@MidiPort", ""},
           {"GetArraySize(@MidiPorts)", "0"},
           {"@MidiPorts", ""}});
    FakeMidiDevices devices;
    // The variables look at this pointer on each use, so the rows below see the manager although
    // the same names were empty a moment ago. The earlier @MidiPort = "synth" was dropped, not
    // stored for later.
    MidiDevices = &devices;
    // The bare @MidiPorts reads element 0, "mapper"; the other names need an index or a function
    // that walks the array.
    Check({{"@MidiPort = \"synth\"", kNone},
           {"@MidiPort", "synth"},
           {"GetArraySize(@MidiPorts)", "3"},
           {"@MidiPorts", "mapper"},
           {"@MidiPorts[2]", "port"},
           {"ArrayToString(@MidiPorts, \",\")", "mapper,synth,port"}});
}

TEST_F(SystemVariableTest, DefaultHistoryCounts) {
    // The limit can be written and the count cannot: after both assignments the limit is 3 and the
    // count is still 0.
    Check({{"@HistoryCount", "0"}, {"@HistoryMaxCount", "0"}, {"@HistoryMaxCount = 3", kNone}, {"@HistoryCount = 9", kNone}});
    // The assigned limit must arrive in the history that belongs to the format, not just in the
    // variable.
    EXPECT_EQ(HistoryFormatMan->FindFormat("")->History().MaxCount, 3);
    Check({{"@HistoryMaxCount", "3"}, {"@HistoryCount", "0"}});
}

}  // namespace
}  // namespace kavo::test
