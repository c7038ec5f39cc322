// Identifier and caption arrays of the vocabulary, expanded from the rows of vocabulary_rows.h.
#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "engine/vocabulary.h"
#include "platform/text_encoding.h"

// The variadic tail swallows any further columns, and # turns the identifier into its own text, so
// X(PT_INT, ...) yields "PT_INT".
#define KAVO_VOCAB_NAME(id, ...) #id,
#define KAVO_VOCAB_CAPTION(id, caption, ...) caption,
#define KAVO_VOCAB_SECOND(id, second, ...) second,

namespace kavo {
namespace {

constexpr std::string_view kOperatorNames[] = {KAVO_OPERATOR_ROWS(KAVO_VOCAB_NAME)};

constexpr std::string_view kValueTypeNames[] = {KAVO_VALUE_TYPE_ROWS(KAVO_VOCAB_NAME)};
constexpr std::string_view kValueTypeCaptions[] = {KAVO_VALUE_TYPE_ROWS(KAVO_VOCAB_CAPTION)};

// Takes the second column, so the first entry reads "@Result" and not "SV_Result".
constexpr std::string_view kSystemVariableNames[] = {KAVO_SYSTEM_VARIABLE_ROWS(KAVO_VOCAB_SECOND)};

constexpr std::string_view kSysFuncNames[] = {KAVO_SYSTEM_FUNCTION_ROWS(KAVO_VOCAB_NAME)};

// Tables without identifiers or without captions leave that span empty.
struct TableRows {
    std::span<const std::string_view> identifiers;
    std::span<const std::string_view> captions;
};

// The entries must stand in the order of the VocabularyTable values, because RowsOf uses the value
// itself as the index.
constexpr std::array<TableRows, kVocabularyTableCount> kTables = {{
    {kOperatorNames, {}},
    {kValueTypeNames, kValueTypeCaptions},
    {kSystemVariableNames, {}},
    {kSysFuncNames, {}},
}};

// A negative table value becomes a huge size_t in the cast, so the one upper bound check rejects
// it as well.
const TableRows* RowsOf(VocabularyTable table) {
    auto i = static_cast<size_t>(table);
    return i < kTables.size() ? &kTables[i] : nullptr;
}

// The first call converts the captions of all tables, and later calls only index the result. The
// static keeps the returned references valid until program exit. The index is not checked here, so
// the caller must have validated the table.
const std::vector<std::string>& Cp932Captions(size_t table) {
    static const std::array<std::vector<std::string>, kVocabularyTableCount> converted = [] {
        std::array<std::vector<std::string>, kVocabularyTableCount> result;
        for (size_t t = 0; t < kTables.size(); ++t) {
            for (std::string_view caption : kTables[t].captions) {
                result[t].push_back(platform::Utf8ToCp932(caption));
            }
        }
        return result;
    }();
    return converted[table];
}

}  // namespace

// Either span may be empty, so the longer one gives the count: the operators have 21 identifiers
// and no captions, which gives 21.
int VocabularyCount(VocabularyTable table) {
    const TableRows* rows = RowsOf(table);
    if (rows == nullptr) return 0;
    return static_cast<int>(std::max(rows->identifiers.size(), rows->captions.size()));
}

std::string_view VocabularyIdentifier(VocabularyTable table, int code) {
    const TableRows* rows = RowsOf(table);
    if (rows == nullptr || code < 0 || static_cast<size_t>(code) >= rows->identifiers.size()) return {};
    return rows->identifiers[code];
}

// Hands out a reference, hence the static empty string for a bad table or code.
const std::string& VocabularyCaption(VocabularyTable table, int code) {
    static const std::string kNone;
    const TableRows* rows = RowsOf(table);
    if (rows == nullptr || code < 0 || static_cast<size_t>(code) >= rows->captions.size()) return kNone;
    return Cp932Captions(static_cast<size_t>(table))[code];
}

// Exact, case-sensitive linear search; index keeps its old value when nothing matches.
bool IndexOfSysFunc(std::string_view name, int& index) {
    for (int i = 0; i < kSysFuncCount; ++i) {
        if (kSysFuncNames[i] == name) {
            index = i;
            return true;
        }
    }
    return false;
}

}  // namespace kavo
