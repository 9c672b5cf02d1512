// Importing the meter's records into the document window, against the virtual meter.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "archive/Archive.h"
#include <QTimer>

#include "support/Child.h"
#include "ui/Dialogs.h"
#include "app/frmMain.h"
#include "e2e/MeterSim.h"
#include "measure/ui/MeasurementModel.h"
#include "measure/ui/frmDocument.h"
#include "support/Drive.h"
#include "support/TestEnvironment.h"

using namespace kelvra;
using kelvra::test::MeterSim;

namespace {

// The program, logged in and searched, with the meter bound as port 1.
struct Program {
    // `settings`: more of "Settings.ini", there from the start.
    explicit Program(const MeterSim& sim, const QString& settings = {})
        : t(QString("[Ports]\r\n1=%1\r\n").arg(sim.Device()) + settings), main(t.env)
    {
        t.reporter.answers = {MsgAnswer::Ok};
        main.GetServices().login.SetUserName("Meier");
        main.SearchAndReport(false);
        t.reporter.boxes.clear();
    }
    test::TestEnvironment t;
    frmMain main;
};

QStringList ReadLog(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace

class ImportTest : public QObject {
    Q_OBJECT

private slots:
    void aThousandRecordsAreImportedAndShown()
    {
        KELVRA_REQUIRE_METERSIM();
        MeterSim sim({"--profile", "photometer-ph", "--records", "1000"});
        QVERIFY(sim.Ok());
        Program p(sim);
        QVERIFY(p.main.GetServices().device.Online());
        frmDocument* doc = p.main.ActiveDocument();
        doc->MenuImport();
        // One box: what the archive made of the records.
        QCOMPARE(p.t.reporter.boxes.size(), size_t{1});
        QCOMPARE(p.t.reporter.boxes[0].kind, MsgKind::Information);
        QCOMPARE(p.t.reporter.boxes[0].text, std::string("1000 neue Datensätze archiviert, 0 bereits im Archiv."));
        QCOMPARE(doc->Model()->rowCount(), 1000);
        QCOMPARE(doc->Model()->columnCount(), 14);
        QCOMPARE(doc->Model()->Text(0, 0), QString("1"));
        QCOMPARE(doc->Model()->Text(999, 0), QString("1000"));
        QCOMPARE(test::Label(*doc, "lblMeterValue")->text(), QString("Quantilux pH"));
        QCOMPARE(test::Label(*doc, "lblSerNoValue")->text(), QString("QP2403151"));
        QCOMPARE(test::Label(*doc, "lblUserValue")->text(), QString("Meier"));
        QVERIFY(doc->Changed());
        QVERIFY(doc->MVals().rfind("\r\n", 0) == 0);
        QVERIFY(doc->MVals().size() > 1000 * 20);
        QCOMPARE(doc->MVals().substr(doc->MVals().size() - 6), std::string("\r\n!\r\n>"));

        // The same memory again: the records are in the archive once, the imports twice.
        p.t.reporter.boxes.clear();
        doc->MenuImport();
        QCOMPARE(p.t.reporter.boxes.size(), size_t{1});
        QCOMPARE(p.t.reporter.boxes[0].text, std::string("0 neue Datensätze archiviert, 1000 bereits im Archiv."));
        std::string error;
        archive::Archive* a = p.main.GetServices().OpenArchive(error);
        QVERIFY2(a, error.c_str());
        archive::Counts counts;
        QVERIFY(a->Count(counts, error));
        QCOMPARE(counts.records, int64_t{1000});
        QCOMPARE(counts.imports, int64_t{2});
        QVERIFY(QFile::exists(p.t.ArchivePath()));
    }

    // An archive that cannot be opened costs one warning; the records are in the document.
    void anArchiveThatCannotBeOpenedCostsOneWarning()
    {
        KELVRA_REQUIRE_METERSIM();
        MeterSim sim({"--profile", "nebo210", "--records", "20"});
        QVERIFY(sim.Ok());
        Program p(sim, "[Archive]\r\nPath=/proc/kelvra/Archiv.sqlite\r\n");
        frmDocument* doc = p.main.ActiveDocument();
        doc->MenuImport();
        QCOMPARE(doc->Model()->rowCount(), 20);
        QCOMPARE(p.t.reporter.boxes.size(), size_t{1});
        QCOMPARE(p.t.reporter.boxes[0].kind, MsgKind::Warning);
        QVERIFY2(p.t.reporter.boxes[0].text.find("nicht archiviert") != std::string::npos, p.t.reporter.boxes[0].text.c_str());
        QVERIFY(p.t.reporter.boxes[0].text.find("/proc/kelvra/Archiv.sqlite") != std::string::npos);
        // Switched off: nothing is archived and nothing said.
        p.t.reporter.boxes.clear();
        p.t.WriteSettings(QString("[Ports]\r\n1=%1\r\n[Archive]\r\nEnabled=False\r\n").arg(sim.Device()));
        doc->MenuImport();
        QVERIFY(p.t.reporter.boxes.empty());
        QCOMPARE(doc->Model()->rowCount(), 20);
    }

    void aMeterWithoutRecordsGivesOneEmptyRow()
    {
        KELVRA_REQUIRE_METERSIM();
        MeterSim sim({"--profile", "nebo650", "--records", "0"});
        QVERIFY(sim.Ok());
        Program p(sim);
        frmDocument* doc = p.main.ActiveDocument();
        doc->MenuImport();
        QVERIFY(p.t.reporter.boxes.empty());
        QCOMPARE(doc->Model()->columnCount(), 10);
        QCOMPARE(doc->Model()->rowCount(), 1);
        QCOMPARE(doc->Model()->Text(0, 0), QString());
        QCOMPARE(test::Label(*doc, "lblMeterValue")->text(), QString("Nebo 650 IR"));
    }

    // A refusal is no import without records: the failure, with the meter's refusal as reason.
    void aRefusedTransferIsAFailureThatSaysSo()
    {
        KELVRA_REQUIRE_METERSIM();
        MeterSim sim({"--profile", "nebo210", "--fault", "U.581=refuse"});
        QVERIFY(sim.Ok());
        Program p(sim);
        frmDocument* doc = p.main.ActiveDocument();
        doc->MenuImport();
        QCOMPARE(p.t.reporter.boxes.size(), size_t(1));
        QCOMPARE(p.t.reporter.boxes[0].text, std::string("Fehler beim Importieren!\r\nDas Messgerät hat die Übertragung abgelehnt."));
        QCOMPARE(doc->MVals(), std::string());
    }

    void cancelDuringTheTransfer()
    {
        KELVRA_REQUIRE_METERSIM();
        QTemporaryDir dir;
        const QString log = dir.filePath("meter.log");
        // At line speed 4800 baud the records take minutes: time to cancel.
        MeterSim sim({"--profile", "photometer-ph", "--records", "5000", "--pace", "--log", log});
        QVERIFY(sim.Ok());
        Program p(sim);
        frmDocument* doc = p.main.ActiveDocument();
        QString progress;
        bool modalDuringTransfer = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            auto* wait = p.main.findChild<frmWait*>();
            if (!wait || !wait->isVisible()) return;
            const QString shown = wait->findChild<QLabel*>("lblProgress")->text();
            if (shown.isEmpty()) return;
            progress = shown;  // records have started to arrive: cancel
            modalDuringTransfer = QApplication::activeModalWidget() == wait;
            QTest::mouseClick(wait->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
            poll.stop();
        });
        poll.start(200);
        doc->MenuImport();
        QVERIFY2(progress.endsWith(" Datensätze empfangen"), qPrintable(progress));
        const int arrived = progress.section(' ', 0, 0).toInt();
        QVERIFY2(arrived >= 1 && arrived < 5000, qPrintable(progress));
        QVERIFY2(modalDuringTransfer, "the main window takes no input while the transfer runs");
        // A stop is no fault: a warning says so and how many records had come (the count goes
        // on until the meter has stopped).
        QCOMPARE(p.t.reporter.boxes.size(), size_t(1));
        QCOMPARE(p.t.reporter.boxes[0].kind, MsgKind::Warning);
        const QStringList said = QString::fromStdString(p.t.reporter.boxes[0].text).split("\r\n");
        QCOMPARE(said.size(), 2);
        QCOMPARE(said[0], QString("Der Import wurde abgebrochen."));
        const QRegularExpression count("^Bis zum Abbruch empfangene Datensätze: (\\d+) \\(sie werden nicht übernommen\\)\\.$");
        const QRegularExpressionMatch m = count.match(said[1]);
        QVERIFY2(m.hasMatch(), qPrintable(said[1]));
        QVERIFY2(m.captured(1).toInt() >= arrived && m.captured(1).toInt() < 5000, qPrintable(said[1]));
        // A stopped import changes nothing: the empty document stays empty and unchanged.
        QVERIFY(doc->MVals().empty());
        QVERIFY(!doc->Changed());
        QTRY_VERIFY(ReadLog(log).contains("U.999"));
        QCOMPARE(ReadLog(log).last(), QString("U.999"));
    }

    // Cancel during a paced import, and at once Exit, Ctrl+N or a second import: the wait window
    // stays until the transfer has really ended, nothing is pulled from under it, no second
    // conversation starts, and what was asked for happens afterwards.
    void cancelThenAtOnceExitNewOrImportAgain()
    {
        KELVRA_REQUIRE_METERSIM();
        for (const QString action : {"exit", "new", "import"}) {
            QTemporaryDir dir;
            const QString log = dir.filePath("meter.log");
            MeterSim sim({"--profile", "photometer-ph", "--records", "3000", "--pace", "--log", log});
            QVERIFY(sim.Ok());
            auto p = std::make_unique<Program>(sim);
            frmMain& main = p->main;
            QPointer<frmDocument> doc = main.ActiveDocument();
            bool stayedAfterCancel = false;
            QString endingText;
            QTimer poll;
            connect(&poll, &QTimer::timeout, [&] {
                auto* wait = main.findChild<frmWait*>();
                if (!wait || !wait->isVisible()) return;
                if (wait->findChild<QLabel*>("lblProgress")->text().isEmpty()) return;
                poll.stop();
                QTest::mouseClick(wait->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
                stayedAfterCancel = wait->isVisible();
                endingText = wait->findChild<QLabel*>("lblText")->text();
                // What a user (or a shortcut that got through) would do next.
                if (action == "exit") test::MenuItem(main, "mnuFileExit")->trigger();
                if (action == "new") QTest::keyClick(&main, Qt::Key_N, Qt::ControlModifier);
                if (action == "new") test::MenuItem(main, "mnuFileNew")->trigger();
                if (action == "import") doc->MenuImport();
                QVERIFY(doc);
            });
            poll.start(100);
            doc->MenuImport();
            QVERIFY2(stayedAfterCancel, qPrintable(action));
            QCOMPARE(endingText, QString("Die Übertragung wird beendet..."));
            // The meter heard one import (its greeting and the transfer, not sent again after the
            // cancel), ended by U.999, and nothing after it.
            QTRY_COMPARE(ReadLog(log).last(), QString("U.999"));
            const QStringList heard = ReadLog(log);
            const QStringList import = heard.mid(heard.indexOf("U.581") - 1);
            QCOMPARE(import, QStringList({"U.400", "U.581", "U.999"}));
            if (action == "exit") {
                QTRY_VERIFY(!main.isVisible());
            } else if (action == "new") {
                QTRY_VERIFY(!doc);  // replaced by a new document once the transfer had ended
                QCOMPARE(main.NumDocs(), int16_t(1));
            } else {
                QVERIFY(QString::fromStdString(p->t.reporter.boxes.back().text).startsWith("Der Import wurde abgebrochen.\r\n"));
            }
            p.reset();  // the program ends cleanly
        }
    }

    void anImportIntoAnOpenedFileNeverOverwritesIt()
    {
        KELVRA_REQUIRE_METERSIM();
        MeterSim sim({"--profile", "nebo210", "--records", "25"});
        QVERIFY(sim.Ok());
        Program p(sim);
        const QString path = p.t.Path("alt.csv");
        const QByteArray archived = "METER;S/N;USER;DATE;TIME\r\nNebo 210 IR;alt;---;1/1/2024;0:0:0\r\n\r\n"
                                    "NO;DATE;TIME;ID;VALUE;UNIT;VALID\r\n1;x;y;1;0.1;NTU;OK";
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(archived);
        }
        frmDocument* doc = p.main.NewDocument(path.toStdString());
        doc->MenuImport();
        QVERIFY(doc->Changed());
        QVERIFY2(doc->FilePath().empty(), "the imported records are a new data set");
        QCOMPARE(doc->windowTitle(), QString("Datensätze"));

        // The close question; Yes asks where to save (cancelled here), so the window stays.
        p.t.reporter.boxes.clear();
        p.t.reporter.answers = {MsgAnswer::Yes};
        test::AnswerFileDialog("");
        QVERIFY(!p.main.CloseDocument(doc));
        QCOMPARE(p.t.reporter.boxes.size(), size_t(1));
        QCOMPARE(QString::fromStdString(p.t.reporter.boxes[0].text),
                 QString("Daten wurden geändert!\r\nMöchten Sie die Daten speichern?"));

        // Yes again, and a new name: the records go there, the archived file stays as it was.
        const QString fresh = p.t.Path("neu.csv");
        p.t.reporter.answers = {MsgAnswer::Yes};
        test::AnswerFileDialog(fresh);
        QVERIFY(p.main.CloseDocument(doc));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), archived);
        QFile g(fresh);
        QVERIFY(g.open(QIODevice::ReadOnly));
        const QByteArray saved = g.readAll();
        QVERIFY(saved.contains("Nebo 210 IR;N21-00417;Meier;"));
        QCOMPARE(saved.count("\r\n"), 4 + 24);  // the meter's 25 records, the last without a line end
    }

    void aCablePullDuringTheTransfer()
    {
        KELVRA_REQUIRE_METERSIM();
        MeterSim sim({"--profile", "photometer-ph", "--records", "200", "--fault", "U.581=hangup"});
        QVERIFY(sim.Ok());
        Program p(sim);
        frmDocument* doc = p.main.ActiveDocument();
        int ticks = 0;
        QTimer responsive;
        connect(&responsive, &QTimer::timeout, [&] { ++ticks; });
        responsive.start(0);  // ticks whenever the event loop runs, however quickly the line goes
        doc->MenuImport();
        QVERIFY(ticks > 0);  // the event loop ran meanwhile
        // One box says that the import failed and what happened (a wait for the time-out would
        // say nothing).
        QCOMPARE(p.t.reporter.boxes.size(), size_t(1));
        const QString text = QString::fromStdString(p.t.reporter.boxes[0].text);
        QVERIFY2(text.startsWith("Fehler beim Importieren!\r\n"), qPrintable(text));
        QVERIFY2(text.contains("COM 1") && text.contains("unterbrochen"), qPrintable(text));
        QVERIFY(doc->MVals().empty());
    }
};

QTEST_MAIN(ImportTest)
#include "ImportTest.moc"
