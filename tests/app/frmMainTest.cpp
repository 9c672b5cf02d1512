/*
 * Drives the main window built on a TestEnvironment through its menus, toolbar, status panels,
 * documents, window placement, help, program console and user change. Boxes shown through the
 * Reporter are recorded in t.reporter.boxes and answered in turn from t.reporter.answers. Modal Qt
 * dialogs are handled by a zero-delay QTimer::singleShot set up before the call that opens them:
 * the call blocks in the dialog's event loop, the timer fires there, and the lambda inspects and
 * closes the dialog so the call returns.
 */
#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QPushButton>
#include <QToolBar>
#include <array>

#include "ui/Dialogs.h"
#include "ui/HelpWindow.h"
#include "app/frmMain.h"
#include "measure/ui/frmDocument.h"
#include "programs/UserProgram.h"
#include "programs/ui/frmProgConsole.h"
#include "services/Services.h"
#include "support/Child.h"
#include "support/TestEnvironment.h"
#include "e2e/MeterSim.h"

using namespace kelvra;
using kelvra::test::MeterSim;

namespace {

QStringList MenuTitles(QMenuBar* bar)
{
    // Only visible menus count, so the hidden window menu is left out of the titles.
    QStringList titles;
    for (QAction* a : bar->actions())
        if (a->isVisible()) titles << a->text();
    return titles;
}

// Answers the next input box with `text` (or cancels it when `text` is null).
void AnswerInputBox(const QString& text)
{
    // Fires once the caller has opened the box and entered its modal loop; a failing QVERIFY here
    // records the failure and leaves only the lambda.
    QTimer::singleShot(0, [text] {
        auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        QVERIFY(box);
        // A null QString cancels; an empty but non-null one is accepted as an empty answer, and
        // changeUser uses both.
        if (text.isNull()) {
            box->reject();
        } else {
            box->setTextValue(text);
            box->accept();
        }
    });
}

}  // namespace

class frmMainTest : public QObject {
    Q_OBJECT

private slots:
    void menusToolbarAndStatusBar()
    {
        test::TestEnvironment t;
        frmMain main(t.env);
        QCOMPARE(main.windowTitle(), QString("Kelvra"));
        // A document is open from the start and brings its own copy of the menus.
        QCOMPARE(main.NumDocs(), int16_t(1));
        QCOMPARE(MenuTitles(main.menuBar()),
                 QStringList({"&Datei", "&Login", "Datenaus&tausch", "&Programme", "A&rchiv", "&Ansicht", "&Hilfe"}));
        // Eight actions against seven visible titles: the eighth is the hidden window menu.
        QCOMPARE(main.menuBar()->actions().size(), 8);  // the window menu exists, hidden
        frmDocument* doc = main.ActiveDocument();
        QVERIFY(doc);
        QCOMPARE(test::MenuItem(*doc, "mnuFileClose")->text(), QString("S&chließen"));
        QCOMPARE(test::MenuItem(*doc, "mnuFileSave")->shortcut(), QKeySequence("Ctrl+S"));
        QVERIFY(!test::MenuItem(*doc, "mnuFilePrint")->isVisible());
        QCOMPARE(test::MenuItem(*doc, "mnuExport")->text(), QString("&Export (.xlsx, .csv, .xls)"));
        QVERIFY(!test::Menu(*doc, "mnuWindow")->menuAction()->isVisible());
        QCOMPARE(doc->windowTitle(), QString("Datensätze"));

        // Without a document the main window's own menus show.
        QVERIFY(main.CloseDocument(doc));
        QCOMPARE(main.NumDocs(), int16_t(0));
        QCOMPARE(MenuTitles(main.menuBar()),
                 QStringList({"&Datei", "&Login", "Datenaus&tausch", "&Programme", "A&rchiv", "&Ansicht", "&Hilfe"}));
        QCOMPARE(test::MenuItem(main, "mnuFileNew")->shortcut(), QKeySequence("Ctrl+N"));
        QCOMPARE(test::MenuItem(main, "mnuFileOpen")->text(), QString("Ö&ffnen..."));
        QCOMPARE(test::MenuItem(main, "mnuCalProtTurb")->text(), QString("&Trübung"));
        QCOMPARE(test::MenuItem(main, "mnuChangeUser")->text(), QString("&Benutzer ändern"));
        QVERIFY(!test::Menu(main, "mnuWindow")->menuAction()->isVisible());
        QVERIFY(!test::Menu(main, "mnuWindow")->menuAction()->isEnabled());
        QVERIFY(test::MenuItem(main, "mnuViewToolbar")->isChecked());

        QStringList keys, tips;
        // Separators are recorded as "|" so the grouping of buttons is checked; only real buttons
        // add a tooltip, which is why 11 keys go with 8 tips.
        for (QAction* a : test::Child<QToolBar>(main, "tbToolBar")->actions())
            if (a->isSeparator()) {
                keys << "|";
            } else {
                keys << a->objectName();
                tips << a->toolTip();
            }
        QCOMPARE(keys, QStringList({"New", "Open", "Save", "|", "Print", "|", "Import", "Export", "|", "UsrProgs", "Archive"}));
        QCOMPARE(tips, QStringList({"Neu", "Öffnen", "Speichern", "Drucken", "Datensätze importieren",
                                    "als .xlsx, .csv oder .xls exportieren", "Benutzerdefinierte Programme", "Archiv"}));
        QStringList panelTips;
        // Panels 1 to 7; the last two have no tooltip but must show some text.
        for (int i = 1; i <= 7; ++i) panelTips << test::Label(main, QString("sbPanel%1").arg(i))->toolTip();
        QCOMPARE(panelTips, QStringList({"Schnittstelle", "Baudrate", "Messgerät", "Seriennummer", "Benutzer", "", ""}));
        QCOMPARE(test::Label(main, "sbPanel1")->text(), QString("offline"));
        QVERIFY(!test::Label(main, "sbPanel6")->text().isEmpty());
        QVERIFY(!test::Label(main, "sbPanel7")->text().isEmpty());
    }

    void oneDocumentAtATimeAndTheButtonsFollow()
    {
        test::TestEnvironment t;
        frmMain main(t.env);
        frmDocument* first = main.ActiveDocument();
        QPointer<frmDocument> firstGuard(first);
        // New replaces the open document instead of adding one, so the count stays at 1.
        QTest::mouseClick(test::Child<QToolBar>(main, "tbToolBar")->widgetForAction(main.ToolbarButton("New")), Qt::LeftButton);
        QCOMPARE(main.NumDocs(), int16_t(1));
        QVERIFY(main.ActiveDocument() != first);
        // The old document is removed by deferred deletion, so those posted events must be
        // processed before the guard reads null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(firstGuard.isNull());

        // Offline: import is off; the document buttons are on while a document is open.
        QVERIFY(main.ToolbarButton("Save")->isEnabled());
        QVERIFY(main.ToolbarButton("Export")->isEnabled());
        QVERIFY(!main.ToolbarButton("Import")->isEnabled());
        QVERIFY(!test::MenuItem(*main.ActiveDocument(), "mnuImport")->isEnabled());
        QVERIFY(test::Menu(main, "mnuPrograms")->menuAction()->isEnabled());

        test::MenuItem(*main.ActiveDocument(), "mnuFileClose")->trigger();
        QCOMPARE(main.NumDocs(), int16_t(0));
        // With no document every document button is off, while New stays available.
        for (const char* key : {"Save", "Print", "Import", "Export"}) QVERIFY2(!main.ToolbarButton(key)->isEnabled(), key);
        QVERIFY(main.ToolbarButton("New")->isEnabled());
        // Export without a document does nothing.
        main.ToolbarButton("Export")->setEnabled(true);
        main.ToolbarButton("Export")->trigger();
        QVERIFY(t.reporter.boxes.empty());
    }

    // With imported records not yet saved, New and Exit ask Ja / Nein / Abbrechen once;
    // Abbrechen keeps the document and the program as they were.
    void cancellingTheSaveQuestionKeepsTheDocument()
    {
        KELVRA_REQUIRE_METERSIM();
        MeterSim sim({"--profile", "nebo210"});
        QVERIFY(sim.Ok());
        // Port 1 of the settings is the simulator's device, so the search finds the simulated
        // meter.
        test::TestEnvironment t(QString("[General]\r\nOnlyNebo650=False\r\n[Ports]\r\n1=%1\r\n").arg(sim.Device()));
        frmMain main(t.env);
        main.show();
        // Queued for whatever box the meter search shows.
        t.reporter.answers = {MsgAnswer::Ok};
        main.SearchAndReport(false);
        QPointer<frmDocument> doc = main.ActiveDocument();
        doc->MenuImport();
        QVERIFY(doc->Changed());
        // Kept so the checks after Abbrechen can prove the records are unchanged.
        const std::string records = doc->MVals();
        // Cleared so the counts below count only the save questions.
        t.reporter.boxes.clear();

        t.reporter.answers = {MsgAnswer::Cancel};
        main.MenuFileNew();
        QCOMPARE(t.reporter.boxes.size(), size_t(1));
        // Escape maps to Cancel for these buttons, and the queued Cancel stands for it.
        QVERIFY(t.reporter.boxes[0].buttons == MsgButtons::YesNoCancelDefaultYes);
        QCOMPARE(main.NumDocs(), int16_t(1));
        QCOMPARE(main.ActiveDocument(), doc.data());
        QCOMPARE(doc->MVals(), records);

        t.reporter.answers = {MsgAnswer::Cancel};
        // Cancel on exit keeps the program: the window stays visible with the same document.
        main.MenuFileExit();
        QCOMPARE(t.reporter.boxes.size(), size_t(2));
        QVERIFY(main.isVisible());
        QCOMPARE(main.ActiveDocument(), doc.data());

        // Nein: the records go, a new document takes the window's place.
        t.reporter.answers = {MsgAnswer::No};
        main.MenuFileNew();
        QCOMPARE(t.reporter.boxes.size(), size_t(3));
        QCOMPARE(main.NumDocs(), int16_t(1));
        QVERIFY(main.ActiveDocument() != doc.data());
        QVERIFY(!main.ActiveDocument()->Changed());
    }

    void singleModelModeOffline()
    {
        // OnlyNebo650=True switches off the pH protocol and the user programs, while turbidity
        // stays on in both the main and the document menus.
        test::TestEnvironment t("[General]\r\nOnlyNebo650=True\r\n");
        frmMain main(t.env);
        QVERIFY(!test::MenuItem(main, "mnuCalProtPH")->isEnabled());
        QVERIFY(test::MenuItem(main, "mnuCalProtTurb")->isEnabled());
        QVERIFY(!test::Menu(main, "mnuPrograms")->menuAction()->isEnabled());
        QVERIFY(!main.ToolbarButton("UsrProgs")->isEnabled());
        QVERIFY(!test::MenuItem(*main.ActiveDocument(), "mnuCalProtPH")->isEnabled());
    }

    void toolbarFollowsTheViewMenu()
    {
        test::TestEnvironment t;
        frmMain main(t.env);
        main.show();
        frmDocument* doc = main.ActiveDocument();
        // Toggled from the document's copy of the menu: the main window's toolbar hides and both
        // check marks follow.
        test::MenuItem(*doc, "mnuViewToolbar")->trigger();
        QVERIFY(!main.ToolbarIsChecked());
        QVERIFY(!test::Child<QToolBar>(main, "tbToolBar")->isVisible());
        QVERIFY(!test::MenuItem(*doc, "mnuViewToolbar")->isChecked());
        // Called on the main window it brings the toolbar back and rechecks the document's item.
        main.MenuViewToolbar();
        QVERIFY(test::Child<QToolBar>(main, "tbToolBar")->isVisible());
        QVERIFY(test::MenuItem(*doc, "mnuViewToolbar")->isChecked());
    }

    void placementIsRestoredAndStoredInTwips()
    {
        test::TestEnvironment t;
        {
            frmMain main(t.env);
            const double dpi = main.logicalDpiX();
            // Placement is kept in twips, 1440 per inch: 1000 twips at 96 dpi is 66.67, rounded to
            // 67 pixels.
            QCOMPARE(main.pos(), QPoint(qRound(1000 * dpi / 1440), qRound(1000 * dpi / 1440)));
            // At first start the designed size, widened to show every menu and status panel.
            QCOMPARE(main.height(), qRound(6500 * dpi / 1440));
            QVERIFY(main.width() >= qRound(6500 * dpi / 1440));
            QVERIFY(main.width() >= main.menuBar()->sizeHint().width());
            QVERIFY(main.width() >= main.statusBar()->sizeHint().width());
            main.show();
            main.move(144, 96);
            main.resize(720, 480);
            QVERIFY(main.close());
            // Stored back in twips: 144 pixels at 96 dpi give 2160.
            QCOMPARE(t.Stored("Settings/MainLeft"), QString::number(144 * 1440 / dpi));
            QCOMPARE(t.Stored("Settings/MainWidth"), QString::number(720 * 1440 / dpi));
        }
        {
            frmMain main(t.env);
            QCOMPARE(main.pos(), QPoint(144, 96));
            QCOMPARE(main.size(), QSize(720, 480));
            main.show();
            // Resized while minimised, so the close must not store the 300 by 300.
            main.showMinimized();
            main.resize(300, 300);
            QVERIFY(main.close());
        }
        // The window is gone by now, so the DPI comes from the primary screen.
        const double dpi = QApplication::primaryScreen()->logicalDotsPerInchX();
        QCOMPARE(t.Stored("Settings/MainWidth"), QString::number(720 * 1440 / dpi));  // minimised: nothing stored
        {
            // Maximised at the end: maximised again at the next start, the normal place kept.
            frmMain main(t.env);
            main.show();
            main.showMaximized();
            QVERIFY(main.close());
        }
        QCOMPARE(t.Stored("Settings/MainMaximized"), QString("1"));
        // Closing maximised stores the flag but keeps the normal width from before.
        QCOMPARE(t.Stored("Settings/MainWidth"), QString::number(720 * 1440 / dpi));
        frmMain main(t.env);
        // The maximised state is restored at construction, before the window is shown.
        QVERIFY(main.windowState() & Qt::WindowMaximized);
    }

    void f1OpensHelpAlsoInModalWindows()
    {
        test::TestEnvironment t;
        // Help pages are written into the program folder so the help window has pages to open.
        QDir(t.ProgramFolder()).mkpath("Help/KelvraHlp_d");
        for (const char* page : {"index.html", "10000.html", "start.html"}) {
            QFile f(t.ProgramFolder() + "/Help/KelvraHlp_d/" + page);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<html><body>Hilfe</body></html>");
        }
        frmMain main(t.env);
        main.show();
        QString page;
        bool visible = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            QVERIFY(box);
            // The box limits input to 15 characters, like the login.
            QCOMPARE(box->findChild<QLineEdit*>()->maxLength(), 15);  // as at the login
            // F1 goes to the modal dialog itself; the help window is then looked for among the
            // dialog's children.
            QTest::keyClick(box, Qt::Key_F1);
            if (auto* help = box->findChild<HelpWindow*>()) {
                page = QFileInfo(help->CurrentPage()).fileName();
                visible = help->isVisible();  // not blocked: it belongs to the modal window
            }
            box->reject();
        });
        // Blocks until the lambda rejects the box.
        test::MenuItem(main, "mnuChangeUser")->trigger();
        QVERIFY2(visible, "F1 in the modal window opened the help");
        QCOMPARE(page, QString("start.html"));  // the topic of the login and the change of user
        QVERIFY(t.reporter.boxes.empty());
    }

    // The program console is the main window's modal child, on the working directory's files.
    void theMainWindowOpensTheConsoleModally()
    {
        test::TestEnvironment t;
        frmMain main(t.env);
        QDir(t.Path("")).mkpath("progs");
        UserProgram program;
        // Eleven header fields; the first, 905, reappears in the console's list entry.
        const std::array<std::string, 11> head = {"905", "Fe", "16", "517", "0.0", "2.0", "0.01", "0.5", "0.01", "Fe", "mg/l"};
        for (size_t i = 0; i < head.size(); ++i) program[i] = head[i];
        QFile f(t.Path("progs/PROG 905.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(ProgramFileText(program)));
        f.close();
        // The console lists the programs from this folder, which holds only the file written
        // above.
        main.GetServices().usrDefProg.SetWorkDir(t.Path("progs").toStdString());
        QString seen;
        bool modal = false;
        QTimer::singleShot(0, [&] {
            auto* c = qobject_cast<frmProgConsole*>(QApplication::activeModalWidget());
            // When no console is modal, `modal` stays false and `seen` empty, so the checks after
            // the call fail.
            if (!c) return;
            modal = c->isModal() && HelpContextOf(c) == 20000;
            auto* files = test::Child<QListWidget>(*c, "lstProgsPC");
            seen = files->count() ? files->item(0)->text() : QString();
            QTest::mouseClick(test::Button(*c, "cmdCancel"), Qt::LeftButton);
        });
        // The console's files here come from the folder set with SetWorkDir above.
        main.MenuProgsUserDef();  // returns once the console is closed
        QVERIFY(modal);
        QCOMPARE(seen, QString("905   (PROG 905.csv)"));
        QVERIFY(t.reporter.boxes.empty());
    }

    void changeUser()
    {
        test::TestEnvironment t;
        frmMain main(t.env);
        // Cases run in order on the same window: a cancel keeps the previous name, an accepted
        // empty name also shows as two spaces, 20 characters are cut to 15 and ';' becomes '.'.
        const struct { QString answer; QString shown; } cases[] = {
            {"Meier", "Meier"}, {"  ", "  "}, {QString(), "  "}, {"", "  "}, {"12345678901234567890", "123456789012345"},
            {"a;b", "a.b"},
        };
        for (const auto& c : cases) {
            AnswerInputBox(c.answer);
            test::MenuItem(main, "mnuChangeUser")->trigger();
            QCOMPARE(test::Label(main, "sbPanel5")->text(), c.shown);
        }
        // The login service keeps the last name with its ';' replaced.
        QCOMPARE(QString::fromStdString(main.GetServices().login.UserName()), QString("a.b"));
    }

    // The name box takes no more than the 15 characters a name keeps, so none is cut unseen.
    void changeUserTakesFifteenTypedCharacters()
    {
        test::TestEnvironment t;
        frmMain main(t.env);
        QString inTheBox;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            QVERIFY(box);
            auto* name = box->findChild<QLineEdit*>();
            // Twenty characters are typed; the box's 15-character limit stops the rest.
            QTest::keyClicks(name, "Labor-Schulze-Meier1");  // 20 characters
            inTheBox = name->text();
            box->accept();
        });
        test::MenuItem(main, "mnuChangeUser")->trigger();
        QCOMPARE(inTheBox, QString("Labor-Schulze-M"));
        // The panel shows exactly what the box held, so nothing is cut after input.
        QCOMPARE(test::Label(main, "sbPanel5")->text(), inTheBox);
    }
};

QTEST_MAIN(frmMainTest)
#include "frmMainTest.moc"
