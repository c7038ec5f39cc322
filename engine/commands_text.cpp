/*
 * Runs the page commands that work on message boxes, text history, read marks, media and menus. A
 * command evaluates its stored expressions when it runs, looks its component up by name, and lets
 * the script go on by raising pc; with pc left alone it stays current and is stepped again. The
 * two waiting commands do their work once in Enter, keep a handle and flags in the shared base,
 * and let Execute poll these until the component is done or gone.
 */
#include "engine/commands_text.h"

#include "components/history_formats.h"
#include "components/kavo_base_list.h"
#include "components/kavo_mes.h"
#include "components/kavo_read_list.h"
#include "engine/call_manager.h"
#include "engine/page.h"
#include "files/stream_io.h"
#include "files/vr_file_manager.h"

namespace kavo {

namespace {

// A component of another kind fails the cast and counts as not found, so callers need to test for
// nullptr alone.
TKavoMes* FindMessageBox(std::string_view name) {
    return Bases != nullptr ? dynamic_cast<TKavoMes*>(Bases->FindControl(name)) : nullptr;
}

TKavoObject* FindNamed(std::string_view name) {
    return Bases != nullptr && !name.empty() ? Bases->FindComponent(name) : nullptr;
}

}  // namespace

void TComTargetWait::SaveState(std::unique_ptr<TQrMemoryStream>& state) {
    state = std::make_unique<TQrMemoryStream>();
    WriteStateHeader(*state);
    const TKavoObject* object = ExistingTarget();
    WriteStreamString(*state, object != nullptr ? object->GetName() : std::string());
    WriteStreamByte(*state, wait_);
    WriteStreamByte(*state, blocksEvents_);
}

// Reads the fields in the order SaveState writes them. The name is resolved through FindTarget, so
// the derived command decides what qualifies: for TComTextIns a component that is not a message
// box leaves no target.
void TComTargetWait::LoadState(TStream& stream) {
    const int32_t version = ReadStateHeader(stream);
    const std::string name = ReadStreamString(stream);
    wait_ = ReadStreamByte(stream);
    // Older states hold no such byte, and reading one would consume data that is not this flag.
    if (version >= 100) blocksEvents_ = ReadStreamByte(stream);
    target_ = TKavoHandle(FindTarget(name));
}

TKavoObject* TComTargetWait::ExistingTarget() const {
    return Bases != nullptr ? target_.Get(*Bases) : nullptr;
}

// --- message boxes

void TComTextIns::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    const int32_t size = ReadStreamCount(stream, 1);
    textData.resize(static_cast<size_t>(size));
    stream.ReadBuffer(textData.data(), size);
    ReadExpressions(stream, {&messageBox, &recordMark, &wait});
    // Pages before version 107 do not store this expression; reading it regardless would shift
    // every record after it.
    if (Page().Version() >= 107) blocksEvents.LoadFromStream(stream);
}

// Starts the text once; Execute then polls the result. The fields are reset first because the same
// command object can be entered again, and each early return must leave no old target or wait
// behind.
void TComTextIns::Enter(TCallMan&) {
    target_ = TKavoHandle();
    wait_ = 0;
    blocksEvents_ = IsTrue(blocksEvents) ? 1 : 0;
    if (textData.empty()) return;
    const std::string name = StrOf(messageBox);
    TKavoMes* box = name.empty() ? nullptr : FindMessageBox(name);
    if (box == nullptr) return;
    target_ = TKavoHandle(box);
    box->SourceKind = TKavoMes::kFromScript;
    box->FirstLineOffset = 0;
    // The box reads the text through this page, by the command's index.
    const int32_t index = Page().IndexOfCommand(this);
    // The page name and the command index are what finding this text again takes, as
    // TPage::MessageText looks it up by index.
    if (IsTrue(recordMark)) {
        box->SourceKind = TKavoMes::kFromRecordingCommand;
        box->SourcePage = Page().GetName();
        box->SourceCommand = index;
    }
    box->MesData->ClearLines();
    box->MesData->Lines().AddLine(Page().GetName(), index, 0, -1, 0, {});
    box->PackEntries = false;
    box->BeginText(false);
    if (box->GetCount() > 0) box->SetIndex(0);
    // Set last, so that a failure in the steps above leaves no wait behind.
    wait_ = IsTrue(wait) ? 1 : 0;
}

// Stays while the box exists and its count is not zero; a box deleted meanwhile ends the wait as
// well. Step sets the run-through flag from the command before each call, so it has to be taken
// back at every waiting step.
void TComTextIns::Execute(TCallMan& callMan, TPage*&, int32_t& pc) {
    const TKavoObject* box = ExistingTarget();
    if (box != nullptr && wait_ != 0 && box->GetCount() != 0) {
        callMan.SetRunThrough(false);
        return;
    }
    ++pc;
}

TKavoObject* TComTextIns::FindTarget(std::string_view name) const {
    return FindMessageBox(name);
}

void TComTextClr::Execute(TCallMan&, TPage*&, int32_t& pc) {
    // Raised before the work, here and in the other commands that do not wait: Step swallows
    // exceptions, and a command that failed with pc unchanged would be stepped again without end.
    ++pc;
    if (TKavoMes* box = FindMessageBox(StrOf(component))) {
        box->SourceKind = TKavoMes::kFromScript;
        box->SetText({});
    }
}

// --- history and read marks

void TComCallHist::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    ReadExpressions(stream, {&messageBox, &start, &count, &flag});
    if (Page().Version() >= 111) historyFormat.LoadFromStream(stream);
}

void TComCallHist::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    TKavoMes* box = FindMessageBox(StrOf(messageBox));
    if (box == nullptr) return;
    const TCustomParam* first = Evaluate(start);
    if (first == nullptr) return;
    int64_t from = first->GetAsInt();
    // A count without a value means 1, while a start without a value has already ended the
    // command.
    int64_t n = IntOf(count, 1);
    const std::string formatName = StrOf(historyFormat);
    const bool pack = IsTrue(flag);
    TKavoHistoryFormat* format =
        HistoryFormatMan != nullptr ? HistoryFormatMan->FindFormat(formatName) : nullptr;
    if (format == nullptr) return;
    TKavoNewHistory& history = format->History();
    // The count is not shortened with it: start -3 and count 5 replay records 0 to 4. At the other
    // end, with 10 records, start 7 and count 5 leave 3, and start 12 gives -2, which replays
    // nothing.
    if (from < 0) from = 0;
    // In 64 bits: a start near the top of the range must not wrap round into the records.
    if (history.Count64() < from + n) n = history.Count64() - from;
    if (n <= 0) return;
    box->PackEntries = pack;
    history.ReplayHistory(from, n, *box);
}

void TComClrHist::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    if (HistoryFormatMan != nullptr) HistoryFormatMan->ClearHistories();
}

void TComEntryHist::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    component.LoadFromStream(stream);
    if (Page().Version() >= 111) historyFormat.LoadFromStream(stream);
}

void TComEntryHist::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    const TKavoObject* model = FindNamed(StrOf(component));
    const std::string formatName = StrOf(historyFormat);
    if (HistoryFormatMan == nullptr) return;
    // A name not yet known gets a new format here, whereas TComCallHist gives up on one.
    TKavoHistoryFormat& format = HistoryFormatMan->GetOrAddFormat(formatName);
    if (model == nullptr) {
        format.ClearLayout();
        return;
    }
    format.Layout = {model->GetFontHeight(), model->GetFontBorder(), model->GetFontShadow(),
                     model->GetWidth(),      model->GetHeight(),     model->GetLineSpace()};
}

void TComClrRead::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    if (TextRead != nullptr) TextRead->Clear();
}

// --- media and menus

void TComMovieStop::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    ReadExpressions(stream, {&component, &fadeTime, &wait});
    if (Page().Version() >= 107) blocksEvents.LoadFromStream(stream);
}

void TComMovieStop::Enter(TCallMan&) {
    blocksEvents_ = IsTrue(blocksEvents) ? 1 : 0;
    wait_ = 0;
    target_ = TKavoHandle();
    TKavoObject* object = FindNamed(StrOf(component));
    if (object == nullptr) return;
    const int32_t fade = IntOf(fadeTime, 0);
    if (fade > 0) {
        const std::string source = object->GetSource();
        const TVrFileManager* files = VrFileManager();
        // A "CD_" source counts as playable without a file lookup. For others a missing file means
        // stopped, whatever state the component reports.
        const bool playable = source.starts_with("CD_") || (files != nullptr && files->HasFile(source));
        const uint8_t state = playable ? object->GetPlayState() : static_cast<uint8_t>(LP_STOP);
        // Only what plays has anything to fade out; it removes itself at the end of the fade.
        if (state == LP_PLAY || state == LP_PLAYFADE) {
            object->SetDelay(fade);
            object->SetPlayState(LP_STOPFADE);
            target_ = TKavoHandle(object);
        }
    } else {
        object->SetPlayState(LP_STOP);
        // No handle is kept on this path, so Execute moves on at once even when a wait was asked
        // for.
        object->Delete();
    }
    wait_ = IsTrue(wait) ? 1 : 0;
}

void TComMovieStop::Execute(TCallMan& callMan, TPage*&, int32_t& pc) {
    if (wait_ != 0 && ExistingTarget() != nullptr) {
        callMan.SetRunThrough(false);
        return;
    }
    ++pc;
}

// An empty name is no component (it would find the screen and wait for ever).
TKavoObject* TComMovieStop::FindTarget(std::string_view name) const {
    return FindNamed(name);
}

void TComMediaPlay::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    const std::string name = StrOf(component);
    if (TKavoObject* object = Bases != nullptr ? Bases->FindComponent(name) : nullptr)
        object->PlayFromStart();
}

// The name is evaluated and looked up anew at each step, so nothing has to be kept between steps.
void TComMenuClose::Execute(TCallMan& callMan, TPage*&, int32_t& pc) {
    if (TKavoObject* object = FindNamed(StrOf(component))) {
        object->SetPlayState(LP_STOPFADE);
        ++pc;
        return;
    }
    // Until the menu exists; the rest of the tick goes to the scene, as a waiting command's does.
    callMan.SetRunThrough(false);
}

}  // namespace kavo
