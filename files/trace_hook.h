#pragma once
// Start-up and shut-down steps report their names here; this build traces nothing.
#include <cstdint>
#include <string_view>

namespace kavo {

inline void TraceHook(std::string_view /*text*/, int32_t /*number*/) {}

}  // namespace kavo
