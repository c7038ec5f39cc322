// Expression text compiled, loaded and run against a small store of system variables and a small scene
// with the text, number, array and scene functions (Calc among them): it compiles or is refused, runs
// without crashing or hanging, leaves no temporary behind and builds no text beyond the length limit.
// Component names, property ids, item indexes and key codes come from the input. Bytes below 0x80 pick pieces of the
// language, so that even random input reads as expressions; higher bytes go in as they are (Shift-JIS
// lead and trail bytes among them).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "components/base_panel.h"
#include "components/history_formats.h"
#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "engine/sys_func_man.h"
#include "engine/system_variables.h"
#include "files/error.h"
#include "script/expression_compiler.h"
#include "script/param_store.h"
#include "script/parser.h"

namespace {

constexpr std::string_view kPieces[] = {
    "a",
    "s",
    "x",
    "f",
    "r",
    "0",
    "1",
    "2",
    "-1",
    "3.5",
    "$1F",
    "TRUE",
    "\"",
    "\\",
    "(",
    ")",
    "[",
    "]",
    ",",
    " ",
    "+",
    "-",
    "*",
    "/",
    "%",
    "|",
    "&",
    "^",
    "=",
    "==",
    "<",
    ">",
    "<>",
    "<<",
    ">>",
    "++",
    "\"ab\"",
    "\"s\"",
    "a[1]",
    "a[0, 1]",
    "Calc(",
    "Length(",
    "Copy(",
    "StringOfChar(",
    "StringReplace(",
    "Insert(",
    "IntToStr(",
    "IntToHex(",
    "SetArray(",
    "AddArray(",
    "InsertArray(",
    "DeleteArray(",
    "CopyArray(",
    "CopyMem(",
    "FillMem(",
    "ArrayToString(",
    "StringToArray(",
    "SortStr(",
    "AssignTemp(",
    "Random(",
    "EncodeDate(",
    "GetWeek(",
    "Hypot(",
    "Tan(",
    "JCopy(",
    "JInsert(",
    "HanToZen(",
    "GetArraySize(",
    "VarExists(",
    "Pos(",
    "s = \"Calc(s) ++ Calc(s)\"",
    "x = Calc(s)",
    "s = s ++ s",
    "StringOfChar(s, 99999)",
    "@Result",
    "@Temp",
    "@Temp[1]",
    "AssignTemp(\"a\")",
    "AssignTemp(\"@temp\")",
    "@MouseX",
    "@LClick",
    "@KeyPush[",
    "@KeyClick[",
    "@KeyRepeat[",
    "@ParamStr[",
    "@TextDelay",
    "@Cursor",
    "@SelIndex",
    "@ActiveCompo",
    "@HistoryMaxCount",
    "@DisplayModeIndex",
    "@MidiPorts",
    "@Sender",
    "@Pi",
    "@CGDither",
    "@SoundON",
    "\"b\"",
    "\"m\"",
    "\"list\"",
    "\"\x01" "BASE1\"",
    "256",
    "163",
    "-2147483647",
    "GetProp(",
    "SetProp(",
    "Exists(",
    "GetCheck(",
    "SetCheck(",
    "GetEnabled(",
    "SetVisible(",
    "SetSelected(",
    "GetGroupIndex(",
    "ListCompo(",
    "ToScreenX(",
    "ToClientY(",
    "IndexOfMenu(",
    "InPrimary(",
    "GetDisplayMode(",
    "GetHistoryCount(",
    "SetHistoryMaxCount(",
};
constexpr size_t kPieceCount = sizeof kPieces / sizeof kPieces[0];

std::string TextOf(const uint8_t* data, size_t size) {
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] < 0x80) {
            text += kPieces[data[i] % kPieceCount];
        } else {
            text += static_cast<char>(data[i]);
        }
    }
    return text;
}

void CheckLimits(const kavo::TParamCollection& store) {
    for (int i = kavo::kSystemVariableCount; i < store.Count(); ++i) {
        const kavo::TParamCollectionItem& item = store.GetVariable(i);
        if (item.GetValueType() != kavo::PT_STR) continue;
        for (int32_t k = 0; k < item.GetCount(); ++k)
            if (static_cast<int64_t>(item.GetStrAt(k).size()) > kavo::kMaxTextLength) std::abort();
    }
}

// The scene of every input: a box, a caption with two lines, a menu of three items and the default
// history format, made again for each input.
void MakeScene() {
    static kavo::TBasePanel panel;
    if (kavo::Bases == nullptr) panel.CreateGlobals();
    kavo::Bases->Reset();
    kavo::Bases->SetWidth(64);
    kavo::Bases->SetHeight(48);
    kavo::HistoryFormatMan->Clear();
    struct Part {
        uint8_t kind;
        const char* name;
        const char* text;
    };
    for (const Part& part : {Part{kavo::LT_BOX, "b", ""}, Part{kavo::LT_LABEL, "m", "Yes\r\nNo"},
                             Part{kavo::LT_MENU, "list", "a\r\nb\r\nc"}}) {
        kavo::TKavoObject* object = kavo::Bases->CreateComponent(part.kind);
        object->SetName(part.name);
        object->SetParent(kavo::Bases->ActiveBase());
        object->SetText(part.text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    MakeScene();
    kavo::TParamCollection store(kavo::MakeSystemValue);
    auto add = [&store](const char* name, uint8_t type) -> kavo::TParamCollectionItem& {
        return kavo::AddNamedVariable(store, type, name);
    };
    const int32_t sizes[] = {2, 3};
    add("a", kavo::PT_INT).SetDims(sizes);
    add("s", kavo::PT_STR).SetAsStr("Calc(s)");
    add("x", kavo::PT_FLOAT).SetAsFloat(2.5L);
    add("f", kavo::PT_BOOL);
    add("r", kavo::PT_STR);
    const int count = store.Count();

    kavo::TSysFuncMan functions;
    kavo::TParamCollection* savedStore = kavo::ParamMan;
    kavo::TSysFuncExecutor* savedFunctions = kavo::SysFuncMan;
    kavo::ParamMan = &store;
    kavo::SysFuncMan = &functions;

    const std::string text = TextOf(data, size);
    kavo::TKavoParser parser;
    if (kavo::CompileExpression(text, parser)) {
        for (int run = 0; run < 2; ++run) {
            try {
                parser.Execute(store, &functions);
            } catch (const kavo::EKavoError&) {
                // the result copy of a value without type
            }
            if (store.Count() != count) std::abort();
            CheckLimits(store);
        }
    }
    kavo::RunExpressionString(text);
    if (store.Count() != count) std::abort();
    CheckLimits(store);

    kavo::ParamMan = savedStore;
    kavo::SysFuncMan = savedFunctions;
    return 0;
}
