#include "engine/commands_component.h"

#include "engine/page.h"
#include "files/stream_io.h"

namespace kavo {

TComComponent::TComComponent(TPage& page, uint8_t code) : TCommand(page, code) {
    for (int id = 0; id < kPropertyCount; ++id)
        if (page.MaskHas(code, id)) expressions_[static_cast<size_t>(id)] = std::make_unique<TKavoParser>();
}

void TComComponent::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    for (auto& expression : expressions_)
        if (expression != nullptr) expression->LoadFromStream(stream);
}

TKavoParser* TComComponent::Expression(int id) const {
    return id >= 0 && id < kPropertyCount ? expressions_[static_cast<size_t>(id)].get() : nullptr;
}

int32_t TComComponent::GetInt(int id, int32_t otherwise) const {
    TKavoParser* expression = Expression(id);
    return expression != nullptr ? IntOf(*expression, otherwise) : otherwise;
}

Extended TComComponent::GetFloat(int id, Extended otherwise) const {
    TKavoParser* expression = Expression(id);
    const TCustomParam* value = expression != nullptr ? Evaluate(*expression) : nullptr;
    return value != nullptr ? value->GetAsFloat() : otherwise;
}

bool TComComponent::GetBool(int id, bool otherwise) const {
    TKavoParser* expression = Expression(id);
    const TCustomParam* value = expression != nullptr ? Evaluate(*expression) : nullptr;
    return value != nullptr ? value->GetAsBool() : otherwise;
}

std::string TComComponent::GetStr(int id, std::string_view otherwise) const {
    TKavoParser* expression = Expression(id);
    const TCustomParam* value = expression != nullptr ? Evaluate(*expression) : nullptr;
    return value != nullptr ? value->GetAsStr() : std::string(otherwise);
}

void TComCabinet::LoadFromStream(TStream& stream) {
    TComComponent::LoadFromStream(stream);
    invert_.LoadFromStream(stream);
    ReadExpressionList(stream, names_);
}

}  // namespace kavo
