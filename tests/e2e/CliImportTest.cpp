// kelvra-cli import and show against the virtual meter: the records come out as the meter sent them.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "core/CodePage.h"
#include "core/EventPump.h"
#include "core/Reporter.h"
#include "e2e/MeterSim.h"
#include "support/CliCopy.h"
#include "link/CCommunication.h"
#include "link/CSerialLink.h"
#include "platform/QtSerialPort.h"

using namespace kelvra;
using kelvra::test::MeterSim;

class CliImportTest : public QObject {
    Q_OBJECT

    kelvra::test::CliCopy m_cli;

    // The program with a "Settings.ini" that binds port 7 to `device`.
    QString Install(const QString& device)
    {
        return m_cli.WithSettings(QString("[Ports]\r\n7=%1\r\n").arg(device).toUtf8());
    }
    using Run = kelvra::test::CliCopy::Result;
    static Run Cli(const QString& exe, const QStringList& args) { return kelvra::test::CliCopy::Run(exe, args); }

    // The meter's answer to "U.581", fetched over the line and split here, by hand.
    static QList<QStringList> RecordsOfTheMeter(const QString& device, int fields)
    {
        RecordingReporter reporter;
        QtSerialPortProvider ports([&](int16_t n) { return n == 1 ? device.toStdString() : std::string(); });
        QtEventPump pump;
        SteadyClock clock;
        CSerialLink link(ports, pump, clock, reporter);
        std::string answer;
        link.COMInit(1, "4800", 30);
        link.COMSendAndReceive("U.581\r\n", answer);
        link.COMDeinit();
        QStringList lines = QString::fromStdString(answer).split("\r\n");
        lines = lines.mid(1, lines.size() - 3);  // without the lead-in and the terminator's lines
        QList<QStringList> records;
        for (const QString& line : lines) {
            QStringList f = line.split(';');
            while (f.size() < fields) f << QString();
            records << f.mid(0, fields);
        }
        return records;
    }

private slots:
    void importThenShowGivesTheMetersRecords()
    {
        KELVRA_REQUIRE_METERSIM();
        MeterSim sim({"--profile", "photometer-ph", "--records", "300"});
        QVERIFY(sim.Ok());
        const QString exe = Install(sim.Device());
        const QString file = m_cli.Path("messung.csv");
        const Run import = Cli(exe, {"import", "--user", "Meier", "--out", file});
        QVERIFY2(import.code == 0, import.err.constData());
        QVERIFY(import.err.contains("300 Datensätze gespeichert"));

        const Run show = Cli(exe, {"show", file, "--json"});
        QCOMPARE(show.code, 0);
        const QJsonObject o = QJsonDocument::fromJson(show.out).object();
        QCOMPARE(o["meter"].toString(), QString("Quantilux pH"));
        QCOMPARE(o["serialNumber"].toString(), QString("QP2403151"));
        QCOMPARE(o["user"].toString(), QString("Meier"));
        QCOMPARE(o["columns"].toArray().size(), 14);
        QCOMPARE(o["columns"].toArray()[8].toString(), QString("Wert 1"));
        QList<QStringList> shown;
        for (const QJsonValue& r : o["records"].toArray()) {
            QStringList cells;
            for (const QJsonValue& c : r.toArray()) cells << c.toString();
            shown << cells;
        }
        const QList<QStringList> meter = RecordsOfTheMeter(sim.Device(), 14);
        QCOMPARE(shown.size(), 300);
        QCOMPARE(shown, meter);
    }

    void importOnAKnownPortAndFailures()
    {
        KELVRA_REQUIRE_METERSIM();
        MeterSim sim({"--profile", "nebo210", "--baud", "9600"});
        QVERIFY(sim.Ok());
        const QString exe = Install(sim.Device());
        const QString file = m_cli.Path("nebo.csv");
        const Run import = Cli(exe, {"import", "--port", "7", "--baud", "9600", "--out", file});
        QVERIFY2(import.code == 0, import.err.constData());
        QVERIFY(!import.err.contains("Baud"));  // no search
        const Run show = Cli(exe, {"show", file});
        QCOMPARE(show.code, 0);
        QVERIFY(show.out.contains("Nr.\tDatum\tZeit\tID\tWert\tEinheit\tStatus\n"));
        QVERIFY(show.out.contains("Benutzer:       ---\n"));

        QFile bad(m_cli.Path("bad.csv"));
        bad.open(QIODevice::WriteOnly);
        bad.write("kein;CSV\r\n");
        bad.close();
        Run r = Cli(exe, {"show", bad.fileName()});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains("Ungültiges CSV-Format!"));
        r = Cli(exe, {"show", m_cli.Path("fehlt.csv")});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains("Fehler beim Lesen von Datei!"));
        QCOMPARE(Cli(exe, {"import"}).code, 2);
        QCOMPARE(Cli(exe, {"import", "--port", "7", "--out", file}).code, 2);
    }
};

QTEST_GUILESS_MAIN(CliImportTest)
#include "CliImportTest.moc"
