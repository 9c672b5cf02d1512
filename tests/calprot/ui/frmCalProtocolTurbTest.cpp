// The turbidity protocol window and its LOT editing, against the virtual meter and real files,
// with a stand-in for the main window.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/WindowServices.h"
#include "ui/Dialogs.h"
#include "calprot/ui/ProtocolBench.h"
#include "calprot/ui/ProtocolDrive.h"
#include "calprot/ui/frmCalProtEdit.h"
#include "calprot/ui/frmCalProtocolTurb.h"
#include "platform/QtLocale.h"

using namespace kelvra;
using test::Bench;

namespace {

const QString kReadFailed = "Fehler beim Lesen des Kalibrierprotokolls!";
const QString kUnsaved = "Daten wurden geändert!\r\nMöchten Sie die Daten speichern?";

void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

QStringList Rows(const frmCalProtocolTurb& w)
{
    QStringList rows;
    for (int k = 0; k < 5; ++k)
        rows << test::Label(w, test::StdRow("lbl", k))->text() + "|" +
                    test::Label(w, test::StdRow("lbl", k, "Value"))->text() + "|" +
                    test::Label(w, test::StdRow("lbl", k, "Status"))->text();
    return rows;
}

QStringList Lot(const frmCalProtocolTurb& w)
{
    QStringList lot;
    for (const char* name : {"lblLOTTotalValue", "lblExpiryValue", "lblManufacturerValue"})
        lot << test::Label(w, name)->text();
    return lot;
}

// Edits the LOT data in the editor the window opens: `texts` go into the boxes in tab order
// (the set's LOT, expiry, maker, then the standards' boxes shown), then Übernehmen or Abbrechen.
void EditLot(frmCalProtocolTurb& w, const QStringList& texts, bool accept, int* rowsShown = nullptr)
{
    test::WhenActive<frmCalProtEdit>([=](frmCalProtEdit* editor) {
        QList<QLineEdit*> boxes;
        for (const char* name : {"txtLOTTotal", "txtExpiry", "txtManufacturer"})
            boxes << test::Field(*editor, name);
        int rows = 0;
        for (int k = 0; k < 5; ++k)
            if (QLineEdit* box = test::Field(*editor, test::StdRow("txt", k)); box->isVisible()) {
                boxes << box;
                ++rows;
            }
        if (rowsShown) *rowsShown = rows;
        for (int i = 0; i < texts.size() && i < boxes.size(); ++i) {
            boxes[i]->selectAll();
            QTest::keyClicks(boxes[i], texts[i]);
        }
        Click(accept ? test::Button(*editor, "cmdAccept") : test::Button(*editor, "cmdCancel"));
    });
    Click(test::Button(w, "cmdEditLOT"));
}

}  // namespace

class frmCalProtocolTurbTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheMetersProtocolReadOnLoad_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("standards");
        QTest::newRow("plain three-point calibration") << QStringList{"--profile", "nebo210"} << "U.585" << "3-P StdCAL"
                                                       << QStringList{"0.02", "10.0", "1000"};
        QTest::newRow("turbidimeter with three standards")
            << QStringList{"--profile", "nebo210", "--turb-standards", "3"} << "U.585" << "3-P StdCAL"
            << QStringList{"0.02", "10.0", "100"};
        QTest::newRow("Nebo 650, extended reading") << QStringList{"--profile", "nebo650"} << "U.587" << "5-P StdCAL"
                                                    << QStringList{"0.02", "10.0", "100", "1000", "4000"};
    }
    void showsTheMetersProtocolReadOnLoad()
    {
        KELVRA_REQUIRE_METERSIM();
        QFETCH(QStringList, args);
        QFETCH(QString, command);
        QFETCH(QString, type);
        QFETCH(QStringList, standards);
        QTemporaryDir dir;
        const QString log = dir.filePath("meter.log");
        Bench b(args, log);
        QVERIFY(b.Ready());
        frmCalProtocolTurb w(*b.frame, ForProtocols(*b.s));
        QVERIFY2(b.Boxes().isEmpty(), qPrintable(b.Boxes().join('|')));
        QCOMPARE(b.frame->waitTexts, std::vector<std::string>({"Daten werden geladen..."}));
        QTRY_VERIFY(Bench::Read(log).contains(command.toUtf8()));
        QVERIFY(!Bench::Read(log).contains(command == "U.585" ? "U.587" : "U.585"));

        QCOMPARE(w.windowTitle(), QString("Kalibrierprotokoll - Trübung"));
        QCOMPARE(HelpContextOf(&w), 30010);
        QCOMPARE(test::Label(w, "lblStdComment")->text(), QString("Kommentar (z.B. Einzelcharge)"));
        QCOMPARE(test::Button(w, "cmdEditLOT")->text(), QString("Charge bearb."));
        QCOMPARE(test::Label(w, "lblCalDateValue")->text(), ShortDateText(QDate(2024, 3, 14)));
        QCOMPARE(test::Label(w, "lblCalTimeValue")->text(), LongTimeText(QTime(8, 30, 0)));
        QCOMPARE(test::Label(w, "lblCalIntervalValue")->text(), QString("90 Tag(e)"));
        QCOMPARE(test::Label(w, "lblCalModeValue")->text(), type);
        QCOMPARE(test::Label(w, "lblUserValue")->text(), QString("Meier"));
        QStringList rows;
        for (int k = 0; k < 5; ++k) rows << (k < standards.size() ? standards[k] + " FNU/NTU||OK" : "||");
        QCOMPARE(Rows(w), rows);
        QCOMPARE(Lot(w), QStringList({"", "", ""}));
        for (QPushButton* button : test::Children<QPushButton>(w, {"cmdSaveAsFile", "cmdReadFile", "cmdEditLOT", "cmdPrint", "cmdCancel"}))
            QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
    }

    // Accepted LOT data change the window at once and go into line 8 of the saved file, from
    // which they are shown again; the editor shows the protocol's standards.
    void lotDataAreEditedSavedAndReadBack()
    {
        KELVRA_REQUIRE_METERSIM();
        Bench b({"--profile", "nebo210", "--turb-standards", "3"});
        QVERIFY(b.Ready());
        frmCalProtocolTurb w(*b.frame, ForProtocols(*b.s));
        w.show();
        int rows = 0;
        EditLot(w, {"SET;2403", "03/2026", "Hersteller AG", "L1", "L2", "L3"}, true, &rows);
        QCOMPARE(rows, 3);
        QCOMPARE(Lot(w), QStringList({"SET,2403", "03/2026", "Hersteller AG"}));
        QCOMPARE(Rows(w)[0], QString("0.02 FNU/NTU|L1|OK"));
        QCOMPARE(Rows(w)[2], QString("100 FNU/NTU|L3|OK"));

        QStringList proposals;
        const QString saved = b.t->Path("lot.csv");
        test::AnswerFileDialogs({saved}, nullptr, &proposals);
        Click(test::Button(w, "cmdSaveAsFile"));
        QCOMPARE(proposals.value(0).section('.', 0, 0), QString("CalProt Turb 3-P StdCAL 20240314"));
        const QList<QByteArray> lines = Bench::Read(saved).split('\n');
        QCOMPARE(lines.size(), 10);
        QCOMPARE(lines[7], QByteArray("SET,2403;03/2026;Hersteller AG;L1;L2;L3;;\r"));
        QCOMPARE(b.Boxes(), QStringList());  // saved: closing asks nothing

        Bench other;
        QVERIFY(other.s->calProtocol.ReadFromFile(saved.toStdString()));
        frmCalProtocolTurb reopened(*other.frame, ForProtocols(*other.s));
        QCOMPARE(Lot(reopened), Lot(w));
        QCOMPARE(Rows(reopened), Rows(w));
        QVERIFY(other.Boxes().isEmpty());
    }

    // LOT data entered after the reading complete the archived protocol, with an entry of their
    // own in the audit trail; the saved file brought into the archive later is the same
    // calibration, not a second one.
    void lotDataReachTheArchivedProtocol()
    {
        KELVRA_REQUIRE_METERSIM();
        Bench b({"--profile", "nebo210", "--turb-standards", "3"});
        QVERIFY(b.Ready());
        frmCalProtocolTurb w(*b.frame, ForProtocols(*b.s));
        w.show();
        std::string error;
        archive::Archive* a = b.s->OpenArchive(error);
        QVERIFY2(a, error.c_str());
        std::vector<archive::StoredProtocol> held;
        QVERIFY(a->Protocols(held, error));
        QCOMPARE(held.size(), size_t{1});
        QCOMPARE(held[0].lotTotal, std::string());
        EditLot(w, {"SET-2403", "03/2026", "Hersteller AG", "L1", "L2", "L3"}, true);
        QVERIFY2(b.Boxes().isEmpty(), qPrintable(b.Boxes().join('|')));
        held.clear();
        QVERIFY(a->Protocols(held, error));
        QCOMPARE(held.size(), size_t{1});
        QCOMPARE(held[0].lotTotal, std::string("SET-2403"));
        QCOMPARE(held[0].lotManufacturer, std::string("Hersteller AG"));
        std::vector<archive::AuditEntry> changes;
        QVERIFY(a->AuditTrail({"", "lot-changed", "", ""}, changes, error));
        QCOMPARE(changes.size(), size_t{1});
        QVERIFY2(changes[0].detail.find("SET-2403") != std::string::npos, changes[0].detail.c_str());

        const QString saved = b.t->Path("lot.csv");
        QVERIFY(b.s->calProtocol.SaveToFile(saved.toStdString()));
        Services::FilesOutcome outcome;
        QVERIFY(b.s->ArchiveFiles({saved.toStdString()}, outcome, error));
        QCOMPARE(outcome.newProtocols, size_t{0});
        QCOMPARE(outcome.knownProtocols, size_t{1});
        held.clear();
        QVERIFY(a->Protocols(held, error));
        QCOMPARE(held.size(), size_t{1});
        changes.clear();
        QVERIFY(a->AuditTrail({"", "lot-changed", "", ""}, changes, error));
        QCOMPARE(changes.size(), size_t{1});
    }

    void cancellingTheEditorChangesNothing()
    {
        Bench b;
        QVERIFY(b.s->calProtocol.ReadFromFile(b.Write("t.csv", test::TurbidityFile()).toStdString()));
        frmCalProtocolTurb w(*b.frame, ForProtocols(*b.s));
        w.show();
        const QStringList before = test::Shown(&w);
        QCOMPARE(Lot(w), QStringList({"SET-77", "12/2026", "Labor AG"}));
        // Typed entries are not thrown away unasked: "Nein" to taking them over discards them.
        b.Reporter().answers.push_back(MsgAnswer::No);
        EditLot(w, {"anders", "anders", "anders", "anders"}, false);
        QCOMPARE(b.Boxes().size(), 1);
        b.Reporter().boxes.clear();
        QCOMPARE(test::Shown(&w), before);
        QVERIFY(!b.s->calProtocol.LotChanged());
        Click(test::Button(w, "cmdCancel"));
        QVERIFY(!w.isVisible());
        QVERIFY(b.Boxes().isEmpty());
    }

    // The editor is fed from the protocol held: a LOT text of a file longer than the boxes take
    // comes back whole when it was not edited.
    void theEditorKeepsWhatTheProtocolHolds()
    {
        Bench b;
        const QByteArray longLot = "LOT-2024-0315-ABCDE";
        QVERIFY(b.s->calProtocol.ReadFromFile(
            b.Write("t.csv", test::TurbidityFile(longLot + ";12/2026;Labor AG;A1;B2;C3;;")).toStdString()));
        frmCalProtocolTurb w(*b.frame, ForProtocols(*b.s));
        w.show();
        EditLot(w, {}, true);
        QCOMPARE(test::Label(w, "lblLOTTotalValue")->text(), QString(longLot));
        QCOMPARE(b.s->calProtocol.Protocol().lot.strLOTTotal, longLot.toStdString());
        QVERIFY(!b.s->calProtocol.LotChanged());
    }

    // LOT data not yet saved are not lost without a question: before Open, and on closing,
    // where Yes with a cancelled save keeps the window open.
    void unsavedLotDataAskBeforeOpenAndClose()
    {
        Bench b;
        const QString file = b.Write("t.csv", test::TurbidityFile());
        QVERIFY(b.s->calProtocol.ReadFromFile(file.toStdString()));
        frmCalProtocolTurb w(*b.frame, ForProtocols(*b.s));
        w.show();
        EditLot(w, {"NEU-1"}, true);
        QVERIFY(b.s->calProtocol.LotChanged());

        // No: the dialog comes; cancelled, the data stay shown and unsaved.
        b.Reporter().answers = {MsgAnswer::No};
        test::AnswerFileDialogs({""});
        Click(test::Button(w, "cmdReadFile"));
        QCOMPARE(b.Boxes(), QStringList{kUnsaved});
        QCOMPARE(b.Reporter().boxes[0].kind, MsgKind::Question);
        QCOMPARE(test::Label(w, "lblLOTTotalValue")->text(), QString("NEU-1"));

        // Yes, and the save dialog cancelled: nothing opened, nothing lost.
        b.Reporter().answers = {MsgAnswer::Yes};
        QStringList titles;
        test::AnswerFileDialogs({""}, &titles);
        Click(test::Button(w, "cmdReadFile"));
        QCOMPARE(titles, QStringList{"Speichern unter"});
        QCOMPARE(test::Label(w, "lblLOTTotalValue")->text(), QString("NEU-1"));

        // Yes, saved, then the file opened: the saved file has the data.
        const QString saved = b.t->Path("saved.csv");
        b.Reporter().answers = {MsgAnswer::Yes};
        titles.clear();
        test::AnswerFileDialogs({saved, file}, &titles);
        Click(test::Button(w, "cmdReadFile"));
        QCOMPARE(titles, QStringList({"Speichern unter", "Datei öffnen"}));
        QVERIFY(Bench::Read(saved).contains("\r\nNEU-1;12/2026;"));
        QCOMPARE(test::Label(w, "lblLOTTotalValue")->text(), QString("SET-77"));
        QVERIFY(!b.s->calProtocol.LotChanged());

        // Closing asks Ja / Nein / Abbrechen: Abbrechen (Escape) goes back to the window with
        // everything kept, Yes with the save dialog cancelled keeps the window, No closes it.
        EditLot(w, {"NEU-2"}, true);
        b.Reporter().boxes.clear();
        b.Reporter().answers = {MsgAnswer::Cancel};
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(w.isVisible());
        QVERIFY(b.Reporter().boxes[0].buttons == MsgButtons::YesNoCancelDefaultYes);
        QCOMPARE(test::Label(w, "lblLOTTotalValue")->text(), QString("NEU-2"));
        QVERIFY(b.s->calProtocol.LotChanged());
        b.Reporter().answers = {MsgAnswer::Yes};
        test::AnswerFileDialogs({""});
        Click(test::Button(w, "cmdCancel"));
        QVERIFY(w.isVisible());
        b.Reporter().answers = {MsgAnswer::No};
        w.close();
        QVERIFY(!w.isVisible());
        QCOMPARE(b.Boxes(), QStringList({kUnsaved, kUnsaved, kUnsaved}));
    }

    // The meter is read again when the window opens: unsaved LOT data held from earlier ask
    // first; Yes with a cancelled save keeps them (the meter is not read), No lets the reading
    // replace them.
    void unsavedLotDataAskBeforeTheMeterIsRead()
    {
        KELVRA_REQUIRE_METERSIM();
        Bench b({"--profile", "nebo650"});
        QVERIFY(b.Ready());
        QVERIFY(b.s->calProtocol.ReadFromFile(b.Write("t.csv", test::TurbidityFile()).toStdString()));
        QVERIFY(b.s->calProtocol.SetChargeID({"UNGESPEICHERT", "", "", {}}));
        b.Reporter().answers = {MsgAnswer::Yes};
        test::AnswerFileDialogs({""});
        {
            frmCalProtocolTurb w(*b.frame, ForProtocols(*b.s));
            QCOMPARE(b.Boxes(), QStringList{kUnsaved});
            QVERIFY(b.frame->waitTexts.empty());
            QCOMPARE(test::Label(w, "lblLOTTotalValue")->text(), QString("UNGESPEICHERT"));
            QCOMPARE(test::Label(w, "lblSerNoValue")->text(), QString("FILE-T"));
        }
        b.Reporter().boxes.clear();
        b.Reporter().answers = {MsgAnswer::No};
        frmCalProtocolTurb w(*b.frame, ForProtocols(*b.s));
        QCOMPARE(b.Boxes(), QStringList{kUnsaved});
        QCOMPARE(b.frame->waitTexts.size(), size_t(1));
        QCOMPARE(test::Label(w, "lblSerNoValue")->text(), QString("N65-01138"));
        QCOMPARE(test::Label(w, "lblLOTTotalValue")->text(), QString());
    }

    // A pH file is refused (1221) and leaves display and buttons as they were; without any
    // protocol nothing can be edited, saved or printed.
    void aPHFileIsNotTakenAndWithoutAProtocolNothingIsOffered()
    {
        Bench b;
        frmCalProtocolTurb empty(*b.frame, ForProtocols(*b.s));
        for (QPushButton* button : test::Children<QPushButton>(empty, {"cmdSaveAsFile", "cmdEditLOT", "cmdPrint"}))
            QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
        QVERIFY(test::Button(empty, "cmdReadFile")->isEnabled());

        QVERIFY(b.s->calProtocol.ReadFromFile(b.Write("t.csv", test::TurbidityFile()).toStdString()));
        frmCalProtocolTurb w(*b.frame, ForProtocols(*b.s));
        w.show();
        const QStringList before = test::Shown(&w);
        test::AnswerFileDialogs({b.Write("ph.csv", test::PHFile())});
        Click(test::Button(w, "cmdReadFile"));
        QCOMPARE(b.Boxes(), QStringList{kReadFailed});
        QCOMPARE(test::Shown(&w), before);
        QVERIFY(test::Button(w, "cmdEditLOT")->isEnabled());
        QVERIFY(!b.s->calProtocol.IsProtocolPH());
    }

    void printShowsTheLotData()
    {
        Bench b;
        QVERIFY(b.s->calProtocol.ReadFromFile(b.Write("t.csv", test::TurbidityFile()).toStdString()));
        frmCalProtocolTurb w(*b.frame, ForProtocols(*b.s));
        b.Reporter().answers = {MsgAnswer::Yes};
        Click(test::Button(w, "cmdPrint"));
        const QString text = test::PdfText(b.t->Path("printout.pdf"));
        if (text.isEmpty()) QSKIP("pdftotext (poppler-utils) is not installed");
        QVERIFY2(text.contains("Kalibrierprotokoll - Trübung"), qPrintable(text));
        QVERIFY2(text.contains("Set-Charge: SET-77"), qPrintable(text));
        QVERIFY2(text.contains("10.0 FNU/NTU: B2 OK"), qPrintable(text));
        QCOMPARE(test::MissingPrintedLine(text, b.s->calProtocol), QString());
    }
};

QTEST_MAIN(frmCalProtocolTurbTest)
#include "frmCalProtocolTurbTest.moc"
