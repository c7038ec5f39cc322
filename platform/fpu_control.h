#pragma once
// The x87 control word, saved and restored around code that may change the precision or the exception
// masks (the media library is handed both as callbacks).
#include <cstdint>

namespace kavo::platform {

uint16_t GetFpuControlWord();
void SetFpuControlWord(uint16_t word);

}  // namespace kavo::platform
