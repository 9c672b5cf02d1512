// kelvra-cli detect against the virtual meter, bound to a port number in "Settings.ini".
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QSerialPort>
#include <QStandardPaths>
#include <QFileInfo>
#include <QDir>
#include <QTest>

#include <unistd.h>

#include "core/StringTable.h"
#include "e2e/MeterSim.h"
#include "support/CliCopy.h"

using kelvra::test::MeterSim;
namespace test = kelvra::test;

// Runs a copy of the command-line program against the meter simulator and checks its exit codes,
// its JSON and its messages on stderr.
class CliDetectTest : public QObject {
    Q_OBJECT

    test::CliCopy m_cli;

    // The program with a "Settings.ini" that binds port 7 to `device`.
    QString Install(const QString& device, bool onlyNebo650 = false)
    {
        // The settings use CRLF lines: a General flag, written True or False, that limits the
        // search to one meter model, and a Ports entry that binds number 7 to the device path.
        return m_cli.WithSettings(QString("[General]\r\nOnlyNebo650=%1\r\n[Ports]\r\n7=%2\r\n")
                                      .arg(onlyNebo650 ? "True" : "False", device)
                                      .toUtf8());
    }
    using Run = test::CliCopy::Result;
    static Run Detect(const QString& exe, const QStringList& args)
    {
        // Each call prepends the detect subcommand to the given arguments.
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
        // The serial number is derived from the name, so each row gets its own serial and it can
        // be checked against the JSON.
        MeterSim sim({"--name", name, "--firmware", firmware, "--serial", "SN-" + name});
        QVERIFY2(sim.Ok(), qPrintable(sim.Errors()));
        const Run r = Detect(Install(sim.Device()), {"--json"});
        QCOMPARE(r.code, 0);
        // stderr names the port as COM followed by 7 and then, after a tab, the baud rate 4800.
        QVERIFY2(r.err.contains("COM ") && r.err.contains("7 \t4800 Baud"), r.err.constData());
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(r.out, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, r.out.constData());
        QCOMPARE(o["port"].toInt(), 7);
        QCOMPARE(o["device"].toString(), sim.Device());
        QCOMPARE(o["baudrate"].toInt(), 4800);
        QCOMPARE(o["name"].toString(), name);
        QCOMPARE(o["serialNumber"].toString(), "SN-" + name);
        QCOMPARE(o["firmwareVersion"].toString(), firmware);
        // The six flags become a string of 0 and 1 in the order of the caps column; "010101", for
        // example, means the second, fourth and sixth flags are set.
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
            // Exit code 1 with empty stdout: the startup's firmware message is the only output.
            QCOMPARE(r.code, 1);
            QVERIFY(r.out.isEmpty());
            QVERIFY2(r.err.contains("Die Softwareversion des Messgeräts ist zu niedrig!\nBitte die Firmware aktualisieren!"),
                     r.err.constData());
        }
        {
            MeterSim sim({"--profile", "photometer-ph"});
            QVERIFY(sim.Ok());
            // With the search limited to one model, a meter of another type gives exit code 3 and
            // the startup's message.
            const Run r = Detect(Install(sim.Device(), true), {});
            QCOMPARE(r.code, 3);  // no meter the program may use
            QVERIFY2(r.err.contains("Kein Nebo 650 erkannt!"), r.err.constData());
        }
        {
            // A meter answered, with noise on its name: unreadable, not "no meter".
            MeterSim sim({"--profile", "photometer-ph", "--fault", "U.595=reply:\\x13\\xfe\\r\\nQuantilux pH\\r\\n!\\r\\n>"});
            QVERIFY(sim.Ok());
            const Run r = Detect(Install(sim.Device()), {});
            // A garbled reply gives exit code 5 and a message that the reply is unreadable, never
            // the "not found" message.
            QCOMPARE(r.code, 5);
            QVERIFY2(r.err.contains("Eine Antwort des Messgeräts ist nicht lesbar"), r.err.constData());
            QVERIFY2(!r.err.contains("erkannt!"), r.err.constData());
        }
        {
            MeterSim sim({"--profile", "nebo650"});
            QVERIFY(sim.Ok());
            const Run r = Detect(Install(sim.Device(), true), {});
            // The model the limit asks for is found: exit code 0 and a readable listing on stdout.
            QCOMPARE(r.code, 0);
            QVERIFY(r.out.contains("Nebo 650 IR"));
            QVERIFY(r.out.contains("IsNebo650:              ja"));
        }
    }

    // When no meter is found, the search says what it found: a port the settings name that is
    // not there, a port another program holds, a port this user may not open.
    void aSearchWithoutMeterSaysWhy()
    {
        KELVRA_REQUIRE_METERSIM();
        MeterSim held({"--profile", "nebo210"});
        QVERIFY(held.Ok());
        // Holding the simulator's port open in this process makes it busy for the program.
        QSerialPort holder(held.Device());  // another program holds the meter's port
        QVERIFY(holder.open(QIODevice::ReadWrite));
        // Port 7 names a path that does not exist and port 8 the held device.
        const QString exe = m_cli.WithSettings(QString("[Ports]\r\n7=/nonexistent/kelvra-port\r\n8=%1\r\n")
                                                   .arg(held.Device()).toUtf8());
        const Run r = Detect(exe, {});
        const QString err = QString::fromUtf8(r.err);
        // Where no port could be probed at all, the ports' problems are the whole story: said first,
        // exit 4. Where the machine has other ports (a built-in /dev/ttyS0), no meter answered: 3.
        if (err.contains(kelvra::ResText(kelvra::txt::kSearchNoPortTried).c_str())) {
            QCOMPARE(r.code, 4);
            // The port lines come first, so stderr starts with one of the two.
            QVERIFY2(err.startsWith("COM 7 (/nonexistent/kelvra-port)") || err.startsWith("COM 8 ("), r.err.constData());
        } else {
            QCOMPARE(r.code, 3);
        }
        QVERIFY2(err.contains("Kein Quantilux, Quantilux Turb oder Nebo 210 erkannt!\n"), r.err.constData());
        QVERIFY2(err.contains("COM 7 (/nonexistent/kelvra-port): nicht vorhanden"), r.err.constData());
        QVERIFY2(err.contains(QString("COM 8 (%1): belegt").arg(held.Device())), r.err.constData());

        // The ports subcommand lists each port as a JSON object; the held port 8 must be busy and
        // not usable.
        const Run ports = test::CliCopy::Run(exe, {"ports", "--json"});
        QCOMPARE(ports.code, 0);
        bool listed = false;
        for (const QJsonValue& v : QJsonDocument::fromJson(ports.out).array()) {
            const QJsonObject o = v.toObject();
            if (o["port"].toInt() == 8) {
                listed = true;
                QCOMPARE(o["device"].toString(), held.Device());
                QCOMPARE(o["state"].toString(), QString("busy"));
                QCOMPARE(o["usable"].toBool(), false);
            }
        }
        QVERIFY2(listed, ports.out.constData());
        holder.close();
        // Once the port is released, port 8 is usable, and for the simulator's device there is
        // neither a stable name nor USB data.
        const Run free = test::CliCopy::Run(exe, {"ports", "--json"});
        bool usable = false;
        for (const QJsonValue& v : QJsonDocument::fromJson(free.out).array()) {
            const QJsonObject o = v.toObject();
            if (o["port"].toInt() != 8) continue;
            usable = o["state"].toString() == "usable" && o["usable"].toBool() && o["stableName"].isNull() && o["usb"].isNull();
        }
        QVERIFY2(usable, free.out.constData());

        // A device this user may not open: the search run as an unprivileged user.
        if (geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty())
            QSKIP("the part of an unprivileged user needs root and setpriv");
        // The temporary folder is opened to every user, so that user 65534 can reach the copied
        // program and its settings.
        QTemporaryDir open;  // a copy of the program every user may run
        QVERIFY(QFile::setPermissions(open.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
        QVERIFY(QFile::copy(exe, open.filePath("kelvra-cli")));
        QVERIFY(QFile::copy(QFileInfo(exe).dir().filePath("Settings.ini"), open.filePath("Settings.ini")));
        QFile::setPermissions(open.filePath("Settings.ini"), QFile::ReadOwner | QFile::ReadOther | QFile::ReadGroup);
        // Only root may now read or write the device, so user 65534 gets "keine Berechtigung" for
        // port 8.
        QFile::setPermissions(held.Device(), QFile::ReadOwner | QFile::WriteOwner);  // crw------- root
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", "/tmp");
        p.setProcessEnvironment(env);
        // setpriv sets the real and effective user and group to 65534 and drops every
        // supplementary group before it runs the program.
        p.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", open.filePath("kelvra-cli"), "detect"});
        QVERIFY(p.waitForFinished(60000));
        const QString asNobody = QString::fromUtf8(p.readAllStandardError());
        // As above, 3 or 4 depends on whether the machine has other ports to probe.
        QVERIFY2(p.exitCode() == 3 || p.exitCode() == 4, qPrintable(asNobody));
        QVERIFY2(asNobody.contains(QString("COM 8 (%1): keine Berechtigung").arg(held.Device())), qPrintable(asNobody));
        // Only the owner may use it: a udev rule for the device, and the real user's name.
        QVERIFY2(asNobody.contains(QString("KERNEL==\"%1\", GROUP=\"dialout\", MODE=\"0660\"").arg(QFileInfo(held.Device()).fileName())),
                 qPrintable(asNobody));
        // The hint adds the user the program ran as, here nobody, to the dialout group.
        QVERIFY2(asNobody.contains("usermod -aG dialout nobody"), qPrintable(asNobody));
    }
};

QTEST_GUILESS_MAIN(CliDetectTest)
#include "CliDetectTest.moc"
