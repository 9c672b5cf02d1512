// kelvra-cli import and show against the virtual meter: the records come out as the meter sent them.
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QSerialPort>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

#include "support/OpenLink.h"
#include "core/CodePage.h"
#include "core/EventPump.h"
#include "core/Reporter.h"
#include "core/StringTable.h"
#include "e2e/MeterSim.h"
#include "support/CliCopy.h"
#include "link/CCommunication.h"
#include "link/CSerialLink.h"
#include "platform/QtClock.h"
#include "platform/QtSerialPort.h"

using namespace kelvra;
using kelvra::test::MeterSim;

// Each slot starts a MeterSim, binds port 7 of a fresh program copy to its device through Install,
// and runs kelvra-cli as a child process. It then checks the exit code, stderr and the file
// written. m_cli is shared by all slots, so the archive can hold records from earlier slots.
class CliImportTest : public QObject {
    Q_OBJECT

    kelvra::test::CliCopy m_cli;

    // The program with a "Settings.ini" that binds port 7 to `device`.
    QString Install(const QString& device)
    {
        // WithSettings returns the path of the program to run. Each call rebinds port 7 to the
        // current simulator's device, so a slot never reaches an earlier slot's meter.
        return m_cli.WithSettings(QString("[Ports]\r\n7=%1\r\n").arg(device).toUtf8());
    }
    using Run = kelvra::test::CliCopy::Result;
    // Binds the executable path as the first argument. Run carries the exit code, stdout and
    // stderr that the checks below read.
    static Run Cli(const QString& exe, const QStringList& args) { return kelvra::test::CliCopy::Run(exe, args); }

    // The meter's answer to "U.581", fetched over the line and split here, by hand.
    static QList<QStringList> RecordsOfTheMeter(const QString& device, int fields)
    {
        // The link is opened on port 1, and the provider maps only 1 to `device`; every other
        // number gets an empty name. The CLI processes have already exited when this runs, so the
        // device is free to open.
        RecordingReporter reporter;
        QtSerialPortProvider ports([&](int16_t n) { return n == 1 ? device.toStdString() : std::string(); });
        QtEventPump pump;
        QtClock clock;
        test::OpenLink link(ports, pump, clock, reporter);
        std::string answer;
        link.COMInit(1, "4800", 30);
        link.COMSendAndReceive("U.581\r\n", answer);
        link.COMDeinit();
        // An answer of "lead\r\nr1\r\nr2\r\n!\r\n>" splits into [lead, r1, r2, !, >]. mid(1, 5 -
        // 3) keeps [r1, r2], which is the same layout as the reply written in
        // noiseBeforeTheRecordsFailsAndKeepsTheOldFile.
        QStringList lines = QString::fromStdString(answer).split("\r\n");
        lines = lines.mid(1, lines.size() - 3);  // without the lead-in and the terminator's lines
        QList<QStringList> records;
        for (const QString& line : lines) {
            // Rows are padded with empty strings or cut to exactly `fields` cells, so each
            // compares cell by cell with the columns of show. A 12-field line gets two empty
            // cells; a 16-field line loses its last two.
            QStringList f = line.split(';');
            while (f.size() < fields) f << QString();
            records << f.mid(0, fields);
        }
        return records;
    }

private slots:
    // 300 records from the pH profile are imported, shown as JSON, and every cell is compared with
    // the meter's own answer, read afterwards over a separate link.
    void importThenShowGivesTheMetersRecords()
    {
        KELVRA_REQUIRE_METERSIM();
        MeterSim sim({"--profile", "photometer-ph", "--records", "300"});
        QVERIFY(sim.Ok());
        const QString exe = Install(sim.Device());
        const QString file = m_cli.Path("messung.csv");
        // Neither --port nor --baud is given here, unlike the other slots.
        const Run import = Cli(exe, {"import", "--user", "Meier", "--out", file});
        QVERIFY2(import.code == 0, import.err.constData());
        QVERIFY(import.err.contains("300 Datensätze gespeichert"));

        const Run show = Cli(exe, {"show", file, "--json"});
        QCOMPARE(show.code, 0);
        const QJsonObject o = QJsonDocument::fromJson(show.out).object();
        QCOMPARE(o["meter"].toString(), QString("Quantilux pH"));
        QCOMPARE(o["serialNumber"].toString(), QString("QP2403151"));
        QCOMPARE(o["user"].toString(), QString("Meier"));
        const QJsonArray columns = o["columns"].toArray();
        // The pH profile gives 14 columns, and index 8 is the first value column. The same count
        // is passed to RecordsOfTheMeter below, so both sides have equal width.
        QCOMPARE(columns.size(), 14);
        QCOMPARE(columns[8].toObject()["caption"].toString(), QString("Wert 1"));
        QCOMPARE(columns[8].toObject()["key"].toString(), QString("value1"));
        // Every field as the meter sent it: the text itself, or beside a number or date.
        QList<QStringList> shown;
        for (const QJsonValue& r : o["records"].toArray()) {
            const QJsonObject record = r.toObject();
            QStringList cells;
            for (const QJsonValue& c : columns) {
                const QString key = c.toObject()["key"].toString();
                // When a record has both `key` and `keyText`, the text is taken. For example,
                // value1 holds the number and value1Text the characters the meter sent, so the
                // comparison is against the raw field.
                cells << (record.contains(key + "Text") ? record[key + "Text"] : record[key]).toString();
            }
            shown << cells;
        }
        const QList<QStringList> meter = RecordsOfTheMeter(sim.Device(), 14);
        QCOMPARE(shown.size(), 300);
        // QCOMPARE on the lists depends on order, so the records must come out in the order the
        // meter sent them, and not only as the same set.
        QCOMPARE(shown, meter);
    }

    void importOnAKnownPortAndFailures()
    {
        KELVRA_REQUIRE_METERSIM();
        // The simulator runs at 9600 baud, and the import is told that port and speed outright.
        MeterSim sim({"--profile", "nebo210", "--baud", "9600"});
        QVERIFY(sim.Ok());
        const QString exe = Install(sim.Device());
        const QString file = m_cli.Path("nebo.csv");
        const Run import = Cli(exe, {"import", "--port", "7", "--baud", "9600", "--out", file});
        QVERIFY2(import.code == 0, import.err.constData());
        QVERIFY(!import.err.contains("Baud"));  // no search
        const Run show = Cli(exe, {"show", file});
        QCOMPARE(show.code, 0);
        // Without --json, show prints a tab-separated header row. A file imported without --user
        // shows "---" as its user, the same as the empty --user at the end of this class.
        QVERIFY(show.out.contains("Nr.\tDatum\tZeit\tID\tWert\tEinheit\tStatus\n"));
        QVERIFY(show.out.contains("Benutzer:       ---\n"));

        // A file whose content is not a valid measurement header. The result of open is not
        // checked.
        QFile bad(m_cli.Path("bad.csv"));
        bad.open(QIODevice::WriteOnly);
        bad.write("kein;CSV\r\n");
        bad.close();
        Run r = Cli(exe, {"show", bad.fileName()});
        // Exit code 6 covers both an unreadable format and a missing file. Each message names the
        // path it was given.
        QCOMPARE(r.code, 6);
        QVERIFY(r.err.contains("Ungültiges CSV-Format! (" + bad.fileName().toUtf8() + ": keine Messdatendatei)"));
        r = Cli(exe, {"show", m_cli.Path("fehlt.csv")});
        QCOMPARE(r.code, 6);
        QVERIFY(r.err.contains("Fehler beim Lesen von Datei! (" + m_cli.Path("fehlt.csv").toUtf8() + ": Datei nicht gefunden)"));
        // Both runs exit with 2: no arguments at all, and --port without --baud. CliJsonTest
        // expects the same code for a usage error.
        QCOMPARE(Cli(exe, {"import"}).code, 2);
        QCOMPARE(Cli(exe, {"import", "--port", "7", "--out", file}).code, 2);
    }

    // One answer late past its time-out (every answer to that command 5 s late, the time-out
    // being 4 s): the import gives the meter's own data, or fails and leaves the old file as it
    // was, never a wrong success.
    void aLateAnswerNeverGivesWrongData()
    {
        KELVRA_REQUIRE_METERSIM();
        // Each command gets its own simulator, so only that one command's answers are late. The
        // old file is rewritten for each pass.
        for (const QString command : {"U.400", "U.595", "U.596"}) {
            MeterSim sim({"--profile", "nebo650", "--records", "12", "--fault", command + "=delay:5000"});
            QVERIFY(sim.Ok());
            const QString exe = Install(sim.Device());
            const QString file = m_cli.Path("alt.csv");
            // The old file carries the serial "alt" and one record. A success is therefore told
            // apart by the simulator's serial and its 12 records.
            const QByteArray old = "METER;S/N;USER;DATE;TIME\r\nNebo 650 T;alt;---;1/1/2024;0:0:0\r\n\r\n"
                                   "NO;DATE;TIME;ID;VALUE;UNIT;VALID;FLAGS;CALDATE;CALTIME\r\n1;a;b;c;1;NTU;OK;x;y;z";
            {
                // The scope closes `f`, so the old bytes are on disk before the CLI opens the
                // file.
                QFile f(file);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(old);
            }
            const Run import = Cli(exe, {"import", "--port", "7", "--baud", "4800", "--out", file});
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray now = f.readAll();
            // Both outcomes pass, so the exit code is logged to show which branch each command
            // took.
            qInfo("%s late: exit %d", qPrintable(command), import.code);
            // On failure the file must be byte for byte what was written before the import.
            if (import.code != 0) {
                QCOMPARE(now, old);
                continue;
            }
            const Run show = Cli(exe, {"show", file, "--json"});
            QVERIFY2(show.code == 0, qPrintable(command + ": the written file reads back"));
            const QJsonObject o = QJsonDocument::fromJson(show.out).object();
            QCOMPARE(o["meter"].toString(), QString("Nebo 650 IR"));
            QCOMPARE(o["serialNumber"].toString(), QString("N65-01138"));
            QCOMPARE(o["records"].toArray().size(), 12);
        }
    }

    // Writes a one-record nebo210-style file and returns its bytes. If open fails nothing is
    // written but the bytes are still returned, so a later Contents comparison would fail.
    static QByteArray WriteOldFile(const QString& file)
    {
        const QByteArray old = "METER;S/N;USER;DATE;TIME\r\nNebo 210 IR;alt;---;1/1/2024;0:0:0\r\n\r\n"
                               "NO;DATE;TIME;ID;VALUE;UNIT;VALID\r\n1;a;b;c;1;NTU;OK";
        QFile f(file);
        if (f.open(QIODevice::WriteOnly)) f.write(old);
        return old;
    }
    // An unreadable or missing file gives an empty array, which never equals a non-empty old file.
    static QByteArray Contents(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // One entry per non-empty line of the simulator's log. count() and contains() below treat each
    // entry as a command the CLI sent.
    static QStringList Commands(const QString& log)
    {
        return QString::fromUtf8(Contents(log)).split('\n', Qt::SkipEmptyParts);
    }

    // The import's own greeting goes unanswered once (the identification's went through): the
    // records are requested seconds later, not after the transfer's 600 s.
    void aSilentFirstGreetingOfTheImportCostsSeconds()
    {
        KELVRA_REQUIRE_METERSIM();
        const QString log = m_cli.Path("greeting.log");
        // The two faults on U.400 let the identification's greeting through and leave the next one
        // unanswered.
        MeterSim sim({"--profile", "nebo210", "--log", log, "--fault", "U.400=after:1", "--fault", "U.400=silent:1"});
        QVERIFY(sim.Ok());
        const QString exe = Install(sim.Device());
        QElapsedTimer took;
        took.start();
        const Run import = Cli(exe, {"import", "--port", "7", "--baud", "4800", "--out", m_cli.Path("gruss.csv")});
        QVERIFY2(import.code == 0, import.err.constData());
        QVERIFY2(import.err.contains("6 Datensätze gespeichert"), import.err.constData());
        // 45 s is far under the 600 s a wait for the transfer would take, so passing shows the
        // retry came from the greeting's own time-out.
        QVERIFY2(took.elapsed() < 45000, qPrintable(QString::number(took.elapsed())));
        const QStringList commands = Commands(log);
        // Three greetings means the identification's, the unanswered one and its repeat. A single
        // record request, and no U.999, show the transfer was neither repeated nor stopped.
        QCOMPARE(commands.count("U.400"), 3);
        QCOMPARE(commands.count("U.581"), 1);
        QCOMPARE(commands.count("U.999"), 0);
    }

    // Noise in front of the records: a failure with its reason, and the old file stays.
    void noiseBeforeTheRecordsFailsAndKeepsTheOldFile()
    {
        KELVRA_REQUIRE_METERSIM();
        // Each noise string goes to the simulator as escaped text and is put in front of an
        // otherwise well-formed reply of two records and the terminator lines.
        for (const QString noise : {"\\x13\\xfe", "\\x00\\xff\\x7f?!>;;12\\xa7\\xb0\\x01\\x02\\x03\\x04"}) {
            MeterSim sim({"--profile", "nebo210", "--fault",
                          "U.581=reply:" + noise + "\\r\\n1;1/1/2024;1:00;A;1;NTU;OK\\r\\n2;1/1/2024;1:01;A;2;NTU;OK\\r\\n!\\r\\n>"});
            QVERIFY(sim.Ok());
            const QString exe = Install(sim.Device());
            const QString file = m_cli.Path("rauschen.csv");
            const QByteArray old = WriteOldFile(file);
            const Run import = Cli(exe, {"import", "--port", "7", "--baud", "4800", "--out", file});
            // Exit code 5 with the table's text for this case. Comparing against ResText keeps the
            // check tied to the string table rather than to one wording.
            QCOMPARE(import.code, 5);
            QVERIFY2(import.err.contains(ResText(txt::kAnswerWithoutLeadIn).c_str()), import.err.constData());
            QVERIFY2(import.err.contains("Fehler beim Importieren!"), import.err.constData());
            QCOMPARE(Contents(file), old);
        }
    }

    // Stray bytes behind a complete transfer cost it nothing; a refused transfer is a failure,
    // not an import without records.
    void strayBytesAfterTheTransferAndARefusal()
    {
        KELVRA_REQUIRE_METERSIM();
        {
            // The trailing fault adds bytes after the complete reply. The import still saves all 6
            // records of the nebo210 profile, the same count as in the greeting slot.
            MeterSim sim({"--profile", "nebo210", "--fault", "U.581=trailing:\\r\\n"});
            QVERIFY(sim.Ok());
            const QString file = m_cli.Path("nachlauf.csv");
            const Run import = Cli(Install(sim.Device()), {"import", "--port", "7", "--baud", "4800", "--out", file});
            QVERIFY2(import.code == 0, import.err.constData());
            QVERIFY2(import.err.contains("6 Datensätze gespeichert"), import.err.constData());
        }
        {
            // When the meter refuses, the run exits with 5 and names the refusal, instead of
            // exiting with 0 and saving no records.
            MeterSim sim({"--profile", "nebo210", "--fault", "U.581=refuse"});
            QVERIFY(sim.Ok());
            const QString file = m_cli.Path("abgelehnt.csv");
            const QByteArray old = WriteOldFile(file);
            const Run import = Cli(Install(sim.Device()), {"import", "--port", "7", "--baud", "4800", "--out", file});
            QCOMPARE(import.code, 5);
            QVERIFY2(import.err.contains("Fehler beim Importieren!"), import.err.constData());
            QVERIFY2(import.err.contains("Das Messgerät hat die Übertragung abgelehnt."), import.err.constData());
            QCOMPARE(Contents(file), old);
        }
    }

    // A port another program holds is "belegt", not a missing permission.
    void aPortHeldByAnotherProgramIsBusy()
    {
        KELVRA_REQUIRE_METERSIM();
        MeterSim sim({"--profile", "nebo210"});
        QVERIFY(sim.Ok());
        // `holder` keeps the device open in this test process until the slot ends, so the CLI
        // finds it taken and exits with 4.
        QSerialPort holder(sim.Device());
        QVERIFY(holder.open(QIODevice::ReadWrite));
        const QString exe = Install(sim.Device());
        const Run import = Cli(exe, {"import", "--port", "7", "--baud", "4800", "--out", m_cli.Path("belegt.csv")});
        QCOMPARE(import.code, 4);
        QVERIFY2(import.err.contains("belegt"), import.err.constData());
        QVERIFY2(!import.err.contains("Berechtigung"), import.err.constData());
    }

    // Ctrl+C (or SIGTERM) during the transfer tells the meter to stop, writes no file and ends
    // with 130. Off a terminal the progress is a line now and then, not one per half second.
    void anInterruptStopsTheTransferAndWritesNoFile()
    {
        KELVRA_REQUIRE_METERSIM();
        // Each signal gets a new log and a new simulator, so the wait for U.581 below sees only
        // this run's commands.
        for (const int signal : {SIGINT, SIGTERM}) {
            const QString log = m_cli.Path("stopp.log");
            QFile::remove(log);
            // 20000 paced records at 9600 baud keep the transfer running long enough for the
            // signal to arrive mid-transfer.
            MeterSim sim({"--profile", "nebo210", "--records", "20000", "--baud", "9600", "--pace", "--log", log});
            QVERIFY(sim.Ok());
            const QString exe = Install(sim.Device());
            const QString file = m_cli.Path("stopp.csv");
            const QByteArray old = WriteOldFile(file);
            QProcess p;
            p.start(exe, {"import", "--port", "7", "--baud", "9600", "--out", file});
            QVERIFY(p.waitForStarted());
            // Interrupted once the transfer runs (the record request is in the meter's log).
            QElapsedTimer waited;
            waited.start();
            while (!Commands(log).contains("U.581") && waited.elapsed() < 30000) QTest::qWait(50);
            QVERIFY(Commands(log).contains("U.581"));
            // A further 300 ms lets records start flowing before the signal is sent.
            QTest::qWait(300);
            ::kill(static_cast<pid_t>(p.processId()), signal);
            QVERIFY(p.waitForFinished(30000));
            const QByteArray err = p.readAllStandardError();
            // NormalExit means the program caught the signal and ended itself with 130, and was
            // not killed by it.
            QCOMPARE(p.exitStatus(), QProcess::NormalExit);
            QVERIFY2(p.exitCode() == 130, err.constData());
            QVERIFY2(err.contains(ResText(txt::kImportInterrupted).c_str()), err.constData());
            QCOMPARE(Contents(file), old);
            // U.999 in the log is the stop command reaching the meter. On failure the whole
            // command list is printed.
            QVERIFY2(Commands(log).contains("U.999"), qPrintable(Commands(log).join(' ')));
        }
    }

    void quietShowsNoProgress()
    {
        KELVRA_REQUIRE_METERSIM();
        MeterSim sim({"--profile", "nebo210", "--records", "50"});
        QVERIFY(sim.Ok());
        const QString exe = Install(sim.Device());
        const Run import = Cli(exe, {"import", "--port", "7", "--baud", "4800", "--quiet", "--out", m_cli.Path("still.csv")});
        QVERIFY2(import.code == 0, import.err.constData());
        // No progress; the file written and what the archive (the user's own, which earlier runs
        // may have filled) made of the records.
        const QByteArray saved = QByteArray("50 Datensätze gespeichert: ") + m_cli.Path("still.csv").toUtf8() + "\n";
        // stderr must begin with exactly this line, so no progress output can come before it.
        QVERIFY2(import.err.startsWith(saved), import.err.constData());
        // The archive line must be the only text after it. New plus already-archived must add up
        // to 50, whichever way earlier runs split them; for example, 20 new and 30 already
        // present.
        const QRegularExpression archived("^(\\d+) neue Datensätze archiviert, (\\d+) bereits im Archiv\\.\n$");
        const QRegularExpressionMatch m = archived.match(QString::fromUtf8(import.err.mid(saved.size())));
        QVERIFY2(m.hasMatch(), import.err.constData());
        QCOMPARE(m.captured(1).toInt() + m.captured(2).toInt(), 50);
    }

    // Header values that would break the file's header line are written so that it reads back.
    void aUserNameWithLineBreaksAndSemicolonsReadsBack()
    {
        KELVRA_REQUIRE_METERSIM();
        MeterSim sim({"--profile", "nebo210", "--records", "3"});
        QVERIFY(sim.Ok());
        const QString exe = Install(sim.Device());
        const QString file = m_cli.Path("benutzer.csv");
        // "anna" + CR LF as two blanks + "x.y z 123" makes 4 + 2 + 9 = 15 characters, and the rest
        // of the digits are cut.
        const Run import = Cli(exe, {"import", "--port", "7", "--baud", "4800", "--user", "anna\r\nx;y z 123456789", "--out", file});
        QVERIFY2(import.code == 0, import.err.constData());
        const Run show = Cli(exe, {"show", file, "--json"});
        QCOMPARE(show.code, 0);
        // ";" becomes ".", line breaks blanks, and at most 15 characters as at the login.
        QCOMPARE(QJsonDocument::fromJson(show.out).object()["user"].toString(), QString("anna  x.y z 123"));
        // The same file is overwritten with an empty --user, which reads back as "---".
        QVERIFY(Cli(exe, {"import", "--port", "7", "--baud", "4800", "--user", "", "--out", file}).code == 0);
        QCOMPARE(QJsonDocument::fromJson(Cli(exe, {"show", file, "--json"}).out).object()["user"].toString(), QString("---"));
    }
};

QTEST_GUILESS_MAIN(CliImportTest)
#include "CliImportTest.moc"
