// The document window on its own, with a small stand-in for the main window: what it asks of
// the main window, and that a meter operation goes through the one way there is.
#include <QFile>
#include <QLabel>
#include <QTest>

#include "app/WindowServices.h"
#include "services/Services.h"
#include "ui/Dialogs.h"
#include "ui/MainFrame.h"
#include "ui/MeterOperation.h"
#include "measure/ui/MeasurementModel.h"
#include "measure/ui/frmDocument.h"
#include "support/StandInFrame.h"
#include "support/TestEnvironment.h"

using namespace kelvra;

namespace {

using FakeFrame = test::StandInFrame;

}  // namespace

class frmDocumentAloneTest : public QObject {
    Q_OBJECT

private slots:
    void opensAFileAndClosesWithoutAMainWindow()
    {
        test::TestEnvironment t;
        Services s(t.env);
        FakeFrame frame(s);
        QFile f(t.Path("n.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("METER;S/N;USER;DATE;TIME\r\nNebo 650 T;N6;Meier;3/7/2024;9:5:3\r\n\r\n"
                "NO;DATE;TIME;ID;VALUE;UNIT;VALID;FLAGS;CALDATE;CALTIME\r\n1;a;b;c;0.5;NTU;OK;x;y;z");
        f.close();
        auto* doc = new frmDocument(frame, ForDocument(s));
        QVERIFY(doc->FillFromFile(t.Path("n.csv").toStdString()));
        QCOMPARE(doc->Model()->columnCount(), 10);
        QCOMPARE(doc->Model()->Text(0, 9), QString("z"));
        QCOMPARE(doc->Data().strUser, std::string("Meier"));
        QVERIFY(doc->close());
        QCOMPARE(frame.refreshes, std::vector<bool>({false}));  // the closing window still counts
        delete doc;
        QVERIFY(t.reporter.boxes.empty());
    }

    void importRunsAsOneMeterOperation()
    {
        // No meter on port 1: the conversation fails, the user is told, the pointer comes back.
        test::TestEnvironment t("[General]\r\nOnlyNebo650=False\r\n[Ports]\r\n1=/dev/kelvra-no-such-port\r\n");
        Services s(t.env);
        FakeFrame frame(s);
        frmDocument doc(frame, ForDocument(s));
        doc.MenuImport();
        QCOMPARE(frame.waitTexts, std::vector<std::string>({"Daten werden geladen..."}));
        QCOMPARE(frame.pointers, std::vector<int16_t>({pointer::kHourglass, pointer::kDefault}));
        // One box says that the import failed and why, naming the port as the status bar does.
        QCOMPARE(t.reporter.boxes.size(), size_t(1));
        const QString text = QString::fromStdString(t.reporter.boxes[0].text);
        QVERIFY2(text.startsWith("Fehler beim Importieren!\r\nDie Schnittstelle COM 1 (/dev/kelvra-no-such-port) "), qPrintable(text));
        QVERIFY2(text.contains("nicht vorhanden"), qPrintable(text));
        QVERIFY(doc.MVals().empty());
        QVERIFY(!frame.MeterOperationRunning());
        QCOMPARE(frame.busyChanges, std::vector<bool>({true, false}));  // busy for the whole import
    }

    void noSecondImportWhileAnOperationRuns()
    {
        test::TestEnvironment t;
        Services s(t.env);
        FakeFrame frame(s);
        frmDocument doc(frame, ForDocument(s));
        bool inner = false;
        bool visible = false;
        Qt::WindowModality modality = Qt::NonModal;
        QVERIFY(frame.RunMeterOperation("erste", [&](frmWait& wait) {
            visible = wait.isVisible();
            modality = wait.windowModality();
            doc.MenuImport();  // as from a menu that was still reachable
            inner = frame.MeterOperationRunning();
            MeterResult done;
            done.ok = true;
            return done;
        }));
        QVERIFY(visible);
        QCOMPARE(modality, Qt::ApplicationModal);
        QVERIFY(inner);
        QCOMPARE(frame.waitTexts.size(), size_t(2));  // asked for, but not run
        QVERIFY(t.reporter.boxes.empty());
        QVERIFY(!doc.Changed());
    }
};

QTEST_MAIN(frmDocumentAloneTest)
#include "frmDocumentAloneTest.moc"
