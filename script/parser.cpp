#include "script/parser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "files/error.h"
#include "files/sjis_case.h"
#include "files/stream_io.h"
#include "script/number_text.h"
#include "script/param_store.h"
#include "script/script_messages.h"
#include "script/sys_func_executor.h"
#include "script/vocabulary.h"

namespace kavo {

TSysFuncExecutor* SysFuncMan = nullptr;

namespace {

constexpr int32_t kLiteralOperand = -2;
constexpr int32_t kStoreOperand = -1;
constexpr std::string_view kTempPrefix = "____";
constexpr std::string_view kArgName = "____arg";

bool IsTempName(std::string_view name) { return name.substr(0, kTempPrefix.size()) == kTempPrefix; }

// The store's lookup, asked again only when the store may answer otherwise since the last one: the
// temporaries that come and go at every run leave the lookups of other buckets standing. Waiting
// temporaries are left waiting: whatever the lookup would find of them is no variable for a run.
TParamCollectionItem* FindCached(const TParamCollection& store, std::string_view name, uint8_t bucket,
                                 TLookupCache& cache) {
    if (cache.store != &store || cache.scopeGeneration != store.ScopeGeneration() ||
        cache.bucketGeneration != store.BucketGeneration(bucket)) {
        cache.item = store.FindJoined(name, bucket);
        cache.store = &store;
        cache.scopeGeneration = store.ScopeGeneration();
        cache.bucketGeneration = store.BucketGeneration(bucket);
    }
    return cache.item;
}

// Operands an operator reads; fewer make the operation malformed.
int OperandsNeeded(uint8_t opCode) {
    switch (opCode) {
        case ocNone:
        case ocFunc:
            return 0;
        case ocTo:
        case ocDimTo:
            return 1;
        default:
            return 2;
    }
}

[[noreturn]] void ThrowNoVariable(std::string_view name) {
    throw EKavoError(ScriptMessage(ScriptText::NoVariable, name));
}

Extended CheckedReal(Extended x) {
    if (!std::isfinite(x)) throw EKavoError(ScriptMessage(ScriptText::InvalidRealOperation));
    return x;
}

// Integer arithmetic wraps modulo 2^32.
int32_t WrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t WrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t WrapMul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

int32_t IntDiv(int32_t a, int32_t b) {
    if (b == 0) throw EKavoError(ScriptMessage(ScriptText::DivisionByZero));
    if (b == -1) return WrapSub(0, a);  // INT32_MIN / -1 wraps to itself
    return a / b;
}

int32_t IntMod(int32_t a, int32_t b) {
    if (b == 0) throw EKavoError(ScriptMessage(ScriptText::DivisionByZero));
    if (b == -1) return 0;
    return a % b;
}

template <typename T>
bool Compare(uint8_t opCode, const T& a, const T& b) {
    switch (opCode) {
        case ocEqual:
            return a == b;
        case ocBig:
            return a > b;
        case ocSmall:
            return a < b;
        case ocEBig:
            return a >= b;
        case ocESmall:
            return a <= b;
        default:  // ocNEqual
            return !(a == b);
    }
}

// The comparison's kind comes from the first operand alone.
bool CompareValues(uint8_t opCode, const TCustomParam& a, const TCustomParam& b) {
    switch (a.GetValueType()) {
        case PT_STR: {
            const std::string x = a.GetAsStr();
            const std::string y = b.GetAsStr();
            const int c = x.compare(y);  // bytes compare unsigned; a prefix orders first
            return Compare(opCode, c, 0);
        }
        case PT_FLOAT:
            return Compare(opCode, a.GetAsFloat(), b.GetAsFloat());
        case PT_BOOL:
            return Compare(opCode, static_cast<int>(a.GetAsBool()), static_cast<int>(b.GetAsBool()));
        default:
            return Compare(opCode, a.GetAsInt(), b.GetAsInt());
    }
}

std::string SubscriptText(const TOpeData& op) {
    std::string text = static_cast<const TParamVar&>(op.Operand(0)).VarName();
    text += '[';
    for (int i = 1; i < op.OperandCount(); ++i) {
        if (i > 1) text += ',';
        text += IntToText(op.Operand(i).GetAsInt());
    }
    text += "]\r\n";
    return text;
}

// A small array that lives on the stack for the common sizes.
template <typename T, size_t N>
class TSmallArray {
public:
    explicit TSmallArray(size_t size) : size_(size) {
        if (size > N) heap_.resize(size);
        data_ = size > N ? heap_.data() : inline_.data();
        std::fill(data_, data_ + size, T{});
    }
    T& operator[](size_t i) { return data_[i]; }
    T* data() { return data_; }
    size_t size() const { return size_; }

private:
    std::array<T, N> inline_;
    std::vector<T> heap_;
    T* data_;
    size_t size_;
};

}  // namespace

void RaiseMalformedOperation(const TOpeData& op) {
    std::string text = ScriptMessage(ScriptText::MalformedHead);
    text += op.TargetName();
    text += ScriptMessage(ScriptText::MalformedOperator);
    if (op.OpCode() < kOperatorCount) {
        text += OperatorName(op.OpCode());
    } else {
        text += ScriptMessage(ScriptText::UnknownOperator, IntToText(op.OpCode()));
    }
    for (int i = 0; i < op.OperandCount(); ++i) {
        text += "\r\n";
        try {
            text += op.Operand(i).GetAsStr();
        } catch (const EKavoError&) {
            // an operand that cannot be read shows nothing
        }
    }
    throw EKavoError(text);
}

// reference := element (indexes...) of the variable that operand 0 names.
void BindArrayElement(TParamVar& reference, const TOpeData& op) {
    const TParamVar* name = AsReference(op.Operand(0));
    if (name == nullptr || name->Target() == nullptr) RaiseMalformedOperation(op);
    TParamCollectionItem& array = *name->Target();
    reference.Bind(array);
    const int indexCount = op.OperandCount() - 1;
    if (array.GetDimCount() != indexCount)
        throw EKavoError(SubscriptText(op) + ScriptMessage(ScriptText::BadSubscript));
    // 64 bits, and an overflow counts as beyond the elements.
    int64_t flat = 0;
    int64_t factor = 1;
    bool overflow = false;
    for (int i = indexCount - 1; i >= 0; --i) {
        int64_t term = 0;
        overflow |= __builtin_mul_overflow(static_cast<int64_t>(op.Operand(i + 1).GetAsInt()), factor, &term);
        overflow |= __builtin_add_overflow(flat, term, &flat);
        overflow |= __builtin_mul_overflow(factor, static_cast<int64_t>(array.GetDimSize(i)), &factor);
    }
    if (overflow || flat >= array.GetCount())
        throw EKavoError(SubscriptText(op) + ScriptMessage(ScriptText::SubscriptTooLarge));
    // Below 0 passes here; the element access refuses it.
    reference.SetIndex(flat < INT32_MIN ? INT32_MIN : static_cast<int32_t>(flat));
}

// Makes a value hold what a new value of the type holds; false when it is of another class or type, or
// has dimensions or more than one element.
bool ResetToFresh(TCustomParam& value, uint8_t type) {
    if (type < PT_INT || type > PT_STR || value.Class() != static_cast<ParamClass>(type) ||
        !value.Dims().empty() || value.GetCount() != 1)
        return false;
    switch (type) {
        case PT_INT:
            value.SetAsInt(0);
            break;
        case PT_FLOAT:
            value.SetAsFloat(0);
            break;
        case PT_BOOL:
            value.SetAsBool(false);
            break;
        default:
            value.SetAsStr({});
            break;
    }
    return true;
}

// The value type of the temporary that an operation creates for its target.
uint8_t TemporaryType(const TOpeData& op, TSysFuncExecutor* executor) {
    switch (op.OpCode()) {
        case ocNone:
            RaiseMalformedOperation(op);
        case ocTo:
            return op.Operand(0).GetValueType();
        case ocPlus: {
            const uint8_t a = op.Operand(0).GetValueType();
            return a == PT_STR || a == PT_FLOAT ? a : uint8_t{PT_INT};
        }
        case ocMinus:
        case ocMul:
        case ocDiv:
            return op.Operand(0).GetValueType() == PT_FLOAT ? PT_FLOAT : PT_INT;
        case ocDimTo:
            return PT_NONE;
        case ocFunc:
            // The function table has no row to give the temporary a type.
            if (op.FuncIndex() >= kSysFuncCount) RaiseMalformedOperation(op);
            if (executor == nullptr) throw EKavoError(ScriptMessage(ScriptText::NoSysFuncExecutor));
            if (op.FuncIndex() == static_cast<uint8_t>(SysFunc::GetProp)) {
                if (op.OperandCount() < 2) RaiseMalformedOperation(op);
                const auto id = static_cast<uint8_t>(op.Operand(1).GetAsInt() & 0xFF);
                if (id >= kPropertyCount) throw EKavoError(ScriptMessage(ScriptText::GetPropArgument));
                return PropertyValueType(id);
            }
            return executor->SysFuncResultType(op.FuncIndex());
        case ocEqual:
        case ocBig:
        case ocSmall:
        case ocEBig:
        case ocESmall:
        case ocNEqual:
            return PT_BOOL;
        case ocComboStr:
            return PT_STR;
        default:  // mod, bit operations and shifts
            return PT_INT;
    }
}

// --- TOpeData

void TOpeData::LoadFromStream(TStream& stream) {
    opCode_ = ReadStreamByte(stream);
    targetName_ = ReadStreamString(stream);
    // The smallest operand is a kind byte and a flag byte.
    const int32_t count = ReadStreamCount(stream, 2);
    if (opCode_ == ocFunc) funcIndex_ = ReadStreamByte(stream);
    operands_.clear();
    operands_.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t kind = ReadStreamByte(stream);
        std::unique_ptr<TCustomParam> operand;
        switch (kind) {
            case PT_INT:
                operand = std::make_unique<TParamInt>();
                operand->SetAsInt(ReadStreamInt(stream));
                break;
            case PT_FLOAT:
                operand = std::make_unique<TParamFloat>();
                operand->SetAsFloat(ReadStreamExtended(stream));
                break;
            case PT_BOOL:
                operand = std::make_unique<TParamFlag>();
                operand->SetAsBool(ReadStreamByte(stream) != 0);
                break;
            case PT_STR:
                operand = std::make_unique<TParamStr>();
                operand->SetAsStr(ReadStreamString(stream));
                break;
            default:  // every other kind names a variable
                operand = std::make_unique<TParamVar>(ReadStreamString(stream));
                break;
        }
        operands_.push_back(std::move(operand));
    }
}

void TOpeData::Assign(const TOpeData& other) {
    opCode_ = other.opCode_;
    targetName_ = other.targetName_;
    funcIndex_ = other.funcIndex_;
    operands_.clear();
    operands_.reserve(other.operands_.size());
    for (const auto& source : other.operands_) {
        if (const TParamVar* reference = AsReference(*source)) {
            operands_.push_back(std::make_unique<TParamVar>(reference->VarName()));
            continue;
        }
        auto copy = CreateValue(source->GetValueType());
        SetScalarConverted(*copy, *source);
        operands_.push_back(std::move(copy));
    }
}

// --- one run of Execute: its temporaries, by slot, and the ones it created

class TKavoParser::TRun {
public:
    TRun(TParamCollection& store, TSysFuncExecutor* executor, size_t slots,
         std::vector<std::unique_ptr<TParamCollectionItem>>& parked)
        : store_(store), executor_(executor), slots_(slots), owned_(slots), parked_(parked) {}

    // Every temporary this run created leaves the store, the latest first, and waits for the next run.
    ~TRun() {
        while (ownedCount_ > 0) {
            const TOwned owned = owned_[--ownedCount_];
            if (owned.waiting) {
                std::unique_ptr<TParamCollectionItem>& parked = parked_[static_cast<size_t>(owned.slot)];
                if (parked != nullptr) {
                    store_.RemoveWaiting(parked);
                    continue;
                }
                // Somebody looked: it joined the store, and leaves it as the others do.
            }
            const int index = owned.item->Index();
            if (index < 0 || index >= store_.Count() || &store_.Item(index) != owned.item) continue;
            std::unique_ptr<THashCollectionItem> item = store_.Release(index);
            if (owned.slot >= 0)
                parked_[static_cast<size_t>(owned.slot)].reset(static_cast<TParamCollectionItem*>(item.release()));
        }
    }

    TParamCollection& Store() { return store_; }
    TSysFuncExecutor* Executor() { return executor_; }
    TParamCollectionItem*& Slot(int32_t i) { return slots_[static_cast<size_t>(i)]; }
    // A temporary that joined the store for this run, to be kept for slot i (-1: not kept, as one whose
    // name the store refused).
    void Own(TParamCollectionItem& item, int32_t slot) { owned_[ownedCount_++] = {&item, slot, false}; }
    void KeepLastOwnedFor(int32_t slot) { owned_[ownedCount_ - 1].slot = slot; }
    // The temporary of slot i that the last run left, when it belongs to this run's store: it stands in
    // the store for this run, waiting to join it until somebody looks.
    TParamCollectionItem* StandParked(int32_t slot) {
        std::unique_ptr<TParamCollectionItem>& parked = parked_[static_cast<size_t>(slot)];
        if (parked == nullptr || &parked->Collection() != &store_) return nullptr;
        store_.AddWaiting(parked);
        owned_[ownedCount_++] = {parked.get(), slot, true};
        return parked.get();
    }

private:
    struct TOwned {
        TParamCollectionItem* item;
        int32_t slot;
        bool waiting;
    };
    TParamCollection& store_;
    TSysFuncExecutor* executor_;
    TSmallArray<TParamCollectionItem*, 16> slots_;
    TSmallArray<TOwned, 16> owned_;
    size_t ownedCount_ = 0;
    std::vector<std::unique_ptr<TParamCollectionItem>>& parked_;
};

// --- TKavoParser

// Temporaries kept from run to run, by slot (none for a slot whose temporary joins the store), each
// made at its first run: a page holds thousands of expressions, most of which never run. Their names
// sit in a collection of their own that nobody searches, so that messages still name them.
struct TKavoParser::TTemporaries {
    std::unique_ptr<THashCollection> names;
    std::vector<bool> outOfStore;
    std::vector<std::unique_ptr<TParamCollectionItem>> items;
};

TKavoParser::TKavoParser() = default;
TKavoParser::~TKavoParser() = default;

void TKavoParser::Clear() {
    operations_.clear();
    tempNames_.clear();
    parked_.clear();
    argSlot_ = -1;
    temporaries_.reset();
}

void TKavoParser::LoadFromStream(TStream& stream) {
    Clear();
    // Each operation is at least an operator byte, a name length and an operand count.
    const int32_t count = ReadStreamCount(stream, 9);
    std::vector<std::unique_ptr<TOpeData>> operations;
    operations.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        auto op = std::make_unique<TOpeData>();
        op->LoadFromStream(stream);
        operations.push_back(std::move(op));
    }
    operations_ = std::move(operations);
    PrepareSlots();
}

void TKavoParser::Assign(const TKavoParser& other) {
    if (&other == this) return;
    Clear();
    for (const auto& source : other.operations_) {
        auto op = std::make_unique<TOpeData>();
        op->Assign(*source);
        operations_.push_back(std::move(op));
    }
    PrepareSlots();
}

// Gives every temporary name a slot (names compare as the store does, ignoring case), so that a run
// finds its own temporaries without asking the store.
void TKavoParser::PrepareSlots() {
    tempNames_.clear();
    // An expression names a handful of temporaries: a search of those before is the cheapest.
    auto slotOf = [this](const std::string& name) -> int32_t {
        for (size_t i = 0; i < tempNames_.size(); ++i)
            if (SameTextCp932(tempNames_[i], name)) return static_cast<int32_t>(i);
        tempNames_.push_back(name);
        return static_cast<int32_t>(tempNames_.size() - 1);
    };
    // A function may look for a temporary by name, and @Temp may name one.
    bool tempAliasRead = false;
    size_t callsUpTo = 0;  // operations up to the last function call
    const std::string_view tempAlias = SystemVariableName(SV_Temp);
    for (auto& op : operations_) {
        op->targetBucket_ = HashOfName(op->targetName_);
        op->targetSlot_ = IsTempName(op->targetName_) ? slotOf(op->targetName_) : -1;
        op->targetCache_ = {};
        op->operandSlots_.clear();
        op->operandCaches_.assign(op->operands_.size(), TLookupCache{});
        op->literalCopies_.clear();
        for (auto& operand : op->operands_) {
            TParamVar* reference = AsReference(*operand);
            if (reference == nullptr) {
                op->operandSlots_.push_back(kLiteralOperand);
            } else {
                tempAliasRead |= SameTextCp932(reference->VarName(), tempAlias);
                op->operandSlots_.push_back(IsTempName(reference->VarName()) ? slotOf(reference->VarName())
                                                                             : kStoreOperand);
            }
        }
    }
    // What the operations after the last call make, nothing can look for while it stands: those
    // temporaries stay out of the store (all of them where no function is called).
    for (size_t i = operations_.size(); i > 0 && callsUpTo == 0; --i)
        if (operations_[i - 1]->opCode_ == ocFunc) callsUpTo = i;
    std::vector<bool> seen(tempNames_.size(), tempAliasRead);
    for (size_t i = 0; i < callsUpTo; ++i)
        if (operations_[i]->targetSlot_ >= 0) seen[static_cast<size_t>(operations_[i]->targetSlot_)] = true;
    temporaries_.reset();
    if (std::find(seen.begin(), seen.end(), false) != seen.end()) {
        temporaries_ = std::make_unique<TTemporaries>();
        temporaries_->outOfStore = std::move(seen);
        temporaries_->outOfStore.flip();
        temporaries_->items.resize(tempNames_.size());
    }
    argSlot_ = -1;
    if (!operations_.empty()) {
        const TOpeData& last = *operations_.back();
        if (last.opCode_ == ocTo && last.targetName_ == kArgName) argSlot_ = last.targetSlot_;
    }
}

void TKavoParser::Execute() {
    if (ParamMan == nullptr) throw EKavoError(ScriptMessage(ScriptText::InternalError));
    Execute(*ParamMan, SysFuncMan);
}

void TKavoParser::Execute(TParamCollection& store, TSysFuncExecutor* executor) {
    if (result_) spareResult_ = std::move(result_);
    if (running_) {
        // Started again from inside its own run: the operands' bindings belong to the outer run.
        TKavoParser copy;
        copy.Assign(*this);
        copy.Execute(store, executor);
        result_ = std::move(copy.result_);
        return;
    }
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(running_);

    parked_.resize(tempNames_.size());
    TRun run(store, executor, tempNames_.size(), parked_);
    try {
        for (auto& op : operations_) RunOperation(*op, run);
    } catch (const std::exception&) {
        // The first failure ends the expression; nothing is reported.
    }
    if (argSlot_ < 0) return;
    TParamCollectionItem* arg = run.Slot(argSlot_);
    if (arg == nullptr) {
        arg = store.FindVariable(kArgName);
        if (arg != nullptr && arg->IsTemporary()) arg = nullptr;
    }
    if (arg == nullptr) return;
    const uint8_t type = arg->GetValueType();
    if (spareResult_ != nullptr && type >= PT_INT && type <= PT_STR && spareResult_->GetValueType() == type) {
        spareResult_->Assign(arg->Value());
        result_ = std::move(spareResult_);
    } else {
        result_ = TParamCollection::CopyValueOf(*arg);
    }
}

void TKavoParser::RunOperation(TOpeData& op, TRun& run) {
    TParamCollection& store = run.Store();
    // Bindings are dropped again however the operation ends.
    struct Unbind {
        TOpeData& op;
        ~Unbind() {
            for (size_t i = 0; i < op.operands_.size(); ++i)
                if (op.operandSlots_[i] != kLiteralOperand) static_cast<TParamVar&>(*op.operands_[i]).Unbind();
        }
    } unbind{op};

    for (size_t i = 0; i < op.operands_.size(); ++i) {
        const int32_t slot = op.operandSlots_[i];
        if (slot == kLiteralOperand) continue;
        auto& reference = static_cast<TParamVar&>(*op.operands_[i]);
        TParamCollectionItem* item = slot >= 0 ? run.Slot(slot) : nullptr;
        if (item == nullptr) {
            item = FindCached(store, reference.VarName(), reference.Bucket(), op.operandCaches_[i]);
            // Another run's temporaries are not this run's variables.
            if (item != nullptr && item->IsTemporary()) item = nullptr;
            if (item == nullptr) ThrowNoVariable(reference.VarName());
        }
        reference.Bind(*item);
    }

    if (op.opCode_ >= kOperatorCount || op.OperandCount() < OperandsNeeded(op.opCode_))
        RaiseMalformedOperation(op);

    TParamCollectionItem* target = nullptr;
    if (op.targetSlot_ >= 0) {
        TParamCollectionItem*& slot = run.Slot(op.targetSlot_);
        if (slot == nullptr) {
            TParamCollectionItem* existing = FindCached(store, op.targetName_, op.targetBucket_, op.targetCache_);
            if (existing != nullptr && !existing->IsTemporary()) {
                slot = existing;
            } else {
                TParamCollectionItem& item = MakeTemporary(op, run);
                slot = &item;
                if (op.opCode_ == ocDimTo) BindArrayElement(static_cast<TParamVar&>(item.Value()), op);
            }
        }
        target = slot;
    } else {
        target = FindCached(store, op.targetName_, op.targetBucket_, op.targetCache_);
        if (target == nullptr) ThrowNoVariable(op.targetName_);
    }
    EvaluateOperation(op, *target, run);
}

TParamCollectionItem& TKavoParser::MakeTemporary(TOpeData& op, TRun& run) {
    const uint8_t type = TemporaryType(op, run.Executor());
    const auto slot = static_cast<size_t>(op.targetSlot_);
    if (temporaries_ != nullptr && temporaries_->outOfStore[slot] && temporaries_->items[slot] == nullptr) {
        if (!temporaries_->names) temporaries_->names = std::make_unique<THashCollection>();
        auto made = std::make_unique<TParamCollectionItem>(*temporaries_->names);
        try {
            made->SetName(tempNames_[slot]);
            made->SetTemporary(true);
            temporaries_->items[slot] = std::move(made);
        } catch (const EKavoError&) {
            // A name the store refuses ends the run where the store refuses it, below.
            temporaries_->outOfStore[slot] = false;
        }
    }
    if (temporaries_ == nullptr || temporaries_->items[slot] == nullptr) {
        if (TParamCollectionItem* parked = run.StandParked(op.targetSlot_)) {
            // As new: a fresh value of the type, whatever the last run left in it.
            if (!ResetToFresh(parked->Value(), type)) parked->SetValueType(type);
            return *parked;
        }
        TParamCollectionItem& item = run.Store().AddVariable(type);
        item.SetTemporary(true);
        run.Own(item, -1);
        item.SetName(op.targetName_);
        run.KeepLastOwnedFor(op.targetSlot_);
        return item;
    }
    // The last run's value serves when it has the type: every operation but a function call (which
    // makes none of these) writes its target whole before anything reads it.
    TParamCollectionItem& item = *temporaries_->items[slot];
    if (type < PT_INT || type > PT_STR || item.Value().Class() != static_cast<ParamClass>(type))
        item.SetValueType(type);
    return item;
}

void TKavoParser::EvaluateOperation(TOpeData& op, TParamCollectionItem& target, TRun& run) {
    TCustomParam& t = target.Value();
    const uint8_t code = op.opCode_;
    if (code == ocNone || code == ocDimTo) return;
    if (code == ocFunc) {
        if (op.funcIndex_ >= kSysFuncCount) return;  // no such function: the target keeps its value
        if (run.Executor() == nullptr) throw EKavoError(ScriptMessage(ScriptText::NoSysFuncExecutor));
        // Functions may write through their operands: literals go as copies, so that the stored
        // expression keeps its values.
        TSmallArray<TCustomParam*, 8> args(op.operands_.size());
        if (op.literalCopies_.size() != op.operands_.size()) op.literalCopies_.resize(op.operands_.size());
        for (size_t i = 0; i < op.operands_.size(); ++i) {
            TCustomParam* operand = op.operands_[i].get();
            if (op.operandSlots_[i] == kLiteralOperand) {
                std::unique_ptr<TCustomParam>& copy = op.literalCopies_[i];
                if (copy == nullptr) copy = CreateValue(operand->GetValueType());
                // The whole value again: elements and dimensions that the last call may have changed.
                copy->Assign(*operand);
                operand = copy.get();
            }
            args[i] = operand;
        }
        run.Executor()->ExecuteSysFunc(target, op.funcIndex_,
                                       std::span<TCustomParam* const>(args.data(), args.size()));
        return;
    }

    const TCustomParam& a = *op.operands_[0];
    if (code == ocTo) {
        SetScalarConverted(t, a);
        return;
    }

    const TCustomParam& b = *op.operands_[1];
    switch (code) {
        case ocPlus:
        case ocMinus:
        case ocMul:
        case ocDiv:
            if (t.GetValueType() == PT_FLOAT) {
                const Extended x = a.GetAsFloat();
                const Extended y = b.GetAsFloat();
                if (code == ocDiv && y == 0) throw EKavoError(ScriptMessage(ScriptText::DivisionByZero));
                const Extended r = code == ocPlus ? x + y : code == ocMinus ? x - y : code == ocMul ? x * y : x / y;
                t.SetAsFloat(CheckedReal(r));
            } else {
                const int32_t x = a.GetAsInt();
                const int32_t y = b.GetAsInt();
                t.SetAsInt(code == ocPlus    ? WrapAdd(x, y)
                           : code == ocMinus ? WrapSub(x, y)
                           : code == ocMul   ? WrapMul(x, y)
                                             : IntDiv(x, y));
            }
            break;
        case ocMod: {
            const int32_t x = a.GetAsInt();
            t.SetAsInt(IntMod(x, b.GetAsInt()));
            break;
        }
        case ocOr: {
            const int32_t x = a.GetAsInt();
            t.SetAsInt(x | b.GetAsInt());
            break;
        }
        case ocAnd: {
            const int32_t x = a.GetAsInt();
            t.SetAsInt(x & b.GetAsInt());
            break;
        }
        case ocXor: {
            const int32_t x = a.GetAsInt();
            t.SetAsInt(x ^ b.GetAsInt());
            break;
        }
        case ocShiftL: {
            const auto x = static_cast<uint32_t>(a.GetAsInt());
            t.SetAsInt(static_cast<int32_t>(x << (b.GetAsInt() & 31)));
            break;
        }
        case ocShiftR: {
            const auto x = static_cast<uint32_t>(a.GetAsInt());
            t.SetAsInt(static_cast<int32_t>(x >> (b.GetAsInt() & 31)));
            break;
        }
        case ocComboStr: {
            std::string joined = a.GetAsStr();
            const std::string tail = b.GetAsStr();
            CheckTextLength(static_cast<int64_t>(joined.size()) + static_cast<int64_t>(tail.size()));
            joined += tail;
            t.SetAsStr(joined);
            break;
        }
        case ocEqual:
        case ocBig:
        case ocSmall:
        case ocEBig:
        case ocESmall:
        case ocNEqual:
            t.SetAsBool(CompareValues(code, a, b));
            break;
        default:
            RaiseMalformedOperation(op);
    }
}

}  // namespace kavo
