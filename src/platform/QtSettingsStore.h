#pragma once
// The per-user settings store on QSettings, under the application's title: the registry
// (HKEY_CURRENT_USER\Software\Kelvra\<title>) on Windows, ~/.config/Kelvra/<title>.conf on
// Linux, a preferences file on macOS.
#include <QSettings>
#include <string>

#include "core/Platform.h"

namespace kelvra {

class QtSettingsStore : public UserSettingsStore {
public:
    explicit QtSettingsStore(const std::string& applicationTitle);
    // A store in a file of its own (tests, portable installations).
    QtSettingsStore(const QString& iniFile, QSettings::Format format);

    std::string GetSetting(const std::string& section, const std::string& key,
                           const std::string& defaultValue) override;
    void SaveSetting(const std::string& section, const std::string& key, const std::string& value) override;
    std::string Location() const override;

private:
    QSettings m_settings;
};

}  // namespace kelvra
