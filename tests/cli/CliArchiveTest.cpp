// kelvra-cli archive: files brought in by two programs at once, a program killed in the middle
// of an addition, and the queries a LIMS asks.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <unistd.h>

#include "core/Reporter.h"
#include "measure/CMeasVal.h"
#include "support/CliCopy.h"

using namespace kelvra;

namespace {

// A data file of `count` records of meter A-1001: programs 901 and 910 by turns, a day each
// hundred records from 1 March 2024 on, every tenth value below the range.
void WriteDataFile(const QString& path, int count)
{
    MeasurementDataSet d{"R-7100", "A-1001", "Lab", {2024, 4, 3, 10, 0, 0}, "\r\n"};
    for (int i = 1; i <= count; ++i) {
        // The day rises by one every hundred records and wraps after 28, and the month rises every
        // 2,800: record 150 gives day 1 + 1 = 2 in March, and record 2,800 gives day 1 + 28 % 28 =
        // 1 with month 3 + 1 = 4, so 1 April.
        const int day = 1 + (i / 100) % 28, month = 3 + (i / 2800) % 9;
        // Day and month are padded to two digits, so day 2 of month 3 becomes "02.03.2024".
        const std::string date = (day < 10 ? "0" : "") + std::to_string(day) + "." + (month < 10 ? "0" : "") +
                                 std::to_string(month) + ".2024";
        // Odd records are program 901 with Fe and even ones 910 with NO3-N. The ID is S followed
        // by i % 50. Each record whose number divides by ten gets "<0.02" and UR instead of 0.52
        // and OK; record 10, for example, is
        // "10;01.03.2024;09:12:44;S10;910;NO3-N;AR;1:1;<0.02;mg/l;UR;;;".
        d.strMVals += std::to_string(i) + ";" + date + ";09:12:44;S" + std::to_string(i % 50) + ";" +
                      (i % 2 ? "901;Fe" : "910;NO3-N") + ";AR;1:1;" + (i % 10 ? "0.52" : "<0.02") + ";mg/l;" +
                      (i % 10 ? "OK" : "UR") + ";;;\r\n";
    }
    d.strMVals += "!\r\n>";
    RecordingReporter reporter;
    // A failing QVERIFY here only returns from this helper. The test is marked failed, but the
    // caller goes on to run the CLI on whatever was written.
    QVERIFY(CMeasVal(reporter).SaveFile(d, path.toStdString()));
}

// A data file of two records as bytes, the second as `second`.
QByteArray DataFile(const QByteArray& second)
{
    return "METER;S/N;USER;DATE;TIME\r\nR-7100;A-1001;Lab;4/3/2024;10:0:0\r\n\r\n"
           "NO;DATE;TIME;ID;PROG;CIT;AR/BV;DIL;VALUE1;UNIT1;VALID1;VALUE2;UNIT2;VALID2\r\n"
           "1;15.03.2024;09:12:44;12;901;Fe;AR;1:1;0.52;mg/l;OK;;;\r\n" +
           second;
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// If the output is not JSON, a warning shows the raw text and an empty object comes back. Its
// lookups then read as 0, false or null, so the comparisons that follow fail.
QJsonObject Json(const QByteArray& out)
{
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(out, &e);
    if (e.error != QJsonParseError::NoError) qWarning("not JSON: %s", out.constData());
    return doc.object();
}

}  // namespace

class CliArchiveTest : public QObject {
    Q_OBJECT

    test::CliCopy m_cli;
    // Holds the executable path that WithSettings returns. init sets it again before every test.
    QString m_exe;

    test::CliCopy::Result Cli(const QStringList& args) { return test::CliCopy::Run(m_exe, args); }

private slots:
    // Removing the archive first gives each test an empty archive at a.sqlite. The settings
    // written beside the executable point its Archive Path there.
    void init()
    {
        QFile::remove(m_cli.Path("a.sqlite"));
        m_exe = m_cli.WithSettings("[Archive]\r\nPath=" + m_cli.Path("a.sqlite").toLocal8Bit() + "\r\n");
    }

    // Both additions run at the same time on the same file. A total of 10,000 records, not 20,000,
    // shows that each record is stored once. Two imports and two audit entries show that each run
    // still counts as one import.
    void twoProgramsAddingTheSameFileStoreEachRecordOnce()
    {
        WriteDataFile(m_cli.Path("memory.csv"), 10000);
        QProcess one, two;
        one.start(m_exe, {"archive", "add", m_cli.Path("memory.csv")});
        two.start(m_exe, {"archive", "add", m_cli.Path("memory.csv")});
        QVERIFY(one.waitForFinished(120000) && two.waitForFinished(120000));
        QVERIFY2(one.exitCode() == 0, one.readAllStandardError().constData());
        QVERIFY2(two.exitCode() == 0, two.readAllStandardError().constData());
        const test::CliCopy::Result info = Cli({"archive", "info", "--json"});
        QCOMPARE(info.code, 0);
        const QJsonObject o = Json(info.out);
        QCOMPARE(o["engine"].toString(), QString("SQLite"));
        QCOMPARE(o["location"].toString(), m_cli.Path("a.sqlite"));
        QCOMPARE(o["records"].toInt(), 10000);
        QCOMPARE(o["imports"].toInt(), 2);
        QCOMPARE(o["auditEntries"].toInt(), 2);
        QVERIFY(o["schemaVersion"].toInt() >= 1);
        const test::CliCopy::Result again = Cli({"archive", "add", m_cli.Path("memory.csv")});
        QCOMPARE(again.code, 0);
        // A third addition of the same file finds every record already present and adds none.
        QVERIFY2(again.err.contains("0 neue Datensätze archiviert, 10000 bereits im Archiv"), again.err.constData());
        QCOMPARE(Cli({"archive", "check"}).code, 0);
    }

    void queriesFilterAndSpeakJsonAndCsv()
    {
        WriteDataFile(m_cli.Path("memory.csv"), 1000);
        QCOMPARE(Cli({"archive", "add", m_cli.Path("memory.csv")}).code, 0);
        // --from is given in ISO form and --to in German form, both for 2 March, so both date
        // spellings must be accepted.
        const test::CliCopy::Result q =
            Cli({"archive", "query", "--program", "910", "--from", "2024-03-02", "--to", "02.03.2024", "--valid", "--json"});
        QVERIFY2(q.code == 0, q.err.constData());
        const QJsonObject o = Json(q.out);
        // Records 100 to 199 fall on 2 March; of them the even ones are 910, and every tenth is invalid.
        QCOMPARE(o["count"].toInt(), 40);
        // Every record selected is even, valid and dated 2 March, so whichever comes first has
        // 0.52 and the 09:12:44 time. Record 100 is left out as invalid, for example, while record
        // 102 qualifies.
        const QJsonObject first = o["records"].toArray().first().toObject();
        QCOMPARE(first["meterSerial"].toString(), QString("A-1001"));
        QCOMPARE(first["dateTime"].toString(), QString("2024-03-02T09:12:44"));
        QCOMPARE(first["program"].toString(), QString("910"));
        QCOMPARE(first["citation"].toString(), QString("NO3-N"));
        QCOMPARE(first["valid"].toBool(), true);
        QCOMPARE(first["values"].toArray().first().toObject()["number"].toDouble(), 0.52);
        // ID S10 comes from i % 50 == 10, that is records 10, 60, 110 and so on. All of them
        // divide by ten and so hold "<0.02", which must come out as a null number.
        const test::CliCopy::Result bound = Cli({"archive", "query", "--id", "S10", "--json"});
        const QJsonArray records = Json(bound.out)["records"].toArray();
        QVERIFY(!records.isEmpty());
        QVERIFY(records.first().toObject()["values"].toArray().first().toObject()["number"].isNull());
        const test::CliCopy::Result csv = Cli({"archive", "query", "--program", "901", "--csv"});
        // Of 1,000 records the 500 odd ones are program 901, giving 500 lines plus the header.
        QCOMPARE(csv.out.count('\n'), 501);  // the header and 500 records
        QCOMPARE(Cli({"archive", "export", m_cli.Path("out.csv"), "--program", "901"}).code, 0);
        QFile exported(m_cli.Path("out.csv"));
        QVERIFY(exported.open(QIODevice::ReadOnly));
        QCOMPARE(exported.readAll().count('\n'), 501);
        QCOMPARE(Cli({"archive", "export", m_cli.Path("out.xls"), "--program", "901"}).code, 0);
        QCOMPARE(Cli({"archive", "export", m_cli.Path("out.xlsx"), "--program", "901"}).code, 0);
        QFile workbook(m_cli.Path("out.xlsx"));
        QVERIFY(workbook.open(QIODevice::ReadOnly));
        // An .xlsx workbook is a zip archive, and zip files begin with the bytes "PK".
        QCOMPARE(workbook.read(2), QByteArray("PK"));
        const QJsonObject audit = Json(Cli({"archive", "audit", "--action", "archive-export", "--json"}).out);
        // The csv, xls and xlsx exports above are expected to leave exactly three archive-export
        // audit entries.
        QCOMPARE(audit["count"].toInt(), 3);
        // Wrong command lines.
        QCOMPARE(Cli({"archive", "query", "--from", "März"}).code, 2);
        QCOMPARE(Cli({"archive", "audit", "--action", "erase"}).code, 2);
        QCOMPARE(Cli({"archive", "export", m_cli.Path("out.txt")}).code, 2);
        QCOMPARE(Cli({"archive", "query", "--from", "2024-03-05", "--to", "2024-03-01"}).code, 2);
        // The archive file itself is handed in as a data file, which cannot be read as one.
        const test::CliCopy::Result notAFile = Cli({"archive", "add", m_cli.Path("a.sqlite")});
        QCOMPARE(notAFile.code, 6);  // a file that cannot be brought in
    }

    // A record cut in the middle, or a line of nothing but separators, is no measurement:
    // "archive add" refuses the file naming the line; show and export keep showing what the
    // file holds and say which records are incomplete.
    void tornRecordsAreNotArchived()
    {
        // Two torn forms are tried: a value cut after "0.", and a second line of 10 MiB of nothing
        // but separators.
        const QByteArray torn[] = {"2;15.03.2024;09:20:31;12;910;NO3-N;AR;1:1;0.", QByteArray(10 * 1024 * 1024, ';')};
        for (const QByteArray& second : torn) {
            const QString file = m_cli.Path("torn.csv");
            Write(file, DataFile(second));
            const test::CliCopy::Result add = Cli({"archive", "add", file});
            QCOMPARE(add.code, 6);
            // The message is cut to 400 characters so that the 10 MiB line cannot flood the
            // failure output.
            QVERIFY2(add.err.contains("Zeile 6"), add.err.left(400).constData());
            // The file's path must appear exactly once in the error output.
            QCOMPARE(add.err.count(file.toUtf8()), 1);
            // A refused file adds nothing, so the archive stays at zero records after each
            // attempt.
            QCOMPARE(Json(Cli({"archive", "info", "--json"}).out)["records"].toInt(), 0);
        }
        // At this point torn.csv still holds the separator-only line from the last loop pass. show
        // must still succeed while reporting that line as incomplete.
        const test::CliCopy::Result show = Cli({"show", m_cli.Path("torn.csv")});
        QCOMPARE(show.code, 0);
        QVERIFY2(show.err.contains("Unvollständige Datensätze") && show.err.contains("Zeile 6"), show.err.left(400).constData());
        Write(m_cli.Path("torn.csv"), DataFile("2;15.03.2024;09:20:31;12;910;NO3-N;AR;1:1;0."));
        const test::CliCopy::Result shown = Cli({"show", m_cli.Path("torn.csv")});
        // The cut value is shown as it stands, "0.", after a tab.
        QVERIFY2(shown.out.contains("\t0."), shown.out.constData());
        const test::CliCopy::Result exported = Cli({"export", m_cli.Path("torn.csv"), m_cli.Path("torn-out.csv")});
        QCOMPARE(exported.code, 0);
        QVERIFY2(exported.err.contains("Unvollständige Datensätze") && exported.err.contains("Zeile 6"), exported.err.constData());
        // A complete file says nothing of the kind.
        Write(m_cli.Path("whole.csv"), DataFile("2;15.03.2024;09:20:31;12;910;NO3-N;AR;1:1;0.61;mg/l;OK;;;"));
        const test::CliCopy::Result whole = Cli({"show", m_cli.Path("whole.csv")});
        QVERIFY2(!whole.err.contains("Unvollständige Datensätze"), whole.err.constData());
        QCOMPARE(Cli({"archive", "add", m_cli.Path("whole.csv")}).code, 0);
    }

    // A protocol file that cannot be read is named once.
    void aBadProtocolFileIsNamedOnce()
    {
        const QString file = m_cli.Path("bad-protocol.csv");
        // The header names a different set of columns and the second line has fewer fields than
        // the header.
        Write(file, "METER;SERNO;USER;PH\r\nNebo 210 IR;T-1;Lab\r\n");
        const test::CliCopy::Result add = Cli({"archive", "add", file});
        QCOMPARE(add.code, 6);
        QCOMPARE(add.err.count(file.toUtf8()), 1);
    }

    // In a write-protected folder the archive is read, and adding to it says so without
    // blaming the file given.
    void aReadOnlyArchiveIsReadAndRefusesWithoutBlamingTheFile()
    {
        // 50 records, of which the 25 odd ones are program 901, as checked below.
        WriteDataFile(m_cli.Path("memory.csv"), 50);
        QCOMPARE(Cli({"archive", "add", m_cli.Path("memory.csv")}).code, 0);
        const QString folder = m_cli.Path("ro");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::rename(m_cli.Path("a.sqlite"), folder + "/a.sqlite"));
        const QString exe = m_cli.WithSettings("[Archive]\r\nPath=" + (folder + "/a.sqlite").toLocal8Bit() + "\r\n");
        const QFile::Permissions readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther | QFile::ExeOwner |
                                            QFile::ExeGroup | QFile::ExeOther;
        QFile::setPermissions(QFileInfo(exe).absolutePath(), readable | QFile::WriteOwner);
        QFile::setPermissions(m_cli.Path("memory.csv"), readable);
        // The archive file stays writable for everyone and only its folder is made read-only. A
        // refusal can then only come from the folder, where no new file can be created beside the
        // archive.
        QFile::setPermissions(folder + "/a.sqlite", readable | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther);
        QFile::setPermissions(folder, readable);
        // Root writes whatever the permissions say: run as an ordinary account then.
        auto run = [&](const QStringList& args) {
            // Root writes regardless of permissions. As root the command therefore runs through
            // setpriv as user and group 65534 with no extra groups, which can read the
            // readable-by-others files set up above.
            if (::geteuid() != 0) return test::CliCopy::Run(exe, args);
            return test::CliCopy::Run("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", exe} + args);
        };
        const test::CliCopy::Result info = run({"archive", "info", "--json"});
        QVERIFY2(info.code == 0, info.err.constData());
        QCOMPARE(Json(info.out)["records"].toInt(), 50);
        const test::CliCopy::Result query = run({"archive", "query", "--program", "901", "--json"});
        QVERIFY2(query.code == 0, query.err.constData());
        QCOMPARE(Json(query.out)["count"].toInt(), 25);
        const test::CliCopy::Result check = run({"archive", "check"});
        QVERIFY2(check.code == 0, (check.out + check.err).constData());
        const test::CliCopy::Result add = run({"archive", "add", m_cli.Path("memory.csv")});
        // Owner write is restored before the QCOMPAREs below, since any of them can return early.
        // This way the folder can still be cleaned up after a failed check.
        QFile::setPermissions(folder, readable | QFile::WriteOwner);
        QCOMPARE(add.code, 1);
        QVERIFY2(add.err.contains("schreibgeschützt"), add.err.constData());
        QVERIFY2(add.err.contains(folder.toUtf8()), add.err.constData());
        // The refusal must blame neither damage nor the data file that was given.
        QVERIFY2(!add.err.contains("beschädigt") && !add.err.contains("memory.csv"), add.err.constData());
    }

    // A program killed while it adds leaves the archive with all or none of that file.
    void aKilledAdditionLeavesAConsistentArchive()
    {
        // 100,000 records make the addition last long enough to be interrupted.
        WriteDataFile(m_cli.Path("big.csv"), 100000);
        QProcess p;
        p.start(m_exe, {"archive", "add", m_cli.Path("big.csv")});
        QVERIFY(p.waitForStarted());
        // Once the file has its write-ahead log, the transaction is under way.
        for (int i = 0; i < 400 && !QFile::exists(m_cli.Path("a.sqlite-wal")); ++i) QTest::qWait(5);
        // Waiting at most 400 × 5 ms for the WAL file, then 150 ms more, aims the kill at the
        // middle of the transaction.
        QTest::qWait(150);
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        p.waitForFinished();
        // The archive must pass its check after the kill, whichever way the transaction ended.
        const test::CliCopy::Result check = Cli({"archive", "check"});
        QVERIFY2(check.code == 0, (check.out + check.err).constData());
        const QJsonObject o = Json(Cli({"archive", "info", "--json"}).out);
        qInfo("after the kill: %d records, %d imports", o["records"].toInt(), o["imports"].toInt());
        QVERIFY(o["records"].toInt() == 0 || o["records"].toInt() == 100000);
        // One import must exist exactly when the records are there, and none when they are not.
        QCOMPARE(o["imports"].toInt(), o["records"].toInt() == 0 ? 0 : 1);
    }
};

// The macro provides main and runs each private slot with a QCoreApplication, with init called
// before every one.
QTEST_GUILESS_MAIN(CliArchiveTest)
#include "CliArchiveTest.moc"
