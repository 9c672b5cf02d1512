#include "platform/QtEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QSysInfo>

#include "platform/QtDatabase.h"
#include "platform/QtClock.h"
#include "platform/QtFolders.h"
#include "platform/QtLocale.h"
#include "platform/QtPrinter.h"
#include "platform/QtSerialPort.h"
#include "platform/QtSettingsStore.h"

namespace kelvra {

namespace {

class QtTrash : public Trash {
public:
    bool MoveToTrash(const std::string& path) override
    {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
        // The home trash lies in the data folder; without that folder the file would be moved
        // into "files" below the current folder instead. A new account may not have it yet.
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (data.isEmpty() || !QDir().mkpath(data)) return false;
#endif
        return QFile::moveToTrash(QString::fromStdString(path));
    }
};

}  // namespace

std::unique_ptr<SerialPortProvider> MakeBoundSerialPorts(PortBinding binding)
{
    return std::make_unique<QtSerialPortProvider>(std::move(binding));
}

struct QtEnvironment::Parts {
    QtSpecialFolders folders;
    QtEventPump pump;
    QtClock clock;
    QtDateTimeTexts dateTimes;
    QtTrash trash;
    QtPrinter printer;
};

QtEnvironment::QtEnvironment(Reporter& reporter, const std::string& programFolder) : m_parts(std::make_unique<Parts>())
{
    m_env.reporter = &reporter;
    m_env.programFolder = programFolder;
    m_env.folders = &m_parts->folders;
    m_env.pump = &m_parts->pump;
    m_env.clock = &m_parts->clock;
    m_env.dateTimes = &m_parts->dateTimes;
    m_env.trash = &m_parts->trash;
    m_env.printer = &m_parts->printer;
    m_env.makeUserStore = [](const std::string& appName) { return std::make_unique<QtSettingsStore>(appName); };
    m_env.makePorts = &MakeBoundSerialPorts;
    // The windows keep painting and their timers running while a database server is being
    // reached; no click meanwhile can start another use of the archive.
    m_env.makeDatabase = [pump = &m_parts->pump](const db::ConnectionSettings& settings, std::string& error) {
        return OpenQtDatabase(settings, error, [pump] { pump->ProcessRepaints(); });
    };
    // The program and kelvra-cli share one data folder, whatever the executable is called.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty()) m_env.dataFolder = QDir(data).filePath("Kelvra").toStdString();
    m_env.machineName = QSysInfo::machineHostName().toStdString();
}

QtEnvironment::~QtEnvironment() = default;

}  // namespace kelvra
