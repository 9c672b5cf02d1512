// Where the program looks for "Settings.ini", "Grafics" and "Help" in each layout it is run from.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/QtFolders.h"

class QtFoldersTest : public QObject {
    Q_OBJECT

    // Creates the files (paths ending in "/" are folders) below `root`.
    static void Lay(const QDir& root, const QStringList& entries)
    {
        // An entry ending in '/' becomes a folder; any other entry gets its parent folders and an
        // empty file, which opening for writing creates and the QFile destructor closes.
        for (const QString& entry : entries) {
            if (entry.endsWith('/')) {
                QVERIFY(root.mkpath(entry));
                continue;
            }
            QVERIFY(root.mkpath(QFileInfo(entry).path()));
            QFile f(root.filePath(entry));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }

private slots:
    void dataFolderOfEachLayout_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("executableFolder");
        QTest::addColumn<QString>("expected");

        // Each row gives the entries to lay out below a temporary root, then the executable's
        // folder and the folder expected back, both relative to that root.
        QTest::newRow("build folder: the files beside the executables")
            << QStringList{"build/bin/kelvra", "build/bin/Settings.ini", "build/bin/Help/"} << "build/bin"
            << "build/bin";
        QTest::newRow("installed tree: ../share/kelvra")
            << QStringList{"usr/bin/kelvra", "usr/share/kelvra/Settings.ini", "usr/share/kelvra/Help/"}
            << "usr/bin" << "usr/share/kelvra";
        // When both places hold a Settings.ini, the executable's folder is chosen.
        QTest::newRow("a Settings.ini beside the executable wins over the data folder")
            << QStringList{"opt/bin/kelvra", "opt/bin/Settings.ini", "opt/share/kelvra/Settings.ini"} << "opt/bin"
            << "opt/bin";
        // Without a Settings.ini, a Grafics folder alone still marks the installed data folder.
        QTest::newRow("installed data folder without its Settings.ini still holds Grafics and Help")
            << QStringList{"usr/bin/kelvra", "usr/share/kelvra/Grafics/"} << "usr/bin" << "usr/share/kelvra";
        QTest::newRow("macOS bundle: Contents/Resources")
            << QStringList{"Kelvra.app/Contents/MacOS/kelvra", "Kelvra.app/Contents/Resources/Settings.ini"}
            << "Kelvra.app/Contents/MacOS" << "Kelvra.app/Contents/Resources";
        // A bundle's Resources folder with no Settings.ini loses to a Settings.ini beside the
        // bundle.
        QTest::newRow("macOS bundle in the build folder: the files beside the bundle")
            << QStringList{"bin/kelvra.app/Contents/MacOS/kelvra", "bin/kelvra.app/Contents/Resources/",
                           "bin/Settings.ini"}
            << "bin/kelvra.app/Contents/MacOS" << "bin";
        QTest::newRow("a folder named Resources is no data folder outside a bundle")
            << QStringList{"x/bin/kelvra", "x/Resources/Settings.ini"} << "x/bin" << "x/bin";
        // With no marker found anywhere, the executable's own folder is returned.
        QTest::newRow("nothing found: the executable's folder")
            << QStringList{"lone/bin/kelvra"} << "lone/bin" << "lone/bin";
    }

    void dataFolderOfEachLayout()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, executableFolder);
        QFETCH(QString, expected);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QDir root(tmp.path());
        Lay(root, entries);
        // A failing QVERIFY in Lay returns only from Lay, so the failure is checked here before
        // the layout is used.
        if (QTest::currentTestFailed()) return;

        const QString found =
            QString::fromStdString(kelvra::ProgramFolderFor(root.filePath(executableFolder).toStdString()));
        // Both sides are cleaned and given forward slashes, so native separators or a trailing
        // slash in the answer do not count as a difference.
        QCOMPARE(QDir::cleanPath(QDir::fromNativeSeparators(found)), QDir::cleanPath(root.filePath(expected)));
    }
};

QTEST_GUILESS_MAIN(QtFoldersTest)
#include "QtFoldersTest.moc"
