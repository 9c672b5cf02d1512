// The program console driven as a user drives it, against the virtual meter where the meter
// matters and with no meter where it does not.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QPushButton>
#include <QTest>

#include "app/WindowServices.h"
#include "ui/Dialogs.h"
#include "e2e/MeterSim.h"
#include "programs/UserProgram.h"
#include "programs/ui/frmProgConsole.h"
#include "support/Child.h"
#include "programs/ui/ProgramConsoleBench.h"
#include "support/StandInFrame.h"
#include "support/TestEnvironment.h"

using namespace kelvra;
using kelvra::test::MeterSim;

namespace {

// Unlike test::SampleProgram, this one has 517 nm, user "Meier", a blank required, no calibration
// line and CALREQ 1, and it has no pairs.
UserProgram SampleProgram(const std::string& no)
{
    UserProgram p;
    const std::array<std::string, 12> head = {no, "Fe", "16", "517", "0.0", "2.0", "0.01", "0.5", "0.01", "Fe", "mg/l", "Meier"};
    for (size_t i = 0; i < head.size(); ++i) p[i] = head[i];
    p[prog::BLANKREQ] = "1";
    p[prog::CALPSB] = "0";
    p[prog::CALREQ] = "1";
    return p;
}

// The program logged in, on a stand-in for the main window, with the meter (when there is one)
// bound as port 1, and a working directory holding the given program files.
struct Program {
    // The console is not built here, so each test can set its hooks (confirm, askSaveName,
    // openEditor) before calling Open.
    explicit Program(const QString& device, const std::vector<UserProgram>& files = {})
        : t(test::ProgramSettings(device)), s(t.env), frame(s)
    {
        s.login.SetUserName("Meier");
        // The meter is recognised before the console opens, so it finds a known meter on port 1.
        if (!device.isEmpty()) test::FindMeter(s);
        QDir(t.Path("")).mkpath("progs");
        for (const UserProgram& p : files) {
            // Each program goes into "PROG <number>.csv", the name the console proposes.
            QFile f(t.Path("progs/PROG " + QString::fromStdString(p[prog::NO]) + ".csv"));
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray::fromStdString(ProgramFileText(p)));
        }
        // Set after the files are written, so the first listing already sees them.
        s.usrDefProg.SetWorkDir(t.Path("progs").toStdString());
        // Drops any box from setting up, so each test counts only the console's boxes.
        t.reporter.boxes.clear();
    }
    QStringList Texts(QListWidget* list) const
    {
        QStringList r;
        for (int i = 0; i < list->count(); ++i) r << list->item(i)->text();
        return r;
    }
    test::TestEnvironment t;
    Services s;
    test::StandInFrame frame;
};

// Collects from the simulator's log the commands that change the meter's store: new (U.500),
// overwrite (U.502) and every command starting U.52. A log that cannot be opened gives an empty
// list.
QStringList StoreCommands(const QString& log)
{
    QFile f(log);
    f.open(QIODevice::ReadOnly);
    QStringList r;
    // Split on LF only; trimmed() below removes the CR left at each line end.
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts))
        if (line.startsWith("U.500") || line.startsWith("U.502") || line.startsWith("U.52")) r << line.trimmed();
    return r;
}

}  // namespace

class frmProgConsoleTest : public QObject {
    Q_OBJECT

private slots:
    // The photometer-ph profile holds 901, 902 and 910. Opening selects the first meter program,
    // and its number cannot be edited.
    void opensWithTheMeterProgramsBesideTheFiles()
    {
        KELVRA_REQUIRE_METERSIM();
        MeterSim sim({"--profile", "photometer-ph"});
        QVERIFY(sim.Ok());
        Program p(sim.Device(), {SampleProgram("905")});
        frmProgConsole c(p.frame, ForPrograms(p.s));
        c.Open();
        // On failure, the message shows the text of the first box.
        QVERIFY2(p.t.reporter.boxes.empty(), p.t.reporter.boxes.empty() ? "" : p.t.reporter.boxes[0].text.c_str());
        QCOMPARE(p.Texts(test::Child<QListWidget>(c, "lstProgsMeter")), QStringList({"901", "902", "910"}));
        // A file entry shows the number, three spaces, then the file name in parentheses.
        QCOMPARE(p.Texts(test::Child<QListWidget>(c, "lstProgsPC")), QStringList({"905   (PROG 905.csv)"}));
        QCOMPARE(test::Child<QListWidget>(c, "lstProgsMeter")->currentRow(), 0);
        QCOMPARE(test::Field(c, "txtProgNum")->text(), QString("901"));
        QVERIFY(test::Field(c, "txtProgNum")->isReadOnly());
        QCOMPARE(c.windowTitle(), QString("Benutzerdefinierte Programme"));
        QCOMPARE(test::Button(c, "cmdCopyToMeter")->text(), QString("<--- Kopieren"));
        // A meter program selected: meter buttons on, the file-side one-program buttons off.
        for (QPushButton* b : test::Children<QPushButton>(c, {"cmdCopyToPC", "cmdDeleteMeter", "cmdNewProgram"}))
            QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
        // Copying to the meter and deleting a file need a selected file, so both stay off while a
        // meter program is selected.
        QVERIFY(!test::Button(c, "cmdCopyToMeter")->isEnabled() && !test::Button(c, "cmdDeletePC")->isEnabled());
        // Copying all files to the meter does not depend on a selection.
        QVERIFY(test::Button(c, "cmdCopyToMeterAll")->isEnabled());

        // Choosing the file shows it and leaves the meter list without a selection.
        test::Child<QListWidget>(c, "lstProgsPC")->setCurrentRow(0);
        // Selecting a file clears the meter selection; the fields below show the file's values
        // from SampleProgram.
        QCOMPARE(test::Child<QListWidget>(c, "lstProgsMeter")->currentRow(), -1);
        QCOMPARE(test::Field(c, "txtProgNum")->text(), QString("905"));
        QCOMPARE(test::Child<QComboBox>(c, "cboLambda")->currentText(), QString("517"));
        QCOMPARE(test::Field(c, "txtUserName")->text(), QString("Meier"));
        QVERIFY(test::Child<QCheckBox>(c, "chkBlankRequired")->isChecked());
        QVERIFY(!test::Child<QCheckBox>(c, "chkCalLinePossible")->isChecked());
        std::string no, file;
        bool meter = true;
        // With a file selected, GetSelProgram gives the file name, an empty number and meter =
        // false.
        QVERIFY(c.GetSelProgram(no, file, meter));
        QCOMPARE(file, std::string("PROG 905.csv"));
        QVERIFY(!meter && no.empty());
        QVERIFY(test::Button(c, "cmdCopyToMeter")->isEnabled() && !test::Button(c, "cmdCopyToPC")->isEnabled());
    }

    void copyingFilesToTheMeterAsksBeforeOverwriting()
    {
        KELVRA_REQUIRE_METERSIM();
        // The log is removed before and after the test, so commands from an earlier run are not
        // counted.
        const QString log = QDir::temp().filePath("kelvra-console-copy.log");
        QFile::remove(log);
        MeterSim sim({"--profile", "photometer-ph", "--log", log});
        QVERIFY(sim.Ok());
        Program p(sim.Device(), {SampleProgram("901"), SampleProgram("905")});
        frmProgConsole c(p.frame, ForPrograms(p.s));
        c.Open();
        // One file whose number the meter has, answered No: nothing is sent, the file stays chosen.
        test::Child<QListWidget>(c, "lstProgsPC")->setCurrentRow(0);
        // The number 901 is already on the meter, so copying it asks first; No sends nothing.
        p.t.reporter.answers = {MsgAnswer::No};
        QTest::mouseClick(test::Button(c, "cmdCopyToMeter"), Qt::LeftButton);
        QCOMPARE(p.t.reporter.boxes.size(), size_t(1));
        QCOMPARE(p.t.reporter.boxes[0].text,
                 std::string("Programm bereits vorhanden!\r\nVorhandenes Programm ändern?\r\n(Programm Nr.: 901)"));
        // A single file is asked with Yes/No, and No is the default.
        QVERIFY(p.t.reporter.boxes[0].buttons == MsgButtons::YesNoDefaultNo);
        QCOMPARE(test::Child<QListWidget>(c, "lstProgsPC")->currentRow(), 0);
        QVERIFY(StoreCommands(log).isEmpty());

        // All files: 901 answered No again, 905 is new and is stored without a question.
        p.t.reporter.boxes.clear();
        p.t.reporter.answers = {MsgAnswer::No};
        // For all files the question offers Cancel as well. Only one question comes, for 901,
        // because 905 is new.
        QTest::mouseClick(test::Button(c, "cmdCopyToMeterAll"), Qt::LeftButton);
        QCOMPARE(p.t.reporter.boxes.size(), size_t(1));
        QVERIFY(p.t.reporter.boxes[0].buttons == MsgButtons::YesNoCancel);
        const QStringList stored = StoreCommands(log);
        QCOMPARE(stored.size(), 1);
        // 905 is stored with U.500, the command for a new number.
        QVERIFY(stored[0].startsWith("U.500#14,905,"));
        // The meter list is read again and shows 905 in number order.
        QCOMPARE(p.Texts(test::Child<QListWidget>(c, "lstProgsMeter")), QStringList({"901", "902", "905", "910"}));

        // Yes overwrites.
        p.t.reporter.boxes.clear();
        test::Child<QListWidget>(c, "lstProgsPC")->setCurrentRow(0);
        QTest::mouseClick(test::Button(c, "cmdCopyToMeter"), Qt::LeftButton);
        // Overwriting sends U.502, not U.500, and ends with a success box.
        QVERIFY(StoreCommands(log).last().startsWith("U.502#14,901,"));
        QCOMPARE(p.t.reporter.boxes.back().text, std::string("Programm erfolgreich gespeichert!"));
        QFile::remove(log);
    }

    void aFileThatFailsTheChecksIsNotSent()
    {
        KELVRA_REQUIRE_METERSIM();
        const QString log = QDir::temp().filePath("kelvra-console-check.log");
        QFile::remove(log);
        MeterSim sim({"--profile", "photometer-ph", "--log", log});
        QVERIFY(sim.Ok());
        UserProgram shortNo = SampleProgram("95");
        UserProgram badRange = SampleProgram("906");
        // A decimal comma fails the plain-number rule, as "1,5" does in ProgramRulesTest.
        badRange[prog::MRE] = "1,5";
        UserProgram noForm = SampleProgram("907");
        noForm[prog::FORM] = "";
        Program p(sim.Device(), {shortNo, badRange, noForm});
        frmProgConsole c(p.frame, ForPrograms(p.s));
        c.Open();
        // All three files are listed, even "95", whose number is outside 900 to 999.
        QCOMPARE(p.Texts(test::Child<QListWidget>(c, "lstProgsPC")).size(), 3);
        for (int row = 0; row < 3; ++row) {
            p.t.reporter.boxes.clear();
            test::Child<QListWidget>(c, "lstProgsPC")->setCurrentRow(row);
            QVERIFY(p.t.reporter.boxes.empty());  // the entry knows its file, "95" included
            QTest::mouseClick(test::Button(c, "cmdCopyToMeter"), Qt::LeftButton);
            QCOMPARE(p.t.reporter.boxes.size(), size_t(1));
            QVERIFY(p.t.reporter.boxes[0].kind == MsgKind::Warning);
        }
        QVERIFY(StoreCommands(log).isEmpty());
        QCOMPARE(p.Texts(test::Child<QListWidget>(c, "lstProgsMeter")), QStringList({"901", "902", "910"}));
        QFile::remove(log);
    }

    void deletingOnTheMeterSelectsTheFirstProgram()
    {
        KELVRA_REQUIRE_METERSIM();
        MeterSim sim({"--profile", "photometer-ph"});
        QVERIFY(sim.Ok());
        Program p(sim.Device(), {SampleProgram("905")});
        frmProgConsole c(p.frame, ForPrograms(p.s));
        std::vector<std::string> questions;
        bool answer = false;
        // The confirm hook takes the place of the question box: it records the question and
        // returns `answer`.
        c.confirm = [&](const std::string& q) {
            questions.push_back(q);
            return answer;
        };
        c.Open();
        // Row 1 is 902.
        test::Child<QListWidget>(c, "lstProgsMeter")->setCurrentRow(1);
        QTest::mouseClick(test::Button(c, "cmdDeleteMeter"), Qt::LeftButton);  // declined
        QCOMPARE(questions, std::vector<std::string>({"Das gewählte Programm wirklich löschen?\r\n(Programm Nr.: 902)"}));
        QCOMPARE(p.Texts(test::Child<QListWidget>(c, "lstProgsMeter")), QStringList({"901", "902", "910"}));
        answer = true;
        QTest::mouseClick(test::Button(c, "cmdDeleteMeter"), Qt::LeftButton);
        // After the delete, the first remaining program is selected and shown.
        QCOMPARE(p.Texts(test::Child<QListWidget>(c, "lstProgsMeter")), QStringList({"901", "910"}));
        QCOMPARE(test::Child<QListWidget>(c, "lstProgsMeter")->currentRow(), 0);
        QCOMPARE(test::Field(c, "txtProgNum")->text(), QString("901"));
        // Confirmed through the hook, deleting all leaves the meter list empty.
        QTest::mouseClick(test::Button(c, "cmdDeleteAllMeter"), Qt::LeftButton);
        QVERIFY(p.Texts(test::Child<QListWidget>(c, "lstProgsMeter")).isEmpty());
        QCOMPARE(test::Child<QListWidget>(c, "lstProgsPC")->currentRow(), 0);  // the first file when no meter program is left
        // With nothing on the meter, the buttons that act on all meter programs are off.
        QVERIFY(!test::Button(c, "cmdDeleteAllMeter")->isEnabled() && !test::Button(c, "cmdCopyToPCAll")->isEnabled());
        // Every question went through confirm, so no box was shown.
        QVERIFY(p.t.reporter.boxes.empty());
    }

    void copyingToFilesAsksForEveryName()
    {
        KELVRA_REQUIRE_METERSIM();
        MeterSim sim({"--profile", "photometer-ph"});
        QVERIFY(sim.Ok());
        Program p(sim.Device());
        frmProgConsole c(p.frame, ForPrograms(p.s));
        QStringList proposals;
        QStringList names = {"first", ""};  // the second dialog is cancelled
        // Records each proposal. A non-empty entry in `names` saves to "progs/<last part of the
        // proposal>.csv", so "first" gives PROG 901.csv; an empty entry returns an empty string,
        // which cancels.
        c.askSaveName = [&](const QString& proposed) {
            proposals << proposed;
            return names.isEmpty() ? QString() : names.takeFirst().isEmpty() ? QString()
                                                                              : p.t.Path("progs/" + proposals.last().section('/', -1) + ".csv");
        };
        c.Open();
        QTest::mouseClick(test::Button(c, "cmdCopyToPCAll"), Qt::LeftButton);
        // The second proposal is cancelled, so 910 is never proposed.
        QCOMPARE(proposals, QStringList({p.t.Path("progs/PROG 901"), p.t.Path("progs/PROG 902")}));
        // The cancel is reported in a single box.
        QCOMPARE(p.t.reporter.boxes.size(), size_t(1));
        QCOMPARE(p.t.reporter.boxes[0].text,
                 std::string("Kopieren der Programme abgebrochen!\r\nDie Programme wurden nicht vollständig kopiert!"));
        // Only the file saved before the cancel exists.
        QCOMPARE(p.Texts(test::Child<QListWidget>(c, "lstProgsPC")), QStringList({"901   (PROG 901.csv)"}));
        // The meter program chosen before stays chosen.
        QCOMPARE(test::Child<QListWidget>(c, "lstProgsMeter")->currentRow(), 0);

        // One program: the file carries the user's name.
        names = {"x"};
        proposals.clear();
        // Row 2 is 910.
        test::Child<QListWidget>(c, "lstProgsMeter")->setCurrentRow(2);
        QTest::mouseClick(test::Button(c, "cmdCopyToPC"), Qt::LeftButton);
        QCOMPARE(p.Texts(test::Child<QListWidget>(c, "lstProgsPC")), QStringList({"901   (PROG 901.csv)", "910   (PROG 910.csv)"}));
        QCOMPARE(test::Child<QListWidget>(c, "lstProgsMeter")->currentRow(), 2);
        UserProgram read;
        QVERIFY(ForPrograms(p.s).usrDefProg.ReadFromFile(read, "PROG 910.csv"));
        // The file carries the logged-in user's name, "Meier", set on the login.
        QCOMPARE(read[prog::USER], std::string("Meier"));
        QCOMPARE(read[prog::NO], std::string("910"));
    }

    void withoutAMeterOnlyTheFilesCount()
    {
        Program p("", {SampleProgram("905"), SampleProgram("906")});
        frmProgConsole c(p.frame, ForPrograms(p.s));
        c.Open();
        QVERIFY2(p.t.reporter.boxes.empty(), p.t.reporter.boxes.empty() ? "" : p.t.reporter.boxes[0].text.c_str());
        // Without a meter, the meter side counts as read, with an empty list; compare the silent
        // meter below.
        QVERIFY(c.MeterRead());
        QCOMPARE(test::Child<QListWidget>(c, "lstProgsMeter")->count(), 0);
        QCOMPARE(test::Child<QListWidget>(c, "lstProgsPC")->currentRow(), 0);
        QCOMPARE(test::Field(c, "txtProgNum")->text(), QString("905"));
        // Every action that needs the meter is off; deleting a file stays on.
        QVERIFY(!test::Button(c, "cmdCopyToMeter")->isEnabled() && !test::Button(c, "cmdCopyToMeterAll")->isEnabled());
        QVERIFY(!test::Button(c, "cmdCopyToPCAll")->isEnabled() && !test::Button(c, "cmdDeleteMeter")->isEnabled());
        QVERIFY(test::Button(c, "cmdDeletePC")->isEnabled());

        // Deleting a file selects the first one left; the timer's refresh keeps a choice by name.
        test::Child<QListWidget>(c, "lstProgsPC")->setCurrentRow(1);
        // Row 1 is 906; after it is deleted, the first file left, 905, is selected.
        QTest::mouseClick(test::Button(c, "cmdDeletePC"), Qt::LeftButton);
        QCOMPARE(p.Texts(test::Child<QListWidget>(c, "lstProgsPC")), QStringList({"905   (PROG 905.csv)"}));
        QCOMPARE(test::Child<QListWidget>(c, "lstProgsPC")->currentRow(), 0);
        // A file written outside the console, which only Refresh picks up.
        QFile f(p.t.Path("progs/PROG 900.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(ProgramFileText(SampleProgram("900"))));
        f.close();
        c.Refresh();
        QCOMPARE(p.Texts(test::Child<QListWidget>(c, "lstProgsPC")), QStringList({"900   (PROG 900.csv)", "905   (PROG 905.csv)"}));
        // 900 sorts before 905, so the kept selection moves to row 1 by name.
        QCOMPARE(test::Child<QListWidget>(c, "lstProgsPC")->currentRow(), 1);
        QCOMPARE(test::Field(c, "txtProgNum")->text(), QString("905"));
    }

    void aSilentMeterLeavesTheMeterSideClosed()
    {
        KELVRA_REQUIRE_METERSIM();
        // The simulator never answers the program list command (U.512).
        MeterSim sim({"--profile", "photometer-ph", "--fault", "U.512=silent"});
        QVERIFY(sim.Ok());
        Program p(sim.Device(), {SampleProgram("905")});
        QVERIFY(ForPrograms(p.s).device.Online());
        frmProgConsole c(p.frame, ForPrograms(p.s));
        c.Open();
        QVERIFY(!p.t.reporter.boxes.empty());
        // The box names the failure and the 4 s the meter did not answer within.
        QCOMPARE(p.t.reporter.boxes[0].text,
                 std::string("Aktualisieren der Programme fehlgeschlagen!\r\nDas Messgerät hat nicht innerhalb von 4 s geantwortet."));
        // MeterRead stays false, unlike the case with no meter at all.
        QVERIFY(!c.MeterRead());
        QCOMPARE(test::Child<QListWidget>(c, "lstProgsMeter")->count(), 0);
        // Every button that needs the meter's programs is off.
        for (QPushButton* b : test::Children<QPushButton>(c, {"cmdNewProgram", "cmdModifyProgram", "cmdCopyToMeter", "cmdCopyToMeterAll"}))
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(test::Button(c, "cmdDeletePC")->isEnabled());
    }

    void newProgramOpensTheEditorAndSelectsWhatItSaved()
    {
        KELVRA_REQUIRE_METERSIM();
        MeterSim sim({"--profile", "photometer-ph"});
        QVERIFY(sim.Ok());
        Program p(sim.Device());
        frmProgConsole c(p.frame, ForPrograms(p.s));
        bool wasNew = false;
        bool timerRan = true;
        int opened = 0;
        // The hook plays the editor: it records whether the console marked a new program and
        // whether the update timer was running while the editor was open.
        c.openEditor = [&](frmProgConsole& console) {
            ++opened;
            wasNew = console.NewProgramPressed();
            timerRan = test::Child<QTimer>(console, "timUpdate")->isActive();
            if (!wasNew) return;
            UserProgram saved = SampleProgram("903");
            bool ok = false;
            // Stores 903 as a new program inside a meter operation, as the editor does.
            p.frame.RunMeterOperation("", [&](frmWait&) {
                MeterResult stored = p.s.usrDefProg.AddNew(saved);
                ok = stored.ok;
                return stored;
            });
            QVERIFY2(ok, p.t.reporter.boxes.empty() ? "" : p.t.reporter.boxes[0].text.c_str());
            // Asks the console to select 903 on the meter once the editor returns.
            console.RequestSelProgram("903", "", true);
        };
        c.Open();
        QTest::mouseClick(test::Button(c, "cmdNewProgram"), Qt::LeftButton);
        QVERIFY(wasNew);
        QVERIFY(!timerRan);
        QVERIFY(test::Child<QTimer>(c, "timUpdate")->isActive());
        QCOMPARE(p.Texts(test::Child<QListWidget>(c, "lstProgsMeter")), QStringList({"901", "902", "903", "910"}));
        // The meter list was read again and 903 is selected.
        QCOMPARE(test::Child<QListWidget>(c, "lstProgsMeter")->currentItem()->text(), QString("903"));
        QTest::mouseClick(test::Button(c, "cmdModifyProgram"), Qt::LeftButton);
        QCOMPARE(opened, 2);
        QVERIFY(!wasNew);
        // Modify opens the editor with wasNew false and leaves the selection it opened with.
        QCOMPARE(test::Child<QListWidget>(c, "lstProgsMeter")->currentItem()->text(), QString("903"));  // the selection it opened with
    }

    void aFullMeterRefusesANewProgram()
    {
        KELVRA_REQUIRE_METERSIM();
        // The meter holds a hundred programs; the last one listed is 999.
        MeterSim sim({"--profile", "photometer-ph", "--programs", "100"});
        QVERIFY(sim.Ok());
        Program p(sim.Device());
        frmProgConsole c(p.frame, ForPrograms(p.s));
        int opened = 0;
        c.openEditor = [&](frmProgConsole&) { ++opened; };
        c.Open();
        QCOMPARE(test::Child<QListWidget>(c, "lstProgsMeter")->count(), 100);
        QCOMPARE(test::Child<QListWidget>(c, "lstProgsMeter")->item(99)->text(), QString("999"));
        QVERIFY(p.t.reporter.boxes.empty());
        QTest::mouseClick(test::Button(c, "cmdNewProgram"), Qt::LeftButton);
        // With every number in use, the editor is not opened; a warning says why, and the timer
        // keeps running.
        QCOMPARE(opened, 0);
        QCOMPARE(p.t.reporter.boxes.size(), size_t(1));
        QCOMPARE(p.t.reporter.boxes[0].text, std::string("Alle Programmplätze belegt!\r\nBitte zuerst ein Programm löschen!"));
        QVERIFY(p.t.reporter.boxes[0].kind == MsgKind::Warning);
        QVERIFY(test::Child<QTimer>(c, "timUpdate")->isActive());
        // Deleting one makes room: its number is the one a new program gets.
        test::Child<QListWidget>(c, "lstProgsMeter")->setCurrentRow(5);
        c.confirm = [](const std::string&) { return true; };
        QTest::mouseClick(test::Button(c, "cmdDeleteMeter"), Qt::LeftButton);
        QCOMPARE(test::Child<QListWidget>(c, "lstProgsMeter")->count(), 99);
        std::string free;
        QVERIFY(ForPrograms(p.s).usrDefProg.GetFreeProgNumMeter(free));
        // The deleted number is the free one a new program would get.
        QCOMPARE(free, std::string("905"));
        QTest::mouseClick(test::Button(c, "cmdNewProgram"), Qt::LeftButton);
        QCOMPARE(opened, 1);
    }

    void aListOutOfStepIsReadAgainBeforeANewNumber()
    {
        KELVRA_REQUIRE_METERSIM();
        // The meter stores 905 but refuses to give it back: the list cannot follow the meter.
        MeterSim sim({"--profile", "photometer-ph", "--fault", "U.513#1,905=refuse"});
        QVERIFY(sim.Ok());
        Program p(sim.Device(), {SampleProgram("905")});
        frmProgConsole c(p.frame, ForPrograms(p.s));
        int opened = 0;
        c.openEditor = [&](frmProgConsole&) { ++opened; };
        c.Open();
        test::Child<QListWidget>(c, "lstProgsPC")->setCurrentRow(0);
        QTest::mouseClick(test::Button(c, "cmdCopyToMeter"), Qt::LeftButton);
        // After the copy, the cached list no longer follows the meter.
        QVERIFY(!ForPrograms(p.s).usrDefProg.CacheFollowsMeter());
        p.t.reporter.boxes.clear();
        // Before a new number is chosen the list is read again; the read fails, so the editor is
        // not opened.
        QTest::mouseClick(test::Button(c, "cmdNewProgram"), Qt::LeftButton);
        QCOMPARE(opened, 0);
        QCOMPARE(p.t.reporter.boxes.size(), size_t(1));
        QCOMPARE(p.t.reporter.boxes[0].text, std::string("Aktualisieren der Programme fehlgeschlagen!"));
        // Nothing is locked: the next try reads again.
        QVERIFY(test::Button(c, "cmdNewProgram")->isEnabled());
        // The button stays on, and a second try reads again and fails again.
        QTest::mouseClick(test::Button(c, "cmdNewProgram"), Qt::LeftButton);
        QCOMPARE(p.t.reporter.boxes.size(), size_t(2));
        QCOMPARE(opened, 0);
    }

    void aListOutOfStepIsReadAgainBeforeTheOverwriteQuestion()
    {
        KELVRA_REQUIRE_METERSIM();
        QTemporaryDir logs;
        const QString log = logs.filePath("meter.log");
        // 905 is stored but cannot be read back, nor by the reading that follows: the list is
        // out of step until it is read once more.
        MeterSim sim({"--profile", "photometer-ph", "--fault", "U.513#1,905=refuse:4", "--log", log});
        QVERIFY(sim.Ok());
        Program p(sim.Device(), {SampleProgram("901"), SampleProgram("905")});
        frmProgConsole c(p.frame, ForPrograms(p.s));
        c.Open();
        test::Child<QListWidget>(c, "lstProgsPC")->setCurrentRow(1);
        QTest::mouseClick(test::Button(c, "cmdCopyToMeter"), Qt::LeftButton);
        QVERIFY(!ForPrograms(p.s).usrDefProg.CacheFollowsMeter());
        // An out-of-step list is shown empty.
        QCOMPARE(test::Child<QListWidget>(c, "lstProgsMeter")->count(), 0);

        // 901 is in the meter: the question comes, and No stores nothing.
        p.t.reporter.boxes.clear();
        p.t.reporter.answers = {MsgAnswer::No};
        test::Child<QListWidget>(c, "lstProgsPC")->setCurrentRow(0);
        // Before the overwrite question the list is read again, which now succeeds, so the
        // question for 901 comes.
        QTest::mouseClick(test::Button(c, "cmdCopyToMeter"), Qt::LeftButton);
        QCOMPARE(p.t.reporter.boxes.size(), size_t(1));
        QCOMPARE(p.t.reporter.boxes[0].text,
                 std::string("Programm bereits vorhanden!\r\nVorhandenes Programm ändern?\r\n(Programm Nr.: 901)"));
        // The list read again shows 905, which the meter stored.
        QCOMPARE(p.Texts(test::Child<QListWidget>(c, "lstProgsMeter")), QStringList({"901", "902", "905", "910"}));
        QCOMPARE(test::Child<QListWidget>(c, "lstProgsPC")->currentRow(), 0);
        // No was answered, so no command naming 901 was sent.
        QCOMPARE(StoreCommands(log).filter("901").size(), 0);
    }

    void aMeterFailureIsSaidInOneBox()
    {
        KELVRA_REQUIRE_METERSIM();
        enum class Act { Open, Delete, Copy };
        const struct {
            const char* fault;
            Act act;
            std::string first;
            const char* reason;  // a line the box holds besides the first; "" for any
        } cases[] = {
            {"U.521=hangup", Act::Delete, "Löschen des Programms fehlgeschlagen!", ""},
            {"U.500=hangup", Act::Copy, "Speichern des Programms fehlgeschlagen!", ""},
            {"U.512=hangup", Act::Open, "Aktualisieren der Programme fehlgeschlagen!", ""},
            {"U.512=reply:\\r\\n901\\r\\n9\\x01" "2\\r\\n!\\r\\n>", Act::Open,
             "Aktualisieren der Programme fehlgeschlagen!",
             "Die Programmliste des Messgeräts enthält einen Eintrag, der keine Programmnummer ist."},
        };
        for (const auto& c : cases) {
            MeterSim sim({"--profile", "photometer-ph", "--fault", c.fault});
            QVERIFY(sim.Ok());
            Program p(sim.Device(), {SampleProgram("905")});
            // Named c2 because c is the case.
            frmProgConsole c2(p.frame, ForPrograms(p.s));
            c2.confirm = [](const std::string&) { return true; };
            c2.Open();
            // An Open case fails while opening; Delete and Copy cases must open without a box and
            // then act.
            if (c.act == Act::Delete) {
                QVERIFY2(p.t.reporter.boxes.empty(), c.fault);
                test::Child<QListWidget>(c2, "lstProgsMeter")->setCurrentRow(1);
                QTest::mouseClick(test::Button(c2, "cmdDeleteMeter"), Qt::LeftButton);
            } else if (c.act == Act::Copy) {
                QVERIFY2(p.t.reporter.boxes.empty(), c.fault);
                test::Child<QListWidget>(c2, "lstProgsPC")->setCurrentRow(0);
                QTest::mouseClick(test::Button(c2, "cmdCopyToMeter"), Qt::LeftButton);
            }
            // Each failure produces exactly one box, an error.
            QVERIFY2(p.t.reporter.boxes.size() == 1, c.fault);
            const std::string text = p.t.reporter.boxes[0].text;
            QVERIFY2(p.t.reporter.boxes[0].kind == MsgKind::Error, c.fault);
            // The box starts with the expected first line followed by CR LF, so a further line
            // always follows it.
            QVERIFY2(text.rfind(c.first + "\r\n", 0) == 0, text.c_str());
            // The reason is checked only where the case gives one.
            QVERIFY2(std::string(c.reason).empty() || text.find(c.reason) != std::string::npos, text.c_str());
        }
    }

    void aStoreAnsweredHalfIsReportedFromWhatTheMeterHolds()
    {
        KELVRA_REQUIRE_METERSIM();
        QTemporaryDir logs;
        const QString log = logs.filePath("meter.log");
        // The meter stores the program but its answer breaks off, and so does the repetition's.
        MeterSim sim({"--profile", "photometer-ph", "--fault", "U.500=partial", "--log", log});
        QVERIFY(sim.Ok());
        Program p(sim.Device(), {SampleProgram("905")});
        frmProgConsole c(p.frame, ForPrograms(p.s));
        c.Open();
        test::Child<QListWidget>(c, "lstProgsPC")->setCurrentRow(0);
        QTest::mouseClick(test::Button(c, "cmdCopyToMeter"), Qt::LeftButton);
        // The store is sent twice: the first try and one repetition.
        QCOMPARE(StoreCommands(log).filter("U.500#14,905,").size(), 2);
        QCOMPARE(p.t.reporter.boxes.size(), size_t(1));
        QCOMPARE(p.t.reporter.boxes[0].text, std::string("Programm erfolgreich gespeichert!"));
        QCOMPARE(p.Texts(test::Child<QListWidget>(c, "lstProgsMeter")), QStringList({"901", "902", "905", "910"}));
        UserProgram held;
        QVERIFY(ForPrograms(p.s).usrDefProg.GetProgramMeter(held, "905"));
        const UserProgram sent = SampleProgram("905");
        // Only the elements the meter keeps are compared.
        for (size_t i : prog::kMeterElements) QCOMPARE(held[i], sent[i]);
    }

    void aMissingWorkingDirectoryIsNamed()
    {
        Program p("", {SampleProgram("905")});
        const QString gone = p.t.Path("progs");
        // The working directory is removed before the console opens.
        QDir(gone).removeRecursively();
        frmProgConsole c(p.frame, ForPrograms(p.s));
        c.Open();
        QCOMPARE(p.t.reporter.boxes.size(), size_t(1));
        // The box gives the path with the platform's native separators.
        QCOMPARE(p.t.reporter.boxes[0].text, "Fehler beim Lesen des Verzeichnisses!\r\nDas Verzeichnis ist nicht vorhanden:\r\n" +
                                                 QDir::toNativeSeparators(gone).toStdString());
        QCOMPARE(test::Child<QListWidget>(c, "lstProgsPC")->count(), 0);
    }

    void theWorkingDirectoryIsShortened_data()
    {
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("shown");
        QTest::newRow("two parts") << "C:\\Programme" << "C:\\Programme";
        // Four parts keep only the first and the last, with "..." between them.
        QTest::newRow("four parts") << "D:\\Labor\\Daten\\Programme" << "D:\\...\\Programme";
        // The leading '/' gives an empty first part: "", home, lab, progs are four parts, so the
        // result is "/.../progs".
        QTest::newRow("slashes") << "/home/lab/progs" << "/.../progs";
        // "/progs" is two parts and stays as it is.
        QTest::newRow("short slashes") << "/progs" << "/progs";
    }
    void theWorkingDirectoryIsShortened()
    {
        QFETCH(QString, dir);
        QFETCH(QString, shown);
        QCOMPARE(frmProgConsole::ShortWorkDir(dir), shown);
    }
};

// Builds the application object and runs every private slot; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(frmProgConsoleTest)
#include "frmProgConsoleTest.moc"
