#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "ui/HelpWindow.h"
#include "app/frmMain.h"
#include "measure/ui/frmDocument.h"
#include "support/TestEnvironment.h"

using namespace kelvra;

namespace {

QStringList MenuTitles(QMenuBar* bar)
{
    QStringList titles;
    for (QAction* a : bar->actions())
        if (a->isVisible()) titles << a->text();
    return titles;
}

// Answers the next input box with `text` (or cancels it when `text` is null).
void AnswerInputBox(const QString& text)
{
    QTimer::singleShot(0, [text] {
        auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        QVERIFY(box);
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
                 QStringList({"&Datei", "&Login", "Datenaus&tausch", "&Programme", "&Ansicht", "&Hilfe"}));
        QCOMPARE(main.menuBar()->actions().size(), 7);  // the window menu exists, hidden
        frmDocument* doc = main.ActiveDocument();
        QVERIFY(doc);
        QCOMPARE(doc->mnuFileClose->text(), QString("S&chließen"));
        QCOMPARE(doc->mnuFileSave->shortcut(), QKeySequence("Ctrl+S"));
        QVERIFY(!doc->mnuFilePrint->isVisible());
        QCOMPARE(doc->mnuExport->text(), QString("&Export (.xls)"));
        QVERIFY(!doc->mnuWindow->menuAction()->isVisible());
        QCOMPARE(doc->windowTitle(), QString("Datensätze"));

        // Without a document the main window's own menus show.
        QVERIFY(main.CloseDocument(doc));
        QCOMPARE(main.NumDocs(), int16_t(0));
        QCOMPARE(MenuTitles(main.menuBar()),
                 QStringList({"&Datei", "&Login", "Datenaus&tausch", "&Programme", "&Ansicht", "&Hilfe"}));
        QCOMPARE(main.mnuFileNew->shortcut(), QKeySequence("Ctrl+N"));
        QCOMPARE(main.mnuFileOpen->text(), QString("Ö&ffnen..."));
        QCOMPARE(main.mnuCalProtTurb->text(), QString("&Trübung"));
        QCOMPARE(main.mnuChangeUser->text(), QString("&Benutzer ändern"));
        QVERIFY(!main.mnuWindow->menuAction()->isVisible());
        QVERIFY(!main.mnuWindow->menuAction()->isEnabled());
        QVERIFY(main.mnuViewToolbar->isChecked());

        QStringList keys, tips;
        for (QAction* a : main.tbToolBar->actions())
            if (a->isSeparator()) {
                keys << "|";
            } else {
                keys << a->objectName();
                tips << a->toolTip();
            }
        QCOMPARE(keys, QStringList({"New", "Open", "Save", "|", "Print", "|", "Import", "Export", "|", "UsrProgs"}));
        QCOMPARE(tips, QStringList({"Neu", "Öffnen", "Speichern", "Drucken", "Datensätze importieren",
                                    "als .xls exportieren", "Benutzerdefinierte Programme"}));
        QStringList panelTips;
        for (QLabel* p : main.sbPanels) panelTips << p->toolTip();
        QCOMPARE(panelTips, QStringList({"Schnittstelle", "Baudrate", "Messgerät", "Seriennummer", "Benutzer", "", ""}));
        QCOMPARE(main.sbPanels[0]->text(), QString("offline"));
        QVERIFY(!main.sbPanels[5]->text().isEmpty());
        QVERIFY(!main.sbPanels[6]->text().isEmpty());
    }

    void oneDocumentAtATimeAndTheButtonsFollow()
    {
        test::TestEnvironment t;
        frmMain main(t.env);
        frmDocument* first = main.ActiveDocument();
        QPointer<frmDocument> firstGuard(first);
        QTest::mouseClick(main.tbToolBar->widgetForAction(main.ToolbarButton("New")), Qt::LeftButton);
        QCOMPARE(main.NumDocs(), int16_t(1));
        QVERIFY(main.ActiveDocument() != first);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(firstGuard.isNull());

        // Offline: import is off; the document buttons are on while a document is open.
        QVERIFY(main.ToolbarButton("Save")->isEnabled());
        QVERIFY(main.ToolbarButton("Export")->isEnabled());
        QVERIFY(!main.ToolbarButton("Import")->isEnabled());
        QVERIFY(!main.ActiveDocument()->mnuImport->isEnabled());
        QVERIFY(main.mnuPrograms->menuAction()->isEnabled());

        main.ActiveDocument()->mnuFileClose->trigger();
        QCOMPARE(main.NumDocs(), int16_t(0));
        for (const char* key : {"Save", "Print", "Import", "Export"}) QVERIFY2(!main.ToolbarButton(key)->isEnabled(), key);
        QVERIFY(main.ToolbarButton("New")->isEnabled());
        // Export without a document does nothing.
        main.ToolbarButton("Export")->setEnabled(true);
        main.ToolbarButton("Export")->trigger();
        QVERIFY(t.reporter.boxes.empty());
    }

    void singleModelModeOffline()
    {
        test::TestEnvironment t("[General]\r\nOnlyNebo650=True\r\n");
        frmMain main(t.env);
        QVERIFY(!main.mnuCalProtPH->isEnabled());
        QVERIFY(main.mnuCalProtTurb->isEnabled());
        QVERIFY(!main.mnuPrograms->menuAction()->isEnabled());
        QVERIFY(!main.ToolbarButton("UsrProgs")->isEnabled());
        QVERIFY(!main.ActiveDocument()->mnuCalProtPH->isEnabled());
    }

    void toolbarFollowsTheViewMenu()
    {
        test::TestEnvironment t;
        frmMain main(t.env);
        main.show();
        frmDocument* doc = main.ActiveDocument();
        doc->mnuViewToolbar->trigger();
        QVERIFY(!main.ToolbarIsChecked());
        QVERIFY(!main.tbToolBar->isVisible());
        QVERIFY(!doc->mnuViewToolbar->isChecked());
        main.MenuViewToolbar();
        QVERIFY(main.tbToolBar->isVisible());
        QVERIFY(doc->mnuViewToolbar->isChecked());
    }

    void placementIsRestoredAndStoredInTwips()
    {
        test::TestEnvironment t;
        {
            frmMain main(t.env);
            const double dpi = main.logicalDpiX();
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
            QCOMPARE(t.Stored("Settings/MainLeft"), QString::number(144 * 1440 / dpi));
            QCOMPARE(t.Stored("Settings/MainWidth"), QString::number(720 * 1440 / dpi));
        }
        {
            frmMain main(t.env);
            QCOMPARE(main.pos(), QPoint(144, 96));
            QCOMPARE(main.size(), QSize(720, 480));
            main.show();
            main.showMinimized();
            main.resize(300, 300);
            QVERIFY(main.close());
        }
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
        QCOMPARE(t.Stored("Settings/MainWidth"), QString::number(720 * 1440 / dpi));
        frmMain main(t.env);
        QVERIFY(main.windowState() & Qt::WindowMaximized);
    }

    void f1OpensHelpAlsoInModalWindows()
    {
        test::TestEnvironment t;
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
            QCOMPARE(box->findChild<QLineEdit*>()->maxLength(), 15);  // as at the login
            QTest::keyClick(box, Qt::Key_F1);
            if (auto* help = box->findChild<HelpWindow*>()) {
                page = QFileInfo(help->CurrentPage()).fileName();
                visible = help->isVisible();  // not blocked: it belongs to the modal window
            }
            box->reject();
        });
        main.mnuChangeUser->trigger();
        QVERIFY2(visible, "F1 in the modal window opened the help");
        QCOMPARE(page, QString("start.html"));  // the topic of the login and the change of user
        QVERIFY(t.reporter.boxes.empty());
    }

    void changeUser()
    {
        test::TestEnvironment t;
        frmMain main(t.env);
        const struct { QString answer; QString shown; } cases[] = {
            {"Meier", "Meier"}, {"  ", "  "}, {QString(), "  "}, {"", "  "}, {"12345678901234567890", "123456789012345"},
            {"a;b", "a.b"},
        };
        for (const auto& c : cases) {
            AnswerInputBox(c.answer);
            main.mnuChangeUser->trigger();
            QCOMPARE(main.sbPanels[4]->text(), c.shown);
        }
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
            QTest::keyClicks(name, "Labor-Schulze-Meier1");  // 20 characters
            inTheBox = name->text();
            box->accept();
        });
        main.mnuChangeUser->trigger();
        QCOMPARE(inTheBox, QString("Labor-Schulze-M"));
        QCOMPARE(main.sbPanels[4]->text(), inTheBox);
    }
};

QTEST_MAIN(frmMainTest)
#include "frmMainTest.moc"
