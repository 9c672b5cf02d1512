// The program editor driven as a user drives it, opened from the console, against the virtual
// meter.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/WindowServices.h"
#include "ui/Dialogs.h"
#include "e2e/MeterSim.h"
#include "programs/UserProgram.h"
#include "programs/ui/CalChart.h"
#include "programs/ui/frmProgConsole.h"
#include "programs/ui/frmProgEdit.h"
#include "support/GermanLocale.h"
#include "programs/ui/ProgramConsoleBench.h"
#include "support/Child.h"
#include "support/TestEnvironment.h"

using namespace kelvra;
using kelvra::test::MeterSim;

namespace {

using Program = test::ProgramConsoleBench;

// Keeps only the trimmed lines of the simulator's log that begin with U.500 or U.502. In the tests
// below, storing a new number logs U.500 and overwriting an existing program logs U.502. A log
// that cannot be opened reads as empty and gives an empty list.
QStringList StoreCommands(const QString& log)
{
    QFile f(log);
    f.open(QIODevice::ReadOnly);
    QStringList r;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts))
        if (line.startsWith("U.500") || line.startsWith("U.502")) r << line.trimmed();
    return r;
}

// The virtual meter with its log in a folder of its own.
struct LoggedMeter {
    // The members are built in declaration order: logs first, then log (which needs its path),
    // then sim (which needs log). args is taken by value, so appending "--log" changes only this
    // copy.
    explicit LoggedMeter(QStringList args) : log(logs.filePath("meter.log")), sim(args << "--log" << log) {}
    QTemporaryDir logs;
    QString log;
    MeterSim sim;
};

// A complete program without pairs, as a lab writes it.
UserProgram IronProgram(const std::string& no)
{
    UserProgram p;
    // Fills the first eleven program fields by index. The first one is the program number, which
    // the tests use to name the file "PROG <no>.csv". Every pair field keeps its default.
    const std::array<std::string, 11> head = {no, "Fe", "16", "436", "0.0", "2.0", "0.0", "1.0", "0.01", "Fe", "mg/l"};
    for (size_t i = 0; i < head.size(); ++i) p[i] = head[i];
    return p;
}

void SetPairs(frmProgEdit& e, const std::vector<std::pair<QString, QString>>& pairs)
{
    // Walks every one of prog::kPairs rows, not just the given pairs. Rows beyond the list are
    // cleared, so pairs from an earlier call in the same test do not survive.
    for (size_t i = 0; i < prog::kPairs; ++i) {
        test::Field(e, QString("txtValX%1").arg(i))->setText(i < pairs.size() ? pairs[i].first : QString());
        test::Field(e, QString("txtValY%1").arg(i))->setText(i < pairs.size() ? pairs[i].second : QString());
    }
}

// Collects the result labels' texts in the order test::ResultLabels returns them. The tests read
// them by index: for the five pairs 0/0.002 … 2/0.398, index 0 is "1.800E-03", 1 is the slope with
// its unit, 4 is the pair count "5", and 6 ends in "%".
QStringList Values(const frmProgEdit& e)
{
    QStringList r;
    for (QLabel* l : test::ResultLabels(e)) r << l->text();
    return r;
}

// Replaces the text through key events rather than setText, so the field's input filter sees the
// typing. selectAll followed by Delete removes the old text first.
void Retype(QLineEdit* e, const QString& text)
{
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

}  // namespace

class frmProgEditTest : public QObject {
    Q_OBJECT

private slots:
    void filtersActOnTypedAndPastedText_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Model and range fields turn commas and semicolons into points; the slope field leaves
        // other characters alone. The formula field also turns a blank into an underscore, and the
        // unit field only the blank.
        QTest::newRow("model") << "txtModel" << "a,b;c" << "a.b.c";
        QTest::newRow("range") << "txtMRB" << "1,5" << "1.5";
        QTest::newRow("slope keeps other text") << "txtSlope" << "x;1" << "x;1";
        QTest::newRow("formula") << "txtFormula" << "Fe 2,x;" << "Fe_2.x.";
        QTest::newRow("unit") << "txtMeasUnit" << "mg l" << "mg_l";
    }
    // Each input goes in twice, typed and then pasted. The expected text must come out both ways,
    // because the filter has to act on both paths.
    void filtersActOnTypedAndPastedText()
    {
        QFETCH(QString, field);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        Program p("");
        frmProgEdit e(p.frame, ForPrograms(p.s), p.console);
        auto* edit = e.findChild<QLineEdit*>(field);
        QVERIFY(edit);
        Retype(edit, input);
        QCOMPARE(edit->text(), expected);
        edit->clear();
        // Pasting goes through the system clipboard, so the second check runs the paste path of
        // the same filter.
        QApplication::clipboard()->setText(input);
        edit->paste();
        QCOMPARE(edit->text(), expected);
    }

    void returnInAFieldChangesNothing()
    {
        Program p("");
        frmProgEdit e(p.frame, ForPrograms(p.s), p.console);
        e.show();
        QVERIFY(QTest::qWaitForWindowActive(&e));
        // Focus must start on the program number and not on the first button, so a stray Return
        // does not clear the form.
        QCOMPARE(QApplication::focusWidget(), test::Field(e, "txtProgNum"));  // not on Rücksetzen
        Retype(test::Field(e, "txtModel"), "Fe2");
        // Return in a line edit and Enter in a combo box must press no default button. Afterwards
        // the typed model and the formula the editor opened with are unchanged, and the window is
        // still open.
        QTest::keyClick(test::Field(e, "txtModel"), Qt::Key_Return);
        QTest::keyClick(test::Child<QComboBox>(e, "cboLambda"), Qt::Key_Enter);
        QCOMPARE(test::Field(e, "txtModel")->text(), QString("Fe2"));
        QCOMPARE(test::Field(e, "txtFormula")->text(), QString("test"));
        QVERIFY(e.isVisible());
        // A focused button is still pressed by Return.
        test::Button(e, "cmdExtended")->setFocus();
        QTest::keyClick(test::Button(e, "cmdExtended"), Qt::Key_Return);
        QVERIFY(!test::Child<QWidget>(e, "calSection")->isHidden());
    }

    void theNumberIsCheckedOnLeavingAndOnSaving()
    {
        Program p("");
        frmProgEdit e(p.frame, ForPrograms(p.s), p.console);
        // Each of these is refused: a two-digit number, an exponent, a number above 999 and one
        // below 900. Every time there is exactly one box, and the field falls back to 900.
        for (const char* bad : {"95", "9e2", "1000", "899"}) {
            p.t.reporter.boxes.clear();
            test::Field(e, "txtProgNum")->setText(bad);
            // A synthetic FocusOut runs the leave check without a visible window or a real change
            // of focus.
            QFocusEvent out(QEvent::FocusOut);
            QApplication::sendEvent(test::Field(e, "txtProgNum"), &out);
            QCOMPARE(p.t.reporter.boxes.size(), size_t(1));
            QCOMPARE(p.t.reporter.boxes[0].text, std::string("Bitte eine Nummer zwischen 900 und 999 eingeben!"));
            QCOMPARE(test::Field(e, "txtProgNum")->text(), QString("900"));
        }
        // Saving checks it again (a number loaded from a file never left the field).
        test::Field(e, "txtProgNum")->setText("95");
        p.t.reporter.boxes.clear();
        bool asked = false;
        // askSaveName stands in for the file dialog. asked stays false only if the save stops at
        // the number check, before any name is asked for.
        e.askSaveName = [&](const QString&) {
            asked = true;
            return QString();
        };
        QTest::mouseClick(test::Button(e, "cmdSaveFile"), Qt::LeftButton);
        QVERIFY(!asked);
        QCOMPARE(p.t.reporter.boxes.size(), size_t(1));
    }

    void savingInAFileAddsTheExtension()
    {
        Program p("");
        frmProgEdit e(p.frame, ForPrograms(p.s), p.console);
        test::Field(e, "txtProgNum")->setText("955");
        // Returning the proposal unchanged acts like a user who typed no extension. The file must
        // still appear as "PROG 955.csv".
        e.askSaveName = [&](const QString& proposed) {
            return proposed;  // "PROG 955", no extension
        };
        QTest::mouseClick(test::Button(e, "cmdSaveFile"), Qt::LeftButton);
        QVERIFY(p.t.reporter.boxes.empty());
        QVERIFY(QFile::exists(p.t.Path("progs/PROG 955.csv")));
        p.console.Refresh();
        // After Refresh the console lists the file as its number, three blanks, and the file name
        // in parentheses.
        QCOMPARE(test::Child<QListWidget>(p.console, "lstProgsPC")->currentItem()->text(), QString("955   (PROG 955.csv)"));
    }

    void storingInTheMeter()
    {
        KELVRA_REQUIRE_METERSIM();
        // The log has a fixed name in temp and is removed first, so StoreCommands sees only the
        // commands of this run.
        const QString log = QDir::temp().filePath("kelvra-editor-store.log");
        QFile::remove(log);
        MeterSim sim({"--profile", "photometer-ph", "--log", log});
        QVERIFY(sim.Ok());
        Program p(sim.Device());
        // With a meter attached, the console selects 901. An editor opened from it edits that
        // program, hence the title "Programm ändern" and the fields of 901.
        QCOMPARE(test::Child<QListWidget>(p.console, "lstProgsMeter")->currentItem()->text(), QString("901"));
        frmProgEdit e(p.frame, ForPrograms(p.s), p.console);  // a change of 901
        QCOMPARE(e.windowTitle(), QString("Programm ändern"));
        QCOMPARE(test::Field(e, "txtProgNum")->text(), QString("901"));
        QCOMPARE(test::Field(e, "txtUserName")->text(), QString("Meier"));
        QVERIFY(test::Button(e, "cmdSaveDevice")->isEnabled());

        // An empty FORM and a range value that is not a number are refused before the meter.
        const QString form = test::Field(e, "txtFormula")->text();
        // Two refusals follow: an empty formula, then a range end that is not a number. Both give
        // the same box, and nothing reaches the meter.
        test::Field(e, "txtFormula")->clear();
        QTest::mouseClick(test::Button(e, "cmdSaveDevice"), Qt::LeftButton);
        test::Field(e, "txtFormula")->setText(form);
        Retype(test::Field(e, "txtMRE"), "abc");
        QTest::mouseClick(test::Button(e, "cmdSaveDevice"), Qt::LeftButton);
        QCOMPARE(p.t.reporter.boxes.size(), size_t(2));
        for (const auto& b : p.t.reporter.boxes)
            QCOMPARE(b.text, std::string("Die eingegebenen Daten sind unvollständig!"));
        Retype(test::Field(e, "txtMRE"), "2.0");

        // No keeps the edits and sends nothing.
        p.t.reporter.boxes.clear();
        Retype(test::Field(e, "txtModel"), "Neu1");
        // answers queues the replies to the next boxes. No to the overwrite question must leave
        // the edit in place and log no store command.
        p.t.reporter.answers = {MsgAnswer::No};
        QTest::mouseClick(test::Button(e, "cmdSaveDevice"), Qt::LeftButton);
        QCOMPARE(p.t.reporter.boxes.size(), size_t(1));
        QCOMPARE(p.t.reporter.boxes[0].text, std::string("Vorhandenes Programm ändern?\r\n(Programm Nr.: 901)"));
        QCOMPARE(test::Field(e, "txtModel")->text(), QString("Neu1"));
        QVERIFY(StoreCommands(log).isEmpty());

        // Yes overwrites; the fields come back from the meter.
        p.t.reporter.boxes.clear();
        QTest::mouseClick(test::Button(e, "cmdSaveDevice"), Qt::LeftButton);
        QCOMPARE(StoreCommands(log).size(), 1);
        // Overwriting the existing 901 logs U.502, followed by the number and the new model.
        QVERIFY(StoreCommands(log)[0].startsWith("U.502#14,901,Neu1,"));
        QCOMPARE(p.t.reporter.boxes.back().text, std::string("Programm erfolgreich gespeichert!"));
        QCOMPARE(test::Field(e, "txtModel")->text(), QString("Neu1"));
        QCOMPARE(test::Field(e, "txtUserName")->text(), QString("Meier"));

        // Another number is a new program.
        Retype(test::Field(e, "txtProgNum"), "903");
        // 903 is not in the meter, so the store goes out as U.500.
        QTest::mouseClick(test::Button(e, "cmdSaveDevice"), Qt::LeftButton);
        QVERIFY(StoreCommands(log).last().startsWith("U.500#14,903,Neu1,"));

        // After the editor closes, the console selects what it stored.
        p.console.openEditor = [&](frmProgConsole& c) {
            frmProgEdit again(p.frame, ForPrograms(p.s), c);
            Retype(test::Field(again, "txtProgNum"), "904");
            QTest::mouseClick(test::Button(again, "cmdSaveDevice"), Qt::LeftButton);
        };
        p.console.ModifyProgram();
        QVERIFY(StoreCommands(log).last().startsWith("U.500#14,904,"));
        QCOMPARE(test::Child<QListWidget>(p.console, "lstProgsMeter")->currentItem()->text(), QString("904"));
        QFile::remove(log);
    }

    void aStoreTheUserStopsIsNotSentAgain()
    {
        KELVRA_REQUIRE_METERSIM();
        // The simulator holds back its answer to U.500 for 3000 ms, so the store is still waiting
        // when the timer looks for the cancel button every 500 ms.
        LoggedMeter m({"--profile", "photometer-ph", "--fault", "U.500=delay:3000"});
        QVERIFY(m.sim.Ok());
        const QString& log = m.log;
        Program p(m.sim.Device());
        frmProgEdit e(p.frame, ForPrograms(p.s), p.console);
        Retype(test::Field(e, "txtProgNum"), "933");
        // The user presses Abbrechen in the wait window while the meter is storing.
        QTimer stop;
        // mouseClick on cmdSaveDevice only returns after the store ends, so this timer fires
        // inside that wait. It finds the frmWait under the frame window and clicks its cancel
        // button once that button is enabled.
        QObject::connect(&stop, &QTimer::timeout, [&] {
            if (auto* wait = p.frame.window.findChild<frmWait*>())
                if (auto* cancel = wait->findChild<QPushButton*>("cmdCancel"); cancel && cancel->isEnabled())
                    QTest::mouseClick(cancel, Qt::LeftButton);
        });
        stop.start(500);
        QTest::mouseClick(test::Button(e, "cmdSaveDevice"), Qt::LeftButton);
        stop.stop();
        // The stopped store gives exactly one box, a warning.
        QCOMPARE(p.t.reporter.boxes.size(), size_t(1));
        QVERIFY(p.t.reporter.boxes[0].kind == MsgKind::Warning);
        QVERIFY(QString::fromStdString(p.t.reporter.boxes[0].text).startsWith("Die Übertragung wurde abgebrochen."));
        // 3500 ms outlasts the simulator's 3000 ms delay, so by now the meter has finished the
        // store it received.
        QTest::qWait(3500);  // the meter has stored it by now
        QCOMPARE(StoreCommands(log).filter("933").size(), 1);
        // The list is read again before the next store, which therefore asks.
        p.t.reporter.boxes.clear();
        p.t.reporter.answers = {MsgAnswer::No};
        // Because the list was read again, 933 is now known to be in the meter and the store asks
        // first. No must leave the single earlier store as the only one.
        QTest::mouseClick(test::Button(e, "cmdSaveDevice"), Qt::LeftButton);
        QCOMPARE(p.t.reporter.boxes.size(), size_t(1));
        QVERIFY(QString::fromStdString(p.t.reporter.boxes[0].text).contains("933"));
        QCOMPARE(StoreCommands(log).filter("933").size(), 1);
    }

    // A store the user stops may reach the meter all the same: the editor reads the meter back
    // at once and says in one box what it holds; a store that took effect is in the audit trail,
    // and the editor then closes without a question.
    void aStoppedStoreIsReadBackAndAudited()
    {
        KELVRA_REQUIRE_METERSIM();
        // The low baud rate and the 2500 ms delay on U.502 keep the overwrite running long enough
        // to cancel. The stopped flag makes sure the cancel button is clicked only once, so the
        // read-back that follows is not cancelled as well.
        LoggedMeter m({"--profile", "photometer-ph", "--baud", "1200", "--fault", "U.502=delay:2500"});
        QVERIFY(m.sim.Ok());
        Program p(m.sim.Device());
        std::vector<std::pair<AuditAction, std::string>> audited;
        ProgramServices services = ForPrograms(p.s);
        // Records the action and object of each audit call, and ignores the third argument.
        services.audit = [&audited](AuditAction action, const std::string& object, const std::string&) {
            audited.emplace_back(action, object);
        };
        frmProgEdit e(p.frame, services, p.console);  // a change of 901
        e.show();
        Retype(test::Field(e, "txtModel"), "Neu1");
        // The user presses Abbrechen in the wait window of the store, once.
        bool stopped = false;
        QTimer stop;
        QObject::connect(&stop, &QTimer::timeout, [&] {
            if (stopped) return;
            if (auto* wait = p.frame.window.findChild<frmWait*>())
                if (auto* cancel = wait->findChild<QPushButton*>("cmdCancel"); cancel && cancel->isVisible() && cancel->isEnabled()) {
                    QTest::mouseClick(cancel, Qt::LeftButton);
                    stopped = true;
                }
        });
        stop.start(300);
        // Yes answers the overwrite question for 901, which comes before the wait window.
        p.t.reporter.answers = {MsgAnswer::Yes};
        QTest::mouseClick(test::Button(e, "cmdSaveDevice"), Qt::LeftButton);
        stop.stop();
        QVERIFY(stopped);
        // One stored line for 901 shows that the cancelled store was not sent again.
        QCOMPARE(StoreCommands(m.log).filter("901").size(), 1);
        QCOMPARE(p.t.reporter.boxes.size(), size_t(2));  // the overwrite question, then the outcome
        QCOMPARE(p.t.reporter.boxes[1].text,
                 std::string("Die Übertragung wurde abgebrochen. Das Messgerät hat das Programm trotzdem gespeichert."));
        // Exactly one audit entry, a change of 901, because the read-back showed the store took
        // effect.
        QVERIFY(audited == (std::vector<std::pair<AuditAction, std::string>>{{AuditAction::ProgramChanged, "901"}}));
        QCOMPARE(test::Field(e, "txtModel")->text(), QString("Neu1"));
        QCOMPARE(test::Field(e, "txtUserName")->text(), QString("Meier"));
        p.t.reporter.boxes.clear();
        // Escape now closes the window with no box, because the outcome is known.
        QTest::keyClick(&e, Qt::Key_Escape);
        QVERIFY(!e.isVisible());
        QVERIFY(p.t.reporter.boxes.empty());
    }

    void aStoreWithAnUnclearAnswerSaysWhatTheMeterHolds()
    {
        KELVRA_REQUIRE_METERSIM();
        // The answer breaks off, and so does the repetition's: the meter holds the program.
        {
            // The partial fault cuts off the answer to U.500. The editor repeats the command (two
            // logged lines), reads the meter, and reports success because the meter holds 933.
            LoggedMeter m({"--profile", "photometer-ph", "--fault", "U.500=partial"});
            QVERIFY(m.sim.Ok());
            Program p(m.sim.Device());
            frmProgEdit e(p.frame, ForPrograms(p.s), p.console);
            Retype(test::Field(e, "txtProgNum"), "933");
            QTest::mouseClick(test::Button(e, "cmdSaveDevice"), Qt::LeftButton);
            QCOMPARE(StoreCommands(m.log).filter("933").size(), 2);
            QCOMPARE(p.t.reporter.boxes.size(), size_t(1));
            QCOMPARE(p.t.reporter.boxes[0].text, std::string("Programm erfolgreich gespeichert!"));
            QVERIFY(ForPrograms(p.s).usrDefProg.AlreadyExistsMeter("933"));
        }
        // The meter gone mid-answer: one box with the failure, the unknown outcome and why.
        {
            // The hangup fault drops the connection mid-answer. The single box must hold at least
            // three lines: the failure, the unknown outcome, and a reason.
            LoggedMeter m({"--profile", "photometer-ph", "--fault", "U.500=hangup"});
            QVERIFY(m.sim.Ok());
            Program p(m.sim.Device());
            frmProgEdit e(p.frame, ForPrograms(p.s), p.console);
            Retype(test::Field(e, "txtProgNum"), "933");
            QTest::mouseClick(test::Button(e, "cmdSaveDevice"), Qt::LeftButton);
            QCOMPARE(p.t.reporter.boxes.size(), size_t(1));
            const QStringList lines = QString::fromStdString(p.t.reporter.boxes[0].text).split("\r\n");
            QVERIFY2(lines.size() >= 3, qPrintable(lines.join('|')));
            QCOMPARE(lines[0], QString("Speichern des Programms fehlgeschlagen!"));
            QVERIFY(lines[1].startsWith("Ob das Messgerät das Programm trotzdem gespeichert hat, ist nicht bekannt"));
            // Back at the number it opened with, the editor still knows the meter may hold the
            // program: closing asks, and No keeps it open.
            e.show();
            Retype(test::Field(e, "txtProgNum"), "901");
            p.t.reporter.boxes.clear();
            p.t.reporter.answers = {MsgAnswer::No};
            QTest::keyClick(&e, Qt::Key_Escape);
            QVERIFY(e.isVisible());
            QCOMPARE(p.t.reporter.boxes.size(), size_t(1));
            QCOMPARE(p.t.reporter.boxes[0].text,
                     std::string("Ob das Messgerät das Programm gespeichert hat, ist nicht bekannt. Möchten Sie das Fenster trotzdem schließen?"));
            // The close question's default button is No, so a hasty Return keeps the window open.
            QVERIFY(p.t.reporter.boxes[0].buttons == MsgButtons::YesNoDefaultNo);
            p.t.reporter.answers = {MsgAnswer::Yes};
            QTest::keyClick(&e, Qt::Key_Escape);
            QVERIFY(!e.isVisible());
        }
    }

    void theCalibrationLineAndItsFigures()
    {
        Program p("");
        frmProgEdit e(p.frame, ForPrograms(p.s), p.console);
        QTest::mouseClick(test::Button(e, "cmdExtended"), Qt::LeftButton);
        // Opening the extended view makes txtE0 read-only; its value now comes from the transfer.
        QVERIFY(!test::Child<QWidget>(e, "calSection")->isHidden() && test::Field(e, "txtE0")->isReadOnly());
        SetPairs(e, {{"0", "0.002"}, {"0.5", "0.101"}, {"1", "0.199"}, {"1.5", "0.305"}, {"2", "0.398"}});
        QTest::mouseClick(test::Button(e, "cmdCalCalculate"), Qt::LeftButton);
        QVERIFY(p.t.reporter.boxes.empty());
        const QStringList v = Values(e);
        // Least squares over the five pairs: mean x is 1 and mean y is 0.201, Sxy is 0.498 and Sxx
        // is 2.5. That gives a slope of 0.1992 and an intercept of 0.201 − 0.1992 = 0.0018, the
        // first two figures; the next two are the means.
        QCOMPARE(v[0], QString("1.800E-03"));
        QCOMPARE(v[1], QString("1.992E-01  1/(mg/l)"));
        QCOMPARE(v[2], QString("2.010E-01"));
        QCOMPARE(v[3], QString("1.000E+00  mg/l"));
        QCOMPARE(v[4], QString("5"));
        QCOMPARE(v[6], QString("1.5  %"));
        QVERIFY(test::Child<CalChart>(e, "picCalLine")->Drawn());
        QCOMPARE(test::Child<CalChart>(e, "picCalLine")->XMaxText(), QString("2.000"));
        QCOMPARE(test::Child<CalChart>(e, "picCalLine")->YMaxText(), QString("0.398"));
        QCOMPARE(test::Child<CalChart>(e, "picCalLine")->XTitle(), QString("c [mg/l]"));
        QCOMPARE(test::Child<CalChart>(e, "picCalLine")->YTitle(), QString("Abs"));
        QTest::mouseClick(test::Button(e, "cmdTransfer"), Qt::LeftButton);
        // The transfer writes the figures as plain decimals, not in E notation.
        QCOMPARE(test::Field(e, "txtE0")->text(), QString("0.0018"));
        QCOMPARE(test::Field(e, "txtSlope")->text(), QString("0.1992"));
        // A pair typed afterwards: the old line cannot be taken over until it is computed again.
        Retype(test::Field(e, "txtValY4"), "0.5");
        // Any pair edited after a calculation disables the transfer until the line is computed
        // again.
        QVERIFY(!test::Button(e, "cmdTransfer")->isEnabled());
        QTest::mouseClick(test::Button(e, "cmdCalCalculate"), Qt::LeftButton);
        QVERIFY(test::Button(e, "cmdTransfer")->isEnabled());

        // Pair 4 with X only ends the list: three pairs, pair 5 ignored.
        SetPairs(e, {{"0", "0.002"}, {"1", "0.199"}, {"2", "0.398"}, {"3", ""}, {"4", "0.8"}});
        QTest::mouseClick(test::Button(e, "cmdCalCalculate"), Qt::LeftButton);
        // Only the pairs before the incomplete fourth one count. The count is 3, and XMax stays
        // 2.000 although pair 5 has x 4.
        QCOMPARE(Values(e)[4], QString("3"));
        QCOMPARE(test::Child<CalChart>(e, "picCalLine")->XMaxText(), QString("2.000"));

        // Two pairs: the figures go and the transfer does nothing.
        SetPairs(e, {{"0", "0.002"}, {"1", "0.199"}});
        QTest::mouseClick(test::Button(e, "cmdCalCalculate"), Qt::LeftButton);
        // With fewer than three pairs the figures are cleared, the chart is not drawn and the
        // transfer is disabled. A click on it leaves the hand-typed E0 of 7.
        QCOMPARE(p.t.reporter.boxes.back().text, std::string("Bitte mindestens 3 Wertepaare eingeben!"));
        QVERIFY(Values(e)[0].isEmpty() && !test::Child<CalChart>(e, "picCalLine")->Drawn());
        QVERIFY(!test::Button(e, "cmdTransfer")->isEnabled());
        test::Field(e, "txtE0")->setText("7");
        QTest::mouseClick(test::Button(e, "cmdTransfer"), Qt::LeftButton);
        QCOMPARE(test::Field(e, "txtE0")->text(), QString("7"));
    }

    void fallingLinesNegativeAbsorbanceAndTheChartsRefusal()
    {
        Program p("");
        frmProgEdit e(p.frame, ForPrograms(p.s), p.console);
        // A falling line with an absorbance below zero: the range starts there.
        SetPairs(e, {{"0", "0.5"}, {"1", "0.2"}, {"2", "-0.1"}});
        QVERIFY(e.Recalculate(true));
        // For a falling line the Y axis starts at the lowest absorbance, −0.100.
        QCOMPARE(test::Child<CalChart>(e, "picCalLine")->YMinText(), QString("-0.100"));
        QVERIFY(!Values(e)[5].startsWith('-'));  // SX0 is positive for a falling line
        // Only negative X: figures but no chart, and the transfer still works.
        p.t.reporter.boxes.clear();
        SetPairs(e, {{"-3", "0.1"}, {"-2", "0.2"}, {"-1", "0.3"}});
        // With only negative concentrations Recalculate returns false and the chart refuses to
        // draw. The figures are still computed, and the points lie exactly on a line of slope 0.1,
        // so the spread is 0.0 %.
        QVERIFY(!e.Recalculate(true));
        QCOMPARE(p.t.reporter.boxes.back().text, std::string("Fehler beim Erstellen der Kalibrierkurve!"));
        QVERIFY(!test::Child<CalChart>(e, "picCalLine")->Drawn());
        QVERIFY(!Values(e)[0].isEmpty());
        QCOMPARE(Values(e)[6], QString("0.0  %"));  // a line through every point varies by nothing
        QTest::mouseClick(test::Button(e, "cmdTransfer"), Qt::LeftButton);
        QCOMPARE(test::Field(e, "txtSlope")->text(), QString("0.1"));
        // Tiny values go over as plain decimals.
        SetPairs(e, {{"0", "0.00001"}, {"1", "0.00003"}, {"2", "0.00005"}});
        QVERIFY(e.Recalculate(true));
        QTest::mouseClick(test::Button(e, "cmdTransfer"), Qt::LeftButton);
        // A slope of 0.00002 and an intercept of 0.00001 arrive as plain decimals, not as
        // exponents.
        QCOMPARE(test::Field(e, "txtSlope")->text(), QString("0.00002"));
        QCOMPARE(test::Field(e, "txtE0")->text(), QString("0.00001"));
    }

    void pairFieldsAreNormalisedOnLeaving_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("left");
        QTest::newRow("comma") << "0,25" << "0.25";
        QTest::newRow("trailing zero") << "1.50" << "1.5";
        QTest::newRow("exponent") << "2e1" << "20";
        QTest::newRow("leading point") << "-.5" << "-0.5";
        // Letters stay for "Berechnen" to refuse: no typing vanishes.
        QTest::newRow("text") << "abc" << "abc";
        QTest::newRow("number and letters") << "1.5x" << "1.5x";
        QTest::newRow("blanks") << "  " << "";
    }
    void pairFieldsAreNormalisedOnLeaving()
    {
        QFETCH(QString, typed);
        QFETCH(QString, left);
        Program p("");
        frmProgEdit e(p.frame, ForPrograms(p.s), p.console);
        QTest::keyClicks(test::Field(e, "txtValX0"), typed);
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(test::Field(e, "txtValX0"), &out);
        QCOMPARE(test::Field(e, "txtValX0")->text(), left);
    }

    // Every refusal of "Berechnen" says why; a pair with letters is named and keeps them.
    void theCalculationSaysWhyItCannot()
    {
        Program p("");
        frmProgEdit e(p.frame, ForPrograms(p.s), p.console);
        QTest::mouseClick(test::Button(e, "cmdExtended"), Qt::LeftButton);
        SetPairs(e, {{"0", "0.002"}, {"1", "0.199"}, {"2", "0.398"}});
        // "x" typed after 0.199 stays in the field even after the field is left.
        QTest::keyClicks(test::Field(e, "txtValY1"), "x");
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(test::Field(e, "txtValY1"), &out);
        QCOMPARE(test::Field(e, "txtValY1")->text(), QString("0.199x"));
        QTest::mouseClick(test::Button(e, "cmdCalCalculate"), Qt::LeftButton);
        // The box counts pairs from 1, so the field at index 1 is named "Wertepaar 2".
        QCOMPARE(p.t.reporter.boxes.back().text, std::string("Wertepaar 2: „0.199x“ ist keine Zahl."));
        QVERIFY(Values(e)[0].isEmpty() && !test::Button(e, "cmdTransfer")->isEnabled());

        // Equal concentrations leave no line; equal absorbances leave a slope of zero. Each has
        // its own second line in the box.
        SetPairs(e, {{"0.1", "0.1"}, {"0.1", "0.2"}, {"0.1", "0.3"}});
        QTest::mouseClick(test::Button(e, "cmdCalCalculate"), Qt::LeftButton);
        QCOMPARE(p.t.reporter.boxes.back().text,
                 std::string("Fehler bei der Berechnung!\r\nAlle Konzentrationen sind gleich; durch diese Wertepaare geht "
                             "keine Gerade."));
        SetPairs(e, {{"1", "0.5"}, {"2", "0.5"}, {"3", "0.5"}});
        QTest::mouseClick(test::Button(e, "cmdCalCalculate"), Qt::LeftButton);
        QCOMPARE(p.t.reporter.boxes.back().text,
                 std::string("Fehler bei der Berechnung!\r\nDie Steigung ist null: die Extinktion ändert sich nicht "
                             "mit der Konzentration."));
        // Pair 2 lacks its Y value, so only pair 1 comes before it. The box adds that reason to
        // the usual count message.
        SetPairs(e, {{"1", "0.1"}, {"2", ""}, {"3", "0.3"}, {"4", "0.4"}});
        QTest::mouseClick(test::Button(e, "cmdCalCalculate"), Qt::LeftButton);
        QCOMPARE(p.t.reporter.boxes.back().text,
                 std::string("Bitte mindestens 3 Wertepaare eingeben!\r\nWertepaar 2 hat nur einen Wert; berechnet "
                             "werden nur die vollständigen Wertepaare davor."));
        QVERIFY(Values(e)[0].isEmpty());
    }

    // On a German system the C library reads "1.50" as 1: the editor reads and writes every
    // number with a point all the same.
    void aGermanSystemChangesNoNumber()
    {
        // Switches the C library to a German locale for this test. Systems without one skip it.
        test::GermanCLocale german;
        if (!german.Ok()) QSKIP(test::kNoGermanLocale);
        Program p("");
        frmProgEdit e(p.frame, ForPrograms(p.s), p.console);
        QTest::mouseClick(test::Button(e, "cmdExtended"), Qt::LeftButton);
        SetPairs(e, {{"0", "0.002"}, {"0.5", "0.101"}, {"1", "0.199"}, {"", "0.305"}, {"2", "0.398"}});
        // "1,50" typed under a German locale must come out as "1.5", just as on any other system.
        // The results below match those of the same five pairs in theCalibrationLineAndItsFigures.
        QTest::keyClicks(test::Field(e, "txtValX3"), "1,50");
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(test::Field(e, "txtValX3"), &out);
        QCOMPARE(test::Field(e, "txtValX3")->text(), QString("1.5"));
        QTest::mouseClick(test::Button(e, "cmdCalCalculate"), Qt::LeftButton);
        QVERIFY(p.t.reporter.boxes.empty());
        QCOMPARE(Values(e)[1], QString("1.992E-01  1/(mg/l)"));
        QCOMPARE(Values(e)[6], QString("1.5  %"));
        QCOMPARE(test::Child<CalChart>(e, "picCalLine")->YMaxText(), QString("0.398"));
        QTest::mouseClick(test::Button(e, "cmdTransfer"), Qt::LeftButton);
        QCOMPARE(test::Field(e, "txtE0")->text(), QString("0.0018"));
        QCOMPARE(test::Field(e, "txtSlope")->text(), QString("0.1992"));
        // The range check reads the slope whole: 0.1992 reaches 10 mg/l, so 0 to 2.5 is stored.
        test::Field(e, "txtProgNum")->setText("951");
        test::Field(e, "txtMRE")->setText("2.5");
        e.askSaveName = [&](const QString& proposed) { return proposed + ".csv"; };
        QTest::mouseClick(test::Button(e, "cmdSaveFile"), Qt::LeftButton);
        // On failure the message shows the text of the first box.
        QVERIFY2(p.t.reporter.boxes.empty(), p.t.reporter.boxes.empty() ? "" : p.t.reporter.boxes[0].text.c_str());
        UserProgram back;
        QVERIFY(ForPrograms(p.s).usrDefProg.ReadFromFile(back, "PROG 951.csv"));
        QCOMPARE(back[prog::SLOPE], std::string("0.1992"));
        QCOMPARE(back[prog::PairX(3)], std::string("1.5"));
    }

    void aProgramFileBringsItsPairs()
    {
        Program p("");
        UserProgram prog = IronProgram("950");
        const char* pairs[] = {"0", "0.002", "1", "0.199", "2", "0.398"};
        // The six values go into consecutive fields from PairX(0). The PairY(2) check below
        // expects the last of them there.
        for (size_t i = 0; i < 6; ++i) prog[prog::PairX(0) + i] = pairs[i];
        QVERIFY(ForPrograms(p.s).usrDefProg.SaveToFile(prog, p.t.Path("progs/PROG 950.csv").toStdString()));
        p.console.Refresh();
        // Row 0 is selected so the editor opens on the file just saved.
        test::Child<QListWidget>(p.console, "lstProgsPC")->setCurrentRow(0);
        frmProgEdit e(p.frame, ForPrograms(p.s), p.console);
        // The editor computes the line while opening, so the pair count and the chart are there
        // with no click.
        QCOMPARE(Values(e)[4], QString("3"));  // recalculated at once
        QVERIFY(test::Child<CalChart>(e, "picCalLine")->Drawn());
        // Saved again, the pairs stay in the file.
        e.askSaveName = [&](const QString& proposed) { return proposed + ".csv"; };
        QTest::mouseClick(test::Button(e, "cmdSaveFile"), Qt::LeftButton);
        UserProgram back;
        QVERIFY(ForPrograms(p.s).usrDefProg.ReadFromFile(back, "PROG 950.csv"));
        QCOMPARE(back[prog::PairY(2)], std::string("0.398"));
    }

    void aMeterWithoutTheCalibrationLineKeepsItsFlags()
    {
        KELVRA_REQUIRE_METERSIM();
        // A turbidity photometer without the special firmware has no calibration line.
        LoggedMeter m({"--profile", "photometer-ph", "--name", "Quantilux Turb"});
        QVERIFY(m.sim.Ok());
        const QString& log = m.log;
        Program p(m.sim.Device());
        // The simulator's device name makes the meter report no support for the calibration line.
        QVERIFY(!ForPrograms(p.s).device.SupportsCalLine(""));
        UserProgram prog = IronProgram("960");
        prog[prog::BLANKREQ] = "0";
        prog[prog::CALPSB] = "1";
        prog[prog::CALREQ] = "1";
        QVERIFY(ForPrograms(p.s).usrDefProg.SaveToFile(prog, p.t.Path("progs/PROG 960.csv").toStdString()));
        p.console.Refresh();
        test::Child<QListWidget>(p.console, "lstProgsPC")->setCurrentRow(0);
        frmProgEdit e(p.frame, ForPrograms(p.s), p.console);
        // Disabled, but showing and keeping what the program holds.
        auto* possible = test::Child<QCheckBox>(e, "chkCalLinePossible");
        auto* required = test::Child<QCheckBox>(e, "chkCalLineRequired");
        QVERIFY(!possible->isEnabled() && !required->isEnabled());
        QVERIFY(test::Child<QCheckBox>(e, "chkBlankRequired")->isEnabled());
        // The check boxes are disabled but keep the "1" values from the file. A save to file or to
        // the meter must write them back unchanged: the store command ends in ",0,1,1".
        QVERIFY(possible->isChecked() && required->isChecked());
        e.askSaveName = [&](const QString& proposed) { return proposed + ".csv"; };
        QTest::mouseClick(test::Button(e, "cmdSaveFile"), Qt::LeftButton);
        UserProgram back;
        QVERIFY(ForPrograms(p.s).usrDefProg.ReadFromFile(back, "PROG 960.csv"));
        QCOMPARE(back[prog::CALPSB] + back[prog::CALREQ], std::string("11"));
        QTest::mouseClick(test::Button(e, "cmdSaveDevice"), Qt::LeftButton);
        QCOMPARE(p.t.reporter.boxes.back().text, std::string("Programm erfolgreich gespeichert!"));
        QVERIFY2(StoreCommands(log).last().endsWith(",0,1,1"), qPrintable(StoreCommands(log).last()));
    }

    void aListOutOfStepIsReadAgainBeforeStoring()
    {
        KELVRA_REQUIRE_METERSIM();
        // 905 is stored but cannot be read back, nor by the reading that follows.
        LoggedMeter m({"--profile", "photometer-ph", "--fault", "U.513#1,905=refuse:4"});
        QVERIFY(m.sim.Ok());
        const QString& log = m.log;
        Program p(m.sim.Device());
        UserProgram prog = IronProgram("905");
        QVERIFY(ForPrograms(p.s).usrDefProg.SaveToFile(prog, p.t.Path("progs/PROG 905.csv").toStdString()));
        p.console.Refresh();
        test::Child<QListWidget>(p.console, "lstProgsPC")->setCurrentRow(0);
        QTest::mouseClick(test::Button(p.console, "cmdCopyToMeter"), Qt::LeftButton);
        QVERIFY(!ForPrograms(p.s).usrDefProg.CacheFollowsMeter());

        // 901 is in the meter: the editor asks before storing, and No stores nothing.
        frmProgEdit e(p.frame, ForPrograms(p.s), p.console);
        Retype(test::Field(e, "txtProgNum"), "901");
        p.t.reporter.boxes.clear();
        p.t.reporter.answers = {MsgAnswer::No};
        // Before storing, the editor reads the list again. It finds 901, asks, and stores nothing
        // on No; the cache matches the meter afterwards.
        QTest::mouseClick(test::Button(e, "cmdSaveDevice"), Qt::LeftButton);
        QCOMPARE(p.t.reporter.boxes.size(), size_t(1));
        QCOMPARE(p.t.reporter.boxes[0].text, std::string("Vorhandenes Programm ändern?\r\n(Programm Nr.: 901)"));
        QVERIFY(ForPrograms(p.s).usrDefProg.CacheFollowsMeter());
        QCOMPARE(StoreCommands(log).filter("901").size(), 0);
    }

    void theKeyboardGoesButtonsFieldsPairs()
    {
        Program p("");
        frmProgEdit e(p.frame, ForPrograms(p.s), p.console);
        QTest::mouseClick(test::Button(e, "cmdExtended"), Qt::LeftButton);
        QStringList chain;
        QWidget* w = test::Button(e, "cmdClear");
        // Walks the focus chain from cmdClear and keeps the named widgets that take Tab focus. It
        // stops back at cmdClear, or after 100 entries in case the chain never returns.
        do {
            if (!w->objectName().isEmpty() && w->focusPolicy() & Qt::TabFocus) chain << w->objectName();
            w = w->nextInFocusChain();
        } while (w != test::Button(e, "cmdClear") && chain.size() < 100);
        QStringList want = {"cmdClear", "cmdCancel", "cmdSaveDevice", "cmdSaveFile", "cmdExtended", "txtProgNum",
                            "txtModel", "cboCuvette", "cboLambda", "txtFormula", "txtMeasUnit", "chkBlankRequired",
                            "chkCalLinePossible", "txtMRB", "txtMRE", "cboResolution", "txtE0", "txtSlope",
                            "chkCalLineRequired", "cmdCalCalculate", "cmdTransfer"};
        for (int i = 0; i < 10; ++i) want << QString("txtValX%1").arg(i) << QString("txtValY%1").arg(i);
        // Only the first entries are compared, so widgets after the last pair field may follow in
        // any order.
        QCOMPARE(chain.mid(0, want.size()), want);
    }

    void aNewProgramStartsWithTheFreeNumber()
    {
        KELVRA_REQUIRE_METERSIM();
        MeterSim sim({"--profile", "photometer-ph"});
        QVERIFY(sim.Ok());
        Program p(sim.Device());
        QString title, number, model;
        int help = 0;
        // The editor exists only inside this hook, so its title, help context and fields are
        // copied out while it is open.
        p.console.openEditor = [&](frmProgConsole& c) {
            frmProgEdit e(p.frame, ForPrograms(p.s), c);
            title = e.windowTitle();
            help = HelpContextOf(&e);
            number = test::Field(e, "txtProgNum")->text();
            model = test::Field(e, "txtModel")->text();
        };
        QTest::mouseClick(test::Button(p.console, "cmdNewProgram"), Qt::LeftButton);
        QCOMPARE(title, QString("Neues Programm"));
        QCOMPARE(help, 20010);
        // A new program starts at 900, and its model is taken from the selected program.
        QCOMPARE(number, QString("900"));
        QVERIFY(!model.isEmpty());  // a copy of the selected program
    }
};

QTEST_MAIN(frmProgEditTest)
#include "frmProgEditTest.moc"
