/*
 * Lists, reads, writes and moves to the trash the program files of m_folder. ListPC collects the
 * regular ".csv" files of at most kMaxFileSize, sorts them by name and reads each quietly with
 * ReadCandidate, filling at most kMaxListed slots. DeleteFileAll builds on that listing and moves
 * all its files to the trash in one call. Reading and writing go through CCSVFile, and the audit
 * sink hears of a file only after it was written or is seen gone.
 */
#include "programs/ProgramFiles.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>

#include "settings/SafeDelete.h"
#include "core/CCSVFile.h"
#include "core/CodePage.h"
#include "core/FileIO.h"
#include "core/Reporter.h"

namespace kelvra {

namespace fs = std::filesystem;

namespace {

// The bytes are handed to the filesystem as UTF-8 (char8_t), so non-ASCII names are not read in
// the narrow locale encoding.
fs::path ToPath(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string FromU8(const std::u8string& s) { return std::string(s.begin(), s.end()); }

bool EndsWithCsv(const std::string& name)
{
    // Case-sensitive: only a lower-case ".csv" ending matches.
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".csv") == 0;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Reads a listed file without a message: the listing runs on a timer and must never show a box
// for a file that is not a program file or has just gone. Only the first line is read unless it
// is a program header.
bool ReadCandidate(const fs::path& path, uintmax_t size, UserProgram& program)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string bytes(static_cast<size_t>(size), '\0');
    // Only the header's length plus two bytes is read first, or the whole file when it is shorter;
    // a file that does not start like a program file is never read further.
    const size_t head = std::min<size_t>(bytes.size(), prog::kFullHeader.size() + 2);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(head)) || !StartsLikeProgramFile(bytes.substr(0, head)))
        return false;
    in.read(bytes.data() + head, static_cast<std::streamsize>(bytes.size() - head));
    // gcount trims the buffer when the file came out shorter than its listed size.
    bytes.resize(head + static_cast<size_t>(in.gcount()));
    // The file's bytes are taken as code page 1252 and converted to UTF-8 before parsing.
    return ParseProgramFile(Cp1252ToUtf8(bytes), program);
}

}  // namespace

std::string ProgramFiles::ProposedPath(const std::string& folder, const std::string& number)
{
    const std::string name = "PROG " + number;
    // An empty or missing folder gives the bare name: folder "" and number "905" give "PROG 905".
    return !folder.empty() && DirectoryExists(folder) ? JoinPath(folder, name) : name;
}

std::string ProgramFiles::WithExtension(const std::string& path)
{
    // "a.CSV" is kept as it is and "a.txt" becomes "a.txt.csv"; a path shorter than four
    // characters always gets the extension.
    std::string ending = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
    for (char& c : ending) c = AsciiLower(c);
    return ending == ".csv" ? path : path + ".csv";
}

std::string ProgramFiles::PathOf(const std::string& strFileName) const { return JoinPath(m_folder, strFileName); }

bool ProgramFiles::ListPC(std::vector<std::string>& strProgNumList, std::vector<std::string>& strFileNameList,
                          int16_t& intNumProgs)
{
    try {
        // The elements are cleared first, so no entry of an earlier listing survives, even when
        // false is returned.
        std::fill(strProgNumList.begin(), strProgNumList.end(), std::string());
        std::fill(strFileNameList.begin(), strFileNameList.end(), std::string());
        intNumProgs = 0;
        if (strProgNumList.size() < static_cast<size_t>(kMaxListed) ||
            strFileNameList.size() < static_cast<size_t>(kMaxListed))
            return false;
        if (!DirectoryExists(m_folder)) return false;

        struct Candidate {
            std::string name;
            fs::path path;
            uintmax_t size;
        };
        std::vector<Candidate> candidates;
        std::error_code ec;
        // The error_code forms keep an unreadable folder from throwing; the loop stops on the
        // first error and ec is checked after it.
        for (fs::directory_iterator it(ToPath(m_folder), ec), end; !ec && it != end; it.increment(ec)) {
            std::string name = FromU8(it->path().filename().u8string());
            if (!EndsWithCsv(name)) continue;
            std::error_code fileEc;
            if (!it->is_regular_file(fileEc)) continue;
            const uintmax_t size = it->file_size(fileEc);
            // A file whose size cannot be read, or that is too large, is skipped without being
            // opened.
            if (fileEc || size > kMaxFileSize) continue;
            candidates.push_back({std::move(name), it->path(), size});
        }
        if (ec) return false;
        // Name order, the same on every platform and at every listing.
        std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.name < b.name; });

        UserProgram scratch;
        for (const Candidate& c : candidates) {
            if (intNumProgs == kMaxListed) break;
            // A file that cannot be read or is no program file is skipped without a message;
            // scratch is reused for each candidate.
            if (!ReadCandidate(c.path, c.size, scratch)) continue;
            strProgNumList[intNumProgs] = scratch[prog::NO];
            strFileNameList[intNumProgs] = c.name;
            ++intNumProgs;
        }
        return true;
    } catch (const std::exception& e) {
        m_reporter.Error(e.what());
        return false;
    }
}

bool ProgramFiles::SaveToFile(const UserProgram& strProgram, const std::string& strFilePath)
{
    if (strProgram.HasSeparator()) return false;
    // Audit records follow only a successful write.
    if (!CCSVFile(m_reporter).WriteFile(strFilePath, ProgramFileText(strProgram))) return false;
    Record(AuditAction::ProgramFileWritten, strFilePath, strProgram[prog::NO]);
    return true;
}

void ProgramFiles::Record(AuditAction action, const std::string& object, const std::string& detail) const
{
    if (m_audit) m_audit(action, object, detail);
}

bool ProgramFiles::ReadFromFile(UserProgram& strProgram, const std::string& strFileName)
{
    try {
        const std::string path = PathOf(strFileName);
        if (!FileExists(path)) return false;
        std::string text;
        if (!CCSVFile(m_reporter).ReadFile(text, path)) return false;
        return ParseProgramFile(text, strProgram);
    } catch (const std::exception& e) {
        m_reporter.Error(e.what());
        return false;
    }
}

bool ProgramFiles::MoveToTrash(const std::vector<std::string>& paths)
{
    if (paths.empty()) return true;
    // Any result of SafeDeleteFiles but 2 returns true, so callers check whether each file is
    // still there before recording a deletion.
    return SafeDeleteFiles(paths, static_cast<int16_t>(paths.size()), m_reporter, m_trash) != 2;
}

bool ProgramFiles::DeleteFile(const std::string& strFileName)
{
    try {
        const std::string path = PathOf(strFileName);
        if (!FileExists(path)) return false;
        if (!MoveToTrash({path})) return false;
        // Declining leaves the file, and nothing happened to record.
        if (!FileExists(path)) Record(AuditAction::ProgramFileDeleted, path, "");
        return true;
    } catch (const std::exception& e) {
        m_reporter.Error(e.what());
        return false;
    }
}

bool ProgramFiles::DeleteFileAll()
{
    try {
        // Both lists get kMaxListed elements, the size ListPC demands.
        std::vector<std::string> numbers(kMaxListed), names(kMaxListed);
        int16_t count = 0;
        if (!ListPC(numbers, names, count)) return false;
        std::vector<std::string> paths;
        for (int16_t i = 0; i < count; ++i) {
            paths.push_back(PathOf(names[i]));
            // One that has gone since the listing: delete none rather than some.
            if (!FileExists(paths.back())) return false;
        }
        // All paths go to the trash in a single call, so the user is asked once for the whole set.
        if (!MoveToTrash(paths)) return false;
        for (const std::string& path : paths)
            if (!FileExists(path)) Record(AuditAction::ProgramFileDeleted, path, "");
        return true;
    } catch (const std::exception& e) {
        m_reporter.Error(e.what());
        return false;
    }
}

}  // namespace kelvra
