#pragma once
// The vocabulary shared with the authoring tool. Compiled pages, compiled expressions and the project
// file store only numeric codes; these tables give each code its identifier and, where it has one, its
// caption. Every table is indexed by code from 0 and never changes.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/vocabulary_rows.h"

// Expansions of the rows; the leading columns are the identifier (or enumerator) and the caption.
#define KAVO_VOCAB_ENUMERATOR(id, ...) id,
#define KAVO_VOCAB_PLUS_ONE(...) +1

namespace kavo {

enum OperatorCode : uint8_t { KAVO_OPERATOR_ROWS(KAVO_VOCAB_ENUMERATOR) };
inline constexpr int kOperatorCount = 0 KAVO_OPERATOR_ROWS(KAVO_VOCAB_PLUS_ONE);

enum ValueType : uint8_t { KAVO_VALUE_TYPE_ROWS(KAVO_VOCAB_ENUMERATOR) };
inline constexpr int kValueTypeCount = 0 KAVO_VALUE_TYPE_ROWS(KAVO_VOCAB_PLUS_ONE);

// Index of a system variable in the variable store; the names ("@Result" ...) are not identifiers.
enum SystemVariable : uint8_t { KAVO_SYSTEM_VARIABLE_ROWS(KAVO_VOCAB_ENUMERATOR) };
inline constexpr int kSystemVariableCount = 0 KAVO_SYSTEM_VARIABLE_ROWS(KAVO_VOCAB_PLUS_ONE);

// Scoped: several function names are also command names.
enum class SysFunc : uint8_t { KAVO_SYSTEM_FUNCTION_ROWS(KAVO_VOCAB_ENUMERATOR) };
inline constexpr int kSysFuncCount = 0 KAVO_SYSTEM_FUNCTION_ROWS(KAVO_VOCAB_PLUS_ONE);

// Every table, for the uniform access below.
enum class VocabularyTable : uint8_t {
    Operators,
    ValueTypes,
    SystemVariables,
    SystemFunctions,
};
inline constexpr int kVocabularyTableCount = 4;

// Number of rows (codes 0 .. count - 1).
int VocabularyCount(VocabularyTable table);
// The identifier of a code; empty for a code without a row or a table without identifiers.
std::string_view VocabularyIdentifier(VocabularyTable table, int code);
// The caption of a code in CP932, converted once on first use; empty where there is none.
const std::string& VocabularyCaption(VocabularyTable table, int code);

// Names of codes read from compiled data; a code without a row gives the empty name.
inline std::string_view OperatorName(int code) {
    return VocabularyIdentifier(VocabularyTable::Operators, code);
}
inline std::string_view SystemVariableName(int index) {
    return VocabularyIdentifier(VocabularyTable::SystemVariables, index);
}
inline std::string_view SysFuncName(int index) {
    return VocabularyIdentifier(VocabularyTable::SystemFunctions, index);
}

// Exact, case-sensitive search of the system-function names; the first equal name wins.
bool IndexOfSysFunc(std::string_view name, int& index);

}  // namespace kavo
