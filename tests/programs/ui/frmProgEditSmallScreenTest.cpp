// The program editor on the small screens of lab laptops: 1024 × 600 and 800 × 600 pixels. The
// extended view stays on the screen; where even the compact arrangement does not fit, the
// calibration section scrolls.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/WindowServices.h"
#include "programs/ui/CalChart.h"
#include "programs/ui/ProgramConsoleBench.h"
#include "programs/ui/frmProgEdit.h"
#include "support/Child.h"

using namespace kelvra;

namespace {

// The file name carries the process id, so two runs of this test at the same time write to
// separate files in the shared temp folder.
QString ScreenFile()
{
    return QDir::temp().filePath(QString("kelvra-screens-small-%1.json").arg(QCoreApplication::applicationPid()));
}

// Returns the first screen whose available area has exactly this size, or null. The configuration
// written in initMain gives each tested size to one screen only, and the caller stops on null with
// QVERIFY.
QScreen* ScreenOfSize(const QSize& size)
{
    for (QScreen* s : QGuiApplication::screens())
        if (s->availableGeometry().size() == size) return s;
    return nullptr;
}

// Whether `w` is shown whole inside the window `e`.
bool WholeInWindow(const QWidget& e, QWidget* w)
{
    // mapTo gives the top-left of w in e's coordinates, so r is w's rectangle inside the window. A
    // widget cut off at any edge, hidden, or of zero size counts as not whole.
    const QRect r(w->mapTo(&e, QPoint(0, 0)), w->size());
    return w->isVisible() && !r.isEmpty() && e.rect().contains(r);
}

}  // namespace

class frmProgEditSmallScreenTest : public QObject {
    Q_OBJECT

public:
    // Before the application exists: two offscreen screens side by side.
    static void initMain()
    {
        // Truncate drops whatever an earlier process with the same id left in the file.
        QFile f(ScreenFile());
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(R"({"screens": [{"name": "S1", "x": 0, "y": 0, "width": 1024, "height": 600,
                                     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
                                    {"name": "S2", "x": 1024, "y": 0, "width": 800, "height": 600,
                                     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        // QTEST_MAIN calls initMain before it builds the application, and the platform plugin can
        // only be chosen that early. The offscreen plugin then reads its screens from the file
        // just written: S1 is 1024 × 600 at x 0, and S2 is 800 × 600 to its right at x 1024.
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + ScreenFile()).toLocal8Bit());
    }

private slots:
    // Removes the screen configuration once the last test function has run.
    void cleanupTestCase() { QFile::remove(ScreenFile()); }

    void bothViewsStayOnTheScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("wideEnough");  // for the section beside the fields, scrolling down only
        // Only the 1024-wide row must get by without horizontal scrolling; at 800 pixels the
        // calibration section may scroll both ways.
        QTest::newRow("1024 x 600") << QSize(1024, 600) << true;
        QTest::newRow("800 x 600") << QSize(800, 600) << false;
    }
    void bothViewsStayOnTheScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(bool, wideEnough);
        // Picks the offscreen screen of the row's size, so each data row runs on its own screen.
        QScreen* shown = ScreenOfSize(screen);
        QVERIFY(shown);
        const QRect area = shown->availableGeometry();
        test::ProgramConsoleBench p;
        frmProgEdit e(p.frame, ForPrograms(p.s), p.console);
        // The window goes onto the screen under test and to the top-left of its available area
        // before it is shown. The containment checks therefore test the window's size against that
        // screen, not where it happened to be placed.
        e.setScreen(shown);
        e.move(area.topLeft());
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        // The message names the view that failed: here the collapsed one, before cmdExtended is
        // pressed.
        QVERIFY2(area.contains(e.frameGeometry()), "collapsed");

        // The first click opens the calibration section. processEvents lets the resize and layout
        // that follow settle before frameGeometry is read.
        QTest::mouseClick(test::Button(e, "cmdExtended"), Qt::LeftButton);
        QApplication::processEvents();
        const QRect frame = e.frameGeometry();
        // On failure the message gives the frame's position and size, so the overflow can be seen
        // at once.
        QVERIFY2(area.contains(frame), qPrintable(QString("extended: %1,%2 %3x%4").arg(frame.x()).arg(frame.y())
                                                      .arg(frame.width()).arg(frame.height())));
        // The program's fields and buttons are all there, whole.
        for (const char* name : {"txtProgNum", "txtModel", "txtMRB", "txtMRE", "txtE0", "txtSlope", "txtUserName"})
            QVERIFY2(WholeInWindow(e, test::Field(e, name)), name);
        for (const char* name : {"cmdClear", "cmdCancel", "cmdSaveDevice", "cmdSaveFile", "cmdExtended"})
            QVERIFY2(WholeInWindow(e, test::Button(e, name)), name);

        // Every pair field, result and the chart can be brought into view, whole and usable.
        const std::vector<std::pair<const char*, const char*>> pairs = {
            {"0", "0.002"}, {"0.5", "0.101"}, {"1", "0.199"}, {"1.5", "0.305"}, {"2", "0.398"}};
        // Five pairs fill rows 0 to 4. The rows after them stay empty, but every one of the ten
        // rows is still checked for reachability below.
        for (size_t i = 0; i < pairs.size(); ++i) {
            test::Field(e, QString("txtValX%1").arg(i))->setText(pairs[i].first);
            test::Field(e, QString("txtValY%1").arg(i))->setText(pairs[i].second);
        }
        // Recalculate(true) is called directly so the result labels hold real text and the chart
        // is drawn. Their widths are measured against that content further down.
        QVERIFY(e.Recalculate(true));
        auto* scroll = e.findChild<QScrollArea*>("calScroll");
        // On the wide screen the scroll area must exist and its horizontal scroll bar must have a
        // maximum of 0, meaning nothing beside the fields needs sideways scrolling.
        if (wideEnough) QVERIFY(scroll && scroll->horizontalScrollBar()->maximum() == 0);
        // First scrolls w into view with zero margins whenever the scroll area is shown. Then w
        // must be whole in the window and, if scrolling is active, also whole inside the viewport.
        // A widget that lies inside the window but is clipped by the viewport fails.
        auto reachable = [&](QWidget* w) {
            if (scroll && scroll->isVisible()) scroll->ensureWidgetVisible(w, 0, 0);
            QApplication::processEvents();
            if (!WholeInWindow(e, w)) return false;
            if (!scroll || !scroll->isVisible()) return true;
            const QRect inView(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
            return scroll->viewport()->rect().contains(inView);
        };
        // Both fields of all ten rows, txtValX0 to txtValY9, must be reachable.
        for (size_t i = 0; i < 10; ++i)
            for (const QString& name : {QString("txtValX%1").arg(i), QString("txtValY%1").arg(i)})
                QVERIFY2(reachable(test::Field(e, name)), qPrintable(name));
        for (QLabel* l : test::ResultLabels(e)) {
            QVERIFY2(reachable(l), qPrintable(l->objectName()));
            // Each result label must be at least as wide as its text in pixels, so no figure is
            // cut off.
            QVERIFY2(l->width() >= l->fontMetrics().horizontalAdvance(l->text()), qPrintable(l->objectName()));
        }
        QVERIFY(reachable(test::Button(e, "cmdCalCalculate")) && reachable(test::Button(e, "cmdTransfer")));
        auto* chart = test::Child<CalChart>(e, "picCalLine");
        QVERIFY(reachable(chart));
        // The chart must not be squeezed below its minimum size to make the window fit.
        QVERIFY(chart->width() >= chart->minimumWidth() && chart->height() >= chart->minimumHeight());

        // Back to the collapsed view: the window is its collapsed self again, on the screen.
        QTest::mouseClick(test::Button(e, "cmdExtended"), Qt::LeftButton);
        // The second click on cmdExtended collapses the view. processEvents lets the window shrink
        // before its frame is checked again.
        QApplication::processEvents();
        QVERIFY(area.contains(e.frameGeometry()));
        // Collapsed means the calibration section is no longer visible.
        QVERIFY(!test::Child<QWidget>(e, "calSection")->isVisible());
    }
};

QTEST_MAIN(frmProgEditSmallScreenTest)
#include "frmProgEditSmallScreenTest.moc"
