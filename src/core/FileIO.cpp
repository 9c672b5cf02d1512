#include "core/FileIO.h"

#include "core/StringTable.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#else
#include <fcntl.h>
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

// A name beside the target that no other writer uses: the process id and a counter keep writers
// on this machine apart, a random number those of other machines on a shared folder.
fs::path TempPathBeside(const fs::path& target)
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
    std::snprintf(suffix, sizeof suffix, ".kelvra-%lu-%u-%08x.tmp", ProcessId(), ++counter, salt);
    fs::path tmp = target;
    tmp += suffix;
    return tmp;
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
    m_pending.clear();
    m_temp.clear();
    if (!FollowLinks(ToPath(path), m_target)) {
        error = ResFormat(txt::kFileLinkLoop, {path});
        return false;
    }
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

bool FileReplacement::Write(std::string_view bytes)
{
    if (!m_open || m_failed) return false;
    if (m_file) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) m_failed = true;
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
    bool written = !m_failed && std::fflush(m_file) == 0;
#ifndef _WIN32
    // The bytes reach the disk before the new name does: after a crash one file or the other is whole.
    written = written && ::fsync(fileno(m_file)) == 0;
#endif
    written = std::fclose(m_file) == 0 && written;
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
        return true;
    }
    error = !written ? ResFormat(txt::kFileWriteError, {m_path})
                     : ResFormat(txt::kFileCannotReplace, {m_path, ec.message()});
    Abandon();
    return false;
}

bool FileReplacement::CommitInPlace(std::string& error)
{
    m_open = false;
    if (m_failed) {
        m_pending.clear();
        error = ResFormat(txt::kFileWriteError, {m_path});
        return false;
    }
    std::FILE* f = OpenFile(m_target, "wb");
    bool written = f && std::fwrite(m_pending.data(), 1, m_pending.size(), f) == m_pending.size();
    if (f) written = std::fclose(f) == 0 && written;
    m_pending.clear();
    m_pending.shrink_to_fit();
    if (!written) error = ResFormat(txt::kFileWriteError, {m_path});
    return written;
}

void FileReplacement::Abandon()
{
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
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

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return name;
    return FromPath(ToPath(folder) / ToPath(name));
}

}  // namespace kelvra
