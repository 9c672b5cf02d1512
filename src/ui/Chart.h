#pragma once
// The program's chart: drawn with the painter, so the windows need no charting library. A plot
// area with a numeric y axis and a numeric or date-and-time x axis, series of points with an
// optional line, optional lower and upper limits, a note under the plot; zoom and pan with the
// mouse and the keyboard, the caller's text of the nearest point as its tooltip; the same
// drawing saved as PNG or PDF. The calibration chart and the archive's trend chart draw on it.
#include <QColor>
#include <QDateTime>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

namespace kelvra {

class Chart : public QWidget {
    Q_OBJECT
public:
    // DateTime: x is the wall-clock time in seconds since 1970-01-01 00:00 (see ChartTime), the
    // meter's date and time without a time zone, so no tick falls into a summer-time gap.
    enum class XKind { Number, DateTime };
    // Box: the plot framed, the ticks on its left and bottom edges. Cross: the axes pass through
    // zero, as a calibration line is drawn (the x axis at y = 0, the y axis at x = 0).
    enum class Axes { Box, Cross };
    enum class Marker { None, Cross, Dot };

    struct Series {
        std::vector<double> x, y;
        std::vector<QString> tips;  // per point; none: the point has no tooltip
        Marker marker = Marker::Dot;
        bool line = true;
        QColor color;  // invalid: the palette's text colour
    };
    struct Tick {
        double value = 0;
        QString label;
        bool operator==(const Tick&) const = default;
    };
    struct Range {
        double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
        bool operator==(const Range&) const = default;
    };

    explicit Chart(QWidget* parent = nullptr);

    void SetXKind(XKind kind);
    XKind GetXKind() const { return m_xKind; }
    void SetAxes(Axes axes);
    void SetTitles(const QString& x, const QString& y);
    QString XTitle() const { return m_xTitle; }
    QString YTitle() const { return m_yTitle; }
    // The line under the plot, e.g. what was left out; empty: none.
    void SetNote(const QString& note);
    QString Note() const { return m_note; }
    // Off: no zoom, pan or focus (a chart that only shows).
    void SetInteractive(bool on);

    // The series replace the previous ones; the view goes back home.
    void SetSeries(std::vector<Series> series);
    const std::vector<Series>& AllSeries() const { return m_series; }

    // Limit lines across the plot; the points of the first series outside them are marked.
    void SetLimits(std::optional<double> lower, std::optional<double> upper);
    std::optional<double> Lower() const { return m_lower; }
    std::optional<double> Upper() const { return m_upper; }
    // The indices of the first series' points below the lower or above the upper limit.
    std::vector<size_t> OutsideLimits() const;

    // Home is the data's range with a margin, unless the caller fixes it; the ticks are the
    // nice ones of the view unless the caller gives its own (then they stay where they are).
    void SetHome(std::optional<Range> home);
    void SetFixedTicks(std::optional<std::vector<Tick>> x, std::optional<std::vector<Tick>> y);
    Range Home() const;
    Range View() const { return m_view; }
    void SetView(const Range& view);
    void ResetView();
    // Zooms by `factor` (> 1 closer) keeping the data under `pixel` in place.
    void ZoomAt(QPointF pixel, double factor);
    void PanPixels(QPointF delta);

    std::vector<Tick> XTicks() const;
    std::vector<Tick> YTicks() const;
    // Where the data is drawn in the widget.
    QRectF PlotRect() const { return PlotRectFor(QRectF(rect()), QFontMetricsF(font())); }
    QPointF ToPixel(double x, double y) const;
    // The tooltip of the point drawn nearest to `pixel` within a few pixels; "" where none is.
    QString ToolTipAt(QPointF pixel) const;

    // The drawing into `target` at its size: on the widget, into an image or a PDF page.
    void Render(QPainter& painter, const QRectF& target) const;
    // The file written through the program's file replacement; false with `error` saying why.
    bool SavePng(const QString& path, QSize size, std::string& error) const;
    bool SavePdf(const QString& path, std::string& error) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRectF PlotRectFor(const QRectF& target, const QFontMetricsF& fm) const;
    std::vector<Tick> XTicksFor(double plotWidth, const QFontMetricsF& fm) const;
    std::vector<Tick> YTicksFor(double plotHeight, const QFontMetricsF& fm) const;
    void DrawSeries(QPainter& p, const QRectF& plot, const Series& s, bool markLimits) const;
    // Beyond a limit; a value exactly on a limit is inside.
    bool IsOutside(double y) const;

    XKind m_xKind = XKind::Number;
    Axes m_axes = Axes::Box;
    QString m_xTitle, m_yTitle, m_note;
    bool m_interactive = true;
    std::vector<Series> m_series;
    std::optional<double> m_lower, m_upper;
    std::optional<Range> m_home;
    std::optional<std::vector<Tick>> m_xTicks, m_yTicks;
    Range m_view;
    std::optional<QPointF> m_dragFrom;
};

// The wall-clock time of `when` as a date-time axis' x, and back (as local time without zone).
double ChartTime(const QDateTime& when);
QDateTime FromChartTime(double x);

// Nice ticks (steps of 1, 2 or 5 times a power of ten) from `low` to `high`, at most `maxCount`
// of them, labelled with the decimals the step needs.
std::vector<Chart::Tick> NumberTicks(double low, double high, int maxCount);
// Ticks of a date-and-time axis at sensible steps (seconds, minutes, hours, days, months,
// years), at most `maxCount`: "09:30" within a day ("15.03." at midnight), "15.03." for days
// ("15.03.2024" when the view spans years), "01.03.2024" for months, "2024" for years.
std::vector<Chart::Tick> DateTimeTicks(double low, double high, int maxCount);

}  // namespace kelvra
