/*
 * Tests the program's dialogs by driving them as a user would: the open-file dialog, login, wait
 * and confirmation windows, the directory chooser, the about window, deleting to the trash, and
 * the help window. A test that makes a blocking modal call first queues a driver with WhenModal.
 * The driver runs inside that call's own event loop, acts on the active modal window, and the call
 * then returns the result the test checks. Most tests build a TestEnvironment whose temporary
 * program folder holds a Settings.ini, read it through CIni into InstallationSettings, and hand
 * that to the window. Its RecordingReporter keeps the message boxes and answers questions.
 */
#include <QAbstractProxyModel>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "support/Child.h"
#include "settings/CIni.h"
#include "settings/CLogin.h"
#include "settings/Settings.h"
#include "settings/SafeDelete.h"
#include "ui/Dialogs.h"
#include "ui/FileDialogs.h"
#include "ui/HelpWindow.h"
#include "app/frmLogin.h"
#include "core/Reporter.h"
#include "platform/QtLocale.h"
#include "support/TestEnvironment.h"

using namespace kelvra;

// Receives the addresses the about window would open in the browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Addresses in the order the clicks asked to open them; the about test checks both their
    // content and their count.
    QList<QUrl> urls;
public slots:
    // Must stay a slot named "open", because QDesktopServices::setUrlHandler calls it by that name
    // for each https link.
    void open(const QUrl& url) { urls << url; }
};

class DialogsTest : public QObject {
    Q_OBJECT

    // Runs `drive` on the next modal window once it is open.
    static void WhenModal(std::function<void(QWidget*)> drive)
    {
        // A zero-delay timer fires at the next turn of the event loop, which is the loop the modal
        // call starts, so the window is already the active modal widget by then.
        QTimer::singleShot(0, [drive] {
            // Null when no modal window is open, for example when the call under test returned
            // without showing one; the check below then records a failure.
            QWidget* w = QApplication::activeModalWidget();
            QVERIFY(w);
            // A failing check inside `drive` only returns from this lambda, so tests copy results
            // out and check them after the modal call returns.
            drive(w);
        });
    }

private slots:
    // The file list writes sizes and dates as the program does (German where the system has no
    // locale), and every column and the whole list show without cutting or scrolling sideways.
    void fileDialogsWriteAsTheProgramDoesAndShowTheirColumnsWhole()
    {
        // Each test has its own temporary folder, removed with this object, so file names never
        // clash between runs.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("Unterordner"));
        const QString file = dir.filePath("messwerte.csv");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 19,478 bytes gives a fixed size text to compare, 19478 / 1024 ≈ 19.02 KiB.
            f.write(QByteArray(19478, 'x'));
        }
        // The first dialog ends in the folder, where the next one starts.
        WhenModal([file](QWidget* w) {
            // Typing the full path and invoking accept by name ends the dialog as if the user
            // pressed Open.
            w->findChild<QLineEdit*>("fileNameEdit")->setText(file);
            QMetaObject::invokeMethod(w, "accept");
        });
        // The returned path uses native separators, so the expected path is converted the same
        // way.
        QCOMPARE(AskOpenFileName(nullptr, "Öffnen", "Messwerte", "csv"), QDir::toNativeSeparators(file));

        // Filled by the driver and checked after the dialog closes. `scrolls` starts true and
        // `onScreen` false so that a driver stopped early still fails the checks below.
        QString date, size, expectedDate;
        QStringList cut;
        bool scrolls = true, onScreen = false;
        WhenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            auto* view = dialog->findChild<QTreeView*>("treeView");
            auto* files = dialog->findChild<QFileSystemModel*>();
            QVERIFY(view && files);
            // The view may show a proxy model on top of the file system model, so the source index
            // is mapped before its text is read.
            const auto shown = [&](const QString& path, int column) {
                QModelIndex index = files->index(path, column);
                if (auto* proxy = qobject_cast<QAbstractProxyModel*>(view->model())) index = proxy->mapFromSource(index);
                return index.data().toString();
            };
            // The file system model fills its columns in the background; this waits for the file's
            // size (column 1) and the folder's type (column 2).
            QTRY_VERIFY(!shown(file, 1).isEmpty() && !shown(dir.filePath("Unterordner"), 2).isEmpty());
            date = shown(file, 3);
            size = shown(file, 1);
            // The expected date uses the same locale and short format the program uses for its own
            // dates.
            expectedDate = UserLocale().toString(files->lastModified(files->index(file)), QLocale::ShortFormat);
            QHeaderView* header = view->header();
            // A column counts as cut when its width is below the larger of its content's and its
            // header's size hint, reported as e.g. "Size 60 < 72".
            const auto cutColumns = [&] {
                QStringList columns;
                for (int column = 1; column < 4; ++column) {
                    const int wanted = std::max(static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column),
                                                header->sectionSizeHint(column));
                    if (header->sectionSize(column) < wanted)
                        columns << QString("%1 %2 < %3").arg(header->model()->headerData(column, Qt::Horizontal).toString())
                                       .arg(header->sectionSize(column)).arg(wanted);
                }
                return columns;
            };
            // Columns may be resized after the first paint, so this waits for them to fit before
            // taking the final result.
            QTRY_COMPARE(cutColumns(), QStringList());
            cut = cutColumns();
            // A horizontal scroll bar maximum of 0 means the list never scrolls sideways.
            QTRY_COMPARE(view->horizontalScrollBar()->maximum(), 0);
            scrolls = false;
            // The whole frame, title bar included, must lie within the screen's available area.
            onScreen = dialog->screen()->availableGeometry().contains(dialog->frameGeometry());
            // Rejecting makes this second call return an empty string.
            dialog->reject();
        });
        QCOMPARE(AskOpenFileName(nullptr, "Öffnen", "Messwerte", "csv"), QString());
        QCOMPARE(date, expectedDate);
        QCOMPARE(size, UserLocale().formattedDataSize(19478));
        // With a C system locale the program falls back to German, so 19.02 KiB is written with a
        // decimal comma.
        if (QLocale::system().language() == QLocale::C) QCOMPARE(size, QString("19,02 KiB"));
        QCOMPARE(cut, QStringList());
        QVERIFY2(!scrolls, "the list scrolls sideways");
        QVERIFY(onScreen);
    }

    // Covers OK with a typed name, OK with nothing typed, and Cancel, each on a fresh CLogin.
    void loginFillsCLogin()
    {
        test::TestEnvironment t;
        CIni ini(t.reporter);
        InstallationSettings settings(ini, t.ProgramFolder().toStdString());
        {
            CLogin login;
            frmLogin window(nullptr, login, settings);
            QCOMPARE(test::Label(window, "lblUserName")->text(), QString("Benutzer:"));
            QCOMPARE(test::Child<QRadioButton>(window, "optWorkOffline")->text(), QString("offline arbeiten"));
            QVERIFY(test::Child<QRadioButton>(window, "optSearchDevice")->isChecked());
            // The typed semicolon comes out as a dot.
            QTest::keyClicks(test::Field(window, "txtUserName"), "a;b");
            QCOMPARE(test::Field(window, "txtUserName")->text(), QString("a.b"));
            // The field keeps 15 characters, so "a.b" plus 24 letters ends as "a.bcdefghijklmn".
            QTest::keyClicks(test::Field(window, "txtUserName"), "cdefghijklmnopqrstuvwxyz");
            QCOMPARE(test::Field(window, "txtUserName")->text().size(), 15);
            QTest::mouseClick(test::Child<QRadioButton>(window, "optWorkOffline"), Qt::LeftButton);
            QTest::mouseClick(test::Button(window, "cmdOK"), Qt::LeftButton);
            QVERIFY(login.Successful());
            QVERIFY(!login.SearchDevice());
            QCOMPARE(QString::fromStdString(login.UserName()), QString("a.bcdefghijklmn"));
        }
        {
            CLogin login;
            frmLogin window(nullptr, login, settings);
            QTest::mouseClick(test::Button(window, "cmdOK"), Qt::LeftButton);
            // With no name typed, OK stores "---" and keeps the default of searching for the
            // device.
            QCOMPARE(QString::fromStdString(login.UserName()), QString("---"));
            QVERIFY(login.SearchDevice());
        }
        {
            CLogin login;
            frmLogin window(nullptr, login, settings);
            QTest::keyClicks(test::Field(window, "txtUserName"), "Meier");
            // Cancel leaves the login unsuccessful and drops the typed name.
            QTest::mouseClick(test::Button(window, "cmdCancel"), Qt::LeftButton);
            QVERIFY(!login.Successful());
            QCOMPARE(QString::fromStdString(login.UserName()), QString());
        }
    }

    // The stop callback must run exactly once per window, whether the window closes by the cancel
    // button or by the close box.
    void waitWindowStopsTheExchangeOnceWhenItCloses()
    {
        test::TestEnvironment t;
        CIni ini(t.reporter);
        InstallationSettings settings(ini, t.ProgramFolder().toStdString());
        int stops = 0;
        {
            // The lambda passed last is the stop action; counting its calls shows how often the
            // window stops the exchange.
            frmWait wait(nullptr, settings, [&] { ++stops; });
            QCOMPARE(wait.windowTitle(), QString("Information"));
            wait.show();
            // SetText returns true when the text was shown.
            QVERIFY(wait.SetText("Suche Messgerät..."));
            QCOMPARE(wait.findChild<QLabel*>("lblText")->text(), QString("Suche Messgerät..."));
            QCOMPARE(wait.findChild<QLabel*>("lblPleaseWait")->text(), QString("Bitte warten..."));
            // The click both stops the exchange and hides the window.
            QTest::mouseClick(wait.findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
            QCOMPARE(stops, 1);
            QVERIFY(!wait.isVisible());
        }
        QCOMPARE(stops, 1);  // the caller's unload after the cancel adds nothing
        {
            frmWait wait(nullptr, settings, [&] { ++stops; });
            wait.show();
            wait.close();  // the close box
        }
        QCOMPARE(stops, 2);
    }

    // Return, even twice and on the focused button, never stops the exchange: no button is the
    // default. Escape does.
    void onlyEscapeOrAClickStopsTheWait()
    {
        test::TestEnvironment t;
        CIni ini(t.reporter);
        InstallationSettings settings(ini, t.ProgramFolder().toStdString());
        int stops = 0;
        frmWait wait(nullptr, settings, [&] { ++stops; });
        wait.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wait));
        auto* cancel = wait.findChild<QPushButton*>("cmdCancel");
        cancel->setFocus();
        // No button is default or auto-default, so Return and Enter have no button to click.
        for (QPushButton* b : wait.findChildren<QPushButton*>()) QVERIFY(!b->isDefault() && !b->autoDefault());
        // Each key goes both to the focused cancel button and to the window itself.
        for (int key : {Qt::Key_Return, Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(cancel, Qt::Key(key));
            QTest::keyClick(&wait, Qt::Key(key));
        }
        QCOMPARE(stops, 0);
        QVERIFY(wait.isVisible());
        // Escape closes the window and stops the exchange once.
        QTest::keyClick(&wait, Qt::Key_Escape);
        QCOMPARE(stops, 1);
        QVERIFY(!wait.isVisible());
    }

    // Result is true only when Yes is chosen and OK clicked. No with OK, the close box, and Cancel
    // each give false, even with Yes checked.
    void confirmationNeedsYesAndOk()
    {
        test::TestEnvironment t;
        CIni ini(t.reporter);
        InstallationSettings settings(ini, t.ProgramFolder().toStdString());
        frmConfirm confirm(nullptr, settings);
        QCOMPARE(confirm.windowTitle(), QString("Frage"));
        QVERIFY(confirm.SetText("Wirklich alle Programme löschen?"));
        QVERIFY(test::Child<QRadioButton>(confirm, "optNo")->isChecked());

        // Result shows the window modally, so the queued driver clicks OK inside that call.
        WhenModal([&](QWidget*) { QTest::mouseClick(test::Button(confirm, "cmdOK"), Qt::LeftButton); });
        QVERIFY(!confirm.Result());
        WhenModal([&](QWidget*) {
            test::Child<QRadioButton>(confirm, "optYes")->setChecked(true);
            QTest::mouseClick(test::Button(confirm, "cmdOK"), Qt::LeftButton);
        });
        QVERIFY(confirm.Result());
        WhenModal([&](QWidget*) {
            test::Child<QRadioButton>(confirm, "optYes")->setChecked(true);
            confirm.close();
        });
        QVERIFY(!confirm.Result());
        WhenModal([&](QWidget*) {
            test::Child<QRadioButton>(confirm, "optYes")->setChecked(true);
            QTest::mouseClick(test::Button(confirm, "cmdCancel"), Qt::LeftButton);
        });
        QVERIFY(!confirm.Result());
    }

    // Forty folders named a00 to a39 sort before "zz", so the working directory lies below the
    // first screen of the tree.
    void directoryChooserShowsTheWorkDir()
    {
        test::TestEnvironment t;
        CIni ini(t.reporter);
        InstallationSettings settings(ini, t.ProgramFolder().toStdString());
        // Many folders before it: the working directory is far down the tree.
        for (int i = 0; i < 40; ++i) QDir(t.Path("")).mkpath(QString("a%1").arg(i, 2, 10, QChar('0')));
        const QString work = t.Path("zz/Programme");
        QDir().mkpath(work);
        frmChangeDir chooser(nullptr, settings, t.reporter, work.toStdString());
        chooser.show();
        auto* tree = test::Child<QTreeView>(chooser, "dir");
        // Waits until the tree has scrolled the selected folder into the visible part of its
        // viewport.
        QTRY_VERIFY(tree->viewport()->rect().contains(tree->visualRect(tree->currentIndex())));
        QCOMPARE(chooser.SelectedDirectory(), QDir::cleanPath(work));
    }

    void directoryChooserStartsAtTheWorkDirAndCreatesDirectories()
    {
        test::TestEnvironment t;
        CIni ini(t.reporter);
        InstallationSettings settings(ini, t.ProgramFolder().toStdString());
        const QString work = t.Path("Documents");
        {
            // The chooser starts at the working directory given as its last argument.
            frmChangeDir chooser(nullptr, settings, t.reporter, work.toStdString());
            QCOMPARE(chooser.windowTitle(), QString("Verzeichnis wählen"));
            QCOMPARE(test::Button(chooser, "cmdNewDir")->text(), QString("Neu"));
            QCOMPARE(chooser.SelectedDirectory(), QDir::cleanPath(work));

            // The New button asks for the name in an input dialog; the driver answers "Daten".
            WhenModal([](QWidget* w) {
                auto* box = qobject_cast<QInputDialog*>(w);
                QVERIFY(box);
                QVERIFY(box->labelText().startsWith("Neues Verzeichnis erstellen in:"));
                QCOMPARE(box->windowTitle(), QString("Verzeichnis erstellen"));
                box->setTextValue("Daten");
                box->accept();
            });
            QTest::mouseClick(test::Button(chooser, "cmdNewDir"), Qt::LeftButton);
            // The new folder is created inside the selected one and becomes the selection.
            QVERIFY(QFileInfo(work + "/Daten").isDir());
            QCOMPARE(chooser.SelectedDirectory(), QDir::cleanPath(work + "/Daten"));

            // The same name again: an error box, nothing changes.
            chooser.OpenDirectory(work);
            WhenModal([](QWidget* w) {
                auto* box = qobject_cast<QInputDialog*>(w);
                box->setTextValue("Daten");
                box->accept();
            });
            QTest::mouseClick(test::Button(chooser, "cmdNewDir"), Qt::LeftButton);
            // The existing folder is reported in one box, and the selection stays where it was.
            QCOMPARE(t.reporter.boxes.size(), size_t(1));
            QCOMPARE(t.reporter.boxes[0].titleId, 1033);
            QCOMPARE(QString::fromStdString(t.reporter.boxes[0].text),
                     "Das Verzeichnis " + QDir::toNativeSeparators(work + "/Daten") + " ist bereits vorhanden.");

            chooser.OpenDirectory(work + "/Daten");
            // OK ends the chooser and stores the selection with native separators in Path.
            WhenModal([&](QWidget*) { QTest::mouseClick(test::Button(chooser, "cmdOK"), Qt::LeftButton); });
            QCOMPARE(QString::fromStdString(chooser.Path()), QDir::toNativeSeparators(QDir::cleanPath(work + "/Daten")));
            WhenModal([&](QWidget*) { QTest::mouseClick(test::Button(chooser, "cmdCancel"), Qt::LeftButton); });
            // Cancel leaves Path empty.
            QCOMPARE(QString::fromStdString(chooser.Path()), QString());
        }
        {
            // A working directory that no longer exists: the first drive's root.
            frmChangeDir chooser(nullptr, settings, t.reporter, t.Path("gone").toStdString());
            // Each entry of the drive combo box holds its root path as item data.
            QCOMPARE(chooser.SelectedDirectory(), QDir::cleanPath(test::Child<QComboBox>(chooser, "drv")->itemData(0).toString()));
        }
        // No separator is added after a root that already ends in one; otherwise "/" is inserted,
        // so "C:\\Lab" becomes "C:\\Lab/Daten".
        QCOMPARE(JoinDirectory("C:\\", "Daten"), QString("C:\\Daten"));
        QCOMPARE(JoinDirectory("C:\\Lab", "Daten"), QString("C:\\Lab/Daten"));
        QCOMPARE(JoinDirectory("/", "Daten"), QString("/Daten"));
    }

    void aboutWindow()
    {
        UrlCatcher catcher;
        // Routes every https address QDesktopServices would open to the catcher instead of a
        // browser.
        QDesktopServices::setUrlHandler("https", &catcher, "open");
        {
            test::TestEnvironment t("[General]\r\nManufacturer=0\r\n[About]\r\nAppName=Wasserlabor\r\n"
                                    "Disclaimer=Ohne Gewähr.\r\nInternet=https://labor.example/\r\nMail=info@labor.example\r\n");
            CIni ini(t.reporter);
            InstallationSettings settings(ini, t.ProgramFolder().toStdString());
            frmAbout about(nullptr, settings);
            // The title is "Info " followed by the AppName of Settings.ini.
            QCOMPARE(about.windowTitle(), QString("Info Wasserlabor"));
            QCOMPARE(test::Label(about, "lblAppTitle")->text(), QString("Wasserlabor"));
            // The version label shows major.minor with the patch value appended directly after the
            // minor one.
            QCOMPARE(test::Label(about, "lblVersion")->text(), QString("Version %1.%2%3").arg(KELVRA_VERSION_MAJOR).arg(KELVRA_VERSION_MINOR).arg(KELVRA_VERSION_PATCH));
            QCOMPARE(test::Label(about, "lblDisclaimer")->text(), QString("Ohne Gewähr."));
            QCOMPARE(test::Label(about, "lblInternet")->text(), QString("Internet:"));
            QCOMPARE(test::Label(about, "lblMail")->text(), QString("E-mail:"));
            // The link is drawn in pure blue to mark it as clickable.
            QCOMPARE(test::Label(about, "lblInternetValue")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
            about.show();
            QTest::mouseClick(test::Label(about, "lblInternetValue"), Qt::LeftButton);
            QCOMPARE(catcher.urls, QList<QUrl>({QUrl("https://labor.example/")}));
        }
        {
            // Without AppName the title uses "Kelvra"; an empty Internet value empties the
            // Internet labels, and with no Mail value the Mail label is empty too.
            test::TestEnvironment t("[About]\r\nInternet=\r\n");
            CIni ini(t.reporter);
            InstallationSettings settings(ini, t.ProgramFolder().toStdString());
            frmAbout about(nullptr, settings);
            QCOMPARE(about.windowTitle(), QString("Info Kelvra"));
            QCOMPARE(test::Label(about, "lblInternet")->text(), QString());
            QCOMPARE(test::Label(about, "lblInternetValue")->text(), QString());
            QCOMPARE(test::Label(about, "lblMail")->text(), QString());
            about.show();
            QTest::mouseClick(test::Label(about, "lblInternetValue"), Qt::LeftButton);
            // The count stays at the one address from the first block, so clicking an empty link
            // opens nothing.
            QCOMPARE(catcher.urls.size(), 1);  // nothing opened
        }
        // Removes the handler so later tests open links normally again.
        QDesktopServices::unsetUrlHandler("https");
    }

    void safeDeleteAsksAndMovesToTheTrash()
    {
        test::TestEnvironment t;
        const QString a = t.Path("PROG 901.csv"), b = t.Path("PROG 902.csv");
        for (const QString& f : {a, b}) {
            QFile file(f);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The recorded reporter answers the deletion question with No.
        t.reporter.answers = {MsgAnswer::No};
        // With No nothing is deleted and the call returns 1; the question names the files, here
        // checked for the second one.
        QCOMPARE(SafeDeleteFiles({a.toStdString(), b.toStdString()}, 2, t.reporter, *t.env.trash), 1);
        QVERIFY(QFileInfo::exists(a) && QFileInfo::exists(b));
        QCOMPARE(t.reporter.boxes.back().kind, MsgKind::Question);
        QVERIFY(t.reporter.boxes.back().text.find("PROG 902.csv") != std::string::npos);

        // Only the first `count` files; with a trash they are gone from the folder.
        const int rc = SafeDeleteFiles({a.toStdString(), b.toStdString()}, 1, t.reporter, *t.env.trash);
        // A return of 2 means the system has no trash for this folder, so the test cannot go on.
        if (rc == 2) QSKIP("this system offers no trash for the test's folder");
        // Only the first `count` files are handled: a goes to the trash and b stays.
        QCOMPARE(rc, 0);
        QVERIFY(!QFileInfo::exists(a));
        QVERIFY(QFileInfo::exists(b));
    }

    void helpShowsTheTopicOfAContext()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("Help/KelvraHlp_d");
        // The help set's folder is the .chm name without its extension, inside the given help
        // folder.
        const QString set = HelpSetFolder(dir.filePath("Help"), "KelvraHlp_d.chm");
        QCOMPARE(set, dir.filePath("Help/KelvraHlp_d"));
        HelpWindow help(nullptr);
        // An empty folder has no page to show, so ShowTopic returns false.
        QVERIFY(!help.ShowTopic(set, 0));  // no pages
        for (const char* page : {"index.html", "10000.html"}) {
            QFile f(set + "/" + page);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("<html><head><title>") + page + "</title></head><body>x</body></html>");
        }
        // A context id is shown from the page named after it, here 10000.html.
        QVERIFY(help.ShowTopic(set, 10000));
        QCOMPARE(QFileInfo(help.CurrentPage()).fileName(), QString("10000.html"));
        // An id without a page of its own falls back to index.html and still counts as shown.
        QVERIFY(help.ShowTopic(set, 20000));  // no page of its own: the contents
        QCOMPARE(QFileInfo(help.CurrentPage()).fileName(), QString("index.html"));
    }
};

// QTEST_MAIN creates the QApplication and runs every private slot of DialogsTest in order.
QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
