// kelvra-cli protocol read and show against the virtual meter: the meter's last calibration
// comes out as the meter sent it, after the conversation the program holds.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QFileInfo>
#include <QTest>

#include "e2e/MeterSim.h"
#include "support/CliCopy.h"
#include "support/GermanLocale.h"

using kelvra::test::MeterSim;

// Each slot starts a fresh virtual meter, points a copy of kelvra-cli at it through its settings,
// and then checks three things: the program's exit code and output, and the exact commands the
// meter logged.
class CliProtocolTest : public QObject {
    Q_OBJECT

    kelvra::test::CliCopy m_cli;
    using Run = kelvra::test::CliCopy::Result;

    // The meter started with its command log, and the program with port 7 bound to it.
    struct Meter {
        // Path of the file where the simulator writes each command it receives, one per line, for
        // Commands to read back.
        QString log;
        // Held by pointer so that a Meter can be returned by value from Start while the simulator
        // lives as long as the Meter does.
        std::unique_ptr<MeterSim> sim;
        // The configured program copy; it stays empty when the simulator did not start, which is
        // why every caller checks Ok() first.
        QString exe;
    };
    // The log is named after the test, e.g. "ph" gives m_cli.Path("ph.log"), and `--log` is
    // appended to the caller's simulator arguments.
    Meter Start(const QString& name, QStringList args)
    {
        Meter m;
        m.log = m_cli.Path(name + ".log");
        // Needed because names repeat: the failure loop starts every case as "fail", and without
        // this the log would hold the commands of earlier cases too.
        QFile::remove(m.log);
        args << "--log" << m.log;
        m.sim = std::make_unique<MeterSim>(args);
        // The settings bind program port 7 to the simulator's device, which is why every read
        // passes `--port 7`.
        if (m.sim->Ok()) m.exe = m_cli.WithSettings(QString("[Ports]\r\n7=%1\r\n").arg(m.sim->Device()).toUtf8());
        return m;
    }
    // Empty lines are dropped, so a trailing newline adds no entry; a log that was never written
    // cannot be opened and gives an empty list, which the last check of the failure test relies
    // on.
    static QStringList Commands(const QString& log)
    {
        QFile f(log);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    static Run Cli(const QString& exe, const QStringList& args) { return kelvra::test::CliCopy::Run(exe, args); }
    // Output that is not a JSON object gives an empty object, so the field checks that follow fail
    // instead of crashing.
    static QJsonObject Json(const Run& r) { return QJsonDocument::fromJson(r.out).object(); }
    // Collects the `key` field of each array element as text; a missing or non-string field gives
    // an empty string.
    static QStringList Strings(const QJsonArray& a, const char* key)
    {
        QStringList out;
        for (const QJsonValue& v : a) out << v.toObject()[key].toString();
        return out;
    }
    // The working directory as "kelvra-cli settings" names it (also before it is stored).
    static QString WorkDir(const QString& exe)
    {
        // The label "Arbeitsverzeichnis:" is 19 characters, so mid(19) keeps only the path; the
        // default marker and the surrounding spaces are then stripped.
        for (const QString& line : QString::fromUtf8(Cli(exe, {"settings"}).out).split('\n'))
            if (line.startsWith("Arbeitsverzeichnis:"))
                return line.mid(19).remove("(Vorgabe, noch nicht gespeichert)").trimmed();
        // No such line in the settings output gives an empty path, which the caller rejects.
        return {};
    }
    // Identification on the known port, then one conversation: the greeting and `command`.
    static QStringList Dialogue(const QString& command, bool asksFirmwareId = true)
    {
        // These first commands, plus U.592 when the firmware is asked for its id, are the
        // identification on the known port.
        QStringList d = {"U.400", "U.597", "U.595", "U.596"};
        if (asksFirmwareId) d << "U.592";
        // The greeting U.400 comes again before the protocol command, so U.400 appears twice in
        // the expected list.
        return d << "U.400" << command;
    }

private slots:
    void aPHProtocolFromTheMeterReadsBackAsTheMeterSentIt()
    {
        KELVRA_REQUIRE_METERSIM();
        Meter m = Start("ph", {"--profile", "photometer-ph"});
        QVERIFY(m.sim->Ok());
        // `--out` names a directory here, so the program picks the file name itself and prints the
        // full path on stdout.
        const Run read = Cli(m.exe, {"protocol", "read", "--port", "7", "--baud", "4800", "--user", "Meier", "--out", m_cli.Path("")});
        QVERIFY2(read.code == 0, read.err.constData());
        // An exact list, so any extra command sent to the meter also fails the test.
        QCOMPARE(Commands(m.log), Dialogue("U.586"));
        const QString file = QString::fromUtf8(read.out).trimmed();
        // The proposed name carries the same date as the "calibrated" field checked below.
        QCOMPARE(QFileInfo(file).fileName(), QString("CalProt pH 20240315.csv"));

        const Run show = Cli(m.exe, {"protocol", "show", file, "--json"});
        QVERIFY2(show.code == 0, show.err.constData());
        const QJsonObject o = Json(show);
        QCOMPARE(o["kind"].toString(), QString("pH"));
        QCOMPARE(o["meter"].toString(), QString("Quantilux pH"));
        QCOMPARE(o["serialNumber"].toString(), QString("QP2403151"));
        QCOMPARE(o["user"].toString(), QString("Meier"));
        QCOMPARE(o["calibrated"].toString(), QString("2024-03-15T14:05:09"));
        QCOMPARE(o["intervalDays"].toInt(), 7);
        QCOMPARE(o["mode"].toString(), QString("Buffset NIST/DIN"));
        // QCOMPARE on doubles compares fuzzily, so -58.6 matches despite binary rounding.
        QCOMPARE(o["slope"].toDouble(), -58.6);
        QCOMPARE(o["asymmetry"].toDouble(), -2.0);
        QCOMPARE(o["sensorQuality"].toString(), QString("++"));
        const QJsonArray points = o["points"].toArray();
        // The text fields keep the digits as sent, such as the trailing zero in "7.00", which the
        // double field alone would lose.
        QCOMPARE(Strings(points, "phText"), QStringList({"4.01", "7.00", "10.01"}));
        QCOMPARE(points[2].toObject()["ph"].toDouble(), 10.01);
        QCOMPARE(points[2].toObject()["voltage"].toDouble(), -174.0);
        QCOMPARE(points[0].toObject()["temperature"].toDouble(), 24.8);

        const Run text = Cli(m.exe, {"protocol", "show", file});
        QCOMPARE(text.code, 0);
        QVERIFY(text.out.startsWith("Kalibrierprotokoll - pH\n"));
        QVERIFY(text.out.contains("Steigung:       -58.6 mV/pH\n"));
        // Point lines in the text form are tab-separated: number, pH text, voltage and
        // temperature.
        QVERIFY(text.out.contains("#2\t7.00\t1 mV\t24.9 °C\n"));

        // Printed into a PDF as the protocol window prints it.
        const QString pdf = m_cli.Path("ph.pdf");
        const Run print = Cli(m.exe, {"protocol", "print", file, "--pdf", pdf});
        QVERIFY2(print.code == 0, print.err.constData());
        // Only a non-empty PDF is required everywhere; its text is checked only where pdftotext is
        // on the PATH.
        QVERIFY(QFileInfo(pdf).size() > 0);
        if (!QStandardPaths::findExecutable("pdftotext").isEmpty()) {
            QProcess p;
            p.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
            QVERIFY(p.waitForFinished(30000));
            const QString printed = QString::fromUtf8(p.readAllStandardOutput());
            QVERIFY(printed.contains("Kalibrierprotokoll - pH"));
            QVERIFY(printed.contains("Messgerät: Quantilux pH"));
            QVERIFY(printed.contains("Steigung: -58.6 mV/pH"));
            QVERIFY(printed.contains("#3"));
        }
        // A missing input file exits with 6, the same code as `show` on a missing file.
        QCOMPARE(Cli(m.exe, {"protocol", "print", m_cli.Path("fehlt.csv"), "--pdf", pdf}).code, 6);
    }

    void aPlainTurbidityProtocol()
    {
        KELVRA_REQUIRE_METERSIM();
        Meter m = Start("nebo210", {"--profile", "nebo210"});
        QVERIFY(m.sim->Ok());
        const QString file = m_cli.Path("trübung.csv");
        // No `--user` is given, which is why the user field below reads "---".
        const Run read = Cli(m.exe, {"protocol", "read", "--port", "7", "--baud", "4800", "--out", file});
        QVERIFY2(read.code == 0, read.err.constData());
        QCOMPARE(Commands(m.log), Dialogue("U.585", false));  // firmware 1.62: no U.592

        const Run show = Cli(m.exe, {"protocol", "show", file, "--json"});
        QVERIFY2(show.code == 0, show.err.constData());
        const QJsonObject o = Json(show);
        QCOMPARE(o["kind"].toString(), QString("turbidity"));
        QCOMPARE(o["meter"].toString(), QString("Nebo 210 IR"));
        QCOMPARE(o["user"].toString(), QString("---"));
        QCOMPARE(o["calibrated"].toString(), QString("2024-03-14T08:30:00"));
        QCOMPARE(o["intervalDays"].toInt(), 90);
        QCOMPARE(o["mode"].toString(), QString("3-P StdCAL"));
        const QJsonArray standards = o["standards"].toArray();
        QCOMPARE(Strings(standards, "valueText"), QStringList({"0.02", "10.0", "1000"}));
        QCOMPARE(standards[1].toObject()["value"].toDouble(), 10.0);
        // The lot's total is present but empty for this meter.
        QCOMPARE(o["lot"].toObject()["total"].toString(), QString(""));
    }

    void aNebo650ProtocolIsAskedWithItsOwnCommand()
    {
        KELVRA_REQUIRE_METERSIM();
        // Four standards in the simulator show up as "4-P StdCAL" with four standard values below.
        Meter m = Start("nebo650", {"--profile", "nebo650", "--turb-standards", "4"});
        QVERIFY(m.sim->Ok());
        const QString file = m_cli.Path("nebo650.csv");
        // This read asks for turbidity explicitly, while the Nebo 210 read above relies on the
        // program's own choice.
        const Run read = Cli(m.exe, {"protocol", "read", "--turbidity", "--port", "7", "--baud", "4800", "--out", file});
        QVERIFY2(read.code == 0, read.err.constData());
        QCOMPARE(Commands(m.log), Dialogue("U.587"));
        const QJsonObject o = Json(Cli(m.exe, {"protocol", "show", file, "--json"}));
        QCOMPARE(o["meter"].toString(), QString("Nebo 650 IR"));
        QCOMPARE(o["mode"].toString(), QString("4-P StdCAL"));
        QCOMPARE(Strings(o["standards"].toArray(), "valueText"), QStringList({"0.02", "10.0", "100", "1000"}));
    }

    // Shown as text, the slope in per cent and temperatures in °F take the user's decimal separator
    // and the date one fixed form; as JSON nothing depends on the locale.
    void computedValuesUseTheUsersDecimalSeparator()
    {
        KELVRA_REQUIRE_METERSIM();
        // Without the locale the C library would stay in "C" and hide a locale fault.
        if (!kelvra::test::GermanLocaleInstalled()) QSKIP(kelvra::test::kNoGermanLocale);
        // The fault replaces the meter's answer to U.586 with this fixed text, so the protocol's
        // values come from it and not from a profile.
        Meter m = Start("percent", {"--fault", "U.586=reply:\\r\\nP,2024,3,15,14,5,9,0,-59.16,3,4,7,1,1,1,4.01,172,25.0\\r\\n!\\r\\n>"});
        QVERIFY(m.sim->Ok());
        const QString file = m_cli.Path("prozent.csv");
        QCOMPARE(Cli(m.exe, {"protocol", "read", "--port", "7", "--baud", "4800", "--out", file}).code, 0);
        // LC_ALL changes only between runs and is unset afterwards, so later slots start without
        // it.
        qputenv("LC_ALL", "de_DE.UTF-8");
        const Run german = Cli(m.exe, {"protocol", "show", file});
        const Run germanJson = Cli(m.exe, {"protocol", "show", file, "--json"});
        qputenv("LC_ALL", "en_US.UTF-8");
        const Run english = Cli(m.exe, {"protocol", "show", file});
        const Run englishJson = Cli(m.exe, {"protocol", "show", file, "--json"});
        qunsetenv("LC_ALL");
        QVERIFY2(german.out.contains("100,0 %\n"), german.out.constData());
        QVERIFY2(german.out.contains("\t77,0 °F\n"), german.out.constData());
        QVERIFY2(english.out.contains("100.0 %\n"), english.out.constData());
        // The date reads the same under both locales.
        for (const Run* r : {&german, &english}) QVERIFY2(r->out.contains("Datum:          15.03.2024\n"), r->out.constData());
        // The JSON must match byte for byte, so no locale-dependent text can appear in it.
        QCOMPARE(germanJson.out, englishJson.out);
        QCOMPARE(Json(germanJson)["slope"].toDouble(), -59.16);
        QCOMPARE(Json(germanJson)["slopeShownInPercent"].toBool(), true);
    }

    // Without --out the proposed name goes into the working directory.
    void withoutAFileTheProtocolGoesIntoTheWorkingDirectory()
    {
        KELVRA_REQUIRE_METERSIM();
        Meter m = Start("workdir", {"--profile", "nebo650"});
        QVERIFY(m.sim->Ok());
        // Read before the protocol read, so it must also work while the directory is only a
        // default that has not been saved.
        const QString workDir = WorkDir(m.exe);
        QVERIFY(!workDir.isEmpty());
        // The directory is created first, since the default can name a path that does not exist
        // yet.
        QVERIFY(QDir().mkpath(workDir));
        const Run read = Cli(m.exe, {"protocol", "read", "--port", "7", "--baud", "4800"});
        QVERIFY2(read.code == 0, read.err.constData());
        const QString file = QString::fromUtf8(read.out).trimmed();
        // Unlike the pH name, this turbidity name includes the calibration mode.
        QCOMPARE(file, QDir(workDir).filePath("CalProt Turb 5-P StdCAL 20240314.csv"));
        QVERIFY(QFile::exists(file));
        // A read without `--out` leaves the working directory setting as it was.
        QCOMPARE(WorkDir(m.exe), workDir);
    }

    // A failed reading prints the windows' message, exits 1 and leaves the file as it was.
    void failuresLeaveTheFileAlone()
    {
        KELVRA_REQUIRE_METERSIM();
        // Every failing case below must leave this "alt" content untouched.
        const QString file = m_cli.Path("alt.csv");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("alt");
        }
        // Each case lists the simulator arguments, extra program arguments and the text expected
        // on stderr.
        const struct {
            const char* name;
            QStringList sim;
            QStringList extra;
            const char* message;
        } cases[] = {
            {"no calibration stored", {"--no-calibration"}, {}, "Fehler beim Lesen des Kalibrierprotokolls!"},
            {"refused", {"--fault", "U.586=refuse"}, {}, "Fehler beim Lesen des Kalibrierprotokolls!"},
            {"count beyond the fields", {"--fault", "U.586=reply:\\r\\nP,2024,3,15,14,5,9,0,-59,3,4,7,1,1,3,4.01,172,25.0\\r\\n!\\r\\n>"},
             {}, "Fehler beim Lesen des Kalibrierprotokolls!"},
            {"no turbidity on a pH meter", {}, {"--turbidity"}, "liefert kein Kalibrierprotokoll für Trübung"},
            {"no protocols at all", {"--name", "Quantilux STD"}, {}, "liefert kein Kalibrierprotokoll für pH oder Trübung"},
        };
        for (const auto& c : cases) {
            Meter m = Start("fail", c.sim);
            QVERIFY(m.sim->Ok());
            // The extra arguments are appended, so `--turbidity` lands after `--out`.
            const Run read = Cli(m.exe, QStringList({"protocol", "read", "--port", "7", "--baud", "4800", "--out", file}) + c.extra);
            // The case name serves as the failure message, so a failing row names itself.
            QVERIFY2(read.code == 1, c.name);
            QVERIFY2(read.err.contains(c.message), read.err.constData());
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("alt"));
        }
        {
            // An answer later than the reading waits: the line's failure, and it says why.
            Meter late = Start("late", {"--fault", "U.586=delay:9000"});
            QVERIFY(late.sim->Ok());
            const Run read = Cli(late.exe, {"protocol", "read", "--port", "7", "--baud", "4800", "--out", file});
            QCOMPARE(read.code, 5);
            QVERIFY2(read.err.contains("Fehler beim Lesen des Kalibrierprotokolls!\nDas Messgerät hat nicht innerhalb von 4 s geantwortet."),
                     read.err.constData());
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("alt"));
        }

        // A simulator with a log is started only to prove that the usage errors below never talk
        // to it.
        Meter m = Start("usage", {});
        QVERIFY(m.sim->Ok());
        Run r = Cli(m.exe, {"protocol", "show", m_cli.Path("fehlt.csv")});
        QCOMPARE(r.code, 6);
        QVERIFY(r.err.contains("Fehler beim Lesen von Datei! (" + m_cli.Path("fehlt.csv").toUtf8() + ": Datei nicht gefunden)"));
        // The file holds "alt", which is readable but is no protocol file.
        r = Cli(m.exe, {"protocol", "show", file});
        QCOMPARE(r.code, 6);
        QVERIFY(r.err.contains("Fehler beim Lesen von Datei! (" + file.toUtf8() + ": keine Protokolldatei)"));
        // Each of these command lines is a usage error and exits with 2.
        QCOMPARE(Cli(m.exe, {"protocol"}).code, 2);
        QCOMPARE(Cli(m.exe, {"protocol", "read", "--ph", "--turbidity"}).code, 2);
        QCOMPARE(Cli(m.exe, {"protocol", "read", "--port", "7"}).code, 2);
        QCOMPARE(Cli(m.exe, {"protocol", "show"}).code, 2);
        QVERIFY2(Commands(m.log).isEmpty(), "a wrong command line asks the meter nothing");
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(CliProtocolTest)
#include "CliProtocolTest.moc"
