#pragma once
// The user's special folders through QStandardPaths, and the program's own folder.
//
//   what the program calls it   Windows                         Linux                     macOS
//   documents folder            Documents (CSIDL_PERSONAL)      ~/Documents (XDG)         ~/Documents
//   application-data folder     %APPDATA% (roaming, CSIDL_APPDATA)  $XDG_CONFIG_HOME/Kelvra or ~/.config/Kelvra   ~/Library/Application Support
#include <string>

#include "core/Platform.h"

namespace kelvra {

class QtSpecialFolders : public SpecialFolders {
public:
    std::string Documents() override;
    // Created when it does not exist yet, so the configuration file can be written there.
    std::string AppData() override;
};

// The program's data folder, where "Settings.ini", "Grafics" and "Help" live, found from the
// running executable's folder (ProgramFolderFor).
std::string ProgramFolder();

// The data folder of an executable in `executableFolder`: the first of these folders that holds
// "Settings.ini":
//   - the executable's own folder (the build folder, the Windows layout, a copy of the program
//     with settings of its own);
//   - in a macOS bundle (".../Contents/MacOS"): the bundle's "Contents/Resources", then the
//     folder that holds the bundle (the build folder);
//   - "../share/kelvra" (an installed tree with the executable in "bin/").
// Else the first installed data folder (Resources, share/kelvra) that exists, else the
// executable's folder, so that messages name where the files were looked for.
std::string ProgramFolderFor(const std::string& executableFolder);

}  // namespace kelvra
