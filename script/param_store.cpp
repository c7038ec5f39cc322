/*
 * Keeps the script's variables in a hashed collection and decides which one a name means at the
 * current call level. The constructor puts in the system variables first; later items come through
 * AddVariable or by adoption of waiting temporaries. IndexOf, FindVariable, FindScoped and
 * AddVariable let those temporaries join before they go on, while FindJoined looks past them. The
 * item type travels from AddVariable to NewItem in newItemType_, and callLevel_ steers the
 * lookups. FreeLevel and ClearGameVariables remove items again but spare the system variables.
 */
#include "script/param_store.h"

#include <algorithm>

#include "files/error.h"
#include "files/sjis_case.h"
#include "script/script_messages.h"
#include "script/vocabulary.h"

namespace kavo {

TParamCollection* ParamMan = nullptr;

namespace {

std::unique_ptr<TCustomParam> CreateValueOrThrow(uint8_t typeCode) {
    auto value = CreateValue(typeCode);
    if (value == nullptr) throw EKavoError(ScriptMessage(ScriptText::BadValueType));
    return value;
}

}  // namespace

// --- TParamCollectionItem

TParamCollectionItem::TParamCollectionItem(THashCollection& collection, std::unique_ptr<TCustomParam> value)
    : THashCollectionItem(collection), value_(value ? std::move(value) : std::make_unique<TParamInt>()) {}

void TParamCollectionItem::SetName(std::string_view name) {
    if (name.empty() || name.find(' ') != std::string_view::npos || (name[0] >= '0' && name[0] <= '9'))
        throw EKavoError(ScriptMessage(ScriptText::BadVariableName, name));
    THashCollectionItem::SetName(name);
}

void TParamCollectionItem::MakeSystem(uint8_t n) {
    auto& store = static_cast<TParamCollection&>(Collection());
    std::unique_ptr<TParamSystem> value;
    // The factory may return nullptr for a variable it does not serve. The constructor calls this
    // while the store is still being filled, so a factory must not count on finding system
    // variables with a higher number.
    if (store.SystemValueFactory()) value = store.SystemValueFactory()(n, store);
    if (value == nullptr) value = std::make_unique<TParamSystem>(n, store);
    value_ = std::move(value);
    SetName(SystemVariableName(n));
}

// The new value is made before the old one is released, so a throw keeps the old value. After
// success, a reference obtained earlier from Value() is no longer valid.
void TParamCollectionItem::SetValueType(uint8_t typeCode) { value_ = CreateValueOrThrow(typeCode); }

// Judged by the value, not the position: an item given another type by SetValueType no longer
// counts as a system variable.
bool TParamCollectionItem::IsSystem() const { return value_->Class() == ParamClass::System; }

// --- TParamCollection

TParamCollection::TParamCollection(TSystemValueFactory factory) : factory_(std::move(factory)) {
    for (int n = 0; n < kSystemVariableCount; ++n) Add().MakeSystem(static_cast<uint8_t>(n));
}

std::unique_ptr<THashCollectionItem> TParamCollection::NewItem() {
    return std::make_unique<TParamCollectionItem>(*this, CreateValueOrThrow(newItemType_));
}

TParamCollectionItem& TParamCollection::AddVariable(uint8_t typeCode) {
    // Refused before the waiting temporaries join, so a bad code leaves the store as it was.
    // PT_NONE passes and makes a reference.
    if ((typeCode & 0x7F) > PT_STR) throw EKavoError(ScriptMessage(ScriptText::BadValueType));
    JoinWaiting();
    newItemType_ = typeCode;
    TParamCollectionItem& item = Add();
    newItemType_ = PT_INT;
    return item;
}

int TParamCollection::IndexOf(std::string_view name) const { return IndexOf(name, HashOfName(name)); }

int TParamCollection::IndexOf(std::string_view name, uint8_t bucket) const {
    JoinWaiting();
    return IndexOfJoined(name, bucket);
}

int TParamCollection::IndexOfJoined(std::string_view name, uint8_t bucket) const {
    int found = -1;
    for (const THashCollectionItem* head = BucketHead(bucket); head != nullptr; head = head->NextInBucket()) {
        const auto* item = static_cast<const TParamCollectionItem*>(head);
        if (!SameTextCp932(item->Name(), name)) continue;
        if (item->Local()) {
            // A local item of another level is passed over, even when nothing else is found. A
            // non-local match cannot end the search, since a matching local item may follow in the
            // chain.
            if (item->Level() == callLevel_) return item->Index();
        } else {
            found = item->Index();
        }
    }
    return found;
}

TParamCollectionItem* TParamCollection::FindVariable(std::string_view name) const {
    return FindVariable(name, HashOfName(name));
}

TParamCollectionItem* TParamCollection::FindVariable(std::string_view name, uint8_t bucket) const {
    const int index = IndexOf(name, bucket);
    return index < 0 ? nullptr : &Item(index);
}

TParamCollectionItem* TParamCollection::FindJoined(std::string_view name, uint8_t bucket) const {
    const int index = IndexOfJoined(name, bucket);
    return index < 0 ? nullptr : &Item(index);
}

TParamCollectionItem* TParamCollection::FindScoped(std::string_view name, bool local) const {
    JoinWaiting();
    TParamCollectionItem* found = nullptr;
    for (THashCollectionItem* head = BucketHead(HashOfName(name)); head != nullptr; head = head->NextInBucket()) {
        auto* item = static_cast<TParamCollectionItem*>(head);
        if (!SameTextCp932(item->Name(), name)) continue;
        if (local) {
            if (item->Local() && item->Level() == callLevel_) return item;
        } else if (!item->Local()) {
            found = item;
        }
    }
    return found;
}

void TParamCollection::RemoveEarlierWaiting(const std::unique_ptr<TParamCollectionItem>& owner) {
    const auto found = std::find(waiting_.rbegin(), waiting_.rend(), &owner);
    // base() of a reverse iterator points one element further on, hence the step: with three
    // owners and the middle one found, std::next(found).base() is index 1. An owner that has
    // already joined is no longer listed, and nothing happens.
    if (found != waiting_.rend()) waiting_.erase(std::next(found).base());
}

// Joining changes how the store holds the waiting temporaries, not what a lookup can find: they belong
// to it already, which is why a const lookup may let them join.
void TParamCollection::JoinAllWaiting() {
    // waiting_ is emptied before the items move, so a lookup made while they are being adopted
    // would not start joining them again.
    std::vector<std::unique_ptr<TParamCollectionItem>*> waiting;
    waiting.swap(waiting_);
    for (std::unique_ptr<TParamCollectionItem>* owner : waiting)
        Adopt(std::move(*owner));
}

std::unique_ptr<TCustomParam> TParamCollection::CopyValue(std::string_view name) const {
    const TParamCollectionItem* item = FindVariable(name);
    return item == nullptr ? nullptr : CopyValueOf(*item);
}

std::unique_ptr<TCustomParam> TParamCollection::CopyValueOf(const TParamCollectionItem& item) {
    const uint8_t type = item.GetValueType();
    // A reference reports the type of its variable, so its copy is a plain value of that type. The
    // check also ensures that CreateValue does not return nullptr.
    if (type < PT_INT || type > PT_STR) throw EKavoError(ScriptMessage(ScriptText::BadVariable, item.Name()));
    auto copy = CreateValue(type);
    copy->Assign(item.Value());
    return copy;
}

void TParamCollection::FreeLevel(int32_t level) {
    // Going backwards, a deletion does not shift the items still to be visited. Items without an
    // owning level carry -1, so passing -1 would free those too.
    for (int i = Count() - 1; i >= 0; --i)
        if (Item(i).Level() == level && !Item(i).IsSystem()) Delete(i);
}

void TParamCollection::ClearGameVariables() {
    for (int i = Count() - 1; i >= 0; --i) {
        const TParamCollectionItem& item = Item(i);
        if (!item.IsSystem() && !item.Status()) Delete(i);
    }
    // tempVarName_, selStr_, selIndex_ and callLevel_ keep their values.
    textDelay_ = kDefaultTextDelay;
    cursorFile_.clear();
}

TParamCollectionItem& AddNamedVariable(TParamCollection& store, uint8_t valueType, std::string_view name) {
    TParamCollectionItem& item = store.AddVariable(valueType);
    try {
        item.SetName(name);
    } catch (...) {
        store.Delete(item.Index());
        throw;
    }
    return item;
}

}  // namespace kavo
