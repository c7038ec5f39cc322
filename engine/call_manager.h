#pragma once
// The interpreter: a cache of loaded pages, the current page and program counter, a call stack for page
// calls and interrupted contexts, and the small state machine that interleaves the main script with the
// handlers of queued events, nested by event level.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/array_string.h"
#include "files/obj_list.h"
#include "files/qr_memory_stream.h"
#include "script/param_value.h"
#include "script/scene_link.h"

namespace kavo {

class TCommand;
class TInterpreterPageLink;
class TPage;

// One call frame: where to return and what to restore there.
struct TStack {
    std::string pageName;
    int32_t returnIndex = 0;
    bool entered = false;
    std::string resultName;  // receives the called page's return value; empty: none
    TArrayString arguments;
    TComponentId sender = 0;
    bool runThrough = false;
    std::unique_ptr<TQrMemoryStream> state;  // the interrupted command's running state
    std::unique_ptr<TCustomParam> returnValue;
    // Pushed for an event handler rather than by a page call.
    bool eventFrame = false;
};

// Every change of the number of frames becomes the variable store's call level.
class TStackList {
public:
    TStack& Push();
    // "スタックエラー" on an empty stack.
    std::unique_ptr<TStack> Pop();
    void Clear();
    int Count() const { return frames_.Count(); }
    TStack& GetFrame(int index) const { return *frames_[index]; }

private:
    void PublishLevel() const;
    TObjList<TStack> frames_;
};

// Times one run of the script: from a quarter of a second on, every few thousand steps, it asks whether
// the window has been asked to close, so that a script that never waits can still be stopped.
class TRunWatch {
public:
    static constexpr uint32_t kStepsPerLook = 4096;
    static constexpr uint32_t kQuietMs = 250;

    // Counts a step; true when the run is to stop.
    bool CloseAsked();

private:
    uint32_t steps_ = 0;
    bool started_ = false;  // the clock is read from the first look on, not on every short run
    uint32_t start_ = 0;
};

class TCallMan {
public:
    static constexpr int kPageCacheLimit = 10;
    // Frames of page calls: far above any real script, low enough that an endless recursion stops long
    // before memory runs out.
    static constexpr int kCallDepthLimit = 1000000;

    TCallMan();
    ~TCallMan();
    TCallMan(const TCallMan&) = delete;
    TCallMan& operator=(const TCallMan&) = delete;

    // Makes the page current from its first command and drops every running context.
    TPage* Start(std::string_view name);
    // The cached page, loaded when missing (the file system's error passes on); sets pc to 0 when it
    // comes back.
    TPage* GetPage(std::string_view name);
    TPage* GetPageAt(int index) const { return pages_.at(static_cast<size_t>(index)).get(); }
    int PageCount() const { return static_cast<int>(pages_.size()); }

    // One tick's worth of script. It also ends when a step leaves its command entered (a command that
    // waits goes on at the next tick, whatever its run-through byte says) and when the window is asked
    // to close during a long run.
    void Run();
    // 0 nothing stepped, 1 returned into the main script's context, -1 returned into an event context,
    // 2 the stepped command yields.
    int StepOnce();
    // 1 when a handler was started.
    int DispatchEvent(int32_t level);
    bool IsBlocked() const;

    int32_t GetArgCount() const { return arguments_.GetCount(); }
    std::string GetArg(int32_t index) const;
    std::string GetSenderName() const;
    // The top frame's return value; nullptr when the stack is empty.
    TCustomParam* GetResultValue() const;

    // What the commands work on.
    TStackList& Stack() { return stack_; }
    TArrayString& Arguments() { return arguments_; }
    TComponentId Sender() const { return sender_; }
    bool RunThrough() const { return runThrough_; }
    void SetRunThrough(bool on) { runThrough_ = on; }
    TPage* CurrentPage() const { return currentPage_; }
    // A Call past this many frames fails.
    int CallDepthLimit() const { return callDepthLimit_; }
    void SetCallDepthLimit(int limit) { callDepthLimit_ = limit; }
    int32_t ProgramCounter() const { return pc_; }
    bool Entered() const { return entered_; }
    int32_t State() const { return state_; }
    int32_t EventLevel() const { return eventLevel_; }

    // The command of the latest trace line; only compared, never used.
    const TCommand* LastTraced() const { return lastTraced_; }
    void SetLastTraced(const TCommand* command) { lastTraced_ = command; }

private:
    // Pops a frame and resumes its context; a page that cannot be loaded again ends at once.
    int ReturnFromPage(int y);
    void StoreResult(const TStack& frame);

    std::vector<std::unique_ptr<TPage>> pages_;  // most recently used first
    TPage* currentPage_ = nullptr;
    int32_t pc_ = 0;
    bool runThrough_ = false;
    TStackList stack_;
    bool entered_ = false;
    TArrayString arguments_;
    int32_t state_ = 0;
    TComponentId sender_ = 0;
    int32_t eventLevel_ = 2;
    const TCommand* lastTraced_ = nullptr;
    // What the message history reads of the pages; the newest interpreter's is installed.
    std::unique_ptr<TInterpreterPageLink> pageLink_;
    bool stayedEntered_ = false;  // the latest step left its command entered, at the same place
    int callDepthLimit_ = kCallDepthLimit;
};

// The newest interpreter, whose call the system variables describe (arguments, sender, result value);
// nullptr while none exists.
inline TCallMan* CurrentCallMan = nullptr;

// One line of the script trace, "<clock in 8 hex digits> : <place>(<line>)"; nothing without the log
// library.
void WriteTraceLine(std::string_view place, int32_t line);

// Whether a project file can be had: the project's test (which may ask for a disc), else the file
// system's.
bool IsProjectFileAvailable(std::string_view name);

// Runs expression text compiled at run time: the run-time compiler's RunExpressionString, which tests
// may replace.
using TRunExpressionString = bool (*)(std::string_view text);
extern TRunExpressionString RunExpressionStringHook;

// A text as a string constant of the expression language: quotes and backslashes escaped, so that the
// compiler gives back exactly the same bytes.
std::string QuoteStringConstant(std::string_view text);

}  // namespace kavo
