#pragma once
// Whole-file reading and writing. Paths are UTF-8 text. A file is replaced only once its new
// content is complete: the bytes go to a file of a name of its own beside the target, which is
// then renamed over it, so a failed or interrupted write never costs the user the previous file.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kelvra {

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Creates a folder and the folders above it that are missing; true when it exists afterwards.
bool CreateDirectories(const std::string& path);

// Reads every byte of the file. On failure `error` holds a German description.
bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& error);

// The new content of a file, written piece by piece, that takes the file's place when committed.
// - A symbolic link is written through: the file it points to is replaced, the link stays.
// - The replacement keeps the previous file's mode bits; a read-only file is replaced too.
// - The new file and then its folder are flushed to the disk before the commit succeeds.
// - Where no file can be made beside the target (a read-only folder) but the target itself may
//   be written, the content is kept in memory and written into the file when committed: the
//   space is reserved first and the old content kept until the new one is complete, so a
//   failed write leaves the file as it was.
// - A device or a pipe is never replaced: the bytes are written into it as they come, and a
//   failed write is reported ("/dev/full" says the disk is full). A folder or any other kind of
//   entry is refused.
// Destroyed uncommitted, it is abandoned: the previous file stays, the temporary file goes.
class FileReplacement {
public:
    FileReplacement() = default;
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    bool Open(const std::string& path, std::string& error);  // false when one is open already
    bool IsOpen() const { return m_open; }
    // False once any write has failed; the replacement can then only be abandoned.
    bool Write(std::string_view bytes);
    // Puts the content in place and closes; on failure the temporary file is removed.
    bool Commit(std::string& error);
    void Abandon();

private:
    bool OpenDirect(const std::filesystem::file_status& status, std::string& error);
    bool CommitInPlace(std::string& error);
    bool CommitDirect(std::string& error);

    std::string m_path;              // as the caller named it, for messages
    std::filesystem::path m_target;  // the file that is replaced, links followed
    std::filesystem::path m_temp;    // beside the target; empty when written in place or directly
    std::string m_pending;           // the content of a write in place
    std::FILE* m_file = nullptr;
    int m_error = 0;                 // the system's reason of the first failed write
    bool m_open = false;
    bool m_failed = false;
    bool m_direct = false;           // into a device or a pipe
};

// Writes `bytes` as the whole new content of `path` through a FileReplacement. On failure the
// previous file is untouched and `error` says why.
bool WriteFileReplacing(const std::string& path, std::string_view bytes, std::string& error);

// A folder's new set of files (a backup), written into a folder of its own beside it, that takes
// the folder's place only when complete: the folder holds the old set or the new one, never a
// mixture. An existing folder may hold only files of a set (`isSetFile` of their names); one
// that holds anything else is refused, so no other file is ever swept away with an old set.
// The folders of an earlier writer that was killed are cleared away when the next one opens.
// Destroyed uncommitted, it is abandoned: the old set stays, the new folder goes.
class FolderReplacement {
public:
    FolderReplacement() = default;
    ~FolderReplacement();
    FolderReplacement(const FolderReplacement&) = delete;
    FolderReplacement& operator=(const FolderReplacement&) = delete;

    bool Open(const std::string& folder, const std::function<bool(const std::string& name)>& isSetFile,
              std::string& error);
    // Where the new set's files are written (UTF-8), while open.
    std::string Staging() const;
    // Puts the new set in the folder's place; on failure the old set stays.
    bool Commit(std::string& error);
    void Abandon();

private:
    std::string m_path;              // as the caller named it, for messages
    std::filesystem::path m_target;  // the folder, links followed
    std::filesystem::path m_staging;
};

// A folder of the process's own in the system's temporary folder, readable by its owner only,
// for files a library must write by name before they are copied to where they belong; removed
// with everything in it when destroyed.
class ScratchFolder {
public:
    ScratchFolder() = default;
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool Create(std::string& error);
    // A path inside the folder (UTF-8).
    std::string PathOf(const std::string& name) const;

private:
    std::filesystem::path m_folder;
};

// What a killed process of this program left stays no longer than until a later run writes in
// the same place: the temporary file of a replacement beside its target goes with the next
// replacement in that folder, a scratch folder with the next one made or at the command line's
// start (ClearLeftoverScratchFolders). Only entries named as this program names them are taken,
// of a process that no longer runs (ProcessRuns), untouched for an hour: a writer on another
// machine or one the system does not show to this process has long finished by then.

// Whether the process of this id on this machine still runs. Where the system cannot tell (no
// right to ask), it is taken to run, so nothing that may be its is touched.
bool ProcessRuns(unsigned long processId);

// Clears the scratch folders killed processes left in the system's temporary folder (once per
// process and folder).
void ClearLeftoverScratchFolders();

// Joins a folder and a file name with the platform's separator.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace kelvra
