#pragma once
// The installation file "Settings.ini" beside the executable (read only, read afresh at every
// use) and the per-user store of the main window's placement.
#include <string>

#include "core/Database.h"
#include "core/Platform.h"

namespace kelvra {

class CIni;

// The values of "Settings.ini" in the program's folder, each read at the moment it is asked for.
class InstallationSettings {
public:
    InstallationSettings(const CIni& ini, std::string programFolder);

    std::string IniPath() const;          // program folder + "Settings.ini"
    std::string GraficsFolder() const;    // program folder + "Grafics"
    std::string HelpFolder() const;       // program folder + "Help"
    const std::string& ProgramFolder() const { return m_programFolder; }

    bool OnlyNebo650() const;             // [General] OnlyNebo650 is exactly "True"
    std::string Manufacturer() const;     // [General] Manufacturer, default "0"
    std::string LogoPath() const;         // Grafics folder + "Logo_" + Manufacturer + ".gif"
    std::string AppName() const;          // [About] AppName, default "Kelvra"
    std::string Disclaimer() const;       // [About] Disclaimer
    std::string Internet() const;         // [About] Internet, default ""
    std::string Mail() const;             // [About] Mail, default ""

    // Any value, with the buffer every caller uses (256: at most 255 characters count).
    std::string Get(const std::string& section, const std::string& key, const std::string& defaultValue) const;

private:
    const CIni& m_ini;
    std::string m_programFolder;
};

extern const char* const kDefaultDisclaimer;

// The main window's placement in twips.
struct WindowPlacement {
    float left = 1000;
    float top = 1000;
    float width = 6500;
    float height = 6500;
};

// Section "Settings", keys "MainLeft", "MainTop", "MainWidth", "MainHeight" as decimal text; a
// missing or unreadable value takes its default.
WindowPlacement LoadMainPlacement(UserSettingsStore& store);

// Where a meter was recognised last time (section "Settings", "MeterPort" and "MeterBaudrate"):
// the next search starts there. Port 0 when nothing is stored.
void LoadMeterPlace(UserSettingsStore& store, int16_t& port, std::string& baudrate);
void SaveMeterPlace(UserSettingsStore& store, int16_t port, const std::string& baudrate);
void SaveMainPlacement(UserSettingsStore& store, const WindowPlacement& placement);

// The measurement archive: "Settings.ini" section "Archive", keys Enabled (True/False), Engine
// (SQLite or PostgreSQL), Path, Host, Port, Database, User, SslMode; each overridden by the
// user's store (section "Archive") where it holds a value. There is no password key.
struct ArchiveSettings {
    bool enabled = true;
    db::ConnectionSettings connection;
    std::string problem;  // a value that cannot be used, said in German; "" when all are usable
};
// `defaultPath`: the SQLite file where Path is empty.
ArchiveSettings LoadArchiveSettings(const InstallationSettings& settings, UserSettingsStore& store,
                                    const std::string& defaultPath);

}  // namespace kelvra
