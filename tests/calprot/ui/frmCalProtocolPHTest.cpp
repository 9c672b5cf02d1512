// The pH protocol window against the virtual meter and real files, with a stand-in for the
// main window.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/WindowServices.h"
#include "ui/Dialogs.h"
#include "calprot/ui/ProtocolBench.h"
#include "calprot/ui/ProtocolDrive.h"
#include "calprot/ui/frmCalProtocolPH.h"
#include "platform/QtLocale.h"

using namespace kelvra;
using test::Bench;

namespace {

// The box text when no protocol can be read, from the meter or from a file of the other kind; one
// slot compares only its start, since more text may follow it there.
const QString kReadFailed = "Fehler beim Lesen des Kalibrierprotokolls!";

// Writes a number as the window shows it in the user's locale: where the decimal point is a comma,
// "99.6" becomes "99,6".
QString Decimal(const char* number) { return QString(number).replace('.', UserLocale().decimalPoint()); }

void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

}  // namespace

// Each slot builds its own Bench, so meter, environment, services and held protocol start fresh in
// every slot.
class frmCalProtocolPHTest : public QObject {
    Q_OBJECT

private slots:
    // The count is handed to the virtual meter as the text after --ph-points.
    void showsTheMetersProtocolReadOnLoad_data()
    {
        QTest::addColumn<QString>("points");
        QTest::newRow("three buffer points") << "3";
        QTest::newRow("two buffer points") << "2";
    }
    void showsTheMetersProtocolReadOnLoad()
    {
        // Every slot that starts Bench with meter arguments begins here; the slots working from
        // files alone do not.
        KELVRA_REQUIRE_METERSIM();
        QFETCH(QString, points);
        // Bench clears the boxes of the meter's recognition, so any box seen after the window is
        // built comes from the window.
        Bench b({"--profile", "photometer-ph", "--ph-points", points});
        QVERIFY(b.Ready());
        // The constructor reads the meter itself, so everything below checks the window without
        // showing it.
        frmCalProtocolPH w(*b.frame, ForProtocols(*b.s));
        QVERIFY2(b.Boxes().isEmpty(), qPrintable(b.Boxes().join('|')));
        // Read behind the wait window, with the hourglass meanwhile.
        QCOMPARE(b.frame->waitTexts, std::vector<std::string>({"Daten werden geladen..."}));
        // The hourglass is set before the reading and the default pointer after it, in exactly
        // this order.
        QCOMPARE(b.frame->pointers, std::vector<int16_t>({pointer::kHourglass, pointer::kDefault}));

        QCOMPARE(w.windowTitle(), QString("Kalibrierprotokoll - pH"));
        QCOMPARE(HelpContextOf(&w), 30010);
        QCOMPARE(test::Label(w, "lblMeter")->text(), QString("Messgerät:"));
        QCOMPARE(test::Label(w, "lblSensQual")->text(), QString("Sensor:"));
        QCOMPARE(test::Button(w, "cmdSaveAsFile")->text(), QString("Speichern in Datei"));
        QCOMPARE(test::Label(w, "lblMeterValue")->text(), QString("Quantilux pH"));
        QCOMPARE(test::Label(w, "lblSerNoValue")->text(), QString("QP2403151"));
        QCOMPARE(test::Label(w, "lblUserValue")->text(), QString("Meier"));
        // Date and time go through the locale's own formatting, so the test holds under any system
        // locale.
        QCOMPARE(test::Label(w, "lblCalDateValue")->text(), ShortDateText(QDate(2024, 3, 15)));
        QCOMPARE(test::Label(w, "lblCalTimeValue")->text(), LongTimeText(QTime(14, 5, 9)));
        QCOMPARE(test::Label(w, "lblCalIntervalValue")->text(), QString("7 Tag(e)"));
        QCOMPARE(test::Label(w, "lblCalModeValue")->text(), QString("Buffset NIST/DIN"));
        QCOMPARE(test::Label(w, "lblSlopeValue")->text(), QString("-58.6 mV/pH"));
        QCOMPARE(test::Label(w, "lblAsyValue")->text(), QString("-2 mV"));
        QCOMPARE(test::Label(w, "lblSensQualValue")->text(), QString("++"));
        const QStringList row1 = {"#1", "4.01", "175 mV", "24.8 °C"};
        const QStringList row2 = {"#2", "7.00", "1 mV", "24.9 °C"};
        // With two points the third row stays wholly blank, even its number "#3".
        const QStringList row3 = points == "3" ? QStringList{"#3", "10.01", "-174 mV", "25.0 °C"}
                                               : QStringList{"", "", "", ""};
        const QStringList rows[] = {row1, row2, row3};
        for (int k = 0; k < 3; ++k)
        {
            QStringList row;
            // Label names are the column prefix and the row number: row k=0 of "lblBufPH" is
            // "lblBufPH1".
            for (const char* column : {"lblBufNo", "lblBufPH", "lblBufVolt", "lblBufTemp"})
                row << test::Label(w, column + QString::number(k + 1))->text();
            QCOMPARE(row, rows[k]);
        }
        QVERIFY(test::Button(w, "cmdSaveAsFile")->isEnabled());
        QVERIFY(test::Button(w, "cmdPrint")->isEnabled());
        QVERIFY(test::Button(w, "cmdReadFile")->isEnabled());
        QVERIFY(test::Button(w, "cmdCancel")->isEnabled());
    }

    void slopeInPerCentAndTemperaturesInFahrenheitWhereTheMeterShowsThem()
    {
        KELVRA_REQUIRE_METERSIM();
        // The fault replaces the meter's reply to U.586; its temperatures 25.0 and 25.1 °C must
        // appear as 25.0×1.8+32 = 77.0 °F and 77.2 °F.
        Bench b({"--profile", "photometer-ph", "--fault",
                 "U.586=reply:\\r\\nP,2024,3,15,14,5,9,0,-58.9,3,4,7,1,1,2,4.01,172,25.0,7.00,-3,25.1\\r\\n!\\r\\n>"});
        QVERIFY(b.Ready());
        frmCalProtocolPH w(*b.frame, ForProtocols(*b.s));
        QVERIFY(b.Boxes().isEmpty());
        QCOMPARE(test::Label(w, "lblSlopeValue")->text(), Decimal("99.6") + " %");
        QCOMPARE(test::Label(w, "lblBufTemp1")->text(), Decimal("77.0") + " °F");
        QCOMPARE(test::Label(w, "lblBufTemp2")->text(), Decimal("77.2") + " °F");
        // The reply has two points, so the third temperature stays empty.
        QCOMPARE(test::Label(w, "lblBufTemp3")->text(), QString());
        QCOMPARE(test::Label(w, "lblCalModeValue")->text(), QString("Buffset TEC"));
        QCOMPARE(test::Label(w, "lblSensQualValue")->text(), QString("+++"));
    }

    void aMeterWithoutStoredCalibrationShowsNothingToSaveOrPrint()
    {
        KELVRA_REQUIRE_METERSIM();
        Bench b({"--profile", "photometer-ph", "--no-calibration"});
        QVERIFY(b.Ready());
        frmCalProtocolPH w(*b.frame, ForProtocols(*b.s));
        // Only one box: the failed reading, an error under title 1033.
        QCOMPARE(b.Boxes(), QStringList{kReadFailed});
        QCOMPARE(b.Reporter().boxes[0].titleId, 1033);
        QCOMPARE(b.Reporter().boxes[0].kind, MsgKind::Error);
        // Shown yields "name=text", so an entry ending in "=" is an empty label; every value and
        // buffer label must be blank.
        for (const QString& shown : test::Shown(&w)) QVERIFY2(shown.endsWith('='), qPrintable(shown));
        QVERIFY(!test::Button(w, "cmdSaveAsFile")->isEnabled());
        QVERIFY(!test::Button(w, "cmdPrint")->isEnabled());
        // Open stays enabled so a protocol can still be loaded from a file.
        QVERIFY(test::Button(w, "cmdReadFile")->isEnabled());
    }

    // Cancel in the wait window: the reading fails, and the protocol still held is what the
    // window shows, saves and prints.
    void cancelOfTheWaitWindowKeepsTheProtocolHeld()
    {
        KELVRA_REQUIRE_METERSIM();
        // The delayed reply keeps the wait window up long enough for the poll below to find it and
        // press Cancel.
        Bench b({"--profile", "photometer-ph", "--fault", "U.586=delay:4000"});
        QVERIFY(b.Ready());
        // This file's protocol is held before the window is built; it is what the window must fall
        // back to.
        QVERIFY(b.s->calProtocol.ReadFromFile(b.Write("held.csv", test::PHFile()).toStdString()));
        bool cancelled = false;
        // The constructor does not return before the reading ends, so the timer has to run already
        // and can fire only from an event loop spun inside it.
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            auto* wait = b.frame->window.findChild<frmWait*>();
            if (!wait || !wait->isVisible()) return;
            poll.stop();
            Click(wait->findChild<QPushButton*>("cmdCancel"));
            cancelled = true;
        });
        poll.start(50);
        frmCalProtocolPH w(*b.frame, ForProtocols(*b.s));
        QVERIFY(cancelled);
        QCOMPARE(b.Boxes().size(), 1);
        // Only the start is compared, since the box may carry more text after the fixed message.
        QVERIFY2(b.Boxes()[0].startsWith(kReadFailed), qPrintable(b.Boxes()[0]));
        QCOMPARE(test::Label(w, "lblSerNoValue")->text(), QString("FILE-PH"));
        QCOMPARE(test::Label(w, "lblCalDateValue")->text(), ShortDateText(QDate(2024, 3, 5)));
        QCOMPARE(test::Label(w, "lblBufPH2")->text(), QString("7.00"));
        QVERIFY(test::Button(w, "cmdSaveAsFile")->isEnabled());
        QVERIFY(test::Button(w, "cmdPrint")->isEnabled());
    }

    // Without a pH meter the window reads nothing; it shows the pH protocol held, or, when the
    // protocol held is of the other kind, nothing and offers nothing to save or print.
    void withoutAPHMeterTheHeldProtocolDecides()
    {
        // No meter arguments: nothing is read, so no wait window and no box come.
        Bench b;
        QVERIFY(b.s->calProtocol.ReadFromFile(b.Write("ph.csv", test::PHFile()).toStdString()));
        {
            frmCalProtocolPH w(*b.frame, ForProtocols(*b.s));
            QVERIFY(b.frame->waitTexts.empty());
            QVERIFY(b.Boxes().isEmpty());
            QCOMPARE(test::Label(w, "lblMeterValue")->text(), QString("Quantilux pH"));
            QCOMPARE(test::Label(w, "lblBufNo2")->text(), QString("#2"));
            QVERIFY(test::Button(w, "cmdSaveAsFile")->isEnabled());
        }
        // ReadFromFile takes a turbidity file too; only the pH window refuses it.
        QVERIFY(b.s->calProtocol.ReadFromFile(b.Write("t.csv", test::TurbidityFile()).toStdString()));
        frmCalProtocolPH w(*b.frame, ForProtocols(*b.s));
        QVERIFY(b.Boxes().isEmpty());
        for (const QString& shown : test::Shown(&w)) QVERIFY2(shown.endsWith('='), qPrintable(shown));
        QVERIFY(!test::Button(w, "cmdSaveAsFile")->isEnabled());
        QVERIFY(!test::Button(w, "cmdPrint")->isEnabled());
    }

    // Save proposes the protocol's name; Open takes a pH file, refuses a turbidity file (1221)
    // or a broken one (1180) leaving display, buttons and the protocol held as they were, and a
    // cancelled dialog does nothing.
    void saveAndOpen()
    {
        KELVRA_REQUIRE_METERSIM();
        Bench b({"--profile", "photometer-ph"});
        QVERIFY(b.Ready());
        frmCalProtocolPH w(*b.frame, ForProtocols(*b.s));
        w.show();
        // Snapshot of the meter's display; every failed or cancelled Open below must leave it as
        // it is.
        const QStringList fromMeter = test::Shown(&w);

        QStringList titles, proposals;
        const QString saved = b.t->Path("Protokoll.csv");
        // The answers are armed before the click, since the click runs the file dialog modally and
        // returns only after it closes.
        test::AnswerFileDialogs({saved}, &titles, &proposals);
        Click(test::Button(w, "cmdSaveAsFile"));
        QCOMPARE(titles, QStringList{"Speichern unter"});
        // Only the part before the first "." is compared, so the extension the dialog adds does
        // not matter; 20240315 is the meter's calibration date.
        QCOMPARE(proposals.value(0).section('.', 0, 0), QString("CalProt pH 20240315"));
        // Each piece split at "\n" keeps the "\r" of the file's CRLF line ends; lines[5] is the
        // file's sixth line, the three calibration points.
        const QList<QByteArray> lines = Bench::Read(saved).split('\n');
        QCOMPARE(lines.size(), 10);
        QCOMPARE(lines[1], QByteArray("Quantilux pH;QP2403151;Meier;True\r"));
        QCOMPARE(lines[5], QByteArray("3;4.01;175;24.8;7.00;1;24.9;10.01;-174;25.0\r"));

        const QString turbidity = b.Write("turb.csv", test::TurbidityFile());
        const QString broken = b.Write("broken.csv", "METER;SERNO;USER;PH\r\nnichts");
        struct Case {
            QString path;
            QString box;
        } cases[] = {{turbidity, kReadFailed}, {broken, "Fehler beim Lesen von Datei!"}, {"", ""}};
        for (const Case& c : cases) {
            // Boxes and titles are cleared each round so a case sees only its own.
            b.Reporter().boxes.clear();
            titles.clear();
            test::AnswerFileDialogs({c.path}, &titles);
            Click(test::Button(w, "cmdReadFile"));
            QCOMPARE(titles, QStringList{"Datei öffnen"});
            QCOMPARE(b.Boxes(), c.box.isEmpty() ? QStringList() : QStringList{c.box});
            QCOMPARE(test::Shown(&w), fromMeter);
            QVERIFY(test::Button(w, "cmdSaveAsFile")->isEnabled());
            QVERIFY(test::Button(w, "cmdPrint")->isEnabled());
            QVERIFY(b.s->calProtocol.IsProtocolPH());
            QCOMPARE(b.s->calProtocol.Protocol().strSerNo, std::string("QP2403151"));
        }

        // A valid pH file does replace the display; its two points leave row 3 empty.
        test::AnswerFileDialogs({b.Write("other.csv", test::PHFile())});
        Click(test::Button(w, "cmdReadFile"));
        QCOMPARE(test::Label(w, "lblSerNoValue")->text(), QString("FILE-PH"));
        QCOMPARE(test::Label(w, "lblUserValue")->text(), QString("Schulz"));
        QCOMPARE(test::Label(w, "lblBufNo3")->text(), QString());
        // Opening the file saved from the meter brings back exactly the meter's display, so saving
        // and reading give the same values.
        test::AnswerFileDialogs({saved});
        Click(test::Button(w, "cmdReadFile"));
        QCOMPARE(test::Shown(&w), fromMeter);
        QCOMPARE(b.Boxes(), QStringList());
    }

    // Texts from a file are shown as they are, never as markup.
    void textsFromAFileAreShownAsPlainText()
    {
        Bench b;
        // The user field holds HTML tags, which a label in automatic text format would render as
        // bold.
        QVERIFY(b.s->calProtocol.ReadFromFile(b.Write("ph.csv", test::PHFile("<b>Schulz</b>")).toStdString()));
        frmCalProtocolPH w(*b.frame, ForProtocols(*b.s));
        QCOMPARE(test::Label(w, "lblUserValue")->text(), QString("<b>Schulz</b>"));
        // Every label listed by Shown, matched by name and text, must be set to plain text.
        for (const QLabel* l : w.findChildren<QLabel*>())
            if (test::Shown(&w).contains(l->objectName() + "=" + l->text()))
                QVERIFY2(l->textFormat() == Qt::PlainText, qPrintable(l->objectName()));
    }

    void printAsksForThePrinterAndPrintsTheProtocol()
    {
        Bench b;
        QVERIFY(b.s->calProtocol.ReadFromFile(b.Write("ph.csv", test::PHFile()).toStdString()));
        frmCalProtocolPH w(*b.frame, ForProtocols(*b.s));
        const QString pdf = b.t->Path("printout.pdf");
        // The reporter's queued answer No refuses the printer question, so no PDF may appear.
        b.Reporter().answers = {MsgAnswer::No};
        Click(test::Button(w, "cmdPrint"));
        // The question names the printer, here the PDF path of the test environment, under title
        // 1054 with Yes and No.
        QCOMPARE(b.Boxes(), QStringList{"Ausdruck auf Drucker: " + pdf});
        QCOMPARE(b.Reporter().boxes[0].titleId, 1054);
        QCOMPARE(b.Reporter().boxes[0].buttons, MsgButtons::YesNo);
        QVERIFY(!QFileInfo::exists(pdf));

        b.Reporter().answers = {MsgAnswer::Yes};
        Click(test::Button(w, "cmdPrint"));
        // The second box is the question answered Yes; the PDF must now hold something.
        QCOMPARE(b.Boxes().size(), 2);
        QVERIFY(QFileInfo(pdf).size() > 0);
        const QString text = test::PdfText(pdf);
        // The skip comes after the size check, so the printout's existence is tested even without
        // pdftotext.
        if (text.isEmpty()) QSKIP("pdftotext (poppler-utils) is not installed");
        QVERIFY2(text.contains("Kalibrierprotokoll - pH"), qPrintable(text));
        QVERIFY2(text.contains("Seriennummer: FILE-PH"), qPrintable(text));
        QVERIFY2(text.contains("Steigung: -57.0 mV/pH"), qPrintable(text));
        // Every line of the protocol's printout except its fourth must be in the text, on a single
        // page reading "Seite 1 von 1".
        QCOMPARE(test::MissingPrintedLine(text, b.s->calProtocol), QString());
    }
};

QTEST_MAIN(frmCalProtocolPHTest)
#include "frmCalProtocolPHTest.moc"
