#pragma once
// The values of the 50 system variables over the player's state: the scene and its active screen, the
// interpreter's call, the project, the clock and the date-time snapshot, the screen manager, the
// message history, the installed fonts, the MIDI devices and the shell's cursor and display hooks.
// Each reads whatever exists at that moment: without a scene, a project or a screen manager a variable
// reads 0, false or "" and its writes do nothing.
#include <cstdint>
#include <memory>

#include "script/param_system.h"

namespace kavo {

// The store's system-value factory: new TParamCollection(MakeSystemValue).
std::unique_ptr<TParamSystem> MakeSystemValue(uint8_t index, TParamCollection& store);

// The number of elements of @KeyPush, @KeyClick and @KeyRepeat: the 256 key codes, then the wheel
// turned down and up.
inline constexpr int32_t kKeyTableSize = 258;

}  // namespace kavo
