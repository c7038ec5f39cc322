#pragma once
// The value class of the 50 system variables, the first entries of the variable store. It keeps no
// elements: what a system variable reads and writes is the engine's state. This class carries the
// variable's number; the state behind each variable comes with the parts of the player that own it,
// as subclasses made by the store's system-value factory. The plain class answers like the base value
// (nothing read, writes ignored).
#include <cstdint>
#include <functional>
#include <memory>

#include "script/param_value.h"

namespace kavo {

class TParamSystem : public TCustomParam {
public:
    TParamSystem(uint8_t index, TParamCollection& store)
        : TCustomParam(ParamClass::System), index_(index), store_(&store) {}

    // The system variable's number, 0 ... 49 (SystemVariable).
    uint8_t Index() const { return index_; }
    TParamCollection& Store() const { return *store_; }

private:
    uint8_t index_;
    TParamCollection* store_;
};

// Makes the value of system variable index for a store.
using TSystemValueFactory = std::function<std::unique_ptr<TParamSystem>(uint8_t index, TParamCollection& store)>;

}  // namespace kavo
