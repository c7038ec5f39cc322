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
    TextTooLong,           // 文字列が長すぎます
    SyntaxError,           // 構文エラー
    BadArraySubscript,     // 配列の添え字が不正です
    UnknownFunction,       // "%s" 関数名がありません
    BadArgumentCount,      //  引数の数が不正です (after the function's name)
    NestingTooDeep,        // 式の入れ子が深すぎます
    FunctionUnavailable,   // %s:この関数はまだ使えません
    VariableNotFound,      // %s:変数が見つかりません
    DateEncoding,          // 日付が不正です
    TimeEncoding,          // 時刻が不正です
    FormatError,           // 書式 "%s" が不正です
    InvalidResult,         // 計算結果が不正です
    FileTooLarge,          // %s:ファイルが大きすぎます
    CannotWriteFile,       // %s:ファイルを書き込めません
    OverwriteQuestion,     // %s CR LF CR LF 既に同名のファイルが存在します。上書きしますか？
};

// The text in CP932; a "%s" in it is replaced by arg (CP932 bytes as well).
std::string ScriptMessage(ScriptText id, std::string_view arg = {});

}  // namespace kavo
