#pragma once
// The variable store: every named variable of the script in one hashed collection, first the 50 system
// variables, then the variables that commands create and, during an evaluation, its temporaries. Lookup
// is case-insensitive and scoped: a local variable of the current call level hides a non-local one.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/hash_collection.h"
#include "script/param_system.h"
#include "script/param_value.h"

namespace kavo {

class TParamCollection;

// One variable: a name, an owned value and its scope.
class TParamCollectionItem : public THashCollectionItem {
public:
    // Without a value the item holds an integer.
    explicit TParamCollectionItem(THashCollection& collection, std::unique_ptr<TCustomParam> value = nullptr);

    // Refuses an empty name, a name with a space and a name that begins with a digit.
    void SetName(std::string_view name) override;

    TCustomParam& Value() const { return *value_; }
    bool Local() const { return local_; }
    void SetLocal(bool local) {
        local_ = local;
        Collection().Touch();
    }
    bool Status() const { return status_; }
    void SetStatus(bool status) { status_ = status; }
    // The call level that owns the variable, -1 when none.
    int32_t Level() const { return level_; }
    void SetLevel(int32_t level) {
        level_ = level;
        Collection().Touch();
    }

    // Makes the item system variable n: a new system value and the variable's name.
    void MakeSystem(uint8_t n);
    // A new value of the type; a code without a value class is refused and the value stays.
    void SetValueType(uint8_t typeCode);
    bool IsSystem() const;
    // Whether an evaluation created the item as its temporary.
    bool IsTemporary() const { return temporary_; }
    void SetTemporary(bool temporary) {
        temporary_ = temporary;
        Collection().Touch();
    }

    uint8_t GetValueType() const { return value_->GetValueType(); }
    bool GetAsBool() const { return value_->GetAsBool(); }
    Extended GetAsFloat() const { return value_->GetAsFloat(); }
    int32_t GetAsInt() const { return value_->GetAsInt(); }
    std::string GetAsStr() const { return value_->GetAsStr(); }
    void SetAsBool(bool b) { value_->SetAsBool(b); }
    void SetAsFloat(Extended x) { value_->SetAsFloat(x); }
    void SetAsInt(int32_t n) { value_->SetAsInt(n); }
    void SetAsStr(std::string_view s) { value_->SetAsStr(s); }
    int32_t GetIntAt(int32_t i) const { return value_->GetIntAt(i); }
    void SetIntAt(int32_t i, int32_t n) { value_->SetIntAt(i, n); }
    Extended GetFloatAt(int32_t i) const { return value_->GetFloatAt(i); }
    void SetFloatAt(int32_t i, Extended x) { value_->SetFloatAt(i, x); }
    bool GetBoolAt(int32_t i) const { return value_->GetBoolAt(i); }
    void SetBoolAt(int32_t i, bool b) { value_->SetBoolAt(i, b); }
    std::string GetStrAt(int32_t i) const { return value_->GetStrAt(i); }
    void SetStrAt(int32_t i, std::string_view s) { value_->SetStrAt(i, s); }
    int32_t GetCount() const { return value_->GetCount(); }
    void SetCount(int32_t n) { value_->SetCount(n); }
    int32_t GetDimCount() const { return value_->GetDimCount(); }
    int32_t GetDimSize(int32_t i) const { return value_->GetDimSize(i); }
    void SetDims(std::span<const int32_t> sizes) { value_->SetDims(sizes); }
    void FillInt(int32_t n) { value_->FillInt(n); }
    void FillFloat(Extended x) { value_->FillFloat(x); }
    void FillBool(bool b) { value_->FillBool(b); }
    void FillStr(std::string_view s) { value_->FillStr(s); }
    void CopyFrom(const TCustomParam& other) { value_->CopyFrom(other); }
    int32_t IndexOfStr(std::string_view text, bool caseSensitive, bool partial) const {
        return value_->IndexOfStr(text, caseSensitive, partial);
    }
    // The value becomes a converted copy of src.
    void AssignConverted(const TCustomParam& src) { kavo::AssignConverted(*value_, src); }

private:
    std::unique_ptr<TCustomParam> value_;
    bool local_ = false;
    bool status_ = false;
    bool temporary_ = false;
    int32_t level_ = -1;
};

class TParamCollection : public THashCollectionOf<TParamCollectionItem> {
public:
    // Adds the 50 system variables, their values made by factory (plain TParamSystem without one).
    explicit TParamCollection(TSystemValueFactory factory = {});

    TParamCollectionItem& GetVariable(int index) const { return Item(index); }
    // A new unnamed item at the end; a code without a value class is refused.
    TParamCollectionItem& AddVariable(uint8_t typeCode);

    // The scoped lookup: a local item of the current call level wins at once, otherwise the last
    // non-local item of the bucket's chain with that name (case-insensitive); -1 when none.
    int IndexOf(std::string_view name) const override;
    // The same with the name's bucket computed beforehand (HashOfName), for hot paths.
    int IndexOf(std::string_view name, uint8_t bucket) const;
    TParamCollectionItem* FindVariable(std::string_view name) const;
    TParamCollectionItem* FindVariable(std::string_view name, uint8_t bucket) const;
    // With local: the local item of the current call level; without: the non-local item.
    TParamCollectionItem* FindScoped(std::string_view name, bool local) const;

    // Temporaries of running evaluations that stand in the store for whoever looks, yet join it only
    // when somebody may meet them: every lookup and every new variable first lets them join, in the
    // order they came. A run whose functions look for nothing by name so neither adds nor removes them.
    // owner holds the item while it waits and gives it up when it joins.
    void AddWaiting(std::unique_ptr<TParamCollectionItem>& owner) { waiting_.push_back(&owner); }
    // The item of owner stops waiting without joining.
    void RemoveWaiting(const std::unique_ptr<TParamCollectionItem>& owner) {
        // Runs end in the reverse order of their start: the latest first.
        if (!waiting_.empty() && waiting_.back() == &owner)
            waiting_.pop_back();
        else
            RemoveEarlierWaiting(owner);
    }
    // The scoped lookup among the items that have joined: for an evaluation's own lookups, which take
    // another run's temporary for no variable (and a waiting temporary is one).
    TParamCollectionItem* FindJoined(std::string_view name, uint8_t bucket) const;

    // A new value of the variable's type holding its elements; nullptr when there is no such variable.
    // A variable without a value type 1 ... 4 raises "%s:不正な変数です".
    std::unique_ptr<TCustomParam> CopyValue(std::string_view name) const;
    static std::unique_ptr<TCustomParam> CopyValueOf(const TParamCollectionItem& item);

    // Frees every item whose level is level, from the last to the first.
    void FreeLevel(int32_t level);
    // Frees every item that is neither a system variable nor a status variable, then resets the
    // storage of @TextDelay and @Cursor.
    void ClearGameVariables();

    int32_t CallLevel() const { return callLevel_; }
    void SetCallLevel(int32_t level) {
        callLevel_ = level;
        Touch();
    }

    // Storage of system variables.
    // @TextDelay at start and after the game variables are cleared.
    static constexpr int32_t kDefaultTextDelay = 50;
    int32_t TextDelay() const { return textDelay_; }
    void SetTextDelay(int32_t delay) { textDelay_ = delay; }
    const std::string& CursorFile() const { return cursorFile_; }
    void SetCursorFile(std::string_view file) { cursorFile_ = file; }
    const std::string& TempVarName() const { return tempVarName_; }
    void SetTempVarName(std::string_view name) { tempVarName_ = name; }
    const std::string& SelStr() const { return selStr_; }
    void SetSelStr(std::string_view s) { selStr_ = s; }
    int32_t SelIndex() const { return selIndex_; }
    void SetSelIndex(int32_t index) { selIndex_ = index; }

    const TSystemValueFactory& SystemValueFactory() const { return factory_; }

protected:
    std::unique_ptr<THashCollectionItem> NewItem() override;

private:
    int IndexOfJoined(std::string_view name, uint8_t bucket) const;
    void JoinWaiting() const {
        if (!waiting_.empty()) const_cast<TParamCollection*>(this)->JoinAllWaiting();
    }
    void JoinAllWaiting();
    void RemoveEarlierWaiting(const std::unique_ptr<TParamCollectionItem>& owner);

    TSystemValueFactory factory_;
    // The owners of the waiting temporaries, in the order they came.
    std::vector<std::unique_ptr<TParamCollectionItem>*> waiting_;
    uint8_t newItemType_ = PT_INT;
    int32_t callLevel_ = 0;
    int32_t textDelay_ = kDefaultTextDelay;
    std::string cursorFile_;
    std::string tempVarName_;
    std::string selStr_;
    int32_t selIndex_ = 0;
};

// Adds a variable of a value type and names it; an item whose name is refused leaves the store again.
TParamCollectionItem& AddNamedVariable(TParamCollection& store, uint8_t valueType, std::string_view name);

// The one variable store of the running player; the main window creates it.
extern TParamCollection* ParamMan;

}  // namespace kavo
