/*
 * Exercises the expression parser by building small lists of operations, passing them through the
 * stored byte form, running them against a variable store and checking the variables, result and
 * store size afterwards. The fixture shares one store and one fake executor, and a test registers
 * its function bodies in the executor before it runs an expression that calls them. An operation
 * usually writes a temporary such as "____0" that later ones read, while "____arg" becomes the
 * parser's result. Two rules recur in the checks: a failing operation ends the expression but
 * keeps the writes already made, and a run's temporaries are gone from the store once it is over.
 */
#include "script/parser.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <limits>

#include "files/error.h"
#include "platform/text_encoding.h"
#include "script/param_store.h"
#include "script/sys_func_executor.h"
#include "tests/support/expression_writer.h"

namespace kavo {
namespace {

using test::ExprOperation;
using test::Flag;
using test::Int;
using test::Real;
using test::Text;
using test::Var;

// Parser messages are held in code page 932 while the literals here are UTF-8, so an expected text
// must be converted before it is compared.
std::string Sj(std::string_view utf8) { return platform::Utf8ToCp932(utf8); }

// Expressions pass through their byte form rather than being set up directly, so the loader is
// exercised along with the execution. The stream dies on return while the parser lives on, so the
// parser must have read what it needs by then.
std::unique_ptr<TKavoParser> Load(const std::vector<ExprOperation>& operations) {
    TMemoryStream stream(test::CompiledExpressionBytes(operations));
    auto parser = std::make_unique<TKavoParser>();
    parser->LoadFromStream(stream);
    return parser;
}

// Functions for the tests: each registered body runs for its index; result types come from a map.
class FakeExecutor : public TSysFuncExecutor {
public:
    using Body = std::function<void(TParamCollectionItem&, std::span<TCustomParam* const>)>;

    // The call is counted before the body is looked up, so an index without a body still shows in
    // the count. Tests use this to prove that a refused call never got here. The body runs in
    // place from the map, so it must not replace its own entry while it runs.
    void ExecuteSysFunc(TParamCollectionItem& target, uint8_t index,
                        std::span<TCustomParam* const> operands) override {
        ++calls;
        if (bodies.count(index) != 0) bodies[index](target, operands);
    }
    // An index missing from the map reports PT_INT, so a test registers a type only when it needs
    // another one.
    uint8_t SysFuncResultType(uint8_t index) const override {
        auto it = resultTypes.find(index);
        return it == resultTypes.end() ? static_cast<uint8_t>(PT_INT) : it->second;
    }

    // Keyed by function index. A body may start another expression through the fixture, which is
    // how the nested runs below come about.
    std::map<uint8_t, Body> bodies;
    std::map<uint8_t, uint8_t> resultTypes;
    int calls = 0;
};

class ParserTest : public ::testing::Test {
protected:
    // Callers keep the returned reference across later additions and whole runs, during which
    // temporaries come and go, so the store must not move its items.
    TParamCollectionItem& Add(std::string_view name, uint8_t type = PT_INT) {
        TParamCollectionItem& item = store.AddVariable(type);
        item.SetName(name);
        return item;
    }
    // Throws when the name is not found, so a missing variable fails the test with its name
    // instead of a null dereference. The lookup obeys the store's current call level, as
    // FindVariable does.
    TParamCollectionItem& Get(std::string_view name) {
        TParamCollectionItem* item = store.FindVariable(name);
        if (item == nullptr) throw std::runtime_error("no variable " + std::string(name));
        return *item;
    }
    // Passes the fixture's executor on; the test for a missing executor calls Execute directly
    // instead.
    void Run(TKavoParser& parser) { parser.Execute(store, &executor); }
    // Hands back the parser because it owns the operations and the result: a caller that wants
    // Result() must keep it alive.
    std::unique_ptr<TKavoParser> Run(const std::vector<ExprOperation>& operations) {
        auto parser = Load(operations);
        Run(*parser);
        return parser;
    }

    TParamCollection store;
    FakeExecutor executor;
};

TEST(ParserLoadTest, ReadsTheStoredForm) {
    auto parser = Load({
        {ocFunc, "____0", {Var("x"), Int(3)}, static_cast<uint8_t>(SysFunc::Copy)},
        {ocTo, "y", {Real(2.5L), Flag(true), Text("t"), test::VarOfKind(9, "z")}},
    });
    ASSERT_EQ(parser->OperationCount(), 2);
    const TOpeData& call = parser->GetOperation(0);
    EXPECT_EQ(call.OpCode(), ocFunc);
    EXPECT_EQ(call.TargetName(), "____0");
    EXPECT_EQ(call.FuncIndex(), static_cast<uint8_t>(SysFunc::Copy));
    ASSERT_EQ(call.OperandCount(), 2);
    auto* x = dynamic_cast<TParamVar*>(&call.Operand(0));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->VarName(), "x");
    // Loading only reads the name. The link to a variable in the store is made later, when the
    // expression runs or Resolve is called.
    EXPECT_EQ(x->Target(), nullptr);
    EXPECT_EQ(dynamic_cast<TParamInt&>(call.Operand(1)).GetAsInt(), 3);
    const TOpeData& to = parser->GetOperation(1);
    EXPECT_EQ(dynamic_cast<TParamFloat&>(to.Operand(0)).GetAsFloat(), 2.5L);
    EXPECT_TRUE(dynamic_cast<TParamFlag&>(to.Operand(1)).GetAsBool());
    EXPECT_EQ(dynamic_cast<TParamStr&>(to.Operand(2)).GetAsStr(), "t");
    EXPECT_EQ(dynamic_cast<TParamVar&>(to.Operand(3)).VarName(), "z");  // an unknown kind names a variable
}

TEST(ParserLoadTest, DamagedDataIsAStreamError) {
    // One operation with a five-character target name, so that fixed offsets into the bytes can be
    // used below.
    const std::string good = test::CompiledExpressionBytes({{ocPlus, "____0", {Var("a"), Int(1)}}});
    std::vector<std::string> damaged;
    // Starts at one byte and stops one short of the full length, so neither the empty stream nor
    // the intact one is in the list.
    for (size_t n = 1; n < good.size(); ++n) damaged.push_back(good.substr(0, n));  // every truncation
    damaged.push_back(std::string("\xFF\xFF\xFF\x7F", 4));                         // a huge operation count
    std::string hugeOperands = good;
    hugeOperands[4 + 1 + 4 + 5] = '\x7F';  // operand count high byte
    damaged.push_back(hugeOperands);
    std::string hugeName = good;
    // Skips the four bytes of the operation count, the operator byte and three bytes of the
    // length, which reaches the last byte of a little-endian 32-bit length. The name then claims
    // to be far longer than the stream.
    hugeName[4 + 1 + 3] = '\x7F';  // target name length high byte
    damaged.push_back(hugeName);

    for (const std::string& bytes : damaged) {
        TKavoParser parser;
        TMemoryStream stream(bytes);
        EXPECT_THROW(parser.LoadFromStream(stream), EStreamError) << bytes.size() << " bytes";
        // A load that throws must leave no operations behind, not even ones read before the
        // damage.
        EXPECT_EQ(parser.OperationCount(), 0);
    }
    // Negative counts read as none.
    TKavoParser parser;
    // Four 0xFF bytes are -1 as a signed 32-bit count. Unlike the huge positive count above, this
    // loads without an error.
    TMemoryStream negative(std::string("\xFF\xFF\xFF\xFF", 4));
    parser.LoadFromStream(negative);
    EXPECT_EQ(parser.OperationCount(), 0);
}

// Each case writes op(a, b) to a temporary and then assigns that to x, so two conversions may take
// place: into the temporary's type, which follows a, and into the type of x. Int(1) + Real(2.5)
// reads 2.5 as 2 and gives 3 even though x is real, while Real(2.5) + Int(1) gives 3.5.
TEST_F(ParserTest, IntegerAndRealArithmetic) {
    const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
    // Expected values are text, so that integer, real and text targets can share one table. The
    // value 99 is what x holds before the run and stands for "not written".
    struct Case {
        uint8_t op;
        test::ExprOperand a, b;
        uint8_t targetType;
        std::string expected;
    } cases[] = {
        {ocDiv, Int(7), Int(2), PT_INT, "3"},
        {ocDiv, Real(7), Int(2), PT_FLOAT, "3.5"},
        {ocDiv, Real(7), Int(2), PT_INT, "3"},  // the assignment converts
        {ocDiv, Int(-7), Int(2), PT_INT, "-3"},
        {ocMod, Int(-7), Int(2), PT_INT, "-1"},
        {ocMod, Int(7), Int(-2), PT_INT, "1"},
        {ocShiftL, Int(1), Int(33), PT_INT, "2"},
        {ocShiftR, Int(-8), Int(1), PT_INT, "2147483644"},
        {ocShiftR, Int(-8), Int(-1), PT_INT, "1"},
        {ocPlus, Int(INT32_MAX), Int(1), PT_INT, "-2147483648"},
        {ocMinus, Int(INT32_MIN), Int(1), PT_INT, "2147483647"},
        {ocMul, Int(65536), Int(65537), PT_INT, "65536"},
        {ocDiv, Int(INT32_MIN), Int(-1), PT_INT, "-2147483648"},
        {ocMod, Int(INT32_MIN), Int(-1), PT_INT, "0"},
        {ocOr, Int(12), Int(3), PT_INT, "15"},
        {ocAnd, Int(12), Int(6), PT_INT, "4"},
        {ocXor, Int(12), Int(6), PT_INT, "10"},
        {ocPlus, Int(1), Real(2.5L), PT_FLOAT, "3"},      // the temporary follows a: integer
        {ocPlus, Real(2.5L), Int(1), PT_FLOAT, "3.5"},    // real
        {ocPlus, Text("12"), Text("3"), PT_STR, "15"},    // text temporary, integer sum
        {ocPlus, Text("ab"), Int(1), PT_STR, "1"},
        {ocComboStr, Text("ab"), Int(12), PT_STR, "ab12"},
        {ocComboStr, Real(0.5L), Flag(true), PT_STR, "0.5TRUE"},
        {ocMinus, Real(0.1L), Real(0.3L), PT_FLOAT, "-0.2"},
        // Failures leave the target as it was.
        {ocDiv, Int(1), Int(0), PT_INT, "99"},
        {ocMod, Int(1), Int(0), PT_INT, "99"},
        {ocDiv, Real(1), Real(0), PT_FLOAT, "99"},
        {ocMul, Real(1e4900L), Real(1e4900L), PT_FLOAT, "99"},
        {ocPlus, Real(nan), Int(1), PT_FLOAT, "99"},
        {ocPlus, Real(1e30L), Int(1), PT_INT, "99"},  // the integer temporary cannot hold 1e30
    };
    for (const Case& c : cases) {
        // x is made anew because its type differs from case to case. On the first pass there is no
        // x yet, so Delete has to accept whatever IndexOf gives for a missing name.
        store.Delete(store.IndexOf("x"));
        Add("x", c.targetType).SetAsInt(99);
        Run({{c.op, "____0", {c.a, c.b}}, {ocTo, "x", {Var("____0")}}});
        EXPECT_EQ(Get("x").GetAsStr(), c.expected) << "operator " << int(c.op) << " into type " << int(c.targetType);
    }
}

// The second operand is converted to the kind of the first, so swapping the two can change the
// answer: 1 = 1.5 holds because 1.5 is read as 1, but 1.5 = 1 compares reals and does not.
TEST_F(ParserTest, ComparisonsTakeTheirKindFromTheFirstOperand) {
    struct Case {
        uint8_t op;
        test::ExprOperand a, b;
        bool expected;
    } cases[] = {
        {ocEqual, Int(1), Real(1.5L), true},  // 1.5 read as the integer 1
        {ocEqual, Real(1.5L), Int(1), false},
        {ocEqual, Text("abc"), Text("ABC"), false},
        {ocSmall, Text("abc"), Text("abd"), true},
        {ocSmall, Text("ab"), Text("abc"), true},
        {ocSmall, Text("10"), Text("9"), true},
        {ocBig, Text("\x82\xA0"), Text("z"), true},  // bytes compare unsigned
        {ocSmall, Flag(false), Flag(true), true},
        {ocEBig, Int(3), Int(3), true},
        {ocESmall, Int(4), Int(3), false},
        {ocNEqual, Int(4), Int(3), true},
        {ocNEqual, Real(std::numeric_limits<Extended>::quiet_NaN()), Real(0), true},
        {ocEqual, Flag(true), Text("TRUE"), true},
    };
    for (const Case& c : cases) {
        // The comparison goes to "____arg" instead of a variable, so its type can be checked too:
        // it is PT_BOOL whatever kind the operands had.
        auto parser = Run({{c.op, "____0", {c.a, c.b}}, {ocTo, "____arg", {Var("____0")}}});
        ASSERT_NE(parser->Result(), nullptr) << "operator " << int(c.op);
        EXPECT_EQ(parser->Result()->GetValueType(), PT_BOOL);
        EXPECT_EQ(parser->Result()->GetAsBool(), c.expected) << "operator " << int(c.op) << " case "
                                                             << (&c - cases);
    }
}

// Assigning to "____arg" yields a result, assigning to a variable yields none. The result belongs
// to the parser and outlives the run, although "____arg" itself is no longer in the store.
TEST_F(ParserTest, ResultOnlyWithoutAssignmentAndTemporariesLeaveTheStore) {
    Add("a").SetAsInt(4);
    Add("x");
    const int before = store.Count();
    auto value = Run({{ocPlus, "____0", {Var("a"), Int(1)}}, {ocTo, "____arg", {Var("____0")}}});
    ASSERT_NE(value->Result(), nullptr);
    EXPECT_EQ(value->Result()->GetValueType(), PT_INT);
    EXPECT_EQ(value->Result()->GetAsInt(), 5);
    EXPECT_EQ(store.Count(), before);
    EXPECT_EQ(store.FindVariable("____0"), nullptr);
    EXPECT_EQ(store.FindVariable("____arg"), nullptr);

    auto assignment = Run({{ocPlus, "____0", {Var("a"), Int(1)}}, {ocTo, "x", {Var("____0")}}});
    EXPECT_EQ(assignment->Result(), nullptr);
    EXPECT_EQ(Get("x").GetAsInt(), 5);
    EXPECT_EQ(store.Count(), before);

    // The next Execute replaces the result.
    Get("a").SetAsInt(10);
    // Runs the same parser again with a = 10, so 10 + 1 must replace the earlier 5. Operands are
    // read afresh, not remembered from the first run.
    Run(*value);
    EXPECT_EQ(value->Result()->GetAsInt(), 11);
}

// Execute returns normally after such a failure. The caller can tell only by what was not written:
// x keeps the 5 assigned before the failure, while y and the later x = 9 are never reached.
TEST_F(ParserTest, TheFirstFailureEndsTheExpression) {
    Add("x").SetAsInt(1);
    Add("y").SetAsInt(2);
    // x = 5; y = missing + 1; x = 9
    auto parser = Run({{ocTo, "x", {Int(5)}},
                       {ocPlus, "____0", {Var("missing"), Int(1)}},
                       {ocTo, "y", {Var("____0")}},
                       {ocTo, "x", {Int(9)}}});
    EXPECT_EQ(Get("x").GetAsInt(), 5);
    EXPECT_EQ(Get("y").GetAsInt(), 2);
    // A fresh store already holds 50 entries, so the two variables added here make 52. The other
    // fixed counts in these tests rest on the same base, and a leftover temporary would raise
    // them.
    EXPECT_EQ(store.Count(), 52);

    // A target that does not exist ends it too; a "____arg" created before the failure is the result.
    auto partial = Run({{ocTo, "____arg", {Int(3)}}, {ocTo, "nowhere", {Int(1)}}, {ocTo, "____arg", {Int(4)}}});
    ASSERT_NE(partial->Result(), nullptr);
    EXPECT_EQ(partial->Result()->GetAsInt(), 3);
    // Division by zero ends this one before "____arg" is created, so there is no result at all.
    auto none = Run({{ocDiv, "____0", {Int(1), Int(0)}}, {ocTo, "____arg", {Var("____0")}}});
    EXPECT_EQ(none->Result(), nullptr);
}

// Most failures end an expression quietly, but this one leaves Execute as an exception. "____arg"
// takes its type from r, which has none, and so cannot serve as a result.
TEST_F(ParserTest, AResultWithoutValueTypeLeavesExecute) {
    Add("r", PT_NONE);
    auto parser = Load({{ocTo, "____arg", {Var("r")}}});
    try {
        Run(*parser);
        ADD_FAILURE() << "no error";
    } catch (const EKavoError& e) {
        EXPECT_EQ(e.what(), Sj("____arg:不正な変数です"));
    }
    // Cleanup has to happen on the way out of the exception as well: only r remains beyond the
    // store's initial entries.
    EXPECT_EQ(store.FindVariable("____arg"), nullptr);
    EXPECT_EQ(store.Count(), 51);
}

TEST_F(ParserTest, AssignmentConvertsToTheTargetsType) {
    Add("n");
    Add("t", PT_STR);
    Add("f", PT_BOOL);
    Run({{ocTo, "n", {Text("30")}}, {ocTo, "t", {Real(0.5L)}}, {ocTo, "f", {Text("TRUE")}}});
    EXPECT_EQ(Get("n").GetAsInt(), 30);
    EXPECT_EQ(Get("t").GetAsStr(), "0.5");
    EXPECT_TRUE(Get("f").GetAsBool());
    // Text that is no number converts to 0 and is assigned. It does not count as a failure, so n
    // loses its 30.
    Run({{ocTo, "n", {Text("abc")}}});
    EXPECT_EQ(Get("n").GetAsInt(), 0);
}

// ocDimTo turns its temporary into a reference to one element, so a later ocTo on that temporary
// writes into the array. The flat position is row-major: with sizes {2, 3}, a[1, 2] is 1 * 3 + 2 =
// 5.
TEST_F(ParserTest, ArrayElements) {
    TParamCollectionItem& a = Add("a");
    const int32_t sizes[] = {2, 3};
    a.SetDims(sizes);
    Add("b");
    // a[1, 2] = 5; b = a[1, 2] + 1
    Run({{ocDimTo, "____d_0", {Var("a"), Int(1), Int(2)}},
         {ocTo, "____d_0", {Int(5)}},
         {ocDimTo, "____d_1", {Var("A"), Int(1), Var("____2")}}});  // a missing index ends this one
    // The write survives although the last operation of that run fails, as "____2" exists nowhere.
    EXPECT_EQ(a.GetIntAt(5), 5);
    Run({{ocDimTo, "____d_0", {Var("a"), Int(1), Int(2)}},
         {ocPlus, "____1", {Var("____d_0"), Int(1)}},
         {ocTo, "b", {Var("____1")}}});
    EXPECT_EQ(Get("b").GetAsInt(), 6);
    // Each index is not checked against its own dimension: a[0, 4] is element 4.
    Run({{ocDimTo, "____d_0", {Var("a"), Int(0), Int(4)}}, {ocTo, "____d_0", {Text("7")}}});
    EXPECT_EQ(a.GetIntAt(4), 7);
}

// Calls the binding directly to see its message, then runs the same operation as an expression,
// where the error is swallowed and only the untouched array shows it.
TEST_F(ParserTest, ArrayErrorsNameTheElement) {
    TParamCollectionItem& a = Add("a");
    const int32_t sizes[] = {2, 3};
    a.SetDims(sizes);
    struct Case {
        std::vector<test::ExprOperand> operands;
        std::string text;
    } cases[] = {
        {{Var("a"), Int(2), Int(0)}, "a[2,0]\r\n" + Sj("要素数を超えています")},
        {{Var("a"), Int(1)}, "a[1]\r\n" + Sj("添え字が不正です")},
        {{Var("a"), Int(1), Int(2), Int(0)}, "a[1,2,0]\r\n" + Sj("添え字が不正です")},
        {{Var("a"), Int(INT32_MAX), Int(INT32_MAX)}, "a[2147483647,2147483647]\r\n" + Sj("要素数を超えています")},
    };
    for (const Case& c : cases) {
        auto parser = Load({{ocDimTo, "____d_0", c.operands}});
        const TOpeData& op = parser->GetOperation(0);
        // Execute normally links the array operand to the store. As the binding is called on its
        // own here, the test has to do that first.
        static_cast<TParamVar&>(op.Operand(0)).Resolve(store);
        TParamVar reference;
        try {
            BindArrayElement(reference, op);
            ADD_FAILURE() << c.text;
        } catch (const EKavoError& e) {
            EXPECT_EQ(e.what(), c.text);
        }
        // Run as an expression, the failure ends it before the write.
        Run({{ocDimTo, "____d_0", c.operands}, {ocTo, "____d_0", {Int(1)}}});
        for (int i = 0; i < a.GetCount(); ++i) EXPECT_EQ(a.GetIntAt(i), 0);
    }
    // A flat index below 0 passes the reference and fails at the element.
    Run({{ocDimTo, "____d_0", {Var("a"), Int(-1), Int(2)}}, {ocTo, "____d_0", {Int(1)}}});
    for (int i = 0; i < a.GetCount(); ++i) EXPECT_EQ(a.GetIntAt(i), 0);
    EXPECT_EQ(store.Count(), 51);
}

// The temporary is created in the type the executor reports before the body runs. Operands arrive
// in stored order, and a variable operand acts on the variable itself, so the write of 8 lands in
// v.
TEST_F(ParserTest, FunctionsGetTheirOperandsAndResultTypes) {
    Add("v").SetAsInt(7);
    Add("s", PT_STR);
    const auto copy = static_cast<uint8_t>(SysFunc::Copy);
    executor.resultTypes[copy] = PT_STR;
    std::vector<std::string> seen;
    executor.bodies[copy] = [&](TParamCollectionItem& target, std::span<TCustomParam* const> operands) {
        EXPECT_EQ(target.GetValueType(), PT_STR);
        for (TCustomParam* operand : operands) seen.push_back(operand->GetAsStr());
        // A reference reaches the variable; it writes through.
        operands[0]->SetAsInt(8);
        target.SetAsStr("done");
    };
    Run({{ocFunc, "____0", {Var("v"), Int(3), Text("x")}, copy}, {ocTo, "s", {Var("____0")}}});
    EXPECT_EQ(seen, (std::vector<std::string>{"7", "3", "x"}));
    EXPECT_EQ(Get("v").GetAsInt(), 8);
    EXPECT_EQ(Get("s").GetAsStr(), "done");
}

// A function may write to an operand that is a literal, so it must be given something other than
// the stored operand. Otherwise the second run would see "changed" instead of "original".
TEST_F(ParserTest, AFunctionWritingALiteralLeavesTheStoredExpressionAlone) {
    const auto fill = static_cast<uint8_t>(SysFunc::StringToArray);
    std::vector<std::string> seen;
    executor.bodies[fill] = [&](TParamCollectionItem&, std::span<TCustomParam* const> operands) {
        seen.push_back(operands[0]->GetAsStr());
        operands[0]->SetAsStr("changed");
        const int32_t sizes[] = {3};
        // Reshaping an operand must not reach the stored literal either: its count is still 1
        // after both runs.
        operands[1]->SetDims(sizes);
    };
    auto parser = Load({{ocFunc, "____0", {Text("original"), Int(1)}, fill}});
    Run(*parser);
    Run(*parser);
    EXPECT_EQ(seen, (std::vector<std::string>{"original", "original"}));
    EXPECT_EQ(parser->GetOperation(0).Operand(0).GetAsStr(), "original");
    EXPECT_EQ(parser->GetOperation(0).Operand(1).GetCount(), 1);
}

// For GetProp the temporary's type comes from the property number in the second operand, not from
// the executor, which would report PT_INT for it here.
TEST_F(ParserTest, GetPropTemporariesTakeThePropertysType) {
    const auto getProp = static_cast<uint8_t>(SysFunc::GetProp);
    uint8_t seenType = 0;
    executor.bodies[getProp] = [&](TParamCollectionItem& target, std::span<TCustomParam* const>) {
        seenType = target.GetValueType();
    };
    struct Case {
        int32_t id;
        uint8_t type;
    } cases[] = {{47, PT_BOOL}, {3, PT_INT}, {32, PT_STR}, {256 + 47, PT_BOOL}};
    for (const Case& c : cases) {
        // Reset so that a call that never happens cannot pass on the type seen in the previous
        // case.
        seenType = 0;
        Run({{ocFunc, "____0", {Text("obj"), Int(c.id)}, getProp}});
        EXPECT_EQ(seenType, c.type) << c.id;
    }
    executor.calls = 0;
    Add("x").SetAsInt(1);
    // No type can be found for number 163, so the expression ends before the executor is called
    // and x = 2 is not reached.
    Run({{ocFunc, "____0", {Text("obj"), Int(163)}, getProp}, {ocTo, "x", {Int(2)}}});
    EXPECT_EQ(executor.calls, 0);
    EXPECT_EQ(Get("x").GetAsInt(), 1);
}

TEST_F(ParserTest, WithoutAnExecutorACallEndsTheExpression) {
    Add("x").SetAsInt(1);
    auto parser = Load({{ocFunc, "____0", {Int(5)}, 0}, {ocTo, "x", {Int(2)}}});
    // A null executor is allowed. The expression runs until its first function call, and that call
    // ends it like any other failure.
    parser->Execute(store, nullptr);
    EXPECT_EQ(Get("x").GetAsInt(), 1);
    // Into an existing target, too.
    auto direct = Load({{ocFunc, "x", {Int(5)}, 0}, {ocTo, "x", {Int(3)}}});
    direct->Execute(store, nullptr);
    EXPECT_EQ(Get("x").GetAsInt(), 1);
}

// Each malformed operation is followed by x = 2, so x staying at 1 shows that the expression
// stopped there.
TEST_F(ParserTest, MalformedOperationsEndTheExpression) {
    Add("x").SetAsInt(1);
    std::string message;
    const auto probe = static_cast<uint8_t>(SysFunc::IntToStr);
    executor.bodies[probe] = [&](TParamCollectionItem&, std::span<TCustomParam* const>) { message = "called"; };
    struct Case {
        ExprOperation op;
    } cases[] = {
        {{ocNone, "____0", {Int(5), Var("x")}}},
        {{25, "x", {Int(5)}}},
        {{ocPlus, "x", {Int(5)}}},                          // one operand short
        {{ocTo, "x", {}}},
        {{ocFunc, "____0", {Int(5)}, 200}},                 // no such function
        {{ocDimTo, "____d_0", {Int(5), Int(0)}}},           // the array is not a variable
        {{ocFunc, "____0", {Text("o")}, static_cast<uint8_t>(SysFunc::GetProp)}},
    };
    for (const Case& c : cases) {
        Run({c.op, {ocTo, "x", {Int(2)}}});
        EXPECT_EQ(Get("x").GetAsInt(), 1) << "operator " << int(c.op.opCode);
    }
    EXPECT_EQ(message, "");
    EXPECT_EQ(store.Count(), 51);
    // Loading accepts these operations, even the unknown operator 25. They are rejected only when
    // run, which lets the test take them out and check their error text.
    auto none = Load({{ocNone, "____0", {Int(5), Text("t")}}, {25, "x", {}}});
    try {
        RaiseMalformedOperation(none->GetOperation(0));
    } catch (const EKavoError& e) {
        // The text names the target and the operator, then puts each operand on a line of its own.
        // An operator without a name is shown by its number, as in the next check.
        EXPECT_EQ(e.what(), Sj("不正な式\r\n\r\n代入先:____0演算タイプ:ocNone\r\n5\r\nt"));
    }
    try {
        RaiseMalformedOperation(none->GetOperation(1));
    } catch (const EKavoError& e) {
        EXPECT_EQ(e.what(), Sj("不正な式\r\n\r\n代入先:x演算タイプ:不明な演算(25)"));
    }
    // ocNone into an existing variable, and a function without a row into one, do nothing and are no
    // failure.
    Run({{ocNone, "x", {}}, {ocTo, "x", {Int(2)}}});
    EXPECT_EQ(Get("x").GetAsInt(), 2);
    // The call leaves x at 2 and the addition still runs, giving 3. The executor's count stays 0
    // for the whole test, so the GetProp call with one operand did not reach it either.
    Run({{ocFunc, "x", {Int(5)}, 154}, {ocPlus, "x", {Var("x"), Int(1)}}});
    EXPECT_EQ(Get("x").GetAsInt(), 3);
    EXPECT_EQ(executor.calls, 0);
}

// Both expressions use the name "____0". The inner run starts while the outer one holds 42 there,
// and its own 1 + 1 must neither overwrite that value nor remove it on cleanup.
TEST_F(ParserTest, NestedEvaluationsKeepTheirTemporariesApart) {
    Add("x");
    Add("y");
    auto inner = Load({{ocPlus, "____0", {Int(1), Int(1)}}, {ocTo, "y", {Var("____0")}}});
    const auto calc = static_cast<uint8_t>(SysFunc::Calc);
    executor.bodies[calc] = [&](TParamCollectionItem&, std::span<TCustomParam* const>) { Run(*inner); };
    // ____0 = 40 + 2; Calc(...); x = ____0
    Run({{ocPlus, "____0", {Int(40), Int(2)}}, {ocFunc, "____1", {Text("y = 1 + 1")}, calc}, {ocTo, "x", {Var("____0")}}});
    EXPECT_EQ(Get("x").GetAsInt(), 42);
    EXPECT_EQ(Get("y").GetAsInt(), 2);
    EXPECT_EQ(store.Count(), 52);
}

// The parser is entered again while its own run is in progress. The depth variable limits this to
// one level: the first call starts the second run, which only records its operand.
TEST_F(ParserTest, AnExpressionStartedAgainFromItsOwnCallKeepsItsBindings) {
    Add("v").SetAsInt(5);
    Add("depth");
    const auto calc = static_cast<uint8_t>(SysFunc::Calc);
    TKavoParser* self = nullptr;
    std::vector<int32_t> seen;
    executor.bodies[calc] = [&](TParamCollectionItem&, std::span<TCustomParam* const> operands) {
        TParamCollectionItem& depth = Get("depth");
        depth.SetAsInt(depth.GetAsInt() + 1);
        if (depth.GetAsInt() == 1) Run(*self);
        // Recorded after the nested run returns, so the outer call reads its operand once the
        // inner run has bound and released its own. Both must still read 5 from v.
        seen.push_back(operands[0]->GetAsInt());
    };
    auto parser = Load({{ocFunc, "____0", {Var("v")}, calc}, {ocTo, "____arg", {Var("____0")}}});
    self = parser.get();
    Run(*parser);
    EXPECT_EQ(seen, (std::vector<int32_t>{5, 5}));
    EXPECT_NE(parser->Result(), nullptr);
    EXPECT_EQ(store.Count(), 52);
}

TEST_F(ParserTest, AssignCopiesTheOperations) {
    Add("a").SetAsInt(2);
    auto source = Run({{ocMul, "____0", {Var("a"), Real(1.5L)}}, {ocComboStr, "____1", {Var("____0"), Text("!")}},
                       {ocTo, "____arg", {Var("____1")}}});
    TKavoParser copy;
    copy.Assign(*source);
    // Only operations are copied. The source already has a result, but the copy has none until it
    // runs itself.
    EXPECT_EQ(copy.Result(), nullptr);
    ASSERT_EQ(copy.OperationCount(), 3);
    EXPECT_EQ(dynamic_cast<TParamFloat&>(copy.GetOperation(0).Operand(1)).GetAsFloat(), 1.5L);
    EXPECT_EQ(dynamic_cast<TParamVar&>(copy.GetOperation(0).Operand(0)).VarName(), "a");
    Run(copy);
    ASSERT_NE(copy.Result(), nullptr);
    EXPECT_EQ(copy.Result()->GetAsStr(), "2!");  // the temporary follows a: integer 3 * ... = 2 * 1 = 2
    EXPECT_EQ(source->Result()->GetAsStr(), "2!");
}

// Temporary names are not reserved: when the store already has "____5", the operation writes to
// that variable, which therefore survives the run.
TEST_F(ParserTest, TemporariesOfAnotherRunAreNotVariables) {
    // A user variable with a temporary's name is used as it stands.
    Add("____5").SetAsInt(3);
    Add("x");
    Run({{ocPlus, "____5", {Int(1), Int(1)}}, {ocTo, "x", {Var("____5")}}});
    EXPECT_EQ(Get("x").GetAsInt(), 2);
    EXPECT_NE(store.FindVariable("____5"), nullptr);
}

// An expression run again and again finds its variables anew once the store has changed: deleted,
// created again, hidden by a local of the call level, renamed.
TEST_F(ParserTest, ARepeatedExpressionFollowsTheStoresChanges) {
    Add("x");
    Add("v").SetAsInt(1);
    auto parser = Load({{ocPlus, "____0", {Var("v"), Int(1)}}, {ocTo, "x", {Var("____0")}}});
    Run(*parser);
    EXPECT_EQ(Get("x").GetAsInt(), 2);

    store.Delete(Get("v").Index());
    Get("x").SetAsInt(0);
    Run(*parser);
    EXPECT_EQ(Get("x").GetAsInt(), 0);  // no v: the expression ends

    Add("V").SetAsInt(10);
    Run(*parser);
    EXPECT_EQ(Get("x").GetAsInt(), 11);

    // Adds a second variable of the same name, marked as local to call level 1. Names match
    // regardless of case, so "V" and "v" compete for the same operand and the call level decides
    // between them.
    TParamCollectionItem& local = Add("v");
    local.SetAsInt(20);
    local.SetLocal(true);
    local.SetLevel(1);
    Run(*parser);
    EXPECT_EQ(Get("x").GetAsInt(), 11);  // a local of another call level is not seen
    store.SetCallLevel(1);
    Run(*parser);
    EXPECT_EQ(Get("x").GetAsInt(), 21);
    store.SetCallLevel(0);
    Run(*parser);
    EXPECT_EQ(Get("x").GetAsInt(), 11);

    // The call level is 0 again, so this finds the global "V" and not the local. After the rename
    // no "v" is visible at this level, and the expression ends without touching x.
    Get("V").SetName("w");
    Get("x").SetAsInt(0);
    Run(*parser);
    EXPECT_EQ(Get("x").GetAsInt(), 0);

    // The target too.
    store.Delete(Get("x").Index());
    Add("v").SetAsInt(3);
    // Runs once with no x in the store, so the parser meets a missing target. The x added
    // afterwards, now of text type, must still be found by the next run, which stores 3 + 1 as
    // "4".
    Run(*parser);
    Add("x", PT_STR);
    Run(*parser);
    EXPECT_EQ(Get("x").GetAsStr(), "4");
}

// The temporaries of a run take the types that this run's operands give them, whatever the last run
// left; so does the result.
TEST_F(ParserTest, TemporariesAndResultFollowEachRunsTypes) {
    // The same variable changes type between runs of one parser. A temporary that kept its earlier
    // type would show at once, for example by turning 2.5 + 1 into an integer after the first
    // case. A flag operand gives an integer sum: true + 1 is 2.
    TParamCollectionItem& a = Add("a");
    auto parser = Load({{ocPlus, "____0", {Var("a"), Int(1)}}, {ocTo, "____arg", {Var("____0")}}});
    const struct {
        uint8_t type;
        const char* value;
        uint8_t resultType;
        const char* result;
    } cases[] = {
        {PT_INT, "4", PT_INT, "5"},     {PT_FLOAT, "2.5", PT_FLOAT, "3.5"}, {PT_STR, "12", PT_STR, "13"},
        {PT_BOOL, "true", PT_INT, "2"},    {PT_INT, "-1", PT_INT, "0"},
    };
    for (const auto& c : cases) {
        a.SetValueType(c.type);
        // The flag is set directly, so in that case the text in the table serves only the failure
        // messages.
        if (c.type == PT_BOOL)
            a.SetAsBool(true);
        else
            a.SetAsStr(c.value);
        Run(*parser);
        ASSERT_NE(parser->Result(), nullptr) << c.value;
        EXPECT_EQ(parser->Result()->GetValueType(), c.resultType) << c.value;
        EXPECT_EQ(parser->Result()->GetAsStr(), c.result) << c.value;
    }
    // A failing run leaves no result behind.
    store.Delete(a.Index());
    Run(*parser);
    EXPECT_EQ(parser->Result(), nullptr);
    EXPECT_EQ(store.FindVariable("____0"), nullptr);
}

// A temporary whose name the store refuses ends the expression there, run after run.
TEST_F(ParserTest, ATemporaryWithARefusedNameEndsTheExpression) {
    Add("x");
    auto parser = Load({{ocTo, "x", {Int(1)}}, {ocPlus, "____ 0", {Int(1), Int(1)}}, {ocTo, "x", {Int(2)}}});
    for (int run = 0; run < 2; ++run) {
        Run(*parser);
        EXPECT_EQ(Get("x").GetAsInt(), 1);
    }
}

// While a function runs, the temporaries of its expression stand in the store, where it may look for
// them by name.
// A function's temporary is as new at every run, in the type of that run, whatever the last run left.
TEST_F(ParserTest, AFunctionsTemporaryStartsAnewAtEveryRun) {
    Add("x", PT_STR);
    const auto copy = static_cast<uint8_t>(SysFunc::Copy);
    // The order matters: a run that writes nothing follows one of the same type that left a value.
    // Stale content would then show in x instead of the type's empty value, which is 0, an empty
    // text or FALSE.
    const struct {
        uint8_t type;
        const char* written;  // nullptr: the function writes nothing
        const char* x;
    } runs[] = {{PT_INT, "5", "5"},        {PT_INT, nullptr, "0"},     {PT_STR, "abc", "abc"},
                {PT_STR, nullptr, ""},     {PT_FLOAT, "2.5", "2.5"},   {PT_FLOAT, nullptr, "0"},
                {PT_BOOL, "TRUE", "TRUE"}, {PT_BOOL, nullptr, "FALSE"}};
    const char* written = nullptr;
    executor.bodies[copy] = [&](TParamCollectionItem& target, std::span<TCustomParam* const>) {
        if (written != nullptr) target.SetAsStr(written);
    };
    auto parser = Load({{ocFunc, "____0", {Int(1)}, copy}, {ocTo, "x", {Var("____0")}}});
    for (const auto& run : runs) {
        executor.resultTypes[copy] = run.type;
        written = run.written;
        Run(*parser);
        EXPECT_EQ(Get("x").GetAsStr(), run.x) << int{run.type} << " " << (run.written ? run.written : "-");
        EXPECT_EQ(store.FindVariable("____0"), nullptr);
    }
    // An array left in the temporary goes too.
    executor.resultTypes[copy] = PT_INT;
    // Leaves the temporary as an array of two elements with 9 in the first. The next run must find
    // a single element, one dimension and the value 0.
    executor.bodies[copy] = [&](TParamCollectionItem& target, std::span<TCustomParam* const>) {
        const int32_t sizes[] = {2};
        target.SetDims(sizes);
        target.SetIntAt(0, 9);
    };
    Run(*parser);
    executor.bodies[copy] = [&](TParamCollectionItem& target, std::span<TCustomParam* const>) {
        EXPECT_EQ(target.GetCount(), 1);
        EXPECT_EQ(target.GetDimCount(), 1);
        EXPECT_EQ(target.GetAsInt(), 0);
    };
    Run(*parser);
    EXPECT_EQ(Get("x").GetAsStr(), "0");
}

TEST_F(ParserTest, AFunctionSeesItsExpressionsTemporaries) {
    Add("x");
    const auto exists = static_cast<uint8_t>(SysFunc::VarExists);
    executor.resultTypes[exists] = PT_BOOL;
    // Searches the store by name from inside the call, so it sees just what stands there at that
    // moment. A temporary kept only inside the parser would be reported as missing.
    executor.bodies[exists] = [&](TParamCollectionItem& target, std::span<TCustomParam* const> operands) {
        target.SetAsBool(store.FindVariable(operands[0]->GetAsStr()) != nullptr);
    };
    auto parser = Load({{ocPlus, "____0", {Int(1), Int(1)}},
                        {ocFunc, "____1", {Text("____0")}, exists},
                        {ocTo, "____arg", {Var("____1")}}});
    // A call before and one after the temporary: the last call counts.
    auto twoCalls = Load({{ocFunc, "____2", {Text("x")}, exists},
                          {ocPlus, "____0", {Int(1), Int(1)}},
                          {ocFunc, "____1", {Text("____0")}, exists},
                          {ocTo, "____arg", {Var("____1")}}});
    // Its own target, and the temporary of a call that does not look, named to the one after.
    auto own = Load({{ocFunc, "____0", {Text("x")}, exists},
                     {ocFunc, "____1", {Text("____1")}, exists},
                     {ocFunc, "____2", {Text("____0")}, exists},
                     {ocAnd, "____3", {Var("____1"), Var("____2")}},
                     {ocTo, "____arg", {Var("____3")}}});
    // Runs the three expressions in turn and repeatedly, so that whatever one run keeps for the
    // next cannot hide or expose a temporary in another.
    for (int run = 0; run < 3; ++run) {
        for (TKavoParser* p : {parser.get(), twoCalls.get(), own.get()}) {
            Run(*p);
            ASSERT_NE(p->Result(), nullptr);
            EXPECT_TRUE(p->Result()->GetAsBool()) << run;
            EXPECT_EQ(store.FindVariable("____0"), nullptr);
            EXPECT_EQ(store.Count(), 51);
        }
    }
}

// A run's temporaries stand in the store while a function started from inside it runs another
// expression, and each run finds only its own.
TEST_F(ParserTest, TemporariesStandInTheStoreForANestedRun) {
    Add("x");
    Add("y");
    const auto exists = static_cast<uint8_t>(SysFunc::VarExists);
    const auto calc = static_cast<uint8_t>(SysFunc::Calc);
    executor.resultTypes[exists] = PT_BOOL;
    executor.bodies[exists] = [&](TParamCollectionItem& target, std::span<TCustomParam* const> operands) {
        target.SetAsBool(store.FindVariable(operands[0]->GetAsStr()) != nullptr);
    };
    // y = VarExists("____1") + ____0 of its own, ____0 of the outer run being no variable of it.
    auto inner = Load({{ocFunc, "____0", {Text("____1")}, exists}, {ocTo, "y", {Var("____0")}}});
    auto reader = Load({{ocTo, "y", {Var("____1")}}});
    // A pointer the body reads at call time, so the same outer parser can be run with either
    // nested expression.
    TKavoParser* nested = inner.get();
    executor.bodies[calc] = [&](TParamCollectionItem& target, std::span<TCustomParam* const>) {
        // Written before the nested run starts. The final sum 7 + 7 = 14 shows that neither nested
        // run disturbed the outer target, though the inner expression uses the name "____0" too.
        target.SetAsInt(7);
        Run(*nested);
    };
    // The nested expression runs twice per outer run. During the first call "____1" does not exist
    // yet, so y becomes 0; during the second it is that call's own target, so y ends as 1.
    auto outer = Load({{ocFunc, "____0", {Int(1)}, calc},
                       {ocFunc, "____1", {Int(2)}, calc},
                       {ocPlus, "x", {Var("____0"), Var("____1")}}});
    for (int run = 0; run < 3; ++run) {
        Get("x").SetAsInt(0);
        Get("y").SetAsInt(5);
        nested = inner.get();
        Run(*outer);
        EXPECT_EQ(Get("x").GetAsInt(), 14) << run;
        EXPECT_EQ(Get("y").GetAsInt(), 1) << run;  // the second call's own target stands
        // The reader names "____1" as an operand while the outer run's "____1" holds 7. It must
        // not pick that up, or y would become 7 instead of keeping its 1.
        nested = reader.get();
        Run(*outer);
        EXPECT_EQ(Get("y").GetAsInt(), 1) << run;  // another run's temporary: the reader ends
        EXPECT_EQ(store.Count(), 52);
    }
}

}  // namespace
}  // namespace kavo
