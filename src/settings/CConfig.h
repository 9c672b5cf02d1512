#pragma once
// The working directory for program and protocol files, kept in "KelvraConfig.ini" in the
// user's application-data folder as the text "Dir = " followed by the path, without a line end.
#include <string>

#include "core/Platform.h"

namespace kelvra {

class Reporter;

class CConfig {
public:
    CConfig(SpecialFolders& folders, Reporter& reporter) : m_folders(folders), m_reporter(reporter) {}

    // The working directory exactly as stored, or "" when it cannot be determined. The first
    // call creates the file with the documents folder.
    std::string WorkDir();

    // Stores a new working directory; false (with an error box) when it cannot be stored.
    bool SetWorkDir(const std::string& strWorkDir);

    // Full path of "KelvraConfig.ini", or "" without an application-data folder.
    std::string ConfigFilePath();

private:
    bool WriteConfigFile(const std::string& path, const std::string& text);
    bool ReadConfigFile(const std::string& path, std::string& text);

    SpecialFolders& m_folders;
    Reporter& m_reporter;
};

}  // namespace kelvra
