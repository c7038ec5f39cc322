/*
 * Runs the script: Run loops over a small state number, StepOnce carries out one command of the
 * current page, and DispatchEvent saves the running context in a stack frame and switches to the
 * handler of a waiting event. When a page ends, ReturnFromPage pops the frame and resumes what it
 * describes. Frames name their page instead of pointing to it, since the page cache may drop and
 * reload it meanwhile. GetPage zeroes the program counter, so whoever needs the old value must
 * take it before the call or set it after.
 */
#include "engine/call_manager.h"

#include <algorithm>
#include <cstdio>

#include "components/mes_page_link.h"
#include "engine/command.h"
#include "engine/interpreter_page_link.h"
#include "engine/page.h"
#include "engine/project.h"
#include "files/error.h"
#include "files/jstring.h"
#include "files/sjis_case.h"
#include "files/vr_file_manager.h"
#include "platform/text_encoding.h"
#include "script/expression_compiler.h"
#include "script/param_store.h"
#include "script/run_state.h"

namespace kavo {

TRunExpressionString RunExpressionStringHook = RunExpressionString;

bool IsProjectFileAvailable(std::string_view name) {
    if (Project != nullptr) return Project->IsFileAvailable(name);
    return VrFileManager() != nullptr && VrFileManager()->HasFile(name);
}

void WriteTraceLine(std::string_view place, int32_t line) {
    if (KavoLogWrite == nullptr) return;
    char clock[16];
    std::snprintf(clock, sizeof clock, "%.8x", GlobalClock.load(std::memory_order_relaxed));
    std::string text = clock;
    text += " : ";
    text += place;
    text += '(';
    text += std::to_string(line);
    text += ')';
    KavoLogWrite(text.c_str());
}

std::string QuoteStringConstant(std::string_view text) {
    std::string quoted = "\"";
    quoted.reserve(text.size() + 2);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A double-byte character goes as it is: its trail byte may be 0x5C without being a backslash.
        if (IsLeadByte(c) && i + 1 < text.size()) {
            quoted += c;
            quoted += text[++i];
            continue;
        }
        // The text a"b\c comes out as "a\"b\\c". A lead byte at the very end has no trail byte and
        // is copied like a single one.
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

// --- TStackList

void TStackList::PublishLevel() const {
    if (ParamMan != nullptr) ParamMan->SetCallLevel(frames_.Count());
}

TStack& TStackList::Push() {
    frames_.Add(std::make_unique<TStack>());
    PublishLevel();
    return *frames_.Last();
}

std::unique_ptr<TStack> TStackList::Pop() {
    static const std::string kStackError = platform::Utf8ToCp932("スタックエラー");
    if (frames_.Count() == 0) throw EKavoError(kStackError);
    // The frame is taken out before the level is published, so the variable store already sees the
    // caller's level when Pop returns.
    std::unique_ptr<TStack> frame = frames_.Extract(frames_.Count() - 1);
    PublishLevel();
    return frame;
}

void TStackList::Clear() {
    frames_.Clear();
    PublishLevel();
}

// --- TCallMan

TCallMan::TCallMan() : pageLink_(std::make_unique<TInterpreterPageLink>(*this)) {
    MesPageLink = pageLink_.get();
    CurrentCallMan = this;
}

TCallMan::~TCallMan() {
    // A newer interpreter may have put its own links in place; those must outlive this one.
    if (MesPageLink == pageLink_.get()) MesPageLink = nullptr;
    if (CurrentCallMan == this) CurrentCallMan = nullptr;
}

TPage* TCallMan::GetPage(std::string_view name) {
    for (size_t i = 0; i < pages_.size(); ++i) {
        if (pages_[i]->GetName() != name) continue;
        // Moves the page found to the front and shifts those before it back by one: with A, B, C
        // cached, asking for C leaves C, A, B.
        if (i > 0) std::rotate(pages_.begin(), pages_.begin() + static_cast<std::ptrdiff_t>(i),
                               pages_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        pc_ = 0;
        return pages_.front().get();
    }
    auto page = std::make_unique<TPage>();
    page->Load(name);
    pages_.insert(pages_.begin(), std::move(page));
    // Drops the least recently used pages, but stops at the current one, which is still being run;
    // the cache may then exceed its limit for a while. The traced command is forgotten because a
    // new command could get the freed one's address and be taken for it.
    while (static_cast<int>(pages_.size()) > kPageCacheLimit && pages_.back().get() != currentPage_) {
        lastTraced_ = nullptr;
        pages_.pop_back();
    }
    // Set only when a page comes back: a failed load leaves the program counter as it was.
    pc_ = 0;
    return pages_.front().get();
}

TPage* TCallMan::Start(std::string_view name) {
    // Fetched first: if loading throws, the running contexts are still untouched.
    TPage* page = GetPage(name);
    currentPage_ = page;
    pc_ = 0;
    entered_ = false;
    arguments_.Clear();
    state_ = 0;
    stack_.Clear();
    sender_ = 0;
    if (SceneLink != nullptr)
        for (int32_t level = 1; level <= eventLevel_; ++level) SceneLink->RemoveEventsByLevel(level);
    eventLevel_ = 2;
    return page;
}

// Events are held back only while a command that blocks them is entered, not when it is merely
// next.
bool TCallMan::IsBlocked() const {
    return currentPage_ != nullptr && pc_ >= 0 && pc_ < currentPage_->CommandCount() && entered_ &&
           currentPage_->GetCommand(pc_)->BlocksEvents();
}

std::string TCallMan::GetArg(int32_t index) const {
    return index >= 0 && index < arguments_.GetCount() ? arguments_[index] : std::string();
}

std::string TCallMan::GetSenderName() const {
    if (state_ == 0 || sender_ == 0 || SceneLink == nullptr) return {};
    return SceneLink->ComponentName(sender_);
}

TCustomParam* TCallMan::GetResultValue() const {
    return stack_.Count() == 0 ? nullptr : stack_.GetFrame(stack_.Count() - 1).returnValue.get();
}

int TCallMan::StepOnce() {
    stayedEntered_ = false;
    if (currentPage_ == nullptr) {
        // A page that could not be loaded again left no current page; go on returning from the
        // frame below.
        if (stack_.Count() > 0) return ReturnFromPage(0);
        runThrough_ = false;
        return 0;
    }
    TPage* page = currentPage_;
    const int32_t pcBefore = pc_;
    bool yields = false;
    page->Step(*this, page, yields, entered_, pc_);
    const int y = yields ? 2 : 0;
    if (page != nullptr) {
        // Must be worked out before currentPage_ is overwritten. A command that jumped, even into
        // a command already entered, does not count as staying.
        stayedEntered_ = page == currentPage_ && pc_ == pcBefore && entered_;
        currentPage_ = page;
        return y;
    }
    if (stack_.Count() == 0) {
        runThrough_ = false;
        return y;
    }
    return ReturnFromPage(y);
}

int TCallMan::ReturnFromPage(int y) {
    // Count still includes the ending page's frame here, so its own variables are freed; after the
    // pop, StoreResult works at the caller's level.
    if (ParamMan != nullptr) ParamMan->FreeLevel(stack_.Count());
    std::unique_ptr<TStack> frame = stack_.Pop();
    StoreResult(*frame);
    try {
        currentPage_ = GetPage(frame->pageName);
    } catch (const std::exception&) {
        // The next step goes on returning, from the frame below.
        currentPage_ = nullptr;
    }
    // After GetPage, which has just set it to 0.
    pc_ = frame->returnIndex;
    entered_ = frame->entered;
    runThrough_ = frame->runThrough;
    arguments_ = std::move(frame->arguments);
    sender_ = frame->sender;
    if (frame->state != nullptr && currentPage_ != nullptr && pc_ >= 0 && pc_ < currentPage_->CommandCount()) {
        frame->state->SetPosition(0);
        try {
            currentPage_->GetCommand(pc_)->LoadState(*frame->state);
        } catch (const std::exception&) {
            // the command keeps the state it has
        }
    }
    // A page call that returns inside a handler is an ordinary step of that handler: only the end of
    // a handler counts as a return for the event levels.
    if (!frame->eventFrame) return y;
    // The sender is the resumed context's by now, and 0 stands for the main script. Back in a
    // handler, a step that did not yield gives -1, and one that did gives 2.
    if (sender_ == 0) return 1;
    return y == 0 ? -1 : y;
}

void TCallMan::StoreResult(const TStack& frame) {
    if (frame.resultName.empty() || frame.returnValue == nullptr || ParamMan == nullptr) return;
    // A value that cannot be converted leaves the script running; the error goes no further.
    if (TParamCollectionItem* target = ParamMan->FindVariable(frame.resultName)) {
        try {
            target->AssignConverted(*frame.returnValue);
        } catch (const std::exception&) {
        }
        return;
    }
    // An element or another target that is not a plain variable.
    if (RunExpressionStringHook != nullptr)
        RunExpressionStringHook(frame.resultName + " = " + QuoteStringConstant(frame.returnValue->GetAsStr()));
}

int TCallMan::DispatchEvent(int32_t level) {
    if (IsBlocked() || SceneLink == nullptr) return 0;
    TEventRecord* event = SceneLink->NextWaitingEvent();
    if (event == nullptr) return 0;
    std::string file = event->handler;
    const std::string label = SplitFileLabel(file);
    // The last three characters give way to the compiled page's extension: "door.txt" becomes
    // "door.ksb".
    file = file.substr(0, file.size() >= 3 ? file.size() - 3 : 0) + "ksb";
    // An event whose handler page cannot be had would stay first and hold up every later one.
    if (!IsProjectFileAvailable(file)) {
        SceneLink->RemoveEvent(event);
        return 0;
    }
    // Saved now because GetPage resets it.
    const int32_t returnIndex = pc_;
    TPage* handler = nullptr;
    try {
        handler = GetPage(file);
    } catch (const std::exception&) {
        SceneLink->RemoveEvent(event);
        return 0;
    }
    TStack& frame = stack_.Push();
    frame.pageName = currentPage_ != nullptr ? currentPage_->GetName() : std::string();
    frame.returnIndex = returnIndex;
    frame.entered = entered_;
    frame.arguments.Assign(arguments_);
    frame.sender = sender_;
    frame.runThrough = runThrough_;
    frame.eventFrame = true;
    // Only a command already entered has a state worth saving; ReturnFromPage loads it back so
    // that the command goes on where it was interrupted.
    if (currentPage_ != nullptr && returnIndex >= 0 && returnIndex < currentPage_->CommandCount() && entered_)
        currentPage_->GetCommand(returnIndex)->SaveState(frame.state);

    currentPage_ = handler;
    // An empty or unknown label starts the handler at its first command.
    const int32_t start = label.empty() ? -1 : handler->IndexOfLabel(label);
    pc_ = start < 0 ? 0 : start;
    if (KavoLogWrite != nullptr && pc_ < handler->CommandCount())
        WriteTraceLine("<Event>" + file, handler->GetCommand(pc_)->LineNumber());
    entered_ = false;
    // The event stays queued while its handler runs; the level marks it for RemoveEventsByLevel
    // once the handler has returned.
    event->level = level;
    arguments_.Assign(event->arguments);
    sender_ = event->sender;
    state_ = 1;
    return 1;
}

void TCallMan::Run() {
    TRunWatch watch;
    while (!TerminateFlag) {
        if (watch.CloseAsked()) {
            TerminateFlag = true;
            return;
        }
        // State 0 steps the main script, 1 a handler started from it, 2 looks for an event to
        // nest, and 3 steps nested handlers. If a level 1 handler yields, the run ends in state 2;
        // the next run may start a level 2 handler, raising eventLevel_ to 3, and its return
        // lowers it to 2 again.
        switch (state_) {
            case 0:
                if (DispatchEvent(1) == 0) {
                    StepOnce();
                    if (stayedEntered_) return;
                }
                break;
            case 1: {
                const int r = StepOnce();
                if (r == 1) {
                    if (SceneLink != nullptr) SceneLink->RemoveEventsByLevel(1);
                    state_ = 0;
                    // Keeps the loop going into the main script, as the test at the end would
                    // otherwise stop here.
                    runThrough_ = true;
                } else if (r == 2) {
                    eventLevel_ = 2;
                    state_ = 2;
                    return;
                } else if (stayedEntered_) {
                    return;
                } else if (state_ != 1) {
                    // The step itself changed the state, as Start does when it resets it to 0; the
                    // run goes on from there.
                    runThrough_ = true;
                }
                break;
            }
            case 2:
                if (DispatchEvent(eventLevel_) == 1) {
                    ++eventLevel_;
                    // DispatchEvent has just set state 1, so this must come after it. eventLevel_
                    // now stands one above the new handler's level.
                    state_ = 3;
                } else {
                    // Nothing to nest: go on with the nested handler if one is running, else with
                    // the level 1 handler.
                    state_ = eventLevel_ > 2 ? 3 : 1;
                }
                break;
            default: {
                const int r = StepOnce();
                if (r == 1 || r == -1) {
                    --eventLevel_;
                    if (SceneLink != nullptr) SceneLink->RemoveEventsByLevel(eventLevel_);
                    // No nested handler is left; state 2 tries the next event before the level 1
                    // handler goes on.
                    if (eventLevel_ <= 2) state_ = 2;
                } else if (r == 2) {
                    state_ = 2;
                    return;
                } else if (stayedEntered_) {
                    return;
                }
                break;
            }
        }
        // Run-through matters only for the main script; handlers go on until they yield, wait or
        // return.
        if (!runThrough_ && state_ == 0) return;
    }
}

bool TRunWatch::CloseAsked() {
    // The first look, at step 4096, merely starts the clock, so the earliest possible stop is at
    // step 8192.
    if (++steps_ % kStepsPerLook != 0 || CloseRequestPending == nullptr) return false;
    if (!started_) {
        started_ = true;
        start_ = RunTimer();
        return false;
    }
    return RunTimer() - start_ >= kQuietMs && CloseRequestPending();
}

}  // namespace kavo
