/*
 * Turns operands and operations built by tests into the stored byte form. The writers nest: an
 * expression writes its count and then its operations, and an operation writes its head and then
 * its operands. Counts are taken from the vectors, so they match what follows.
 */
#include "tests/support/expression_writer.h"

namespace kavo::test {

namespace {
constexpr uint8_t kFuncOpCode = 11;
}

ExprOperand Int(int32_t value) {
    ExprOperand operand;
    operand.kind = 1;
    operand.integer = value;
    return operand;
}
ExprOperand Real(Extended value) {
    ExprOperand operand;
    operand.kind = 2;
    operand.real = value;
    return operand;
}
ExprOperand Flag(bool value) {
    ExprOperand operand;
    operand.kind = 3;
    operand.flag = value ? 1 : 0;
    return operand;
}
ExprOperand Text(std::string value) { return VarOfKind(4, std::move(value)); }
ExprOperand Var(std::string name) { return VarOfKind(0, std::move(name)); }
// Puts the string in the text field whatever the kind. Kinds 1 to 3 would not write it, since
// WriteCompiledOperand takes their value from another field.
ExprOperand VarOfKind(uint8_t kind, std::string name) {
    ExprOperand operand;
    operand.kind = kind;
    operand.text = std::move(name);
    return operand;
}

void WriteCompiledOperand(TStream& stream, const ExprOperand& operand) {
    WriteStreamByte(stream, operand.kind);
    switch (operand.kind) {
        case 1:
            WriteStreamInt(stream, operand.integer);
            break;
        case 2:
            WriteStreamExtended(stream, operand.real);
            break;
        case 3:
            WriteStreamByte(stream, operand.flag);
            break;
        // Variables, texts and unknown kinds all store a string, so an operand from VarOfKind with
        // kind 9 writes the byte 9 and then its name.
        default:
            WriteStreamString(stream, operand.text);
            break;
    }
}

void WriteCompiledOperation(TStream& stream, const ExprOperation& operation) {
    WriteStreamByte(stream, operation.opCode);
    WriteStreamString(stream, operation.target);
    WriteStreamInt(stream, static_cast<int32_t>(operation.operands.size()));
    // The index byte sits between the operand count and the first operand, and for other operators
    // it is left out altogether, not written as zero.
    if (operation.opCode == kFuncOpCode) WriteStreamByte(stream, operation.funcIndex);
    for (const ExprOperand& operand : operation.operands) WriteCompiledOperand(stream, operand);
}

void WriteCompiledExpression(TStream& stream, const std::vector<ExprOperation>& operations) {
    WriteStreamInt(stream, static_cast<int32_t>(operations.size()));
    for (const ExprOperation& operation : operations) WriteCompiledOperation(stream, operation);
}

std::string CompiledExpressionBytes(const std::vector<ExprOperation>& operations) {
    TMemoryStream stream;
    WriteCompiledExpression(stream, operations);
    // Built from a range, so zero bytes inside the expression do not cut the string short.
    return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

}  // namespace kavo::test
