#include "platform/QtFolders.h"

#include <QCoreApplication>
#include <QDir>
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
    QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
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
