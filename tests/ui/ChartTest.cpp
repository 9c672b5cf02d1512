#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <sys/stat.h>

#include "core/Reporter.h"
#include "core/StringTable.h"
#include "support/Drive.h"
#include "ui/Chart.h"
#include "ui/TrendChart.h"

using namespace kelvra;

namespace {
double At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return ChartTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second)));
}

QStringList Labels(const std::vector<Chart::Tick>& ticks)
{
    QStringList labels;
    for (const Chart::Tick& t : ticks) labels << t.label;
    return labels;
}

TrendPoint Point(int day, int hour, double value, const QString& tip = {})
{
    return {QDateTime(QDate(2024, 3, day), QTime(hour, 0)), value, tip};
}

// A chart at a size of its own, drawn as the screen would show it.
QImage Drawn(const Chart& chart)
{
    QImage image(chart.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    chart.Render(p, QRectF(image.rect()));
    return image;
}

const QColor kTrendBlue(0, 90, 170), kLimitRed(200, 0, 0);

// A pixel of the blue line, smoothed at its edges or not.
bool Blue(const QColor& c) { return c.blue() - c.red() > 60; }
bool BlueNear(const QImage& image, QPoint at)
{
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (Blue(image.pixelColor(at + QPoint(dx, dy)))) return true;
    return false;
}
}  // namespace

class ChartTest : public QObject {
    Q_OBJECT

private slots:
    // The date-and-time axis steps by what the span needs and labels as a German reader writes:
    // times within a day (the date at midnight), days, Mondays of weeks, months and years.
    void dateTimeTicksStepBySpan_data()
    {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<int>("maxCount");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("half a minute") << At(2024, 3, 15, 9, 30) << At(2024, 3, 15, 9, 30, 30) << 4
                                       << QStringList{"09:30:00", "09:30:10", "09:30:20", "09:30:30"};
        QTest::newRow("an hour") << At(2024, 3, 15, 9) << At(2024, 3, 15, 10) << 6
                                 << QStringList{"09:00", "09:15", "09:30", "09:45", "10:00"};
        QTest::newRow("a day") << At(2024, 3, 15) << At(2024, 3, 16) << 8
                               << QStringList{"15.03.", "06:00", "12:00", "18:00", "16.03."};
        QTest::newRow("a month") << At(2024, 3, 1) << At(2024, 3, 31) << 6
                                 << QStringList{"04.03.", "11.03.", "18.03.", "25.03."};
        QTest::newRow("days over the new year") << At(2023, 12, 28) << At(2024, 1, 3) << 8
                                                << QStringList{"28.12.2023", "29.12.2023", "30.12.2023", "31.12.2023",
                                                               "01.01.2024", "02.01.2024", "03.01.2024"};
        QTest::newRow("half a year") << At(2024, 1, 15) << At(2024, 7, 15) << 8
                                     << QStringList{"01.02.2024", "01.03.2024", "01.04.2024", "01.05.2024",
                                                    "01.06.2024", "01.07.2024"};
        QTest::newRow("years") << At(2019, 1, 1) << At(2024, 6, 1) << 8
                               << QStringList{"2019", "2020", "2021", "2022", "2023", "2024"};
        QTest::newRow("decades") << At(1990, 5, 1) << At(2030, 1, 1) << 5
                                 << QStringList{"2000", "2010", "2020", "2030"};
        QTest::newRow("nothing to span") << At(2024, 3, 15) << At(2024, 3, 15) << 5 << QStringList{};
    }
    void dateTimeTicksStepBySpan()
    {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(int, maxCount);
        QFETCH(QStringList, labels);
        const std::vector<Chart::Tick> ticks = DateTimeTicks(low, high, maxCount);
        QCOMPARE(Labels(ticks), labels);
        for (const Chart::Tick& t : ticks) QVERIFY(t.value >= low && t.value <= high);
    }

    // The value axis: steps of 1, 2 or 5 times a power of ten, with the decimals of the step.
    void numberTicksAreNice()
    {
        QCOMPARE(Labels(NumberTicks(0, 1, 6)), (QStringList{"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}));
        QCOMPARE(Labels(NumberTicks(-0.013, 0.048, 6)), (QStringList{"-0.01", "0.00", "0.01", "0.02", "0.03", "0.04"}));
        QCOMPARE(Labels(NumberTicks(1500, 9800, 5)), (QStringList{"2000", "4000", "6000", "8000"}));
        QVERIFY(NumberTicks(1, 1, 5).empty());
        QVERIFY(NumberTicks(0, qInf(), 5).empty());
        // Where a step is below what the values' doubles tell apart, no endless count of ticks.
        QVERIFY(NumberTicks(1e17, 1e17 + 16, 5).size() <= 5);
        QVERIFY(NumberTicks(-1e300, 1e300, 5).size() <= 5);
    }

    // On a chart 1000 pixels wide the labels of a day's axis stand apart: they never overlap.
    void axisLabelsOfTheWidgetDoNotOverlap()
    {
        RecordingReporter reporter;
        TrendChart chart(reporter);
        chart.resize(1000, 600);
        chart.SetPoints({Point(15, 0, 1), Point(16, 0, 2)});
        const std::vector<Chart::Tick> ticks = chart.XTicks();
        QVERIFY(ticks.size() >= 4);
        const QFontMetricsF fm(chart.font());
        for (size_t i = 1; i < ticks.size(); ++i) {
            const double gap = chart.ToPixel(ticks[i].value, 0).x() - chart.ToPixel(ticks[i - 1].value, 0).x();
            QVERIFY(gap > (fm.horizontalAdvance(ticks[i].label) + fm.horizontalAdvance(ticks[i - 1].label)) / 2);
        }
    }

    // The series holds the points in time order, without those that cannot be drawn; the
    // limits name the points outside them and draw those marked, the others as they are.
    void seriesAndLimitsMarkTheRightPoints()
    {
        RecordingReporter reporter;
        TrendChart chart(reporter);
        chart.resize(600, 400);
        chart.SetUnit("mg/l");
        chart.SetPoints({Point(17, 9, 2.5, "c"), Point(15, 9, 1.5, "a"), Point(16, 9, 0.5, "b"),
                         Point(18, 9, qQNaN(), "nan"), {QDateTime(), 1.0, "no time"}, Point(19, 9, 1.9, "d")});
        QCOMPARE(chart.Count(), size_t(4));
        QCOMPARE(chart.First()->tip, QString("a"));
        QCOMPARE(chart.First()->when, QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
        QCOMPARE(chart.Last()->tip, QString("d"));
        QCOMPARE(chart.Last()->value, 1.9);
        QCOMPARE(chart.YTitle(), QString("mg/l"));
        QVERIFY(chart.OutsideLimits().empty());

        chart.SetLimits(1.0, 2.0);
        QCOMPARE(chart.OutsideLimits(), (std::vector<size_t>{1, 2}));  // b below, c above
        chart.SetLimits(std::nullopt, 2.0);
        QCOMPARE(chart.OutsideLimits(), (std::vector<size_t>{2}));
        // A value exactly on a limit is inside: a (1.5) on the lower, d (1.9) on the upper one.
        chart.SetLimits(1.5, 1.9);
        QCOMPARE(chart.OutsideLimits(), (std::vector<size_t>{1, 2}));
        const QImage onLimits = Drawn(chart);
        for (size_t i = 0; i < chart.Count(); ++i) {
            const TrendPoint& p = chart.Points()[i];
            const QPoint c = chart.ToPixel(ChartTime(p.when), p.value).toPoint();
            QCOMPARE(onLimits.pixelColor(c), i == 1 || i == 2 ? kLimitRed : kTrendBlue);
        }
        chart.SetLimits(1.0, 2.0);
        // The limits stay in sight, and the drawing marks exactly the points outside them.
        const QImage image = Drawn(chart);
        for (size_t i = 0; i < chart.Count(); ++i) {
            const TrendPoint& p = chart.Points()[i];
            const QPoint c = chart.ToPixel(ChartTime(p.when), p.value).toPoint();
            const bool outside = i == 1 || i == 2;
            QCOMPARE(image.pixelColor(c), outside ? kLimitRed : kTrendBlue);
        }
        QVERIFY(chart.View().y0 < 0.5 && chart.View().y1 > 2.5);
    }

    // The wheel zooms around the cursor, + and - around the middle, the arrows pan, a drag
    // moves the data with the mouse, and Home or a double-click goes back to the whole series.
    void zoomAndPanByMouseAndKeysHomeResets()
    {
        RecordingReporter reporter;
        TrendChart chart(reporter);
        chart.resize(800, 500);
        chart.SetPoints({Point(1, 0, 1), Point(10, 0, 3), Point(20, 0, 2)});
        QCOMPARE(chart.focusPolicy(), Qt::StrongFocus);
        const Chart::Range home = chart.View();
        QCOMPARE(home, chart.Home());

        const double x = At(2024, 3, 10), y = 3;
        const QPointF under = chart.ToPixel(x, y);
        QWheelEvent wheel(under, chart.mapToGlobal(under), {}, {0, 240}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(&chart, &wheel);
        const Chart::Range zoomed = chart.View();
        QVERIFY(zoomed.x1 - zoomed.x0 < (home.x1 - home.x0) * 0.7);
        QVERIFY(zoomed.y1 - zoomed.y0 < (home.y1 - home.y0) * 0.7);
        QVERIFY((chart.ToPixel(x, y) - under).manhattanLength() < 0.5);  // the point stays under the cursor

        QTest::keyClick(&chart, Qt::Key_Home);
        QCOMPARE(chart.View(), home);
        QTest::keyClick(&chart, Qt::Key_Plus);
        const Chart::Range plus = chart.View();
        QVERIFY(plus.x1 - plus.x0 < home.x1 - home.x0);
        QTest::keyClick(&chart, Qt::Key_Right);
        QVERIFY(chart.View().x0 > plus.x0);
        QCOMPARE(chart.View().x1 - chart.View().x0, plus.x1 - plus.x0);
        QTest::keyClick(&chart, Qt::Key_Minus);
        QTest::keyClick(&chart, Qt::Key_Minus);
        QVERIFY(chart.View().x1 - chart.View().x0 > home.x1 - home.x0);
        QTest::keyClick(&chart, Qt::Key_Home);
        QCOMPARE(chart.View(), home);

        // A drag to the right shows what lies to the left.
        const QPoint from = chart.PlotRect().center().toPoint();
        QTest::mousePress(&chart, Qt::LeftButton, {}, from);
        QTest::mouseMove(&chart, from + QPoint(100, 0));
        QTest::mouseRelease(&chart, Qt::LeftButton, {}, from + QPoint(100, 0));
        QVERIFY(chart.View().x0 < home.x0);
        QTest::mouseDClick(&chart, Qt::LeftButton, {}, from);
        QCOMPARE(chart.View(), home);

        // The calibration chart only shows: neither the wheel nor the keys move it.
        Chart still;
        still.resize(400, 300);
        still.SetInteractive(false);
        still.SetSeries({Chart::Series{.x = {0, 1}, .y = {0, 1}, .tips = {}, .marker = Chart::Marker::Dot, .line = true, .color = {}}});
        const Chart::Range fixed = still.View();
        QApplication::sendEvent(&still, &wheel);
        QTest::keyClick(&still, Qt::Key_Plus);
        QCOMPARE(still.View(), fixed);
    }

    // Hovering over a point shows the caller's text of that point; beside the points, nothing.
    void tooltipNamesThePointUnderTheMouse()
    {
        RecordingReporter reporter;
        TrendChart chart(reporter);
        chart.resize(600, 400);
        chart.SetPoints({Point(15, 9, 1.0, "Nr. 1, 15.03.2024 09:00, Probe A, 1.00 mg/l"),
                         Point(15, 12, 2.0, "Nr. 2, 15.03.2024 12:00, Probe B, 2.00 mg/l"),
                         Point(15, 15, 1.5, "Nr. 3, 15.03.2024 15:00, Probe C, 1.50 mg/l")});
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        const QPoint near = chart.ToPixel(At(2024, 3, 15, 12), 2.0).toPoint() + QPoint(3, -2);
        QTest::mouseMove(&chart, near);
        QHelpEvent hover(QEvent::ToolTip, near, chart.mapToGlobal(near));
        QApplication::sendEvent(&chart, &hover);
        QTRY_COMPARE(QToolTip::text(), QString("Nr. 2, 15.03.2024 12:00, Probe B, 2.00 mg/l"));

        const QPoint between = chart.ToPixel(At(2024, 3, 15, 10, 30), 0.2).toPoint();
        QCOMPARE(chart.ToolTipAt(between), QString());
        QHelpEvent away(QEvent::ToolTip, between, chart.mapToGlobal(between));
        QApplication::sendEvent(&chart, &away);
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // The line of a long series is reduced to the pixel columns without losing what they show:
    // a single peak among 100,000 values is drawn, and a segment between two points far outside
    // the zoomed view still crosses it.
    void reducedLineKeepsPeaksAndSegmentsAcrossTheView()
    {
        Chart chart;
        chart.resize(500, 300);
        Chart::Series s{.x = {}, .y = {}, .tips = {}, .marker = Chart::Marker::None, .line = true, .color = kTrendBlue};
        for (int i = 0; i < 100000; ++i) {
            s.x.push_back(i);
            s.y.push_back(i == 54321 ? 10.0 : 0.0);
        }
        chart.SetSeries({s});
        const QImage image = Drawn(chart);
        const QPoint peak = chart.ToPixel(54321, 9.5).toPoint();
        QVERIFY2(BlueNear(image, peak), "the peak is missing");

        Chart two;
        two.resize(500, 300);
        two.SetSeries({Chart::Series{.x = {0, 1000}, .y = {0, 1000}, .tips = {}, .marker = Chart::Marker::None,
                                     .line = true, .color = kTrendBlue}});
        two.SetView({499, 501, 499, 501});
        const QImage zoomed = Drawn(two);
        QVERIFY(BlueNear(zoomed, two.ToPixel(500, 500).toPoint()));
    }

    // "Als Bild speichern" in the context menu: a PNG at the chart's size, a PDF by its name or by
    // the filter chosen; a file that cannot be written is said in a box and nothing is claimed.
    void saveAsImageWritesPngAndPdfAndReportsFailures()
    {
        QTemporaryDir dir;
        RecordingReporter reporter;
        TrendChart chart(reporter);
        chart.resize(640, 420);
        chart.SetUnit("mg/l");
        chart.SetNote("3 Werte wie <0.02 nicht dargestellt");
        chart.SetPoints({Point(15, 9, 1.0), Point(16, 9, 2.0)});
        QAction* save = chart.SaveImageAction();
        QCOMPARE(save->objectName(), QString("mnuSaveImage"));
        QCOMPARE(save->text(), QString("Als Bild speichern"));
        QVERIFY(chart.actions().contains(save));
        QCOMPARE(chart.contextMenuPolicy(), Qt::ActionsContextMenu);

        QString title, proposal;
        test::AnswerFileDialog(dir.filePath("trend.png"), &title, &proposal);
        save->trigger();
        QCOMPARE(title, QString("Als Bild speichern"));
        QCOMPARE(proposal, QString("Trend.png"));
        const QImage png(dir.filePath("trend.png"));
        QCOMPARE(png.size(), QSize(640, 420));

        test::AnswerFileDialog(dir.filePath("trend.pdf"));
        save->trigger();
        QFile pdf(dir.filePath("trend.pdf"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QCOMPARE(pdf.read(4), QByteArray("%PDF"));

        // A bare name with the PDF filter chosen becomes a PDF file.
        test::WhenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY(dialog);
            auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
            QVERIFY(types);
            QTest::keyClick(types, Qt::Key_Down);
            QCOMPARE(types->currentIndex(), 1);
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(dir.filePath("chosen"));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        save->trigger();
        QFile chosen(dir.filePath("chosen.pdf"));
        QVERIFY(chosen.open(QIODevice::ReadOnly));
        QCOMPARE(chosen.read(4), QByteArray("%PDF"));
        QVERIFY(reporter.boxes.empty());

        // A pipe nobody reads takes no image: the box says so after the overwrite question.
        const QString pipe = dir.filePath("pipe.png");
        QCOMPARE(mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
        test::WhenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY(dialog);
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(pipe);
            QTimer::singleShot(0, [] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                    box->button(QMessageBox::Yes)->click();
            });
            QMetaObject::invokeMethod(dialog, "accept");
        });
        save->trigger();
        QCOMPARE(reporter.boxes.size(), size_t(1));
        QCOMPARE(reporter.boxes[0].kind, MsgKind::Error);
        QVERIFY2(QString::fromStdString(reporter.boxes[0].text).startsWith("Das Bild wurde nicht gespeichert."),
                 reporter.boxes[0].text.c_str());
    }
};

QTEST_MAIN(ChartTest)
#include "ChartTest.moc"
