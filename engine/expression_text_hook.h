#pragma once
// The seam to the run-time expression compiler, for the callers outside the interpreter that compile
// expression text (the variables shown in rich text).
#include <string_view>

#include "files/stream.h"

namespace kavo {

// Writes the stored form of the compiled expression for text into stream, raising EKavoError on a
// syntax error; nullptr until the run-time expression compiler is linked in.
using TCompileExpressionText = void (*)(std::string_view text, TStream& stream);
inline TCompileExpressionText CompileExpressionTextHook = nullptr;

}  // namespace kavo
