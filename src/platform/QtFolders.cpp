#include "platform/QtFolders.h"

#include <QCoreApplication>
#include <QDir>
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

std::string ProgramFolder() { return ToNative(QCoreApplication::applicationDirPath()); }

}  // namespace kelvra
