/*
 * Reads installation values from Settings.ini through CIni and moves the user's settings in and
 * out of a UserSettingsStore. InstallationSettings builds each path from the program folder and
 * reads each key afresh with a 256-byte buffer. The free functions load and save the meter's last
 * place, the main window's placement and the archive's connection, each falling back to a default
 * on a missing or unusable value.
 */
#include "settings/Settings.h"

#include "settings/CIni.h"
#include "core/Convert.h"
#include "core/FileIO.h"

#include <cmath>

namespace kelvra {

const char* const kDefaultDisclaimer =
    "Die Messwerte werden so übernommen, wie das Messgerät sie liefert. Für Entscheidungen auf "
    "Grundlage dieser Daten bleibt das Labor verantwortlich; prüfen Sie wichtige Ergebnisse am Gerät.";

InstallationSettings::InstallationSettings(const CIni& ini, std::string programFolder)
    : m_ini(ini), m_programFolder(std::move(programFolder))
{
}

std::string InstallationSettings::IniPath() const { return JoinPath(m_programFolder, "Settings.ini"); }
std::string InstallationSettings::GraficsFolder() const { return JoinPath(m_programFolder, "Grafics"); }
std::string InstallationSettings::HelpFolder() const { return JoinPath(m_programFolder, "Help"); }

std::string InstallationSettings::Get(const std::string& section, const std::string& key,
                                      const std::string& defaultValue) const
{
    return m_ini.GetIniString(section, key, defaultValue, IniPath(), 256);
}

// The comparison is exact: "true" or "TRUE" counts as off.
bool InstallationSettings::OnlyNebo650() const { return Get("General", "OnlyNebo650", "False") == "True"; }
std::string InstallationSettings::Manufacturer() const { return Get("General", "Manufacturer", "0"); }
std::string InstallationSettings::LogoPath() const
{
    // Without a Manufacturer key the path ends in Grafics and "Logo_0.gif".
    return JoinPath(GraficsFolder(), "Logo_" + Manufacturer() + ".gif");
}
std::string InstallationSettings::AppName() const { return Get("About", "AppName", "Kelvra"); }
std::string InstallationSettings::Disclaimer() const { return Get("About", "Disclaimer", kDefaultDisclaimer); }
std::string InstallationSettings::Internet() const { return Get("About", "Internet", ""); }
std::string InstallationSettings::Mail() const { return Get("About", "Mail", ""); }

namespace {
constexpr const char* kSection = "Settings";

float ReadTwips(UserSettingsStore& store, const char* key, float defaultValue)
{
    double value = 0;
    // The default goes in as text, so a missing key parses back to the same number.
    const std::string text = store.GetSetting(kSection, key, ShortestNumberText(defaultValue));
    // A value beyond single precision is no placement; the cast of it would be undefined.
    if (!TryParseNumber(text, value) || !std::isfinite(ToSingle(value))) return defaultValue;
    return ToSingle(value);
}
}  // namespace

void LoadMeterPlace(UserSettingsStore& store, int16_t& port, std::string& baudrate)
{
    int32_t n = 0;
    port = 0;
    baudrate = store.GetSetting("Settings", "MeterBaudrate", "");
    // Unreadable text or a port outside 1..256 leaves port 0.
    if (TryParseInt32(store.GetSetting("Settings", "MeterPort", ""), n) && n >= 1 && n <= 256) port = static_cast<int16_t>(n);
    int32_t rate = 0;
    // A port is kept only with a positive numeric baud rate: MeterPort 3 with an empty
    // MeterBaudrate yields port 0.
    if (!TryParseInt32(baudrate, rate) || rate <= 0) port = 0;
}

void SaveMeterPlace(UserSettingsStore& store, int16_t port, const std::string& baudrate)
{
    store.SaveSetting("Settings", "MeterPort", std::to_string(port));
    store.SaveSetting("Settings", "MeterBaudrate", baudrate);
}

WindowPlacement LoadMainPlacement(UserSettingsStore& store)
{
    const WindowPlacement defaults;
    WindowPlacement p;
    p.left = ReadTwips(store, "MainLeft", defaults.left);
    p.top = ReadTwips(store, "MainTop", defaults.top);
    p.width = ReadTwips(store, "MainWidth", defaults.width);
    p.height = ReadTwips(store, "MainHeight", defaults.height);
    return p;
}

void SaveMainPlacement(UserSettingsStore& store, const WindowPlacement& p)
{
    store.SaveSetting(kSection, "MainLeft", ShortestNumberText(p.left));
    store.SaveSetting(kSection, "MainTop", ShortestNumberText(p.top));
    store.SaveSetting(kSection, "MainWidth", ShortestNumberText(p.width));
    store.SaveSetting(kSection, "MainHeight", ShortestNumberText(p.height));
}

ArchiveSettings LoadArchiveSettings(const InstallationSettings& settings, UserSettingsStore& store,
                                    const std::string& defaultPath)
{
    // The user's store is asked first; the installation value, or the key's own default, serves as
    // its fallback.
    auto value = [&](const char* key, const char* defaultValue) {
        return store.GetSetting("Archive", key, settings.Get("Archive", key, defaultValue));
    };
    auto lower = [](std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return text;
    };
    ArchiveSettings a;
    // Only "false", in any case, switches the archive off; any other text leaves it on.
    a.enabled = lower(value("Enabled", "True")) != "false";
    db::ConnectionSettings& c = a.connection;
    const std::string engine = lower(value("Engine", "SQLite"));
    if (engine == "postgresql" || engine == "postgres") {
        c.engine = db::Engine::PostgreSQL;
    } else if (engine != "sqlite") {
        // The raw text, not the lowered one, goes into the message; c.engine stays as
        // ConnectionSettings initialises it.
        a.problem = "[Archive] Engine=" + value("Engine", "") + ": SQLite oder PostgreSQL erwartet";
    }
    c.path = value("Path", "");
    // An empty Path in both places means the caller's default SQLite file.
    if (c.path.empty()) c.path = defaultPath;
    c.host = value("Host", "");
    const std::string port = value("Port", "5432");
    int32_t n = 0;
    // The dot test refuses text such as "5432.0". An earlier Engine problem is kept, so only the
    // first unusable value is reported, and c.port stays as initialised.
    if (TryParseInt32(port, n) && n > 0 && n < 65536 && port.find('.') == std::string::npos)
        c.port = n;
    else if (a.problem.empty())
        a.problem = "[Archive] Port=" + port + ": eine Portnummer von 1 bis 65535 erwartet";
    c.database = value("Database", "kelvra");
    c.user = value("User", "");
    c.sslMode = value("SslMode", "");
    return a;
}

}  // namespace kelvra
