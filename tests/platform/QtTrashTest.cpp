// Deleted program files go to the user's trash, also on an account that has no data folder yet
// (a fresh home folder, as a new account has it).
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "core/Reporter.h"
#include "platform/QtEnvironment.h"

using namespace kelvra;

class QtTrashTest : public QObject {
    Q_OBJECT

private slots:
    void aMissingDataFolderIsMadeForTheTrash()
    {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
        QTemporaryDir home;
        const QString data = home.filePath("fresh/.local/share");
        QVERIFY(QDir().mkpath(home.filePath("fresh")));
        QTemporaryDir work;
        // The process' surroundings come back however the test ends.
        struct Restore {
            QByteArray home = qgetenv("HOME"), data = qgetenv("XDG_DATA_HOME");
            bool hadData = qEnvironmentVariableIsSet("XDG_DATA_HOME");
            QString current = QDir::currentPath();
            ~Restore()
            {
                qputenv("HOME", home);
                if (hadData) qputenv("XDG_DATA_HOME", data);
                else qunsetenv("XDG_DATA_HOME");
                QDir::setCurrent(current);
            }
        } restore;
        qputenv("HOME", home.filePath("fresh").toLocal8Bit());
        qputenv("XDG_DATA_HOME", data.toLocal8Bit());
        QVERIFY(QDir::setCurrent(work.path()));
        const QString file = home.filePath("PROG 901.csv");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();

        RecordingReporter reporter;
        QtEnvironment env(reporter, home.path().toStdString());
        QVERIFY(env.Get().trash->MoveToTrash(file.toStdString()));
        QVERIFY(!QFile::exists(file));
        QVERIFY(QFile::exists(data + "/Trash/files/PROG 901.csv"));
        QVERIFY2(QDir(work.path()).isEmpty(), "nothing lands below the current folder");
#else
        QSKIP("the data folder is the system's own here");
#endif
    }
};

QTEST_MAIN(QtTrashTest)
#include "QtTrashTest.moc"
