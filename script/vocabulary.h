#pragma once
// The vocabulary shared with the authoring tool. Compiled pages, compiled expressions and the project
// file store only numeric codes; these tables give each code its identifier and, where it has one, its
// caption. Every table is indexed by code from 0 and never changes.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "script/vocabulary_rows.h"

// Expansions of the rows; the leading column is the identifier (or enumerator).
#define KAVO_VOCAB_ENUMERATOR(id, ...) id,
#define KAVO_VOCAB_PLUS_ONE(...) +1

namespace kavo {

// Scoped: several command names are also system-function names.
enum class CommandCode : uint8_t { KAVO_COMMAND_ROWS(KAVO_VOCAB_ENUMERATOR) };
inline constexpr int kCommandCount = 0 KAVO_COMMAND_ROWS(KAVO_VOCAB_PLUS_ONE);

enum ComponentKind : uint8_t { KAVO_COMPONENT_KIND_ROWS(KAVO_VOCAB_ENUMERATOR) };
inline constexpr int kComponentKindCount = 0 KAVO_COMPONENT_KIND_ROWS(KAVO_VOCAB_PLUS_ONE);

enum PropertyId : uint8_t { KAVO_PROPERTY_ROWS(KAVO_VOCAB_ENUMERATOR) };
inline constexpr int kPropertyCount = 0 KAVO_PROPERTY_ROWS(KAVO_VOCAB_PLUS_ONE);

enum WipeType : uint8_t { KAVO_WIPE_ROWS(KAVO_VOCAB_ENUMERATOR) };
inline constexpr int kWipeTypeCount = 0 KAVO_WIPE_ROWS(KAVO_VOCAB_PLUS_ONE);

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

// The small enumerations: the values that the named properties and commands take.
enum FontStyle : uint8_t { KAVO_FONT_STYLE_ROWS(KAVO_VOCAB_ENUMERATOR) };
inline constexpr int kFontStyleCount = 0 KAVO_FONT_STYLE_ROWS(KAVO_VOCAB_PLUS_ONE);
enum FlipPlacement : uint8_t { KAVO_FLIP_PLACEMENT_ROWS(KAVO_VOCAB_ENUMERATOR) };
enum HorizontalAlign : uint8_t { KAVO_HORIZONTAL_ALIGN_ROWS(KAVO_VOCAB_ENUMERATOR) };
enum VerticalAlign : uint8_t { KAVO_VERTICAL_ALIGN_ROWS(KAVO_VOCAB_ENUMERATOR) };
enum PlayState : uint8_t { KAVO_PLAY_STATE_ROWS(KAVO_VOCAB_ENUMERATOR) };
enum ParticleMotion : uint8_t { KAVO_PARTICLE_MOTION_ROWS(KAVO_VOCAB_ENUMERATOR) };
enum MouseIgnore : uint8_t { KAVO_MOUSE_IGNORE_ROWS(KAVO_VOCAB_ENUMERATOR) };
enum Orientation : uint8_t { KAVO_ORIENTATION_ROWS(KAVO_VOCAB_ENUMERATOR) };
enum MotionType : uint8_t { KAVO_MOTION_TYPE_ROWS(KAVO_VOCAB_ENUMERATOR) };
// Scoped: EXIT is too common a word to stand alone in the namespace.
enum class ProjectMessage : uint8_t { KAVO_PROJECT_MESSAGE_ROWS(KAVO_VOCAB_ENUMERATOR) };
enum VkmKey : uint8_t { KAVO_VKM_KEY_ROWS(KAVO_VOCAB_ENUMERATOR) };

// Every table, for the uniform access below. Caption-only tables have no identifiers, and the
// operators, system variables, system functions, play states and key identifiers have no captions.
enum class VocabularyTable : uint8_t {
    Commands,
    ComponentKinds,
    PropertyIds,
    WipeTypes,
    Operators,
    SystemVariables,
    SystemFunctions,
    ValueTypes,
    FontStyles,
    FlipPlacements,
    HorizontalAligns,
    VerticalAligns,
    PlayStates,
    ParticleMotions,
    MouseIgnores,
    Orientations,
    MotionTypes,
    ProjectMessages,
    VariableScopes,
    WallpaperPlacements,
    ComponentKindCaptions,
    KeyCaptions,
    VkmKeys,
};
inline constexpr int kVocabularyTableCount = 23;

// Number of rows (codes 0 .. count - 1); 0 for a value that names no table.
int VocabularyCount(VocabularyTable table);
// The identifier of a code; empty for a code without a row or a table without identifiers.
std::string_view VocabularyIdentifier(VocabularyTable table, int code);
// The caption of a code in CP932, converted once on first use; empty where there is none.
const std::string& VocabularyCaption(VocabularyTable table, int code);

// Names of codes read from compiled data; a code without a row gives the empty name.
inline std::string_view PropertyName(int id) {
    return VocabularyIdentifier(VocabularyTable::PropertyIds, id);
}
inline std::string_view OperatorName(int code) {
    return VocabularyIdentifier(VocabularyTable::Operators, code);
}
inline std::string_view SystemVariableName(int index) {
    return VocabularyIdentifier(VocabularyTable::SystemVariables, index);
}
inline std::string_view SysFuncName(int index) {
    return VocabularyIdentifier(VocabularyTable::SystemFunctions, index);
}

// The value type of a property read; PT_NONE for an id without a row.
ValueType PropertyValueType(int id);

// How many arguments a system function takes: at least fewest, at most most (-1: no limit).
struct SysFuncArity {
    int8_t fewest = 0;
    int8_t most = -1;
};
// A function index without a row takes any number and has no result type.
SysFuncArity SysFuncArguments(int index);
ValueType SysFuncResultType(int index);

// Exact, case-sensitive search of the system-function names; the first equal name wins.
bool IndexOfSysFunc(std::string_view name, int& index);

// The order in which a creating command applies the properties it carries: name, parent and source
// first, the zoom factors before the size and the size before the position, and the later ids placed
// beside the ids they belong with.
// clang-format off
inline constexpr std::array<PropertyId, kPropertyCount> kPropertyApplyOrder = {
    PR_NAME, PR_PARENT, PR_SOURCE, PR_ZOOMX, PR_ZOOMY, PR_POSZOOMED, PR_WIDTH, PR_HEIGHT, PR_LEFT,
    PR_TOP, PR_COLOR, PR_BARSIZE, PR_BORDERWIDTH, PR_BORDERCOLOR, PR_ALPHA, PR_PRIORITY, PR_OFFSETX,
    PR_OFFSETY, PR_PLUSX, PR_PLUSY, PR_FONTNAME, PR_FONTHEIGHT, PR_FONTSTYLE, PR_LINESPACE,
    PR_FONTCOLOR, PR_FONTLINKCOLOR, PR_FONTBORDERCOLOR, PR_FONTHOVERCOLOR, PR_FONTHOVERSTYLE,
    PR_HOVERCOLOR, PR_FONTHOVERBORDER, PR_FONTHOVERBORDERCOLOR, PR_FONTHOVERSHADOW,
    PR_FONTHOVERSHADOWCOLOR, PR_ANTIALIAS, PR_DELAY, PR_PAUSED, PR_VOLUME, PR_REPEAT, PR_REPEATPOS,
    PR_BALANCE, PR_ANGLE, PR_ONPLAYING, PR_ONNOTIFY, PR_ONMOUSEMOVE, PR_ONMOUSEOUT, PR_ONLBTNDOWN,
    PR_ONLBTNUP, PR_ONRBTNDOWN, PR_ONRBTNUP, PR_ONWHEELDOWN, PR_ONWHEELUP, PR_BRIGHTNESS, PR_ONPLAYEND,
    PR_INDEX, PR_COUNT, PR_ONLINK, PR_VISIBLE, PR_COLCOUNT, PR_ROWCOUNT, PR_TEXT, PR_MARGINX,
    PR_MARGINY, PR_HALIGN, PR_BORDERSOURCETL, PR_BORDERSOURCETC, PR_BORDERSOURCETR, PR_BORDERSOURCECL,
    PR_BORDERSOURCECC, PR_BORDERSOURCECR, PR_BORDERSOURCEBL, PR_BORDERSOURCEBC, PR_BORDERSOURCEBR,
    PR_BORDERHALIGNT, PR_BORDERHALIGNC, PR_BORDERHALIGNB, PR_BORDERVALIGNL, PR_BORDERVALIGNC,
    PR_BORDERVALIGNR, PR_SCROLLSOURCE, PR_CHECKSOURCE, PR_AUTOSCRAP, PR_ONSELECT, PR_RCLICKSCRAP,
    PR_ONOPENING, PR_ONOPENED, PR_ONCLOSING, PR_ONCLOSED, PR_CARETX, PR_CARETY, PR_CARETHEIGHT,
    PR_IGNOREMOUSE, PR_TEXTPAUSED, PR_TEXTDELAY, PR_HOVERSOURCE, PR_PRESSEDSOURCE, PR_GROUPINDEX,
    PR_ALLOWALLUP, PR_SELECTED, PR_CAPTUREMASK, PR_POWER, PR_ORIGWIDTH, PR_ORIGHEIGHT, PR_APPEARX,
    PR_APPEARY, PR_PARTMOTION, PR_PARAM1, PR_PARAM2, PR_TOPINDEX, PR_READONLY, PR_CURSOR,
    PR_ONPLAYSTART, PR_PARAM3, PR_ONMOUSEIN, PR_ONMAPIN, PR_ONMAPOUT, PR_MAPSOURCE, PR_AMP, PR_WAVELEN,
    PR_SCROLLX, PR_SCROLLY, PR_FLIPH, PR_FLIPV, PR_ONIDLE, PR_DISTANCEX, PR_DISTANCEY, PR_CLIPLEFT,
    PR_CLIPTOP, PR_CLIPWIDTH, PR_CLIPHEIGHT, PR_DURATION, PR_THUMBSOURCE, PR_BUTTONSOURCE, PR_MIN,
    PR_MAX, PR_VALUE, PR_ORIENTATION, PR_SMALLCHANGE, PR_LARGECHANGE, PR_MAPTEXT, PR_GLYPHWIDTH,
    PR_GLYPHHEIGHT, PR_CLICKEDSOURCE, PR_ANIPAUSED, PR_ONHOLD, PR_ONRELEASE, PR_REVERSE, PR_PLAYING,
    PR_REWINDONLOAD, PR_COMPOTYPE, PR_FONTSHADOWCOLOR, PR_FONTBORDER, PR_FONTSHADOW, PR_ONKEYDOWN,
    PR_ONKEYUP, PR_ONKEYREPEAT, PR_HANDLEKEY, PR_ONFOCUSIN, PR_ONFOCUSOUT, PR_OVERLAY, PR_TAG,
    PR_CAPTURELINK, PR_MUTEONLOAD
};
// clang-format on

// A set of font styles; style i is bit i. A value outside the styles is never in the set.
class FontStyleSet {
public:
    constexpr FontStyleSet() = default;
    constexpr FontStyleSet(std::initializer_list<FontStyle> styles) {
        for (FontStyle s : styles)
            Include(s);
    }
    constexpr bool Contains(FontStyle style) const { return style < kFontStyleCount && (bits_ >> style) & 1; }
    constexpr void Include(FontStyle style) {
        if (style < kFontStyleCount) bits_ |= static_cast<uint8_t>(1u << style);
    }
    constexpr void Exclude(FontStyle style) {
        if (style < kFontStyleCount) bits_ &= static_cast<uint8_t>(~(1u << style));
    }
    constexpr bool Empty() const { return bits_ == 0; }
    friend constexpr bool operator==(FontStyleSet, FontStyleSet) = default;

private:
    friend constexpr int32_t FontStyleToInt(FontStyleSet styles);
    friend constexpr FontStyleSet IntToFontStyle(int32_t value);
    uint8_t bits_ = 0;
};

// Bit i of the result is set when style i is in the set.
constexpr int32_t FontStyleToInt(FontStyleSet styles) {
    return styles.bits_;
}

// Style i is in the set when bit i of the value is set, i = 0..3; higher bits are ignored.
constexpr FontStyleSet IntToFontStyle(int32_t value) {
    FontStyleSet styles;
    styles.bits_ = static_cast<uint8_t>(value & ((1 << kFontStyleCount) - 1));
    return styles;
}

}  // namespace kavo
