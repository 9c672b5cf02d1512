/*
 * Checks that QtSettingsStore keeps window placement and plain settings across separate store
 * objects, both in a named INI file and in the user store named by an application title. It also
 * checks that QtSpecialFolders answers with the system's own folders.
 */
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "settings/Settings.h"
#include "platform/QtFolders.h"
#include "platform/QtSettingsStore.h"

using namespace kelvra;

class QtSettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    void placementSurvivesARestart()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("store.ini");
        {
            QtSettingsStore store(file, QSettings::IniFormat);
            // A new file holds nothing yet, so the default width of 6500 comes back.
            QCOMPARE(LoadMainPlacement(store).width, 6500.0f);
            // The block ends the store's life before the file is read again, and QSettings writes
            // its changes back at the latest then.
            SaveMainPlacement(store, {1200, 1300, 8000, 6000.5f});
        }
        QtSettingsStore again(file, QSettings::IniFormat);
        const WindowPlacement p = LoadMainPlacement(again);
        QCOMPARE(p.left, 1200.0f);
        QCOMPARE(p.height, 6000.5f);
        // The width is kept as the text 8000 under group Settings, key MainWidth.
        QCOMPARE(QString::fromStdString(again.GetSetting("Settings", "MainWidth", "")), QString("8000"));
    }

    void userStoreLivesUnderTheApplicationTitle()
    {
        QtSettingsStore store("Kelvra Test Title");
        store.SaveSetting("Settings", "MainLeft", "42");
        QVERIFY(QString::fromStdString(store.Location()).contains("Kelvra Test Title"));
        QtSettingsStore again("Kelvra Test Title");
        QCOMPARE(QString::fromStdString(again.GetSetting("Settings", "MainLeft", "0")), QString("42"));
        // A key that was never saved gives back the caller's default.
        QCOMPARE(QString::fromStdString(again.GetSetting("Settings", "Missing", "dflt")), QString("dflt"));
    }

    void specialFoldersComeFromTheSystem()
    {
        QtSpecialFolders folders;
        const QString docs = QString::fromStdString(folders.Documents());
        QCOMPARE(docs, QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
        const QString appData = QString::fromStdString(folders.AppData());
        QVERIFY(!appData.isEmpty());
        QVERIFY2(QDir(appData).exists(), "the application-data folder is created when missing");
    }
};

QTEST_MAIN(QtSettingsStoreTest)
#include "QtSettingsStoreTest.moc"
