// The device search and identification through the real QSerialPort against the virtual meter.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <map>

#include "core/EventPump.h"
#include "core/Reporter.h"
#include "e2e/MeterSim.h"
#include "link/CCommunication.h"
#include "link/CDevice.h"
#include "link/CSerialLink.h"
#include "platform/QtClock.h"
#include "platform/QtSerialPort.h"

using namespace kelvra;
using kelvra::test::MeterSim;

namespace {

// The program's link objects with port numbers bound to the given devices.
struct Link {
    // m_bindings is declared first, so it is built before the lambda can look anything up; unknown
    // port numbers give an empty device name.
    explicit Link(std::map<int16_t, QString> bindings)
        : m_bindings(std::move(bindings)),
          ports([this](int16_t n) {
              const auto it = m_bindings.find(n);
              return it == m_bindings.end() ? std::string() : it->second.toStdString();
          }),
          link(ports, pump, clock, reporter), communication(link), device(communication, link, reporter)
    {
    }
    std::map<int16_t, QString> m_bindings;
    QtSerialPortProvider ports;
    QtEventPump pump;
    QtClock clock;
    // Records message boxes instead of showing them; the recognition tests require it to stay
    // empty.
    RecordingReporter reporter;
    CSerialLink link;
    CCommunication communication;
    CDevice device;
};

}  // namespace

class DetectTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the simulator arguments, the expected Recognise code, the name it reports and
    // the capability flags.
    void recognisesEachFamily_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caps");  // Nebo210, Nebo650, reduced, cal line, pH, turbidity
        QTest::newRow("photometer with pH") << QStringList{"--profile", "photometer-ph"} << 0 << "Quantilux pH" << "000110";
        QTest::newRow("Nebo 210") << QStringList{"--profile", "nebo210"} << 0 << "Nebo 210 IR" << "100101";
        QTest::newRow("Nebo 650") << QStringList{"--profile", "nebo650"} << 0 << "Nebo 650 IR" << "010101";
        // -2 with an empty name means the firmware is too old.
        QTest::newRow("old firmware") << QStringList{"--profile", "old-firmware"} << -2 << "" << "000100";
        QTest::newRow("too old for its name") << QStringList{"--name", "Nebo 650 T", "--firmware", "2.41"} << -2 << "" << "000100";
        // A name that differs only in case gives -1, not a match.
        QTest::newRow("case variant of a name") << QStringList{"--name", "Quantilux PH"} << -1 << "" << "000100";
        // The firmware id alone turns the reduced user methods on, as the next row without that id
        // shows.
        QTest::newRow("turbidity photometer, special firmware")
            << QStringList{"--name", "R-7100 Turb", "--firmware", "2.20", "--fwid", "X 027291"} << 0 << "R-7100 Turb" << "000111";
        QTest::newRow("turbidity photometer") << QStringList{"--name", "R-7100 Turb", "--firmware", "2.20", "--fwid", "X 1"}
                                              << 0 << "R-7100 Turb" << "000011";
    }
    void recognisesEachFamily()
    {
        KELVRA_REQUIRE_METERSIM();
        QFETCH(QStringList, args);
        QFETCH(int, result);
        QFETCH(QString, name);
        QFETCH(QString, caps);
        MeterSim sim(args);
        QVERIFY2(sim.Ok(), qPrintable(sim.Errors()));
        Link l({{1, sim.Device()}});
        std::string gotName, serial;
        // Every row binds only port 1, so port and baud rate are expected to be 1 and 4800 even
        // when recognition fails.
        QCOMPARE(int(l.device.Recognise(gotName, serial, MeterSearch::AnyKnownMeter).code), result);
        QCOMPARE(QString::fromStdString(gotName), name);
        QCOMPARE(l.communication.COMPort(), int16_t(1));
        QCOMPARE(QString::fromStdString(l.communication.Baudrate()), QString("4800"));
        // The digits follow the order of the column comment, each flag written as 0 or 1.
        const QString got = QString("%1%2%3%4%5%6")
                                .arg(int(l.device.IsNebo210("")))
                                .arg(int(l.device.IsNebo650("")))
                                .arg(int(l.device.HasReducedUserMethods("")))
                                .arg(int(l.device.SupportsCalLine("")))
                                .arg(int(l.device.SupportsPH()))
                                .arg(int(l.device.SupportsTurbidity()));
        QCOMPARE(got, caps);
        // A serial number is required only when recognition succeeded.
        if (result == 0) QVERIFY(!serial.empty());
        QVERIFY(l.reporter.boxes.empty());
    }

    void findsAMeterAt1200AmongSilentPorts()
    {
        KELVRA_REQUIRE_METERSIM();
        MeterSim sim({"--profile", "nebo210", "--baud", "1200", "--silent-ports", "7"});
        QVERIFY2(sim.Ok(), qPrintable(sim.Errors()));
        // Seven silent ports around the meter's, which is port 5.
        std::map<int16_t, QString> bindings;
        const QStringList silent = sim.SilentDevices();
        QCOMPARE(silent.size(), 7);
        // Ports 201 to 208 are bound; n == 5 maps 205 to the meter, and the other seven take the
        // silent devices in order.
        for (int n = 1, i = 0; n <= 8; ++n) bindings[int16_t(200 + n)] = n == 5 ? sim.Device() : silent[i++];
        Link l(bindings);
        QStringList rates;
        // A rate is added only when it differs from the last one, so repeated status reports for
        // one rate count once.
        l.link.SetStatusCallback([&](const std::string&, const std::string& baud) {
            const QString b = QString::fromStdString(baud);
            if (rates.isEmpty() || rates.last() != b) rates << b;
        });
        QElapsedTimer t;
        t.start();
        std::string name, serial;
        QCOMPARE(int(l.device.Recognise(name, serial, MeterSearch::AnyKnownMeter).code), 0);
        const qint64 ms = t.elapsed();
        QCOMPARE(l.communication.COMPort(), int16_t(205));
        QCOMPARE(QString::fromStdString(l.communication.Baudrate()), QString("1200"));
        // The rates are tried in this order: 4800, 19200, 9600, 2400, then 1200.
        QCOMPARE(rates, QStringList({"4800 Baud", "19200 Baud", "9600 Baud", "2400 Baud", "1200 Baud"}));
        // The time is only logged, never checked.
        qInfo("found at 1200 baud among 8 ports in %lld ms", ms);
    }

    void singleModelModeRefusesAPhotometer()
    {
        KELVRA_REQUIRE_METERSIM();
        MeterSim sim({"--profile", "photometer-ph"});
        QVERIFY(sim.Ok());
        Link l({{1, sim.Device()}});
        std::string name, serial;
        // In this mode a photometer is refused with -1 and the device is left offline.
        QCOMPARE(int(l.device.Recognise(name, serial, MeterSearch::ExtendedTurbidityOnly).code), -1);
        QVERIFY(!l.device.Online());
    }

    void cancelDuringTheIdentification()
    {
        KELVRA_REQUIRE_METERSIM();
        // The meter takes three seconds over its name; the user cancels after half a second.
        MeterSim sim({"--profile", "photometer-ph", "--fault", "U.595=delay:3000"});
        QVERIFY(sim.Ok());
        Link l({{1, sim.Device()}});
        bool stopped = false;
        QTimer watcher;
        QElapsedTimer sinceStart;
        // Polled every 50 ms, and the link is stopped at most once because of the `stopped` flag.
        connect(&watcher, &QTimer::timeout, [&] {
            // The scan itself has finished once the link is active for the dialogue.
            if (!stopped && l.link.IsActive() && l.communication.COMPort() == 1 && sinceStart.elapsed() > 500) {
                l.link.COMStop();
                stopped = true;
            }
        });
        watcher.start(50);
        sinceStart.start();
        std::string name, serial;
        // Had the cancel not ended the wait, the meter's late name would have been taken (0).
        QCOMPARE(int(l.device.Recognise(name, serial, MeterSearch::AnyKnownMeter).code), -1);
        // Confirms that the -1 came from the cancel and not from an earlier failure.
        QVERIFY(stopped);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(DetectTest)
#include "DetectTest.moc"
