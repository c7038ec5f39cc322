#pragma once
// Writes script pages: the header with the property masks, then the records of the 61 commands, so that
// a test states a script in a few lines:
//
//   PageWriter page;
//   page.Calc(Assign("x", Int(1)), Base().RunThrough());
//   page.Wait(None(), Value(Int(100)));
//   page.Terminate();
//   dir.Write("start.ksb", page.Bytes());
//
// The masks of the component commands are the ids their records carry, gathered over the page.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "script/vocabulary.h"
#include "tests/support/expression_writer.h"

namespace kavo::test {

using Expr = std::vector<ExprOperation>;

// No operation: the expression leaves no value.
inline Expr None() { return {}; }
// target = value; target = a op b.
Expr Assign(std::string target, ExprOperand value);
Expr Assign(std::string target, uint8_t op, ExprOperand a, ExprOperand b);
// The expression's value: value; a op b.
Expr Value(ExprOperand value);
Expr Value(uint8_t op, ExprOperand a, ExprOperand b);
// The expression of a text, as the run-time compiler writes it ("x = Copy(s, 2, 3)"); raises EKavoError
// where the text does not compile.
Expr Compiled(std::string_view text);
inline Expr True() { return Value(Flag(true)); }
inline Expr False() { return Value(Flag(false)); }

// The base record, as Base().Indent(1).RunThrough(); a line number below 0 becomes the command's
// index + 1.
struct Base {
    int32_t indent = 0;
    uint8_t disabled = 0;
    uint8_t runThrough = 0;
    int32_t line = -1;
    uint8_t highBit = 0;  // set in the code byte, which the reader ignores

    Base& Indent(int32_t n) { return indent = n, *this; }
    Base& Disabled() { return disabled = 1, *this; }
    Base& RunThrough() { return runThrough = 1, *this; }
    Base& Line(int32_t n) { return line = n, *this; }
    Base& HighBit() { return highBit = 1, *this; }
};

using PropertyExprs = std::vector<std::pair<int, Expr>>;

struct FlipRecord {
    Expr transitionType, duration, reverse, moveMode;
    std::vector<Expr> names;
    Expr freeAfter, param0, param1, maskFile, blocksEvents;
};

class PageWriter {
public:
    explicit PageWriter(int32_t version = 112, uint8_t resultType = 1) : version_(version), resultType_(resultType) {}
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;

    // The header's mask table: record count and size.
    int32_t maskCount = 61;
    int32_t maskRecordSize = 21;
    // Sets a mask bit beside those the component commands use.
    void SetMaskBit(uint8_t code, int id);

    // The index the next command gets.
    int32_t Next() const { return static_cast<int32_t>(commands_.size()); }

    PageWriter& If(Expr condition, Base b = {});
    PageWriter& Elseif(Expr condition, Base b = {});
    PageWriter& Else(Base b = {});
    PageWriter& Label(std::string name, Base b = {});
    PageWriter& Jump(std::string page, int32_t target, Expr condition = True(), Base b = {});
    PageWriter& Call(std::string page, int32_t target, std::string result = {}, std::vector<Expr> arguments = {},
                     Expr condition = True(), Base b = {});
    PageWriter& Exit(Expr condition = True(), Base b = {});
    PageWriter& Wait(Expr condition, Expr time, Expr blocksEvents = None(), Base b = {});
    // Any of the component-creating codes (8 BoxNew ... 56 PrevMenuNew).
    PageWriter& Component(CommandCode code, PropertyExprs properties = {}, Base b = {});
    PageWriter& Flip(FlipRecord record, Base b = {});
    PageWriter& Calc(Expr expression, Base b = {});
    PageWriter& VarNew(std::string name, uint8_t valueType, Expr initial = None(), uint8_t scope = 0, Base b = {});
    PageWriter& VarDel(std::string name, Base b = {});
    PageWriter& GetProp(Expr component, Expr propertyId, std::string variable, Base b = {});
    PageWriter& SetProp(Expr component, Expr propertyId, Expr value, Base b = {});
    PageWriter& ObjDel(Expr component, Base b = {});
    PageWriter& TextIns(std::string textData, Expr messageBox, Expr recordMark, Expr wait, Expr blocksEvents = None(),
                        Base b = {});
    PageWriter& MovieStop(Expr component, Expr fadeTime, Expr wait, Expr blocksEvents = None(), Base b = {});
    PageWriter& ClrHist(Base b = {});
    PageWriter& MenuClose(Expr component, Base b = {});
    PageWriter& Comment(std::string text, Base b = {});
    PageWriter& TextClr(Expr messageBox, Base b = {});
    PageWriter& CallHist(Expr messageBox, Expr start, Expr count, Expr flag, Expr historyFormat = None(), Base b = {});
    PageWriter& While(Expr condition, int32_t end, Base b = {});
    PageWriter& WhileInit(Expr expression, Base b = {});
    PageWriter& WhileLoop(Expr expression, int32_t loop, Base b = {});
    PageWriter& Break(Expr condition, int32_t target, Base b = {});
    PageWriter& Continue(Expr condition, int32_t target, Base b = {});
    // The number and the caption are written from version 105 on.
    PageWriter& GameSave(Expr slot, std::string name, int32_t number, Expr caption, Base b = {});
    PageWriter& GameLoad(Expr slot, Base b = {});
    PageWriter& PCReset(std::string page, int32_t target, bool fullReset, Base b = {});
    PageWriter& Reset(std::string page, int32_t target, Base b = {});
    PageWriter& Terminate(Base b = {});
    PageWriter& DoEvent(Base b = {});
    PageWriter& ClrRead(Base b = {});
    PageWriter& MediaPlay(Expr component, Base b = {});
    PageWriter& PropMotion(Expr name, Expr target, Expr propertyId, Expr targetValue, Expr duration, Expr motionType,
                           Expr paused = None(), Base b = {});
    PageWriter& FormatHist(Expr component, Expr historyFormat = None(), Base b = {});
    // SaveCabinet (59) or LoadCabinet (60).
    PageWriter& Cabinet(CommandCode code, PropertyExprs properties, Expr invert, std::vector<Expr> names, Base b = {});
    // A code byte and record bytes written as they are (the base record included).
    PageWriter& Raw(uint8_t codeByte, std::string record);

    std::string Bytes() const;

private:
    using Body = std::function<void(TStream&)>;
    PageWriter& Add(uint8_t code, const Base& b, Body body);
    void WriteProperties(TStream& stream, uint8_t code, const PropertyExprs& properties) const;

    int32_t version_;
    uint8_t resultType_;
    struct Entry {
        uint8_t codeByte;
        bool raw;
        Base base;
        Body body;
    };
    std::vector<Entry> commands_;
    std::vector<std::vector<uint8_t>> masks_ = std::vector<std::vector<uint8_t>>(61, std::vector<uint8_t>(21));
};

}  // namespace kavo::test
