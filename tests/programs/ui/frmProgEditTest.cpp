// The program editor driven as a user drives it, opened from the console, against the virtual
// meter.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "app/ui/frmMain.h"
#include "e2e/MeterSim.h"
#include "programs/UserProgram.h"
#include "programs/ui/frmProgConsole.h"
#include "programs/ui/frmProgEdit.h"
#include "support/TestEnvironment.h"

using namespace kelvra;
using kelvra::test::MeterSim;

namespace {

struct Program {
    explicit Program(const QString& device)
        : t(device.isEmpty() ? QString("[General]\r\nOnlyNebo650=False\r\n")
                             : QString("[General]\r\nOnlyNebo650=False\r\n[Ports]\r\n1=%1\r\n").arg(device)),
          main(t.env), console(main, main.GetServices())
    {
        main.GetServices().login.SetUserName("Meier");
        if (!device.isEmpty()) main.SearchAndReport(false);
        QDir(t.Path("")).mkpath("progs");
        main.GetServices().usrDefProg.SetWorkDir(t.Path("progs").toStdString());
        console.Open();
        t.reporter.boxes.clear();
    }
    test::TestEnvironment t;
    frmMain main;
    frmProgConsole console;
};

QStringList StoreCommands(const QString& log)
{
    QFile f(log);
    f.open(QIODevice::ReadOnly);
    QStringList r;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts))
        if (line.startsWith("U.500") || line.startsWith("U.502")) r << line.trimmed();
    return r;
}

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
        QTest::newRow("model") << "txtModel" << "a,b;c" << "a.b.c";
        QTest::newRow("range") << "txtMRB" << "1,5" << "1.5";
        QTest::newRow("slope keeps other text") << "txtSlope" << "x;1" << "x;1";
        QTest::newRow("formula") << "txtFormula" << "Fe 2,x;" << "Fe_2.x.";
        QTest::newRow("unit") << "txtMeasUnit" << "mg l" << "mg_l";
    }
    void filtersActOnTypedAndPastedText()
    {
        QFETCH(QString, field);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        Program p("");
        frmProgEdit e(p.main, p.main.GetServices(), p.console);
        auto* edit = e.findChild<QLineEdit*>(field);
        QVERIFY(edit);
        Retype(edit, input);
        QCOMPARE(edit->text(), expected);
        edit->clear();
        QApplication::clipboard()->setText(input);
        edit->paste();
        QCOMPARE(edit->text(), expected);
    }

    void theNumberIsCheckedOnLeavingAndOnSaving()
    {
        Program p("");
        frmProgEdit e(p.main, p.main.GetServices(), p.console);
        for (const char* bad : {"95", "9e2", "1000", "899"}) {
            p.t.reporter.boxes.clear();
            e.txtProgNum->setText(bad);
            QFocusEvent out(QEvent::FocusOut);
            QApplication::sendEvent(e.txtProgNum, &out);
            QCOMPARE(p.t.reporter.boxes.size(), size_t(1));
            QCOMPARE(p.t.reporter.boxes[0].text, std::string("Bitte eine Nummer zwischen 900 und 999 eingeben!"));
            QCOMPARE(e.txtProgNum->text(), QString("900"));
        }
        // Saving checks it again (a number loaded from a file never left the field).
        e.txtProgNum->setText("95");
        p.t.reporter.boxes.clear();
        bool asked = false;
        e.askSaveName = [&](const QString&) {
            asked = true;
            return QString();
        };
        QTest::mouseClick(e.cmdSaveFile, Qt::LeftButton);
        QVERIFY(!asked);
        QCOMPARE(p.t.reporter.boxes.size(), size_t(1));
    }

    void savingInAFileAddsTheExtension()
    {
        Program p("");
        frmProgEdit e(p.main, p.main.GetServices(), p.console);
        e.txtProgNum->setText("955");
        e.askSaveName = [&](const QString& proposed) {
            return proposed;  // "PROG 955", no extension
        };
        QTest::mouseClick(e.cmdSaveFile, Qt::LeftButton);
        QVERIFY(p.t.reporter.boxes.empty());
        QVERIFY(QFile::exists(p.t.Path("progs/PROG 955.csv")));
        p.console.Refresh();
        QCOMPARE(p.console.lstProgsPC->currentItem()->text(), QString("955   (PROG 955.csv)"));
    }

    void storingInTheMeter()
    {
        KELVRA_REQUIRE_METERSIM();
        const QString log = QDir::temp().filePath("kelvra-editor-store.log");
        QFile::remove(log);
        MeterSim sim({"--profile", "photometer-ph", "--log", log});
        QVERIFY(sim.Ok());
        Program p(sim.Device());
        QCOMPARE(p.console.lstProgsMeter->currentItem()->text(), QString("901"));
        frmProgEdit e(p.main, p.main.GetServices(), p.console);  // a change of 901
        QCOMPARE(e.windowTitle(), QString("Programm ändern"));
        QCOMPARE(e.txtProgNum->text(), QString("901"));
        QCOMPARE(e.txtUserName->text(), QString("Meier"));
        QVERIFY(e.cmdSaveDevice->isEnabled());

        // An empty FORM and a range value that is not a number are refused before the meter.
        const QString form = e.txtFormula->text();
        e.txtFormula->clear();
        QTest::mouseClick(e.cmdSaveDevice, Qt::LeftButton);
        e.txtFormula->setText(form);
        Retype(e.txtMRE, "abc");
        QTest::mouseClick(e.cmdSaveDevice, Qt::LeftButton);
        QCOMPARE(p.t.reporter.boxes.size(), size_t(2));
        for (const auto& b : p.t.reporter.boxes)
            QCOMPARE(b.text, std::string("Die eingegebenen Daten sind unvollständig!"));
        Retype(e.txtMRE, "2.0");

        // No keeps the edits and sends nothing.
        p.t.reporter.boxes.clear();
        Retype(e.txtModel, "Neu1");
        p.t.reporter.answers = {MsgAnswer::No};
        QTest::mouseClick(e.cmdSaveDevice, Qt::LeftButton);
        QCOMPARE(p.t.reporter.boxes.size(), size_t(1));
        QCOMPARE(p.t.reporter.boxes[0].text, std::string("Vorhandenes Programm ändern?\r\n(Programm Nr.: 901)"));
        QCOMPARE(e.txtModel->text(), QString("Neu1"));
        QVERIFY(StoreCommands(log).isEmpty());

        // Yes overwrites; the fields come back from the meter.
        p.t.reporter.boxes.clear();
        QTest::mouseClick(e.cmdSaveDevice, Qt::LeftButton);
        QCOMPARE(StoreCommands(log).size(), 1);
        QVERIFY(StoreCommands(log)[0].startsWith("U.502#14,901,Neu1,"));
        QCOMPARE(p.t.reporter.boxes.back().text, std::string("Programm erfolgreich gespeichert!"));
        QCOMPARE(e.txtModel->text(), QString("Neu1"));
        QCOMPARE(e.txtUserName->text(), QString("Meier"));

        // Another number is a new program.
        Retype(e.txtProgNum, "903");
        QTest::mouseClick(e.cmdSaveDevice, Qt::LeftButton);
        QVERIFY(StoreCommands(log).last().startsWith("U.500#14,903,Neu1,"));

        // After the editor closes, the console selects what it stored.
        p.console.openEditor = [&](frmProgConsole& c) {
            frmProgEdit again(p.main, p.main.GetServices(), c);
            Retype(again.txtProgNum, "904");
            QTest::mouseClick(again.cmdSaveDevice, Qt::LeftButton);
        };
        p.console.ModifyProgram();
        QVERIFY(StoreCommands(log).last().startsWith("U.500#14,904,"));
        QCOMPARE(p.console.lstProgsMeter->currentItem()->text(), QString("904"));
        QFile::remove(log);
    }

    void aNewProgramStartsWithTheFreeNumber()
    {
        KELVRA_REQUIRE_METERSIM();
        MeterSim sim({"--profile", "photometer-ph"});
        QVERIFY(sim.Ok());
        Program p(sim.Device());
        QString title, number, model;
        p.console.openEditor = [&](frmProgConsole& c) {
            frmProgEdit e(p.main, p.main.GetServices(), c);
            title = e.windowTitle();
            number = e.txtProgNum->text();
            model = e.txtModel->text();
        };
        QTest::mouseClick(p.console.cmdNewProgram, Qt::LeftButton);
        QCOMPARE(title, QString("Neues Programm"));
        QCOMPARE(number, QString("900"));
        QVERIFY(!model.isEmpty());  // a copy of the selected program
    }
};

QTEST_MAIN(frmProgEditTest)
#include "frmProgEditTest.moc"
