#pragma once
// How the scene makes its transitions: the factory the scene's globals install (CreateWipe), which tests
// may replace. While none is installed no transition is made, and a flip only swaps the screens.
#include <cstdint>
#include <memory>

namespace kavo {

class TCustomDIBX;
class TCustomWipe;

// A transition of type 1 .. 38 drawn into dest, showing from at its beginning and to at its end;
// nullptr for any other type. The surfaces outlive the transition.
using TWipeFactory = std::unique_ptr<TCustomWipe> (*)(uint8_t type, TCustomDIBX& dest, TCustomDIBX& from,
                                                      TCustomDIBX& to);
inline TWipeFactory WipeFactory = nullptr;

}  // namespace kavo
