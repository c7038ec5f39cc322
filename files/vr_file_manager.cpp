#include "files/vr_file_manager.h"

#include <algorithm>
#include <cstdio>

#include "files/error.h"
#include "files/file_search.h"
#include "files/path_routines.h"
#include "files/sjis_case.h"
#include "platform/loose_file.h"
#include "platform/message_box.h"
#include "platform/path_map.h"
#include "platform/private_files.h"
#include "platform/text_encoding.h"

namespace kavo {
namespace {

std::unique_ptr<TVrFileManager> theManager;
std::vector<std::string> deletionList;

const std::string& TempFileMessage() {
    static const std::string text = platform::Utf8ToCp932("作業用ファイルが作れません");
    return text;
}

EMissingFile MissingFile(std::string_view name) {
    static const std::string text = platform::Utf8ToCp932(":ファイルがありません");
    return EMissingFile(std::string(name) + text);
}

// The extension of an entry name as it may appear in a temporary file name: an entry name is archive
// data, so one that could reach another folder gives no extension at all.
std::string TempExtension(std::string_view name) {
    const std::string ext = ExtractFileExt(name);
    if (ext.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return {};
    return platform::Cp932ToUtf8(ext);
}

// The project's disc text is data, never a format: only "%d" (once) and "%%" are replaced.
std::string FormatDiscText(std::string_view text, int32_t disc) {
    std::string result;
    bool numberDone = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsLeadByte(text[i]) && i + 1 < text.size()) {
            result.append(text.substr(i, 2));
            ++i;
        } else if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') {
            result += '%';
            ++i;
        } else if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'd' && !numberDone) {
            result += std::to_string(disc);
            numberDone = true;
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

// A new temporary file as a stream that LoadFile can fill.
class TNewFileStream : public TStream {
public:
    explicit TNewFileStream(platform::TNewFile& file) : file_(file) {}
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void* buffer, int64_t count) override { return file_.Write(buffer, count); }
    int64_t Seek(int64_t offset, SeekOrigin origin) override {
        const int whence = origin == SeekOrigin::Begin     ? SEEK_SET
                           : origin == SeekOrigin::Current ? SEEK_CUR
                                                           : SEEK_END;
        const int64_t position = file_.Seek(offset, whence);
        if (position < 0) throw EStreamError("cannot seek in a temporary file");
        return position;
    }
    int64_t GetSize() override { return file_.Size(); }

private:
    platform::TNewFile& file_;
};

// A loose file as a stream that the copy reads from.
class TLooseFileStream : public TStream {
public:
    explicit TLooseFileStream(platform::TLooseFile& file) : file_(file) {}
    int64_t Read(void* buffer, int64_t count) override { return file_.Read(buffer, count); }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t, SeekOrigin) override {
        throw EStreamError("a loose file is read straight through");
    }
    int64_t GetSize() override { return file_.Size(); }

private:
    platform::TLooseFile& file_;
};

EFileTooLarge FileTooLarge(std::string_view name) {
    static const std::string text = platform::Utf8ToCp932(":ファイルが大きすぎます");
    return EFileTooLarge(std::string(name) + text);
}

// Copies a whole loose file into the target at its position. None larger than the caller takes is
// read: a file of many gigabytes is an error, not a stall.
void ReadLooseFile(platform::TLooseFile& file, std::string_view name, TStream& target, int64_t maxSize) {
    const int64_t size = file.Size();
    if (size > maxSize) throw FileTooLarge(name);
    if (auto* memory = dynamic_cast<TMemoryStream*>(&target)) {
        if (file.Read(memory->MemoryForOverwrite(size), size) != size)
            throw EStreamError("cannot read \"" + std::string(name) + "\"");
        memory->Seek(size, SeekOrigin::Current);
        return;
    }
    TLooseFileStream source(file);
    if (CopyStreamData(target, source, size) != size)
        throw EStreamError("cannot copy \"" + std::string(name) + "\"");
}

}  // namespace

// --- TVrLockList

TVrLockList::~TVrLockList() {
    for (const auto& lock : locks_)
        QueueTempFileDeletion(lock->path);
}

TVrLockData* TVrLockList::Find(std::string_view name) const {
    for (const auto& lock : locks_)
        if (lock->name == name) return lock.get();
    return nullptr;
}

TVrLockData& TVrLockList::Create(std::string_view name) {
    auto lock = std::make_unique<TVrLockData>();
    lock->name = name;
    lock->id = nextId_;
    lock->refCount = 1;
    auto taken = [this](int32_t id) {
        for (const auto& other : locks_)
            if (other->id == id) return true;
        return false;
    };
    do {
        nextId_ = static_cast<int32_t>(static_cast<uint32_t>(nextId_) + 1);
    } while (taken(nextId_));
    return *locks_[locks_.Add(std::move(lock))];
}

void TVrLockList::Discard(const TVrLockData& lock) {
    const int index = locks_.IndexOf(&lock);
    if (index >= 0) locks_.Delete(index);
}

// --- TVrFileManager

TVrFileManager::TVrFileManager() = default;
TVrFileManager::~TVrFileManager() = default;

void TVrFileManager::SetBaseDir(std::string_view dir) {
    // Kept as its real path: the paths handed out stay absolute and good whatever the current folder
    // becomes, and hold no link the base was named through.
    baseDir_ = dir.empty() ? std::string() : platform::RealFolderPath(std::string(dir));
    if (!baseDir_.empty() && baseDir_.back() != '/') baseDir_ += '/';
}

int TVrFileManager::AddArchive(std::string_view name) {
    for (const auto& collection : collections_)
        if (SameTextCp932(collection->Folder(), name)) return -1;
    auto collection = std::make_unique<TVrFileCollection>();
    collection->Open(name, false);
    return collections_.Add(std::move(collection));
}

int TVrFileManager::AddResourceArchive(std::string_view moduleFile, std::string_view resourceType,
                                       std::string_view resourceName) {
    auto collection = std::make_unique<TVrFileCollection>();
    collection->OpenResource(moduleFile, resourceType, resourceName);
    return collections_.Add(std::move(collection));
}

void TVrFileManager::DeleteArchive(int index) {
    GetArchive(index);
    collections_.Delete(index);
}

void TVrFileManager::Clear() {
    collections_.Clear();
}

TVrFileCollection& TVrFileManager::GetArchive(int index) const {
    if (index < 0 || index >= collections_.Count()) throw EKavoError("archive index out of range");
    return *collections_[index];
}

std::string TVrFileManager::DiskPathOf(std::string_view name) const {
    if (name.empty()) return {};
    return platform::MapNameBelow(baseDir_, name);
}

platform::TCheckedFolder TVrFileManager::FolderOfFile(std::string_view name, std::string& entry) const {
    if (name.empty()) return {};
    return platform::TCheckedFolder::OfFile(baseDir_, name, entry);
}

bool TVrFileManager::HasFile(std::string_view name) const {
    if (name.empty()) return false;
    if (FindEntry(name)) return true;
    return platform::RegularFileSizeBelow(baseDir_, name) >= 0;
}

bool TVrFileManager::IsUnreadable(std::string_view name) const {
    return !name.empty() && platform::LookBelow(baseDir_, name) == platform::TFileLook::Unreadable;
}

int64_t TVrFileManager::FileSize(std::string_view name) const {
    if (name.empty()) return -1;
    const int64_t loose = platform::RegularFileSizeBelow(baseDir_, name);
    if (loose >= 0) return loose;
    for (const auto& collection : collections_) {
        const TVrFile* entry = collection->Find(name);
        if (!entry) continue;
        if (entry->contents) return entry->contents->GetSize();
        if (collection->HasCarrier()) return entry->storedSize;
    }
    return -1;
}

void TVrFileManager::LoadFile(TStream& stream, std::string_view name, int64_t maxSize) {
    maxSize = std::min(maxSize, kMaxInflatedEntrySize);
    if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) memory->Clear();
    // What is read is what the walk below the base directory reached, never a link swapped in later.
    if (platform::TLooseFile file(baseDir_, name); file.IsOpen()) {
        ReadLooseFile(file, name, stream, maxSize);
        stream.SetPosition(0);
        return;
    }
    for (const auto& collection : collections_) {
        const TVrFile* entry = collection->Find(name);
        if (!entry || (!collection->HasCarrier() && !entry->contents)) continue;
        try {
            collection->ReadEntry(*entry, stream, maxSize);
        } catch (const EInflateLimit&) {
            // Nothing of the refused file is left behind, as for a loose one.
            if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) memory->Clear();
            throw FileTooLarge(name);
        }
        stream.SetPosition(0);
        return;
    }
    throw MissingFile(name);
}

std::unique_ptr<TRangeStream> TVrFileManager::OpenRange(std::string_view name) {
    // Read through what the walk below the base directory reached, never a link swapped in later.
    if (auto loose = TQrBigLooseStream::Open(baseDir_, name))
        return std::make_unique<TRangeStream>(std::move(loose), 0, 0);
    for (const auto& collection : collections_) {
        if (!collection->HasCarrier()) continue;
        if (auto range = collection->OpenEntryRange(name)) return range;
    }
    throw MissingFile(name);
}

std::string TVrFileManager::GetRealFileName(std::string_view name) {
    // The file the walk below the base directory reached, by a path without links: whoever opens it
    // later by that path follows none of the links the check went through, which may have been turned
    // to the outside since.
    if (std::string loose = platform::RealFilePathBelow(baseDir_, name); !loose.empty()) return loose;
    if (FindEntry(name)) {
        if (TVrLockData* lock = locks_.Find(name)) {
            // A file removed behind our back is extracted again rather than handed out missing.
            if (platform::IsRegularFile(lock->path)) {
                ++lock->refCount;
                return lock->path;
            }
            locks_.Discard(*lock);
        }
        return ExtractToTemp(name);
    }
    // A name that would leave the project is no path on disk at all, not even unchanged.
    if (DiskPathOf(name).empty()) return {};
    return std::string(name);
}

bool TVrFileManager::LocateRealFile(std::string_view diskPath, std::string& folder, std::string& name) const {
    std::string_view rest;
    if (!baseDir_.empty() && diskPath.size() > baseDir_.size() && diskPath.starts_with(baseDir_)) {
        folder = baseDir_;
        rest = diskPath.substr(baseDir_.size());
    } else if (const std::string extracted = ExtractFolder();
               !extracted.empty() && diskPath.size() > extracted.size() && diskPath.starts_with(extracted) &&
               diskPath.find('/', extracted.size()) == std::string_view::npos) {
        folder = extracted;
        rest = diskPath.substr(extracted.size());
    } else {
        return false;
    }
    // Walked again as the disk spells it, not as a project name: a link inside may lead to a folder
    // whose name Shift-JIS cannot write, and the path names that folder.
    name = rest;
    return true;
}

std::unique_ptr<platform::TLooseFile> TVrFileManager::OpenRealFile(std::string_view diskPath) const {
    std::string folder, name;
    if (!LocateRealFile(diskPath, folder, name)) return nullptr;
    auto file = std::make_unique<platform::TLooseFile>(folder, name, platform::TNameForm::RealPath);
    return file->IsOpen() ? std::move(file) : nullptr;
}

std::unique_ptr<TRangeStream> TVrFileManager::OpenRealFileRange(std::string_view diskPath) const {
    std::string folder, name;
    if (!LocateRealFile(diskPath, folder, name)) return nullptr;
    auto loose = TQrBigLooseStream::Open(folder, name, kBigFileSegmentSize, platform::TNameForm::RealPath);
    return loose ? std::make_unique<TRangeStream>(std::move(loose), 0, 0) : nullptr;
}

const std::string& TVrFileManager::TempFolder() {
    if (!tempFolder_) tempFolder_ = std::make_unique<platform::TPrivateTempFolder>();
    if (!tempFolder_->IsValid()) {
        tempFolder_.reset();
        throw EKavoError(TempFileMessage());
    }
    return tempFolder_->Path();
}

std::string TVrFileManager::ExtractFolder() const {
    return tempFolder_ ? tempFolder_->Path() : std::string();
}

std::string TVrFileManager::ExtractToTemp(std::string_view name) {
    const std::string& folder = TempFolder();
    TVrLockData& lock = locks_.Create(name);
    char id[16];
    std::snprintf(id, sizeof id, "%08X", static_cast<unsigned>(lock.id));
    lock.path = folder + "~kv" + id + TempExtension(name);
    platform::TNewFile file(lock.path);
    if (!file.IsOpen()) {
        locks_.Discard(lock);
        throw EKavoError(TempFileMessage());
    }
    try {
        TNewFileStream stream(file);
        LoadFile(stream, name);
        if (!file.Close()) throw EKavoError(TempFileMessage());
    } catch (...) {
        // Neither the lock nor a partial file may outlive a failed extraction.
        file.Close();
        platform::RemoveFile(lock.path);
        locks_.Discard(lock);
        throw;
    }
    return lock.path;
}

TVrFile* TVrFileManager::FindEntry(std::string_view name) const {
    for (const auto& collection : collections_)
        if (TVrFile* entry = collection->Find(name)) return entry;
    return nullptr;
}

std::string TVrFileManager::FileKey(std::string_view name) const {
    if (name.empty()) return {};
    // A real path begins with "/", an entry's key never does.
    if (std::string loose = platform::RealFilePathBelow(baseDir_, name); !loose.empty()) return loose;
    for (int i = 0; i < collections_.Count(); ++i) {
        const TVrFile* entry = collections_[i]->Find(name);
        if (entry && (collections_[i]->HasCarrier() || entry->contents))
            return std::to_string(i) + ':' + entry->Name();
    }
    return {};
}

void TVrFileManager::ListFiles(std::string_view folder, std::vector<std::string>& list) const {
    for (const auto& collection : collections_)
        collection->ListDir(folder, list);
    std::vector<std::string> found;
    // The search starts at "\" for the base folder itself; every folder it reaches lies below the base.
    auto below = [this](std::string_view path) {
        return path != "\\" ? DiskPathOf(path) : baseDir_.empty() ? std::string("./") : baseDir_;
    };
    FindFiles(folder, faReadOnly | faHidden | faSysFile | faVolumeID | faArchive, true, "", true, false,
              false, found, true, below);
    for (const auto& path : found)
        list.push_back(std::string(folder) + ExtractFileName(path));
}

std::string TVrFileManager::ExtractDir(std::string_view name) {
    return kavo::ExtractDir(name);
}

bool TVrFileManager::AskForDisc(int32_t disc, const TDiscPrompt& prompt) {
    platform::TMessageBox& box = platform::CurrentMessageBox();
    const std::string text = FormatDiscText(prompt.message, disc);
    using platform::MessageButtons, platform::MessageIcon, platform::MessageResult;
    for (;;) {
        if (box.Show(text, prompt.caption, MessageButtons::OkCancel, MessageIcon::None) ==
            MessageResult::Ok) {
            if (FindDisc(disc - 1)) return true;
            // An answer nobody gave cannot change between two questions: go on to the exit question.
            if (box.Interactive()) continue;
        }
        const bool leave = box.Show(prompt.exitMessage, prompt.caption, MessageButtons::OkCancel,
                                    MessageIcon::None) == MessageResult::Ok;
        if (leave || !box.Interactive()) {
            if (prompt.requestExit) prompt.requestExit();
            return false;
        }
    }
}

bool TVrFileManager::FindDisc(int32_t) const {
    return false;
}

// --- globals

TVrFileManager* VrFileManager() {
    return theManager.get();
}

void CreateFileSystem() {
    theManager = std::make_unique<TVrFileManager>();
}

void FreeFileSystem() {
    theManager.reset();
    DeleteTempFiles();
}

void QueueTempFileDeletion(std::string path) {
    if (!path.empty()) deletionList.push_back(std::move(path));
}

void DeleteTempFiles() {
    for (const auto& path : deletionList)
        platform::RemoveFile(path);
    deletionList.clear();
}

}  // namespace kavo
