/*
 * Supplies what script commands share: reading the base record, a default step that only advances
 * pc, a versioned header for saved states, and helpers that run an expression and convert what it
 * leaves. The helpers all go through Evaluate, so a missing value is handled in one way: false,
 * the caller's fallback or an empty string.
 */
#include "engine/command.h"

#include <cstring>

#include "files/stream_io.h"

namespace kavo {

namespace {
constexpr char kStateHeader[] = "kavo100";
// Leaves out the terminating null of the literal, which is neither written nor compared.
constexpr int kStateHeaderSize = 7;
}  // namespace

void TCommand::LoadFromStream(TStream& stream) {
    indent_ = ReadStreamInt(stream);
    disabled_ = ReadStreamByte(stream);
    runThrough_ = ReadStreamByte(stream);
    line_ = ReadStreamInt(stream);
}

void TCommand::Execute(TCallMan&, TPage*&, int32_t& pc) { ++pc; }

int32_t TCommand::ReadStateHeader(TStream& stream) {
    const int64_t start = stream.GetPosition();
    char header[kStateHeaderSize];
    if (stream.Read(header, kStateHeaderSize) == kStateHeaderSize && std::memcmp(header, "kavo", 4) == 0) {
        int32_t number = 0;
        for (int i = 4; i < kStateHeaderSize; ++i) {
            if (header[i] < '0' || header[i] > '9') return 0;
            // Builds the number digit by digit: "kavo100" gives 1, then 10, then 100.
            number = number * 10 + (header[i] - '0');
        }
        return number;
    }
    // Rewinds so that a state saved without a header can be read from its first field by the
    // caller.
    stream.SetPosition(start);
    return 0;
}

void TCommand::WriteStateHeader(TStream& stream) { stream.WriteBuffer(kStateHeader, kStateHeaderSize); }

const TCustomParam* TCommand::Evaluate(TKavoParser& expression) {
    expression.Execute();
    return expression.Result();
}

bool TCommand::IsTrue(TKavoParser& expression) {
    const TCustomParam* value = Evaluate(expression);
    return value != nullptr && value->GetAsBool();
}

int32_t TCommand::IntOf(TKavoParser& expression, int32_t otherwise) {
    const TCustomParam* value = Evaluate(expression);
    return value != nullptr ? value->GetAsInt() : otherwise;
}

std::string TCommand::StrOf(TKavoParser& expression) {
    const TCustomParam* value = Evaluate(expression);
    return value != nullptr ? value->GetAsStr() : std::string();
}

void ReadExpressions(TStream& stream, std::initializer_list<TKavoParser*> expressions) {
    for (TKavoParser* expression : expressions) expression->LoadFromStream(stream);
}

void ReadExpressionList(TStream& stream, std::vector<std::unique_ptr<TKavoParser>>& list) {
    // An expression is at least its operation count.
    const int32_t count = ReadStreamCount(stream, 4);
    list.clear();
    for (int32_t i = 0; i < count; ++i) {
        auto expression = std::make_unique<TKavoParser>();
        // Loaded before it is appended, so the list holds only expressions that have been read.
        expression->LoadFromStream(stream);
        list.push_back(std::move(expression));
    }
}

}  // namespace kavo
