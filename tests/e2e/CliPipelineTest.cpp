// What a laboratory system scripts: import -> show --json -> export -> check, against the virtual
// meter, each step judged by its exit code only; every kind of failure has a code of its own and,
// with --json, the same code in the error object on stdout.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSerialPort>
#include <QTest>

#include "e2e/CliMeterBench.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using kelvra::test::MeterSim;

class CliPipelineTest : public QObject, private kelvra::test::CliMeterBench {
    Q_OBJECT

    struct Outcome {
        int code = 0;           // 0, or the exit code of the step that failed
        QString step;           // the step that failed
        QJsonObject error;      // its {"error": ...} object
        QJsonObject shown;      // show --json of the imported file
    };

    // The script: every step with --json, stopped at the first exit code other than 0.
    Outcome Pipeline(const QStringList& importArgs, const QString& out, const QString& xls)
    {
        Outcome o;
        auto step = [&](const QString& name, const QStringList& args) {
            const Run r = Cli(args + QStringList{"--json"}, false);
            const QJsonObject json = QJsonDocument::fromJson(r.out).object();
            if (r.code != 0) {
                o = {r.code, name, json["error"].toObject(), {}};
                return false;
            }
            if (name == "show") o.shown = json;
            return true;
        };
        if (!step("import", QStringList{"import", "--out", out} + importArgs)) return o;
        if (!step("show", {"show", out})) return o;
        if (!step("export", {"export", out, xls})) return o;
        return o;
    }

private slots:
    void theWholeWayGivesTheMetersRecordsInTheWorksheet()
    {
        KELVRA_REQUIRE_METERSIM();
        QVERIFY(Start({"--profile", "nebo650", "--records", "40"}));
        const QString out = m_cli.Path("lauf.csv"), xls = m_cli.Path("lauf.xls");
        const Outcome o = Pipeline({"--port", "7", "--baud", "4800", "--user", "LIMS"}, out, xls);
        QVERIFY2(o.code == 0, qPrintable(o.step + ": " + o.error["message"].toString()));
        const QJsonArray records = o.shown["records"].toArray();
        QCOMPARE(records.size(), 40);
        QCOMPARE(o.shown["user"].toString(), QString("LIMS"));
        for (const QJsonValue& r : records) {
            const QJsonObject record = r.toObject();
            QVERIFY(record["no"].isDouble());
            // A value that is a plain number comes as one, and its text reads back to it.
            if (record["value"].isDouble()) QCOMPARE(record["valueText"].toString().toDouble(), record["value"].toDouble());
        }
        // The worksheet: BIFF2, begun and ended.
        const QByteArray sheet = ReadAll(xls);
        QVERIFY(sheet.startsWith(QByteArray("\x09\x00\x04\x00", 4)));
        QVERIFY(sheet.endsWith(QByteArray("\x0A\x00\x00\x00", 4)));

        // The same file through pipes: "-" is stdout for the import and stdin for show.
        const Run piped = Cli({"import", "--port", "7", "--baud", "4800", "--quiet", "--out", "-"}, false);
        QCOMPARE(piped.code, 0);
        QVERIFY(piped.out.startsWith("METER;S/N;USER;DATE;TIME\r\n"));
        QProcess show;
        show.start(m_exe, {"show", "-", "--csv", "--separator", ";", "--decimal", ","});
        QVERIFY(show.waitForStarted());
        show.write(piped.out);
        show.closeWriteChannel();
        QVERIFY(show.waitForFinished(30000));
        QCOMPARE(show.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(show.readAllStandardOutput()).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 41);
        QCOMPARE(lines.first(), QString("no;date;time;id;value;unit;status;flags;calibrationDate;calibrationTime"));
    }

    // Each kind of failure, told apart by the exit code of the step that met it.
    void everyFailureKindHasItsOwnExitCode()
    {
        KELVRA_REQUIRE_METERSIM();
        const QString out = m_cli.Path("fehler.csv"), xls = m_cli.Path("fehler.xls");
        const QStringList onPort = {"--port", "7", "--baud", "4800"};

        QVERIFY(Start({"--profile", "nebo210"}));
        Outcome o = Pipeline({"--port", "7"}, out, xls);  // --port without --baud
        QCOMPARE(o.code, 2);
        QCOMPARE(o.error["code"].toInt(), 2);

        o = Pipeline(onPort, m_cli.Path("kein/ordner/fehler.csv"), xls);  // the output's folder is missing
        QCOMPARE(o.code, 6);
        QCOMPARE(o.error["code"].toInt(), 6);
        QVERIFY2(o.error["message"].toString().contains("Ordner nicht gefunden"), qPrintable(o.error["message"].toString()));
        QVERIFY2(Received().isEmpty(), "nothing is asked of the meter when the file cannot be written");

        o = Pipeline(onPort, out, m_cli.Path("kein/ordner/fehler.xls"));  // the worksheet's folder is missing
        QCOMPARE(o.step, QString("export"));
        QCOMPARE(o.code, 6);

        {
            QSerialPort holder(m_sim->Device());  // another program holds the port
            QVERIFY(holder.open(QIODevice::ReadWrite));
            o = Pipeline(onPort, out, xls);
            QCOMPARE(o.code, 4);
            QCOMPARE(o.error["code"].toInt(), 4);
            QVERIFY2(o.error["message"].toString().contains("belegt"), qPrintable(o.error["message"].toString()));
        }

        {
            // Held through flock by a serial tool: busy as well, for the import and for "ports".
            const int fd = ::open(QFile::encodeName(m_sim->Device()).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            QVERIFY(fd >= 0);
            QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
            o = Pipeline(onPort, out, xls);
            QCOMPARE(o.code, 4);
            QVERIFY2(o.error["message"].toString().contains("belegt"), qPrintable(o.error["message"].toString()));
            const Run ports = Cli({"ports", "--json"}, false);
            bool busy = false;
            for (const QJsonValue& v : QJsonDocument::fromJson(ports.out).array())
                if (v.toObject()["port"].toInt() == 7) busy = v.toObject()["state"].toString() == "busy";
            ::close(fd);
            QVERIFY2(busy, ports.out.constData());
        }

        QVERIFY(Start({"--profile", "nebo210", "--fault", "U.581=hangup:40"}));  // the meter gone mid-transfer
        o = Pipeline(onPort, out, xls);
        QCOMPARE(o.step, QString("import"));
        QCOMPARE(o.code, 5);
        QCOMPARE(o.error["code"].toInt(), 5);

        // A port where nothing answers.
        MeterSim silent({"--profile", "nebo210", "--silent-ports", "1"});
        QVERIFY(silent.Ok());
        m_exe = m_cli.WithSettings(QString("[Ports]\r\n7=%1\r\n").arg(silent.SilentDevices().value(0)).toUtf8());
        o = Pipeline(onPort, out, xls);
        QCOMPARE(o.code, 3);
        QCOMPARE(o.error["code"].toInt(), 3);
    }
};

QTEST_GUILESS_MAIN(CliPipelineTest)
#include "CliPipelineTest.moc"
