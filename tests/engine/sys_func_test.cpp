// The system functions run from expression text through the compiler, the compiled expression and the
// executor, one table of calls per family. Texts are written in UTF-8 and run as CP932.
#include "engine/sys_func_man.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text_encoding.h"
#include "script/expression_compiler.h"
#include "script/param_store.h"
#include "script/parser.h"
#include "script/shared_random.h"
#include "tests/support/expression_writer.h"

namespace kavo {
namespace {

std::string Sj(std::string_view utf8) {
    return platform::Utf8ToCp932(utf8);
}

constexpr const char* kNone = "<none>";

struct Call {
    const char* text;    // UTF-8
    const char* result;  // UTF-8; kNone when the expression ends without a value
};

class SysFuncTest : public ::testing::Test {
protected:
    SysFuncTest() {
        savedStore_ = ParamMan;
        savedFunctions_ = SysFuncMan;
        ParamMan = &store;
        SysFuncMan = &functions;
        for (const char* name : {"a", "b", "h", "m", "d"})
            AddNamedVariable(store, PT_INT, name);
        for (const char* name : {"s", "t"})
            AddNamedVariable(store, PT_STR, name);
        AddNamedVariable(store, PT_FLOAT, "r");
    }
    ~SysFuncTest() override {
        ParamMan = savedStore_;
        SysFuncMan = savedFunctions_;
    }

    // The value the text leaves, in CP932; kNone when it leaves none.
    std::string Eval(std::string_view utf8) {
        TKavoParser parser;
        if (!CompileExpression(Sj(utf8), parser)) return "<does not compile>";
        parser.Execute(store, &functions);
        return parser.Result() != nullptr ? parser.Result()->GetAsStr() : kNone;
    }
    void Check(std::initializer_list<Call> calls) {
        for (const Call& c : calls)
            EXPECT_EQ(Eval(c.text), Sj(c.result)) << c.text;
        EXPECT_EQ(store.Count(), 58) << "no temporary left";
    }
    std::string Str(std::string_view name) { return store.FindVariable(name)->GetAsStr(); }

    TParamCollection store;
    TSysFuncMan functions;

private:
    TParamCollection* savedStore_;
    TSysFuncExecutor* savedFunctions_;
};

TEST_F(SysFuncTest, TextFunctions) {
    Check({
        {"IntToStr(-5, \"3\")", "-005"},
        {"IntToStr(7)", "7"},
        {"IntToStr(5, 3)", "005"},
        {"IntToStr(-2147483648, \"12\")", "-002147483648"},
        {"IntToStr(5, \"3d%s\")", kNone},
        {"IntToStr(5, \"\")", kNone},
        {"IntToStr(5, \"-3\")", kNone},
        {"IntToStr(5, \"99999999\")", kNone},
        {"IntToHex(-1, 4)", "FFFFFFFF"},
        {"IntToHex(255, 4)", "00FF"},
        {"IntToHex(255, -4)", "FF"},
        {"IntToHex(1, 2147483647)", kNone},
        {"Length(\"表ソ\")", "4"},
        {"JLength(\"表ソa\")", "3"},
        {"Copy(\"abc\", 0, 2)", "ab"},
        {"Copy(\"abc\", 4)", ""},
        {"Copy(\"abcdef\", 2, 3)", "bcd"},
        {"Copy(\"abc\", 2, -1)", ""},
        {"Copy(\"abc\", 2147483647, 2147483647)", ""},
        {"Copy(\"abc\", -2147483647, 2147483647)", "abc"},
        {"JCopy(\"表ソa\", 2, 1)", "ソ"},
        {"JCopy(\"表ソa\", 2)", "ソa"},
        {"CompareStr(\"ab\", \"abc\")", "-1"},
        {"CompareStr(\"b\", \"a\")", "1"},
        {"CompareStr(\"表\", \"ソ\")", "18"},
        {"CompareText(\"ABC\", \"abd\")", "-1"},
        {"CompareText(\"abc\", \"ABC\")", "0"},
        {"CompareText(\"ア\", \"ヂ\")", "-32"},
        {"Pos(\"b\", \"abc\")", "2"},
        {"Pos(\"\", \"abc\")", "0"},
        {"Pos(\"x\", \"abc\")", "0"},
        {"JPos(\"ソ\", \"表ソ\")", "2"},
        {"JPos(\"\\\\\", \"表\")", "0"},
        {"Trim(\" \ta b\n \")", "a b"},
        {"JTrim(\"　a　 \")", "a"},
        {"FixStr(Copy(\"a表\", 1, 2))", "a"},
        {"FixStr(\"a表\")", "a表"},
        {"LowerCase(\"AアB\")", "aアb"},
        {"UpperCase(\"aアbｱ\")", "AアBｱ"},
        {"IsDelimiter(\",\", \"a,b\", 2)", "TRUE"},
        {"IsDelimiter(\",\", \"a,b\", 9)", "FALSE"},
        {"IsDelimiter(\"\\\\\", \"表\", 2)", "FALSE"},
        {"StringOfChar(\"ab\", 3)", "ababab"},
        {"StringOfChar(\"ab\", 0)", ""},
        {"StringOfChar(\"ab\", 2147483647)", kNone},
        {"StringReplace(\"aXbXc\", \"X\", \"-\")", "a-bXc"},
        {"StringReplace(\"aXbXc\", \"X\", \"-\", TRUE)", "a-b-c"},
        {"StringReplace(\"axbXc\", \"X\", \"-\", TRUE, TRUE)", "a-b-c"},
        {"StringReplace(\"表\\\\\", \"\\\\\", \"/\", TRUE)", "表/"},
        {"StringReplace(\"abc\", \"\", \"-\", TRUE)", "abc"},
        {"HanToZen(\"a1\")", "ａ１"},
        {"ZenToHan(\"ａ１\")", "a1"},
        {"AddDelimiter(\",\", \"\")", ""},
        {"AddDelimiter(\",\", \"x\")", "x,"},
        {"StrToIntDef(\"$1F\", 0)", "31"},
        {"StrToIntDef(\"12a\", 7)", "7"},
        {"StrToIntDef(\"99999999999\", 7)", "7"},
        {"StrToFloatDef(\" 1.5 \", 0)", "1.5"},
        {"StrToFloatDef(\"x\", 2.5)", "2.5"},
        {"Chr(321)", "A"},
        {"Ord(\"\")", "0"},
        {"Ord(\"表\")", "149"},
    });
    EXPECT_EQ(Eval("FixStr(Copy(\"表\", 1, 1))"), "\x95") << "one byte stays";
}

// The functions that write their text back into a variable operand.
TEST_F(SysFuncTest, TextFunctionsWriteIntoTheirVariable) {
    Check({
        {"s = \"abcd\"", kNone},
        {"t = Delete(s, 2)", kNone},
        {"s ++ \"|\" ++ t", "a|"},
        {"s = \"abcd\"", kNone},
        {"Delete(s, 2, 2) ++ s", "ad"},
        {"Delete(s, 9) ++ s", "ad"},
        {"s = \"ab\"", kNone},
        {"Insert(\"X\", s, 99) ++ s", "abX"},
        {"Insert(\"Y\", s, -3) ++ s", "YabX"},
        {"s = \"表ソ\"", kNone},
        {"JDelete(s, 1, 1) ++ s", "ソ"},
        {"JInsert(\"表\", s, 2) ++ s", "ソ表"},
        {"Delete(\"abc\", 1) ++ \"!\"", "!"},
    });
}

TEST_F(SysFuncTest, TextsStopAtTheLengthLimit) {
    Check({
        {"s = StringOfChar(\"ab\", 8388608)", kNone},
        {"Length(s)", "16777216"},
        {"t = \"x\"", kNone},
        {"t = s ++ t", kNone},
        {"Length(t)", "1"},
        {"Insert(\"x\", s, 1)", kNone},
        {"Length(StringReplace(s, \"a\", \"aa\"))", kNone},
    });
}

TEST_F(SysFuncTest, NumberAndDateFunctions) {
    Check({
        {"Not(TRUE)", "FALSE"},
        {"Int(0.0 - 2.7)", "-2"},
        {"Int(\"3.9\")", "3"},
        {"Int(4294967297.0)", "1"},
        {"Int(1.0E30)", kNone},
        {"Float(3)", "3"},
        {"Sin(0)", "0"},
        {"ArcSin(1)", "1.5707963267949"},
        {"ArcCos(1)", "0"},
        {"ArcSin(2)", kNone},
        {"ArcTan2(1, 1) * 4", "3.14159265358979"},
        {"Hypot(3, 4)", "5"},
        {"Hypot(1.0E4932, 1.0E4932)", kNone},
        {"Abs(-2147483648)", "-2147483648"},
        {"Abs(-3)", "3"},
        {"Fabs(0.0 - 1.5)", "1.5"},
        {"Min(3, -4)", "-4"},
        {"Max(3, -4)", "3"},
        {"Fmin(1.5, 2)", "1.5"},
        {"Fmax(1.5, 2)", "2"},
        {"EncodeDate(1899, 12, 30)", "0"},
        {"EncodeDate(2000, 2, 29)", "36585"},
        {"EncodeDate(2001, 2, 29)", kNone},
        {"EncodeDate(0, 1, 1)", kNone},
        {"EncodeTime(12, 0, 0)", "0.5"},
        {"EncodeTime(24, 0, 0)", kNone},
        {"EncodeTime(1, 60, 0)", kNone},
        {"EncodeTime(1, -1, 0)", kNone},
        {"GetWeek(EncodeDate(2000, 1, 1))", "7"},
        {"GetWeekJStr(EncodeDate(2000, 1, 1))", "土"},
        {"GetWeekStr(EncodeDate(2024, 5, 6))", "Monday"},
        {"GetSec(EncodeTime(1, 2, 3))", "3"},
        {"GetMin(EncodeTime(1, 2, 3))", "2"},
        {"GetHour(EncodeTime(23, 59, 59))", "23"},
        {"GetYear(EncodeDate(1, 1, 1))", "1"},
        {"GetYear(2958465)", "9999"},
        {"GetMonth(EncodeDate(1600, 2, 29))", "2"},
        {"GetDay(EncodeDate(1600, 2, 29))", "29"},
        // Before day 0 the day is the integral part and the time the fraction's size.
        {"GetDay(0.0 - 1.25)", "29"},
        {"GetHour(0.0 - 1.25)", "6"},
        {"GetWeek(0 - 1)", "6"},
        {"GetWeek(EncodeDate(1, 1, 1))", "2"},
        {"GetWeekStr(EncodeDate(1, 1, 1))", "Monday"},
        // A time that rounds to the whole day is 0:00:00 of the same day.
        {"GetHour(0.99999999999)", "0"},
        {"GetDay(0.99999999999)", "30"},
    });
    // Outside the years 1 to 9999 the readers give the calendar's answer (year 0 before year 1), whole or
    // in parts.
    const struct {
        const char *day, *date, *week;
    } beyond[] = {
        {"2958466", "10000/1/1", "7"},
        {"0 - 693594", "0/12/31", "1"},
        {"0 - 700000", "-17/6/18", "7"},
        {"3000000", "10113/9/19", "3"},
    };
    for (const auto& b : beyond) {
        const std::string day = b.day;
        EXPECT_EQ(Eval("IntToStr(GetYear(" + day + ")) ++ \"/\" ++ IntToStr(GetMonth(" + day +
                       ")) ++ \"/\" ++ IntToStr(GetDay(" + day + "))"),
                  b.date);
        EXPECT_EQ(Eval("DecodeDate(" + day + ", h, m, d)"), "0");
        EXPECT_EQ(Eval("IntToStr(h) ++ \"/\" ++ IntToStr(m) ++ \"/\" ++ IntToStr(d)"), b.date);
        EXPECT_EQ(Eval("GetWeek(" + day + ")"), b.week) << day;
    }
    EXPECT_EQ(Eval("GetWeekStr(3000000)"), "Tuesday");
    EXPECT_EQ(Eval("GetWeekJStr(0 - 700000)"), Sj("土"));
    // Nor do they fail on values beyond any calendar.
    auto givesAValue = [this](const std::string& text) {
        const std::string value = Eval(text);
        return value != kNone && value != "<does not compile>";
    };
    for (const char* date : {"2958466", "0 - 693594", "3000000", "0 - 700000", "1.0E300", "0.0 - 1.0E300",
                             "1.0E4000", "0.0 - 1.0E4000"}) {
        for (const char* reader : {"GetYear", "GetMonth", "GetDay", "GetHour", "GetMin", "GetSec", "GetWeek",
                                   "GetWeekStr", "GetWeekJStr"})
            EXPECT_TRUE(givesAValue(std::string(reader) + "(" + date + ")")) << reader << " " << date;
        EXPECT_TRUE(givesAValue(std::string("DecodeDate(") + date + ", h, m, d)")) << date;
        EXPECT_TRUE(givesAValue(std::string("DecodeTime(") + date + ", h, m, d)")) << date;
    }
    EXPECT_EQ(Eval("DecodeDate(EncodeDate(2024, 2, 29), h, m, d)"), "0");
    EXPECT_EQ(Eval("IntToStr(h) ++ \"/\" ++ IntToStr(m) ++ \"/\" ++ IntToStr(d)"), "2024/2/29");
    EXPECT_EQ(Eval("DecodeTime(EncodeTime(1, 2, 3), h, m, d)"), "0");
    EXPECT_EQ(Eval("IntToStr(h) ++ \":\" ++ IntToStr(m) ++ \":\" ++ IntToStr(d)"), "1:2:3");
}

// Random draws from the shared generator, whose step is written down beside it.
TEST_F(SysFuncTest, RandomDrawsFromTheSharedGenerator) {
    auto step = [](uint32_t x) { return x * 0x2C9277B5u + 0xAC564B05u; };
    SeedRandom(12345);
    const uint32_t first = step(12345);
    const uint32_t second = step(first);
    const uint32_t third = step(second);
    EXPECT_EQ(Eval("Random(0)"), "0");
    EXPECT_EQ(RandomState(), first) << "Random(0) still advances";
    EXPECT_EQ(Eval("Random(1000)"), std::to_string((uint64_t{1000} * second) >> 32));
    EXPECT_EQ(Eval("Random(-1)"), std::to_string(static_cast<int32_t>(third - (third != 0 ? 1 : 0))));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(Eval("Random(1)"), "0");
    for (int i = 0; i < 200; ++i) {
        const int32_t n = std::stoi(Eval("Random(7)"));
        EXPECT_TRUE(n >= 0 && n < 7) << n;
    }
}

TEST_F(SysFuncTest, ArrayFunctions) {
    Check({
        {"SetArray(a, 2, 3)", "0"},
        {"GetArraySize(a)", "6"},
        {"GetArraySize(a, 0)", "3"},
        {"GetArraySize(a, 1)", "2"},
        {"GetArraySize(a, 5)", "1"},
        {"GetArraySize(5)", kNone},
        {"SetArray(a, 0)", kNone},
        {"SetArray(5, 1)", kNone},
        {"GetArraySize(a)", "6"},
        {"FillMem(a, 7)", "0"},
        {"a[1, 2]", "7"},
        {"FillMem(5, 1)", kNone},
        {"CopyMem(a, s)", kNone},
        {"CopyMem(b, a)", "0"},
        {"GetArraySize(b, 1)", "2"},
        {"CopyMem(b, 3)", kNone},
        {"StringToArray(\"x\ny\rz\r\n\", s)", "0"},
        {"GetArraySize(s)", "3"},
        {"ArrayToString(s)", "x\r\ny\r\nz"},
        {"ArrayToString(s, \"|\")", "x|y|z"},
        {"StringToArray(\"a,b,\", s, \",\")", "0"},
        {"ArrayToString(s, \"/\")", "a/b"},
        {"StringToArray(\"a,,b\", s, \",\")", "0"},
        {"ArrayToString(s, \"/\")", "a//b"},
        {"StringToArray(\"表\\\\,ソ\", s, \"\\\\,\")", "0"},
        {"ArrayToString(s, \"/\")", "表//ソ"},
        {"StringToArray(\"\", s)", "0"},
        {"GetArraySize(s)", "1"},
        {"ArrayToString(s)", ""},
        {"StringToArray(\"ab,CD,ef\", s, \",\")", "0"},
        {"IndexOfStr(s, \"cd\")", "-1"},
        {"IndexOfStr(s, \"cd\", FALSE)", "1"},
        {"IndexOfStr(s, \"D\", TRUE, TRUE)", "1"},
        {"IndexOfStr(s, \"x\", FALSE, TRUE)", "-1"},
        {"StringToArray(\"b,C,a\", s, \",\")", "0"},
        {"SortStr(s)", "0"},
        {"ArrayToString(s, \",\")", "a,b,C"},
        {"VarExists(\"S\")", "TRUE"},
        {"VarExists(\"nope\")", "FALSE"},
        {"GetVarType(r)", "2"},
        {"GetVarType(\"x\")", "4"},
        {"GetVarType(s)", "4"},
        {"GetVarType(TRUE)", "3"},
    });
}

TEST_F(SysFuncTest, ArraysGrowAndShrink) {
    Check({
        {"StringToArray(\"a,b,c\", s, \",\")", "0"},
        // The source is taken before the destination moves: abc into itself at 1 is a abc bc.
        {"InsertArray(s, 1, s)", "6"},
        {"ArrayToString(s, \"\")", "aabcbc"},
        {"InsertArray(s, -5, \"x\")", "7"},
        {"InsertArray(s, 99, \"y\")", "8"},
        {"ArrayToString(s, \"\")", "xaabcbcy"},
        {"DeleteArray(s, 1, 3)", "5"},
        {"ArrayToString(s, \"\")", "xcbcy"},
        {"DeleteArray(s, 1, 99)", "1"},
        {"ArrayToString(s, \"\")", "x"},
        {"DeleteArray(s, 0, 5)", kNone},
        {"StringToArray(\"p,q\", t, \",\")", "0"},
        {"AddArray(t, t)", "4"},
        {"ArrayToString(t, \"\")", "pqpq"},
        {"DeleteArray(t, 1, 0 - 1)", kNone},
        {"SetArray(a, 2, 2)", "0"},
        {"AddArray(a, t)", "4"},
        {"AddArray(b, a)", "1"},
        {"InsertArray(a, 0, t)", "4"},
        {"DeleteArray(a, 0, 1)", "4"},
        {"FillMem(a, 3)", "0"},
        {"CopyArray(t, a)", "TRUE"},
        {"GetArraySize(t, 0)", "2"},
        {"ArrayToString(t, \"\")", "3333"},
        {"CopyArray(a, a)", "TRUE"},
        {"GetArraySize(a)", "4"},
    });
}

TEST_F(SysFuncTest, VariablesAndCalc) {
    Check({
        {"AssignTemp(\"@Temp\")", "FALSE"},
        {"AssignTemp(\"@temp\")", "FALSE"},
        {"AssignTemp(\"\")", "FALSE"},
        {"AssignTemp(\"nope\")", "FALSE"},
        {"AssignTemp(\"s\")", "TRUE"},
        {"AssignTemp(\"@Temp\")", "FALSE"},
        {"Calc(\"\")", ""},
        {"Calc(\"a = 41 + 1\")", "TRUE"},
        {"a", "42"},
        {"Calc(\"a = = 1\")", ""},
        {"Calc(\"a = 1 / 0\")", "TRUE"},
        {"a", "42"},
        {"Calc(\"Calc(\\\"a = a + 1\\\")\")", "TRUE"},
        {"a", "43"},
        // A text that evaluates itself ends at the nesting limit; every level still writes TRUE.
        {"s = \"a = a + 1 + Length(Calc(s))\"", kNone},
        {"Calc(s)", "TRUE"},
        {"a", "198"},
        {"s = \"Calc(s)\"", kNone},
        {"Calc(s)", "TRUE"},
    });
    EXPECT_EQ(store.TempVarName(), "s");
}

// A stored call with fewer operands than its function takes (a damaged page) ends the expression; an
// index beyond the table does nothing.
TEST_F(SysFuncTest, TheExecutorChecksTheStoredCall) {
    auto run = [this](const std::vector<test::ExprOperation>& operations) {
        TMemoryStream stream(test::CompiledExpressionBytes(operations));
        TKavoParser parser;
        parser.LoadFromStream(stream);
        parser.Execute(store, &functions);
    };
    store.FindVariable("s")->SetAsStr("kept");
    run({{ocFunc, "s", {test::Text("abc")}, static_cast<uint8_t>(SysFunc::Copy)},
         {ocTo, "a", {test::Int(5)}}});
    EXPECT_EQ(Str("s"), "kept");
    EXPECT_EQ(Str("a"), "0");
    run({{ocFunc, "s", {test::Text("abc")}, 200}, {ocTo, "a", {test::Int(5)}}});
    EXPECT_EQ(Str("s"), "kept");
    EXPECT_EQ(Str("a"), "5");
    for (int i = 0; i < kSysFuncCount; ++i) {
        EXPECT_EQ(functions.SysFuncResultType(static_cast<uint8_t>(i)), SysFuncResultType(i));
        EXPECT_GE(SysFuncArguments(i).most == -1 ? 127 : SysFuncArguments(i).most,
                  SysFuncArguments(i).fewest);
    }
    EXPECT_EQ(SysFuncArguments(static_cast<int>(SysFunc::DBInsert)).most, -1);
    EXPECT_EQ(SysFuncArguments(static_cast<int>(SysFunc::GetDisplayMode)).fewest, 5);
    EXPECT_EQ(SysFuncResultType(static_cast<int>(SysFunc::Calc)), PT_STR);
}

}  // namespace
}  // namespace kavo
