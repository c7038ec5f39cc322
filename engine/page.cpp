/*
 * Turns a page file into a list of command objects and steps them for the interpreter. Load
 * fetches the bytes and LoadFromStream reads the version, the property masks and then a code byte
 * and a record for each command, with a table choosing the class by code. The masks come first
 * because component commands need them to know which expressions their records hold. Step runs a
 * command in two phases, Enter once and then Execute, until pc or the page changes.
 */
#include "engine/page.h"

#include "engine/call_manager.h"
#include "engine/commands_component.h"
#include "engine/commands_flow.h"
#include "engine/commands_scene.h"
#include "engine/commands_text.h"
#include "files/error.h"
#include "files/stream_io.h"
#include "files/vr_file_manager.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "script/param_store.h"
#include "script/run_state.h"
#include "script/vocabulary.h"

namespace kavo {

namespace {

// The base record: indent, disabled, run-through and line number.
constexpr int64_t kBaseRecordBytes = 10;

template <typename T>
std::unique_ptr<TCommand> Make(TPage& page, uint8_t code) {
    return std::make_unique<T>(page, code);
}

using TCommandMaker = std::unique_ptr<TCommand> (*)(TPage&, uint8_t);

// By command code.
constexpr TCommandMaker kMakers[] = {
    Make<TComIf>,           Make<TComElseif>,       Make<TComElse>,         Make<TComLabel>,
    Make<TComJump>,         Make<TComCall>,         Make<TComExit>,         Make<TComWait>,
    Make<TComBoxNew>,       Make<TComImgNew>,       Make<TComMesNew>,       Make<TComTimer>,
    Make<TComMovie>,        Make<TComFlip>,         Make<TComCalc>,         Make<TComVarNew>,
    Make<TComVarDel>,       Make<TComGetProp>,      Make<TComSetProp>,      Make<TComObjDel>,
    Make<TComTextIns>,      Make<TComMovieStop>,    Make<TComClrHist>,      Make<TComCinema>,
    Make<TComCaption>,      Make<TComMenu>,         Make<TComMenuClose>,    Make<TComComment>,
    Make<TComTextClr>,      Make<TComCallHist>,     Make<TComBtnNew>,       Make<TComWhile>,
    Make<TComWhileInit>,    Make<TComWhileLoop>,    Make<TComBreak>,        Make<TComContinue>,
    Make<TComParticleNew>,  Make<TComFireNew>,      Make<TComGameSave>,     Make<TComGameLoad>,
    Make<TComPCReset>,      Make<TComReset>,        Make<TComSound>,        Make<TComEditNew>,
    Make<TComMemoNew>,      Make<TComTerminate>,    Make<TComDoEvent>,      Make<TComClrRead>,
    Make<TComMapImgNew>,    Make<TComWaveNew>,      Make<TComTileNew>,      Make<TComSliderNew>,
    Make<TComScrollbarNew>, Make<TComGaugeNew>,     Make<TComCGCaption>,    Make<TComMediaPlay>,
    Make<TComPrevMenuNew>,  Make<TComPropMotion>,   Make<TComEntryHist>,    Make<TComCabinetSave>,
    Make<TComCabinetLoad>,
};
// This checks the sizes but not the order: two swapped entries would still build, and records
// would then be read by the wrong class.
static_assert(std::size(kMakers) == kCommandCount && kCommandCount == TPage::kMaskCount);

// A command stepped again and again while it waits is traced once.
void TraceStep(TCallMan& callMan, const TPage& page, const TCommand& command) {
    if (KavoLogWrite == nullptr || callMan.LastTraced() == &command) return;
    WriteTraceLine(page.GetName(), command.LineNumber());
    callMan.SetLastTraced(&command);
}

}  // namespace

TPage::~TPage() {
    if (!madeOwnVariable_ || ParamMan == nullptr) return;
    // Looked up again by name instead of through a kept pointer, so a variable that is already
    // gone is simply not found.
    if (TParamCollectionItem* item = ParamMan->FindVariable("\x01" + name_)) ParamMan->Delete(item->Index());
}

// The value type matters only when the variable is made; one that exists is returned with the type
// it has.
TParamCollectionItem* TPage::OwnVariable(uint8_t valueType) {
    if (ParamMan == nullptr) return nullptr;
    const std::string own = "\x01" + name_;
    if (TParamCollectionItem* item = ParamMan->FindVariable(own)) return item;
    TParamCollectionItem& item = AddNamedVariable(*ParamMan, valueType, own);
    madeOwnVariable_ = true;
    return &item;
}

void TPage::Load(std::string_view name) {
    // Cleared before anything can fail, so that no commands of the former page remain under the
    // new name.
    commands_.Clear();
    name_ = name;
    TVrFileManager* files = VrFileManager();
    if (files == nullptr) throw EKavoError(std::string(name) + ":" + platform::Utf8ToCp932("ファイルがありません"));
    TMemoryStream stream;
    files->LoadFile(stream, name, kMaxScriptFileSize);
    if (LoadFromStream(stream)) return;
    static const std::string kRebuild = platform::Utf8ToCp932("リビルドしてください");
    static const std::string kWarning = platform::Utf8ToCp932("警告");
    TerminateFlag = true;
    platform::CurrentMessageBox().Show(name_ + "\r\n" + kRebuild, kWarning, platform::MessageButtons::Ok,
                                       platform::MessageIcon::Warning);
    RequestTermination();
}

// Reads versions 103 to 112. Version 113 gives true with an empty page, version 102 gives false,
// which Load answers with the rebuild warning.
bool TPage::LoadFromStream(TStream& stream) {
    commands_.Clear();
    for (auto& mask : masks_) mask.fill(0);
    version_ = ReadStreamInt(stream);
    if (version_ > kNewestVersion) return true;
    if (version_ < kOldestVersion) return false;
    resultType_ = ReadStreamByte(stream);

    const int32_t maskCount = ReadStreamInt(stream);
    const int32_t recordSize = ReadStreamInt(stream);
    if (recordSize < 0) throw EStreamError("mask record size");
    if (maskCount > 0 && recordSize > 0) {
        // Multiplied in 64 bits, since 65536 records of 65536 bytes would wrap to 0 in 32 bits and
        // pass as fitting.
        CheckStreamHolds(stream, int64_t{maskCount} * recordSize);
        for (int32_t i = 0; i < maskCount; ++i) {
            if (i < kMaskCount) {
                // The file's record size may differ from ours. Of 25 bytes, 21 are kept and 4
                // skipped; 10 bytes fill the front and leave the rest at the zeros set above.
                // Without the skip, the next mask would start in the wrong place.
                const int32_t kept = std::min(recordSize, kMaskBytes);
                stream.ReadBuffer(masks_[static_cast<size_t>(i)].data(), kept);
                stream.Seek(recordSize - kept, SeekOrigin::Current);
            } else {
                stream.Seek(recordSize, SeekOrigin::Current);
            }
        }
    }

    // A command takes at least 11 bytes: its code and the 10-byte base record.
    const int32_t count = ReadStreamCount(stream, 1 + kBaseRecordBytes);
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<TCommand> command = CreateCommand(ReadStreamByte(stream));
        command->LoadFromStream(stream);
        // Added only once its record is read, so a command whose record fails never enters the
        // list.
        commands_.Add(std::move(command));
    }
    return true;
}

std::unique_ptr<TCommand> TPage::CreateCommand(uint8_t code) {
    static const std::string kBadCommand = platform::Utf8ToCp932("不正なコマンド");
    const auto index = static_cast<uint8_t>(code & 0x7F);
    if (index >= kCommandCount) throw EKavoError(kBadCommand);
    // The command is given the masked code: byte 0x85 picks entry 5 and passes 5 on.
    return kMakers[index](*this, index);
}

// With duplicate labels the first one wins; -1 means none matches.
int32_t TPage::IndexOfLabel(std::string_view name) const {
    for (int32_t i = 0; i < commands_.Count(); ++i)
        if (commands_[i]->MatchesLabel(name)) return i;
    return -1;
}

int32_t TPage::IndexOfCommand(const TCommand* command) const { return commands_.IndexOf(command); }

bool TPage::MaskHas(uint8_t code, int id) const {
    const int index = code & 0x7F;
    if (index >= kMaskCount || id < 0 || id >= kMaskBytes * 8) return false;
    // Bits count from the lowest: id 10 is bit 2 of byte 1. With 21 bytes, ids run from 0 to 167.
    return (masks_[static_cast<size_t>(index)][static_cast<size_t>(id / 8)] >> (id % 8)) & 1;
}

const std::string* TPage::MessageText(int32_t index) const {
    if (index < 0 || index >= commands_.Count()) return nullptr;
    const TCommand* command = commands_[index];
    // The static_cast below relies on this test, as the table makes a TComTextIns for this code.
    // The returned pointer refers into the command and ends with it.
    if (command->GetCode() != static_cast<uint8_t>(CommandCode::TextIns)) return nullptr;
    return &static_cast<const TComTextIns*>(command)->textData;
}

// The caller keeps entered and pc between calls, so a waiting command is entered once and executed
// at each step.
void TPage::Step(TCallMan& callMan, TPage*& page, bool& yields, bool& entered, int32_t& pc) {
    if (pc < 0 || pc >= commands_.Count()) {
        page = nullptr;
        return;
    }
    TCommand& command = *commands_[pc];
    // Executing may free this page (a command that loads pages): only locals are used after it.
    TPage* const pageBefore = page;
    const int32_t pcBefore = pc;
    bool entering = false;
    try {
        TraceStep(callMan, *this, command);
        if (!entered) {
            if (command.GetDisabled()) {
                // A disabled command is passed over without being entered, so entered is still
                // false for the next one.
                ++pc;
                return;
            }
            // True only during Enter, which is how the handler below tells a failed entry from a
            // failed execution.
            entering = true;
            command.Enter(callMan);
            entering = false;
            entered = true;
        }
        // Set before Execute, so that a waiting command can override it with false.
        callMan.SetRunThrough(command.GetRunThrough());
        // Asked before Execute, after which the command may no longer exist.
        yields = command.YieldsControl();
        command.Execute(callMan, page, pc);
    } catch (const std::exception&) {
        // The script goes on with whatever the command did before it failed. A command that cannot
        // even be entered would fail the same way at every step, for ever: it is passed over.
        if (entering) ++pc;
    }
    // Also after a failure, so that a command that moved on does not leave the next one entered.
    if (page != pageBefore || pc != pcBefore) entered = false;
}

}  // namespace kavo
