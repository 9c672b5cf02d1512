#pragma once
// The program files of one folder: one program per ".csv" file, listed, written, read and
// deleted (into the trash). CUsrDefProg serves the working directory through it; the command
// line uses it for any folder.
#include <cstdint>
#include <string>
#include <vector>

#include "core/AuditTrail.h"
#include "programs/UserProgram.h"

namespace kelvra {

class Reporter;
class Trash;

class ProgramFiles {
public:
    // Files larger than this are never program files (a program file has 13 short lines); the
    // listing skips them without reading them.
    static constexpr uintmax_t kMaxFileSize = 64 * 1024;
    // The most files a listing gives.
    static constexpr int16_t kMaxListed = 100;

    ProgramFiles(std::string folder, Reporter& reporter, Trash& trash)
        : m_folder(std::move(folder)), m_reporter(reporter), m_trash(trash)
    {
    }

    // What the save dialogs propose for program `number`: "PROG " and the number, in `folder`
    // where that is an existing folder, else the name alone; no extension.
    static std::string ProposedPath(const std::string& folder, const std::string& number);
    // `path` with ".csv" added unless it ends so (in any case): only such files are listed.
    static std::string WithExtension(const std::string& path);

    const std::string& Folder() const { return m_folder; }
    void SetFolder(std::string folder) { m_folder = std::move(folder); }
    // Where a file written or moved to the trash is recorded (the audit trail); none by default.
    void SetAudit(AuditSink audit) { m_audit = std::move(audit); }
    // A file name inside the folder as a path, joined with the platform's separator.
    std::string PathOf(const std::string& strFileName) const;

    // The program files of the folder in name order: element i of the lists holds the number
    // and the file name of the i-th. Only ".csv" files (lower case) whose first line is a program
    // header and that are at most kMaxFileSize long are read; at most 100 are listed. False when
    // a list has fewer than 100 elements or the folder does not exist. No message is shown.
    bool ListPC(std::vector<std::string>& strProgNumList, std::vector<std::string>& strFileNameList,
                int16_t& intNumProgs);
    // Writes the program file (full form) to a full path. False, writing nothing, when an element
    // holds a separator (",", ";", CR, LF); false with a message when it cannot be written.
    bool SaveToFile(const UserProgram& strProgram, const std::string& strFilePath);
    // Reads a file of the folder; false when it does not exist or is not a program file.
    bool ReadFromFile(UserProgram& strProgram, const std::string& strFileName);
    // Moves a file of the folder to the trash after the user's consent. False when it does not
    // exist or could not be moved; declining is the user's choice, not a failure.
    bool DeleteFile(const std::string& strFileName);
    // Moves every listed program file to the trash at once; true without files.
    bool DeleteFileAll();

private:
    bool MoveToTrash(const std::vector<std::string>& paths);

    void Record(AuditAction action, const std::string& object, const std::string& detail) const;

    std::string m_folder;
    AuditSink m_audit;
    Reporter& m_reporter;
    Trash& m_trash;
};

}  // namespace kelvra
