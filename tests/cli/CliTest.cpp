#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

    QString Write(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_home.filePath(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
        return file.fileName();
    }

private slots:
    // RFC 4180 with the separator and decimal mark asked for: a field holding the separator is
    // quoted, a number takes the decimal mark, a text that is no number stays as it was.
    void showCsvForPipelines_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("expected");
        const QString head = "no%1date%1time%1id%1value%1unit%1status\r\n";
        QTest::newRow("default") << QStringList{} << head.arg(",") + "1,14.03.2024,10:01:12,17,2.30,FNU,OK\r\n"
                                                              "2,14.03.2024,10:02:00,18,<0.02,FNU,\"a,\"\"b\"\"\"\r\n";
        QTest::newRow("semicolon, comma") << QStringList{"--separator", ";", "--decimal", ","}
                                          << head.arg(";") + "1;14.03.2024;10:01:12;17;2,30;FNU;OK\r\n"
                                                             "2;14.03.2024;10:02:00;18;<0.02;FNU;\"a,\"\"b\"\"\"\r\n";
        QTest::newRow("tab") << QStringList{"--separator", "tab", "--decimal", ","}
                             << head.arg("\t") + "1\t14.03.2024\t10:01:12\t17\t2,30\tFNU\tOK\r\n"
                                                 "2\t14.03.2024\t10:02:00\t18\t<0.02\tFNU\t\"a,\"\"b\"\"\"\r\n";
    }
    void showCsvForPipelines()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, expected);
        QFile data(m_home.filePath("csv.csv"));
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.write("METER;S/N;USER;DATE;TIME\r\nNebo 210 IR;N2;Anna;3/7/2024;9:5:3\r\n\r\nNO;DATE;TIME;ID;VALUE;UNIT;VALID\r\n"
                   "1;14.03.2024;10:01:12;17;2.30;FNU;OK\r\n2;14.03.2024;10:02:00;18;<0.02;FNU;a,\"b\"");
        data.close();
        const Result r = Run(QStringList{"show", data.fileName(), "--csv"} + options);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, expected);
    }

    // Every CSV the command line writes hands a spreadsheet text where a field would start a
    // formula; the meter's negative values stay numbers.
    void csvOutputsCarryNoFormula()
    {
        const QString data = Write("formel.csv", "METER;S/N;USER;DATE;TIME\r\nNebo 210 IR;N2;Anna;3/7/2024;9:5:3\r\n\r\n"
                                                 "NO;DATE;TIME;ID;VALUE;UNIT;VALID\r\n1;14.03.2024;10:01:12;=1+2;-0.50;@x;-");
        const Result show = Run({"show", data, "--csv"});
        QCOMPARE(show.code, 0);
        QCOMPARE(show.out, QString("no,date,time,id,value,unit,status\r\n1,14.03.2024,10:01:12,'=1+2,-0.50,'@x,'-\r\n"));
        const QString out = m_home.filePath("formel-export.csv");
        const Result exported = Run({"export", data, out});
        QVERIFY2(exported.code == 0, qPrintable(exported.err));
        QFile csv(out);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray written = csv.readAll();
        QVERIFY2(written.endsWith("\r\n1;14.03.2024;10:01:12;'=1+2;-0,50;'@x;'-\r\n"), written.constData());
    }

    // A sample ID is a name: "007" and "1.5" stay as the meter sent them, while the record's
    // number and the values are numbers.
    void showJsonKeepsSampleIdsAsText()
    {
        const QString data = Write("ids.csv", "METER;S/N;USER;DATE;TIME\r\nNebo 210 IR;N2;Anna;3/7/2024;9:5:3\r\n\r\n"
                                              "NO;DATE;TIME;ID;VALUE;UNIT;VALID\r\n1;14.03.2024;10:01:12;007;2.30;FNU;OK\r\n"
                                              "2;14.03.2024;10:02:00;1.5;0.5;FNU;OK\r\n3;14.03.2024;10:03:00;17;1;FNU;OK");
        const Result r = Run({"show", data, "--json"});
        QCOMPARE(r.code, 0);
        const QJsonArray records = QJsonDocument::fromJson(r.out.toUtf8()).object()["records"].toArray();
        QCOMPARE(records.size(), 3);
        const char* ids[] = {"007", "1.5", "17"};
        for (int i = 0; i < 3; ++i) {
            const QJsonObject record = records[i].toObject();
            QVERIFY2(record["id"].isString(), qPrintable(r.out));
            QCOMPARE(record["id"].toString(), QString(ids[i]));
            QCOMPARE(record["idText"].toString(), QString(ids[i]));
            QCOMPARE(record["no"].toInt(), i + 1);
        }
        QCOMPARE(records[0].toObject()["value"].toDouble(), 2.3);
    }

    // Where the meter shows the slope in per cent, the JSON has it beside the mV/pH, as the
    // printout shows it (one decimal); where it does not, there is no per cent.
    void protocolJsonHasTheSlopeInPerCentWhereTheMeterShowsIt()
    {
        for (const bool percent : {true, false}) {
            const QString file = Write("protokoll.csv", QByteArray("METER;SERNO;USER;PH\r\nQuantilux pH;QP1;Meier;True\r\n"
                                                               "YEAR;MONTH;DAY;HOUR;MIN;SEC;INTERVAL;MODE;SLOPE;ASY;QUAL;SHOWF;SHOWPC\r\n"
                                                               "2024;3;15;14;5;9;7;Buffset TEC;-58.9;3;+++;False;") +
                                                        (percent ? "True" : "False") +
                                                        "\r\nCALPTS;PH1;VOLT1;TEMP1;PH2;VOLT2;TEMP2;PH3;VOLT3;TEMP3\r\n"
                                                        "2;4.01;172;25.0;7.00;-3;25.1;;;");
            const Result r = Run({"protocol", "show", file, "--json"});
            QVERIFY2(r.code == 0, qPrintable(r.err));
            const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
            QCOMPARE(o["slope"].toDouble(), -58.9);
            QCOMPARE(o["slopeShownInPercent"].toBool(), percent);
            QCOMPARE(o.contains("slopePercent"), percent);
            if (percent) QCOMPARE(o["slopePercent"].toDouble(), 99.6);
        }
    }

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
        QVERIFY(help.out.startsWith("Aufruf: kelvra-cli BEFEHL"));
        QVERIFY(help.out.contains("strings"));
        QVERIFY(help.out.contains("settings"));
        QCOMPARE(Run({"frobnicate"}).code, 2);
        QCOMPARE(Run({}).code, 2);
        QCOMPARE(Run({"--version"}).out, QString("kelvra-cli " KELVRA_VERSION "\n"));

        // Help after any command is that command's help, never a file named "--help".
        for (const QStringList& command : {QStringList{"show"}, {"export"}, {"import"}, {"detect"}, {"protocol", "show"},
                                           {"programs", "list"}, {"program", "show"}, {"calc"}, {"settings"}}) {
            for (const char* option : {"--help", "-h"}) {
                const Result r = Run(command + QStringList{option});
                QVERIFY2(r.code == 0 && r.out.startsWith("Aufruf: kelvra-cli " + command.join(' ')),
                         qPrintable(command.join(' ') + " " + option + ": " + r.out + r.err));
            }
        }
        // Both forms of a value; an unknown option and a missing value are usage errors in German.
        QFile data(m_home.filePath("d.csv"));
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.write("METER;S/N;USER;DATE;TIME\r\nNebo 210 IR;N2;Anna;3/7/2024;9:5:3\r\n\r\nNO;DATE;TIME;ID;VALUE;UNIT;VALID\r\n"
                   "1;14.03.2024;10:01:12;17;2.30;FNU;OK\r\n2;14.03.2024;10:02:00;18;\"a;b\";FNU;OK");
        data.close();
        QCOMPARE(Run({"show", data.fileName(), "--csv", "--separator=;", "--decimal", ","}).out,
                 Run({"show", "--csv", "--separator", ";", "--decimal=,", data.fileName()}).out);
        const Result unknown = Run({"show", data.fileName(), "--frob"});
        QCOMPARE(unknown.code, 2);
        QVERIFY2(unknown.err.contains("Unbekannte Option: --frob"), qPrintable(unknown.err));
        const Result missing = Run({"show", data.fileName(), "--csv", "--separator"});
        QCOMPARE(missing.code, 2);
        QVERIFY2(missing.err.contains("Nach --separator fehlt der Wert."), qPrintable(missing.err));
        QCOMPARE(Run({"show", data.fileName(), "--csv", "--separator", ",", "--decimal", ","}).code, 2);
        QCOMPARE(Run({"show", data.fileName(), "--csv", "--json"}).code, 2);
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
        QVERIFY2(!QFile::exists(m_home.filePath("config/Kelvra/KelvraConfig.ini")), "showing settings writes nothing");

        // A configuration file at the old place, the configuration folder itself, moves into the
        // program's folder there once; its working directory is kept.
        QDir().mkpath(m_home.filePath("config"));
        QFile cfg(m_home.filePath("config/KelvraConfig.ini"));
        QVERIFY(cfg.open(QIODevice::WriteOnly));
        cfg.write("Dir = /daten/Programme");
        cfg.close();
        const Result stored = Run({"settings"}, exe);
        QVERIFY2(stored.out.contains("Arbeitsverzeichnis:   /daten/Programme\n"), qPrintable(stored.out));
        QVERIFY(stored.out.contains(m_home.filePath("config/Kelvra/KelvraConfig.ini")));
        QVERIFY(!QFile::exists(m_home.filePath("config/KelvraConfig.ini")));

        // Where the new place has one already, the old one is left as it is and not read.
        QVERIFY(cfg.open(QIODevice::WriteOnly));
        cfg.write("Dir = /alt");
        cfg.close();
        const Result both = Run({"settings"}, exe);
        QVERIFY2(both.out.contains("Arbeitsverzeichnis:   /daten/Programme\n"), qPrintable(both.out));
        QVERIFY(QFile::exists(m_home.filePath("config/KelvraConfig.ini")));
    }
};

QTEST_GUILESS_MAIN(CliTest)
#include "CliTest.moc"
