#include "settings/CConfig.h"

#include <exception>

#include "core/CodePage.h"
#include "core/FileIO.h"
#include "core/Reporter.h"
#include "core/StringTable.h"
#include "core/CCSVFile.h"

namespace kelvra {

namespace {
constexpr const char* kPrefix = "Dir = ";
constexpr size_t kPrefixLength = 6;  // only the part after these characters is the path
constexpr const char* kFileName = "KelvraConfig.ini";
}  // namespace

std::string CConfig::ConfigFilePath()
{
    const std::string appData = m_folders.AppData();
    return appData.empty() ? "" : JoinPath(appData, kFileName);
}

bool CConfig::WriteConfigFile(const std::string& path, const std::string& text)
{
    if (!IsCp1252Representable(text)) {
        // The file is ANSI text; a path it cannot hold would come back as a different folder.
        m_reporter.Error(ResFormat(txt::kPathNotStorable, {text.substr(kPrefixLength)}));
        return false;
    }
    return CCSVFile(m_reporter).WriteFile(path, text);
}

bool CConfig::ReadConfigFile(const std::string& path, std::string& text)
{
    // An empty file counts as a failure, reported like any other.
    return CCSVFile(m_reporter).ReadFile(text, path);
}

std::string CConfig::WorkDir()
{
    try {
        const std::string path = ConfigFilePath();
        if (path.empty()) {
            m_reporter.Error(ResText(txt::kNoAppDataFolder));
            return "";
        }
        if (!FileExists(path)) {
            // The documents folder is the first working directory; a new account may not have
            // one yet, so it is made here rather than reported missing at the first listing.
            const std::string documents = m_folders.Documents();
            if (!WriteConfigFile(path, kPrefix + documents)) return "";
            if (!documents.empty() && !DirectoryExists(documents)) CreateDirectories(documents);
        }
        std::string text;
        if (!ReadConfigFile(path, text)) return "";
        if (Utf8Length(text) <= kPrefixLength) return "";
        return text.substr(Utf8Left(text, kPrefixLength).size());
    } catch (const std::exception& e) {
        m_reporter.Error(e.what());
        return "";
    }
}

bool CConfig::SetWorkDir(const std::string& strWorkDir)
{
    try {
        const std::string path = ConfigFilePath();
        if (path.empty()) {
            m_reporter.Error(ResText(txt::kNoAppDataFolder));
            return false;
        }
        return WriteConfigFile(path, kPrefix + strWorkDir);
    } catch (const std::exception& e) {
        m_reporter.Error(e.what());
        return false;
    }
}

}  // namespace kelvra
