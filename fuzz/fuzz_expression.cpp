// A stored expression on arbitrary bytes, loaded and run against a small store: loading either fails
// with EStreamError or gives an expression that runs without crashing, leaves no temporary behind and
// keeps its stored literals whatever its functions write.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "files/error.h"
#include "script/param_store.h"
#include "script/parser.h"
#include "script/sys_func_executor.h"

namespace {

class FuzzExecutor : public kavo::TSysFuncExecutor {
public:
    kavo::TKavoParser* parser = nullptr;
    kavo::TParamCollection* store = nullptr;
    int depth = 0;

    void ExecuteSysFunc(kavo::TParamCollectionItem& target, uint8_t index,
                        std::span<kavo::TCustomParam* const> operands) override {
        std::string joined;
        for (kavo::TCustomParam* operand : operands) joined += operand->GetAsStr();
        target.SetAsStr(joined);
        if (!operands.empty()) operands[0]->SetAsStr("written");
        if (index % 3 == 0 && depth < 1) {
            // A function that runs an expression: the same one, nested.
            ++depth;
            parser->Execute(*store, this);
            --depth;
        }
    }
    uint8_t SysFuncResultType(uint8_t index) const override { return index % 6; }
};

std::string Literals(const kavo::TKavoParser& parser) {
    std::string text;
    for (int i = 0; i < parser.OperationCount(); ++i) {
        const kavo::TOpeData& op = parser.GetOperation(i);
        for (int k = 0; k < op.OperandCount(); ++k) {
            if (dynamic_cast<const kavo::TParamVar*>(&op.Operand(k)) == nullptr) text += op.Operand(k).GetAsStr();
            text += '|';
        }
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kavo::TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    kavo::TKavoParser parser;
    try {
        parser.LoadFromStream(stream);
    } catch (const kavo::EStreamError&) {
        return 0;
    }

    kavo::TParamCollection store;
    auto add = [&store](const char* name, uint8_t type) -> kavo::TParamCollectionItem& {
        kavo::TParamCollectionItem& item = store.AddVariable(type);
        item.SetName(name);
        return item;
    };
    const int32_t sizes[] = {2, 3};
    add("a", kavo::PT_INT).SetDims(sizes);
    add("s", kavo::PT_STR).SetAsStr("text");
    add("x", kavo::PT_FLOAT).SetAsFloat(2.5L);
    add("f", kavo::PT_BOOL);
    add("r", kavo::PT_NONE);
    const int count = store.Count();

    FuzzExecutor executor;
    executor.parser = &parser;
    executor.store = &store;
    const std::string literals = Literals(parser);
    for (int run = 0; run < 2; ++run) {
        try {
            parser.Execute(store, &executor);
        } catch (const kavo::EKavoError&) {
            // the result copy of a value without type
        }
        if (store.Count() != count) std::abort();
        if (Literals(parser) != literals) std::abort();
    }

    kavo::TKavoParser copy;
    copy.Assign(parser);
    if (copy.OperationCount() != parser.OperationCount() || Literals(copy) != literals) std::abort();
    return 0;
}
