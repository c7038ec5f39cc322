/*
 * Checks the value classes behind script variables: integer, real, flag, text and the reference to
 * another variable. They share the interface of TCustomParam, so the tests write through one type
 * and read through another, as a script does. A value holds a row of elements with an optional
 * list of dimensions, and the scalar calls act on its first element. Much of the testing concerns
 * what happens to that shape when values are written, copied, assigned or refused. References are
 * tested together with a store, because they find their target there by name.
 */
#include "script/param_value.h"

#include <gtest/gtest.h>

#include <vector>

#include "files/error.h"
#include "platform/text_encoding.h"
#include "script/param_store.h"

namespace kavo {
namespace {

// Error messages are raised in code page 932, so the expected texts are converted before
// comparing.
std::string Sj(std::string_view utf8) { return platform::Utf8ToCp932(utf8); }

// Gives the message of the EKavoError raised by f, or a fixed text that no expected message
// equals. Other exceptions pass through and fail the test.
template <typename F>
std::string ErrorOf(F&& f) {
    try {
        f();
    } catch (const EKavoError& e) {
        return e.what();
    }
    return "(no error)";
}

// Overrides nothing, so it shows how the base class itself answers.
struct Plain : TCustomParam {};

TEST(ParamValueTest, NewValuesReadTheirDefaults) {
    TParamInt i;
    TParamFloat f;
    TParamFlag b;
    TParamStr s;
    EXPECT_EQ(i.GetAsInt(), 0);
    EXPECT_EQ(i.GetAsStr(), "0");
    EXPECT_FALSE(i.GetAsBool());
    EXPECT_EQ(f.GetAsStr(), "0");
    EXPECT_EQ(b.GetAsStr(), "FALSE");
    EXPECT_EQ(s.GetAsStr(), "");
    EXPECT_EQ(s.GetAsInt(), 0);
    EXPECT_FALSE(s.GetAsBool());
    // The pointers to the base class let one loop check the four types. A new value counts as one
    // dimension of size 1.
    for (const TCustomParam* v : std::initializer_list<const TCustomParam*>{&i, &f, &b, &s}) {
        EXPECT_EQ(v->GetCount(), 1);
        EXPECT_EQ(v->GetDimCount(), 1);
        EXPECT_EQ(v->GetDimSize(0), 1);
    }
    EXPECT_EQ(i.GetValueType(), PT_INT);
    EXPECT_EQ(f.GetValueType(), PT_FLOAT);
    EXPECT_EQ(b.GetValueType(), PT_BOOL);
    EXPECT_EQ(s.GetValueType(), PT_STR);
}

TEST(ParamValueTest, ElementsConvertBetweenTheFourTypes) {
    // Each row: a value written one way, then read all four ways.
    struct Row {
        std::unique_ptr<TCustomParam> value;
        int32_t asInt;
        Extended asFloat;
        bool asBool;
        std::string asStr;
    };
    // Creates a value of the given type and applies one write to it, so that each row shows a
    // single conversion followed by four reads.
    auto make = [](uint8_t type, auto write) {
        auto v = CreateValue(type);
        write(*v);
        return v;
    };
    std::vector<Row> rows;
    // The rows are added one by one because each owns its value through a unique_ptr, which cannot
    // be copied out of an initializer list.
    rows.push_back({make(PT_INT, [](TCustomParam& v) { v.SetAsFloat(2.9L); }), 2, 2, true, "2"});
    rows.push_back({make(PT_INT, [](TCustomParam& v) { v.SetAsFloat(-2.9L); }), -2, -2, true, "-2"});
    rows.push_back({make(PT_INT, [](TCustomParam& v) { v.SetAsStr("x1A"); }), 26, 26, true, "26"});
    // The blank after the number makes the text unreadable as an integer, and a failed reading
    // stores 0 without an error.
    rows.push_back({make(PT_INT, [](TCustomParam& v) { v.SetAsStr("12 "); }), 0, 0, false, "0"});
    rows.push_back({make(PT_INT, [](TCustomParam& v) { v.SetAsBool(true); }), 1, 1, true, "1"});
    rows.push_back({make(PT_FLOAT, [](TCustomParam& v) { v.SetAsStr("1e3"); }), 1000, 1000, true, "1000"});
    rows.push_back({make(PT_FLOAT, [](TCustomParam& v) { v.SetAsStr("1,5"); }), 0, 0, false, "0"});
    rows.push_back({make(PT_FLOAT, [](TCustomParam& v) { v.SetAsInt(-3); }), -3, -3, true, "-3"});
    rows.push_back({make(PT_FLOAT, [](TCustomParam& v) { v.SetAsBool(true); }), 1, 1, true, "1"});
    rows.push_back({make(PT_BOOL, [](TCustomParam& v) { v.SetAsFloat(0.0L); }), 0, 0, false, "FALSE"});
    // A flag is true for any real other than zero. It is not truncated first, which would turn
    // -0.5 into false.
    rows.push_back({make(PT_BOOL, [](TCustomParam& v) { v.SetAsFloat(-0.5L); }), 1, 1, true, "TRUE"});
    // From text a flag accepts exactly "TRUE": a number, lower case or a leading blank all give
    // false.
    rows.push_back({make(PT_BOOL, [](TCustomParam& v) { v.SetAsStr("1"); }), 0, 0, false, "FALSE"});
    rows.push_back({make(PT_BOOL, [](TCustomParam& v) { v.SetAsStr("true"); }), 0, 0, false, "FALSE"});
    rows.push_back({make(PT_BOOL, [](TCustomParam& v) { v.SetAsStr(" TRUE"); }), 0, 0, false, "FALSE"});
    rows.push_back({make(PT_BOOL, [](TCustomParam& v) { v.SetAsStr("TRUE"); }), 1, 1, true, "TRUE"});
    rows.push_back({make(PT_BOOL, [](TCustomParam& v) { v.SetAsInt(-7); }), 1, 1, true, "TRUE"});
    // Read as a number, the text "TRUE" gives 0, although it reads as true.
    rows.push_back({make(PT_STR, [](TCustomParam& v) { v.SetAsBool(true); }), 0, 0, true, "TRUE"});
    // A text is true only when it is "TRUE", so "-12" is false, whereas the integer -12 would be
    // true.
    rows.push_back({make(PT_STR, [](TCustomParam& v) { v.SetAsInt(-12); }), -12, -12, false, "-12"});
    // The integer reading does not accept a fraction, so "2.5" gives 0 and not 2.
    rows.push_back({make(PT_STR, [](TCustomParam& v) { v.SetAsFloat(2.5L); }), 0, 2.5L, false, "2.5"});
    // Hexadecimal is known to the integer reading only: the same text gives 255 as an integer and
    // 0 as a real.
    rows.push_back({make(PT_STR, [](TCustomParam& v) { v.SetAsStr("$ff"); }), 255, 0, false, "$ff"});
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(r.value->GetAsInt(), r.asInt) << "row " << i;
        EXPECT_EQ(r.value->GetAsFloat(), r.asFloat) << "row " << i;
        EXPECT_EQ(r.value->GetAsBool(), r.asBool) << "row " << i;
        EXPECT_EQ(r.value->GetAsStr(), r.asStr) << "row " << i;
        // The element reads agree with the scalar reads.
        EXPECT_EQ(r.value->GetIntAt(0), r.asInt) << "row " << i;
        EXPECT_EQ(r.value->GetStrAt(0), r.asStr) << "row " << i;
    }
}

TEST(ParamValueTest, AFailedConversionChangesNothing) {
    TParamInt i;
    i.SetAsInt(5);
    // 1e30 does not fit the 64-bit step of the conversion. The error has to come before the store,
    // so the 5 is kept.
    EXPECT_THROW(i.SetAsFloat(1e30L), EKavoError);
    EXPECT_EQ(i.GetAsInt(), 5);
    TParamFloat f;
    // A real can hold this number, so the write succeeds and only reading it as an integer fails.
    f.SetAsFloat(-1e25L);
    EXPECT_THROW(f.GetAsInt(), EKavoError);
}

TEST(ParamValueTest, DimensionsAreRowMajor) {
    TParamInt v;
    const int32_t sizes[] = {2, 3};
    v.SetDims(sizes);
    EXPECT_EQ(v.GetCount(), 6);
    EXPECT_EQ(v.GetDimCount(), 2);
    EXPECT_EQ(v.GetDimSize(0), 2);
    EXPECT_EQ(v.GetDimSize(1), 3);
    // Asking for a dimension outside the list, on either side, answers 1 and is not an error.
    EXPECT_EQ(v.GetDimSize(2), 1);
    EXPECT_EQ(v.GetDimSize(-1), 1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(v.GetIntAt(i), 0);
    // The last dimension runs fastest, so the position is row * 3 + column: 1 * 3 + 2 = 5, the
    // last of the six elements.
    v.SetIntAt(1 * 3 + 2, 9);  // element (1, 2)
    EXPECT_EQ(v.Items()[5], 9);
    v.SetIntAt(0, 7);
    v.SetAsInt(8);  // a scalar write drops the dimension list, keeping the first element
    EXPECT_EQ(v.GetCount(), 1);
    EXPECT_TRUE(v.Dims().empty());
    EXPECT_EQ(v.GetAsInt(), 8);

    v.SetDims(sizes);
    // An empty list of sizes turns the array back into a single element.
    v.SetDims({});
    EXPECT_EQ(v.GetCount(), 1);
    EXPECT_EQ(v.GetDimCount(), 1);
}

TEST(ParamValueTest, BadSizesAreRefusedAndChangeNothing) {
    TParamStr v;
    const int32_t sizes[] = {4};
    v.SetDims(sizes);
    // One bad size is enough to refuse the whole list, and the message shows the list as it was
    // given.
    const int32_t zero[] = {3, 0};
    EXPECT_EQ(ErrorOf([&] { v.SetDims(zero); }), Sj("配列の要素数[3,0]が不正です"));
    const int32_t negative[] = {-1};
    EXPECT_EQ(ErrorOf([&] { v.SetDims(negative); }), Sj("配列の要素数[-1]が不正です"));
    // The product is taken in 64 bits: 65536 x 65536 neither wraps to 0 nor allocates.
    const int32_t huge[] = {65536, 65536};
    EXPECT_EQ(ErrorOf([&] { v.SetDims(huge); }), Sj("配列の要素数[65536,65536]が不正です"));
    // After three refusals the value still has its old shape, so the sizes are checked before
    // anything is changed.
    EXPECT_EQ(v.GetCount(), 4);
    EXPECT_EQ(v.GetDimSize(0), 4);
    EXPECT_THROW(v.SetCount(-1), EKavoError);
    // A count can also be too large: the biggest 32-bit number is refused by an error of the same
    // class as a negative one.
    EXPECT_THROW(v.SetCount(INT32_MAX), EKavoError);
    EXPECT_EQ(v.GetCount(), 4);
}

TEST(ParamValueTest, ElementIndexesAreChecked) {
    TParamInt v;
    const int32_t sizes[] = {3};
    v.SetDims(sizes);
    const std::string message = Sj("配列の添字が不正です");
    // With three elements the valid indexes are 0 to 2, so the checks probe just below and just
    // above, for reading and for writing.
    EXPECT_EQ(ErrorOf([&] { v.GetIntAt(-1); }), message);
    EXPECT_EQ(ErrorOf([&] { v.GetIntAt(3); }), message);
    EXPECT_EQ(ErrorOf([&] { v.SetStrAt(3, "1"); }), message);
    TParamStr s;
    EXPECT_EQ(ErrorOf([&] { s.GetStrAt(1); }), message);
    // An emptied value has no first element to read or write.
    s.SetCount(0);
    EXPECT_EQ(ErrorOf([&] { s.GetAsStr(); }), message);
    EXPECT_EQ(ErrorOf([&] { s.SetAsStr("x"); }), message);
    Plain base;
    // The base class has no elements to check an index against and answers with a default for
    // whatever index is given.
    EXPECT_EQ(base.GetIntAt(-5), 0);
    EXPECT_EQ(base.GetStrAt(99), "");
    EXPECT_EQ(base.GetCount(), 1);
}

TEST(ParamValueTest, ScalarWritesKeepElementsOfAValueWithoutDimensions) {
    TParamInt v;
    // SetCount makes three elements without a dimension list. A scalar write then replaces element
    // 0 and leaves the others, while after SetDims it would cut the value down to one element.
    v.SetCount(3);
    v.SetIntAt(2, 5);
    v.SetAsInt(7);
    EXPECT_EQ(v.GetCount(), 3);
    EXPECT_EQ(v.GetIntAt(0), 7);
    EXPECT_EQ(v.GetIntAt(2), 5);
}

TEST(ParamValueTest, FillsAnswerOnlyTheirOwnType) {
    TParamInt v;
    const int32_t sizes[] = {2};
    v.SetDims(sizes);
    // A fill of another type is ignored, not converted: the text "5" could be read as an integer,
    // yet the elements stay 0.
    v.FillStr("5");
    v.FillFloat(3);
    EXPECT_EQ(v.GetIntAt(1), 0);
    v.FillInt(4);
    EXPECT_EQ(v.GetIntAt(0), 4);
    EXPECT_EQ(v.GetIntAt(1), 4);
}

TEST(ParamValueTest, IndexOfStr) {
    TParamStr s;
    const int32_t sizes[] = {3};
    s.SetDims(sizes);
    s.SetStrAt(0, "a");
    s.SetStrAt(1, "B");
    s.SetStrAt(2, "b");
    // The first flag asks for equal case and the second allows a match inside an element. With
    // case "b" is found at 2; without it the "B" at 1 comes first.
    EXPECT_EQ(s.IndexOfStr("b", true, false), 2);
    EXPECT_EQ(s.IndexOfStr("b", false, false), 1);
    EXPECT_EQ(s.IndexOfStr("c", false, false), -1);
    s.SetStrAt(0, "ax");
    s.SetStrAt(1, "x");
    // With partial matching the first element containing the text wins, so "ax" at 0 is found
    // before the exact "x" at 1.
    EXPECT_EQ(s.IndexOfStr("x", true, true), 0);
    EXPECT_EQ(s.IndexOfStr("X", true, true), -1);
    EXPECT_EQ(s.IndexOfStr("AX", false, true), 0);

    // A trail byte is never the start of a match, and case folding never touches it.
    s.SetStrAt(0, "\x83\x41");  // one double-byte character whose trail byte is 'A'
    s.SetStrAt(1, "\x83\x61");
    s.SetStrAt(2, "zA");
    // The byte 'A' occurs in element 0 only as the second half of a character, so the match is the
    // "zA" at 2.
    EXPECT_EQ(s.IndexOfStr("A", true, true), 2);
    // Elements 0 and 1 differ only in their trail bytes, 0x41 and 0x61. Folding these like letters
    // would wrongly give 0.
    EXPECT_EQ(s.IndexOfStr("\x83\x61", false, false), 1);

    // Values of other types are searched in their text form.
    TParamInt n;
    n.SetDims(sizes);
    n.SetIntAt(1, 12);
    EXPECT_EQ(n.IndexOfStr("12", true, false), 1);
    // "2" lies inside "12", the text form of element 1; the other elements read "0".
    EXPECT_EQ(n.IndexOfStr("2", true, true), 1);
}

TEST(ParamValueTest, CopyFromRequiresTheSameClass) {
    TParamInt from;
    const int32_t sizes[] = {2, 2};
    from.SetDims(sizes);
    from.SetIntAt(3, 9);
    TParamStr text;
    // CopyFrom does not convert: a source of another class is an error, even where a conversion
    // exists.
    EXPECT_EQ(ErrorOf([&] { text.CopyFrom(from); }), Sj("CopyMem:変数の型があいません"));
    TParamInt to;
    to.CopyFrom(from);
    EXPECT_EQ(to.GetCount(), 4);
    EXPECT_EQ(to.GetDimCount(), 2);
    EXPECT_EQ(to.GetIntAt(3), 9);
    // A plain source still gives one dimension of size 1.
    TParamInt plain;
    to.CopyFrom(plain);
    // The source has an empty dimension list, but the copy gets an explicit one, which also
    // replaces the former 2 by 2.
    EXPECT_EQ(to.Dims(), std::vector<int32_t>{1});
    EXPECT_EQ(to.GetCount(), 1);

    // The converting counterpart of CopyFrom: it takes over the shape and turns each element into
    // the target's type, so untouched elements become "0".
    AssignConverted(text, from);
    EXPECT_EQ(text.GetCount(), 4);
    EXPECT_EQ(text.GetDimSize(1), 2);
    EXPECT_EQ(text.GetStrAt(3), "9");
    EXPECT_EQ(text.GetStrAt(0), "0");
}

TEST(ParamValueTest, AssignOfAnotherClassConvertsInsteadOfReinterpreting) {
    TParamStr text;
    text.SetAsStr("42");
    TParamInt n;
    // Text into an integer goes through a reading of the text, giving 42, whereas the second
    // Assign below copies between equal classes.
    n.Assign(text);
    EXPECT_EQ(n.GetAsInt(), 42);
    TParamInt same;
    same.SetAsInt(-1);
    n.Assign(same);
    EXPECT_EQ(n.GetAsInt(), -1);
}

// Assign takes the other's whole value, one element or many; an assignment of a scalar takes one element,
// as it stands from a value of its own class and converted from another, and drops the dimensions.
TEST(ParamValueTest, AssignTakesTheWholeValueAndAScalarAssignmentOneElement) {
    TParamInt many, one;
    many.SetCount(3);
    one.SetAsInt(5);
    // The three elements are replaced as a whole, not only the first, so the count drops to 1.
    many.Assign(one);
    EXPECT_EQ(many.GetCount(), 1);
    EXPECT_EQ(many.GetAsInt(), 5);
    const int32_t sizes[] = {2, 2};
    many.SetDims(sizes);
    many.SetIntAt(3, 9);
    one.Assign(many);
    EXPECT_EQ(one.GetDimCount(), 2);
    EXPECT_EQ(one.GetIntAt(3), 9);

    TParamCollection store;
    TParamCollectionItem& array = store.AddVariable(PT_INT);
    array.SetName("a");
    array.SetDims(sizes);
    array.SetIntAt(3, 7);
    // Bound directly to the array and set to element 3, this reference stands for a single element
    // with the value 7.
    TParamVar element("a");
    element.Bind(array);
    element.SetIndex(3);
    TParamStr text, sameText;
    text.SetAsStr("12");
    sameText.SetAsStr("ab");
    TParamFloat real;
    real.SetAsFloat(2.5L);
    TParamFlag flag;
    flag.SetAsBool(true);
    const struct {
        std::unique_ptr<TCustomParam> dest;
        // Only refers to the source, so the values must be declared before the table and outlive
        // it.
        const TCustomParam& src;
        const char* value;
    } cases[] = {
        {CreateValue(PT_INT), element, "7"},   {CreateValue(PT_INT), text, "12"},
        {CreateValue(PT_STR), sameText, "ab"}, {CreateValue(PT_STR), element, "7"},
        {CreateValue(PT_FLOAT), real, "2.5"},  {CreateValue(PT_BOOL), flag, "TRUE"},
    };
    for (const auto& c : cases) {
        // Gives the target four elements first, so that the count of 1 afterwards proves that the
        // scalar assignment dropped them.
        c.dest->SetDims(sizes);
        SetScalarConverted(*c.dest, c.src);
        EXPECT_EQ(c.dest->GetAsStr(), c.value);
        EXPECT_EQ(c.dest->GetCount(), 1) << c.value;
    }
    // Beyond the elements, onto itself.
    const std::string beyond = ErrorOf([&] { array.GetIntAt(4); });
    EXPECT_NE(beyond, "(no error)");
    element.SetIndex(4);
    // Index 4 lies just past the four elements, so the assignment has to fail as a direct read
    // does.
    EXPECT_EQ(ErrorOf([&] { SetScalarConverted(one, element); }), beyond);
    array.SetIntAt(0, 6);
    // Source and target are one object here, so the element must be read before the other elements
    // are dropped.
    SetScalarConverted(array.Value(), array.Value());
    EXPECT_EQ(array.GetCount(), 1);
    EXPECT_EQ(array.GetAsInt(), 6);
}

TEST(ParamValueTest, CreateValueByCode) {
    // Code 0 is the reference, and 1 to 4 are integer, real, flag and text.
    EXPECT_NE(dynamic_cast<TParamVar*>(CreateValue(0).get()), nullptr);
    EXPECT_NE(dynamic_cast<TParamInt*>(CreateValue(1).get()), nullptr);
    EXPECT_NE(dynamic_cast<TParamFloat*>(CreateValue(2).get()), nullptr);
    EXPECT_NE(dynamic_cast<TParamFlag*>(CreateValue(3).get()), nullptr);
    EXPECT_NE(dynamic_cast<TParamStr*>(CreateValue(4).get()), nullptr);
    EXPECT_NE(dynamic_cast<TParamInt*>(CreateValue(0x81).get()), nullptr);  // low seven bits
    // A code without a class gives null, not an error, so the caller has to test the result.
    EXPECT_EQ(CreateValue(5), nullptr);
    EXPECT_EQ(CreateValue(0x7F), nullptr);
}

TEST(ParamValueTest, UnboundReferenceReadsNothingAndIgnoresWrites) {
    TParamVar r("nowhere");
    EXPECT_EQ(r.GetValueType(), PT_NONE);
    EXPECT_EQ(r.GetAsInt(), 0);
    EXPECT_EQ(r.GetAsStr(), "");
    EXPECT_FALSE(r.GetAsBool());
    // An unbound reference has no elements at all, unlike a new value, which has one. Searching it
    // therefore fails even for an empty text.
    EXPECT_EQ(r.GetCount(), 0);
    EXPECT_EQ(r.GetDimCount(), 0);
    EXPECT_EQ(r.GetDimSize(0), 0);
    EXPECT_EQ(r.IndexOfStr("", true, false), -1);
    // Writes without a target vanish silently, whatever the index.
    r.SetAsInt(5);
    r.SetStrAt(3, "x");
    EXPECT_EQ(r.GetAsInt(), 0);
}

TEST(ParamValueTest, ReferencesReachOneElementOfAVariable) {
    TParamCollection store;
    // Resolve looks the name up in the store, and a missing variable is an error that quotes the
    // name.
    EXPECT_EQ(ErrorOf([&] { TParamVar("missing").Resolve(store); }), Sj("\"missing\" 変数がありません"));

    TParamCollectionItem& array = store.AddVariable(PT_INT);
    array.SetName("a");
    const int32_t sizes[] = {4};
    array.SetDims(sizes);

    TParamCollectionItem& element = store.AddVariable(PT_NONE);
    element.SetName("____d_0");
    // The cast relies on PT_NONE making a TParamVar as the item's value.
    auto& bound = static_cast<TParamVar&>(element.Value());
    bound.Bind(array);
    bound.SetIndex(2);
    bound.SetAsStr("7");  // scalar writes go to element Index, converted to the array's type
    EXPECT_EQ(array.GetIntAt(2), 7);
    EXPECT_EQ(bound.GetValueType(), PT_INT);
    // Count and type are those of the whole array, although scalar reads and writes through the
    // reference reach only element 2.
    EXPECT_EQ(bound.GetCount(), 4);
    EXPECT_EQ(bound.GetIntAt(2), 7);  // element operations take the caller's index
    EXPECT_EQ(array.GetDimCount(), 1);

    // A reference to the reference reaches the same element.
    TParamVar outer("____D_0");
    outer.Resolve(store);
    // Resolving against another reference takes over its index, so 2 arrives here without a
    // SetIndex call.
    EXPECT_EQ(outer.Index(), 2);
    EXPECT_EQ(outer.GetAsInt(), 7);
    outer.SetAsInt(8);
    EXPECT_EQ(array.GetIntAt(2), 8);

    // Bound afterwards to a plain variable, it reads that variable's first element.
    outer.SetVarName("a");
    outer.Resolve(store);
    // Resolving again must reset the index. If the old 2 stayed, the read below would give 8
    // instead of the untouched 0 in element 0.
    EXPECT_EQ(outer.Index(), 0);
    EXPECT_EQ(outer.GetAsInt(), 0);
}

}  // namespace
}  // namespace kavo
