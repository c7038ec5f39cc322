#pragma once
// The seam to the run-time expression compiler, for the callers outside the interpreter that compile
// expression text (the variables shown in rich text).
#include <string_view>

#include "files/stream.h"
#include "script/expression_compiler.h"

namespace kavo {

// Writes the stored form of the compiled expression for text into stream, raising EKavoError on a
// syntax error: the run-time compiler, which tests may replace (nullptr: nothing compiles).
using TCompileExpressionText = void (*)(std::string_view text, TStream& stream);
inline TCompileExpressionText CompileExpressionTextHook = CompileExpressionText;

}  // namespace kavo
