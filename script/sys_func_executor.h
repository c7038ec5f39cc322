#pragma once
// What compiled expressions need of the system-function executor: running a function into its target,
// and the result value type that the function table gives the temporary of a call.
#include <cstdint>
#include <span>

namespace kavo {

class TCustomParam;
class TParamCollectionItem;

class TSysFuncExecutor {
public:
    virtual ~TSysFuncExecutor() = default;

    // Runs function index with the operands (literals, temporaries and bound variable references) and
    // writes its result into target. Failures are raised as EKavoError.
    virtual void ExecuteSysFunc(TParamCollectionItem& target, uint8_t index,
                                std::span<TCustomParam* const> operands) = 0;
    // The result value type of function index (1 integer, 2 real, 3 flag, 4 text).
    virtual uint8_t SysFuncResultType(uint8_t index) const = 0;
};

// The one executor of the running player; the main window creates it after the variable store.
extern TSysFuncExecutor* SysFuncMan;

}  // namespace kavo
