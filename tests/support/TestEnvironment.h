#pragma once
// The program's environment for window tests: a program folder of its own with its own
// "Settings.ini", a recording reporter, folders and a settings store inside a temporary folder,
// and the real serial ports with the bindings of that "Settings.ini".
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "services/Services.h"
#include "platform/QtEnvironment.h"
#include "platform/QtPrinter.h"
#include "platform/QtSettingsStore.h"

namespace kelvra::test {

struct TestFolders : SpecialFolders {
    std::string documents, appData;
    std::string Documents() override { return documents; }
    std::string AppData() override { return appData; }
};

class TestEnvironment {
public:
    explicit TestEnvironment(const QString& settingsIni = "[General]\r\nOnlyNebo650=False\r\n")
    {
        QDir(m_dir.path()).mkpath("program/Grafics");
        QDir(m_dir.path()).mkpath("Documents");
        QDir(m_dir.path()).mkpath("AppData");
        WriteSettings(settingsIni);
        folders.documents = m_dir.filePath("Documents").toStdString();
        folders.appData = m_dir.filePath("AppData").toStdString();
        env.folders = &folders;
        // The archive's default file lies in the test's own folder.
        env.dataFolder = m_dir.filePath("Data").toStdString();
        // Printouts go into a PDF file of the test's own, never to a real printer.
        env.printer = &pdfPrinter;
        const QString store = m_dir.filePath("user.ini");
        env.makeUserStore = [store](const std::string&) {
            return std::make_unique<QtSettingsStore>(store, QSettings::IniFormat);
        };
    }

    // The archive's default file.
    QString ArchivePath() const { return m_dir.filePath("Data/Archiv.sqlite"); }
    QString ProgramFolder() const { return m_dir.filePath("program"); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    void WriteSettings(const QString& text)
    {
        QFile f(m_dir.filePath("program/Settings.ini"));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text.toLatin1());
    }
    // A value of the user store's file, as the program wrote it ("" when there is none).
    QString Stored(const QString& key) const
    {
        return QSettings(m_dir.filePath("user.ini"), QSettings::IniFormat).value(key).toString();
    }

    QTemporaryDir m_dir;
    RecordingReporter reporter;
    TestFolders folders;
    // The real system (ports, pump, clock, trash, date formats) but for folders and user store.
    QtEnvironment system{reporter, m_dir.filePath("program").toStdString()};
    QtPrinter pdfPrinter{m_dir.filePath("printout.pdf").toStdString()};
    Environment& env = system.Get();
};

}  // namespace kelvra::test
