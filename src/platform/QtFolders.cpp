#include "platform/QtFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace kelvra {

namespace {
std::string ToNative(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }
}  // namespace

std::string QtSpecialFolders::Documents()
{
    return ToNative(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

std::string QtSpecialFolders::AppData()
{
#if defined(Q_OS_WIN)
    // The roaming application-data folder itself, not a folder of this program inside it.
    QString path = qEnvironmentVariable("APPDATA");
    if (path.isEmpty()) {
        QDir dir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        if (dir.cdUp() && dir.cdUp()) path = dir.path();
    }
#elif defined(Q_OS_MACOS)
    QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#else
    // The program's own folder in the configuration folder ("~/.config/Kelvra"), as the per-user
    // settings have it. A configuration file at the old place, the configuration folder itself,
    // is moved there once; where one is there already, the old one is left alone.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty()) return "";
    const QString path = config + "/Kelvra";
    QDir().mkpath(path);
    const QString old = config + "/KelvraConfig.ini", moved = path + "/KelvraConfig.ini";
    if (QFileInfo(old).isFile() && !QFileInfo::exists(moved) && !QFile::rename(old, moved)) {
        // Another file system: a copy first, the old one removed only once the copy is whole.
        if (QFile::copy(old, moved) && QFileInfo(moved).size() == QFileInfo(old).size()) QFile::remove(old);
        else QFile::remove(moved);
    }
    return ToNative(path);
#endif
    if (path.isEmpty()) return "";
    QDir().mkpath(path);
    return ToNative(path);
}

std::string ProgramFolderFor(const std::string& executableFolder)
{
    const QDir exe(QString::fromStdString(executableFolder));
    const auto at = [&exe](const char* relative) { return QDir::cleanPath(exe.filePath(relative)); };
    const bool bundle = exe.dirName() == "MacOS";
    QStringList installed;  // the data folders an installation has
    if (bundle) installed << at("../Resources");
    installed << at("../share/kelvra");

    QStringList candidates{exe.path()};
    if (bundle) candidates << at("../Resources") << at("../../..");  // a bundle in the build folder
    candidates << at("../share/kelvra");
    for (const QString& folder : candidates)
        if (QFileInfo(folder + "/Settings.ini").isFile()) return ToNative(folder);
    // An installed data folder counts even without "Settings.ini": on Linux that file is a link
    // to /etc/kelvra, which an administrator may have removed.
    for (const QString& folder : installed)
        if (QFileInfo(folder).isDir()) return ToNative(folder);
    return ToNative(exe.path());
}

std::string ProgramFolder() { return ProgramFolderFor(QCoreApplication::applicationDirPath().toStdString()); }

}  // namespace kelvra
