/*
 * Backs the user settings interface with QSettings by joining each section and key into one
 * slash-separated key. Reads fall back to the caller's default, and each save is followed by sync
 * so the value is written out right away.
 */
#include "platform/QtSettingsStore.h"

namespace kelvra {

namespace {
QString KeyOf(const std::string& section, const std::string& key)
{
    // QSettings reads "/" as a group separator, so the section becomes the group that holds the
    // key: section "Print" and key "Font" give "Print/Font".
    return QString::fromStdString(section) + "/" + QString::fromStdString(key);
}
}  // namespace

QtSettingsStore::QtSettingsStore(const std::string& applicationTitle)
    : m_settings(QSettings::UserScope, "Kelvra", QString::fromStdString(applicationTitle))
{
}

QtSettingsStore::QtSettingsStore(const QString& iniFile, QSettings::Format format) : m_settings(iniFile, format) {}

std::string QtSettingsStore::GetSetting(const std::string& section, const std::string& key,
                                        const std::string& defaultValue)
{
    return m_settings.value(KeyOf(section, key), QString::fromStdString(defaultValue)).toString().toStdString();
}

void QtSettingsStore::SaveSetting(const std::string& section, const std::string& key, const std::string& value)
{
    m_settings.setValue(KeyOf(section, key), QString::fromStdString(value));
    m_settings.sync();
}

std::string QtSettingsStore::Location() const { return m_settings.fileName().toStdString(); }

}  // namespace kelvra
