#pragma once
// The virtual file system: every project file is read by name through the one manager, from the base
// directory or from the registered archives. Names are player paths (CP932, "\" between folders);
// archive entries are found case-insensitively, and so are files on disk (platform/path_map.h). The base
// directory and the archives' files are disk paths (UTF-8), never converted; a name never resolves to a
// file outside the base directory.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/obj_list.h"
#include "files/range_stream.h"
#include "files/stream.h"
#include "files/vr_file_collection.h"
#include "platform/private_files.h"

namespace kavo {
namespace platform {
class TLooseFile;
class TPrivateTempFolder;
}  // namespace platform

// An archive entry extracted to a temporary file, kept until shut-down.
struct TVrLockData {
    std::string name;  // as requested
    int32_t id = 0;
    int32_t refCount = 0;
    std::string path;  // on disk
};

class TVrLockList {
public:
    TVrLockList() = default;
    // Every lock's file goes on the deletion list.
    ~TVrLockList();
    TVrLockList(const TVrLockList&) = delete;
    TVrLockList& operator=(const TVrLockList&) = delete;

    // Exact, case-sensitive comparison of the requested names.
    TVrLockData* Find(std::string_view name) const;
    TVrLockData& Create(std::string_view name);
    // Drops a lock whose extraction failed; its file is not queued.
    void Discard(const TVrLockData& lock);
    int Count() const { return locks_.Count(); }

private:
    TObjList<TVrLockData> locks_;
    int32_t nextId_ = 0;
};

// The project's disc texts and what ends the run when the user gives up.
struct TDiscPrompt {
    std::string message;                // "%d" stands for the disc number
    std::string exitMessage;            // asked when the user cancels the prompt
    std::string caption;                // the application title
    std::function<void()> requestExit;  // sets the terminate flag and closes the main window
};

class TVrFileManager {
public:
    TVrFileManager();
    ~TVrFileManager();
    TVrFileManager(const TVrFileManager&) = delete;
    TVrFileManager& operator=(const TVrFileManager&) = delete;

    // A disk path, stored as its real path (absolute, links resolved; made absolute from the current
    // folder where it does not resolve) with a trailing "/"; an empty directory stays empty (names
    // resolve below the current folder).
    void SetBaseDir(std::string_view dir);
    const std::string& BaseDir() const { return baseDir_; }
    // Where a name lies on disk below the base directory (a leading "\\" included); "" for an empty name
    // and for one that would leave the base directory (a drive letter, ".." above it), which every
    // lookup then treats as missing.
    std::string DiskPathOf(std::string_view name) const;
    // Where a project file is written or deleted: the folder below the base directory that the checked
    // walk of its name reaches, held open, and the file's name there in entry; not open for a name that
    // would leave the base directory (platform::TCheckedFolder::OfFile).
    platform::TCheckedFolder FolderOfFile(std::string_view name, std::string& entry) const;

    // −1 when a registered collection's folder equals name (case-insensitive); otherwise the index of a
    // new collection opened on name (a disk path): "" for the collection of in-memory entries, a folder,
    // or an archive.
    int AddArchive(std::string_view name);
    int AddResourceArchive(std::string_view moduleFile, std::string_view resourceType,
                           std::string_view resourceName);
    void DeleteArchive(int index);
    void Clear();
    TVrFileCollection& GetArchive(int index) const;
    int ArchiveCount() const { return collections_.Count(); }

    // Archives first, then the base directory; false for the empty name.
    bool HasFile(std::string_view name) const;
    // For a name that HasFile, LoadFile or OpenRange took for missing: whether a loose file of that name
    // is there all the same but could not be looked for or opened (no descriptor left, no permission).
    bool IsUnreadable(std::string_view name) const;
    // The base directory first, then the archives in registration order. A memory-stream target is
    // emptied first; the position ends at 0. Raises EMissingFile "%s:ファイルがありません" for a name found
    // nowhere and EFileTooLarge "%s:ファイルが大きすぎます" for a file of more than maxSize bytes (at most
    // kMaxInflatedEntrySize), before it is read whole; only regular files are read.
    void LoadFile(TStream& stream, std::string_view name, int64_t maxSize = kMaxInflatedEntrySize);
    // A window with its own handle over the whole loose file, else over the entry's bytes in the first
    // archive holding it (inflated when stored compressed; entries held in memory are not offered).
    std::unique_ptr<TRangeStream> OpenRange(std::string_view name);
    // A path on disk: the loose file (by the path the check reached, with the links on the way and at
    // the end replaced by what they lead to), else the entry extracted once per requested name to a
    // temporary file; a name found nowhere comes back unchanged, except one that would leave the base
    // directory (empty). A failed extraction is not remembered.
    std::string GetRealFileName(std::string_view name);
    std::string ExtractToTemp(std::string_view name);
    // A real file name (a disk path as GetRealFileName hands them out) read again through the checked
    // walk, never by its path, so that a link or FIFO put there since is not opened: a file below the
    // base directory by the entries the path names, each exactly as it is spelled on disk, an extracted
    // entry straight inside the private folder. nullptr for any other path and where the walk reaches no
    // regular file.
    std::unique_ptr<platform::TLooseFile> OpenRealFile(std::string_view diskPath) const;
    // The same as a window on the file and the segment files that continue it, as OpenRange gives one.
    std::unique_ptr<TRangeStream> OpenRealFileRange(std::string_view diskPath) const;
    // The private folder of the extracted files, with a trailing "/"; empty before the first extraction.
    std::string ExtractFolder() const;
    TVrFile* FindEntry(std::string_view name) const;
    // Which file LoadFile reads for the name, as a key: two names reach the same file exactly when their
    // keys are equal. The loose file's real path ("." and empty components taken out, ".." and links
    // resolved, letter case as on disk), else the archive entry's collection and stored name; "" for a
    // name found nowhere.
    std::string FileKey(std::string_view name) const;
    // Appends the names (folder + file name) in folder from every archive, then the files of the base
    // directory's folder (none for a folder outside it); duplicates between the sources stay.
    void ListFiles(std::string_view folder, std::vector<std::string>& list) const;
    static std::string ExtractDir(std::string_view name);

    // Asks for disc until it is found or the user confirms leaving (false, after prompt.requestExit).
    bool AskForDisc(int32_t disc, const TDiscPrompt& prompt);
    // No search directories are kept, so no disc is ever found.
    bool FindDisc(int32_t index) const;

    const TVrLockList& Locks() const { return locks_; }

    // The bytes LoadFile would start from: the loose file's size, else the first entry's stored size
    // (an entry stored compressed inflates to more); −1 for a name found nowhere.
    int64_t FileSize(std::string_view name) const;

private:
    const std::string& TempFolder();
    // The folder a real file name lies in for the walk and its path below it; false for any other path.
    bool LocateRealFile(std::string_view diskPath, std::string& folder, std::string& name) const;

    TObjList<TVrFileCollection> collections_;
    std::string baseDir_;
    TVrLockList locks_;
    std::unique_ptr<platform::TPrivateTempFolder> tempFolder_;  // made at the first extraction
};

// The one manager of the run, nullptr outside CreateFileSystem .. FreeFileSystem.
TVrFileManager* VrFileManager();
void CreateFileSystem();
// Frees the manager, deletes the queued temporary files and removes the private temporary folder.
void FreeFileSystem();

// Temporary files waiting to be deleted (paths on disk).
void QueueTempFileDeletion(std::string path);
// Deletes every queued file, skipping silently those that cannot be deleted.
void DeleteTempFiles();

}  // namespace kavo
