/*
 * Checks the expression compiler from text to operations. Most tests feed a text to
 * TBuildKavoParser and compare its operations, rendered as lines, with expected ones, or compare
 * the message of the EKavoError it raises. The others go further: they write the typed form and
 * read it back through a TKavoParser, or run the text against a variable store. Temporaries are
 * numbered by the compiler, so expected lines depend on starting from a fresh or cleared one.
 * Function names and argument counts are checked only when the operations are written, not by
 * Compile itself.
 */
#include "script/expression_compiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/error.h"
#include "platform/text_encoding.h"
#include "script/param_store.h"
#include "script/parser.h"
#include "script/vocabulary.h"

namespace kavo {
namespace {

// Literals in this source are UTF-8, while the compiler takes names and raises messages in code
// page 932, so Japanese text must pass through here before it is compiled or compared.
std::string Sj(std::string_view utf8) {
    return platform::Utf8ToCp932(utf8);
}

// The operations as lines "ocPlus ____0 := a, 1".
std::vector<std::string> Lines(const TBuildKavoParser& compiler) {
    std::vector<std::string> lines;
    for (int i = 0; i < compiler.OperationCount(); ++i) {
        const TBuildOpeData& op = compiler.GetOperation(i);
        // The first operand follows a space and later ones a comma and a space, so an operation
        // without operands would end in ":=".
        std::string line = std::string(OperatorName(op.OpCode)) + " " + op.TargetName + " :=";
        for (size_t k = 0; k < op.Operands.size(); ++k)
            line += (k == 0 ? " " : ", ") + op.Operands[k];
        lines.push_back(line);
    }
    return lines;
}

// Uses a new compiler for each text, so numbering starts again and one row of a table cannot shift
// the names in the next.
std::vector<std::string> CompileLines(std::string_view text) {
    TBuildKavoParser compiler;
    compiler.Compile(text);
    return Lines(compiler);
}

using L = std::vector<std::string>;

// Pins order of evaluation as well as results. In "8 - 3 - 2" the first operation is 8 - 3 and the
// second takes ____0 - 2, which shows grouping from the left. A leading minus becomes a
// subtraction from 0 and is applied after the multiplication: "-2 * 3" gives 0 - (2 * 3), while "2
// * -3" has to negate the 3 first.
TEST(ExpressionCompilerTest, CompilesToThreeAddressOperations) {
    const struct Case {
        std::string text;
        // Temporary numbers are compared literally and may have gaps: the first row goes from
        // ____1 to ____3. A change in how the compiler hands out numbers breaks these rows even
        // when the operations still compute the same result.
        L lines;
    } cases[] = {
        {"x = (a + 1) * Length(\"abc\")",
         {"ocTo ____0 := \"abc\"", "ocFunc ____1 := Length, ____0", "ocPlus ____3 := a, 1",
          "ocMul ____4 := ____3, ____1", "ocTo x := ____4"}},
        {"a + 1", {"ocPlus ____0 := a, 1", "ocTo ____arg := ____0"}},
        {"5", {"ocTo ____arg := 5"}},
        {"1 + 2 * 3", {"ocMul ____0 := 2, 3", "ocPlus ____1 := 1, ____0", "ocTo ____arg := ____1"}},
        {"8 - 3 - 2", {"ocMinus ____0 := 8, 3", "ocMinus ____1 := ____0, 2", "ocTo ____arg := ____1"}},
        {"-2 * 3", {"ocMul ____0 := 2, 3", "ocMinus ____1 := 0, ____0", "ocTo ____arg := ____1"}},
        {"2 * -3", {"ocMinus ____0 := 0, 3", "ocMul ____1 := 2, ____0", "ocTo ____arg := ____1"}},
        {"2 * +3", {"ocMul ____0 := 2, 3", "ocTo ____arg := ____0"}},
        // Every level once: all the tighter operators first, left to right within a level.
        {"a | b ^ c & d ++ e == f << g + h * i",
         {"ocMul ____0 := h, i", "ocPlus ____1 := g, ____0", "ocShiftL ____2 := f, ____1",
          "ocEqual ____3 := e, ____2", "ocComboStr ____4 := d, ____3", "ocAnd ____5 := c, ____4",
          "ocXor ____6 := b, ____5", "ocOr ____7 := a, ____6", "ocTo ____arg := ____7"}},
        {"a <> b", {"ocNEqual ____0 := a, b", "ocTo ____arg := ____0"}},
        {"a >= b", {"ocEBig ____0 := a, b", "ocTo ____arg := ____0"}},
        {"x = a >> 2", {"ocShiftR ____0 := a, 2", "ocTo x := ____0"}},
        // Arrays: the reference keeps its name through the copy removal.
        {"a[i + 1, 2] = 5", {"ocPlus ____2 := i, 1", "ocDimTo ____d_0 := a, ____2, 2", "ocTo ____d_0 := 5"}},
        {"x = a[b[1]]", {"ocDimTo ____d_0 := b, 1", "ocDimTo ____d_1 := a, ____d_0", "ocTo x := ____d_1"}},
        // Redundant outer parentheses of an argument are stripped; a group that closes early stays.
        {"f((a)+(b))",
         {"ocTo ____2 := b", "ocTo ____3 := a", "ocPlus ____4 := ____3, ____2", "ocFunc ____0 := f, ____4",
          "ocTo ____arg := ____0"}},
        {"f(((a)+(b)))",
         {"ocTo ____2 := b", "ocTo ____3 := a", "ocPlus ____4 := ____3, ____2", "ocFunc ____0 := f, ____4",
          "ocTo ____arg := ____0"}},
        {"f(a, (b), ((c)))", {"ocFunc ____0 := f, a, b, c", "ocTo ____arg := ____0"}},
        {"Copy(s, 2, -1)",
         {"ocMinus ____2 := 0, 1", "ocFunc ____0 := Copy, s, 2, ____2", "ocTo ____arg := ____0"}},
        {"Length(Copy(s, 2, 3))",
         {"ocFunc ____0 := Copy, s, 2, 3", "ocFunc ____1 := Length, ____0", "ocTo ____arg := ____1"}},
        {"DBDelete()", {"ocFunc ____0 := DBDelete", "ocTo ____arg := ____0"}},
        {"f(a[1, 2])",
         {"ocDimTo ____d_2 := a, 1, 2", "ocTo ____1 := ____d_2", "ocFunc ____0 := f, ____1",
          "ocTo ____arg := ____0"}},
        // Double-byte names: a trail byte is never '|' or '\'.
        {Sj("x = ポ | 表"), {"ocOr ____0 := " + Sj("ポ") + ", " + Sj("表"), "ocTo x := ____0"}},
        {Sj("s = \"ソ\" ++ \"表\""),
         {"ocTo ____0 := \"" + Sj("ソ") + "\"", "ocTo ____1 := \"" + Sj("表") + "\"",
          "ocComboStr ____2 := ____0, ____1", "ocTo s := ____2"}},
        // Escapes: \" and \\ give the character, \n gives CR LF, any other backslash stays.
        {R"(s = "a\"b\\c\nd\e")", {"ocTo ____0 := \"a\"b\\c\r\nd\\e\"", "ocTo s := ____0"}},
    };
    for (const Case& c : cases) {
        // The trace adds the source text to a failure, since the compared lines alone do not tell
        // which row they came from.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CompileLines(c.text), c.lines);
    }
}

// Both a refusal and its wording are fixed here. Empty subscripts, with or without a blank between
// the brackets, have their own message; the other rows share the general one, including brackets
// closed in the wrong order as in "f(a[1)".
TEST(ExpressionCompilerTest, SyntaxErrorsAreRaised) {
    const std::string syntax = Sj("構文エラー");
    const struct Case {
        std::string text, error;
    } cases[] = {
        {"a = b = c", syntax},
        {"a = ", syntax},
        {"a +", syntax},
        {"* 3", syntax},
        {"(a", syntax},
        {"a)", syntax},
        {"f(a[1)", syntax},
        {"a]1[", syntax},
        {"x = + [1]", syntax},
        {"a * * b", syntax},
        {"= 1", syntax},
        {"a[]", Sj("配列の添え字が不正です")},
        {"x = a[ ]", Sj("配列の添え字が不正です")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Created inside the loop, so what a failed compile leaves behind cannot reach the next
        // row.
        TBuildKavoParser compiler;
        try {
            compiler.Compile(c.text);
            // Reached only when no error was raised. The failure is not fatal, so the remaining
            // rows still run.
            ADD_FAILURE() << "compiled";
        } catch (const EKavoError& e) {
            EXPECT_EQ(e.what(), c.error);
        }
    }
}

// The stored form, read back: literals typed on their text, the function by its index.
TEST(ExpressionCompilerTest, WritesTypedOperands) {
    TKavoParser parser;
    ASSERT_TRUE(
        CompileExpression("x = f1 + Length(\"abc\") + 12 + 12.0 + 1e3 + $1F + x1F + TRUE + true", parser));
    // Operation 0 loads the literal "abc" and operation 1 calls Length on it, so the additions
    // start at index 2.
    const TOpeData& call = parser.GetOperation(1);
    EXPECT_EQ(call.OpCode(), ocFunc);
    EXPECT_EQ(call.FuncIndex(), static_cast<uint8_t>(SysFunc::Length));
    ASSERT_EQ(call.OperandCount(), 1);
    const TOpeData& literal = parser.GetOperation(0);
    EXPECT_EQ(literal.Operand(0).Class(), ParamClass::Str);
    EXPECT_EQ(literal.Operand(0).GetAsStr(), "abc");

    std::vector<std::pair<ParamClass, std::string>> seconds;
    // The nine terms are joined by eight additions grouped from the left, so the second operand of
    // each addition is the next term of the text. The last operation stores into x and is left
    // out.
    for (int i = 2; i < parser.OperationCount() - 1; ++i) {
        const TCustomParam& b = parser.GetOperation(i).Operand(1);
        const TParamVar* reference = AsReference(b);
        // A reference has no value to show before it is bound, so its name is recorded; literals
        // are recorded as text. That is how TRUE, a flag, is told apart from true, which is an
        // ordinary variable name.
        seconds.emplace_back(b.Class(), reference != nullptr ? reference->VarName() : b.GetAsStr());
    }
    const std::vector<std::pair<ParamClass, std::string>> expected = {
        {ParamClass::Reference, "____1"}, {ParamClass::Int, "12"},        {ParamClass::Float, "12"},
        {ParamClass::Float, "1000"},      {ParamClass::Int, "31"},        {ParamClass::Int, "31"},
        {ParamClass::Flag, "TRUE"},       {ParamClass::Reference, "true"}};
    EXPECT_EQ(seconds, expected);
    // The very first term is the only one that appears as a first operand. It stays a variable
    // name, although x1F in the same text is read as the number 31.
    EXPECT_EQ(AsReference(parser.GetOperation(2).Operand(0))->VarName(), "f1");
}

// Function names are matched with their case, so "length" is unknown although "Length" exists.
// Copy with one argument has too few and Length with two has too many, and both give the same kind
// of message.
TEST(ExpressionCompilerTest, FunctionsAreCheckedWhenWritten) {
    const struct Case {
        std::string text, error;
    } cases[] = {
        {"Foo(1)", Sj("\"Foo\" 関数名がありません")},      {"length(1)", Sj("\"length\" 関数名がありません")},
        {"Length(1, 2)", Sj("Length 引数の数が不正です")}, {"Copy(s)", Sj("Copy 引数の数が不正です")},
        {"1(2)", Sj("\"1\" 関数名がありません")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TMemoryStream stream;
        try {
            CompileExpressionText(c.text, stream);
            ADD_FAILURE() << "written";
        } catch (const EKavoError& e) {
            EXPECT_EQ(e.what(), c.error);
        }
    }
    // SetArray takes ten arguments here without an error; an exception would fail the test.
    TMemoryStream unlimited;
    CompileExpressionText("SetArray(a, 1, 2, 3, 4, 5, 6, 7, 8, 9)", unlimited);
    TKavoParser parser;
    // CompileExpression reports the same unknown function by returning false instead of raising,
    // and the parser is left with no operations.
    EXPECT_FALSE(CompileExpression("Foo(1)", parser));
    EXPECT_EQ(parser.OperationCount(), 0);
}

// Long and deeply nested texts compile or fail at once, without recursion per nesting level.
TEST(ExpressionCompilerTest, LargeTextsCompileOrFail) {
    auto repeat = [](std::string_view piece, size_t times) {
        std::string s;
        for (size_t i = 0; i < times; ++i)
            s += piece;
        return s;
    };
    const size_t n = 4096;
    TBuildKavoParser compiler;
    compiler.Compile("x = " + repeat("(", n) + "a" + repeat(")", n));
    // The 4096 pairs of parentheses leave a single copy of a behind, not one for each level.
    EXPECT_EQ(Lines(compiler), (L{"ocTo ____0 := a", "ocTo x := ____0"}));
    // Clear drops the operations of the previous text, so that each count below belongs to one
    // text only.
    compiler.Clear();
    compiler.Compile("x = " + repeat("Length(", n / 4) + "s" + repeat(")", n / 4));
    // 1024 nested calls give one ocFunc each, and the store into x makes 1025.
    EXPECT_EQ(compiler.OperationCount(), static_cast<int>(n / 4 + 1));
    compiler.Clear();
    compiler.Compile("x = 1" + repeat(" + \"ab\"", n / 2));
    // Each of the 2048 literals costs one load and one addition, which is 4096 operations, plus
    // the store.
    EXPECT_EQ(compiler.OperationCount(), static_cast<int>(n + 1));
    compiler.Clear();
    compiler.Compile("x = a" + repeat("[a", n / 4) + "[1" + repeat("]", n / 4 + 1));
    // The text holds 1024 subscripts "[a" and one "[1", hence 1025 element references and the
    // store, 1026 in total.
    EXPECT_EQ(compiler.OperationCount(), static_cast<int>(n / 4 + 2));
    compiler.Clear();
    // Ends in an operator that lacks its right operand, so the error can only be found after the
    // whole text has been taken in.
    EXPECT_THROW(compiler.Compile(repeat("1 + ", n)), EKavoError);
    compiler.Clear();
    EXPECT_THROW(compiler.Compile(repeat("f(", n)), EKavoError);
    compiler.Clear();
    compiler.Compile(repeat("\"", n * 4 + 1));  // pairs of quotes, one left open
    // 16385 quotes compile to 8193 operations, and the quote left open at the end is not an error.
    EXPECT_EQ(compiler.OperationCount(), static_cast<int>(2 * n + 1));
}

TEST(ExpressionCompilerTest, RunExpressionStringStoresIntoElements) {
    TParamCollection store;
    TParamCollection* saved = ParamMan;
    // The expression runs against the store that the global ParamMan points to. It is pointed at
    // the local store and put back at the end, because that store dies with this function. The
    // checks in between use EXPECT, as a failing ASSERT would return before the restore.
    ParamMan = &store;
    TParamCollectionItem& a = AddNamedVariable(store, PT_STR, "a");
    const int32_t sizes[] = {3};
    a.SetDims(sizes);
    // The C++ literal stands for a[1] = "x\"y" with blanks around it, so both the trimming and the
    // escaped quote are exercised.
    EXPECT_TRUE(RunExpressionString("  a[1] = \"x\\\"y\"  "));
    EXPECT_EQ(a.GetStrAt(1), "x\"y");
    EXPECT_TRUE(RunExpressionString("a[9] = 1"));  // fails while running: still true
    // False means there was nothing to run or the text did not compile.
    EXPECT_FALSE(RunExpressionString(" \t"));
    EXPECT_FALSE(RunExpressionString("a[1] = = 1"));
    // The 50 system variables and a: the temporaries made for the element references are gone
    // again, even after the run that failed.
    EXPECT_EQ(store.Count(), 51);
    ParamMan = saved;
}

}  // namespace
}  // namespace kavo
