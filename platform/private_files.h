#pragma once
// Files the player creates: the private folder of its temporary files, new files that must not exist
// yet, and files replaced whole so that an interruption never leaves a damaged one. Paths are UTF-8.
// Failures are reported, not raised: the callers raise their own messages.
#include <cstdint>
#include <string>

namespace kavo::platform {

// A folder only we can enter, made with mkdtemp under $TMPDIR (else /tmp) and named after the process
// ("KavoPlayerSS-<pid>-XXXXXX"); removed with everything in it when the object goes, or by
// RemoveTempFoldersBeforeExit, whichever comes first.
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

// For a process about to end without its destructors (on any thread, once): removes every folder of
// TPrivateTempFolder that exists and lets no other be made or removed until the process ends.
void RemoveTempFoldersBeforeExit();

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

// Writes the bytes into a new file beside path and renames it over path, so that path always holds
// either its old or its new contents, whenever the process ends. A path that exists but is not writable
// by us is refused. The file keeps its mode (a new one: 0666 less the umask), or takes mode when one is
// given.
bool ReplaceFileContents(const std::string& path, const void* data, int64_t size, int mode = -1);

// A new file of mode 0600 that holds the bytes whole or does not exist: written beside path, then moved
// there unless path exists by then. False when path exists or the bytes could not be written.
bool CreateFileWhole(const std::string& path, const void* data, int64_t size);

bool RemoveFile(const std::string& path);

}  // namespace kavo::platform
