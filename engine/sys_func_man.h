#pragma once
// The system-function executor: one body per function index in a table that each family of functions
// fills from a file of its own (sys_funcs_text.cpp, sys_funcs_number.cpp, sys_funcs_array.cpp, sys_funcs_scene.cpp ...).
// A body reads its arguments through TSysFuncCall, as text, integer, real or flag whatever the operand's
// own type, and writes the result into the call's target through one setter.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "script/param_value.h"
#include "script/sys_func_executor.h"
#include "script/vocabulary.h"

namespace kavo {

class TParamCollectionItem;

// One call: its function, target and operands.
class TSysFuncCall {
public:
    TSysFuncCall(TSysFuncExecutor& executor, SysFunc function, TParamCollectionItem& target,
                 std::span<TCustomParam* const> operands)
        : executor_(executor), function_(function), target_(target), operands_(operands) {}

    // The executor running the call, for a function that runs an expression of its own.
    TSysFuncExecutor& Executor() const { return executor_; }
    SysFunc Function() const { return function_; }
    int Count() const { return static_cast<int>(operands_.size()); }
    // Whether optional argument i was given.
    bool Has(int i) const { return i >= 0 && i < Count(); }
    // Operand i; the executor has made sure that the function's fewest arguments are there.
    TCustomParam& Operand(int i) const { return *operands_[static_cast<size_t>(i)]; }

    std::string Str(int i) const { return Operand(i).GetAsStr(); }
    int32_t Int(int i) const { return Operand(i).GetAsInt(); }
    Extended Real(int i) const { return Operand(i).GetAsFloat(); }
    bool Flag(int i) const { return Operand(i).GetAsBool(); }
    // Operand i as a variable reference bound to a variable; raises "<function>:変数が見つかりません"
    // otherwise.
    TParamVar& Variable(int i) const;

    TParamCollectionItem& Target() const { return target_; }
    // The result through one setter; a text beyond the length limit and a real that is no finite
    // number end the expression instead.
    void SetStr(std::string_view s) const;
    void SetInt(int32_t n) const;
    void SetReal(Extended x) const;
    void SetFlag(bool b) const;

private:
    TSysFuncExecutor& executor_;
    SysFunc function_;
    TParamCollectionItem& target_;
    std::span<TCustomParam* const> operands_;
};

using TSysFuncBody = void (*)(const TSysFuncCall& call);

// The bodies by function index; a row left empty belongs to a family that is not built.
class TSysFuncTable {
public:
    void Set(SysFunc function, TSysFuncBody body) { bodies_[static_cast<size_t>(function)] = body; }
    TSysFuncBody Get(int index) const {
        return index >= 0 && index < kSysFuncCount ? bodies_[static_cast<size_t>(index)] : nullptr;
    }

private:
    std::array<TSysFuncBody, kSysFuncCount> bodies_{};
};

// The families, each in its own file.
void AddTextFunctions(TSysFuncTable& table);
void AddNumberFunctions(TSysFuncTable& table);
void AddArrayFunctions(TSysFuncTable& table);
void AddSceneFunctions(TSysFuncTable& table);
void AddFileFunctions(TSysFuncTable& table);
void AddTableFunctions(TSysFuncTable& table);

class TSysFuncMan final : public TSysFuncExecutor {
public:
    TSysFuncMan();

    // Index above the table: nothing. Fewer operands than the function's fewest arguments (a damaged
    // page) or a function whose family is not built: an error that ends the expression.
    void ExecuteSysFunc(TParamCollectionItem& target, uint8_t index,
                        std::span<TCustomParam* const> operands) override;
    uint8_t SysFuncResultType(uint8_t index) const override { return kavo::SysFuncResultType(index); }

private:
    TSysFuncTable table_;
};

}  // namespace kavo
