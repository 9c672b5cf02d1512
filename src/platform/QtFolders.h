#pragma once
// The user's special folders through QStandardPaths, and the program's own folder.
//
//   what the program calls it   Windows                         Linux                     macOS
//   documents folder            Documents (CSIDL_PERSONAL)      ~/Documents (XDG)         ~/Documents
//   application-data folder     %APPDATA% (roaming, CSIDL_APPDATA)  $XDG_CONFIG_HOME or ~/.config   ~/Library/Application Support
#include <string>

#include "app/CConfig.h"

namespace kelvra {

class QtSpecialFolders : public SpecialFolders {
public:
    std::string Documents() override;
    // Created when it does not exist yet, so the configuration file can be written there.
    std::string AppData() override;
};

// The folder of the running executable ("Settings.ini", "Grafics", "Help" live there).
std::string ProgramFolder();

}  // namespace kelvra
