/*
 * Commands that steer a script through the page and pc references Execute receives, so a command
 * can change where the script goes on. LoadFromStream takes the operands from the command's
 * record: those held as TKavoParser are expressions for run time, while page names and targets are
 * plain values. GetRunThrough, YieldsControl and BlocksEvents are answers a command gives about
 * itself, and a class that doesn't override them gives TCommand's. The wait also carries progress
 * from one execution to the next, and it alone here overrides SaveState and LoadState.
 */
#pragma once
// The commands that steer the interpreter and the script's state: blocks by indentation, loops, labels,
// jumps, page calls, waits, expressions, variables, game save and load requests, resets and the end.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/command.h"

namespace kavo {

class TComIf : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;
    // Hands out the parser itself, not a value, so a caller that executes it changes the result
    // this command holds. The reference is valid only while the command lives.
    TKavoParser& Condition() { return condition_; }

private:
    TKavoParser condition_;
};

// Reached by execution, the previous branch has run: its own block is skipped.
class TComElseif final : public TComIf {
public:
    using TComIf::TComIf;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;
};

// With no loader of its own, it takes nothing from the record beyond what TCommand reads.
class TComElse final : public TCommand {
public:
    using TCommand::TCommand;
    bool GetRunThrough() const override { return true; }
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;
};

class TComLabel : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;
    // An exact comparison of bytes: "Start" does not match "start", and an empty name matches a
    // label whose name is empty.
    bool MatchesLabel(std::string_view name) const override { return name == name_; }
    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

// Shares the label's loader and name_, so MatchesLabel also answers true for a comment with the
// wanted text. GetDisabled is what tells the two apart.
class TComComment final : public TComLabel {
public:
    using TComLabel::TComLabel;
    bool GetDisabled() const override { return true; }
    bool GetRunThrough() const override { return false; }
};

class TComJump final : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;

private:
    std::string pageName_;
    int32_t target_ = 0;
    TKavoParser condition_;
};

class TComCall final : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;

private:
    std::string pageName_;
    int32_t target_ = 0;
    std::string resultName_;
    TKavoParser condition_;
    // Each parser is allocated separately, so its address stays the same when the vector grows.
    // The command owns them all.
    std::vector<std::unique_ptr<TKavoParser>> arguments_;
};

// Also the base of break and continue, which use the protected condition_ but replace both the
// loader and Execute. Each of them adds its own target_, which can't be reached through a TComExit
// pointer.
class TComExit : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;

protected:
    TKavoParser condition_;
};

class TComBreak final : public TComExit {
public:
    using TComExit::TComExit;
    void LoadFromStream(TStream& stream) override;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;

private:
    int32_t target_ = 0;
};

class TComContinue final : public TComExit {
public:
    using TComExit::TComExit;
    void LoadFromStream(TStream& stream) override;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;

private:
    int32_t target_ = 0;
};

class TComWait final : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;
    bool YieldsControl() const override { return true; }
    // Answers from the stored byte and not from the blocks_ expression, so asking runs no script.
    // Until the byte is set, the answer is false.
    bool BlocksEvents() const override { return blocksEvents_ != 0; }
    void Enter(TCallMan& callMan) override;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;
    // The command fills the caller's owning pointer with a stream of its own. LoadState has to
    // read the fields back in the order they are written here.
    void SaveState(std::unique_ptr<TQrMemoryStream>& state) override;
    void LoadState(TStream& stream) override;

    int32_t Remaining() const { return remaining_; }

private:
    TKavoParser condition_;
    TKavoParser time_;
    TKavoParser blocks_;
    int32_t remaining_ = 0;
    int32_t counter_ = 0;
    uint8_t blocksEvents_ = 0;
};

// Has no Execute of its own: all that sets it apart from TCommand is its two answers, no
// run-through and a yield.
class TComDoEvent final : public TCommand {
public:
    using TCommand::TCommand;
    bool GetRunThrough() const override { return false; }
    bool YieldsControl() const override { return true; }
};

class TComWhile final : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;

private:
    TKavoParser condition_;
    int32_t end_ = 0;
};

// Adds no members. It gives the loop helpers below a common type by which they can be told from
// other commands.
class TComRuntime : public TCommand {
public:
    using TCommand::TCommand;
};

class TComWhileInit : public TComRuntime {
public:
    using TComRuntime::TComRuntime;
    void LoadFromStream(TStream& stream) override;
    bool GetRunThrough() const override { return true; }
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;

protected:
    TKavoParser expression_;
};

// Inherits the run-through answer and expression_ from TComWhileInit, so a change to either there
// also changes this command.
class TComWhileLoop final : public TComWhileInit {
public:
    using TComWhileInit::TComWhileInit;
    void LoadFromStream(TStream& stream) override;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;

private:
    int32_t loop_ = 0;
};

class TComCalc final : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;

private:
    TKavoParser expression_;
};

class TComVarNew final : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;

private:
    std::string name_;
    uint8_t valueType_ = 0;
    TKavoParser initial_;
    uint8_t scope_ = 0;
};

class TComVarDel final : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;

private:
    std::string name_;
};

class TComGameSave final : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;
    bool GetRunThrough() const override { return false; }
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;

private:
    TKavoParser slot_;
    std::string name_;
    int32_t number_ = 0;
    TKavoParser caption_;
};

class TComGameLoad final : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;
    bool GetRunThrough() const override { return false; }
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;

private:
    TKavoParser slot_;
};

class TComPCReset : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;

protected:
    // Being const, it can't alter the command's fields; what it finds goes out through callMan and
    // pc. It gets no page reference, so the page variable of Execute is out of its reach.
    void LoadTarget(TCallMan& callMan, int32_t& pc) const;

    std::string pageName_;
    int32_t target_ = 0;
    uint8_t fullReset_ = 0;
};

// Replaces only Execute: the record, the target and fullReset_ are loaded just as for TComPCReset.
class TComReset final : public TComPCReset {
public:
    using TComPCReset::TComPCReset;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;
};

class TComTerminate final : public TCommand {
public:
    using TCommand::TCommand;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;
};

}  // namespace kavo
