#pragma once
// Files the player creates: the private folder of its temporary files, new files that must not exist
// yet, files of a checked folder replaced whole so that an interruption never leaves a damaged one, and
// what the end of the process removes of them. Paths are UTF-8. Failures are reported, not raised: the
// callers raise their own messages.
#include <cstdint>
#include <string>
#include <string_view>

namespace kavo::platform {

// A folder only we can enter, made with mkdtemp under $TMPDIR (else /tmp) and named after the process
// ("KavoPlayerSS-<pid>-XXXXXX"); removed with everything in it when the object goes, or by
// RemovePrivateFilesBeforeExit, whichever comes first.
class TPrivateTempFolder {
public:
    TPrivateTempFolder();
    ~TPrivateTempFolder();
    TPrivateTempFolder(const TPrivateTempFolder&) = delete;
    TPrivateTempFolder& operator=(const TPrivateTempFolder&) = delete;

    bool IsValid() const { return !path_.empty(); }
    // With a trailing "/"; empty when the folder could not be made.
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Removes the folders of TPrivateTempFolder that a run ended without removing (killed, the power lost):
// only this user's private folders of that name whose process no longer exists.
void RemoveStaleTempFolders();

// A file created for writing that did not exist before (links are not followed), mode 0600.
class TNewFile {
public:
    explicit TNewFile(const std::string& path);
    ~TNewFile();
    TNewFile(const TNewFile&) = delete;
    TNewFile& operator=(const TNewFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // Bytes written; fewer than count only when the disk refuses.
    int64_t Write(const void* buffer, int64_t count);
    // whence as for std::fseek (SEEK_SET, SEEK_CUR, SEEK_END); −1 when the position cannot be set.
    int64_t Seek(int64_t offset, int whence);
    int64_t Size() const;
    // False when the data may not have reached the file.
    bool Close();

private:
    int fd_ = -1;
};

// A folder of a project or of the player's data, held open where the walk that checks names
// (path_map.h) reached it. What is written, made or deleted in it goes through its descriptor (openat,
// renameat, unlinkat; a link at the entry never followed), never by a path: a folder on the way swapped
// for a link after the check makes a write land in the folder that was checked or fail, never outside.
// Entries are names in the folder (UTF-8, no "/").
class TCheckedFolder {
public:
    TCheckedFolder() = default;
    // The folder a project name (CP932) stands for below diskFolder, the folder itself for ""; with
    // makeFolders, those missing on the way are made.
    TCheckedFolder(const std::string& diskFolder, std::string_view name, bool makeFolders = false);
    // The folder a file's project name lies in, and the file's name there in entry.
    static TCheckedFolder OfFile(const std::string& diskFolder, std::string_view name, std::string& entry,
                                 bool makeFolders = false);
    ~TCheckedFolder();
    TCheckedFolder(TCheckedFolder&& other) noexcept;
    TCheckedFolder& operator=(TCheckedFolder&& other) noexcept;

    bool IsOpen() const { return fd_ >= 0; }
    // Where the folder, and an entry of it, lie now: for reports, nothing is opened by them.
    std::string DiskPath() const;
    std::string DiskPathOf(const std::string& entry) const;

    enum class EntryKind { None, File, Link, Other };
    EntryKind KindOf(const std::string& entry) const;
    // Writes the bytes into a new file beside the entry ("entry.~pid-n") and renames it over the entry,
    // so that the entry holds either its old or its new contents, whenever the process ends (a watchdog
    // end removes the new file of a write it cuts). An entry that is no regular file, or that we may not
    // write, is refused. The file keeps its mode (a new one: 0666 less the umask), or takes mode.
    bool ReplaceFile(const std::string& entry, const void* data, int64_t size, int mode = -1) const;
    // A new file of mode 0600 that holds the bytes whole or does not exist: written beside the entry, then
    // moved there unless the entry exists by then. False when it exists or the bytes could not be written.
    bool CreateFile(const std::string& entry, const void* data, int64_t size) const;
    bool RemoveFile(const std::string& entry) const;
    // The entry is deleted through this folder when the program ends, by DeleteExitFiles or by
    // RemovePrivateFilesBeforeExit, wherever the folder has been moved meanwhile; once, however often it
    // is named. False when the folder cannot be kept.
    bool DeleteAtExit(const std::string& entry) const;
    // Removes the new files of the entry that writes of processes no longer running left ("entry.~pid-n",
    // a write killed before its rename).
    void RemoveStaleTemporaries(const std::string& entry) const;

private:
    explicit TCheckedFolder(int fd) : fd_(fd) {}

    int fd_ = -1;
};

// CreateFile of the path's last component in the path's folder, taken as it stands.
bool CreateFileWhole(const std::string& path, const void* data, int64_t size);

bool RemoveFile(const std::string& path);

// Deletes the entries of TCheckedFolder::DeleteAtExit, skipping those that cannot be deleted, and
// forgets them.
void DeleteExitFiles();

// For a process about to end without its destructors (on any thread, once): removes the new files of the
// writes still in progress, the entries of TCheckedFolder::DeleteAtExit and every folder of
// TPrivateTempFolder, and lets no other be made, written or removed until the process ends.
void RemovePrivateFilesBeforeExit();

}  // namespace kavo::platform
