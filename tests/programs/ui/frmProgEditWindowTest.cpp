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
#include "programs/ui/CalChart.h"
#include "programs/ui/frmProgConsole.h"
#include "programs/ui/frmProgEdit.h"
#include "programs/ui/ProgramConsoleBench.h"
#include "support/Child.h"
#include "support/TestEnvironment.h"

using namespace kelvra;

namespace {

using Program = test::ProgramConsoleBench;

void SetPairs(frmProgEdit& e, const std::vector<std::pair<QString, QString>>& pairs)
{
    for (size_t i = 0; i < pairs.size(); ++i) {
        test::Field(e, QString("txtValX%1").arg(i))->setText(pairs[i].first);
        test::Field(e, QString("txtValY%1").arg(i))->setText(pairs[i].second);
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
        frmProgEdit e(p.frame, ForPrograms(p.s), p.console);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        e.move(screen.right() - e.frameGeometry().width() - 20, screen.bottom() - e.frameGeometry().height() - 20);
        QTRY_VERIFY(screen.contains(e.frameGeometry()));
        SetPairs(e, {{"0", "0.002"}, {"0.5", "0.101"}, {"1", "0.199"}, {"1.5", "0.305"}, {"2", "0.398"}});
        QVERIFY(e.Recalculate(true));
        QTest::mouseClick(test::Button(e, "cmdExtended"), Qt::LeftButton);
        QApplication::processEvents();
        QVERIFY2(screen.contains(e.frameGeometry()),
                 qPrintable(QString("frame %1,%2 %3x%4").arg(e.frameGeometry().x()).arg(e.frameGeometry().y())
                                .arg(e.frameGeometry().width()).arg(e.frameGeometry().height())));
        auto wholeInWindow = [&](QWidget* w) {
            const QRect r(w->mapTo(&e, QPoint(0, 0)), w->size());
            return w->isVisible() && !r.isEmpty() && e.rect().contains(r);
        };
        for (QLabel* l : test::ResultLabels(e)) {
            QVERIFY2(wholeInWindow(l), qPrintable(l->objectName()));
            QVERIFY2(l->width() >= l->fontMetrics().horizontalAdvance(l->text()), qPrintable(l->objectName()));
        }
        auto* chart = test::Child<CalChart>(e, "picCalLine");
        QVERIFY(wholeInWindow(chart));
        QVERIFY(chart->width() >= chart->minimumWidth() && chart->height() >= chart->minimumHeight());
        for (size_t i = 0; i < prog::kPairs; ++i)
            QVERIFY(wholeInWindow(test::Field(e, QString("txtValX%1").arg(i))) &&
                    wholeInWindow(test::Field(e, QString("txtValY%1").arg(i))));
        QVERIFY(wholeInWindow(test::Button(e, "cmdTransfer")));
    }

    // Where the screen has the room (1024 × 768 has it for both), each view opens at its
    // designed size, larger only where the fields need it.
    void theTwoViewsHaveTheirDesignedSizesAndPictures()
    {
        Program p;
        QFile::copy(KELVRA_BIN_DIR "/Grafics/Logo_0.gif", p.t.ProgramFolder() + "/Grafics/Logo_0.gif");
        QFile::copy(KELVRA_BIN_DIR "/Grafics/Head.png", p.t.ProgramFolder() + "/Grafics/Head.png");
        frmProgEdit e(p.frame, ForPrograms(p.s), p.console);
        e.show();
        QVERIFY(!test::Label(e, "imgHead")->pixmap().isNull() && !test::Label(e, "imgLogo")->pixmap().isNull());
        auto px = [&](int twips, int dpi) { return twips * dpi / 1440; };
        // Never smaller than designed; larger only where the fields need it.
        QVERIFY(e.width() >= px(6075, e.logicalDpiX()) && e.height() >= px(6550, e.logicalDpiY()));
        QCOMPARE(e.size(), QSize(px(6075, e.logicalDpiX()), px(6550, e.logicalDpiY())).expandedTo(e.minimumSizeHint()));
        QVERIFY(test::Child<QFrame>(e, "linDiv")->isHidden());
        QCOMPARE(HelpContextOf(&e), 20020);  // a change, collapsed
        const QSize collapsed = e.size();
        QTest::mouseClick(test::Button(e, "cmdExtended"), Qt::LeftButton);
        QCOMPARE(HelpContextOf(&e), 20030);
        QVERIFY(e.width() >= px(13770, e.logicalDpiX()) && e.height() >= px(8895, e.logicalDpiY()));
        QCOMPARE(e.size(), QSize(px(13770, e.logicalDpiX()), px(8895, e.logicalDpiY())).expandedTo(e.minimumSizeHint()));
        auto* divider = test::Child<QFrame>(e, "linDiv");
        QVERIFY(!divider->isHidden() && divider->x() < test::Child<QWidget>(e, "calSection")->mapTo(&e, QPoint(0, 0)).x());
        QCOMPARE(test::Button(e, "cmdExtended")->text(), QString("<< Einklappen"));
        // The logo stands at the band's right end, right of the header picture.
        const QRect logo(test::Label(e, "imgLogo")->mapTo(&e, QPoint(0, 0)), test::Label(e, "imgLogo")->size());
        const QRect head(test::Label(e, "imgHead")->mapTo(&e, QPoint(0, 0)), test::Label(e, "imgHead")->size());
        QVERIFY(logo.left() >= head.right() && logo.right() < e.width());
        // Figures coming in do not make the window jump.
        const QSize extended = e.size();
        SetPairs(e, {{"0", "0.002"}, {"0.5", "0.101"}, {"1", "0.199"}, {"1.5", "0.305"}, {"2", "0.398"}});
        QVERIFY(e.Recalculate(true));
        QApplication::processEvents();
        QCOMPARE(e.size(), extended);
        QTest::mouseClick(test::Button(e, "cmdExtended"), Qt::LeftButton);
        QCOMPARE(e.size(), collapsed);
        QVERIFY(test::Child<QFrame>(e, "linDiv")->isHidden());
        QCOMPARE(HelpContextOf(&e), 20020);
        QCOMPARE(test::Button(e, "cmdExtended")->text(), QString("Kalibration >>"));
    }

    // The console's details and, in the extended view, A0 and the slope cannot be changed but
    // are shown in the text colour of the fields that can.
    void readOnlyFieldsShowTheNormalTextColour()
    {
        Program p;
        auto dark = [](const QColor& c) { return c.lightness() < 100; };
        p.console.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.console));
        test::Field(p.console, "txtProgNum")->setText("900");
        test::Field(p.console, "txtUserName")->setText("Meier");
        test::Child<QComboBox>(p.console, "cboLambda")->setCurrentText("436");
        test::Child<QCheckBox>(p.console, "chkBlankRequired")->setChecked(true);
        for (QWidget* w : test::Children<QWidget>(p.console, {"txtProgNum", "txtUserName", "cboLambda", "chkBlankRequired"})) {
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

        frmProgEdit e(p.frame, ForPrograms(p.s), p.console);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        QTest::mouseClick(test::Button(e, "cmdExtended"), Qt::LeftButton);
        QApplication::processEvents();
        for (QLineEdit* f : {test::Field(e, "txtE0"), test::Field(e, "txtSlope"), test::Field(e, "txtUserName")}) {
            QVERIFY2(dark(ShownTextColour(f)), qPrintable(f->objectName() + " " + ShownTextColour(f).name()));
            QVERIFY(f->isReadOnly());
        }
        // Collapsed, E0 and the slope are typed again.
        QTest::mouseClick(test::Button(e, "cmdExtended"), Qt::LeftButton);
        QVERIFY(!test::Field(e, "txtE0")->isReadOnly() && !test::Field(e, "txtSlope")->isReadOnly());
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
        frmProgEdit e(p.frame, ForPrograms(p.s), p.console);
        auto close = [&] {
            if (how == "escape") QTest::keyClick(&e, Qt::Key_Escape);
            if (how == "cancel") QTest::mouseClick(test::Button(e, "cmdCancel"), Qt::LeftButton);
            if (how == "close") e.close();
        };
        e.show();
        close();
        QVERIFY(!e.isVisible());
        QVERIFY(p.t.reporter.boxes.empty());

        e.show();
        test::Field(e, "txtModel")->setFocus();
        test::Field(e, "txtModel")->selectAll();
        QTest::keyClicks(test::Field(e, "txtModel"), "Cu");
        QTest::mouseClick(test::Button(e, "cmdExtended"), Qt::LeftButton);
        QTest::keyClicks(test::Field(e, "txtValX0"), "0.5");
        p.t.reporter.answers = {MsgAnswer::No};
        close();
        QVERIFY(e.isVisible());
        QCOMPARE(p.t.reporter.boxes.size(), size_t(1));
        QCOMPARE(p.t.reporter.boxes[0].text,
                 std::string("Die Änderungen am Programm wurden nicht gespeichert. Möchten Sie sie verwerfen?"));
        QVERIFY(p.t.reporter.boxes[0].buttons == MsgButtons::YesNoDefaultNo);
        QCOMPARE(test::Field(e, "txtModel")->text(), QString("Cu"));
        QCOMPARE(test::Field(e, "txtValX0")->text(), QString("0.5"));

        // Stored in a file: nothing is lost by closing.
        const QString file = p.t.Path("progs/PROG 900.csv");
        e.askSaveName = [&](const QString&) { return file; };
        QTest::mouseClick(test::Button(e, "cmdSaveFile"), Qt::LeftButton);
        QVERIFY(QFile::exists(file));
        p.t.reporter.boxes.clear();
        close();
        QVERIFY(!e.isVisible());
        QVERIFY(p.t.reporter.boxes.empty());

        // Changed again, Ja lets the change go.
        e.show();
        QTest::keyClicks(test::Field(e, "txtValY0"), "0.1");
        p.t.reporter.answers = {MsgAnswer::Yes};
        close();
        QVERIFY(!e.isVisible());
        QCOMPARE(p.t.reporter.boxes.size(), size_t(1));
    }
};

QTEST_MAIN(frmProgEditWindowTest)
#include "frmProgEditWindowTest.moc"
