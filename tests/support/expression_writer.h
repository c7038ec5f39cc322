#pragma once
// Writes compiled expressions in their stored form: int32 operation count, then per operation the
// operator byte, the target name, the operand count, the function index (function calls only) and the
// operands, each a kind byte (0 variable, 1 integer, 2 real, 3 flag, 4 text) and its value.
#include <cstdint>
#include <string>
#include <vector>

#include "files/stream.h"
#include "files/stream_io.h"

namespace kavo::test {

struct ExprOperand {
    uint8_t kind = 0;
    int32_t integer = 0;
    Extended real = 0;
    uint8_t flag = 0;
    std::string text;  // the text of a text operand, the name of a variable operand
};

ExprOperand Int(int32_t value);
ExprOperand Real(Extended value);
ExprOperand Flag(bool value);
ExprOperand Text(std::string value);
ExprOperand Var(std::string name);
// A variable name under another kind byte (the reader takes every unknown kind as a variable).
ExprOperand VarOfKind(uint8_t kind, std::string name);

struct ExprOperation {
    uint8_t opCode = 0;
    std::string target;
    std::vector<ExprOperand> operands;
    uint8_t funcIndex = 0;  // written for operator code 11 only
};

void WriteCompiledOperand(TStream& stream, const ExprOperand& operand);
void WriteCompiledOperation(TStream& stream, const ExprOperation& operation);
void WriteCompiledExpression(TStream& stream, const std::vector<ExprOperation>& operations);
std::string CompiledExpressionBytes(const std::vector<ExprOperation>& operations);

}  // namespace kavo::test
