// Identifier and caption arrays of the vocabulary, expanded from the rows of vocabulary_rows.h.
#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "platform/text_encoding.h"
#include "script/vocabulary.h"

// Each of these macros picks one column of a row and ends in a comma, so a rows macro given one of
// them expands to an array initializer with one element per row. Row order therefore fixes the
// codes: the third row is element 2 in each array built from those rows. The identifier is turned
// into text by its spelling, the other columns are pasted as they stand, and the variadic tail
// swallows the columns not wanted.
#define KAVO_VOCAB_NAME(id, ...) #id,
#define KAVO_VOCAB_CAPTION(id, caption, ...) caption,
#define KAVO_VOCAB_SECOND(first, second, ...) second,
#define KAVO_VOCAB_THIRD(first, second, third, ...) third,
#define KAVO_VOCAB_ONLY_CAPTION(caption, ...) caption,

namespace kavo {
namespace {

using std::string_view;

constexpr string_view kCommandNames[] = {KAVO_COMMAND_ROWS(KAVO_VOCAB_NAME)};
constexpr string_view kCommandCaptions[] = {KAVO_COMMAND_ROWS(KAVO_VOCAB_CAPTION)};
constexpr string_view kComponentKindNames[] = {KAVO_COMPONENT_KIND_ROWS(KAVO_VOCAB_NAME)};
constexpr string_view kComponentKindCaptions[] = {KAVO_COMPONENT_KIND_ROWS(KAVO_VOCAB_CAPTION)};
constexpr string_view kPropertyNames[] = {KAVO_PROPERTY_ROWS(KAVO_VOCAB_NAME)};
constexpr string_view kPropertyCaptions[] = {KAVO_PROPERTY_ROWS(KAVO_VOCAB_CAPTION)};
// The type is the third column of the rows that also give kPropertyNames, so one property id
// indexes both arrays.
constexpr ValueType kPropertyValueTypes[] = {KAVO_PROPERTY_ROWS(KAVO_VOCAB_THIRD)};
constexpr string_view kWipeNames[] = {KAVO_WIPE_ROWS(KAVO_VOCAB_NAME)};
constexpr string_view kWipeCaptions[] = {KAVO_WIPE_ROWS(KAVO_VOCAB_CAPTION)};
constexpr string_view kOperatorNames[] = {KAVO_OPERATOR_ROWS(KAVO_VOCAB_NAME)};
// Taken from the second column as written, not from the spelling of the first, so renaming a row's
// identifier alone leaves this table unchanged.
constexpr string_view kSystemVariableNames[] = {KAVO_SYSTEM_VARIABLE_ROWS(KAVO_VOCAB_SECOND)};
constexpr string_view kSysFuncNames[] = {KAVO_SYSTEM_FUNCTION_ROWS(KAVO_VOCAB_NAME)};
// Folds two columns into one braced element: a row with 1 and 3 becomes {1, 3}, at the same index
// as its name in kSysFuncNames.
#define KAVO_SYSFUNC_ARITY(id, fewest, most, type) {fewest, most},
constexpr SysFuncArity kSysFuncArities[] = {KAVO_SYSTEM_FUNCTION_ROWS(KAVO_SYSFUNC_ARITY)};
#define KAVO_SYSFUNC_TYPE(id, fewest, most, type) type,
constexpr ValueType kSysFuncResultTypes[] = {KAVO_SYSTEM_FUNCTION_ROWS(KAVO_SYSFUNC_TYPE)};
constexpr string_view kValueTypeNames[] = {KAVO_VALUE_TYPE_ROWS(KAVO_VOCAB_NAME)};
constexpr string_view kValueTypeCaptions[] = {KAVO_VALUE_TYPE_ROWS(KAVO_VOCAB_CAPTION)};

constexpr string_view kFontStyleNames[] = {KAVO_FONT_STYLE_ROWS(KAVO_VOCAB_NAME)};
constexpr string_view kFontStyleCaptions[] = {KAVO_FONT_STYLE_ROWS(KAVO_VOCAB_CAPTION)};
constexpr string_view kFlipPlacementNames[] = {KAVO_FLIP_PLACEMENT_ROWS(KAVO_VOCAB_NAME)};
constexpr string_view kFlipPlacementCaptions[] = {KAVO_FLIP_PLACEMENT_ROWS(KAVO_VOCAB_CAPTION)};
constexpr string_view kHorizontalAlignNames[] = {KAVO_HORIZONTAL_ALIGN_ROWS(KAVO_VOCAB_NAME)};
constexpr string_view kHorizontalAlignCaptions[] = {KAVO_HORIZONTAL_ALIGN_ROWS(KAVO_VOCAB_CAPTION)};
constexpr string_view kVerticalAlignNames[] = {KAVO_VERTICAL_ALIGN_ROWS(KAVO_VOCAB_NAME)};
constexpr string_view kVerticalAlignCaptions[] = {KAVO_VERTICAL_ALIGN_ROWS(KAVO_VOCAB_CAPTION)};
constexpr string_view kPlayStateNames[] = {KAVO_PLAY_STATE_ROWS(KAVO_VOCAB_NAME)};
constexpr string_view kParticleMotionNames[] = {KAVO_PARTICLE_MOTION_ROWS(KAVO_VOCAB_NAME)};
constexpr string_view kParticleMotionCaptions[] = {KAVO_PARTICLE_MOTION_ROWS(KAVO_VOCAB_CAPTION)};
constexpr string_view kMouseIgnoreNames[] = {KAVO_MOUSE_IGNORE_ROWS(KAVO_VOCAB_NAME)};
constexpr string_view kMouseIgnoreCaptions[] = {KAVO_MOUSE_IGNORE_ROWS(KAVO_VOCAB_CAPTION)};
constexpr string_view kOrientationNames[] = {KAVO_ORIENTATION_ROWS(KAVO_VOCAB_NAME)};
constexpr string_view kOrientationCaptions[] = {KAVO_ORIENTATION_ROWS(KAVO_VOCAB_CAPTION)};
constexpr string_view kMotionTypeNames[] = {KAVO_MOTION_TYPE_ROWS(KAVO_VOCAB_NAME)};
constexpr string_view kMotionTypeCaptions[] = {KAVO_MOTION_TYPE_ROWS(KAVO_VOCAB_CAPTION)};
constexpr string_view kProjectMessageNames[] = {KAVO_PROJECT_MESSAGE_ROWS(KAVO_VOCAB_NAME)};
constexpr string_view kProjectMessageCaptions[] = {KAVO_PROJECT_MESSAGE_ROWS(KAVO_VOCAB_CAPTION)};
// Rows of this kind carry no identifier; their caption is the first column, hence the separate
// macro.
constexpr string_view kVariableScopeCaptions[] = {KAVO_VARIABLE_SCOPE_ROWS(KAVO_VOCAB_ONLY_CAPTION)};
constexpr string_view kWallpaperCaptions[] = {KAVO_WALLPAPER_PLACEMENT_ROWS(KAVO_VOCAB_ONLY_CAPTION)};
constexpr string_view kShortKindCaptions[] = {KAVO_COMPONENT_KIND_CAPTION_ROWS(KAVO_VOCAB_ONLY_CAPTION)};
constexpr string_view kKeyCaptions[] = {KAVO_KEY_CAPTION_ROWS(KAVO_VOCAB_ONLY_CAPTION)};
constexpr string_view kVkmKeyNames[] = {KAVO_VKM_KEY_ROWS(KAVO_VOCAB_NAME)};

// Tables without identifiers or without captions leave that span empty.
struct TableRows {
    // Read only by the compile-time order check; lookups go by position in kTables.
    VocabularyTable table;
    // Both spans view the constant arrays above, so a row owns nothing and stays valid as long as
    // the program runs.
    std::span<const string_view> identifiers;
    std::span<const string_view> captions;
};

using VT = VocabularyTable;
// Indexed directly by the enum value, so a new VocabularyTable entry needs its row at the same
// position here.
constexpr std::array<TableRows, kVocabularyTableCount> kTables = {{
    {VT::Commands, kCommandNames, kCommandCaptions},
    {VT::ComponentKinds, kComponentKindNames, kComponentKindCaptions},
    {VT::PropertyIds, kPropertyNames, kPropertyCaptions},
    {VT::WipeTypes, kWipeNames, kWipeCaptions},
    {VT::Operators, kOperatorNames, {}},
    {VT::SystemVariables, kSystemVariableNames, {}},
    {VT::SystemFunctions, kSysFuncNames, {}},
    {VT::ValueTypes, kValueTypeNames, kValueTypeCaptions},
    {VT::FontStyles, kFontStyleNames, kFontStyleCaptions},
    {VT::FlipPlacements, kFlipPlacementNames, kFlipPlacementCaptions},
    {VT::HorizontalAligns, kHorizontalAlignNames, kHorizontalAlignCaptions},
    {VT::VerticalAligns, kVerticalAlignNames, kVerticalAlignCaptions},
    {VT::PlayStates, kPlayStateNames, {}},
    {VT::ParticleMotions, kParticleMotionNames, kParticleMotionCaptions},
    {VT::MouseIgnores, kMouseIgnoreNames, kMouseIgnoreCaptions},
    {VT::Orientations, kOrientationNames, kOrientationCaptions},
    {VT::MotionTypes, kMotionTypeNames, kMotionTypeCaptions},
    {VT::ProjectMessages, kProjectMessageNames, kProjectMessageCaptions},
    {VT::VariableScopes, {}, kVariableScopeCaptions},
    {VT::WallpaperPlacements, {}, kWallpaperCaptions},
    {VT::ComponentKindCaptions, {}, kShortKindCaptions},
    {VT::KeyCaptions, {}, kKeyCaptions},
    {VT::VkmKeys, kVkmKeyNames, {}},
}};

// Runs at compile time, so a misplaced row or a caption list of the wrong length stops the build
// instead of giving wrong texts at run time.
constexpr bool TablesInEnumOrder() {
    for (size_t i = 0; i < kTables.size(); ++i) {
        // Also catches a missing row: the array's unfilled tail is zero-initialized, so its table
        // value is 0, which cannot match a later index.
        if (static_cast<size_t>(kTables[i].table) != i) return false;
        const auto& t = kTables[i];
        // Lengths are compared only when both lists exist, since a table may have just one of
        // them.
        if (!t.identifiers.empty() && !t.captions.empty() && t.identifiers.size() != t.captions.size()) {
            return false;
        }
    }
    return true;
}
static_assert(TablesInEnumOrder(), "kTables must follow VocabularyTable, one caption per identifier");

// Gives null for a value outside the enum's range; the callers turn that into 0 or an empty text.
// A negative value would become a huge size_t and fail the same test.
const TableRows* RowsOf(VocabularyTable table) {
    auto i = static_cast<size_t>(table);
    return i < kTables.size() ? &kTables[i] : nullptr;
}

// All captions are converted together on the first request and kept for the life of the process.
const std::vector<std::string>& Cp932Captions(size_t table) {
    // A function-local static is initialized once, even if several threads arrive together, and is
    // not changed afterwards, so references to its strings stay valid for callers to keep.
    static const std::array<std::vector<std::string>, kVocabularyTableCount> converted = [] {
        std::array<std::vector<std::string>, kVocabularyTableCount> result;
        for (size_t t = 0; t < kTables.size(); ++t) {
            result[t].reserve(kTables[t].captions.size());
            for (string_view caption : kTables[t].captions) {
                // One push per caption in row order keeps the converted list the same length as
                // the source span, which lets VocabularyCaption check a code against the span and
                // then index this list.
                result[t].push_back(platform::Utf8ToCp932(caption));
            }
        }
        return result;
    }();
    return converted[table];
}

}  // namespace

int VocabularyCount(VocabularyTable table) {
    const TableRows* rows = RowsOf(table);
    if (rows == nullptr) return 0;
    // The larger size is taken because one list may be empty: Operators counts its identifiers,
    // VariableScopes its captions.
    return static_cast<int>(std::max(rows->identifiers.size(), rows->captions.size()));
}

string_view VocabularyIdentifier(VocabularyTable table, int code) {
    const TableRows* rows = RowsOf(table);
    // The sign is tested before the cast, as -1 would otherwise turn into a huge index. A table
    // without identifiers has size 0, so each code gets an empty view.
    if (rows == nullptr || code < 0 || static_cast<size_t>(code) >= rows->identifiers.size()) return {};
    return rows->identifiers[code];
}

const std::string& VocabularyCaption(VocabularyTable table, int code) {
    // The result is a reference, so the empty answer needs a string that outlives the call.
    static const std::string kNone;
    const TableRows* rows = RowsOf(table);
    if (rows == nullptr || code < 0 || static_cast<size_t>(code) >= rows->captions.size()) return kNone;
    // Reached only with a valid table and code, so a failed lookup does not set off the conversion
    // of all tables.
    return Cp932Captions(static_cast<size_t>(table))[code];
}

// The bound is kPropertyCount, not the array's own size, so the constant must match the number of
// property rows.
ValueType PropertyValueType(int id) {
    if (id < 0 || id >= kPropertyCount) return PT_NONE;
    return kPropertyValueTypes[id];
}

SysFuncArity SysFuncArguments(int index) {
    // An unknown index gets fewest 0 and most -1, a range that no argument count lies in.
    if (index < 0 || index >= kSysFuncCount) return {0, -1};
    return kSysFuncArities[index];
}

ValueType SysFuncResultType(int index) {
    if (index < 0 || index >= kSysFuncCount) return PT_NONE;
    return kSysFuncResultTypes[index];
}

// Searches in row order and compares exactly, case included. The index found is the one
// SysFuncArguments and SysFuncResultType take; on a miss, index keeps the caller's value.
bool IndexOfSysFunc(string_view name, int& index) {
    for (int i = 0; i < kSysFuncCount; ++i) {
        if (kSysFuncNames[i] == name) {
            index = i;
            return true;
        }
    }
    return false;
}

}  // namespace kavo
