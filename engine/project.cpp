#include "engine/project.h"

#include <unordered_set>
#include <vector>

#include "engine/call_manager.h"
#include "engine/page.h"
#include "files/error.h"
#include "files/path_routines.h"
#include "files/sjis_case.h"
#include "files/vr_file_manager.h"
#include "graphics/custom_wipe.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "script/param_store.h"
#include "script/run_state.h"
#include "script/vocabulary.h"

namespace kavo {

TProject* Project = nullptr;

namespace {
constexpr std::string_view kOldMediaExtensions = ".wav.wma.ogg.mid";
}  // namespace

bool TProjectSetting::LoadHeader(TStream& stream) {
    version = ReadStreamInt(stream);
    if (version > kNewestVersion) return false;
    title = ReadStreamString(stream);
    screenWidth = ReadStreamInt(stream);
    screenHeight = ReadStreamInt(stream);
    fullScreenWidth = ReadStreamInt(stream);
    fullScreenHeight = ReadStreamInt(stream);
    startPage = ReadStreamString(stream);
    if (version >= kExitPageVersion) exitPage = ReadStreamString(stream);
    registryKey = ReadStreamString(stream);
    return true;
}

void TProjectSetting::LoadFromStream(TStream& stream) {
    if (!LoadHeader(stream)) return;
    imageCode = ReadStreamInt(stream);
    if (version >= kReservedByteVersion) reservedA = ReadStreamByte(stream);
    idleSleep = version >= kIdleSleepVersion ? ReadStreamByte(stream) : 0;
    mediaExtensions = version >= kMediaExtensionsVersion ? ReadStreamString(stream) : std::string(kOldMediaExtensions);
    discPrompt = ReadStreamString(stream);
    discExitText = ReadStreamString(stream);
    // A record is at least its type byte and the name's length.
    const int32_t count = ReadStreamCount(stream, 5);
    variables.clear();
    for (int32_t i = 0; i < count; ++i) {
        TInitialVariable variable;
        variable.type = ReadStreamByte(stream);
        variable.name = ReadStreamString(stream);
        switch (variable.type) {
            case PT_INT:
                variable.intValue = ReadStreamInt(stream);
                break;
            case PT_FLOAT:
                variable.realValue = ReadStreamExtended(stream);
                break;
            case PT_BOOL:
                variable.flagValue = ReadStreamByte(stream);
                break;
            case PT_STR:
                variable.strValue = ReadStreamString(stream);
                break;
            default:
                break;
        }
        variables.push_back(std::move(variable));
    }
    discFolders.LoadFromStream(stream);
}

TProject::TProject()
    : title_(platform::Utf8ToCp932("情報")),
      discPrompt_(platform::Utf8ToCp932("ディスク%dを入れてから[OK]をクリックしてください")),
      discExitText_(platform::Utf8ToCp932("終了します")) {
    TerminateFlag = true;
    Load();
}

namespace {

void ShowWarning(const std::string& cp932Text) {
    platform::CurrentMessageBox().Show(cp932Text, platform::Utf8ToCp932("警告"), platform::MessageButtons::Ok,
                                       platform::MessageIcon::Warning);
}

// A damaged file reaches the engine initialisation's guard with the file's name in front of the reason;
// the file system's own errors name it already.
[[noreturn]] void RethrowNaming(std::string_view name, const EKavoError& error) {
    if (dynamic_cast<const EFileTooLarge*>(&error) != nullptr ||
        dynamic_cast<const EMissingFile*>(&error) != nullptr)
        throw;
    throw EKavoError(std::string(name) + ": " + error.what());
}

}  // namespace

void TProject::Load() {
    TVrFileManager* files = VrFileManager();
    if (files == nullptr) return;
    TProjectSetting setting;
    TMemoryStream stream;
    try {
        files->LoadFile(stream, kProjectFile, kMaxScriptFileSize);
    } catch (const EMissingFile&) {
        // Not an error for the engine, which waits for the user as without a start page; but a black
        // screen would leave the user guessing where the project was looked for.
        // The base folder is a disk path already.
        const std::string folder = platform::Utf8ToCp932(files->BaseDir());
        ShowWarning(folder + "\r\n" + std::string(kProjectFile) + platform::Utf8ToCp932("がありません"));
        return;
    } catch (const EKavoError& error) {
        RethrowNaming(kProjectFile, error);
    }
    if (stream.GetSize() == 0) return;
    try {
        setting.LoadFromStream(stream);
    } catch (const EKavoError& error) {
        RethrowNaming(kProjectFile, error);
    }
    if (setting.version > kNewestVersion) return;

    title_ = setting.title;
    width_ = setting.screenWidth;
    height_ = setting.screenHeight;
    WipeDefaultParams[WP_ZOOMIN] = {width_ / 2, height_ / 2};
    fullScreenWidth_ = setting.fullScreenWidth;
    fullScreenHeight_ = setting.fullScreenHeight;
    startPage_ = setting.startPage;
    exitPage_ = setting.exitPage;
    registryKey_ = setting.registryKey;
    imageCode_ = setting.imageCode;
    reservedA_ = setting.reservedA;
    idleSleep_ = setting.idleSleep;
    mediaExtensions_ = setting.mediaExtensions;
    discPrompt_ = setting.discPrompt;
    discExitText_ = setting.discExitText;
    AddInitialVariables(setting);
    discFolders_ = setting.discFolders;
    TerminateFlag = false;
    LoadDiskFolders();

    callMan_ = std::make_unique<TCallMan>();
    if (!files->HasFile(startPage_)) {
        ShowWarning(platform::Utf8ToCp932("スタートページがありません"));
        TerminateFlag = true;
        return;
    }
    try {
        callMan_->Start(startPage_);
    } catch (const EKavoError& error) {
        TerminateFlag = true;
        RethrowNaming(startPage_, error);
    }
}

void TProject::AddInitialVariables(const TProjectSetting& setting) {
    if (ParamMan == nullptr) return;
    // An existing variable keeps its value, so the system variables cannot be overwritten. The store is
    // asked before anything is added: its buckets put names of one length and first byte together, so
    // asking after each addition would walk every name added before (minutes for a large project). The
    // names added are remembered instead, folded as the store compares them.
    std::vector<bool> existing(setting.variables.size());
    for (size_t i = 0; i < setting.variables.size(); ++i)
        existing[i] = ParamMan->FindVariable(setting.variables[i].name) != nullptr;
    std::unordered_set<std::string> added;
    for (size_t i = 0; i < setting.variables.size(); ++i) {
        const TInitialVariable& variable = setting.variables[i];
        if (existing[i]) continue;
        std::string folded = LowerCaseCp932(variable.name);
        if (added.contains(folded)) continue;
        TParamCollectionItem* item = nullptr;
        try {
            item = &AddNamedVariable(*ParamMan, variable.type, variable.name);
        } catch (const EKavoError&) {
            continue;  // a type without values or a name the store refuses
        }
        added.insert(std::move(folded));
        item->SetStatus(true);
        switch (variable.type) {
            case PT_INT:
                item->SetAsInt(variable.intValue);
                break;
            case PT_FLOAT:
                item->SetAsFloat(variable.realValue);
                break;
            case PT_BOOL:
                item->SetAsBool(variable.flagValue != 0);
                break;
            case PT_STR:
                item->SetAsStr(variable.strValue);
                break;
            default:
                break;
        }
    }
}

void TProject::LoadDiskFolders() {
    TVrFileManager* files = VrFileManager();
    if (files == nullptr || !files->HasFile(kOriginalProjectFile)) return;
    try {
        TMemoryStream stream;
        files->LoadFile(stream, kOriginalProjectFile, kMaxScriptFileSize);
        TProjectSetting original;
        original.LoadFromStream(stream);
        if (original.version <= kNewestVersion) discFolders_ = original.discFolders;
    } catch (const EKavoError&) {
        // a damaged copy leaves the project's own disc folders
    }
}

TProject::~TProject() {
    if (callMan_ != nullptr && !exitPage_.empty()) {
        // A failing exit page must not cut the rest of the shut-down short.
        try {
            callMan_->Start(exitPage_);
            TerminateFlag = false;
            callMan_->Run();
        } catch (const std::exception&) {
        }
        TerminateFlag = true;
    }
}

void TProject::Run() {
    if (callMan_ != nullptr) callMan_->Run();
}

bool TProject::ProcessPending() {
    bool loadRequested = false;
    if (pendingLoad_ >= 0) {
        pendingLoad_ = -1;
        loadRequested = true;
    }
    if (pendingSave_ >= 0) pendingSave_ = -1;
    return loadRequested;
}

void TProject::RequestSave(int32_t slot, std::string_view name, int32_t number, std::string_view caption) {
    pendingSave_ = slot;
    saveName_ = name;
    saveNumber_ = number;
    saveCaption_ = caption;
}

bool TProject::IsFileAvailable(std::string_view name) {
    if (name.empty()) return false;
    TVrFileManager* files = VrFileManager();
    if (files == nullptr) return false;
    if (files->HasFile(name)) return true;
    const int32_t disc = discFolders_.DiskOfPath(name);
    if (disc <= 0) return false;
    // Media are not waited for. A name without an extension gives the bare "." that the list always
    // holds, so it counts as a media file too.
    const std::string extension = LowerCaseCp932(ExtractFileExt(name));
    if ((LowerCaseCp932(mediaExtensions_) + ".").find(extension + ".") != std::string::npos) return false;
    const TDiscPrompt prompt{discPrompt_, discExitText_, title_, [] { RequestTermination(); }};
    return files->AskForDisc(disc, prompt);
}

}  // namespace kavo
