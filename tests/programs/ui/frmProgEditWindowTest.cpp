// The program editor as a window on a 1024 × 768 screen: its two views, where it stands, what
// the read-only fields look like, and closing with typed changes.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "app/WindowServices.h"
#include "ui/Dialogs.h"
#include "app/frmMain.h"
#include "programs/ui/CalChart.h"
#include "programs/ui/frmProgConsole.h"
#include "programs/ui/frmProgEdit.h"
#include "programs/ui/ProgramConsoleBench.h"
#include "support/TestEnvironment.h"

using namespace kelvra;

namespace {

using Program = test::ProgramConsoleBench;

void SetPairs(frmProgEdit& e, const std::vector<std::pair<QString, QString>>& pairs)
{
    for (size_t i = 0; i < pairs.size(); ++i) {
        e.txtValX[i]->setText(pairs[i].first);
        e.txtValY[i]->setText(pairs[i].second);
    }
}

// The darkest colour inside the field as the window paints it: the colour its text is shown in.
QColor ShownTextColour(QWidget* field)
{
    const QImage image = field->grab().toImage();
    // Inside the frame, and left of a list's arrow.
    const QRect inner = field->rect().adjusted(4, 4, -4, -4).intersected(QRect(0, 0, field->width() / 2 + 4, field->height()));
    QColor darkest = Qt::white;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.lightness() < darkest.lightness()) darkest = c;
        }
    return darkest;
}

QString ScreenFile()
{
    return QDir::temp().filePath(QString("kelvra-screen-1024x768-%1.json").arg(QCoreApplication::applicationPid()));
}

}  // namespace

class frmProgEditWindowTest : public QObject {
    Q_OBJECT

public:
    // Before the application exists: one offscreen screen of 1024 × 768 pixels.
    static void initMain()
    {
        QFile f(ScreenFile());
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(R"({"screens": [{"name": "S1", "x": 0, "y": 0, "width": 1024, "height": 768,
                                     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + ScreenFile()).toLocal8Bit());
    }

private slots:
    void cleanupTestCase() { QFile::remove(ScreenFile()); }

    void theScreenIs1024x768() { QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1024, 768)); }

    // Grown at the screen's lower right corner, the extended editor moves to stay inside the
    // screen, and every result and the chart can be seen whole.
    void theExtendedEditorFitsTheScreen()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        Program p;
        frmProgEdit e(p.main, ForPrograms(p.main.GetServices()), p.console);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        e.move(screen.right() - e.frameGeometry().width() - 20, screen.bottom() - e.frameGeometry().height() - 20);
        QTRY_VERIFY(screen.contains(e.frameGeometry()));
        SetPairs(e, {{"0", "0.002"}, {"0.5", "0.101"}, {"1", "0.199"}, {"1.5", "0.305"}, {"2", "0.398"}});
        QVERIFY(e.Recalculate(true));
        QTest::mouseClick(e.cmdExtended, Qt::LeftButton);
        QApplication::processEvents();
        QVERIFY2(screen.contains(e.frameGeometry()),
                 qPrintable(QString("frame %1,%2 %3x%4").arg(e.frameGeometry().x()).arg(e.frameGeometry().y())
                                .arg(e.frameGeometry().width()).arg(e.frameGeometry().height())));
        auto wholeInWindow = [&](QWidget* w) {
            const QRect r(w->mapTo(&e, QPoint(0, 0)), w->size());
            return w->isVisible() && !r.isEmpty() && e.rect().contains(r);
        };
        for (QLabel* l : e.lblValues) {
            QVERIFY2(wholeInWindow(l), qPrintable(l->objectName()));
            QVERIFY2(l->width() >= l->fontMetrics().horizontalAdvance(l->text()), qPrintable(l->objectName()));
        }
        QVERIFY(wholeInWindow(e.picCalLine));
        QVERIFY(e.picCalLine->width() >= e.picCalLine->minimumWidth() && e.picCalLine->height() >= e.picCalLine->minimumHeight());
        for (size_t i = 0; i < prog::kPairs; ++i) QVERIFY(wholeInWindow(e.txtValX[i]) && wholeInWindow(e.txtValY[i]));
        QVERIFY(wholeInWindow(e.cmdTransfer));
    }

    // Where the screen has the room (1024 × 768 has it for both), each view opens at its
    // designed size, larger only where the fields need it.
    void theTwoViewsHaveTheirDesignedSizesAndPictures()
    {
        Program p;
        QFile::copy(KELVRA_BIN_DIR "/Grafics/Logo_0.gif", p.t.ProgramFolder() + "/Grafics/Logo_0.gif");
        QFile::copy(KELVRA_BIN_DIR "/Grafics/Head.png", p.t.ProgramFolder() + "/Grafics/Head.png");
        frmProgEdit e(p.main, ForPrograms(p.main.GetServices()), p.console);
        e.show();
        QVERIFY(!e.imgHead->pixmap().isNull() && !e.imgLogo->pixmap().isNull());
        auto px = [&](int twips, int dpi) { return twips * dpi / 1440; };
        // Never smaller than designed; larger only where the fields need it.
        QVERIFY(e.width() >= px(6075, e.logicalDpiX()) && e.height() >= px(6550, e.logicalDpiY()));
        QCOMPARE(e.size(), QSize(px(6075, e.logicalDpiX()), px(6550, e.logicalDpiY())).expandedTo(e.minimumSizeHint()));
        QVERIFY(e.linDiv->isHidden());
        QCOMPARE(HelpContextOf(&e), 20020);  // a change, collapsed
        const QSize collapsed = e.size();
        QTest::mouseClick(e.cmdExtended, Qt::LeftButton);
        QCOMPARE(HelpContextOf(&e), 20030);
        QVERIFY(e.width() >= px(13770, e.logicalDpiX()) && e.height() >= px(8895, e.logicalDpiY()));
        QCOMPARE(e.size(), QSize(px(13770, e.logicalDpiX()), px(8895, e.logicalDpiY())).expandedTo(e.minimumSizeHint()));
        QVERIFY(!e.linDiv->isHidden() && e.linDiv->x() < e.calSection->x());
        QCOMPARE(e.cmdExtended->text(), QString("<< Einklappen"));
        // The logo stands at the band's right end, right of the header picture.
        const QRect logo(e.imgLogo->mapTo(&e, QPoint(0, 0)), e.imgLogo->size());
        const QRect head(e.imgHead->mapTo(&e, QPoint(0, 0)), e.imgHead->size());
        QVERIFY(logo.left() >= head.right() && logo.right() < e.width());
        // Figures coming in do not make the window jump.
        const QSize extended = e.size();
        SetPairs(e, {{"0", "0.002"}, {"0.5", "0.101"}, {"1", "0.199"}, {"1.5", "0.305"}, {"2", "0.398"}});
        QVERIFY(e.Recalculate(true));
        QApplication::processEvents();
        QCOMPARE(e.size(), extended);
        QTest::mouseClick(e.cmdExtended, Qt::LeftButton);
        QCOMPARE(e.size(), collapsed);
        QVERIFY(e.linDiv->isHidden());
        QCOMPARE(HelpContextOf(&e), 20020);
        QCOMPARE(e.cmdExtended->text(), QString("Kalibration >>"));
    }

    // The console's details and, in the extended view, A0 and the slope cannot be changed but
    // are shown in the text colour of the fields that can.
    void readOnlyFieldsShowTheNormalTextColour()
    {
        Program p;
        auto dark = [](const QColor& c) { return c.lightness() < 100; };
        p.console.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.console));
        p.console.txtProgNum->setText("900");
        p.console.txtUserName->setText("Meier");
        p.console.cboLambda->setCurrentText("436");
        p.console.chkBlankRequired->setChecked(true);
        for (QWidget* w : std::initializer_list<QWidget*>{p.console.txtProgNum, p.console.txtUserName, p.console.cboLambda,
                                                          p.console.chkBlankRequired}) {
            QVERIFY2(dark(ShownTextColour(w)), qPrintable(w->objectName() + " " + ShownTextColour(w).name()));
            // Nothing typed or chosen reaches it.
            if (auto* e = qobject_cast<QLineEdit*>(w)) {
                const QString before = e->text();
                QTest::keyClicks(e, "7");
                QCOMPARE(e->text(), before);
            } else {
                QVERIFY(!w->isEnabled());
            }
        }

        frmProgEdit e(p.main, ForPrograms(p.main.GetServices()), p.console);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        QTest::mouseClick(e.cmdExtended, Qt::LeftButton);
        QApplication::processEvents();
        for (QLineEdit* f : {e.txtE0, e.txtSlope, e.txtUserName}) {
            QVERIFY2(dark(ShownTextColour(f)), qPrintable(f->objectName() + " " + ShownTextColour(f).name()));
            QVERIFY(f->isReadOnly());
        }
        // Collapsed, E0 and the slope are typed again.
        QTest::mouseClick(e.cmdExtended, Qt::LeftButton);
        QVERIFY(!e.txtE0->isReadOnly() && !e.txtSlope->isReadOnly());
    }

    // Escape, Abbrechen and the close box let typed changes go only when the user says so;
    // without changes, or once stored, the editor closes at once.
    void closingWithChangesAsksFirst_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("Abbrechen") << "cancel";
        QTest::newRow("close box") << "close";
    }
    void closingWithChangesAsksFirst()
    {
        QFETCH(QString, how);
        Program p;
        frmProgEdit e(p.main, ForPrograms(p.main.GetServices()), p.console);
        auto close = [&] {
            if (how == "escape") QTest::keyClick(&e, Qt::Key_Escape);
            if (how == "cancel") QTest::mouseClick(e.cmdCancel, Qt::LeftButton);
            if (how == "close") e.close();
        };
        e.show();
        close();
        QVERIFY(!e.isVisible());
        QVERIFY(p.t.reporter.boxes.empty());

        e.show();
        e.txtModel->setFocus();
        e.txtModel->selectAll();
        QTest::keyClicks(e.txtModel, "Cu");
        QTest::mouseClick(e.cmdExtended, Qt::LeftButton);
        QTest::keyClicks(e.txtValX[0], "0.5");
        p.t.reporter.answers = {MsgAnswer::No};
        close();
        QVERIFY(e.isVisible());
        QCOMPARE(p.t.reporter.boxes.size(), size_t(1));
        QCOMPARE(p.t.reporter.boxes[0].text,
                 std::string("Die Änderungen am Programm wurden nicht gespeichert. Möchten Sie sie verwerfen?"));
        QVERIFY(p.t.reporter.boxes[0].buttons == MsgButtons::YesNoDefaultNo);
        QCOMPARE(e.txtModel->text(), QString("Cu"));
        QCOMPARE(e.txtValX[0]->text(), QString("0.5"));

        // Stored in a file: nothing is lost by closing.
        const QString file = p.t.Path("progs/PROG 900.csv");
        e.askSaveName = [&](const QString&) { return file; };
        QTest::mouseClick(e.cmdSaveFile, Qt::LeftButton);
        QVERIFY(QFile::exists(file));
        p.t.reporter.boxes.clear();
        close();
        QVERIFY(!e.isVisible());
        QVERIFY(p.t.reporter.boxes.empty());

        // Changed again, Ja lets the change go.
        e.show();
        QTest::keyClicks(e.txtValY[0], "0.1");
        p.t.reporter.answers = {MsgAnswer::Yes};
        close();
        QVERIFY(!e.isVisible());
        QCOMPARE(p.t.reporter.boxes.size(), size_t(1));
    }
};

QTEST_MAIN(frmProgEditWindowTest)
#include "frmProgEditWindowTest.moc"
