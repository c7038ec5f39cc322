/*
 * Builds the object behind each system variable index. Most indices become a TStateVariable, which
 * holds one function that reads the player's state and, where the script may assign, a second that
 * writes it; lists and aliases have classes of their own. A script's access enters through
 * TSystemValue, which converts to the variable's own type and calls the Own accessor overridden
 * here, and that goes on to the store or to globals such as Bases, CurrentCallMan, Project and
 * ScreenManager. The objects keep no copy of what they read, and the global pointers are tested at
 * every access, so the variables can be built before a scene or project exists.
 */
#include "engine/system_variables.h"

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "components/history_formats.h"
#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "components/kavo_control.h"
#include "engine/call_manager.h"
#include "engine/midi_devices.h"
#include "engine/project.h"
#include "engine/system_value.h"
#include "graphics/screen_manager.h"
#include "platform/fonts.h"
#include "platform/timing.h"
#include "script/param_store.h"
#include "script/run_state.h"
#include "script/shell_state.h"

namespace kavo {
namespace {

// Looked up anew at every call, so no variable holds on to a screen that has since been replaced.
// The result can be null, and the callers below test it before use; many call this twice in one
// expression, once to test and once to read.
TKavoBase* ActiveScreen() { return Bases != nullptr ? Bases->ActiveBase() : nullptr; }

// The history stays owned by its format. The pointer is meant for use within one access and is not
// to be stored; it is null when there is no format manager or the search finds no format.
TKavoNewHistory* DefaultHistory() {
    TKavoHistoryFormat* format = HistoryFormatMan != nullptr ? HistoryFormatMan->FindFormat("") : nullptr;
    return format != nullptr ? &format->History() : nullptr;
}

// Asks the platform for the list at every read, so a script that needs the names often does better
// to keep the text in a variable of its own.
std::string FontList(bool fixedPitchOnly) {
    std::vector<std::string> names;
    platform::ListJapaneseFonts(platform::SystemFontCatalog(), names, true, false, fixedPitchOnly);
    std::string joined;
    // The break goes before every name but the first, so none trails: names A and B give "A\r\nB",
    // and an empty list gives "".
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) joined += "\r\n";
        joined += names[i];
    }
    return joined;
}

// Moves the keyboard focus to a control named by the script that can take it.
void FocusByName(std::string_view name) {
    // An empty name is no request to clear the focus: it leaves the focused control as it is.
    if (name.empty() || Bases == nullptr) return;
    TKavoControl* control = Bases->FindControl(name);
    // A refused control leaves the focus where it was and raises no error, so a script learns the
    // outcome only by reading SV_ActiveCompo back.
    if (control == nullptr || control->GetPaused() || !control->GetVisible() || !control->GetHandleKey()) return;
    Bases->SetFocusedControl(control);
}

// Ties a C++ type to the type code the script sees and to the parameter type of its setter.
// Whatever is not int32_t, bool or Extended falls through to PT_STR, so a further value type needs
// its own branch here or it would be announced as text.
template <typename T>
struct TSlot {
    using Set = T;
    static constexpr uint8_t kType = std::is_same_v<T, int32_t>  ? PT_INT
                                     : std::is_same_v<T, bool>   ? PT_BOOL
                                     : std::is_same_v<T, Extended> ? PT_FLOAT
                                                                   : PT_STR;
};
// Text is returned as an owned string but written as a view, matching SetOwnStr. The view is good
// only during the call, so a write function that keeps the text has to copy it.
template <>
struct TSlot<std::string> {
    using Set = std::string_view;
    static constexpr uint8_t kType = PT_STR;
};

// A variable of one value read from, and perhaps written to, the player's state.
template <typename T>
class TStateVariable final : public TSystemValue {
public:
    using TRead = T (*)(const TParamCollection& store);
    using TWrite = void (*)(TParamCollection& store, typename TSlot<T>::Set value);

    // The type code comes from T and is not a parameter, so the announced type and the one
    // accessor that reaches the state cannot disagree. The read function must not be null, since
    // it is called without a test; a null write function is allowed.
    TStateVariable(uint8_t index, TParamCollection& store, TRead read, TWrite write)
        : TSystemValue(index, store, TSlot<T>::kType), read_(read), write_(write) {}

protected:
    // For a given T just one of the four Own readers calls the read function; the others keep the
    // base's default. The test has to be if constexpr: with T = std::string an ordinary if would
    // still compile the return of a string as int32_t, and fail.
    int32_t OwnInt() const override {
        if constexpr (std::is_same_v<T, int32_t>) return read_(Store());
        return 0;
    }
    Extended OwnFloat() const override {
        if constexpr (std::is_same_v<T, Extended>) return read_(Store());
        return 0;
    }
    bool OwnBool() const override {
        if constexpr (std::is_same_v<T, bool>) return read_(Store());
        return false;
    }
    std::string OwnStr() const override {
        if constexpr (std::is_same_v<T, std::string>) return read_(Store());
        return {};
    }
    // As with the readers, only the setter matching T does anything. A null write function makes
    // the variable read only: the assignment is dropped without an error.
    void SetOwnInt(int32_t n) override {
        if constexpr (std::is_same_v<T, int32_t>)
            if (write_ != nullptr) write_(Store(), n);
    }
    void SetOwnFloat(Extended x) override {
        if constexpr (std::is_same_v<T, Extended>)
            if (write_ != nullptr) write_(Store(), x);
    }
    void SetOwnBool(bool b) override {
        if constexpr (std::is_same_v<T, bool>)
            if (write_ != nullptr) write_(Store(), b);
    }
    void SetOwnStr(std::string_view s) override {
        if constexpr (std::is_same_v<T, std::string>)
            if (write_ != nullptr) write_(Store(), s);
    }

private:
    // Plain function pointers, so the lambdas given to State must capture nothing; what they need
    // comes from the store argument or from globals.
    TRead read_;
    TWrite write_;
};

// T has to be written out at each call, because it cannot be deduced from the nested pointer
// types. That same explicit type lets a lambda convert to the function pointer. Leaving out the
// last argument makes a read-only variable.
template <typename T>
std::unique_ptr<TParamSystem> State(uint8_t index, TParamCollection& store,
                                    typename TStateVariable<T>::TRead read,
                                    typename TStateVariable<T>::TWrite write = nullptr) {
    return std::make_unique<TStateVariable<T>>(index, store, read, write);
}

// @KeyPush, @KeyClick, @KeyRepeat: false as a whole; element k is key k, then the two wheel flags. The
// index is taken unsigned, so a negative one is past the table.
class TKeyTable final : public TSystemValue {
public:
    using TQuery = bool (TKavoBaseList::*)(int code) const;

    TKeyTable(uint8_t index, TParamCollection& store, TQuery query)
        : TSystemValue(index, store, PT_BOOL), query_(query) {}

    // The count is fixed even when there is no scene; the elements then read false, so a script's
    // loop over the table runs the same way.
    int32_t GetCount() const override { return kKeyTableSize; }

protected:
    bool OwnBoolAt(int32_t i) const override {
        // Index -1 becomes 4294967295, which fails the key test and both wheel tests below and so
        // reads false without a separate check for negatives.
        const auto k = static_cast<uint32_t>(i);
        if (Bases == nullptr) return false;
        // Keys are answered by the list of screens and come before the lookup of the active
        // screen, so they can be read even when no screen is active.
        if (k < TKavoBaseList::kKeyCount) return (Bases->*query_)(static_cast<int>(k));
        // The wheel flags do not go through the query, so the three tables show the same two
        // values: element 256 for down and element 257 for up.
        const TKavoBase* screen = Bases->ActiveBase();
        if (screen == nullptr) return false;
        if (k == TKavoBaseList::kKeyCount) return screen->WheelDown;
        if (k == TKavoBaseList::kKeyCount + 1) return screen->WheelUp;
        return false;
    }

private:
    TQuery query_;
};

// @ParamStr: "" as a whole, element i the call's argument i.
class TArgumentList final : public TSystemValue {
public:
    TArgumentList(uint8_t index, TParamCollection& store) : TSystemValue(index, store, PT_STR) {}

    // Follows whichever call is running when the script asks, so the count can differ from one
    // access to the next.
    int32_t GetCount() const override { return CurrentCallMan != nullptr ? CurrentCallMan->GetArgCount() : 0; }

protected:
    std::string OwnStrAt(int32_t i) const override {
        return CurrentCallMan != nullptr ? CurrentCallMan->GetArg(i) : std::string();
    }
};

// @MidiPorts: the MIDI devices' names, the first as a whole.
class TMidiDeviceList final : public TSystemValue {
public:
    TMidiDeviceList(uint8_t index, TParamCollection& store) : TSystemValue(index, store, PT_STR) {}

    int32_t GetCount() const override { return MidiDevices != nullptr ? MidiDevices->GetDeviceCount() : 0; }

protected:
    // The base class goes the other way, taking each element from the whole. The override of
    // OwnStrAt below is therefore essential: without it the two functions would call each other
    // endlessly.
    std::string OwnStr() const override { return OwnStrAt(0); }
    std::string OwnStrAt(int32_t i) const override {
        return MidiDevices != nullptr ? MidiDevices->GetDeviceName(i) : std::string();
    }
};

// @Result: the return value of the running call.
class TResultAlias final : public TSystemAlias {
public:
    using TSystemAlias::TSystemAlias;

protected:
    // One alias object serves every call, because the running call is looked up at each operation.
    // A reference to this variable therefore means the result of the call running at the time of
    // use, not of the one in which the reference was made.
    TCustomParam* FindTarget() const override {
        return CurrentCallMan != nullptr ? CurrentCallMan->GetResultValue() : nullptr;
    }
};

// @Temp: the variable that AssignTemp named, never @Temp itself.
class TTempAlias final : public TSystemAlias {
public:
    using TSystemAlias::TSystemAlias;

protected:
    TCustomParam* FindTarget() const override {
        // The store keeps a name and not a pointer, so the variable is searched for each time and
        // one that has since gone gives no target instead of a stale address.
        const std::string& name = Store().TempVarName();
        if (name.empty()) return nullptr;
        TParamCollectionItem* item = Store().FindVariable(name);
        // Compares addresses, not names, so any name that leads to this very object is refused.
        // Longer loops through other references are stopped by the pass flag in TSystemAlias.
        if (item == nullptr || &item->Value() == this) return nullptr;
        return &item->Value();
    }
};

using TStore = TParamCollection;

}  // namespace

// The caller owns the result. The value goes on using the store it was given, so it must not
// outlive that store.
std::unique_ptr<TParamSystem> MakeSystemValue(uint8_t index, TParamCollection& store) {
    switch (index) {
        case SV_Result:
            return std::make_unique<TResultAlias>(index, store);
        case SV_LClick:
            // Writable, so a script can clear a click once it has dealt with it, or set one
            // itself.
            return State<bool>(
                index, store, [](const TStore&) { return ActiveScreen() != nullptr && ActiveScreen()->LeftClick; },
                [](TStore&, bool b) {
                    if (TKavoBase* screen = ActiveScreen()) screen->LeftClick = b;
                });
        case SV_RClick:
            return State<bool>(
                index, store, [](const TStore&) { return ActiveScreen() != nullptr && ActiveScreen()->RightClick; },
                [](TStore&, bool b) {
                    if (TKavoBase* screen = ActiveScreen()) screen->RightClick = b;
                });
        case SV_LPush:
            return State<bool>(index, store,
                               [](const TStore&) { return ActiveScreen() != nullptr && ActiveScreen()->IsLeftPushed(); });
        case SV_RPush:
            return State<bool>(
                index, store, [](const TStore&) { return ActiveScreen() != nullptr && ActiveScreen()->IsRightPushed(); });
        case SV_MouseX:
            return State<int32_t>(
                index, store, [](const TStore&) { return ActiveScreen() != nullptr ? ActiveScreen()->MouseX : 0; },
                [](TStore&, int32_t x) {
                    // The write goes to the hook and does not touch the screen's MouseX, so a read
                    // straight afterwards gives what the screen holds then, which need not be the
                    // number assigned. SV_MouseY works the same way.
                    if (SetCursorX != nullptr) SetCursorX(x);
                });
        case SV_MouseY:
            return State<int32_t>(
                index, store, [](const TStore&) { return ActiveScreen() != nullptr ? ActiveScreen()->MouseY : 0; },
                [](TStore&, int32_t y) {
                    if (SetCursorY != nullptr) SetCursorY(y);
                });
        case SV_TextDelay:
            // This value lives in the store itself, as do the cursor file and the selection's text
            // and index. They need no null test and can be read and set without a scene.
            return State<int32_t>(
                index, store, [](const TStore& s) { return s.TextDelay(); },
                [](TStore& s, int32_t delay) { s.SetTextDelay(delay); });
        case SV_HistoryCount:
            return State<int32_t>(index, store, [](const TStore&) {
                const TKavoNewHistory* history = DefaultHistory();
                return history != nullptr ? history->GetCount() : 0;
            });
        case SV_ParamCount:
            return State<int32_t>(
                index, store, [](const TStore&) { return CurrentCallMan != nullptr ? CurrentCallMan->GetArgCount() : 0; });
        case SV_ParamStr:
            return std::make_unique<TArgumentList>(index, store);
        case SV_Sender:
            return State<std::string>(index, store, [](const TStore&) {
                return CurrentCallMan != nullptr ? CurrentCallMan->GetSenderName() : std::string();
            });
        case SV_ScrWidth:
            return State<int32_t>(index, store, [](const TStore&) { return Project != nullptr ? Project->Width() : 0; });
        case SV_ScrHeight:
            return State<int32_t>(index, store, [](const TStore&) { return Project != nullptr ? Project->Height() : 0; });
        case SV_TickCount:
            return State<int32_t>(index, store, [](const TStore&) {
                // The clock is atomic, and relaxed order is enough because the number is used
                // alone and no other data is read on the strength of it.
                return static_cast<int32_t>(GlobalClock.load(std::memory_order_relaxed));
            });
        case SV_PCTickCount:
            // Script integers are signed and 32 bits wide, so a count above 2147483647 wraps:
            // 2147483648 reads as -2147483648.
            return State<int32_t>(index, store,
                                  [](const TStore&) { return static_cast<int32_t>(platform::TimeGetTime()); });
        case SV_UpdateCount:
            return State<int32_t>(index, store, [](const TStore&) { return UpdateCount; });
        case SV_Year:
            // Each part of the date and time is a separate read of the snapshot, so several parts
            // belong together only as long as the snapshot is not renewed between the reads.
            return State<int32_t>(index, store, [](const TStore&) { return GetClockDateTime().year; });
        case SV_Month:
            return State<int32_t>(index, store, [](const TStore&) { return GetClockDateTime().month; });
        case SV_Day:
            return State<int32_t>(index, store, [](const TStore&) { return GetClockDateTime().day; });
        case SV_Week:
            // Shifts a day counted from 0 to one counted from 1: 0 reads as 1 and 6 as 7.
            return State<int32_t>(index, store, [](const TStore&) { return GetClockDateTime().dayOfWeek + 1; });
        case SV_Hour:
            return State<int32_t>(index, store, [](const TStore&) { return GetClockDateTime().hour; });
        case SV_Min:
            return State<int32_t>(index, store, [](const TStore&) { return GetClockDateTime().minute; });
        case SV_Sec:
            return State<int32_t>(index, store, [](const TStore&) { return GetClockDateTime().second; });
        case SV_Fonts:
            return State<std::string>(index, store, [](const TStore&) { return FontList(false); });
        case SV_FixedFonts:
            return State<std::string>(index, store, [](const TStore&) { return FontList(true); });
        case SV_FullScr:
            return State<bool>(
                index, store, [](const TStore&) { return ScreenManager != nullptr && ScreenManager->IsFullScreen != 0; },
                [](TStore&, bool full) {
                    // As with the cursor position, the change is asked of a hook while the reading
                    // comes from the screen manager, so the manager's flag decides what the script
                    // sees next.
                    if (SetFullScreen != nullptr) SetFullScreen(full);
                });
        case SV_Cursor:
            return State<std::string>(
                index, store, [](const TStore& s) { return s.CursorFile(); },
                [](TStore& s, std::string_view file) { s.SetCursorFile(file); });
        case SV_SelStr:
            return State<std::string>(
                index, store, [](const TStore& s) { return s.SelStr(); },
                [](TStore& s, std::string_view text) { s.SetSelStr(text); });
        case SV_SelIndex:
            return State<int32_t>(
                index, store, [](const TStore& s) { return s.SelIndex(); },
                [](TStore& s, int32_t selected) { s.SetSelIndex(selected); });
        case SV_Pi:
            // The L suffix keeps the digits beyond double precision where Extended is wider;
            // without it the literal would be rounded to a double first.
            return State<Extended>(index, store, [](const TStore&) { return 3.14159265358979323846264338327950288L; });
        case SV_CGDither:
            return State<bool>(
                index, store, [](const TStore&) { return Bases != nullptr && Bases->GetCGDither(); },
                [](TStore&, bool dither) {
                    if (Bases != nullptr) Bases->SetCGDither(dither);
                });
        case SV_1Hour:
            // Lengths of time as fractions of a day: an hour is 1/24, about 0.041667, a minute
            // 1/1440 and a second 1/86400. Extended{1} forces floating-point division; the integer
            // 1 / 24 would be 0.
            return State<Extended>(index, store, [](const TStore&) { return Extended{1} / 24; });
        case SV_1Min:
            return State<Extended>(index, store, [](const TStore&) { return Extended{1} / 1440; });
        case SV_1Sec:
            return State<Extended>(index, store, [](const TStore&) { return Extended{1} / 86400; });
        case SV_KeyPush:
            return std::make_unique<TKeyTable>(index, store, &TKavoBaseList::IsKeyDown);
        case SV_KeyClick:
            return std::make_unique<TKeyTable>(index, store, &TKavoBaseList::WasKeyClicked);
        case SV_KeyRepeat:
            return std::make_unique<TKeyTable>(index, store, &TKavoBaseList::WasKeyRepeated);
        case SV_DisplayModeCount:
            return State<int32_t>(index, store,
                                  [](const TStore&) { return ScreenManager != nullptr ? ScreenManager->GetModeCount() : 0; });
        case SV_DisplayModeIndex:
            return State<int32_t>(
                index, store,
                [](const TStore&) { return ScreenManager != nullptr ? ScreenManager->SelectedModeIndex : 0; },
                [](TStore&, int32_t mode) {
                    if (ScreenManager == nullptr) return;
                    // Stored before the hook runs, since the hook takes no argument and the new
                    // choice has to be in place by then. Without a hook the index is still kept
                    // and reads back.
                    ScreenManager->SelectedModeIndex = mode;
                    if (ApplyDisplayMode != nullptr) ApplyDisplayMode();
                });
        case SV_Title:
            return State<std::string>(index, store,
                                      [](const TStore&) { return Project != nullptr ? Project->Title() : std::string(); });
        case SV_SoundON:
            return State<bool>(
                index, store, [](const TStore&) { return Bases != nullptr && Bases->SoundEnabled(); },
                [](TStore&, bool enabled) {
                    if (Bases != nullptr) Bases->SetSoundEnabled(enabled);
                });
        case SV_ActiveCompo:
            return State<std::string>(
                index, store,
                [](const TStore&) {
                    const TKavoControl* focused = Bases != nullptr ? Bases->GetFocusedControl() : nullptr;
                    return focused != nullptr ? focused->GetName() : std::string();
                },
                [](TStore&, std::string_view name) { FocusByName(name); });
        case SV_HistoryMaxCount:
            return State<int32_t>(
                index, store,
                [](const TStore&) {
                    const TKavoNewHistory* history = DefaultHistory();
                    return history != nullptr ? history->MaxCount : 0;
                },
                [](TStore&, int32_t count) {
                    // Sets the limit on the history found now; without one the number is lost, not
                    // kept for a history made later.
                    if (TKavoNewHistory* history = DefaultHistory()) history->MaxCount = count;
                });
        case SV_Temp:
            return std::make_unique<TTempAlias>(index, store);
        case SV_MidiPort:
            return State<std::string>(
                index, store,
                [](const TStore&) {
                    return MidiDevices != nullptr ? MidiDevices->GetSelectedDeviceName() : std::string();
                },
                [](TStore&, std::string_view name) {
                    if (MidiDevices != nullptr) MidiDevices->SelectDeviceByName(name);
                });
        case SV_MidiPorts:
            return std::make_unique<TMidiDeviceList>(index, store);
        case SV_WheelDown:
            // The same flags as the last two elements of the key tables, but as single values;
            // there is no write function, so a script cannot reset them.
            return State<bool>(index, store,
                               [](const TStore&) { return ActiveScreen() != nullptr && ActiveScreen()->WheelDown; });
        case SV_WheelUp:
            return State<bool>(index, store,
                               [](const TStore&) { return ActiveScreen() != nullptr && ActiveScreen()->WheelUp; });
        case SV_IsDebug:
            // A fixed answer that depends on no state, so script branches that require it to be
            // true are skipped.
            return State<bool>(index, store, [](const TStore&) { return false; });
        default:
            // An index without a case gives null, so the caller has to test the result before
            // using it.
            return nullptr;
    }
}

}  // namespace kavo
