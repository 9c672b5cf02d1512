#include "core/FileIO.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <system_error>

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

// A name beside the target that no other writer of this process uses at the same moment.
fs::path TempPathBeside(const fs::path& target)
{
    static std::atomic<unsigned> counter{0};
    fs::path tmp = target;
    tmp += ".kelvra-" + std::to_string(++counter) + ".tmp";
    return tmp;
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

bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& error)
{
    std::ifstream in(ToPath(path), std::ios::binary);
    if (!in) {
        error = "Die Datei kann nicht geöffnet werden: " + path;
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
        error = "Fehler beim Lesen der Datei: " + path;
        return false;
    }
    bytes = std::move(content);
    return true;
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes, std::string& error)
{
    const fs::path target = ToPath(path);
    const fs::path tmp = TempPathBeside(target);
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "Die Datei kann nicht geschrieben werden: " + path;
            return false;
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignore;
            fs::remove(tmp, ignore);
            error = "Fehler beim Schreiben der Datei: " + path;
            return false;
        }
    }
    std::error_code ec;
#ifdef _WIN32
    // Windows refuses to replace a read-only file; the user asked for it to be replaced.
    if (fs::exists(target, ec)) fs::permissions(target, fs::perms::owner_write, fs::perm_options::add, ec);
#endif
    fs::rename(tmp, target, ec);
    if (ec) {
        std::error_code ignore;
        fs::remove(tmp, ignore);
        error = "Die Datei kann nicht ersetzt werden: " + path + " (" + ec.message() + ")";
        return false;
    }
    return true;
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return name;
    return FromPath(ToPath(folder) / ToPath(name));
}

}  // namespace kelvra
