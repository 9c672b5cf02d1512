#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "core/StringTable.h"
#include "support/CliCopy.h"

class CliTest : public QObject {
    Q_OBJECT

    struct Result {
        int code = -1;
        QString out, err;
    };

    QTemporaryDir m_home;

    // Runs a kelvra-cli with a home folder of its own, so the user's real settings stay out of it.
    Result Run(const QStringList& args, const QString& exe = KELVRA_BIN_DIR "/kelvra-cli")
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home.path());
        env.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
        p.setProcessEnvironment(env);
        p.start(exe, args);
        if (!p.waitForFinished(30000)) return {};
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

private slots:
    void stringsPrintsTheTextsOfIds()
    {
        const Result r = Run({"strings", "1095", "1073"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QString("Frage\n&Benutzerdefinierte Programme\n"));

        const Result bad = Run({"strings", "1017"});
        QCOMPARE(bad.code, 1);
        QVERIFY(bad.out.isEmpty());
        QVERIFY(bad.err.contains("1017"));

        const Result all = Run({"strings"});
        QCOMPARE(all.code, 0);
        // One line per id (a text with a line break of its own continues on the next line).
        QCOMPARE(all.out.count(QRegularExpression("(^|\n)\\d{4}\t")), static_cast<qsizetype>(kelvra::ResIds().size()));
        QVERIFY(all.out.contains("1245\tKein Nebo 650 erkannt!\n"));
    }

    void helpAndWrongCommandLines()
    {
        const Result help = Run({"--help"});
        QCOMPARE(help.code, 0);
        QVERIFY(help.out.contains("strings"));
        QVERIFY(help.out.contains("settings"));
        QCOMPARE(Run({"frobnicate"}).code, 2);
        QCOMPARE(Run({}).code, 2);
    }

    void settingsShowsWhatTheProgramUses()
    {
        // A copy of the program in a folder of its own, with its own "Settings.ini".
        kelvra::test::CliCopy install;
        const QString exe = install.WithSettings(
            "[General]\r\nOnlyNebo650=True\r\nManufacturer=3\r\n[About]\r\nAppName=Wasserlabor M\xFC" "nster\r\n");
        QVERIFY(QFile::exists(exe));

        const Result fresh = Run({"settings"}, exe);
        QCOMPARE(fresh.code, 0);
        QVERIFY2(fresh.out.contains("AppName:              Wasserlabor Münster\n"), qPrintable(fresh.out));
        QVERIFY(fresh.out.contains("OnlyNebo650:          True\n"));
        QVERIFY(fresh.out.contains("Manufacturer:         3\n"));
        QVERIFY(fresh.out.contains("Logo_3.gif"));
        QVERIFY(fresh.out.contains(m_home.filePath("Documents") + "  (Vorgabe, noch nicht gespeichert)"));
        QVERIFY2(!QFile::exists(m_home.filePath("config/KelvraConfig.ini")), "showing settings writes nothing");

        QDir().mkpath(m_home.filePath("config"));
        QFile cfg(m_home.filePath("config/KelvraConfig.ini"));
        QVERIFY(cfg.open(QIODevice::WriteOnly));
        cfg.write("Dir = /daten/Programme");
        cfg.close();
        const Result stored = Run({"settings"}, exe);
        QVERIFY2(stored.out.contains("Arbeitsverzeichnis:   /daten/Programme\n"), qPrintable(stored.out));
        QVERIFY(stored.out.contains(m_home.filePath("config/KelvraConfig.ini")));
    }
};

QTEST_GUILESS_MAIN(CliTest)
#include "CliTest.moc"
