#pragma once
// kelvra-cli in a folder of its own with a "Settings.ini" of the test's, and running it.
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kelvra::test {

class CliCopy {
public:
    // Writes the settings (Windows-1252 bytes, as the file is read) and returns the program.
    QString WithSettings(const QByteArray& settingsIni)
    {
        const QString exe = m_dir.filePath("kelvra-cli");
        if (!QFile::exists(exe)) QFile::copy(KELVRA_BIN_DIR "/kelvra-cli", exe);
        QFile ini(m_dir.filePath("Settings.ini"));
        ini.open(QIODevice::WriteOnly | QIODevice::Truncate);
        ini.write(settingsIni);
        return exe;
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    struct Result {
        int code = -1;
        QByteArray out, err;
    };
    static Result Run(const QString& exe, const QStringList& args)
    {
        QProcess p;
        p.start(exe, args);
        p.waitForFinished(60000);
        return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
    }

private:
    QTemporaryDir m_dir;
};

}  // namespace kelvra::test
