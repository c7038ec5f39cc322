/*
 * Builds the bytes of a script page from commands queued one by one. A command method packs its
 * arguments into a closure and hands it to Add with its code and base record; nothing is written
 * until Bytes puts out the header and the mask table and runs the closures in order. Component and
 * cabinet commands also set bits in the shared masks when they are queued, and their closures read
 * those masks only when run, so a record matches the masks of the whole page, later commands
 * included. Expressions are lists of operations made by the free functions at the top.
 */
#include "tests/support/page_writer.h"

#include "files/stream_io.h"
#include "script/expression_compiler.h"
#include "script/parser.h"

namespace kavo::test {

namespace {

void W(TStream& s, const Expr& e) { WriteCompiledExpression(s, e); }

uint8_t Code(CommandCode code) { return static_cast<uint8_t>(code); }

}  // namespace

// One ocTo operation with a single operand; the form with an operator below puts both operands
// into one operation instead.
Expr Assign(std::string target, ExprOperand value) { return {{ocTo, std::move(target), {std::move(value)}}}; }

Expr Assign(std::string target, uint8_t op, ExprOperand a, ExprOperand b) {
    return {{op, std::move(target), {std::move(a), std::move(b)}}};
}

// An expression hands over its value by assigning it to the name "____arg", so a plain value is an
// assignment to that name.
Expr Value(ExprOperand value) { return Assign("____arg", std::move(value)); }

// Takes two operations: a op b goes to the temporary "____0", which is then copied to "____arg".
// The order matters, as the second reads what the first stored.
Expr Value(uint8_t op, ExprOperand a, ExprOperand b) {
    return {{op, "____0", {std::move(a), std::move(b)}}, {ocTo, "____arg", {Var("____0")}}};
}

// Runs the text through the compiler into a memory stream, parses that stream and copies the
// operations out one by one. The result owns its data and can be passed to the command methods
// like a hand-built expression.
Expr Compiled(std::string_view text) {
    TMemoryStream stream;
    CompileExpressionText(text, stream);
    // Compiling leaves the position behind the written bytes; the parser has to start at the first
    // one.
    stream.SetPosition(0);
    TKavoParser parser;
    parser.LoadFromStream(stream);
    Expr expression;
    for (int i = 0; i < parser.OperationCount(); ++i) {
        const TOpeData& op = parser.GetOperation(i);
        ExprOperation& out = expression.emplace_back();
        out.opCode = op.OpCode();
        out.target = op.TargetName();
        out.funcIndex = op.FuncIndex();
        for (int k = 0; k < op.OperandCount(); ++k) {
            const TCustomParam& operand = op.Operand(k);
            // References are looked for before the value types, so that a variable stays a
            // reference by name and is not turned into a constant.
            if (const TParamVar* reference = AsReference(operand)) {
                out.operands.push_back(Var(reference->VarName()));
                continue;
            }
            switch (operand.GetValueType()) {
                case PT_INT:
                    out.operands.push_back(Int(operand.GetAsInt()));
                    break;
                case PT_FLOAT:
                    out.operands.push_back(Real(operand.GetAsFloat()));
                    break;
                case PT_BOOL:
                    out.operands.push_back(Flag(operand.GetAsBool()));
                    break;
                // Operands of the remaining types are taken over as text.
                default:
                    out.operands.push_back(Text(operand.GetAsStr()));
                    break;
            }
        }
    }
    return expression;
}

// Eight ids share a byte, lowest bit first: id 10 is bit 2 of byte 1. The ids start at 0. A code
// above 60 or an id above 167 lies outside the table and makes at() throw std::out_of_range.
void PageWriter::SetMaskBit(uint8_t code, int id) {
    masks_.at(code).at(static_cast<size_t>(id / 8)) |= static_cast<uint8_t>(1u << (id % 8));
}

// Queues a command without writing it. The high bit only alters the code byte: code 7 becomes
// 0x87, while the masks stay filed under 7.
PageWriter& PageWriter::Add(uint8_t code, const Base& b, Body body) {
    commands_.push_back({static_cast<uint8_t>(code | (b.highBit ? 0x80 : 0)), false, b, std::move(body)});
    return *this;
}

// The entry is marked raw, so Bytes adds no base record to it. It still counts as a command, both
// for Next and for the default line numbers of the commands after it.
PageWriter& PageWriter::Raw(uint8_t codeByte, std::string record) {
    commands_.push_back({codeByte, true, {}, [record = std::move(record)](TStream& s) {
                             s.WriteBuffer(record.data(), static_cast<int64_t>(record.size()));
                         }});
    return *this;
}

// Goes by the mask of the code and not by the list given: ids in rising order, one expression for
// each bit set. If one command carries id 3 and another of the same code id 5, both records hold
// two expressions, the first command's own at 3 and an empty one at 5. Of two entries with the
// same id the later one is written.
void PageWriter::WriteProperties(TStream& s, uint8_t code, const PropertyExprs& properties) const {
    for (int id = 0; id < kPropertyCount; ++id) {
        if (!((masks_[code][static_cast<size_t>(id / 8)] >> (id % 8)) & 1)) continue;
        const Expr* found = nullptr;
        for (const auto& [pid, e] : properties)
            if (pid == id) found = &e;
        W(s, found != nullptr ? *found : Expr{});
    }
}

PageWriter& PageWriter::If(Expr c, Base b) {
    return Add(0, b, [c](TStream& s) { W(s, c); });
}
PageWriter& PageWriter::Elseif(Expr c, Base b) {
    return Add(1, b, [c](TStream& s) { W(s, c); });
}
PageWriter& PageWriter::Else(Base b) { return Add(2, b, [](TStream&) {}); }
PageWriter& PageWriter::Label(std::string name, Base b) {
    return Add(3, b, [name](TStream& s) { WriteStreamString(s, name); });
}
// The target is stored as given and is not adjusted when commands are added later; for a jump
// forward the caller has to work out the index beforehand.
PageWriter& PageWriter::Jump(std::string page, int32_t target, Expr c, Base b) {
    return Add(4, b, [=](TStream& s) {
        WriteStreamString(s, page);
        WriteStreamInt(s, target);
        W(s, c);
    });
}
// The condition comes before the argument count, and the count tells how many expressions follow.
PageWriter& PageWriter::Call(std::string page, int32_t target, std::string result, std::vector<Expr> args, Expr c,
                             Base b) {
    return Add(5, b, [=](TStream& s) {
        WriteStreamString(s, page);
        WriteStreamInt(s, target);
        WriteStreamString(s, result);
        W(s, c);
        WriteStreamInt(s, static_cast<int32_t>(args.size()));
        for (const Expr& a : args) W(s, a);
    });
}
PageWriter& PageWriter::Exit(Expr c, Base b) {
    return Add(6, b, [c](TStream& s) { W(s, c); });
}
// Below version 107 the last expression is left out of the record altogether, not written as
// empty, so a value passed for it has no effect.
PageWriter& PageWriter::Wait(Expr c, Expr time, Expr blocks, Base b) {
    const bool withBlocks = version_ >= 107;
    return Add(7, b, [=](TStream& s) {
        W(s, c);
        W(s, time);
        if (withBlocks) W(s, blocks);
    });
}
// The bits are set now but read when Bytes runs, which is why the closure holds this and not a
// copy of the mask. A component queued later with a new id therefore also adds a place to the
// records of earlier ones with the same code.
PageWriter& PageWriter::Component(CommandCode code, PropertyExprs properties, Base b) {
    const uint8_t c = Code(code);
    for (const auto& [id, e] : properties) SetMaskBit(c, id);
    return Add(c, b, [this, c, properties](TStream& s) { WriteProperties(s, c, properties); });
}
// Two versions shape the end of the record: at 105 the mask file is written but not blocksEvents,
// at 107 both are, and at 100 neither.
PageWriter& PageWriter::Flip(FlipRecord r, Base b) {
    const int32_t version = version_;
    return Add(13, b, [r, version](TStream& s) {
        W(s, r.transitionType);
        W(s, r.duration);
        W(s, r.reverse);
        W(s, r.moveMode);
        WriteStreamInt(s, static_cast<int32_t>(r.names.size()));
        for (const Expr& n : r.names) W(s, n);
        W(s, r.freeAfter);
        W(s, r.param0);
        W(s, r.param1);
        if (version >= 101) W(s, r.maskFile);
        if (version >= 107) W(s, r.blocksEvents);
    });
}
PageWriter& PageWriter::Calc(Expr e, Base b) {
    return Add(14, b, [e](TStream& s) { W(s, e); });
}
// Type and scope take one byte each, on either side of the initial expression.
PageWriter& PageWriter::VarNew(std::string name, uint8_t type, Expr initial, uint8_t scope, Base b) {
    return Add(15, b, [=](TStream& s) {
        WriteStreamString(s, name);
        WriteStreamByte(s, type);
        W(s, initial);
        WriteStreamByte(s, scope);
    });
}
PageWriter& PageWriter::VarDel(std::string name, Base b) {
    return Add(16, b, [name](TStream& s) { WriteStreamString(s, name); });
}
PageWriter& PageWriter::GetProp(Expr component, Expr id, std::string variable, Base b) {
    return Add(17, b, [=](TStream& s) {
        W(s, component);
        W(s, id);
        WriteStreamString(s, variable);
    });
}
PageWriter& PageWriter::SetProp(Expr component, Expr id, Expr value, Base b) {
    return Add(18, b, [=](TStream& s) {
        W(s, component);
        W(s, id);
        W(s, value);
    });
}
PageWriter& PageWriter::ObjDel(Expr component, Base b) {
    return Add(19, b, [component](TStream& s) { W(s, component); });
}
// The data goes out as a length and the bare bytes, so it may contain zero bytes.
PageWriter& PageWriter::TextIns(std::string data, Expr mes, Expr mark, Expr wait, Expr blocks, Base b) {
    const bool withBlocks = version_ >= 107;
    return Add(20, b, [=](TStream& s) {
        WriteStreamInt(s, static_cast<int32_t>(data.size()));
        s.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
        W(s, mes);
        W(s, mark);
        W(s, wait);
        if (withBlocks) W(s, blocks);
    });
}
PageWriter& PageWriter::MovieStop(Expr component, Expr fade, Expr wait, Expr blocks, Base b) {
    const bool withBlocks = version_ >= 107;
    return Add(21, b, [=](TStream& s) {
        W(s, component);
        W(s, fade);
        W(s, wait);
        if (withBlocks) W(s, blocks);
    });
}
PageWriter& PageWriter::ClrHist(Base b) { return Add(22, b, [](TStream&) {}); }
PageWriter& PageWriter::MenuClose(Expr component, Base b) {
    return Add(26, b, [component](TStream& s) { W(s, component); });
}
PageWriter& PageWriter::Comment(std::string text, Base b) {
    return Add(27, b, [text](TStream& s) { WriteStreamString(s, text); });
}
PageWriter& PageWriter::TextClr(Expr mes, Base b) {
    return Add(28, b, [mes](TStream& s) { W(s, mes); });
}
// The format expression belongs to the record from version 111 on, as in FormatHist.
PageWriter& PageWriter::CallHist(Expr mes, Expr start, Expr count, Expr flag, Expr format, Base b) {
    const bool withFormat = version_ >= 111;
    return Add(29, b, [=](TStream& s) {
        W(s, mes);
        W(s, start);
        W(s, count);
        W(s, flag);
        if (withFormat) W(s, format);
    });
}
// Here the condition precedes the index, the other way round from Jump; Break and Continue use
// this order too.
PageWriter& PageWriter::While(Expr c, int32_t end, Base b) {
    return Add(31, b, [=](TStream& s) {
        W(s, c);
        WriteStreamInt(s, end);
    });
}
PageWriter& PageWriter::WhileInit(Expr e, Base b) {
    return Add(32, b, [e](TStream& s) { W(s, e); });
}
PageWriter& PageWriter::WhileLoop(Expr e, int32_t loop, Base b) {
    return Add(33, b, [=](TStream& s) {
        W(s, e);
        WriteStreamInt(s, loop);
    });
}
PageWriter& PageWriter::Break(Expr c, int32_t target, Base b) {
    return Add(34, b, [=](TStream& s) {
        W(s, c);
        WriteStreamInt(s, target);
    });
}
PageWriter& PageWriter::Continue(Expr c, int32_t target, Base b) {
    return Add(35, b, [=](TStream& s) {
        W(s, c);
        WriteStreamInt(s, target);
    });
}
PageWriter& PageWriter::GameSave(Expr slot, std::string name, int32_t number, Expr caption, Base b) {
    const bool withNumber = version_ >= 105;
    return Add(38, b, [=](TStream& s) {
        W(s, slot);
        WriteStreamString(s, name);
        // Leaves the closure only: the record ends after the name.
        if (!withNumber) return;
        WriteStreamInt(s, number);
        W(s, caption);
    });
}
PageWriter& PageWriter::GameLoad(Expr slot, Base b) {
    return Add(39, b, [slot](TStream& s) { W(s, slot); });
}
PageWriter& PageWriter::PCReset(std::string page, int32_t target, bool full, Base b) {
    return Add(40, b, [=](TStream& s) {
        WriteStreamString(s, page);
        WriteStreamInt(s, target);
        WriteStreamByte(s, full ? 1 : 0);
    });
}
// Same layout as PCReset, with the last byte fixed at 0.
PageWriter& PageWriter::Reset(std::string page, int32_t target, Base b) {
    return Add(41, b, [=](TStream& s) {
        WriteStreamString(s, page);
        WriteStreamInt(s, target);
        WriteStreamByte(s, 0);
    });
}
PageWriter& PageWriter::Terminate(Base b) { return Add(45, b, [](TStream&) {}); }
PageWriter& PageWriter::DoEvent(Base b) { return Add(46, b, [](TStream&) {}); }
PageWriter& PageWriter::ClrRead(Base b) { return Add(47, b, [](TStream&) {}); }
PageWriter& PageWriter::MediaPlay(Expr component, Base b) {
    return Add(55, b, [component](TStream& s) { W(s, component); });
}
PageWriter& PageWriter::PropMotion(Expr name, Expr target, Expr id, Expr value, Expr duration, Expr type,
                                   Expr paused, Base b) {
    const bool withPaused = version_ >= 108;
    return Add(57, b, [=](TStream& s) {
        // The pointers lead to the closure's own copies, so the arguments of the call need not
        // live until Bytes runs.
        for (const Expr* e : {&name, &target, &id, &value, &duration, &type}) W(s, *e);
        if (withPaused) W(s, paused);
    });
}
PageWriter& PageWriter::FormatHist(Expr component, Expr format, Base b) {
    const bool withFormat = version_ >= 111;
    return Add(58, b, [=](TStream& s) {
        W(s, component);
        if (withFormat) W(s, format);
    });
}
// Shares the mask handling of Component. The masks are kept by code, so saving and loading do not
// add ids to each other's records.
PageWriter& PageWriter::Cabinet(CommandCode code, PropertyExprs properties, Expr invert, std::vector<Expr> names,
                                Base b) {
    const uint8_t c = Code(code);
    for (const auto& [id, e] : properties) SetMaskBit(c, id);
    return Add(c, b, [this, c, properties, invert, names](TStream& s) {
        WriteProperties(s, c, properties);
        W(s, invert);
        WriteStreamInt(s, static_cast<int32_t>(names.size()));
        for (const Expr& n : names) W(s, n);
    });
}

// Leaves the queue as it is: it can be called again, also after more commands were added, and
// writes the whole page anew.
std::string PageWriter::Bytes() const {
    TMemoryStream s;
    WriteStreamInt(s, version_);
    WriteStreamByte(s, resultType_);
    WriteStreamInt(s, maskCount);
    WriteStreamInt(s, maskRecordSize);
    for (int32_t i = 0; i < maskCount; ++i) {
        for (int32_t k = 0; k < maskRecordSize; ++k) {
            // The caller may set a table size other than 61 by 21. Cells beyond the stored masks
            // are written as 0 and a smaller table cuts them off: with a record size of 22, each
            // record ends in an extra zero byte. The property records still follow the stored
            // masks.
            const bool inMask = i < 61 && k < 21;
            WriteStreamByte(s, inMask ? masks_[static_cast<size_t>(i)][static_cast<size_t>(k)] : 0);
        }
    }
    WriteStreamInt(s, static_cast<int32_t>(commands_.size()));
    for (size_t i = 0; i < commands_.size(); ++i) {
        const Entry& e = commands_[i];
        WriteStreamByte(s, e.codeByte);
        if (!e.raw) {
            WriteStreamInt(s, e.base.indent);
            WriteStreamByte(s, e.base.disabled);
            WriteStreamByte(s, e.base.runThrough);
            WriteStreamInt(s, e.base.line >= 0 ? e.base.line : static_cast<int32_t>(i) + 1);
        }
        e.body(s);
    }
    const auto& bytes = s.Bytes();
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace kavo::test
