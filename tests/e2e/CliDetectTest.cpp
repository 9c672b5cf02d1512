// kelvra-cli detect against the virtual meter, bound to a port number in "Settings.ini".
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "e2e/MeterSim.h"
#include "support/CliCopy.h"

using kelvra::test::MeterSim;
namespace test = kelvra::test;

class CliDetectTest : public QObject {
    Q_OBJECT

    test::CliCopy m_cli;

    // The program with a "Settings.ini" that binds port 7 to `device`.
    QString Install(const QString& device, bool onlyNebo650 = false)
    {
        return m_cli.WithSettings(QString("[General]\r\nOnlyNebo650=%1\r\n[Ports]\r\n7=%2\r\n")
                                      .arg(onlyNebo650 ? "True" : "False", device)
                                      .toUtf8());
    }
    using Run = test::CliCopy::Result;
    static Run Detect(const QString& exe, const QStringList& args)
    {
        return test::CliCopy::Run(exe, QStringList{"detect"} + args);
    }

private slots:
    void printsTheCapabilitiesOfEveryName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QString>("caps");  // Nebo210, Nebo650, reduced, cal line, pH, turbidity
        QTest::newRow("1") << "Quantilux" << "1.80" << "000110";
        QTest::newRow("2") << "Quantilux Turb" << "1.80" << "000011";
        QTest::newRow("3") << "Quantilux pH" << "1.80" << "000110";
        QTest::newRow("4") << "Quantilux STD" << "1.80" << "001100";
        QTest::newRow("5") << "R-7100" << "1.80" << "001100";
        QTest::newRow("6") << "R-7100 Pro" << "1.80" << "000110";
        QTest::newRow("7") << "R-7100 Turb" << "1.80" << "000011";
        QTest::newRow("8") << "DEVICENAME" << "1.80" << "000111";
        QTest::newRow("9") << "Nebo 210 IR" << "1.60" << "100101";
        QTest::newRow("10") << "Nebo 210 T" << "1.60" << "100101";
        QTest::newRow("11") << "Nebo 650 IR" << "2.42" << "010101";
        QTest::newRow("12") << "Nebo 650 T" << "2.42" << "010101";
    }
    void printsTheCapabilitiesOfEveryName()
    {
        KELVRA_REQUIRE_METERSIM();
        QFETCH(QString, name);
        QFETCH(QString, firmware);
        QFETCH(QString, caps);
        MeterSim sim({"--name", name, "--firmware", firmware, "--serial", "SN-" + name});
        QVERIFY2(sim.Ok(), qPrintable(sim.Errors()));
        const Run r = Detect(Install(sim.Device()), {"--json"});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.err.contains("COM ") && r.err.contains("7 \t4800 Baud"), r.err.constData());
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(r.out, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, r.out.constData());
        QCOMPARE(o["port"].toInt(), 7);
        QCOMPARE(o["device"].toString(), sim.Device());
        QCOMPARE(o["baudrate"].toString(), QString("4800"));
        QCOMPARE(o["name"].toString(), name);
        QCOMPARE(o["serialNumber"].toString(), "SN-" + name);
        QCOMPARE(o["firmwareVersion"].toString(), firmware);
        const QString got = QString("%1%2%3%4%5%6")
                                .arg(int(o["isNebo210"].toBool()))
                                .arg(int(o["isNebo650"].toBool()))
                                .arg(int(o["hasReducedUserMethods"].toBool()))
                                .arg(int(o["supportsCalLine"].toBool()))
                                .arg(int(o["supportsPH"].toBool()))
                                .arg(int(o["supportsTurbidity"].toBool()));
        QCOMPARE(got, caps);
    }

    void failuresPrintTheStartupsMessage()
    {
        KELVRA_REQUIRE_METERSIM();
        {
            MeterSim sim({"--profile", "old-firmware"});
            QVERIFY(sim.Ok());
            const Run r = Detect(Install(sim.Device()), {});
            QCOMPARE(r.code, 1);
            QVERIFY(r.out.isEmpty());
            QVERIFY2(r.err.contains("Die Softwareversion des Messgeräts ist zu niedrig!\nBitte die Firmware aktualisieren!"),
                     r.err.constData());
        }
        {
            MeterSim sim({"--profile", "photometer-ph"});
            QVERIFY(sim.Ok());
            const Run r = Detect(Install(sim.Device(), true), {});
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains("Kein Nebo 650 erkannt!"), r.err.constData());
        }
        {
            MeterSim sim({"--profile", "nebo650"});
            QVERIFY(sim.Ok());
            const Run r = Detect(Install(sim.Device(), true), {});
            QCOMPARE(r.code, 0);
            QVERIFY(r.out.contains("Nebo 650 IR"));
            QVERIFY(r.out.contains("IsNebo650:              ja"));
        }
    }
};

QTEST_GUILESS_MAIN(CliDetectTest)
#include "CliDetectTest.moc"
