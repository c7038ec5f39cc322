#pragma once
// The error texts of values, variables and expressions, stored once as UTF-8 and handed out as CP932.
#include <string>
#include <string_view>

namespace kavo {

enum class ScriptText {
    BadIndex,          // 配列の添字が不正です
    BadDims,           // 配列の要素数[%s]が不正です
    CopyMemType,       // CopyMem:変数の型があいません
    NoVariable,        // "%s" 変数がありません
    BadVariableName,   // "%s"：変数名が不正です
    BadVariable,       // %s:不正な変数です
    InternalError,     // 内部エラー
    MalformedHead,     // 不正な式 CR LF CR LF 代入先:
    MalformedOperator, // 演算タイプ:
    BadSubscript,      // 添え字が不正です
    SubscriptTooLarge, // 要素数を超えています
    GetPropArgument,   // GetPropの引数が違います
    UnknownOperator,   // name of an operator code without a row
    RealOutOfRange,
    DivisionByZero,
    InvalidRealOperation,
    BadValueType,
    NoSysFuncExecutor,
};

// The text in CP932; a "%s" in it is replaced by arg (CP932 bytes as well).
std::string ScriptMessage(ScriptText id, std::string_view arg = {});

}  // namespace kavo
