// The protocol windows opened from the main window's menu, read from the virtual meter behind
// the wait window, saved, reopened and printed.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ui/Dialogs.h"
#include "app/frmMain.h"
#include "calprot/ui/ProtocolDrive.h"
#include "calprot/ui/frmCalProtEdit.h"
#include "calprot/ui/frmCalProtocolPH.h"
#include "calprot/ui/frmCalProtocolTurb.h"
#include "e2e/MeterSim.h"
#include "support/TestEnvironment.h"

using namespace kelvra;
using kelvra::test::MeterSim;

namespace {

// The program, logged in and searched, with the meter bound as port 1.
struct Program {
    // The settings text binds port 1 to the virtual meter's device before frmMain is built from
    // t.env. Members are initialised in declaration order, so t must stay declared above main, or
    // main would be handed an environment not yet built.
    explicit Program(const MeterSim& sim) : t(QString("[Ports]\r\n1=%1\r\n").arg(sim.Device())), main(t.env)
    {
        // The search asks before taking the meter it found; the queued Ok accepts it, so the
        // program is online when the protocol menus are used.
        t.reporter.answers = {MsgAnswer::Ok};
        main.GetServices().login.SetUserName("Meier");
        main.SearchAndReport(false);
        // The boxes the search raised are dropped so that Boxes() later holds only those shown by
        // the protocol window.
        t.reporter.boxes.clear();
    }
    // Gives the text of each recorded message box in the order raised, ready to compare with a
    // QStringList.
    QStringList Boxes() const
    {
        QStringList texts;
        for (const auto& box : t.reporter.boxes) texts << QString::fromStdString(box.text);
        return texts;
    }
    test::TestEnvironment t;
    frmMain main;
};

// Whether the wait window was seen, application-modal, with its text, while the meter was read.
struct WaitWatch {
    // The timer fires only while an event loop runs, so sampling happens inside the modal loops of
    // the wait and protocol windows. Each poll that finds the wait window visible overwrites text
    // and modal, so both keep the last visible state even after the window is gone.
    explicit WaitWatch(QWidget* owner)
    {
        QObject::connect(&poll, &QTimer::timeout, [this, owner] {
            auto* wait = owner->findChild<frmWait*>();
            if (!wait || !wait->isVisible()) return;
            text = wait->findChild<QLabel*>("lblText")->text();
            // True only when the wait window itself is the application's active modal widget, not
            // when some other modal window sits above it.
            modal = QApplication::activeModalWidget() == wait;
        });
        poll.start(10);
    }
    QTimer poll;
    QString text;
    bool modal = false;
};

void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

// Splits on '\n' alone, so the lines of a CRLF file keep their trailing '\r', and a file ending in
// a newline gives an empty last element.
QList<QByteArray> FileLines(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll().split('\n');
}

}  // namespace

class ProtocolWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void phProtocolReadSavedReopenedAndPrinted()
    {
        KELVRA_REQUIRE_METERSIM();
        // A little late, so that the wait window is surely seen.
        MeterSim sim({"--profile", "photometer-ph", "--ph-points", "2", "--fault", "U.586=delay:300"});
        // Ok is false when the simulator printed no device line within five seconds, so the test
        // stops here rather than failing later on an empty port.
        QVERIFY(sim.Ok());
        Program p(sim);
        QVERIFY(test::MenuItem(p.main, "mnuCalProtPH")->isEnabled());
        const QString saved = p.t.Path("ph-protokoll.csv");
        const QString pdf = p.t.Path("printout.pdf");
        // Created before the menu is triggered, so polling already runs when the wait window
        // appears.
        WaitWatch watch(&p.main);
        QStringList shown, reopened;
        bool closed = false;
        // The handler is registered before the trigger below, which returns only after the window
        // has closed; the checks inside run while the window is open, and closed carries their
        // outcome out.
        test::WhenActive<frmCalProtocolPH>([&](frmCalProtocolPH* w) {
            QCOMPARE(w->parentWidget(), &p.main);
            // With --ph-points 2 only two buffer points exist, so lblBufNo3 is expected to stay
            // empty.
            shown = test::LabelTexts(*w, {"lblMeterValue", "lblSerNoValue", "lblUserValue", "lblSlopeValue", "lblBufNo2",
                                          "lblBufTemp2", "lblBufNo3"});
            test::AnswerFileDialogs({saved});
            Click(test::Button(*w, "cmdSaveAsFile"));
            test::Label(*w, "lblMeterValue")->clear();  // what shows after Open comes from the file
            // The same path is answered again, so Open reads back exactly the file that Save just
            // wrote.
            test::AnswerFileDialogs({saved});
            Click(test::Button(*w, "cmdReadFile"));
            reopened = test::LabelTexts(*w, {"lblMeterValue", "lblSerNoValue", "lblUserValue", "lblSlopeValue", "lblBufNo2",
                                             "lblBufTemp2", "lblBufNo3"});
            // Printing asks one question whose text names the PDF printout; Yes lets it print, and
            // that question is the only box expected afterwards.
            p.t.reporter.answers = {MsgAnswer::Yes};
            Click(test::Button(*w, "cmdPrint"));
            Click(test::Button(*w, "cmdCancel"));
            closed = !w->isVisible();
        });
        test::MenuItem(p.main, "mnuCalProtPH")->trigger();
        QVERIFY(closed);
        QCOMPARE(watch.text, QString("Daten werden geladen..."));
        QVERIFY(watch.modal);
        QCOMPARE(shown, QStringList({"Quantilux pH", "QP2403151", "Meier", "-58.6 mV/pH", "#2", "24.9 °C", ""}));
        // Because lblMeterValue was cleared before Open, equality here shows the values were read
        // back from the saved file.
        QCOMPARE(reopened, shown);
        QCOMPARE(p.Boxes(), QStringList{"Ausdruck auf Drucker: " + pdf});

        const QList<QByteArray> lines = FileLines(saved);
        // Ten elements, counting what the split leaves after the last line break; lines[1] holds
        // the meter row and lines[5] the second buffer point.
        QCOMPARE(lines.size(), 10);
        QCOMPARE(lines[1], QByteArray("Quantilux pH;QP2403151;Meier;True\r"));
        QCOMPARE(lines[5], QByteArray("2;4.01;175;24.8;7.00;1;24.9;;;\r"));
        const QString text = test::PdfText(pdf);
        // PdfText gives an empty string when pdftotext is missing; the skip comes after the file
        // checks, which by then have already passed.
        if (text.isEmpty()) QSKIP("pdftotext (poppler-utils) is not installed");
        for (const char* line : {"Kalibrierprotokoll - pH", "Messgerät: Quantilux pH", "Seriennummer: QP2403151",
                                 "Steigung: -58.6 mV/pH", "Sensor: ++"})
            QVERIFY2(text.contains(QString::fromUtf8(line)), qPrintable(QString(line) + "\n" + text));
        // The buffer points whole, their columns apart.
        QVERIFY2(text.contains(QRegularExpression("#1\\s+4\\.01\\s+175 mV\\s+24\\.8 °C")), qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression("#2\\s+7\\.00\\s+1 mV\\s+24\\.9 °C")), qPrintable(text));
        // Only two points were simulated, so no third row may appear in the printout.
        QVERIFY(!text.contains("#3"));
    }

    void nebo650ProtocolWithLotDataSavedReopenedAndPrinted()
    {
        KELVRA_REQUIRE_METERSIM();
        QTemporaryDir dir;
        const QString log = dir.filePath("meter.log");
        // The log records each command the meter receives; the delay on U.587 keeps the wait
        // window up long enough for WaitWatch to see it.
        MeterSim sim({"--profile", "nebo650", "--log", log, "--fault", "U.587=delay:300"});
        QVERIFY(sim.Ok());
        Program p(sim);
        QVERIFY(test::MenuItem(p.main, "mnuCalProtTurb")->isEnabled());
        const QString saved = p.t.Path("turb-protokoll.csv");
        const QString pdf = p.t.Path("printout.pdf");
        WaitWatch watch(&p.main);
        QStringList standards, afterEdit, reopened;
        bool closed = false;
        test::WhenActive<frmCalProtocolTurb>([&](frmCalProtocolTurb* w) {
            // The value labels of the five standards, rows 0 to 4 as named by StdRow.
            for (int k = 0; k < 5; ++k) standards << test::Label(*w, test::StdRow("lbl", k))->text();
            // Registered before cmdEditLOT is clicked, because the click returns only after the
            // editor has been accepted.
            test::WhenActive<frmCalProtEdit>([](frmCalProtEdit* editor) {
                QTest::keyClicks(test::Field(*editor, "txtLOTTotal"), "SET-1");
                QTest::keyClicks(test::Field(*editor, "txtManufacturer"), "Hersteller AG");
                QTest::keyClicks(test::Field(*editor, "txtStdLow"), "L1");
                QTest::keyClicks(test::Field(*editor, "txtStd5"), "L5");
                Click(test::Button(*editor, "cmdAccept"));
            });
            Click(test::Button(*w, "cmdEditLOT"));
            // Read straight after the click, so the editor's entries must already be on the
            // protocol window.
            afterEdit = test::LabelTexts(*w, {"lblLOTTotalValue", "lblManufacturerValue", "lblStdLowValue", "lblStd5Value",
                                              "lblStd5Status"});
            test::AnswerFileDialogs({saved});
            Click(test::Button(*w, "cmdSaveAsFile"));
            test::AnswerFileDialogs({saved});
            Click(test::Button(*w, "cmdReadFile"));
            reopened = test::LabelTexts(*w, {"lblLOTTotalValue", "lblManufacturerValue", "lblStdLowValue", "lblStd5Value",
                                             "lblStd5Status"});
            p.t.reporter.answers = {MsgAnswer::Yes};
            Click(test::Button(*w, "cmdPrint"));
            Click(test::Button(*w, "cmdCancel"));
            closed = !w->isVisible();
        });
        test::MenuItem(p.main, "mnuCalProtTurb")->trigger();
        QVERIFY(closed);
        QCOMPARE(watch.text, QString("Daten werden geladen..."));
        QVERIFY(watch.modal);
        QVERIFY(QFile(log).open(QIODevice::ReadOnly));
        // QList::contains compares whole lines, so the log must hold U.587 as a line by itself.
        QVERIFY2(FileLines(log).contains("U.587"), "the Nebo 650 is asked for the extended protocol");
        QCOMPARE(standards, QStringList({"0.02 FNU/NTU", "10.0 FNU/NTU", "100 FNU/NTU", "1000 FNU/NTU", "4000 FNU/NTU"}));
        QCOMPARE(afterEdit, QStringList({"SET-1", "Hersteller AG", "L1", "L5", "OK"}));
        QCOMPARE(reopened, afterEdit);
        QCOMPARE(p.Boxes(), QStringList{"Ausdruck auf Drucker: " + pdf});  // saved: closing asks nothing

        const QList<QByteArray> lines = FileLines(saved);
        QCOMPARE(lines.size(), 10);
        // Both lines have ten fields split by semicolons; the last line carries no '\r', so the
        // file ends without a line break.
        QCOMPARE(lines[7], QByteArray("SET-1;;Hersteller AG;L1;;;;L5\r"));
        QCOMPARE(lines[9], QByteArray("5;0.02;10.0;100;1000;4000"));
        const QString text = test::PdfText(pdf);
        if (text.isEmpty()) QSKIP("pdftotext (poppler-utils) is not installed");
        for (const char* line : {"Kalibrierprotokoll - Trübung", "Messgerät: Nebo 650 IR", "Typ: 5-P StdCAL",
                                 "Set-Charge: SET-1", "Hersteller: Hersteller AG", "0.02 FNU/NTU: L1 OK",
                                 "4000 FNU/NTU: L5 OK"})
            QVERIFY2(text.contains(QString::fromUtf8(line)), qPrintable(QString(line) + "\n" + text));
    }
};

QTEST_MAIN(ProtocolWindowsTest)
#include "ProtocolWindowsTest.moc"
