/*
 * Drives the document window frmDocument through a test environment and the test's frame: opening
 * data files, saving, importing from a meter, exporting to .xlsx, CSV and .xls, printing and
 * layout. Each test builds its own TestEnvironment, Services and frame. It then inspects the
 * window through its model, named child widgets, written files and the boxes the environment's
 * reporter records. Dialog answers are set before each menu call with AnswerFileDialog,
 * AnswerSaveDialog and reporter.answers, so the call runs to its end unattended. Import tests use
 * either a port that cannot be opened or the MeterSim device.
 */
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QPushButton>
#include <memory>

#include "app/WindowServices.h"
#include "measure/ui/MeasurementModel.h"
#include "measure/ui/frmDocument.h"
#include "services/Services.h"
#include "support/Child.h"
#include "support/Drive.h"
#include "support/StandInFrame.h"
#include "support/TestEnvironment.h"
#include "e2e/MeterSim.h"
#include "ui/Dialogs.h"
#include "link/CDevice.h"

using namespace kelvra;
using kelvra::test::MeterSim;

namespace {

const QByteArray kNebo210File =
    "METER;S/N;USER;DATE;TIME\r\nNebo 210 IR;N21-7;Meier;3/7/2024;9:5:3\r\n\r\n"
    "NO;DATE;TIME;ID;VALUE;UNIT;VALID;FLAGS;CALDATE;CALTIME\r\n"
    "1;07.03.24;09:01;Probe 1;0.52;NTU;OK;x;y;z\r\n2;07.03.24;09:02;;1.30;NTU\r\n3;07.03.24;09:03;B;2.2;FNU;OK";

// Writes the bytes to a file in the environment's folder and returns its path; f is closed when it
// goes out of scope, before the caller reads the file.
QString WriteFile(const test::TestEnvironment& t, const QString& name, const QByteArray& bytes)
{
    QFile f(t.Path(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return t.Path(name);
}

// Collects the texts of one model row across all columns, so whole rows can be compared at once.
QStringList Row(const frmDocument& doc, int row)
{
    QStringList cells;
    for (int c = 0; c < doc.Model()->columnCount(); ++c) cells << doc.Model()->Text(row, c);
    return cells;
}

// A document window on a stand-in for the main window, read from `path` unless it is empty, as
// the main window opens one.
std::unique_ptr<frmDocument> Open(test::StandInFrame& frame, Services& s, const QString& path = {})
{
    // FillFromFile's result is not passed on; tests that need it call FillFromFile themselves.
    auto doc = std::make_unique<frmDocument>(frame, ForDocument(s));
    if (!path.isEmpty()) doc->FillFromFile(path.toStdString());
    return doc;
}

}  // namespace

class frmDocumentTest : public QObject {
    Q_OBJECT

private slots:
    void aNewDocumentIsEmpty()
    {
        test::TestEnvironment t;
        Services s(t.env);
        test::StandInFrame frame(s);
        auto doc = Open(frame, s);
        QCOMPARE(test::Child<QGroupBox>(*doc, "fraHeader")->title(), QString("Import"));
        QCOMPARE(doc->findChild<QLabel*>("lblSerNo")->text(), QString("Seriennummer:"));
        // An empty document still shows a grid of 9 columns and 19 empty rows.
        QCOMPARE(doc->Model()->columnCount(), 9);
        QCOMPARE(doc->Model()->rowCount(), 19);
        QCOMPARE(test::Label(*doc, "lblMeterValue")->text(), QString());
        QCOMPARE(doc->PCDate(), (DateTime{2000, 1, 1, 0, 0, 0}));
        QVERIFY(!doc->Changed());
        QVERIFY(doc->FilePath().empty());
    }

    void openShowsTheRecordsByTheMetersColumnSet()
    {
        test::TestEnvironment t;
        Services s(t.env);
        test::StandInFrame frame(s);
        const QString path = WriteFile(t, "nebo.csv", kNebo210File);
        auto doc = Open(frame, s, path);
        // Record 2 is cut short (6 of 7 fields): shown as the file holds it, and said by its line.
        QCOMPARE(t.reporter.boxes.size(), size_t(1));
        QVERIFY(t.reporter.boxes[0].kind == MsgKind::Warning);
        QVERIFY2(QString::fromStdString(t.reporter.boxes[0].text).contains("Zeile 6"), t.reporter.boxes[0].text.c_str());
        QVERIFY(!QString::fromStdString(t.reporter.boxes[0].text).contains("Zeile 7"));
        QCOMPARE(doc->windowTitle(), QString("nebo.csv"));
        QCOMPARE(test::Label(*doc, "lblMeterValue")->text(), QString("Nebo 210 IR"));
        QCOMPARE(test::Label(*doc, "lblSerNoValue")->text(), QString("N21-7"));
        QCOMPARE(test::Label(*doc, "lblUserValue")->text(), QString("Meier"));
        QVERIFY(!test::Label(*doc, "lblPCDateValue")->text().isEmpty());
        // The file has the 10-field header; the meter's name decides: 7 columns.
        QCOMPARE(doc->Model()->columnCount(), 7);
        QCOMPARE(doc->Model()->rowCount(), 3);
        QCOMPARE(doc->Model()->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Wert"));
        QCOMPARE(doc->Model()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QString("ID"));
        QCOMPARE(Row(*doc, 0), QStringList({"1", "07.03.24", "09:01", "Probe 1", "0.52", "NTU", "OK"}));
        // The short record is padded with an empty seventh cell in the grid.
        QCOMPARE(Row(*doc, 1), QStringList({"2", "07.03.24", "09:02", "", "1.30", "NTU", ""}));
        // The designed widths in twips, wider only where a caption needs it.
        QVERIFY(test::Child<QTableView>(*doc, "hfgMVals")->columnWidth(5) >= qRound(1000 * doc->logicalDpiX() / 1440.0));
        QVERIFY(!doc->Changed());
    }

    // Each row pairs a file content with the message the reporter must record last: a file with no
    // data header, and a file of zero bytes.
    void openFailuresLeaveAnEmptyDocument_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a data file") << QByteArray("Hallo;Welt\r\n") << "Ungültiges CSV-Format!";
        QTest::newRow("empty file") << QByteArray() << "Fehler beim Lesen von Datei!";
    }
    void openFailuresLeaveAnEmptyDocument()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        test::TestEnvironment t;
        Services s(t.env);
        test::StandInFrame frame(s);
        auto doc = Open(frame, s, WriteFile(t, "x.csv", bytes));
        QCOMPARE(QString::fromStdString(t.reporter.boxes.back().text), message);
        QCOMPARE(t.reporter.boxes.back().titleId, 1033);
        // The window keeps the title Datensätze instead of the file's name, shows no meter and has
        // no file path.
        QCOMPARE(doc->windowTitle(), QString("Datensätze"));
        QCOMPARE(test::Label(*doc, "lblMeterValue")->text(), QString());
        QCOMPARE(doc->Model()->Text(0, 0), QString());
        QVERIFY(doc->FilePath().empty());
    }

    void saveAndSaveAs()
    {
        test::TestEnvironment t;
        Services s(t.env);
        test::StandInFrame frame(s);
        auto empty = Open(frame, s);
        // Saving a document with no records is refused with a box and no dialog.
        empty->MenuFileSave();
        QCOMPARE(QString::fromStdString(t.reporter.boxes.back().text), QString("Keine Datensätze importiert!"));
        QCOMPARE(t.reporter.boxes.back().titleId, 1054);

        const QString path = WriteFile(t, "nebo.csv", kNebo210File);
        auto doc = Open(frame, s, path);
        // Save under another name: the dialog proposes the meter's name.
        QString title, proposal;
        const QString copy = t.Path("Kopie.csv");
        // The dialog's answer is set before the menu call, and title and proposal receive what the
        // dialog was given.
        test::AnswerFileDialog(copy, &title, &proposal);
        doc->MenuFileSaveAs();
        QCOMPARE(title, QString("Speichern unter"));
        QCOMPARE(proposal, QString("Nebo 210 IR.csv"));
        QCOMPARE(doc->windowTitle(), QString("Kopie.csv"));
        // FilePath holds native separators, so the test's path is converted before comparing.
        QCOMPARE(QString::fromStdString(doc->FilePath()), QDir::toNativeSeparators(copy));
        QFile written(copy);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        // The copy ends without a line break, as the source file does, and keeps the header line
        // byte for byte.
        QVERIFY(bytes.endsWith("3;07.03.24;09:03;B;2.2;FNU;OK"));
        QVERIFY(bytes.contains("Nebo 210 IR;N21-7;Meier;3/7/2024;9:5:3\r\n"));

        // Save with a known, writable path: no dialog, the file is replaced.
        {
            // Overwriting the copy by hand means the next Save must rewrite the same bytes,
            // without a dialog, because the path is known and the file exists.
            QFile f(copy);
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            f.write("overwritten by hand");
        }
        doc->MenuFileSave();
        {
            QFile f(copy);
            f.open(QIODevice::ReadOnly);
            QCOMPARE(f.readAll(), bytes);
        }
        // The file was deleted meanwhile: the dialog asks again.
        QFile::remove(copy);
        test::AnswerFileDialog(t.Path("Neu.csv"), &title);
        doc->MenuFileSave();
        QVERIFY(QFileInfo::exists(t.Path("Neu.csv")));
        QCOMPARE(doc->windowTitle(), QString("Neu.csv"));

        // A cancelled dialog writes nothing.
        QFile::remove(path);
        test::AnswerFileDialog(QString());
        doc->MenuFileSaveAs();
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(doc->windowTitle(), QString("Neu.csv"));
    }

    // An import that fails leaves the document as it was: the data set, its file, its title,
    // the header, the grid and the changed flag.
    void aFailedImportKeepsTheOpenedFile()
    {
        // The meter is a device that cannot be opened: every import fails.
        test::TestEnvironment t("[Ports]\r\n1=/nonexistent/kelvra-port\r\n");
        Services s(t.env);
        test::StandInFrame frame(s);
        const QString path = WriteFile(t, "nebo.csv", kNebo210File);
        auto doc = Open(frame, s, path);
        // The records text is taken before the import so that it can be compared after the import
        // fails.
        const std::string records = doc->MVals();
        t.reporter.boxes.clear();
        doc->MenuImport();
        QCOMPARE(t.reporter.boxes.size(), size_t(1));
        QVERIFY(QString::fromStdString(t.reporter.boxes.back().text).startsWith("Fehler beim Importieren!\r\n"));
        QCOMPARE(doc->MVals(), records);
        QCOMPARE(QString::fromStdString(doc->FilePath()), path);
        QCOMPARE(doc->windowTitle(), QString("nebo.csv"));
        QVERIFY(!doc->Changed());
        QCOMPARE(test::Label(*doc, "lblMeterValue")->text(), QString("Nebo 210 IR"));
        QCOMPARE(Row(*doc, 0), QStringList({"1", "07.03.24", "09:01", "Probe 1", "0.52", "NTU", "OK"}));

        // Nothing changed: it closes without a question, and the file is untouched.
        t.reporter.boxes.clear();
        // close returns true: with nothing changed there is no save question, and the data file
        // keeps its original bytes.
        QVERIFY(doc->close());
        QVERIFY(t.reporter.boxes.empty());
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        QCOMPARE(f.readAll(), kNebo210File);
    }

    // Imported records not yet saved survive an import the user stops; closing then asks
    // Ja / Nein / Abbrechen, and Abbrechen (Escape) keeps the window with its records.
    void aStoppedImportKeepsUnsavedRecords()
    {
        KELVRA_REQUIRE_METERSIM();
        // The first transfer goes through; the second is late, time for the user to stop it.
        MeterSim sim({"--profile", "nebo210", "--fault", "U.581=after:1", "--fault", "U.581=delay:4000"});
        QVERIFY(sim.Ok());
        test::TestEnvironment t(QString("[General]\r\nOnlyNebo650=False\r\n[Ports]\r\n1=%1\r\n").arg(sim.Device()));
        Services s(t.env);
        std::string name, serial;
        // The meter must be recognised on the simulated port before the window imports; code 0 is
        // the result the test requires.
        QVERIFY(s.device.Recognise(name, serial, MeterSearch::AnyKnownMeter).code == 0);
        test::StandInFrame frame(s);
        auto doc = Open(frame, s);
        doc->MenuImport();
        for (const auto& box : t.reporter.boxes) QVERIFY(box.kind == MsgKind::Information);  // the archive's word
        t.reporter.boxes.clear();
        QVERIFY(doc->Changed());
        // The first import's records, row count and first row are kept to prove that the stopped
        // import leaves them as they were.
        const std::string records = doc->MVals();
        QVERIFY(!records.empty());
        const QStringList firstRow = Row(*doc, 0);
        const int rows = doc->Model()->rowCount();

        QTimer stop;
        // Every 300 ms the timer looks for a wait window under the frame's window and clicks its
        // cmdCancel button once it is visible and enabled. MenuImport runs while the timer fires,
        // and the timer is stopped after it returns.
        QObject::connect(&stop, &QTimer::timeout, [&] {
            if (auto* wait = frame.window.findChild<frmWait*>())
                if (auto* cancel = wait->findChild<QPushButton*>("cmdCancel"); cancel && cancel->isVisible() && cancel->isEnabled())
                    QTest::mouseClick(cancel, Qt::LeftButton);
        });
        stop.start(300);
        doc->MenuImport();
        stop.stop();
        // One box says that the import was stopped; records, changed flag, rows and meter label
        // remain as the first import left them.
        QCOMPARE(t.reporter.boxes.size(), size_t(1));
        QVERIFY(QString::fromStdString(t.reporter.boxes[0].text).startsWith("Der Import wurde abgebrochen."));
        QCOMPARE(doc->MVals(), records);
        QVERIFY(doc->Changed());
        QCOMPARE(doc->Model()->rowCount(), rows);
        QCOMPARE(Row(*doc, 0), firstRow);
        QCOMPARE(test::Label(*doc, "lblMeterValue")->text(), QString("Nebo 210 IR"));

        // Closing asks as the protocol windows do; Abbrechen keeps everything.
        t.reporter.boxes.clear();
        // The Cancel answer makes close return false; the question uses YesNoCancelDefaultYes and
        // the data and changed flag remain.
        t.reporter.answers = {MsgAnswer::Cancel};
        QVERIFY(!doc->close());
        QCOMPARE(t.reporter.boxes.size(), size_t(1));
        QCOMPARE(QString::fromStdString(t.reporter.boxes[0].text), QString("Daten wurden geändert!\r\nMöchten Sie die Daten speichern?"));
        QVERIFY(t.reporter.boxes[0].buttons == MsgButtons::YesNoCancelDefaultYes);
        QCOMPARE(doc->MVals(), records);
        QVERIFY(doc->Changed());
        // Nein lets the records go.
        t.reporter.answers = {MsgAnswer::No};
        QVERIFY(doc->close());
        QCOMPARE(t.reporter.boxes.size(), size_t(2));
    }

    void exportFromTheWindowEqualsTheCommandLine()
    {
        test::TestEnvironment t;
        Services s(t.env);
        test::StandInFrame frame(s);
        // Exporting a document with no records is refused with the same text as saving.
        Open(frame, s)->MenuExport();
        QCOMPARE(QString::fromStdString(t.reporter.boxes.back().text), QString("Keine Datensätze importiert!"));

        // A Quantilux pH file with fourteen captions and 1000 generated records; record 61, for
        // example, gets minute 1, 961 in the fifth field and value 0.61.
        QByteArray file = "METER;S/N;USER;DATE;TIME\r\nQuantilux pH;QP1;Meier;3/7/2024;9:5:3\r\n\r\n"
                          "NO;DATE;TIME;ID;PROG;CIT;AR/BV;DIL;VALUE1;UNIT1;VALID1;VALUE2;UNIT2;VALID2";
        for (int i = 1; i <= 1000; ++i)
            file += QString("\r\n%1;07.03.24;09:%2;P%3;%4;Fe;AR;;0.%5;mg/l;OK;;;").arg(i).arg(i % 60).arg(i).arg(900 + i % 100).arg(i).toLatin1();
        const QString csv = WriteFile(t, "viele.csv", file);
        auto doc = Open(frame, s, csv);
        t.reporter.boxes.clear();
        QString title, proposal;
        // The .xls filter is chosen, yet the proposal is the meter's name with .xlsx, the
        // extension of the first filter.
        test::AnswerSaveDialog(t.Path("fenster.xls"), "Microsoft Office Excel-Arbeitsmappe (*.xls)", nullptr, &proposal, &title);
        doc->MenuExport();
        QVERIFY(t.reporter.boxes.empty());
        QCOMPARE(title, QString("Speichern unter"));
        QCOMPARE(proposal, QString("Quantilux pH.xlsx"));
        QVERIFY(!doc->Changed());  // exporting changes neither the flag nor the path
        QCOMPARE(QString::fromStdString(doc->FilePath()), csv);

        QProcess cli;
        // kelvra-cli gets the same source and an .xls target; the window's file and the command
        // line's file must be equal byte for byte.
        cli.start(KELVRA_BIN_DIR "/kelvra-cli", {"export", csv, t.Path("cli.xls")});
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        QFile a(t.Path("fenster.xls")), b(t.Path("cli.xls"));
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        const QByteArray window = a.readAll();
        // A floor on the size: 1000 records of 14 fields at 10 bytes each make 140000 bytes.
        QVERIFY(window.size() > 1000 * 14 * 10);
        QCOMPARE(window, b.readAll());
    }

    // .xlsx comes first, then the two CSV styles (the user's first), then .xls; the chosen filter
    // decides the format and adds its extension to a name typed without it; each export is audited.
    void exportOffersXlsxFirstAndTheFilterDecides()
    {
        test::TestEnvironment t;
        Services s(t.env);
        test::StandInFrame frame(s);
        std::vector<std::pair<AuditAction, std::string>> audited;
        // The audit hook records each action and object and ignores the third argument.
        DocumentServices services = ForDocument(s);
        services.audit = [&audited](AuditAction action, const std::string& object, const std::string&) {
            audited.emplace_back(action, object);
        };
        frmDocument doc(frame, services);
        doc.FillFromFile(WriteFile(t, "nebo.csv", kNebo210File).toStdString());
        t.reporter.boxes.clear();

        const QString xlsx = "Excel-Arbeitsmappe (*.xlsx)", xls = "Microsoft Office Excel-Arbeitsmappe (*.xls)";
        const QString semicolon = "CSV, Semikolon und Dezimalkomma (*.csv)", comma = "CSV, Komma und Dezimalpunkt (*.csv)";
        // The environment's decimal separator decides which CSV style comes second: with a comma,
        // the semicolon style comes before the comma style.
        const bool german = s.env.dateTimes->DecimalSeparator() == ',';
        QStringList filters;
        QString proposal;
        // With no filter named in the answer, the name "bericht" is written as bericht.xlsx, and
        // no file of the bare name appears.
        test::AnswerSaveDialog(t.Path("bericht"), "", &filters, &proposal);
        doc.MenuExport();
        QCOMPARE(filters, QStringList({xlsx, german ? semicolon : comma, german ? comma : semicolon, xls}));
        QCOMPARE(proposal, QString("Nebo 210 IR.xlsx"));
        QFile book(t.Path("bericht.xlsx"));
        QVERIFY(book.open(QIODevice::ReadOnly));
        QVERIFY(book.read(4) == QByteArray("PK\x03\x04"));  // a zip container: the workbook
        QVERIFY(!QFileInfo::exists(t.Path("bericht")));

        // "bericht" with the semicolon filter becomes bericht.csv, "komma.csv" already ends in
        // .csv and is kept, and "alt" with the .xls filter becomes alt.xls.
        test::AnswerSaveDialog(t.Path("bericht"), semicolon);
        doc.MenuExport();
        test::AnswerSaveDialog(t.Path("komma.csv"), comma);
        doc.MenuExport();
        test::AnswerSaveDialog(t.Path("alt"), xls);
        doc.MenuExport();
        QVERIFY(t.reporter.boxes.empty());
        QFile a(t.Path("bericht.csv")), b(t.Path("komma.csv"));
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        const QByteArray semicolonText = a.readAll(), commaText = b.readAll();
        QVERIFY(semicolonText.startsWith("\xEF\xBB\xBF" "Messger\xC3\xA4t: Nebo 210 IR\r\n"));
        // Only the semicolon file shows the decimal comma in 0,52; the comma file keeps 1.30 and
        // writes record 2 with an empty last field.
        QVERIFY(semicolonText.contains("\r\n1;07.03.24;09:01;Probe 1;0,52;NTU;OK\r\n"));
        QVERIFY(commaText.contains("\r\n2,07.03.24,09:02,,1.30,NTU,\r\n"));
        QVERIFY(QFileInfo::exists(t.Path("alt.xls")));

        const std::vector<std::pair<AuditAction, std::string>> expected = {
            {AuditAction::Export, t.Path("bericht.xlsx").toStdString()},
            {AuditAction::Export, t.Path("bericht.csv").toStdString()},
            {AuditAction::Export, t.Path("komma.csv").toStdString()},
            {AuditAction::Export, t.Path("alt.xls").toStdString()}};
        // Each of the four exports is audited once, in the order they ran, with the full path
        // including any added extension.
        QVERIFY(audited == expected);
    }


    // A failed .xls export says so once, with the reason.
    void aFailedXlsExportIsOneBoxWithTheReason()
    {
        test::TestEnvironment t;
        Services s(t.env);
        test::StandInFrame frame(s);
        QByteArray file = kNebo210File;
        // 300 characters is more than the 255 the error message names for .xls texts.
        file.replace("Meier", QByteArray(300, 'M'));  // a user name longer than a cell holds
        auto doc = Open(frame, s, WriteFile(t, "nebo.csv", file));
        QCOMPARE(t.reporter.boxes.size(), size_t(1));  // the notice of record 2, cut short
        t.reporter.boxes.clear();
        const QString xls = "Microsoft Office Excel-Arbeitsmappe (*.xls)";
        test::AnswerSaveDialog(t.Path("lang.xls"), xls);
        doc->MenuExport();
        QCOMPARE(t.reporter.boxes.size(), size_t(1));
        QCOMPARE(QString::fromStdString(t.reporter.boxes[0].text),
                 QString("Fehler beim Exportieren!\r\nDie Angabe „Benutzer:“ im Kopf hat mehr als 255 Zeichen; "
                         "das Format .xls fasst so lange Texte nicht."));
        // The failed .xls export leaves no file at its target.
        QVERIFY(!QFileInfo::exists(t.Path("lang.xls")));

    }

    void printAsksForThePrinterAndPrintsTheList()
    {
        test::TestEnvironment t;
        Services s(t.env);
        test::StandInFrame frame(s);
        Open(frame, s)->MenuFilePrint();
        QCOMPARE(QString::fromStdString(t.reporter.boxes.back().text), QString("Keine Datensätze importiert!"));

        auto doc = Open(frame, s, WriteFile(t, "nebo.csv", kNebo210File));
        const QString pdf = t.Path("printout.pdf");
        t.reporter.boxes.clear();
        // The answer No declines the printer question, whose text ends with the path of
        // printout.pdf.
        t.reporter.answers = {MsgAnswer::No};
        doc->MenuFilePrint();
        QCOMPARE(t.reporter.boxes.size(), size_t(1));
        QCOMPARE(t.reporter.boxes[0].kind, MsgKind::Information);
        QCOMPARE(t.reporter.boxes[0].buttons, MsgButtons::YesNo);
        QCOMPARE(QString::fromStdString(t.reporter.boxes[0].text), "Ausdruck auf Drucker: " + pdf);
        QVERIFY(!QFileInfo::exists(pdf));  // No: nothing printed

        t.reporter.answers = {MsgAnswer::Yes};
        doc->MenuFilePrint();
        QCOMPARE(t.reporter.boxes.size(), size_t(2));
        QVERIFY(QFileInfo(pdf).size() > 0);
        QProcess text;
        text.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
        // The printed text is checked only when pdftotext runs and succeeds; otherwise only the
        // file size is checked.
        if (text.waitForFinished(30000) && text.exitCode() == 0) {
            const QString printed = QString::fromUtf8(text.readAllStandardOutput());
            QVERIFY(printed.contains("Messgerät: Nebo 210 IR"));
            // Printed records join their fields with "; " and end with a semicolon.
            QVERIFY(printed.contains("3; 07.03.24; 09:03; B; 2.2; FNU; OK;"));
        }
    }

    void everyColumnIsWideEnoughForItsWidestText()
    {
        test::TestEnvironment t;
        Services s(t.env);
        test::StandInFrame frame(s);
        QByteArray file = "METER;S/N;USER;DATE;TIME\r\nNebo 210 IR;N;M;3/7/2024;9:5:3\r\n\r\n"
                          "NO;DATE;TIME;ID;VALUE;UNIT;VALID;FLAGS;CALDATE;CALTIME";
        // Short texts in the first rows, the long ones far down.
        for (int i = 1; i <= 1500; ++i)
            file += QByteArray("\r\n") + QByteArray::number(i) + ";1.1.24;9:00;" +
                    (i == 1400 ? "Probe aus dem Zulauf Becken 3" : "P") + ";0.5;NTU;OK";
        auto doc = Open(frame, s, WriteFile(t, "lang.csv", file));
        auto* grid = test::Child<QTableView>(*doc, "hfgMVals");
        const QFontMetrics fm = grid->fontMetrics();
        // Column 0 must fit "1500", the longest record number.
        QVERIFY(grid->columnWidth(0) >= fm.horizontalAdvance("1500"));
        QVERIFY(grid->columnWidth(3) >= fm.horizontalAdvance("Probe aus dem Zulauf Becken 3"));
        QCOMPARE(doc->Model()->WidestText(3), QString("Probe aus dem Zulauf Becken 3"));
    }

    // A data set opened in a window that was scrolled far down and right is shown from its
    // first record and first column.
    void aNewDataSetIsShownFromItsFirstRecord()
    {
        test::TestEnvironment t;
        Services s(t.env);
        test::StandInFrame frame(s);
        QByteArray file = "METER;S/N;USER;DATE;TIME\r\nNebo 210 IR;N;M;3/7/2024;9:5:3\r\n\r\n"
                          "NO;DATE;TIME;ID;VALUE;UNIT;VALID";
        // With 300 records and a window of 4000 by 5000 twips, both scroll bars get room to move.
        for (int i = 1; i <= 300; ++i) file += "\r\n" + QByteArray::number(i) + ";1.1.24;9:00;P;0.5;NTU;OK";
        const std::string path = WriteFile(t, "viele.csv", file).toStdString();
        auto doc = Open(frame, s, QString::fromStdString(path));
        doc->show();
        const double dpi = doc->logicalDpiX();
        // At 96 DPI, 4000 twips are 267 pixels and 5000 twips are 333.
        doc->resize(qRound(4000 * dpi / 1440), qRound(5000 * dpi / 1440));
        QApplication::processEvents();
        QScrollBar* down = test::Child<QTableView>(*doc, "hfgMVals")->verticalScrollBar();
        QScrollBar* right = test::Child<QTableView>(*doc, "hfgMVals")->horizontalScrollBar();
        QVERIFY(down->maximum() > 0 && right->maximum() > 0);
        down->setValue(down->maximum());
        right->setValue(right->maximum());
        // Reading the same file again must reset both scroll bars to 0 and show row 0 and column 0
        // at the top left.
        QVERIFY(doc->FillFromFile(path));
        QApplication::processEvents();
        QCOMPARE(down->value(), 0);
        QCOMPARE(right->value(), 0);
        auto* grid = test::Child<QTableView>(*doc, "hfgMVals");
        QVERIFY(grid->rowAt(0) == 0 && grid->columnAt(0) == 0);
    }

    void resizingHidesAndShowsGridAndLogo()
    {
        test::TestEnvironment t;
        // The logo file is copied into the environment's program folder so that imgLogo can be
        // checked.
        QFile::copy(KELVRA_BIN_DIR "/Grafics/Logo_0.gif", t.ProgramFolder() + "/Grafics/Logo_0.gif");
        Services s(t.env);
        test::StandInFrame frame(s);
        auto doc = Open(frame, s);
        doc->show();
        const double dpi = doc->logicalDpiX();
        // Converts twips to pixels at the window's DPI; at 96 DPI, px(3250) is qRound(216.67) =
        // 217.
        auto px = [dpi](double twips) { return qRound(twips * dpi / 1440); };
        doc->resize(px(5000), px(4000));
        QVERIFY(test::Child<QTableView>(*doc, "hfgMVals")->isVisibleTo(doc.get()));
        QVERIFY(test::Label(*doc, "imgLogo")->isVisibleTo(doc.get()));
        // The logo's left edge sits 3250 twips from the window's right edge.
        QCOMPARE(test::Label(*doc, "imgLogo")->x(), doc->width() - px(3250));
        // At 3000 by 2000 twips both the grid and the logo are hidden; at 6000 by 5000 they
        // return.
        doc->resize(px(3000), px(2000));
        QVERIFY(!test::Child<QTableView>(*doc, "hfgMVals")->isVisibleTo(doc.get()));
        QVERIFY(!test::Label(*doc, "imgLogo")->isVisibleTo(doc.get()));
        doc->resize(px(6000), px(5000));
        QVERIFY(test::Child<QTableView>(*doc, "hfgMVals")->isVisibleTo(doc.get()));
        QVERIFY(test::Label(*doc, "imgLogo")->isVisibleTo(doc.get()));
        // The grid starts 100 twips from the left, and the header frame is 200 twips narrower than
        // the window.
        QCOMPARE(test::Child<QTableView>(*doc, "hfgMVals")->x(), px(100));
        QCOMPARE(test::Child<QGroupBox>(*doc, "fraHeader")->width(), px(6000 - 200));
    }
};

QTEST_MAIN(frmDocumentTest)
#include "frmDocumentTest.moc"
