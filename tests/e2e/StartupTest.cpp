// The program's start and the device search of the main window, against the virtual meter.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QFile>

#include "support/Child.h"
#include "ui/Dialogs.h"
#include "app/basMain.h"
#include "app/frmLogin.h"
#include "app/frmMain.h"
#include "e2e/MeterSim.h"
#include "measure/ui/frmDocument.h"
#include "platform/QtLocale.h"
#include "support/TestEnvironment.h"

using namespace kelvra;
using kelvra::test::MeterSim;

namespace {

// Fills in the login window once it is open.
void Login(const QString& name, bool searchDevice, bool ok = true)
{
    // A zero-delay shot fires only once an event loop runs, which is the login window's modal loop
    // started by Main, so Login must be called before Main.
    QTimer::singleShot(0, [=] {
        auto* login = qobject_cast<frmLogin*>(QApplication::activeModalWidget());
        QVERIFY(login);
        QTest::keyClicks(test::Field(*login, "txtUserName"), name);
        // searchDevice picks either the radio button that searches for the meter after login or
        // the one that works offline.
        QTest::mouseClick(test::Child<QRadioButton>(*login, searchDevice ? "optSearchDevice" : "optWorkOffline"), Qt::LeftButton);
        QTest::mouseClick(test::Button(*login, ok ? "cmdOK" : "cmdCancel"), Qt::LeftButton);
    });
}

// Builds INI text with CRLF line ends, e.g. Settings("/dev/pts/3") gives
// "[General]\r\nOnlyNebo650=False\r\n[Ports]\r\n1=/dev/pts/3\r\n".
QString Settings(const QString& device, bool onlyNebo650 = false)
{
    return QString("[General]\r\nOnlyNebo650=%1\r\n[Ports]\r\n1=%2\r\n").arg(onlyNebo650 ? "True" : "False", device);
}

// Reads the status bar panels sbPanel1 to sbPanel5, in that order.
QStringList Panels(const frmMain& main)
{
    QStringList texts;
    for (int i = 0; i < 5; ++i) texts << test::Label(main, QString("sbPanel%1").arg(i + 1))->text();
    return texts;
}

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void cancelledLoginEndsTheProgram()
    {
        test::TestEnvironment t;
        Login("Meier", true, false);
        // A cancelled login yields no main window and raises no message box.
        QVERIFY(Main(t.env) == nullptr);
        QVERIFY(t.reporter.boxes.empty());
    }

    // Qt's own dialogs and fields write dates, sizes and numbers as the program does: in German
    // where the system has no locale, from the first window on.
    void startUpMakesTheUserLocaleQtsDefault()
    {
        test::TestEnvironment t;
        QLocale atLogin;
        QTimer::singleShot(0, [&] {
            auto* login = qobject_cast<frmLogin*>(QApplication::activeModalWidget());
            QVERIFY(login);
            atLogin = login->locale();
            QTest::mouseClick(test::Child<QRadioButton>(*login, "optWorkOffline"), Qt::LeftButton);
            QTest::mouseClick(test::Button(*login, "cmdOK"), Qt::LeftButton);
        });
        auto main = Main(t.env);
        QVERIFY(main);
        // Both the default locale after start and the login window's locale must equal UserLocale,
        // which shows it was set before the first window opened.
        QCOMPARE(QLocale(), UserLocale());
        QCOMPARE(atLogin, UserLocale());
        // German is asserted only where the system locale is C; elsewhere the user's own locale
        // applies.
        if (QLocale::system().language() == QLocale::C) {
            QCOMPARE(QLocale().language(), QLocale::German);
            QCOMPARE(QLocale().territory(), QLocale::Germany);
        }
    }

    void offlineLoginSearchesNothing()
    {
        test::TestEnvironment t;
        // The name Meier;Lab is expected in the fifth panel as Meier.Lab.
        Login("Meier;Lab", false);
        auto main = Main(t.env);
        QVERIFY(main);
        QVERIFY(t.reporter.boxes.empty());
        QCOMPARE(Panels(*main), QStringList({"offline", "", "", "", "Meier.Lab"}));
        // Offline, import is disabled in both the toolbar and the document menu, while the pH
        // protocol stays available.
        QVERIFY(!main->ToolbarButton("Import")->isEnabled());
        QVERIFY(!test::MenuItem(*main->ActiveDocument(), "mnuImport")->isEnabled());
        QVERIFY(test::MenuItem(*main, "mnuCalProtPH")->isEnabled());
    }

    void aNebo210IsFoundAndConfirmed()
    {
        KELVRA_REQUIRE_METERSIM();
        MeterSim sim({"--profile", "nebo210"});
        QVERIFY(sim.Ok());
        test::TestEnvironment t(Settings(sim.Device()));
        t.reporter.answers = {MsgAnswer::Ok};
        // An empty user name still logs in; the fifth panel then shows "---".
        Login("", true);
        auto main = Main(t.env);
        QVERIFY(main);
        QCOMPARE(t.reporter.boxes.size(), size_t(1));
        // The found meter is announced under title 1054 with Ok and Cancel; the queued Ok takes
        // it.
        QCOMPARE(t.reporter.boxes[0].titleId, 1054);
        QCOMPARE(QString::fromStdString(t.reporter.boxes[0].text), QString("Nebo 210 IR erkannt!"));
        QCOMPARE(t.reporter.boxes[0].buttons, MsgButtons::OkCancel);
        QCOMPARE(Panels(*main), QStringList({"COM 1", "4800 Baud", "Nebo 210 IR", "N21-00417", "---"}));
        // A Nebo 210 enables the turbidity protocol and import, but not the pH protocol or the
        // user programs.
        QVERIFY(!test::MenuItem(*main, "mnuCalProtPH")->isEnabled());
        QVERIFY(test::MenuItem(*main, "mnuCalProtTurb")->isEnabled());
        QVERIFY(!test::Menu(*main, "mnuPrograms")->menuAction()->isEnabled());
        QVERIFY(!main->ToolbarButton("UsrProgs")->isEnabled());
        QVERIFY(main->ToolbarButton("Import")->isEnabled());
        QVERIFY(test::MenuItem(*main->ActiveDocument(), "mnuImport")->isEnabled());
        QVERIFY(!test::MenuItem(*main->ActiveDocument(), "mnuCalProtPH")->isEnabled());
    }

    void aMeterDeclinedWithCancelLeavesTheProgramOffline()
    {
        KELVRA_REQUIRE_METERSIM();
        MeterSim sim({"--profile", "photometer-ph"});
        QVERIFY(sim.Ok());
        test::TestEnvironment t(Settings(sim.Device()));
        // Cancel on the found-meter question leaves the program offline even though the meter
        // answered.
        t.reporter.answers = {MsgAnswer::Cancel};
        Login("Meier", true);
        auto main = Main(t.env);
        QCOMPARE(Panels(*main), QStringList({"offline", "", "", "", "Meier"}));
        QVERIFY(!main->GetServices().device.Online());
        QVERIFY(!main->ToolbarButton("Import")->isEnabled());
    }

    void failedSearchesShowTheirMessage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("onlyNebo650");
        QTest::addColumn<QString>("message");
        // Each row gives the simulator's arguments, the OnlyNebo650 setting and the expected error
        // text.
        QTest::newRow("old firmware") << QStringList{"--profile", "old-firmware"} << false
                                      << "Die Softwareversion des Messgeräts ist zu niedrig!\r\nBitte die Firmware aktualisieren!";
        QTest::newRow("single model, photometer") << QStringList{"--profile", "photometer-ph"} << true << "Kein Nebo 650 erkannt!";
        QTest::newRow("unknown name") << QStringList{"--name", "Quantilux PH"} << false
                                      << "Kein Quantilux, Quantilux Turb oder Nebo 210 erkannt!";
    }
    void failedSearchesShowTheirMessage()
    {
        KELVRA_REQUIRE_METERSIM();
        QFETCH(QStringList, args);
        QFETCH(bool, onlyNebo650);
        QFETCH(QString, message);
        MeterSim sim(args);
        QVERIFY(sim.Ok());
        test::TestEnvironment t(Settings(sim.Device(), onlyNebo650));
        Login("Meier", true);
        auto main = Main(t.env);
        // Each failed search must end in exactly one error box titled 1033, with the panels
        // offline.
        QCOMPARE(t.reporter.boxes.size(), size_t(1));
        QCOMPARE(t.reporter.boxes[0].kind, MsgKind::Error);
        QCOMPARE(t.reporter.boxes[0].titleId, 1033);
        QCOMPARE(QString::fromStdString(t.reporter.boxes[0].text), message);
        QCOMPARE(Panels(*main), QStringList({"offline", "", "", "", "Meier"}));
    }

    void cancellingTheWaitWindowDuringTheScanEndsTheSearch()
    {
        KELVRA_REQUIRE_METERSIM();
        // At 1200 baud the meter is found in the fifth pass only: the user cancels in the first.
        MeterSim sim({"--profile", "nebo210", "--baud", "1200"});
        QVERIFY(sim.Ok());
        test::TestEnvironment t(Settings(sim.Device()));
        // Logged in offline, so no search runs at start; the search is started from the menu
        // below.
        Login("Meier", false);
        auto main = Main(t.env);
        // Fires from inside the modal loop of the search triggered below; the wait window must be
        // up, and its Abbrechen is clicked.
        QTimer::singleShot(400, [&] {
            auto* wait = main->findChild<frmWait*>();
            QVERIFY(wait && wait->isVisible());
            QTest::mouseClick(wait->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
        });
        // Returns only once the search has ended, so the checks below see its result.
        test::MenuItem(*main, "mnuDeviceSearch")->trigger();
        // A second scan would have found the meter in its fifth pass.
        QCOMPARE(QString::fromStdString(t.reporter.boxes.back().text), QString("Kein Quantilux, Quantilux Turb oder Nebo 210 erkannt!"));
        QVERIFY(!main->GetServices().device.Online());
        QCOMPARE(test::Label(*main, "sbPanel1")->text(), QString("offline"));
    }

    // A user presses Return twice after the login: the wait window of the search has the focus
    // by then, and its Abbrechen must not take the Return.
    void returnPressedTwiceAfterTheLoginDoesNotStopTheSearch()
    {
        KELVRA_REQUIRE_METERSIM();
        // At 1200 baud the meter is found in the fifth pass only: time for the keys.
        MeterSim sim({"--profile", "nebo210", "--baud", "1200"});
        QVERIFY(sim.Ok());
        test::TestEnvironment t(Settings(sim.Device()));
        t.reporter.answers = {MsgAnswer::Ok};
        int pressed = 0;
        QTimer poll;
        // Polls every 50 ms; the pressed guard makes the keys go out once, on the first visible
        // wait window.
        connect(&poll, &QTimer::timeout, [&] {
            auto* wait = qobject_cast<frmWait*>(QApplication::activeModalWidget());
            if (!wait || !wait->isVisible() || pressed) return;
            auto* cancel = wait->findChild<QPushButton*>("cmdCancel");
            cancel->setFocus();  // where a window manager puts it
            // pressed counts each key sent, so it ends at 2.
            for (int i = 0; i < 2; ++i, ++pressed) QTest::keyClick(cancel, Qt::Key_Return);
            poll.stop();
        });
        poll.start(50);
        Login("Meier", true);
        auto main = Main(t.env);
        QVERIFY(main);
        QCOMPARE(pressed, 2);
        // Online after both Returns shows that the Return did not reach Abbrechen.
        QVERIFY(main->GetServices().device.Online());
        QCOMPARE(main->GetServices().device.DeviceName(), std::string("Nebo 210 IR"));
    }

    void theNextStartFindsTheMeterWhereItWasWithOneProbe()
    {
        KELVRA_REQUIRE_METERSIM();
        QTemporaryDir dir;
        const QString log = dir.filePath("meter.log");
        MeterSim sim({"--profile", "photometer-ph", "--baud", "9600", "--log", log});
        QVERIFY(sim.Ok());
        test::TestEnvironment t(Settings(sim.Device()));
        t.reporter.answers = {MsgAnswer::Ok};
        Login("Meier", true);
        QVERIFY(Main(t.env));  // the full search: 4800 and 19200 in vain, then 9600
        // Re-reads the whole log on each call; empty lines are dropped.
        const auto heard = [&] {
            QFile f(log);
            f.open(QIODevice::ReadOnly);
            return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        };
        QTRY_VERIFY(heard().contains("U.592"));  // the identification's last command (firmware 2.x)
        // QTRY_VERIFY above waited for the log to be written; first counts the commands of the
        // first start, so only the second start's commands are compared.
        const int first = heard().size();

        // A second login with the same settings; the log below must show one probe only.
        t.reporter.answers = {MsgAnswer::Ok};
        Login("Meier", true);
        auto main = Main(t.env);
        QVERIFY(main->GetServices().device.Online());
        // One probe, then the identification.
        QTRY_COMPARE(heard().mid(first), QStringList({"U.400", "U.400", "U.597", "U.595", "U.596", "U.592"}));

        // The meter now speaks 19200 baud on another device: the full search still finds it.
        MeterSim moved({"--profile", "photometer-ph", "--baud", "19200"});
        // A second simulator at 19200 baud on a new device; the rewritten settings point port 1
        // there.
        QVERIFY(moved.Ok());
        t.WriteSettings(Settings(moved.Device()));
        t.reporter.answers = {MsgAnswer::Ok};
        test::MenuItem(*main, "mnuDeviceSearch")->trigger();
        QVERIFY(main->GetServices().device.Online());
        // The rate in use after the search is the one the moved meter speaks.
        QCOMPARE(main->GetServices().communication.Baudrate(), std::string("19200"));
    }

    void cancellingTheWaitWindowEndsTheSearch()
    {
        KELVRA_REQUIRE_METERSIM();
        // The meter takes five seconds over its name; the user closes the wait window.
        MeterSim sim({"--profile", "photometer-ph", "--fault", "U.595=delay:5000"});
        QVERIFY(sim.Ok());
        test::TestEnvironment t(Settings(sim.Device()));
        Login("Meier", false);
        auto main = Main(t.env);
        frmDocument* before = main->ActiveDocument();
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            // Once the scan has found the meter, the identification runs: cancel it.
            if (main->GetServices().communication.COMPort() != 1 || !main->GetServices().link.IsActive()) return;
            if (auto* wait = main->findChild<frmWait*>(); wait && wait->isVisible()) {
                QTest::mouseClick(wait->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
                poll.stop();
            }
        });
        // Polls every 100 ms and stops after the first click.
        poll.start(100);
        test::MenuItem(*main, "mnuDeviceSearch")->trigger();
        // Had the cancel not ended the wait, the meter's late answer would have been taken.
        QVERIFY(!main->GetServices().device.Online());
        // The cancel ends in the same single "not found" box as a failed search.
        QCOMPARE(t.reporter.boxes.size(), size_t(1));
        QCOMPARE(QString::fromStdString(t.reporter.boxes[0].text), QString("Kein Quantilux, Quantilux Turb oder Nebo 210 erkannt!"));
        QCOMPARE(Panels(*main), QStringList({"offline", "", "", "", "Meier"}));
        QVERIFY(main->ActiveDocument() != before);  // a fresh document replaced the old one
        // The replacement document is the only one open.
        QCOMPARE(main->NumDocs(), int16_t(1));
    }
};

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
