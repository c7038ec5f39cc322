/*
 * Runs the control flow of script pages: branches, jumps, calls, waits, loops, variables, save and
 * load requests, and restarts. A command steers the interpreter through its page and pc
 * references: it moves pc within the page, replaces page to go elsewhere, sets page to null to end
 * it, or leaves pc alone to be run again at the next step. If blocks are found by indent, while
 * loops and jumps use stored command indexes. A call keeps its caller's context in a frame on
 * callMan's stack, and TComPCReset may later rewrite such a frame.
 */
#include "engine/commands_flow.h"

#include "engine/call_manager.h"
#include "engine/page.h"
#include "engine/project.h"
#include "files/error.h"
#include "files/stream_io.h"
#include "platform/text_encoding.h"
#include "script/db_manager.h"
#include "script/param_store.h"
#include "script/run_state.h"
#include "script/vocabulary.h"

namespace kavo {

namespace {

// From the command at pc, pc moves past the commands after it that are indented deeper.
void SkipBlock(const TCommand& command, int32_t& pc) {
    // For a command at index 4 with indent 1, followed by indents 2, 3 and 1, pc ends at 7. The
    // end of the page also stops the scan.
    const TPage& page = command.Page();
    ++pc;
    while (pc < page.CommandCount() && page.GetCommand(pc)->Indent() > command.Indent()) ++pc;
}

}  // namespace

// --- blocks

void TComIf::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    condition_.LoadFromStream(stream);
}

// On a false condition the scan goes by indent: deeper commands belong to a body and are skipped,
// a shallower one means the enclosing block is over, and one at the same level either continues
// the chain or ends it. With the command at 10, its body at 11 and 12 and an Else at 13, a false
// condition leaves pc at 14.
void TComIf::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    if (IsTrue(condition_)) return;
    const TPage& page = Page();
    while (pc < page.CommandCount()) {
        TCommand& next = *page.GetCommand(pc);
        if (next.Indent() > Indent()) {
            ++pc;
            continue;
        }
        if (next.Indent() < Indent()) return;
        const auto code = static_cast<CommandCode>(next.GetCode());
        if (code == CommandCode::Elseif) {
            ++pc;
            // The cast relies on the Elseif code belonging only to classes derived from TComIf.
            // Conditions are run one by one until the first true one; after a false one, the
            // indent test above skips its body.
            if (IsTrue(static_cast<TComIf&>(next).Condition())) return;
            continue;
        }
        // An Else is stepped over so that its body runs next; any other command at this level is
        // left for pc to execute.
        if (code == CommandCode::Else) ++pc;
        return;
    }
}

// When stepping reaches this command from the body above it, an earlier branch has already been
// taken, since TComIf itself steps past the Elseif it chooses. The condition is therefore not
// tested and the body is skipped; a following Elseif or Else does the same.
void TComElseif::Execute(TCallMan&, TPage*&, int32_t& pc) { SkipBlock(*this, pc); }

void TComElse::Execute(TCallMan&, TPage*&, int32_t& pc) { SkipBlock(*this, pc); }

void TComLabel::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    name_ = ReadStreamString(stream);
}

// --- jumps and calls

void TComJump::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    pageName_ = ReadStreamString(stream);
    target_ = ReadStreamInt(stream);
    condition_.LoadFromStream(stream);
}

void TComJump::Execute(TCallMan& callMan, TPage*& page, int32_t& pc) {
    ++pc;
    if (!IsTrue(condition_)) return;
    if (!IsProjectFileAvailable(pageName_)) return;
    // Copied first, because fetching a page may evict the one that owns this command. page and pc
    // change only after the fetch succeeds.
    const int32_t target = target_;
    page = callMan.GetPage(pageName_);
    pc = target;
}

void TComCall::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    pageName_ = ReadStreamString(stream);
    target_ = ReadStreamInt(stream);
    resultName_ = ReadStreamString(stream);
    condition_.LoadFromStream(stream);
    ReadExpressionList(stream, arguments_);
}

void TComCall::Execute(TCallMan& callMan, TPage*& page, int32_t& pc) {
    ++pc;
    if (!IsTrue(condition_)) return;
    if (!IsProjectFileAvailable(pageName_)) return;
    TArrayString arguments;
    for (auto& argument : arguments_) {
        const TCustomParam* value = Evaluate(*argument);
        // An argument without a value is dropped rather than passed as empty text, so the ones
        // after it move up: three expressions of which the second leaves nothing arrive as two
        // arguments.
        if (value != nullptr) arguments.Add(value->GetAsStr());
    }
    // An endless recursion fails here as a command error instead of taking all memory, and says so.
    static const std::string kTooDeep = platform::Utf8ToCp932("呼び出しが深すぎます");
    if (callMan.Stack().Count() >= callMan.CallDepthLimit()) {
        if (ReportScriptFailure != nullptr) ReportScriptFailure(kTooDeep);
        throw EKavoError(kTooDeep);
    }
    // The page is loaded before the frame is pushed, so a page that fails to load leaves no frame.
    const int32_t returnIndex = pc;
    const int32_t target = target_;
    TPage* called = callMan.GetPage(pageName_);
    TStack& frame = callMan.Stack().Push();
    frame.pageName = Page().GetName();
    frame.returnIndex = returnIndex;
    frame.resultName = resultName_;
    frame.runThrough = callMan.RunThrough();
    frame.sender = callMan.Sender();
    // The caller's arguments must be stored in the frame before the new ones replace them below.
    frame.arguments.Assign(callMan.Arguments());
    // The type of the result is known only from the called page, another reason to load it before
    // the frame is filled.
    frame.returnValue = CreateValue(called->ResultType());
    callMan.Arguments() = std::move(arguments);
    page = called;
    pc = target;
}

void TComExit::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    condition_.LoadFromStream(stream);
}

void TComExit::Execute(TCallMan&, TPage*& page, int32_t& pc) {
    if (IsTrue(condition_))
        page = nullptr;
    else
        ++pc;
}

void TComBreak::LoadFromStream(TStream& stream) {
    TComExit::LoadFromStream(stream);
    target_ = ReadStreamInt(stream);
}

void TComBreak::Execute(TCallMan&, TPage*& page, int32_t& pc) {
    if (!IsTrue(condition_)) {
        ++pc;
    } else if (target_ >= 0) {
        // The target is an index in the same page. A negative one names no command, and the page
        // then ends as it does with TComExit.
        pc = target_;
    } else {
        page = nullptr;
    }
}

void TComContinue::LoadFromStream(TStream& stream) {
    TComExit::LoadFromStream(stream);
    target_ = ReadStreamInt(stream);
}

void TComContinue::Execute(TCallMan&, TPage*& page, int32_t& pc) {
    ++pc;
    if (!IsTrue(condition_)) return;
    // A negative target ends the page here too.
    if (target_ < 0)
        page = nullptr;
    else
        pc = target_;
}

// --- waiting

void TComWait::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    condition_.LoadFromStream(stream);
    time_.LoadFromStream(stream);
    // Records of older pages end at the time; reading further would consume bytes of the next
    // record.
    if (Page().Version() >= 107) blocks_.LoadFromStream(stream);
}

// The time is evaluated once, on entry, and only counted down afterwards. A time of 0 sets no
// limit, so only the condition can end such a wait.
void TComWait::Enter(TCallMan&) {
    remaining_ = IntOf(time_, 0);
    counter_ = 1;
    blocksEvents_ = IsTrue(blocks_) ? 1 : 0;
}

void TComWait::Execute(TCallMan& callMan, TPage*&, int32_t& pc) {
    const TCustomParam* condition = Evaluate(condition_);
    // Only a value that reads false ends the wait. An expression that leaves no value keeps it
    // going, which is why IsTrue, which treats both alike, is not used.
    if (condition != nullptr && !condition->GetAsBool()) {
        ++pc;
        return;
    }
    // The first step only uses up counter_, and later steps subtract the tick gap. With a time of
    // 100 and a gap of 16, step 2 leaves 84, step 7 leaves 4, and step 8 moves on.
    if (remaining_ != 0) {
        if (counter_ > 0) {
            --counter_;
        } else {
            // Computed in 64 bits so that a time near the 32-bit limit cannot overflow.
            const int64_t left = int64_t{remaining_} - TickGap.load(std::memory_order_relaxed);
            if (left <= 0) {
                ++pc;
                return;
            }
            remaining_ = static_cast<int32_t>(left);
        }
    }
    // Reached only while still waiting: pc has not moved, so this command is executed again.
    callMan.SetRunThrough(false);
}

// The order of the fields is the format that LoadState reads back.
void TComWait::SaveState(std::unique_ptr<TQrMemoryStream>& state) {
    state = std::make_unique<TQrMemoryStream>();
    WriteStateHeader(*state);
    WriteStreamInt(*state, remaining_);
    WriteStreamInt(*state, counter_);
    WriteStreamByte(*state, blocksEvents_);
}

void TComWait::LoadState(TStream& stream) {
    // A state without the header gives 0, and its first bytes are then the remaining time. Such a
    // state has no blocking flag, so blocksEvents_ keeps its present value.
    const int32_t version = ReadStateHeader(stream);
    remaining_ = ReadStreamInt(stream);
    counter_ = ReadStreamInt(stream);
    if (version >= 100) blocksEvents_ = ReadStreamByte(stream);
}

// --- loops and expressions

void TComWhile::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    condition_.LoadFromStream(stream);
    end_ = ReadStreamInt(stream);
}

void TComWhile::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    // A value that is missing counts as false and leaves the loop as well.
    if (!IsTrue(condition_)) pc = end_;
}

void TComWhileInit::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    expression_.LoadFromStream(stream);
}

void TComWhileInit::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    Evaluate(expression_);
}

void TComWhileLoop::LoadFromStream(TStream& stream) {
    TComWhileInit::LoadFromStream(stream);
    loop_ = ReadStreamInt(stream);
}

// Works like the third part of a C for loop: the expression runs after the body and before the
// command at loop_ is executed again.
void TComWhileLoop::Execute(TCallMan&, TPage*&, int32_t& pc) {
    pc = loop_;
    Evaluate(expression_);
}

void TComCalc::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    expression_.LoadFromStream(stream);
}

void TComCalc::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    Evaluate(expression_);
}

// --- variables

void TComVarNew::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    name_ = ReadStreamString(stream);
    valueType_ = ReadStreamByte(stream);
    initial_.LoadFromStream(stream);
    scope_ = ReadStreamByte(stream);
}

// Scope 1 ties a new variable to the current call level, 2 does so and makes it local, and 3 marks
// it as status. An existing variable keeps its level and marks and is only given the initial value
// again.
void TComVarNew::Execute(TCallMan& callMan, TPage*&, int32_t& pc) {
    static const std::string kNoName = platform::Utf8ToCp932("変数名がありません");
    ++pc;
    if (name_.empty()) throw EKavoError(kNoName);
    if (ParamMan == nullptr) return;
    TParamCollection& store = *ParamMan;
    TParamCollectionItem* item = store.FindScoped(name_, scope_ == 2);
    if (item == nullptr) {
        item = &AddNamedVariable(store, valueType_, name_);
        // The level is the number of frames on the stack, the same number that TComPCReset passes
        // to FreeLevel.
        if (scope_ == 1 || scope_ == 2) item->SetLevel(callMan.Stack().Count());
        if (scope_ == 2) item->SetLocal(true);
        if (scope_ == 3) item->SetStatus(true);
    } else if (item->Status()) {
        // A status variable that already exists keeps its value, and the initial expression is not
        // even run.
        return;
    }
    // Through the setter of the record's type, which an existing variable need not have.
    if (const TCustomParam* value = Evaluate(initial_)) SetScalarAs(item->Value(), valueType_, *value);
}

void TComVarDel::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    name_ = ReadStreamString(stream);
}

void TComVarDel::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    if (name_.empty() || ParamMan == nullptr) return;
    if (TParamCollectionItem* item = ParamMan->FindVariable(name_)) ParamMan->Delete(item->Index());
}

// --- game save and load requests

void TComGameSave::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    slot_.LoadFromStream(stream);
    name_ = ReadStreamString(stream);
    // Both later fields came with version 105; an older record ends at the name.
    if (Page().Version() < 105) return;
    number_ = ReadStreamInt(stream);
    caption_.LoadFromStream(stream);
}

void TComGameSave::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    // Both expressions run even without a project, so their side effects do not depend on one. A
    // slot without a value becomes 0.
    const int32_t slot = IntOf(slot_, 0);
    const std::string caption = StrOf(caption_);
    if (Project != nullptr) Project->RequestSave(slot, name_, number_, caption);
}

void TComGameLoad::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    slot_.LoadFromStream(stream);
}

void TComGameLoad::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    const int32_t slot = IntOf(slot_, 0);
    if (Project != nullptr) Project->RequestLoad(slot);
}

// --- resets and the end

void TComPCReset::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    pageName_ = ReadStreamString(stream);
    target_ = ReadStreamInt(stream);
    fullReset_ = ReadStreamByte(stream);
}

// A target page that cannot be had would make the command fail at every step, for ever, and after
// the reset had begun: it is loaded first, and on failure the command is passed over.
void TComPCReset::LoadTarget(TCallMan& callMan, int32_t& pc) const {
    const int32_t here = pc;
    try {
        callMan.GetPage(pageName_);
    } catch (const EKavoError&) {
        pc = here + 1;
        // The error still reaches the caller, but with pc at 7 it finds 8, so the command is not
        // tried again.
        throw;
    }
    pc = here;
}

void TComPCReset::Execute(TCallMan& callMan, TPage*& page, int32_t& pc) {
    LoadTarget(callMan, pc);
    // Loading pages may evict this command's own page: nothing of it is read after the first load.
    const std::string pageName = pageName_;
    const int32_t target = target_;
    const bool full = fullReset_ != 0;
    TStackList& stack = callMan.Stack();
    if (ParamMan != nullptr) ParamMan->FreeLevel(stack.Count());

    if (full) {
        for (int i = stack.Count() - 1; i >= 0; --i) {
            if (ParamMan != nullptr) ParamMan->FreeLevel(i);
            const TStack& frame = stack.GetFrame(i);
            // Only frames with sender 0 whose command had been entered can hold something to
            // finish.
            if (frame.sender != 0 || !frame.entered) continue;
            // A transition interrupted there completes at once; a page that cannot be had is passed over.
            try {
                TPage* interrupted = callMan.GetPage(frame.pageName);
                // A call that was the last command of its page stores an index equal to the
                // command count, so the upper bound has to be checked.
                if (frame.returnIndex >= 0 && frame.returnIndex < interrupted->CommandCount())
                    interrupted->GetCommand(frame.returnIndex)->FinishNow();
            } catch (const EKavoError&) {
            }
        }
        page = callMan.Start(pageName);
        pc = target;
        if (SceneLink != nullptr) SceneLink->ClearEvents();
        return;
    }

    // Finds the lowest frame with a nonzero sender. If there is none but a sender name is set now,
    // the whole stack counts as lying below. For senders 0, 0, 5 the position is 2, and frame 1 is
    // the one rewritten.
    int position = -1;
    for (int i = 0; i < stack.Count(); ++i) {
        if (stack.GetFrame(i).sender != 0) {
            position = i;
            break;
        }
    }
    if (position < 0 && !callMan.GetSenderName().empty()) position = stack.Count();
    bool rewritten = false;
    for (int i = position - 1; i >= 0; --i) {
        TStack& frame = stack.GetFrame(i);
        if (frame.sender != 0) continue;
        if (ParamMan != nullptr) ParamMan->FreeLevel(i);
        // The frame is turned into a fresh start at the target: its result name, arguments and
        // saved state belonged to the interrupted place and must not be carried over.
        frame.pageName = pageName;
        frame.returnIndex = target;
        frame.entered = false;
        frame.resultName.clear();
        frame.arguments.Clear();
        frame.state.reset();
        // The running page goes on with its next command; the target is reached when the rewritten
        // frame is returned to.
        ++pc;
        rewritten = true;
        break;
    }
    // With no frame to redirect, the jump happens at once.
    if (!rewritten) {
        page = callMan.GetPage(pageName);
        pc = target;
    }
    if (SceneLink != nullptr) SceneLink->RemoveRunningEvents();
}

// LoadTarget comes first, so a page that cannot be loaded leaves the scene, the variables and the
// tables as they were. Only then is the game state cleared and the target started through callMan.
void TComReset::Execute(TCallMan& callMan, TPage*& page, int32_t& pc) {
    LoadTarget(callMan, pc);
    const std::string pageName = pageName_;
    const int32_t target = target_;
    if (SceneLink != nullptr) SceneLink->ResetScene();
    if (ParamMan != nullptr) ParamMan->ClearGameVariables();
    DBManager().ClearGameTables();
    if (SceneLink != nullptr) SceneLink->ClearHistoryFormats();
    page = callMan.Start(pageName);
    pc = target;
}

// pc stays where it is, so the script does not run past this command while the termination is
// pending.
void TComTerminate::Execute(TCallMan&, TPage*&, int32_t&) { RequestTermination(); }

}  // namespace kavo
