#pragma once
// The command base: every command of a script page reads its own record, is entered once when the
// program counter first reaches it and is executed at every step until it moves the program counter.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include "files/qr_memory_stream.h"
#include "files/stream.h"
#include "script/parser.h"

namespace kavo {

class TCallMan;
class TPage;

class TCommand {
public:
    TCommand(TPage& page, uint8_t code) : page_(&page), code_(code) {}
    virtual ~TCommand() = default;
    TCommand(const TCommand&) = delete;
    TCommand& operator=(const TCommand&) = delete;

    uint8_t GetCode() const { return code_; }
    virtual bool GetRunThrough() const { return runThrough_ != 0; }
    virtual bool GetDisabled() const { return disabled_ != 0; }
    virtual void SetDisabled(bool disabled) { disabled_ = disabled ? 1 : 0; }
    // While an entered command answers true, no queued event is dispatched.
    virtual bool BlocksEvents() const { return false; }
    virtual bool MatchesLabel(std::string_view) const { return false; }
    // The base record: indent, disabled, run-through, line number.
    virtual void LoadFromStream(TStream& stream);
    virtual void Enter(TCallMan&) {}
    // page and pc are the interpreter's current page and program counter; a nil page ends the page.
    virtual void Execute(TCallMan& callMan, TPage*& page, int32_t& pc);
    // The running state of an entered command, kept while an event handler interrupts it.
    virtual void SaveState(std::unique_ptr<TQrMemoryStream>&) {}
    virtual void LoadState(TStream&) {}
    virtual void FinishNow() {}
    // A command that waits across ticks; a handler that reaches it lets further events run.
    virtual bool YieldsControl() const { return false; }

    // Reads the 7-byte header "kavo" + three digits and returns the number; without the header the
    // position is restored and the result is 0.
    static int32_t ReadStateHeader(TStream& stream);
    static void WriteStateHeader(TStream& stream);

    TPage& Page() const { return *page_; }
    int32_t Indent() const { return indent_; }
    int32_t LineNumber() const { return line_; }

protected:
    // Runs an expression; its value, or nullptr when it left none.
    static const TCustomParam* Evaluate(TKavoParser& expression);
    // Whether the expression left a value whose flag reading is true.
    static bool IsTrue(TKavoParser& expression);
    static int32_t IntOf(TKavoParser& expression, int32_t otherwise);
    static std::string StrOf(TKavoParser& expression);

    TPage* page_;

private:
    uint8_t code_;
    uint8_t runThrough_ = 0;
    uint8_t disabled_ = 0;
    int32_t line_ = 0;
    int32_t indent_ = 0;
};

// Reads an int32 count and that many expressions.
void ReadExpressionList(TStream& stream, std::vector<std::unique_ptr<TKavoParser>>& list);
// Reads the stored expressions one after another, in the order given.
void ReadExpressions(TStream& stream, std::initializer_list<TKavoParser*> expressions);

}  // namespace kavo
