// kelvra-cli archive: files brought in by two programs at once, a program killed in the middle
// of an addition, and the queries a LIMS asks.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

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
        const int day = 1 + (i / 100) % 28, month = 3 + (i / 2800) % 9;
        const std::string date = (day < 10 ? "0" : "") + std::to_string(day) + "." + (month < 10 ? "0" : "") +
                                 std::to_string(month) + ".2024";
        d.strMVals += std::to_string(i) + ";" + date + ";09:12:44;S" + std::to_string(i % 50) + ";" +
                      (i % 2 ? "901;Fe" : "910;NO3-N") + ";AR;1:1;" + (i % 10 ? "0.52" : "<0.02") + ";mg/l;" +
                      (i % 10 ? "OK" : "UR") + ";;;\r\n";
    }
    d.strMVals += "!\r\n>";
    RecordingReporter reporter;
    QVERIFY(CMeasVal(reporter).SaveFile(d, path.toStdString()));
}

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
    QString m_exe;

    test::CliCopy::Result Cli(const QStringList& args) { return test::CliCopy::Run(m_exe, args); }

private slots:
    void init()
    {
        QFile::remove(m_cli.Path("a.sqlite"));
        m_exe = m_cli.WithSettings("[Archive]\r\nPath=" + m_cli.Path("a.sqlite").toLocal8Bit() + "\r\n");
    }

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
        QVERIFY2(again.err.contains("0 neue Datensätze archiviert, 10000 bereits im Archiv"), again.err.constData());
        QCOMPARE(Cli({"archive", "check"}).code, 0);
    }

    void queriesFilterAndSpeakJsonAndCsv()
    {
        WriteDataFile(m_cli.Path("memory.csv"), 1000);
        QCOMPARE(Cli({"archive", "add", m_cli.Path("memory.csv")}).code, 0);
        const test::CliCopy::Result q =
            Cli({"archive", "query", "--program", "910", "--from", "2024-03-02", "--to", "02.03.2024", "--valid", "--json"});
        QVERIFY2(q.code == 0, q.err.constData());
        const QJsonObject o = Json(q.out);
        // Records 100 to 199 fall on 2 March; of them the even ones are 910, and every tenth is invalid.
        QCOMPARE(o["count"].toInt(), 40);
        const QJsonObject first = o["records"].toArray().first().toObject();
        QCOMPARE(first["meterSerial"].toString(), QString("A-1001"));
        QCOMPARE(first["dateTime"].toString(), QString("2024-03-02T09:12:44"));
        QCOMPARE(first["program"].toString(), QString("910"));
        QCOMPARE(first["citation"].toString(), QString("NO3-N"));
        QCOMPARE(first["valid"].toBool(), true);
        QCOMPARE(first["values"].toArray().first().toObject()["number"].toDouble(), 0.52);
        const test::CliCopy::Result bound = Cli({"archive", "query", "--id", "S10", "--json"});
        const QJsonArray records = Json(bound.out)["records"].toArray();
        QVERIFY(!records.isEmpty());
        QVERIFY(records.first().toObject()["values"].toArray().first().toObject()["number"].isNull());
        const test::CliCopy::Result csv = Cli({"archive", "query", "--program", "901", "--csv"});
        QCOMPARE(csv.out.count('\n'), 501);  // the header and 500 records
        QCOMPARE(Cli({"archive", "export", m_cli.Path("out.csv"), "--program", "901"}).code, 0);
        QFile exported(m_cli.Path("out.csv"));
        QVERIFY(exported.open(QIODevice::ReadOnly));
        QCOMPARE(exported.readAll().count('\n'), 501);
        QCOMPARE(Cli({"archive", "export", m_cli.Path("out.xls"), "--program", "901"}).code, 0);
        QCOMPARE(Cli({"archive", "export", m_cli.Path("out.xlsx"), "--program", "901"}).code, 0);
        QFile workbook(m_cli.Path("out.xlsx"));
        QVERIFY(workbook.open(QIODevice::ReadOnly));
        QCOMPARE(workbook.read(2), QByteArray("PK"));
        const QJsonObject audit = Json(Cli({"archive", "audit", "--action", "archive-export", "--json"}).out);
        QCOMPARE(audit["count"].toInt(), 3);
        // Wrong command lines.
        QCOMPARE(Cli({"archive", "query", "--from", "März"}).code, 2);
        QCOMPARE(Cli({"archive", "audit", "--action", "erase"}).code, 2);
        QCOMPARE(Cli({"archive", "export", m_cli.Path("out.txt")}).code, 2);
        QCOMPARE(Cli({"archive", "query", "--from", "2024-03-05", "--to", "2024-03-01"}).code, 2);
        const test::CliCopy::Result notAFile = Cli({"archive", "add", m_cli.Path("a.sqlite")});
        QCOMPARE(notAFile.code, 6);  // a file that cannot be brought in
    }

    // A program killed while it adds leaves the archive with all or none of that file.
    void aKilledAdditionLeavesAConsistentArchive()
    {
        WriteDataFile(m_cli.Path("big.csv"), 100000);
        QProcess p;
        p.start(m_exe, {"archive", "add", m_cli.Path("big.csv")});
        QVERIFY(p.waitForStarted());
        // Once the file has its write-ahead log, the transaction is under way.
        for (int i = 0; i < 400 && !QFile::exists(m_cli.Path("a.sqlite-wal")); ++i) QTest::qWait(5);
        QTest::qWait(150);
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        p.waitForFinished();
        const test::CliCopy::Result check = Cli({"archive", "check"});
        QVERIFY2(check.code == 0, (check.out + check.err).constData());
        const QJsonObject o = Json(Cli({"archive", "info", "--json"}).out);
        qInfo("after the kill: %d records, %d imports", o["records"].toInt(), o["imports"].toInt());
        QVERIFY(o["records"].toInt() == 0 || o["records"].toInt() == 100000);
        QCOMPARE(o["imports"].toInt(), o["records"].toInt() == 0 ? 0 : 1);
    }
};

QTEST_GUILESS_MAIN(CliArchiveTest)
#include "CliArchiveTest.moc"
