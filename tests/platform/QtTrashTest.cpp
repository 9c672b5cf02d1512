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
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.filePath("fresh").toLocal8Bit());
        QVERIFY(QDir().mkpath(home.filePath("fresh")));
        qputenv("XDG_DATA_HOME", data.toLocal8Bit());
        QTemporaryDir work;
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
        qunsetenv("XDG_DATA_HOME");
        qputenv("HOME", oldHome);
#else
        QSKIP("the data folder is the system's own here");
#endif
    }
};

QTEST_MAIN(QtTrashTest)
#include "QtTrashTest.moc"
