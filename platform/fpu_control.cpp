/*
 * Reads and writes the x87 control word through glibc's macros, converting between fpu_control_t
 * and uint16_t.
 */
#include "platform/fpu_control.h"

#include <fpu_control.h>

namespace kavo::platform {

uint16_t GetFpuControlWord() {
    fpu_control_t word = 0;
    _FPU_GETCW(word);
    return static_cast<uint16_t>(word);
}

void SetFpuControlWord(uint16_t word) {
    fpu_control_t value = word;
    _FPU_SETCW(value);
}

}  // namespace kavo::platform
