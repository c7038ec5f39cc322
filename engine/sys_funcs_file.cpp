// The file, dialog and desktop functions: project files by name, file-name texts, the save captions,
// the desktop's dialogs, programs and wallpaper, pictures of the screen, and project files copied out
// to a folder. A name a script reads or writes never leaves the project ("..", a leading separator and
// drive letters are refused); folders outside the project are those the user picked in this run, or
// lie below the player's own data folder. Every file is written or deleted through the folder that the
// check of its name reached (platform::TCheckedFolder), never by a path.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "engine/desktop_services.h"
#include "engine/project.h"
#include "engine/project_text_file.h"
#include "engine/sys_func_man.h"
#include "files/error.h"
#include "files/file_mask.h"
#include "files/install_set.h"
#include "files/jstring.h"
#include "files/path_routines.h"
#include "files/sjis_case.h"
#include "files/stream.h"
#include "files/text_lines.h"
#include "files/vr_file_manager.h"
#include "graphics/dib.h"
#include "graphics/surface_files.h"
#include "graphics/vesk_collection.h"
#include "graphics/vesk_format.h"
#include "platform/loose_file.h"
#include "platform/message_box.h"
#include "platform/path_map.h"
#include "platform/private_files.h"
#include "platform/text_encoding.h"
#include "script/param_value.h"
#include "script/script_messages.h"

namespace kavo {
namespace {

constexpr std::string_view kWallpaperFile = "kavowall.bmp";
constexpr std::string_view kInstallSetFile = "install.dat";

// --- names and folders

// A disk path (UTF-8) as a player path (CP932, "\" between folders); nothing when CP932 cannot hold it.
std::optional<std::string> PlayerPathOf(const std::string& diskPath) {
    std::string player = platform::Utf8ToCp932(diskPath);
    if (platform::Cp932ToUtf8(player) != diskPath) return std::nullopt;
    for (size_t i = 0; i < player.size(); ++i) {
        if (IsLeadByte(player[i]))
            ++i;
        else if (player[i] == '/')
            player[i] = '\\';
    }
    return player;
}

bool HasPrefixCp932(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameTextCp932(text.substr(0, prefix.size()), prefix);
}

// "mem:" and "save:" name in-memory entries of the file system.
bool IsMemoryName(std::string_view name) {
    return HasPrefixCp932(name, "mem:") || HasPrefixCp932(name, "save:");
}

// The folder a script names for ExtractFile, made where missing and held open: a folder the user picked
// in this run (or one below it); any other below the player's data folder for this project. Only the
// script's part is walked, below the folder on disk as it stands. Not open for a folder that climbs
// ("..") or that a link leads out of its root.
platform::TCheckedFolder TargetFolder(const std::string& folder) {
    for (size_t i = 0; i < folder.size(); ++i) {
        if (IsLeadByte(folder[i])) {
            ++i;
            continue;
        }
        if (folder[i] != '.' || (i > 0 && folder[i - 1] != '\\' && folder[i - 1] != '/')) continue;
        if (folder.compare(i, 2, "..") == 0 &&
            (i + 2 == folder.size() || folder[i + 2] == '\\' || folder[i + 2] == '/'))
            return {};
    }
    std::error_code ignored;
    // A picked folder holds only what CP932 can write, so its text gives its disk path back.
    for (const std::string& picked : PickedFolders()) {
        if (!HasPrefixCp932(folder, picked)) continue;
        const std::string root = platform::MapPathToDisk(picked);
        std::filesystem::create_directories(root, ignored);
        return platform::TCheckedFolder(root, std::string_view(folder).substr(picked.size()), true);
    }
    // Elsewhere: the drive and the root are dropped, the rest goes below the data folder.
    std::string rest = folder;
    if (rest.size() > 1 && rest[1] == ':') rest.erase(0, 2);
    while (!rest.empty() && (rest.front() == '\\' || rest.front() == '/'))
        rest.erase(0, 1);
    std::string project = Project != nullptr ? platform::Cp932ToUtf8(Project->Title()) : std::string();
    std::replace(project.begin(), project.end(), '/', '_');
    if (project.empty() || project.front() == '.') project = "project" + project;
    const std::string root = DesktopServices().dataHome + "/KavoPlayerSS/" + project + "/";
    std::filesystem::create_directories(root, ignored);
    return platform::TCheckedFolder(root, rest, true);
}

// The folder picker: a player path ending in "\", remembered as picked.
std::optional<std::string> PickFolder() {
    TDesktopServices& services = DesktopServices();
    platform::TFileDialogRequest request;
    request.kind = platform::FileDialogKind::Folder;
    request.startFolder = services.folders->GetSpecialFolderPath(platform::kCsidlDesktop);
    request.ownerWindow = services.ownerWindow;
    const std::optional<std::string> chosen = services.dialogs->Choose(request);
    if (!chosen) return std::nullopt;
    std::optional<std::string> folder = PlayerPathOf(*chosen);
    if (!folder) return std::nullopt;
    *folder = IncludeTrailingBackslash(*folder);
    PickedFolders().push_back(*folder);
    return folder;
}

bool BaseDirectoryExists() {
    const TVrFileManager* files = VrFileManager();
    return files != nullptr && platform::IsDirectory(files->BaseDir().empty() ? "." : files->BaseDir());
}

// --- save captions and text files

void GetSaveCaption(const TSysFuncCall& call) {
    call.SetStr(Project != nullptr ? Project->GetSaveCaption(call.Int(0)) : std::string());
}

void ListSaveCaption(const TSysFuncCall& call) {
    // No game saves are kept: there are no captions, and an array of none is refused.
    call.SetInt(0);
    if (call.Has(0)) {
        const int32_t none = 0;
        call.Operand(0).SetDims(std::span<const int32_t>(&none, 1));
    }
}

void FileExists(const TSysFuncCall& call) {
    const std::string name = call.Str(0);
    call.SetFlag(!name.empty() && IsPlainProjectName(name) && VrFileManager() != nullptr &&
                 VrFileManager()->HasFile(name));
}

void LoadTextFile(const TSysFuncCall& call) {
    call.SetFlag(false);
    std::string text;
    if (!LoadProjectText(call.Str(1), text)) return;
    const std::vector<std::string> lines = SplitLines(text);
    if (lines.empty()) return;
    TCustomParam& a = call.Operand(0);
    if (static_cast<int64_t>(lines.size()) > kMaxParamElements)
        throw EKavoError(ScriptMessage(ScriptText::BadDims, std::to_string(lines.size())));
    const auto count = static_cast<int32_t>(lines.size());
    a.SetDims(std::span<const int32_t>(&count, 1));
    for (int32_t i = 0; i < count; ++i)
        a.SetStrAt(i, lines[static_cast<size_t>(i)]);
    call.SetFlag(true);
}

// --- file-name texts

void ExtractFilePathFunction(const TSysFuncCall& call) {
    const std::string s = call.Str(0);
    const size_t at = LastDelimiter(s, "\\:");
    call.SetStr(at == std::string::npos ? std::string() : s.substr(0, at + 1));
}

void ExtractFileNameFunction(const TSysFuncCall& call) {
    call.SetStr(ExtractFileName(call.Str(0)));
}

void ExtractFileExtFunction(const TSysFuncCall& call) {
    call.SetStr(ExtractFileExt(call.Str(0)));
}

void IsPathDelimiter(const TSysFuncCall& call) {
    const std::string s = call.Str(0);
    const int64_t index = call.Int(1);
    call.SetFlag(index >= 1 && index <= static_cast<int64_t>(s.size()) && s[static_cast<size_t>(index - 1)] == '\\' &&
                 !JIsTrailByte(s, index));
}

void AddBackSlash(const TSysFuncCall& call) {
    call.SetStr(IncludeTrailingBackslash(call.Str(0)));
}

void ChangeFileExt(const TSysFuncCall& call) {
    const std::string s = call.Str(0);
    const std::string ext = call.Str(1);
    const std::string old = ExtractFileExt(s);
    CheckTextLength(static_cast<int64_t>(s.size() - old.size() + ext.size()));
    call.SetStr(s.substr(0, s.size() - old.size()) + ext);
}

// --- desktop

void SetWallPaper(const TSysFuncCall& call) {
    call.SetFlag(false);
    TDesktopServices& services = DesktopServices();
    const std::string folder = services.dataHome + "/KavoPlayerSS/";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const platform::TCheckedFolder data(folder, "");
    const std::string picture = folder + std::string(kWallpaperFile);
    const std::string file = call.Str(0);
    if (!file.empty()) {
        if (!IsPlainProjectName(file) || !ProjectHasFile(file) || VeskCollection == nullptr) return;
        TVeskCollection& cache = *VeskCollection;
        TVeskItem& item = cache.Acquire(SysFuncMan, file, false, false);
        struct TRelease {
            TVeskItem& item;
            ~TRelease() { item.Release(SysFuncMan); }
        } release{item};
        if (item.GetFrameCount() == 0) return;
        SaveToFile(*item.GetFrame(0)->Surface, data, std::string(kWallpaperFile));
    } else {
        if (Bases == nullptr) return;
        TCustomDIBX* image = Bases->ActiveBase()->GetImage();
        if (image == nullptr) return;
        SaveToFile(*image, data, std::string(kWallpaperFile));
    }
    call.SetFlag(services.wallpaper->SetWallPaperFile(picture, call.Int(1)));
}

// An address to hand to the browser: "http" or "https" exactly, "//", a host, and no blank or control
// character anywhere.
bool IsWebAddress(std::string_view target) {
    size_t rest;
    if (target.substr(0, 7) == "http://")
        rest = 7;
    else if (target.substr(0, 8) == "https://")
        rest = 8;
    else
        return false;
    for (const char c : target)
        if (static_cast<uint8_t>(c) <= 0x20 || c == 0x7F) return false;
    const size_t hostEnd = target.find_first_of("/?#", rest);
    return (hostEnd == std::string_view::npos ? target.size() : hostEnd) > rest;
}

void OpenUrl(const TSysFuncCall& call) {
    const std::string target = call.Str(0);
    std::string argument;
    if (IsWebAddress(target)) {
        argument = platform::Cp932ToUtf8(target);
    } else if (!target.empty() && IsPlainProjectName(target) && VrFileManager() != nullptr) {
        const std::string folder = VrFileManager()->DiskPathOf(target);
        if (folder.empty() || !platform::IsDirectory(folder)) return;
        argument = folder;
    } else {
        return;
    }
    DesktopServices().launcher->Start({"xdg-open", argument});
}

// --- the screen as a layered image

void SaveScreen(const TSysFuncCall& call) {
    call.SetFlag(false);
    const std::string file = call.Str(0);
    if (Bases == nullptr || !BaseDirectoryExists() || !SameTextCp932(ExtractFileExt(file), ".vsk")) return;
    if (!IsPlainProjectName(file)) return;
    const int32_t width = call.Has(1) && call.Int(1) != 0 ? call.Int(1) : Bases->GetWidth();
    const int32_t height = call.Has(2) && call.Int(2) != 0 ? call.Int(2) : Bases->GetHeight();
    // Sizes the surfaces cannot take are refused before anything is allocated.
    if (width <= 0 || height <= 0 || !TDIB::CanHold(width, height, 24) ||
        !TDIB::CanHold(Bases->GetWidth(), Bases->GetHeight(), 24))
        return;
    const bool memory = IsMemoryName(file);
    // Where the picture is written, and deleted at the end in mode 1.
    platform::TCheckedFolder folder;
    std::string written;
    try {
        TVeskFrameList image;
        TVeskFrame& frame = image.AddFrame();
        frame.TransparentIndex = -1;
        const bool other = call.Has(3) && call.Flag(3);
        TKavoBase* screen = Bases->Base(Bases->GetActiveIndex() ^ (other ? 1 : 0));
        screen->Draw();
        TCustomDIBX* shown = screen->GetImage();
        if (shown == nullptr) return;
        SurfaceToPicture(*shown, frame.Composite);
        if (width != frame.Width() || height != frame.Height())
            frame.Composite.Resize(width, height, -1, true);
        if (memory) {
            TVrFileManager& files = *VrFileManager();
            TVrFile* entry = files.FindEntry(file);
            if (entry == nullptr) entry = &files.GetArchive(0).AddMemory(file);
            if (!entry->contents) entry->contents = std::make_unique<TQrMemoryStream>();
            entry->contents->Clear();
            image.SaveToStream(*entry->contents, kVeskCodingRaw, 70);
        } else {
            folder = VrFileManager()->FolderOfFile(file, written);
            if (!folder.IsOpen()) return;
            image.SaveToFile(folder, written);
        }
    } catch (const EKavoError&) {
        // Swallowed, but answered false where true was the rule: a script must not take a picture that
        // was never written for a saved one.
        return;
    } catch (const std::bad_alloc&) {
        return;
    }
    if (VeskCollection != nullptr) VeskCollection->Purge(file);
    call.SetFlag(true);
    if (!call.Has(4) || memory) return;
    // What becomes of the file when the program ends; a failure here leaves the picture saved.
    try {
        const int32_t mode = call.Int(4);
        if (mode == 1) {
            // Deleted through the folder it was written in, wherever that folder is by then: never
            // through a link put at the folder's name meanwhile.
            folder.DeleteAtExit(written);
        } else if (mode == 2) {
            // Read and written through the walk that checks the name, never by a path: a link or FIFO
            // may have taken the name since.
            platform::TLooseFile source(VrFileManager()->BaseDir(), kInstallSetFile);
            if (!source.IsOpen()) return;
            TMemoryStream bytes;
            const int64_t size = source.Size();
            if (source.Read(bytes.MemoryForOverwrite(size), size) != size) return;
            TKavoInstallSet set;
            set.LoadFromStream(bytes);
            set.AddName(file);
            std::string setEntry;
            set.SaveToFile(VrFileManager()->FolderOfFile(kInstallSetFile, setEntry), setEntry);
        }
    } catch (const EKavoError&) {
    }
}

// --- dialogs

void SelectFile(const TSysFuncCall& call, platform::FileDialogKind kind) {
    call.SetFlag(false);
    TDesktopServices& services = DesktopServices();
    platform::TFileDialogRequest request;
    request.kind = kind;
    request.startFolder = services.folders->GetSpecialFolderPath(platform::kCsidlDesktop);
    if (call.Has(1)) request.filter = platform::Cp932ToUtf8(call.Str(1));
    request.ownerWindow = services.ownerWindow;
    const std::optional<std::string> chosen = services.dialogs->Choose(request);
    if (!chosen) return;
    const std::optional<std::string> path = PlayerPathOf(*chosen);
    if (!path) return;
    call.Operand(0).SetAsStr(*path);
    call.SetFlag(true);
}

void SelectOpenFile(const TSysFuncCall& call) {
    SelectFile(call, platform::FileDialogKind::Open);
}

void SelectSaveFile(const TSysFuncCall& call) {
    SelectFile(call, platform::FileDialogKind::Save);
}

void SelectDirectory(const TSysFuncCall& call) {
    call.SetFlag(false);
    const std::optional<std::string> folder = PickFolder();
    if (!folder) return;
    call.Operand(0).SetAsStr(*folder);
    call.SetFlag(true);
}

// --- project files copied out

enum class Overwrite { Yes, No, Cancel, NoToAll, YesToAll };

Overwrite AskOverwrite(const std::string& target, bool single) {
    platform::TMessageBox& box = platform::CurrentMessageBox();
    // Nobody would see the question: nothing is overwritten.
    if (!box.Interactive()) return Overwrite::No;
    const std::string caption = Project != nullptr ? Project->Title() : std::string();
    const platform::MessageResult answer =
        box.Show(ScriptMessage(ScriptText::OverwriteQuestion, target), caption,
                 single ? platform::MessageButtons::YesNo : platform::MessageButtons::YesNoCancelNoToAllYesToAll,
                 platform::MessageIcon::Question);
    switch (answer) {
        case platform::MessageResult::Yes:
            return Overwrite::Yes;
        case platform::MessageResult::Cancel:
            return Overwrite::Cancel;
        case platform::MessageResult::NoToAll:
            return Overwrite::NoToAll;
        case platform::MessageResult::YesToAll:
            return Overwrite::YesToAll;
        default:
            return Overwrite::No;
    }
}

// The project files an element of the names stands for: those of its folder whose name matches its
// file-name part, or the element itself.
std::vector<std::string> Candidates(const std::string& element) {
    if (element.find_first_of("*?") == std::string::npos) return {element};
    const size_t slash = LastBackslash(element);
    const std::string folder = slash == std::string::npos ? std::string() : element.substr(0, slash + 1);
    const std::string mask = element.substr(folder.size());
    std::vector<std::string> listed;
    VrFileManager()->ListFiles(folder, listed);
    std::vector<std::string> matching;
    for (const std::string& name : listed)
        if (MatchesFileMask(ExtractFileName(name), mask)) matching.push_back(name);
    return matching;
}

EKavoError CannotWrite(const platform::TCheckedFolder& folder, const std::string& entry) {
    return EKavoError(
        ScriptMessage(ScriptText::CannotWriteFile, platform::Utf8ToCp932(folder.DiskPathOf(entry))));
}

// The entry's bytes, read whole before the target is touched, replace the target in the folder held
// since its check. A link put at the target after it was looked at is refused, never written through.
void WriteTarget(const std::string& name, const platform::TCheckedFolder& folder, const std::string& entry) {
    TMemoryStream bytes;
    VrFileManager()->LoadFile(bytes, name);
    if (!folder.ReplaceFile(entry, bytes.Memory(), bytes.GetSize())) throw CannotWrite(folder, entry);
}

void ExtractFile(const TSysFuncCall& call) {
    call.SetFlag(false);
    std::string folder;
    if (call.Has(2)) {
        folder = IncludeTrailingBackslash(call.Str(2));
    } else {
        const std::optional<std::string> picked = PickFolder();
        if (!picked) return;
        folder = *picked;
    }
    const platform::TCheckedFolder target = TargetFolder(folder);
    if (!target.IsOpen()) return;

    bool ask = !call.Has(1) || call.Flag(1);
    const TCustomParam& names = call.Operand(0);
    const bool single = names.GetCount() == 1;
    bool noToAll = false;
    bool written = false;
    for (int32_t e = 0; e < names.GetCount(); ++e) {
        for (const std::string& name : Candidates(names.GetStrAt(e))) {
            const std::string fileName = ExtractFileName(name);
            if (!IsPlainProjectName(name) || fileName.empty() || fileName.find('/') != std::string::npos ||
                !VrFileManager()->HasFile(name))
                continue;
            const std::string entry = platform::Cp932ToUtf8(fileName);
            const platform::TCheckedFolder::EntryKind kind = target.KindOf(entry);
            // A link at the target is no file of the user's to overwrite: whatever it points to, the
            // copy is refused as one that cannot be written, before anyone is asked.
            if (kind == platform::TCheckedFolder::EntryKind::Link) throw CannotWrite(target, entry);
            if (ask && kind != platform::TCheckedFolder::EntryKind::None) {
                if (noToAll) continue;
                const Overwrite answer = AskOverwrite(folder + fileName, single);
                if (answer == Overwrite::Cancel) break;
                if (answer == Overwrite::No) continue;
                if (answer == Overwrite::NoToAll) {
                    noToAll = true;
                    continue;
                }
                if (answer == Overwrite::YesToAll) ask = false;
            }
            WriteTarget(name, target, entry);
            written = true;
        }
    }
    call.SetFlag(written);
}

}  // namespace

void AddFileFunctions(TSysFuncTable& table) {
    table.Set(SysFunc::GetSaveCaption, GetSaveCaption);
    table.Set(SysFunc::ListSaveCaption, ListSaveCaption);
    table.Set(SysFunc::FileExists, FileExists);
    table.Set(SysFunc::LoadTextFile, LoadTextFile);
    table.Set(SysFunc::ExtractFilePath, ExtractFilePathFunction);
    table.Set(SysFunc::ExtractFileName, ExtractFileNameFunction);
    table.Set(SysFunc::ExtractFileExt, ExtractFileExtFunction);
    table.Set(SysFunc::IsPathDelimiter, IsPathDelimiter);
    table.Set(SysFunc::AddBackSlash, AddBackSlash);
    table.Set(SysFunc::ChangeFileExt, ChangeFileExt);
    table.Set(SysFunc::SetWallPaper, SetWallPaper);
    table.Set(SysFunc::OpenUrl, OpenUrl);
    table.Set(SysFunc::SaveScreen, SaveScreen);
    table.Set(SysFunc::SelectOpenFile, SelectOpenFile);
    table.Set(SysFunc::SelectSaveFile, SelectSaveFile);
    table.Set(SysFunc::SelectDirectory, SelectDirectory);
    table.Set(SysFunc::ExtractFile, ExtractFile);
}

}  // namespace kavo
