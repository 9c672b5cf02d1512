#include "core/FileIO.h"

#include "core/Convert.h"
#include "core/StringTable.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <random>
#include <set>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvra {

namespace fs = std::filesystem;

namespace {

fs::path ToPath(const std::string& utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string FromPath(const fs::path& p)
{
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

std::FILE* OpenFile(const fs::path& p, const char* mode)
{
#ifdef _WIN32
    const std::wstring wideMode(mode, mode + std::strlen(mode));
    return _wfopen(p.c_str(), wideMode.c_str());
#else
    return std::fopen(p.c_str(), mode);
#endif
}

// Creates the file, and fails (errno EEXIST) where a file of that name exists already.
std::FILE* CreateNewFile(const fs::path& p)
{
#ifdef _WIN32
    return _wfopen(p.c_str(), L"wbx");
#else
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        const int err = errno;
        ::close(fd);
        ::unlink(p.c_str());
        errno = err;
    }
    return f;
#endif
}

unsigned long ProcessId()
{
#ifdef _WIN32
    return static_cast<unsigned long>(_getpid());
#else
    return static_cast<unsigned long>(getpid());
#endif
}

// A name part that no other writer uses: the process id and a counter keep writers on this
// machine apart, a random number those of other machines on a shared folder.
std::string UniqueSuffix()
{
    static std::atomic<unsigned> counter{0};
    static const unsigned salt = [] {
        try {
            return static_cast<unsigned>(std::random_device{}());
        } catch (const std::exception&) {
            return 0u;
        }
    }();
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, "kelvra-%lu-%u-%08x", ProcessId(), ++counter, salt);
    return suffix;
}

fs::path TempPathBeside(const fs::path& target)
{
    fs::path tmp = target;
    tmp += "." + UniqueSuffix() + ".tmp";
    return tmp;
}

// The writer's process id from the part of a name that UniqueSuffix made
// ("kelvra-<pid>-<counter>-<8 hex digits>"); false for any other text.
bool WriterOfSuffix(std::string_view suffix, unsigned long& pid)
{
    constexpr std::string_view kMark = "kelvra-";
    if (!suffix.starts_with(kMark)) return false;
    const std::vector<std::string_view> parts = SplitLimited(suffix.substr(kMark.size()), "-", 4);
    auto all = [](std::string_view t, auto isDigit) { return !t.empty() && std::all_of(t.begin(), t.end(), isDigit); };
    const auto decimal = [](char c) { return c >= '0' && c <= '9'; };
    const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    int32_t id = 0;
    if (parts.size() != 3 || !all(parts[0], decimal) || !all(parts[1], decimal) || parts[2].size() != 8 ||
        !all(parts[2], hex) || parts[0].size() > 9 || !TryParseInt32(parts[0], id))
        return false;
    pid = static_cast<unsigned long>(id);
    return true;
}

// Whether the process that made a name of ours is gone, so what it left is nobody's.
bool WriterIsGone(unsigned long pid) { return pid != ProcessId() && !ProcessRuns(pid); }

// An entry untouched for this long belongs to no writer that still works on it.
constexpr auto kLeftoverAge = std::chrono::hours(1);

// Whether the entry, and for a folder also what it holds, has not changed for kLeftoverAge.
bool LongUntouched(const fs::path& p)
{
    std::error_code ec;
    const auto limit = fs::file_time_type::clock::now() - kLeftoverAge;
    auto old = [&](const fs::path& entry) {
        const fs::file_time_type changed = fs::last_write_time(entry, ec);
        return !ec && changed < limit;
    };
    if (!old(p)) return false;
    if (!fs::is_directory(fs::symlink_status(p, ec))) return true;
    for (const auto& entry : fs::directory_iterator(p, ec))
        if (!old(entry.path())) return false;
    return !ec;
}

// True the first time a folder is named in this process: a folder is cleared once per run.
bool FirstVisit(const fs::path& folder)
{
    static std::mutex mutex;
    static std::set<fs::path> visited;
    std::error_code ec;
    const fs::path key = fs::absolute(folder.empty() ? fs::path(".") : folder, ec).lexically_normal();
    const std::lock_guard<std::mutex> lock(mutex);
    return visited.insert(key).second;
}

// Removes from `folder` what killed writers left: files (or, with `folders`, folders; never links)
// whose name `writerOf` reads a writer's process id from, where that process no longer runs and
// the entry has lain untouched long enough.
void RemoveLeftovers(const fs::path& folder, bool folders,
                     const std::function<bool(std::string_view name, unsigned long& pid)>& writerOf)
{
    std::error_code ec;
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(folder.empty() ? fs::path(".") : folder, ec)) {
        unsigned long pid = 0;
        std::error_code typeError;
        if (!writerOf(FromPath(entry.path().filename()), pid) || entry.is_symlink(typeError) ||
            !(folders ? entry.is_directory(typeError) : entry.is_regular_file(typeError)))
            continue;
        if (WriterIsGone(pid) && LongUntouched(entry.path())) left.push_back(entry.path());
    }
    for (const fs::path& p : left) {
        std::error_code ignore;
        fs::remove_all(p, ignore);
    }
}

// The temporary files of replacements beside their targets in `folder`:
// "<target>.kelvra-<pid>-<counter>-<salt>.tmp".
void ClearLeftoverTempFiles(const fs::path& folder)
{
    if (!FirstVisit(folder)) return;
    RemoveLeftovers(folder, false, [](std::string_view name, unsigned long& pid) {
        const size_t mark = name.rfind(".kelvra-");
        return mark != std::string_view::npos && mark > 0 && name.ends_with(".tmp") &&
               WriterOfSuffix(name.substr(mark + 1, name.size() - mark - 1 - 4), pid);
    });
}

// The file a chain of symbolic links ends at (it need not exist); false for a loop.
bool FollowLinks(fs::path p, fs::path& target)
{
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(p, ec)) {
            target = p;
            return true;
        }
        const fs::path next = fs::read_symlink(p, ec);
        if (ec) return false;
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return false;
}

// The message of a failed write: a full disk is named as such.
std::string WriteFailure(const std::string& path, int err)
{
#ifdef EDQUOT
    if (err == EDQUOT) return ResFormat(txt::kFileDiskFull, {path});
#endif
    return err == ENOSPC ? ResFormat(txt::kFileDiskFull, {path}) : ResFormat(txt::kFileWriteError, {path});
}

#ifndef _WIN32
// Makes a rename or a new entry in `folder` durable. A folder the user may not read, or a file
// system that cannot flush one (EINVAL), cannot be asked: only a failed flush is a failure.
bool SyncFolder(const fs::path& folder, int& err)
{
    const fs::path p = folder.empty() ? fs::path(".") : folder;
    const int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    if (!synced) err = errno;
    ::close(fd);
    return synced;
}

bool WriteAllAt(int fd, std::string_view bytes, int& err)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, size_t size, std::string& bytes, int& err)
{
    bytes.assign(size, '\0');
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, bytes.data() + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            return false;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return true;
}
#endif

// Writes `bytes` over the content of the existing file `target` without a file beside it. The
// old content is read first and the new size reserved before a byte changes; whatever fails
// afterwards, the old content is written back, so the file is the old one or the new one.
bool OverwriteKeepingTheOld(const fs::path& target, std::string_view bytes, int& err)
{
    err = 0;
#ifdef _WIN32
    std::string old;
    {
        std::ifstream in(target, std::ios::binary);
        if (!in) {
            err = EACCES;
            return false;
        }
        old.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            err = EIO;
            return false;
        }
    }
    auto writeWhole = [&](std::string_view content) {
        std::FILE* f = OpenFile(target, "wb");
        bool ok = f && std::fwrite(content.data(), 1, content.size(), f) == content.size();
        if (!ok && !err) err = errno ? errno : EIO;
        if (f) ok = std::fclose(f) == 0 && ok;
        return ok;
    };
    if (writeWhole(bytes)) return true;
    writeWhole(old);
    return false;
#else
    const int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return false;
    }
    struct stat st {};
    std::string old;
    if (::fstat(fd, &st) != 0 || !ReadAll(fd, static_cast<size_t>(st.st_size), old, err)) {
        if (!err) err = errno;
        ::close(fd);
        return false;
    }
    const off_t oldSize = static_cast<off_t>(old.size());
    const off_t newSize = static_cast<off_t>(bytes.size());
#ifdef __linux__
    if (newSize > 0) {
        const int reserved = ::posix_fallocate(fd, 0, newSize);
        // A file system that cannot reserve is written without; one that has no room refuses here.
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL && reserved != ENOSYS) {
            struct stat now {};
            if (::fstat(fd, &now) == 0 && now.st_size != oldSize) {
                const int shrunk = ::ftruncate(fd, oldSize);  // a size the call grew goes back
                static_cast<void>(shrunk);
            }
            ::close(fd);
            err = reserved;
            return false;
        }
    }
#endif
    bool written = WriteAllAt(fd, bytes, err);
    if (written && ::ftruncate(fd, newSize) != 0) written = false;
    if (written && ::fsync(fd) != 0) written = false;
    if (!written) {
        if (!err) err = errno;
        // The old content back; what fails here has no better answer than the failure already told.
        int ignore = 0;
        if (WriteAllAt(fd, old, ignore) && ::ftruncate(fd, oldSize) == 0) ::fsync(fd);
    }
    if (::close(fd) != 0 && written) {
        err = errno;
        written = false;
    }
    return written;
#endif
}

bool MayWriteInPlace(const fs::path& target)
{
    std::error_code ec;
    if (!fs::is_regular_file(target, ec)) return false;
    std::FILE* f = OpenFile(target, "r+b");  // opens for writing without changing a byte
    if (!f) return false;
    std::fclose(f);
    return true;
}

}  // namespace

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(ToPath(path), ec);
}

bool DirectoryExists(const std::string& path)
{
    std::error_code ec;
    return fs::is_directory(ToPath(path), ec);
}

bool CreateDirectories(const std::string& path)
{
    std::error_code ec;
    fs::create_directories(ToPath(path), ec);
    return fs::is_directory(ToPath(path), ec);
}

bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& error)
{
    std::ifstream in(ToPath(path), std::ios::binary);
    if (!in) {
        error = ResFormat(txt::kFileCannotOpen, {path});
        return false;
    }
    std::string content;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size > 0) {
        content.resize(static_cast<size_t>(size));
        in.seekg(0, std::ios::beg);
        in.read(content.data(), size);
        content.resize(static_cast<size_t>(in.gcount()));
    }
    if (in.bad()) {
        error = ResFormat(txt::kFileReadError, {path});
        return false;
    }
    bytes = std::move(content);
    return true;
}

FileReplacement::~FileReplacement() { Abandon(); }

bool FileReplacement::Open(const std::string& path, std::string& error)
{
    if (m_open) {
        error = ResFormat(txt::kFileBusy, {m_path});
        return false;
    }
    m_path = path;
    m_failed = false;
    m_direct = false;
    m_error = 0;
    m_pending.clear();
    m_temp.clear();
    if (!FollowLinks(ToPath(path), m_target)) {
        error = ResFormat(txt::kFileLinkLoop, {path});
        return false;
    }
    // Every link followed, the system's own too ("/dev/stdout" ends at a terminal or a pipe).
    std::error_code ec;
    const fs::file_status status = fs::status(ToPath(path), ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) return OpenDirect(status, error);
    ClearLeftoverTempFiles(m_target.parent_path());
    int err = 0;
    for (int attempt = 0; attempt < 100 && !m_file; ++attempt) {
        const fs::path temp = TempPathBeside(m_target);
        errno = 0;
        m_file = CreateNewFile(temp);  // never one that exists: it is someone else's
        err = errno;
        if (m_file) m_temp = temp;
        else if (err != EEXIST) break;
    }
    // A folder the user may not add a file to: the file itself may still be writable.
    if (!m_file && !((err == EACCES || err == EPERM) && MayWriteInPlace(m_target))) {
        error = ResFormat(txt::kFileCannotWrite, {path});
        return false;
    }
    m_open = true;
    return true;
}

bool FileReplacement::OpenDirect(const fs::file_status& status, std::string& error)
{
    if (fs::is_directory(status)) {
        error = ResFormat(txt::kFileIsFolder, {m_path});
        return false;
    }
    if (!fs::is_character_file(status) && !fs::is_fifo(status)) {
        error = ResFormat(txt::kFileNoDevice, {m_path});
        return false;
    }
#ifdef _WIN32
    m_file = OpenFile(ToPath(m_path), "wb");
    if (!m_file) {
        error = ResFormat(txt::kFileCannotWrite, {m_path});
        return false;
    }
#else
    // Not blocking while opening: a pipe nobody reads is refused instead of waited for forever.
    const int fd = ::open(ToPath(m_path).c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = ResFormat(errno == ENXIO ? txt::kFileNoReader : txt::kFileCannotWrite, {m_path});
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    m_file = ::fdopen(fd, "wb");
    if (!m_file) {
        ::close(fd);
        error = ResFormat(txt::kFileCannotWrite, {m_path});
        return false;
    }
#endif
    m_direct = true;
    m_open = true;
    return true;
}

bool FileReplacement::Write(std::string_view bytes)
{
    if (!m_open || m_failed) return false;
    if (m_file) {
        errno = 0;
        if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) {
            m_failed = true;
            m_error = errno;
        }
    } else {
        try {
            m_pending.append(bytes);
        } catch (const std::bad_alloc&) {
            m_failed = true;
        }
    }
    return !m_failed;
}

bool FileReplacement::Commit(std::string& error)
{
    if (!m_open) {
        error = ResFormat(txt::kFileNotOpen, {m_path});
        return false;
    }
    if (!m_file) return CommitInPlace(error);
    if (m_direct) return CommitDirect(error);
    bool written = !m_failed && std::fflush(m_file) == 0;
#ifndef _WIN32
    // The bytes reach the disk before the new name does: after a crash one file or the other is whole.
    written = written && ::fsync(fileno(m_file)) == 0;
#endif
    if (!written && !m_error) m_error = errno;
    written = std::fclose(m_file) == 0 && written;
    if (!written && !m_error) m_error = errno;
    m_file = nullptr;
    std::error_code ec;
    if (written) {
        const fs::file_status previous = fs::status(m_target, ec);
        if (fs::is_regular_file(previous)) {
            fs::permissions(m_temp, previous.permissions(), fs::perm_options::replace, ec);
#ifdef _WIN32
            // Windows refuses to replace a read-only file; the user asked for it to be replaced.
            fs::permissions(m_target, fs::perms::owner_write, fs::perm_options::add, ec);
#endif
        }
        ec.clear();
        fs::rename(m_temp, m_target, ec);
    }
    if (written && !ec) {
        m_temp.clear();
        m_open = false;
#ifndef _WIN32
        // The new name reaches the disk before "saved" is said: a power cut leaves the new file.
        int err = 0;
        if (!SyncFolder(m_target.parent_path(), err)) {
            error = WriteFailure(m_path, err);
            return false;
        }
#endif
        return true;
    }
    error = !written ? WriteFailure(m_path, m_error) : ResFormat(txt::kFileCannotReplace, {m_path, ec.message()});
    Abandon();
    return false;
}

bool FileReplacement::CommitDirect(std::string& error)
{
    bool written = !m_failed && std::fflush(m_file) == 0;
    if (!written && !m_error) m_error = errno;
    written = std::fclose(m_file) == 0 && written;
    if (!written && !m_error) m_error = errno;
    m_file = nullptr;
    m_open = false;
    m_direct = false;
    if (!written) error = WriteFailure(m_path, m_error);
    return written;
}

bool FileReplacement::CommitInPlace(std::string& error)
{
    m_open = false;
    if (m_failed) {
        m_pending.clear();
        error = ResFormat(txt::kFileWriteError, {m_path});
        return false;
    }
    int err = 0;
    const bool written = OverwriteKeepingTheOld(m_target, m_pending, err);
    m_pending.clear();
    m_pending.shrink_to_fit();
    if (!written) error = WriteFailure(m_path, err);
    return written;
}

void FileReplacement::Abandon()
{
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    m_direct = false;
    if (!m_temp.empty()) {
        std::error_code ignore;
        fs::remove(m_temp, ignore);
        m_temp.clear();
    }
    m_pending.clear();
    m_open = false;
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes, std::string& error)
{
    FileReplacement file;
    if (!file.Open(path, error)) return false;
    file.Write(bytes);  // a failed write is reported by Commit
    return file.Commit(error);
}

namespace {

// The hidden folders of a set writer beside `target`: ".<name>.kelvra-<pid>-<n>-<salt>.new" for
// a new set being written, ".old" for an old set on its way out.
std::string SetFolderPrefix(const fs::path& target) { return "." + FromPath(target.filename()) + "."; }

fs::path SetFolderBeside(const fs::path& target, const char* kind)
{
    return target.parent_path() / ToPath(SetFolderPrefix(target) + UniqueSuffix() + "." + kind);
}

// Clears away what a killed writer left beside `target`: a new set it had not finished, and an
// old set it had moved aside; an old set whose folder is gone is put back first.
void ClearLeftovers(const fs::path& target)
{
    const std::string prefix = SetFolderPrefix(target);
    std::error_code ec;
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(target.parent_path().empty() ? "." : target.parent_path(), ec)) {
        const std::string name = FromPath(entry.path().filename());
        unsigned long pid = 0;
        const bool ours = name.rfind(prefix, 0) == 0 && name.size() > prefix.size() + 4 &&
                          (name.ends_with(".new") || name.ends_with(".old")) &&
                          WriterOfSuffix(std::string_view(name).substr(prefix.size(), name.size() - 4 - prefix.size()), pid);
        if (ours && WriterIsGone(pid)) left.push_back(entry.path());
    }
    for (const fs::path& p : left) {
        std::error_code ignore;
        if (FromPath(p).ends_with(".old") && !fs::exists(target, ignore)) fs::rename(p, target, ignore);
        if (fs::exists(p, ignore)) fs::remove_all(p, ignore);
    }
}

// Puts `fresh` in the place of the existing folder `target` in one step where the system can;
// `fresh` then holds the old set.
bool ExchangeFolders(const fs::path& fresh, const fs::path& target, fs::path& old, std::error_code& ec)
{
#ifdef __linux__
    if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        old = fresh;
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        ec = std::error_code(errno, std::generic_category());
        return false;
    }
#endif
    // Two steps: between them the old set waits under its hidden name, and is put back by the
    // next writer should this one be killed there.
    old = SetFolderBeside(target, "old");
    fs::rename(target, old, ec);
    if (ec) return false;
    fs::rename(fresh, target, ec);
    if (!ec) return true;
    std::error_code ignore;
    fs::rename(old, target, ignore);
    return false;
}

}  // namespace

FolderReplacement::~FolderReplacement() { Abandon(); }

bool FolderReplacement::Open(const std::string& folder, const std::function<bool(const std::string& name)>& isSetFile,
                             std::string& error)
{
    Abandon();
    m_path = folder;
    if (folder.empty()) {
        error = ResFormat(txt::kFolderCannotWrite, {folder});
        return false;
    }
    std::error_code ec;
    fs::path given = fs::absolute(ToPath(folder), ec).lexically_normal();
    if (!given.has_filename()) given = given.parent_path();
    if (ec || !FollowLinks(given, m_target) || !m_target.has_filename()) {
        error = ResFormat(txt::kFolderCannotWrite, {folder});
        return false;
    }
    if (!CreateDirectories(FromPath(m_target.parent_path()))) {
        error = ResFormat(txt::kFolderCannotWrite, {folder});
        return false;
    }
    ClearLeftovers(m_target);
    const fs::file_status status = fs::status(m_target, ec);
    if (fs::exists(status)) {
        if (!fs::is_directory(status)) {
            error = ResFormat(txt::kFolderCannotWrite, {folder});
            return false;
        }
        for (const auto& entry : fs::directory_iterator(m_target, ec)) {
            std::error_code typeError;
            if (!entry.is_regular_file(typeError) || entry.is_symlink(typeError) ||
                !isSetFile(FromPath(entry.path().filename()))) {
                error = ResFormat(txt::kFolderHoldsOtherFiles, {folder});
                return false;
            }
        }
        if (ec) {
            error = ResFormat(txt::kFolderCannotWrite, {folder});
            return false;
        }
    }
    for (int attempt = 0; attempt < 100 && m_staging.empty(); ++attempt) {
        const fs::path staging = SetFolderBeside(m_target, "new");
        ec.clear();
        if (fs::create_directory(staging, ec)) m_staging = staging;
        else if (ec) break;
    }
    if (m_staging.empty()) {
        error = ResFormat(txt::kFolderCannotWrite, {folder});
        return false;
    }
    if (fs::is_directory(status)) fs::permissions(m_staging, status.permissions(), fs::perm_options::replace, ec);
    return true;
}

std::string FolderReplacement::Staging() const { return FromPath(m_staging); }

bool FolderReplacement::Commit(std::string& error)
{
    if (m_staging.empty()) {
        error = ResFormat(txt::kFileNotOpen, {m_path});
        return false;
    }
    std::error_code ec;
#ifndef _WIN32
    int err = 0;
    if (!SyncFolder(m_staging, err)) {
        error = WriteFailure(m_path, err);
        Abandon();
        return false;
    }
#endif
    fs::path old;
    if (fs::exists(m_target, ec)) {
        if (!ExchangeFolders(m_staging, m_target, old, ec)) {
            error = ResFormat(txt::kFolderCannotReplace, {m_path, ec.message()});
            Abandon();
            return false;
        }
    } else {
        fs::rename(m_staging, m_target, ec);
        if (ec) {
            error = ResFormat(txt::kFolderCannotReplace, {m_path, ec.message()});
            Abandon();
            return false;
        }
    }
    m_staging.clear();
    if (!old.empty()) fs::remove_all(old, ec);
#ifndef _WIN32
    if (!SyncFolder(m_target.parent_path(), err)) {
        error = WriteFailure(m_path, err);
        return false;
    }
#endif
    return true;
}

void FolderReplacement::Abandon()
{
    if (m_staging.empty()) return;
    std::error_code ignore;
    fs::remove_all(m_staging, ignore);
    m_staging.clear();
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ec;
    if (!m_folder.empty()) fs::remove_all(m_folder, ec);
}

void ClearLeftoverScratchFolders()
{
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec || !FirstVisit(base)) return;
    // "kelvra-<pid>-<counter>-<salt>.tmp", as Create names them.
    RemoveLeftovers(base, true, [](std::string_view name, unsigned long& pid) {
        return name.ends_with(".tmp") && WriterOfSuffix(name.substr(0, name.size() - 4), pid);
    });
}

bool ScratchFolder::Create(std::string& error)
{
    ClearLeftoverScratchFolders();
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    // A new name each try; create_directory fails on anything already there, a planted link too.
    for (int attempt = 0; !ec && attempt < 5; ++attempt) {
        const fs::path folder = base / (UniqueSuffix() + ".tmp");
        if (fs::create_directory(folder, ec)) {
            fs::permissions(folder, fs::perms::owner_all, ec);
            m_folder = folder;
            if (!ec) return true;
            break;
        }
    }
    error = ResText(txt::kReasonTempFile);
    return false;
}

std::string ScratchFolder::PathOf(const std::string& name) const { return FromPath(m_folder / ToPath(name)); }

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return name;
    return FromPath(ToPath(folder) / ToPath(name));
}

}  // namespace kelvra
