// kelvra-cli archive on an SQLite file: a damaged page found when it is used, files with values
// no record holds refused whole, and another program's write lock waited for.
#include <QFile>
#include <QProcess>
#include <QTest>

#include "core/Database.h"
#include "platform/QtDatabase.h"
#include "support/CliCopy.h"

using namespace kelvra;

namespace {

// A data file of meter A-1001 with the given records after a first one.
QByteArray DataFile(const QList<QByteArray>& more)
{
    QByteArray bytes = "METER;S/N;USER;DATE;TIME\r\nR-7100;A-1001;Lab;4/3/2024;10:0:0\r\n\r\n"
                       "NO;DATE;TIME;ID;PROG;CIT;AR/BV;DIL;VALUE1;UNIT1;VALID1;VALUE2;UNIT2;VALID2\r\n"
                       "1;15.03.2024;09:12:44;12;901;Fe;AR;1:1;0.52;mg/l;OK;;;\r\n";
    for (const QByteArray& line : more) bytes += line + "\r\n";
    return bytes;
}

QByteArray RecordsFile(int count)
{
    QList<QByteArray> lines;
    for (int i = 2; i <= count; ++i)
        lines << QByteArray::number(i) + ";15.03.2024;09:12:44;S" + QByteArray::number(i) + ";910;NO3-N;AR;1:1;7.5;mg/l;OK;;;";
    return DataFile(lines);
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace

class CliArchiveSQLiteTest : public QObject {
    Q_OBJECT

    test::CliCopy m_cli;
    QString m_exe, m_archive;

    test::CliCopy::Result Cli(const QStringList& args) { return test::CliCopy::Run(m_exe, args); }
    int64_t Records()
    {
        db::ConnectionSettings s;
        s.path = m_archive.toStdString();
        std::string error;
        auto c = OpenQtDatabase(s, error);
        std::vector<db::Row> rows;
        if (!c || !c->Query("SELECT count(*) FROM records", {}, rows, error)) qWarning("%s", error.c_str());
        return rows.empty() ? -1 : db::IntOf(rows[0][0]);
    }

private slots:
    void init()
    {
        m_archive = m_cli.Path("a.sqlite");
        QFile::remove(m_archive);
        m_exe = m_cli.WithSettings("[Archive]\r\nPath=" + m_archive.toLocal8Bit() + "\r\n");
    }

    // The records table's root page overwritten: query and check fail, naming the file.
    void aDamagedPageIsSaidWhenUsed()
    {
        Write(m_cli.Path("many.csv"), RecordsFile(3000));
        QCOMPARE(Cli({"archive", "add", m_cli.Path("many.csv")}).code, 0);
        int64_t root = 0, pageSize = 0;
        {
            db::ConnectionSettings s;
            s.path = m_archive.toStdString();
            std::string error;
            auto c = OpenQtDatabase(s, error);
            std::vector<db::Row> rows;
            QVERIFY(c && c->Query("SELECT (SELECT rootpage FROM sqlite_master WHERE name = 'records'), "
                                  "(SELECT page_size FROM pragma_page_size)",
                                  {}, rows, error));
            root = db::IntOf(rows[0][0]), pageSize = db::IntOf(rows[0][1]);
        }
        QFile f(m_archive);
        QVERIFY(f.open(QIODevice::ReadWrite) && f.seek((root - 1) * pageSize));
        f.write(QByteArray(static_cast<int>(pageSize), '\x5a'));
        f.close();
        for (const QStringList& args : {QStringList{"archive", "query", "--program", "910"}, QStringList{"archive", "check"}}) {
            const auto r = Cli(args);
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains("beschädigt") && r.err.contains(m_archive.toUtf8()), r.err.constData());
        }
    }

    // A record with a NUL byte or a line longer than 3,000 bytes: the file is not taken (exit 6),
    // naming the file and the record; the good file beside it is.
    void badValuesRefuseTheirFile()
    {
        Write(m_cli.Path("nul.csv"), DataFile({QByteArray("2;15.03.2024;09:20:31;1") + '\0' + "2;910;NO3-N;AR;1:1;7.5;mg/l;OK;;;"}));
        Write(m_cli.Path("long.csv"),
              DataFile({"2;15.03.2024;09:20:31;" + QByteArray(3000, 'x') + ";910;NO3-N;AR;1:1;7.5;mg/l;OK;;;"}));
        Write(m_cli.Path("good.csv"), RecordsFile(3));
        const auto r = Cli({"archive", "add", m_cli.Path("nul.csv"), m_cli.Path("long.csv"), m_cli.Path("good.csv")});
        QCOMPARE(r.code, 6);
        for (const char* said : {"nul.csv: Datensatz 2 enthält ein Nullzeichen", "long.csv: Datensatz 2 ist länger als 3000 Bytes"})
            QVERIFY2(r.err.contains(said), r.err.constData());
        QCOMPARE(Records(), int64_t{3});
    }

    // Another program (the sqlite3 shell) holds the write lock: kelvra-cli says once that it
    // waits, and adds the file once the other is done.
    void anotherWriterIsWaitedFor()
    {
        Write(m_cli.Path("good.csv"), RecordsFile(3));
        QCOMPARE(Cli({"archive", "info"}).code, 0);
        QProcess shell;
        shell.start("sqlite3", {m_archive});
        QVERIFY(shell.waitForStarted());
        shell.write("BEGIN IMMEDIATE;\nSELECT 'held';\n");
        while (!shell.readAllStandardOutput().contains("held")) QVERIFY(shell.waitForReadyRead(30000));

        QProcess add;
        add.setReadChannel(QProcess::StandardError);
        add.start(m_exe, {"archive", "add", m_cli.Path("good.csv")});
        QByteArray err;
        while (!err.contains("beschrieben")) {
            QVERIFY2(add.waitForReadyRead(30000), err.constData());
            err += add.readAllStandardError();
        }
        QCOMPARE(add.state(), QProcess::Running);
        shell.write("ROLLBACK;\n.quit\n");
        shell.closeWriteChannel();
        QVERIFY(shell.waitForFinished(30000));
        QVERIFY(add.waitForFinished(90000));
        err += add.readAllStandardError();
        QCOMPARE(add.exitCode(), 0);
        QCOMPARE(err.count("beschrieben"), 1);
        QVERIFY2(err.contains(m_archive.toUtf8()) && err.contains("60 Sekunden"), err.constData());
        QCOMPARE(Records(), int64_t{3});
    }
};

QTEST_GUILESS_MAIN(CliArchiveSQLiteTest)
#include "CliArchiveSQLiteTest.moc"
