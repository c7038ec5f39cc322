#pragma once
// A compiled expression: a list of three-address operations, each computing one value from literal or
// variable operands into a named target variable, run against the variable store. Temporaries (names
// beginning "____") live in the store during one Execute. The first failure ends the expression
// silently; an expression without assignment leaves its value as Result.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/stream.h"
#include "script/param_value.h"

namespace kavo {

class TParamCollection;
class TParamCollectionItem;
class THashCollection;
class TSysFuncExecutor;

// A lookup of a variable by name kept while its store's scopes and the name's bucket have not changed
// since.
struct TLookupCache {
    const TParamCollection* store = nullptr;
    uint64_t scopeGeneration = 0;
    uint64_t bucketGeneration = 0;
    TParamCollectionItem* item = nullptr;
};

// One operation.
class TOpeData {
public:
    uint8_t OpCode() const { return opCode_; }
    const std::string& TargetName() const { return targetName_; }
    // The system-function index of an ocFunc operation.
    uint8_t FuncIndex() const { return funcIndex_; }
    int OperandCount() const { return static_cast<int>(operands_.size()); }
    TCustomParam& Operand(int i) const { return *operands_.at(static_cast<size_t>(i)); }

    // Reads one stored operation; a damaged record raises EStreamError.
    void LoadFromStream(TStream& stream);
    // A copy with literals re-created holding the same values and references naming the same variables.
    void Assign(const TOpeData& other);

private:
    friend class TKavoParser;

    uint8_t opCode_ = 0;
    std::string targetName_;
    uint8_t funcIndex_ = 0;
    std::vector<std::unique_ptr<TCustomParam>> operands_;

    // Filled by the parser after loading: the bucket of the target's name, the temporary slot of the
    // target (-1: none) and of each operand (-1: a variable of the store, -2: a literal).
    uint8_t targetBucket_ = 0;
    int16_t targetSlot_ = -1;
    std::vector<int16_t> operandSlots_;
    // The last lookups of the target and of each operand in the store.
    TLookupCache targetCache_;
    std::vector<TLookupCache> operandCaches_;
    // The values a function call is handed for the literal operands, by operand (none for the others),
    // made on the first call and given the literals' values again at each.
    std::vector<std::unique_ptr<TCustomParam>> literalCopies_;
};

// reference := the element of the variable bound to op's first operand at the indexes of the other
// operands. Raises when the index count differs from the dimension count or the flat index is beyond
// the elements; a flat index below 0 passes (the element access refuses it).
void BindArrayElement(TParamVar& reference, const TOpeData& op);
// Raises the error of an operation that cannot be evaluated, listing its target, operator and operands.
[[noreturn]] void RaiseMalformedOperation(const TOpeData& op);

class TKavoParser {
public:
    TKavoParser();
    ~TKavoParser();
    TKavoParser(const TKavoParser&) = delete;
    TKavoParser& operator=(const TKavoParser&) = delete;

    // Replaces the operations by a stored expression. On a damaged record EStreamError is raised and the
    // operations are left empty.
    void LoadFromStream(TStream& stream);
    // Copies the other's operations; Result is not copied.
    void Assign(const TKavoParser& other);
    void Clear();

    int OperationCount() const { return static_cast<int>(operations_.size()); }
    const TOpeData& GetOperation(int i) const { return *operations_.at(static_cast<size_t>(i)); }

    // Runs the operations against store, calling system functions through executor (none: every call
    // fails). The only error that leaves is "%s:不正な変数です" from the result copy.
    void Execute(TParamCollection& store, TSysFuncExecutor* executor);
    // The same against the player's ParamMan and SysFuncMan.
    void Execute();

    // The value of the expression after the last Execute, or nullptr.
    TCustomParam* Result() const { return result_.get(); }

private:
    class TRun;

    struct TTemporaries;

    void PrepareSlots();
    void RunOperation(TOpeData& operation, TRun& run);
    TParamCollectionItem& MakeTemporary(TOpeData& operation, TRun& run);
    void EvaluateOperation(TOpeData& operation, TParamCollectionItem& target, TRun& run);

    std::vector<std::unique_ptr<TOpeData>> operations_;
    std::unique_ptr<TCustomParam> result_;
    // Names of the temporaries, by slot.
    std::vector<std::string> tempNames_;
    // Slot of "____arg" when the last operation assigns it, else -1.
    int argSlot_ = -1;
    bool running_ = false;
    // By slot, the temporaries that live out of the store, since nothing can look for them there while
    // they stand: where the expression reads no @Temp, those its operations after the last function
    // call make (all where it calls none). The others stand in the store for the run.
    std::unique_ptr<TTemporaries> temporaries_;
    // The previous Result, kept to take the next one without allocating.
    std::unique_ptr<TCustomParam> spareResult_;
    // By slot: the temporaries that stood in the store in the last run, kept with their names to stand
    // in it again rather than be made anew. They wait outside it until somebody looks there
    // (TParamCollection::AddWaiting), so that a run whose functions never look pays nothing for them.
    std::vector<std::unique_ptr<TParamCollectionItem>> parked_;
};

}  // namespace kavo
