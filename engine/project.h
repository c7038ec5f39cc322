#pragma once
// The project: the compiled game's settings read once from "kavo.kpb", the interpreter that runs its
// pages, the pending game save and load requests, and whether a project file can be had.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/folder_disk_list.h"
#include "files/stream.h"
#include "files/stream_io.h"

namespace kavo {

class TCallMan;

struct TInitialVariable {
    std::string name;
    uint8_t type = 0;  // 1 int, 2 real, 3 flag, 4 string; others carry no value
    int32_t intValue = 0;
    Extended realValue = 0;
    uint8_t flagValue = 0;
    std::string strValue;
};

// The project file's fields, later ones gated by its version.
class TProjectSetting {
public:
    static constexpr int32_t kExitPageVersion = 110;
    static constexpr int32_t kReservedByteVersion = 104;
    static constexpr int32_t kIdleSleepVersion = 106;
    static constexpr int32_t kMediaExtensionsVersion = 109;

    // Reads the fields in file order; a file newer than this player stops after its version. Counts and
    // lengths are checked: a damaged file raises EStreamError.
    void LoadFromStream(TStream& stream);
    // The fields up to the registry key only; false (after the version) for a file newer than this
    // player.
    bool LoadHeader(TStream& stream);

    int32_t version = 0;
    std::string title;
    int32_t screenWidth = 0, screenHeight = 0;
    int32_t fullScreenWidth = 0, fullScreenHeight = 0;
    std::string startPage, exitPage, registryKey;
    int32_t imageCode = 0;
    uint8_t reservedA = 0;
    uint8_t idleSleep = 0;
    std::string mediaExtensions;
    std::string discPrompt, discExitText;
    std::vector<TInitialVariable> variables;
    TFolderDiskList discFolders;
};

class TProject {
public:
    static constexpr std::string_view kProjectFile = "kavo.kpb";
    static constexpr std::string_view kOriginalProjectFile = "/original_kavo.kpb";

    // Reads the project file through the file system, adds its initial variables to the variable store
    // and starts the start page. A missing project file (named with the folder searched) or start page
    // is shown in a warning box, an empty file or one newer than this player is passed over in silence:
    // then nothing runs and the terminate flag stays set. A damaged project file or start page raises
    // EKavoError whose message begins with the file's name.
    TProject();
    // Runs the exit page, then frees the interpreter.
    ~TProject();
    TProject(const TProject&) = delete;
    TProject& operator=(const TProject&) = delete;

    // One tick of the script.
    void Run();
    // Takes the pending requests (nothing is saved or loaded by this player); true when a load was
    // requested.
    bool ProcessPending();
    // May ask for a disc.
    bool IsFileAvailable(std::string_view name);
    // This player keeps no game saves, so no slot has a caption.
    std::string GetSaveCaption(int32_t) const { return {}; }
    // Replaces the disc folders by those of "/original_kavo.kpb" when it exists.
    void LoadDiskFolders();

    void RequestSave(int32_t slot, std::string_view name, int32_t number, std::string_view caption);
    void RequestLoad(int32_t slot) { pendingLoad_ = slot; }
    int32_t PendingLoad() const { return pendingLoad_; }
    int32_t PendingSave() const { return pendingSave_; }
    const std::string& PendingSaveName() const { return saveName_; }
    const std::string& PendingSaveCaption() const { return saveCaption_; }
    int32_t PendingSaveNumber() const { return saveNumber_; }

    TCallMan* CallMan() const { return callMan_.get(); }
    const std::string& Title() const { return title_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t FullScreenWidth() const { return fullScreenWidth_; }
    int32_t FullScreenHeight() const { return fullScreenHeight_; }
    const std::string& StartPage() const { return startPage_; }
    const std::string& ExitPage() const { return exitPage_; }
    const std::string& RegistryKey() const { return registryKey_; }
    int32_t ImageCode() const { return imageCode_; }
    uint8_t ReservedA() const { return reservedA_; }
    uint8_t IdleSleep() const { return idleSleep_; }
    const std::string& MediaExtensions() const { return mediaExtensions_; }
    const std::string& DiscPrompt() const { return discPrompt_; }
    const std::string& DiscExitText() const { return discExitText_; }
    const TFolderDiskList& DiscFolders() const { return discFolders_; }

private:
    void Load();
    void AddInitialVariables(const TProjectSetting& setting);

    std::string title_;
    int32_t width_ = 0, height_ = 0;
    int32_t fullScreenWidth_ = 0, fullScreenHeight_ = 0;
    std::string startPage_, exitPage_, registryKey_;
    int32_t imageCode_ = 0;
    uint8_t reservedA_ = 1;
    uint8_t idleSleep_ = 1;
    std::string mediaExtensions_ = "wav.wma.ogg";
    std::unique_ptr<TCallMan> callMan_;
    int32_t pendingLoad_ = -1;
    int32_t pendingSave_ = -1;
    std::string saveName_, saveCaption_;
    int32_t saveNumber_ = 0;
    TFolderDiskList discFolders_;
    std::string discPrompt_, discExitText_;
};

// The one project of the run; the engine initialisation creates it.
extern TProject* Project;

}  // namespace kavo
