/*
 * Turns a message id into CP932 text with at most one argument filled in; the first request
 * converts the whole table, later ones reuse it.
 */
#include "script/script_messages.h"

#include <array>

#include "platform/text_encoding.h"

namespace kavo {
namespace {

// Indexed by ScriptText, so the order here must match the enumerators; the count check below does
// not notice two swapped entries.
constexpr std::string_view kTexts[] = {
    "配列の添字が不正です",
    "配列の要素数[%s]が不正です",
    "CopyMem:変数の型があいません",
    "\"%s\" 変数がありません",
    "\"%s\"：変数名が不正です",
    "%s:不正な変数です",
    "内部エラー",
    "不正な式\r\n\r\n代入先:",
    "演算タイプ:",
    "添え字が不正です",
    "要素数を超えています",
    "GetPropの引数が違います",
    "不明な演算(%s)",
    "実数を整数に変換できません",
    "0で除算しました",
    "不正な実数演算です",
    "変数の型が不正です",
    "関数を実行できません",
    "文字列が長すぎます",
    "構文エラー",
    "配列の添え字が不正です",
    "\"%s\" 関数名がありません",
    " 引数の数が不正です",
    "式の入れ子が深すぎます",
    "%s:この関数はまだ使えません",
    "%s:変数が見つかりません",
    "日付が不正です",
    "時刻が不正です",
    "書式 \"%s\" が不正です",
    "計算結果が不正です",
    "%s:ファイルが大きすぎます",
    "%s:ファイルを書き込めません",
    "%s\r\n\r\n既に同名のファイルが存在します。上書きしますか？",
};
constexpr size_t kTextCount = sizeof kTexts / sizeof kTexts[0];
static_assert(kTextCount == static_cast<size_t>(ScriptText::OverwriteQuestion) + 1);

const std::string& Cp932Text(ScriptText id) {
    static const std::array<std::string, kTextCount> converted = [] {
        std::array<std::string, kTextCount> result;
        for (size_t i = 0; i < kTextCount; ++i) result[i] = platform::Utf8ToCp932(kTexts[i]);
        return result;
    }();
    return converted[static_cast<size_t>(id)];
}

}  // namespace

std::string ScriptMessage(ScriptText id, std::string_view arg) {
    std::string text = Cp932Text(id);
    // A byte search is enough, as '%' is never the second byte of a CP932 character. The argument
    // goes in unconverted, so it must already be CP932; a text without "%s" ignores it.
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, arg);
    return text;
}

}  // namespace kavo
