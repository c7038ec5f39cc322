/*
 * Dispatches system functions by index. The constructor lets each family fill its rows of the
 * table; ExecuteSysFunc then checks the index, the operand count and the row, in that order,
 * before it calls the body with a TSysFuncCall. The setters write straight into the caller's
 * target, and an overlong text or a non-finite real raises before the target is touched.
 */
#include "engine/sys_func_man.h"

#include <cmath>

#include "files/error.h"
#include "script/param_store.h"
#include "script/script_messages.h"

namespace kavo {

TParamVar& TSysFuncCall::Variable(int i) const {
    TParamVar* reference = Has(i) ? AsReference(Operand(i)) : nullptr;
    if (reference == nullptr || reference->Target() == nullptr)
        throw EKavoError(
            ScriptMessage(ScriptText::VariableNotFound, SysFuncName(static_cast<int>(function_))));
    return *reference;
}

void TSysFuncCall::SetStr(std::string_view s) const {
    CheckTextLength(static_cast<int64_t>(s.size()));
    target_.SetAsStr(s);
}

void TSysFuncCall::SetInt(int32_t n) const {
    target_.SetAsInt(n);
}

void TSysFuncCall::SetReal(Extended x) const {
    if (!std::isfinite(x)) throw EKavoError(ScriptMessage(ScriptText::InvalidResult));
    target_.SetAsFloat(x);
}

void TSysFuncCall::SetFlag(bool b) const {
    target_.SetAsBool(b);
}

TSysFuncMan::TSysFuncMan() {
    AddTextFunctions(table_);
    AddNumberFunctions(table_);
    AddArrayFunctions(table_);
    AddSceneFunctions(table_);
    AddFileFunctions(table_);
    AddTableFunctions(table_);
}

void TSysFuncMan::ExecuteSysFunc(TParamCollectionItem& target, uint8_t index,
                                 std::span<TCustomParam* const> operands) {
    if (index >= kSysFuncCount) return;
    // Only the required arguments are counted here, so a body may read those directly but must ask
    // Has before reading an optional one.
    if (static_cast<int>(operands.size()) < SysFuncArguments(index).fewest)
        throw EKavoError(std::string(SysFuncName(index)) + ScriptMessage(ScriptText::BadArgumentCount));
    const TSysFuncBody body = table_.Get(index);
    if (body == nullptr) throw EKavoError(ScriptMessage(ScriptText::FunctionUnavailable, SysFuncName(index)));
    body(TSysFuncCall(*this, static_cast<SysFunc>(index), target, operands));
}

}  // namespace kavo
