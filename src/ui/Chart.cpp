/*
 * Draws one or more x/y series into a widget, an image or a PDF, with ticks, titles, a note and
 * optional lower and upper limits whose crossing points are marked. Every output goes through
 * Render, which lays out the plot rectangle from the font metrics, picks ticks for the current
 * view and hands each series to DrawSeries. Free functions pick round-number or calendar ticks,
 * and local helpers clip, thin and deduplicate what is drawn. The shared state is the series, the
 * limits, an optional home range and the current view m_view. Setters that change data, limits,
 * home or x kind reset the view to Home, while zoom and pan go through SetView, which refuses
 * ranges that are too small, too large or not finite. Mouse, wheel and key events act only while
 * the chart is interactive.
 */
#include "ui/Chart.h"

#include <QBuffer>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPdfWriter>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/Convert.h"
#include "core/FileIO.h"
#include "core/StringTable.h"

namespace kelvra {

namespace {
// Seconds in a day; x values of date-time charts count seconds.
constexpr double kDay = 86400;
// Each wheel notch or plus key scales the view by this factor; the minus key divides by it.
constexpr double kZoomStep = 1.25;
constexpr double kHoverRadius = 8;  // pixels around a point that still name it

QString Text(const std::string& s) { return QString::fromStdString(s); }

// Whole seconds, rounded down, read as UTC; the tick code uses this to read calendar fields of
// chart times.
QDateTime Wall(double seconds) { return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(seconds)), Qt::UTC); }

// The segment from a to b cut to `r`; false when no part of it lies inside.
bool ClipSegment(QPointF& a, QPointF& b, const QRectF& r)
{
    // The segment is a + t*(b - a) for t in [0, 1]; each of the four edges may raise the entry
    // parameter t0 or lower the exit parameter t1.
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this pair of edges: it lies wholly outside when its start
        // is beyond one of them, and otherwise this edge sets no bound.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        // Moving inward across this edge (p negative) gives an entry point, and moving outward
        // gives an exit point.
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        // The segment would leave before it enters, so it misses the rectangle.
        if (t0 > t1) return false;
    }
    // Both ends are computed from the unclipped start. Example: a (0,0), b (10,0) and x from 2 to
    // 5 give t0 0.2 and t1 0.5, so the segment becomes (2,0) to (5,0).
    const QPointF from = a;
    a = from + QPointF(dx, dy) * t0;
    b = from + QPointF(dx, dy) * t1;
    return true;
}

// The line of a series reduced to what the pixel columns can show: per column its first, lowest,
// highest and last point, so 100,000 points cost a few thousand segments and no peak is lost.
class ColumnLine {
public:
    // The painter must outlive this object and keep its pen, because the destructor draws whatever
    // run is left.
    explicit ColumnLine(QPainter& p) : m_p(p) {}
    ~ColumnLine() { Break(); }

    // Points arrive in drawing order; newRun ends the current polyline so the next point does not
    // join the previous one.
    void Add(QPointF pt, bool newRun)
    {
        // The pixel column is the floor of x, so x values of 3.0 and 3.9 share column 3.
        const int col = static_cast<int>(std::floor(pt.x()));
        if (newRun) Break();
        // In the same column only the extremes and the last point are kept, and lowest means the
        // largest pixel y.
        if (m_open && col == m_col) {
            m_low = std::max(m_low, pt.y());
            m_high = std::min(m_high, pt.y());
            m_last = pt;
            return;
        }
        // A new column closes the previous one, which is written to the run first.
        Flush();
        m_open = true;
        m_col = col;
        m_first = m_last = pt;
        m_low = m_high = pt.y();
    }
    // Pieces overlap by one point so that they join. A run of 70 points is drawn as points 0–31,
    // 31–62 and 62–69. A run of one point draws nothing.
    void Break()
    {
        Flush();
        // In short pieces: the painter strokes a long zigzag as one shape, many times slower.
        for (size_t from = 0; from + 1 < m_run.size(); from += kPiece - 1)
            m_p.drawPolyline(m_run.data() + from, static_cast<int>(std::min(kPiece, m_run.size() - from)));
        m_run.clear();
    }

private:
    // Example column with y values 50, 30, 70, 40: first is 50, low 70, high 30 and last 40. Since
    // 40 < 50 the line does not go down, so it becomes 50, 70, 30, 40, ending at the extreme
    // nearest the last point.
    void Flush()
    {
        if (!m_open) return;
        m_open = false;
        m_run.push_back(m_first);
        // A column whose y values are all equal adds no vertical stroke.
        if (m_low != m_high) {
            const bool down = m_last.y() > m_first.y();  // end on the side the line goes on
            m_run.emplace_back(m_first.x(), down ? m_high : m_low);
            m_run.emplace_back(m_first.x(), down ? m_low : m_high);
        }
        // The last point is skipped when it equals the first, as in a column with a single point.
        if (m_last != m_first) m_run.push_back(m_last);
    }

    // The most points drawn by one polyline call.
    static constexpr size_t kPiece = 32;
    QPainter& m_p;
    std::vector<QPointF> m_run;
    bool m_open = false;
    int m_col = 0;
    QPointF m_first, m_last;
    double m_low = 0, m_high = 0;  // pixel y: low is the larger
};

// Marks each cell of the plot once: points that fall on one another are drawn once.
class Cells {
public:
    // Together with the +1 offset in First, the +3 in each size leaves a spare cell before the
    // plot and about two after it, for points drawn just outside its edges.
    Cells(const QRectF& plot, int cell)
        : m_left(plot.left()), m_top(plot.top()), m_cell(cell),
          m_w(static_cast<int>(plot.width()) / cell + 3), m_h(static_cast<int>(plot.height()) / cell + 3),
          m_seen(static_cast<size_t>(m_w) * static_cast<size_t>(m_h), false)
    {
    }
    // Returns true only the first time a cell is hit. Example with cell 2 and plot left 100: x
    // 103.9 gives cx floor(1.95) + 1 = 2, and x 102.0 hits the same cell, so that second point is
    // dropped. A point outside the grid also returns false.
    bool First(QPointF pt)
    {
        const int cx = static_cast<int>(std::floor((pt.x() - m_left) / m_cell)) + 1;
        const int cy = static_cast<int>(std::floor((pt.y() - m_top) / m_cell)) + 1;
        if (cx < 0 || cy < 0 || cx >= m_w || cy >= m_h) return false;
        // std::vector<bool> hands out a proxy reference, so this auto copy still writes into
        // m_seen.
        auto bit = m_seen[static_cast<size_t>(cy) * static_cast<size_t>(m_w) + static_cast<size_t>(cx)];
        if (bit) return false;
        bit = true;
        return true;
    }

private:
    double m_left, m_top;
    int m_cell, m_w, m_h;
    std::vector<bool> m_seen;
};

// Marks are about 8 pixels across and centred on c; any other marker value draws nothing.
void DrawMarker(QPainter& p, Chart::Marker marker, QPointF c)
{
    if (marker == Chart::Marker::Cross) {
        p.drawLine(c - QPointF(4, 0), c + QPointF(4, 0));
        p.drawLine(c - QPointF(0, 4), c + QPointF(0, 4));
    } else if (marker == Chart::Marker::Dot) {
        p.drawEllipse(c, 2.5, 2.5);
    }
}

// A point outside the limits: a larger diamond, so it is told apart without colour too.
void DrawOutside(QPainter& p, QPointF c)
{
    const QPointF diamond[4] = {c + QPointF(0, -5), c + QPointF(5, 0), c + QPointF(0, 5), c + QPointF(-5, 0)};
    p.drawPolygon(diamond, 4);
}

// The colour of the limit lines and of the points outside them.
const QColor kLimitColor(200, 0, 0);
}  // namespace

// Counts whole days from the Julian day number relative to kJulianDayOf1970 and adds the seconds
// of the day. The date and clock are read as shown, with no time-zone shift. Noon one day after
// that start gives 86400 + 43200 = 129600.
double ChartTime(const QDateTime& when)
{
    constexpr qint64 kJulianDayOf1970 = 2440588;
    return static_cast<double>(when.date().toJulianDay() - kJulianDayOf1970) * kDay + when.time().msecsSinceStartOfDay() / 1000.0;
}

// The inverse: milliseconds are read as UTC and the date and time are rebuilt without that spec,
// so the wall clock given to ChartTime comes back.
QDateTime FromChartTime(double x)
{
    const QDateTime wall = QDateTime::fromMSecsSinceEpoch(std::llround(x * 1000.0), Qt::UTC);
    return QDateTime(wall.date(), wall.time());
}

std::vector<Chart::Tick> NumberTicks(double low, double high, int maxCount)
{
    std::vector<Chart::Tick> ticks;
    // Returns empty for non-finite, empty or reversed ranges and when no tick is allowed.
    if (!std::isfinite(low) || !std::isfinite(high) || high <= low || maxCount < 1) return ticks;
    // The power of ten at or below a step of span / maxCount.
    const double magnitude = std::pow(10.0, std::floor(std::log10((high - low) / maxCount)));
    double step = magnitude * 10;
    // Steps are 1, 2, 5 or 10 times that power. Example: 0 to 7.3 with at most 5 ticks gives
    // magnitude 1; step 1 would give 8 ticks, but step 2 gives 4, so the ticks are 0, 2, 4 and 6.
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (std::floor(high / (m * magnitude)) - std::ceil(low / (m * magnitude)) + 1 <= maxCount) {
            step = m * magnitude;
            break;
        }
    // Decimals follow the step: 0.05 gives 2 and 20 gives 0. The 1e-9 stops an exact power such as
    // 0.1 from rounding to the wrong side of its logarithm.
    const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    // Ticks are whole multiples of the step; the tolerance keeps a bound that is a multiple within
    // rounding from being lost.
    const double first = std::ceil(low / step - 1e-9), last = std::floor(high / step + 1e-9);
    // Beyond 2^53 steps from zero the doubles no longer count them one by one.
    if (!(last - first < maxCount) || std::abs(first) > 0x1p52) return ticks;
    // Each value comes from its index rather than from repeated adding, so rounding errors do not
    // pile up.
    for (int j = 0; j <= static_cast<int>(last - first); ++j) {
        const double value = (first + j) * step;
        ticks.push_back({value, Text(FormatDecimals(value, decimals))});
    }
    return ticks;
}

std::vector<Chart::Tick> DateTimeTicks(double low, double high, int maxCount)
{
    std::vector<Chart::Tick> ticks;
    if (!std::isfinite(low) || !std::isfinite(high) || high <= low || maxCount < 1) return ticks;
    if (low < -62135596800.0 || high > 253402300799.0) return ticks;  // outside the years 1 to 9999
    const double span = high - low;
    // Day labels include the year only when the view crosses into another calendar year.
    const bool spansYears = Wall(low).date().year() != Wall(high).date().year();
    const auto label = [&](double t, double step) {
        const QDateTime w = Wall(t);
        // Within a sub-day step a midnight tick shows the date instead, so day changes stay
        // readable.
        if (step < kDay) {
            if (w.time() == QTime(0, 0)) return w.toString("dd.MM.");
            return w.toString(step < 60 ? "HH:mm:ss" : "HH:mm");
        }
        return w.toString(spansYears ? "dd.MM.yyyy" : "dd.MM.");
    };
    // Steps of a fixed length; weeks start on a Monday (1 January 1970 was a Thursday).
    for (double step : {1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0, 3600.0, 7200.0,
                        10800.0, 21600.0, 43200.0, kDay, 2 * kDay, 7 * kDay}) {
        // Quickly skips steps that would clearly give too many ticks; the exact count is checked
        // below.
        if (span / step > maxCount + 1) continue;
        const double offset = step == 7 * kDay ? -3 * kDay : 0;
        // Ticks are multiples of the step counted from the offset, so for weeks they fall on minus
        // 3 days plus multiples of 7 days.
        const double first = std::ceil((low - offset) / step) * step + offset;
        // Example: a 3-hour view with maxCount 6. When low lies on a half hour, 1800 s gives 7
        // ticks and is skipped; 3600 s gives at most 4.
        if (std::floor((high - first) / step) + 1 > maxCount) continue;
        for (double t = first; t <= high; t += step) ticks.push_back({t, label(t, step)});
        return ticks;
    }
    // Months and years: the first of a month whose number is a multiple of the step.
    const QDate start = Wall(low).date();
    for (int months : {1, 2, 3, 6, 12, 24, 60, 120, 240, 600, 1200, 2400}) {
        // 28 days is the shortest month, so this bound overestimates the count and only rejects
        // steps that cannot fit.
        if (span / (months * 28 * kDay) > maxCount + 1) continue;
        int index = start.year() * 12 + start.month() - 1;  // months since year 0
        // Rounds the month index up to a multiple of the step. Month 5 of year Y is 12Y + 4; with
        // 3 months it becomes 12Y + 6, the first of July, and with 12 months 12Y + 12, January of
        // Y + 1.
        index = (index + months - 1) / months * months;
        std::vector<Chart::Tick> candidate;
        for (;; index += months) {
            const QDate d(index / 12, index % 12 + 1, 1);
            const double t = static_cast<double>(QDateTime(d, QTime(0, 0), Qt::UTC).toSecsSinceEpoch());
            // The first of the start month can lie before low, and such a month is passed over.
            if (t < low) continue;
            if (t > high) break;
            candidate.push_back({t, months < 12 ? d.toString("dd.MM.yyyy") : QString::number(d.year())});
            // One tick more than allowed already rules this step out, so the loop stops early.
            if (static_cast<int>(candidate.size()) > maxCount) break;
        }
        // Otherwise the next, longer step is tried; when even 200-year steps give too many ticks,
        // the result is empty.
        if (static_cast<int>(candidate.size()) <= maxCount) return candidate;
    }
    return ticks;
}

Chart::Chart(QWidget* parent) : QWidget(parent)
{
    setObjectName("picChart");
    setMinimumSize(200, 160);
    // Starts interactive, which sets the focus policy and the open-hand cursor.
    SetInteractive(true);
}

void Chart::SetXKind(XKind kind)
{
    // The home padding and the range for no data depend on the kind, so the view is rebuilt.
    m_xKind = kind;
    ResetView();
}

void Chart::SetAxes(Axes axes)
{
    // Changes only the layout; the view is kept.
    m_axes = axes;
    update();
}

void Chart::SetTitles(const QString& x, const QString& y)
{
    m_xTitle = x;
    m_yTitle = y;
    update();
}

void Chart::SetNote(const QString& note)
{
    m_note = note;
    update();
}

void Chart::SetInteractive(bool on)
{
    m_interactive = on;
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
    if (on) setCursor(Qt::OpenHandCursor);
    else unsetCursor();
}

void Chart::SetSeries(std::vector<Series> series)
{
    // With new data the view returns to home, dropping any zoom or pan.
    m_series = std::move(series);
    ResetView();
}

void Chart::SetLimits(std::optional<double> lower, std::optional<double> upper)
{
    // A non-finite limit counts as none.
    m_lower = lower && std::isfinite(*lower) ? lower : std::nullopt;
    m_upper = upper && std::isfinite(*upper) ? upper : std::nullopt;
    ResetView();
}

std::vector<size_t> Chart::OutsideLimits() const
{
    // Holds indices into the first series only, the one DrawSeries marks; NaN and infinite values
    // never count.
    std::vector<size_t> outside;
    if (m_series.empty() || (!m_lower && !m_upper)) return outside;
    const Series& s = m_series.front();
    for (size_t i = 0; i < s.y.size(); ++i) {
        const double y = s.y[i];
        if (IsOutside(y)) outside.push_back(i);
    }
    return outside;
}

bool Chart::IsOutside(double y) const
{
    // A value equal to a limit counts as inside.
    return std::isfinite(y) && ((m_lower && y < *m_lower) || (m_upper && y > *m_upper));
}

void Chart::SetHome(std::optional<Range> home)
{
    // A home without width or height could not be scaled: the data's range stands in for it.
    if (home && !(home->x1 > home->x0 && home->y1 > home->y0 && std::isfinite(home->x1 - home->x0) &&
                  std::isfinite(home->y1 - home->y0)))
        home.reset();
    m_home = home;
    ResetView();
}

void Chart::SetFixedTicks(std::optional<std::vector<Tick>> x, std::optional<std::vector<Tick>> y)
{
    // Fixed ticks replace the computed ones for that axis whatever the view; the view itself is
    // kept.
    m_xTicks = std::move(x);
    m_yTicks = std::move(y);
    update();
}

Chart::Range Chart::Home() const
{
    // A set home is returned as given; otherwise the range is built from every finite point of
    // every series.
    if (m_home) return *m_home;
    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    for (const Series& s : m_series)
        for (size_t i = 0; i < std::min(s.x.size(), s.y.size()); ++i) {
            if (!std::isfinite(s.x[i]) || !std::isfinite(s.y[i])) continue;
            x0 = std::min(x0, s.x[i]);
            x1 = std::max(x1, s.x[i]);
            y0 = std::min(y0, s.y[i]);
            y1 = std::max(y1, s.y[i]);
        }
    // The limits stay in sight with the data.
    for (const auto& limit : {m_lower, m_upper})
        if (limit && x0 <= x1) {
            y0 = std::min(y0, *limit);
            y1 = std::max(y1, *limit);
        }
    Range r;
    if (x0 > x1) {  // no data
        // Only x1 is set here; the other bounds keep Range's defaults.
        r.x1 = m_xKind == XKind::DateTime ? kDay : 1;
        return r;
    }
    // Example: x from 0 to 50 gets 1 on each side, giving -1 to 51; y values all equal to 20 get
    // max(2, 1) = 2, giving 18 to 22. A single x gets an hour of padding on date-time charts and 1
    // otherwise.
    const double xPad = x1 > x0 ? (x1 - x0) * 0.02 : (m_xKind == XKind::DateTime ? 3600 : 1);
    const double yPad = y1 > y0 ? (y1 - y0) * 0.05 : std::max(std::abs(y0) * 0.1, 1.0);
    return {x0 - xPad, x1 + xPad, y0 - yPad, y1 + yPad};
}

void Chart::SetView(const Range& view)
{
    const Range home = Home();
    // The bounds are measured against home, so they follow the data or the set home. A home 100
    // wide accepts views from 0.0001 to 10000 wide.
    const double homeW = home.x1 - home.x0, homeH = home.y1 - home.y0;
    const double w = view.x1 - view.x0, h = view.y1 - view.y0;
    // Not closer than a millionth of home nor farther than a hundred times: the ticks and the
    // pixels stay within what a double tells apart.
    if (!(w >= homeW * 1e-6 && w <= homeW * 100 && h >= homeH * 1e-6 && h <= homeH * 100)) return;
    // A rejected view leaves the current one unchanged, so zoom and pan simply stop at the bounds.
    if (!std::isfinite(view.x0 + view.x1 + view.y0 + view.y1)) return;
    m_view = view;
    update();
}

void Chart::ResetView()
{
    // Reached from every setter that changes data, limits, home or x kind, and from a double-click
    // or the Home key.
    m_view = Home();
    update();
}

// The data point under the pixel stays under it. Example: view x from 0 to 100 with the pixel a
// quarter across gives dx 25; factor 1.25 gives 5 to 85, where 25 is still a quarter across. A
// factor above 1 zooms in.
void Chart::ZoomAt(QPointF pixel, double factor)
{
    const QRectF plot = PlotRect();
    if (plot.width() <= 0 || plot.height() <= 0 || !(factor > 0)) return;
    // A pixel outside the plot zooms about the nearest point on its edge.
    pixel.setX(std::clamp(pixel.x(), plot.left(), plot.right()));
    pixel.setY(std::clamp(pixel.y(), plot.top(), plot.bottom()));
    const Range& v = m_view;
    const double dx = v.x0 + (pixel.x() - plot.left()) / plot.width() * (v.x1 - v.x0);
    // Pixel y grows downward, so the fraction is taken from the bottom.
    const double dy = v.y0 + (plot.bottom() - pixel.y()) / plot.height() * (v.y1 - v.y0);
    SetView({dx - (dx - v.x0) / factor, dx + (v.x1 - dx) / factor, dy - (dy - v.y0) / factor, dy + (v.y1 - dy) / factor});
}

// The data follows the pointer: a drag 10 pixels right shifts the x range left by 10 pixels'
// worth, and a drag down raises the y range, so the data moves down too.
void Chart::PanPixels(QPointF delta)
{
    const QRectF plot = PlotRect();
    if (plot.width() <= 0 || plot.height() <= 0) return;
    // Data units per pixel on each axis.
    const double sx = (m_view.x1 - m_view.x0) / plot.width(), sy = (m_view.y1 - m_view.y0) / plot.height();
    SetView({m_view.x0 - delta.x() * sx, m_view.x1 - delta.x() * sx, m_view.y0 + delta.y() * sy, m_view.y1 + delta.y() * sy});
}

std::vector<Chart::Tick> Chart::XTicks() const
{
    return XTicksFor(PlotRect().width(), QFontMetricsF(font()));
}

std::vector<Chart::Tick> Chart::YTicks() const
{
    return YTicksFor(PlotRect().height(), QFontMetricsF(font()));
}

std::vector<Chart::Tick> Chart::XTicksFor(double plotWidth, const QFontMetricsF& fm) const
{
    if (m_xTicks) return *m_xTicks;
    const auto make = [&](int count) {
        return m_xKind == XKind::DateTime ? DateTimeTicks(m_view.x0, m_view.x1, count)
                                          : NumberTicks(m_view.x0, m_view.x1, count);
    };
    // As many as fit side by side with a gap of two letters between their labels.
    int count = std::max(2, static_cast<int>(plotWidth / (fm.horizontalAdvance("00.00.") + 1)));
    // Shrinks the count until the labels fit. Example: 600 pixels and a 36-pixel sample label
    // start at 16; if 16 ticks come back and the widest label plus gap is 70, they need 1120
    // pixels, so the next try is min(15, 8) = 8. The count never goes below 2.
    for (;;) {
        std::vector<Tick> ticks = make(count);
        double widest = 0;
        for (const Tick& t : ticks) widest = std::max(widest, fm.horizontalAdvance(t.label));
        const double room = widest + fm.horizontalAdvance("MM");
        if (count <= 2 || ticks.size() * room <= plotWidth) return ticks;
        count = std::min(count - 1, std::max(2, static_cast<int>(plotWidth / room)));
    }
}

std::vector<Chart::Tick> Chart::YTicksFor(double plotHeight, const QFontMetricsF& fm) const
{
    if (m_yTicks) return *m_yTicks;
    // About one tick per two text lines of height, and at least 2.
    return NumberTicks(m_view.y0, m_view.y1, std::max(2, static_cast<int>(plotHeight / (fm.height() * 2))));
}

// The left margin depends on the width of the y labels, which depends on the plot height, so the
// height is fixed first and the y ticks are made for it.
QRectF Chart::PlotRectFor(const QRectF& target, const QFontMetricsF& fm) const
{
    const double line = fm.height();
    // One text line is kept above the plot for the y title.
    double top = target.top() + line + (m_axes == Axes::Box ? 4 : 2);
    double bottom = target.bottom() - line - 6;  // the ticks' labels
    if (m_axes == Axes::Box && !m_xTitle.isEmpty()) bottom -= line + 2;
    if (m_axes == Axes::Cross) bottom -= line - 2;  // the title shares the labels' line
    if (!m_note.isEmpty()) bottom -= line + 2;
    double labels = 0;
    for (const Tick& t : YTicksFor(bottom - top, fm)) labels = std::max(labels, fm.horizontalAdvance(t.label));
    // The cross layout keeps room for a short negative number even when the labels are narrower.
    if (m_axes == Axes::Cross) labels = std::max(labels, fm.horizontalAdvance("-0.000"));
    const double left = target.left() + labels + (m_axes == Axes::Box ? 10 : 8);
    const double right = target.right() - (m_axes == Axes::Box ? fm.horizontalAdvance("00.00.") / 2 + 4 : 8);
    // At least one pixel each way, so the scales never divide by zero.
    return QRectF(QPointF(left, top), QPointF(std::max(left + 1, right), std::max(top + 1, bottom)));
}

QPointF Chart::ToPixel(double x, double y) const
{
    const QRectF plot = PlotRect();
    // Uses the same mapping as Render and DrawSeries, but against PlotRect rather than a given
    // target.
    return {plot.left() + (x - m_view.x0) / (m_view.x1 - m_view.x0) * plot.width(),
            plot.bottom() - (y - m_view.y0) / (m_view.y1 - m_view.y0) * plot.height()};
}

// Finds the nearest point within kHoverRadius pixels that has a non-empty tip; at equal distance
// the later series or point wins. Points beyond the end of tips have none.
QString Chart::ToolTipAt(QPointF pixel) const
{
    const QRectF plot = PlotRect();
    if (!plot.adjusted(-kHoverRadius, -kHoverRadius, kHoverRadius, kHoverRadius).contains(pixel)) return {};
    const double sx = plot.width() / (m_view.x1 - m_view.x0), sy = plot.height() / (m_view.y1 - m_view.y0);
    // Squared distances avoid a square root; starting at the radius means farther points never
    // count.
    double best = kHoverRadius * kHoverRadius;
    const QString* found = nullptr;
    for (const Series& s : m_series) {
        const size_t n = std::min({s.x.size(), s.y.size(), s.tips.size()});
        for (size_t i = 0; i < n; ++i) {
            const double dx = plot.left() + (s.x[i] - m_view.x0) * sx - pixel.x();
            const double dy = plot.bottom() - (s.y[i] - m_view.y0) * sy - pixel.y();
            const double d = dx * dx + dy * dy;
            if (d <= best && !s.tips[i].isEmpty()) {
                best = d;
                found = &s.tips[i];
            }
        }
    }
    return found ? *found : QString();
}

void Chart::DrawSeries(QPainter& p, const QRectF& plot, const Series& s, bool markLimits) const
{
    const size_t n = std::min(s.x.size(), s.y.size());
    const double sx = plot.width() / (m_view.x1 - m_view.x0), sy = plot.height() / (m_view.y1 - m_view.y0);
    const auto pixel = [&](size_t i) {
        return QPointF(plot.left() + (s.x[i] - m_view.x0) * sx, plot.bottom() - (s.y[i] - m_view.y0) * sy);
    };
    // A series without its own colour uses the text colour.
    const QColor color = s.color.isValid() ? s.color : palette().color(QPalette::WindowText);
    if (s.line && n > 1) {
        p.setPen(QPen(color, 1.5));
        // Scoped to this block, so its destructor draws the last run with this pen before the
        // markers change it.
        ColumnLine line(p);
        // One pixel beyond the plot, matching the clip Render sets for the series.
        const QRectF clip = plot.adjusted(-1, -1, 1, 1);
        bool havePrev = false, joined = false;
        QPointF prev;
        for (size_t i = 0; i < n; ++i) {
            if (!std::isfinite(s.x[i]) || !std::isfinite(s.y[i])) {  // a gap in the line
                havePrev = joined = false;
                continue;
            }
            const QPointF here = pixel(i);
            if (havePrev) {
                QPointF a = prev, b = here;
                if (ClipSegment(a, b, clip)) {
                    // A segment that enters the view starts a new run; one that leaves it ends it.
                    line.Add(a, !joined || a != prev);
                    line.Add(b, false);
                    // The next segment continues the run only when this one reached the real
                    // point, not a clipped end.
                    joined = b == here;
                } else {
                    joined = false;
                }
            }
            prev = here;
            havePrev = true;
        }
    }
    if (s.marker == Marker::None && !markLimits) return;
    // Where the points lie closer than a few pixels the line shows them; only the points
    // outside the limits keep their mark. A series without a line keeps every mark.
    size_t visible = 0;
    // Counts points inside the view's x range, whatever their y.
    for (size_t i = 0; i < n; ++i) visible += s.x[i] >= m_view.x0 && s.x[i] <= m_view.x1;
    // Example: on a 900-pixel plot, a line series with more than 300 such points loses its normal
    // marks.
    const Marker marker = s.line && visible > plot.width() / 3 ? Marker::None : s.marker;
    if (marker == Marker::None && !markLimits) return;
    // On the screen and into images each mark is drawn once and copied; a PDF gets its shapes.
    const bool raster = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster;
    // Stamps are made at the device's pixel ratio so they stay sharp on high-density screens.
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const auto stamp = [&](auto draw, const QColor& pen, const QBrush& brush) {
        QImage image(QSize(13, 13) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter sp(&image);
        sp.setRenderHint(QPainter::Antialiasing);
        sp.setPen(QPen(pen, 1));
        sp.setBrush(brush);
        // The centre of the 13-pixel image; put places the image at the rounded point minus 6.
        draw(sp, QPointF(6.5, 6.5));
        return image;
    };
    const QImage normalStamp =
        raster && marker != Marker::None
            ? stamp([&](QPainter& sp, QPointF c) { DrawMarker(sp, marker, c); }, color,
                    marker == Marker::Dot ? QBrush(color) : QBrush(Qt::NoBrush))
            : QImage();
    const QImage outsideStamp = raster && markLimits ? stamp(DrawOutside, kLimitColor, QBrush(kLimitColor)) : QImage();
    const auto put = [&](const QImage& image, QPointF c, auto draw) {
        if (!image.isNull()) p.drawImage(QPointF(std::round(c.x()) - 6, std::round(c.y()) - 6), image);
        else draw(p, c);
    };

    p.setPen(QPen(color, 1));
    p.setBrush(marker == Marker::Dot ? QBrush(color) : Qt::NoBrush);
    // With two-pixel cells there is at most one mark of each kind per cell.
    Cells normal(plot, 2), outside(plot, 2);
    const QRectF near = plot.adjusted(-6, -6, 6, 6);
    std::vector<QPointF> marked;
    for (size_t i = 0; i < n; ++i) {
        // Points more than one view width left or right are skipped before mapping, which keeps
        // pixel values small; a NaN x fails this test too.
        if (!(s.x[i] >= m_view.x0 - (m_view.x1 - m_view.x0) && s.x[i] <= m_view.x1 + (m_view.x1 - m_view.x0))) continue;
        if (!std::isfinite(s.y[i])) continue;
        const QPointF c = pixel(i);
        // Marks up to 6 pixels outside the plot may still show part of themselves inside the clip.
        if (!near.contains(c)) continue;
        // When limits are marked, points outside them get the diamond instead of the normal mark,
        // even if normal marks were dropped.
        if (markLimits && IsOutside(s.y[i])) {
            if (outside.First(c)) marked.push_back(c);
        } else if (marker != Marker::None && normal.First(c)) {
            put(normalStamp, c, [&](QPainter& q, QPointF at) { DrawMarker(q, marker, at); });
        }
    }
    // The marked points last, over the line and the others.
    p.setPen(QPen(kLimitColor, 1));
    p.setBrush(kLimitColor);
    for (const QPointF& c : marked) put(outsideStamp, c, DrawOutside);
    p.setBrush(Qt::NoBrush);
}

// Serves the screen, PNG and PDF alike; everything is measured with the target device's font
// metrics.
void Chart::Render(QPainter& p, const QRectF& target) const
{
    p.save();
    p.setFont(font());
    // The metrics come from the target device, so a PDF at its own resolution lays out its own
    // text.
    const QFontMetricsF fm(p.font(), p.device());
    const QRectF plot = PlotRectFor(target, fm);
    const double line = fm.height();
    const QColor text = palette().color(QPalette::WindowText);
    const std::vector<Tick> xTicks = XTicksFor(plot.width(), fm), yTicks = YTicksFor(plot.height(), fm);
    const auto X = [&](double x) { return plot.left() + (x - m_view.x0) / (m_view.x1 - m_view.x0) * plot.width(); };
    const auto Y = [&](double y) { return plot.bottom() - (y - m_view.y0) / (m_view.y1 - m_view.y0) * plot.height(); };

    // The grid and the frame, or the axes through zero.
    double yAxis = plot.left(), xAxis = plot.bottom();
    if (m_axes == Axes::Box) {
        p.fillRect(plot, palette().color(QPalette::Base));
        QColor grid = text;
        grid.setAlpha(40);
        p.setPen(QPen(grid, 1));
        for (const Tick& t : xTicks) p.drawLine(QPointF(X(t.value), plot.top()), QPointF(X(t.value), plot.bottom()));
        for (const Tick& t : yTicks) p.drawLine(QPointF(plot.left(), Y(t.value)), QPointF(plot.right(), Y(t.value)));
        p.setPen(QPen(text, 1));
        p.drawRect(plot);
    } else {
        // The axes run through zero, or along the nearest edge when zero is out of view.
        yAxis = std::clamp(X(0), plot.left(), plot.right());
        xAxis = std::clamp(Y(0), plot.top(), plot.bottom());
        p.setPen(QPen(text, 1));
        p.drawLine(QPointF(yAxis, plot.top()), QPointF(yAxis, plot.bottom()));
        p.drawLine(QPointF(plot.left(), xAxis), QPointF(plot.right(), xAxis));
    }

    // The data, with the limits, inside the plot only.
    p.save();
    // Limit lines get 6 extra pixels each way; the series then get only 1.
    p.setClipRect(plot.adjusted(-6, -6, 6, 6));
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const auto& limit : {m_lower, m_upper})
        if (limit && *limit >= m_view.y0 && *limit <= m_view.y1) {
            p.setPen(QPen(kLimitColor, 1, Qt::DashLine));
            p.drawLine(QPointF(plot.left(), Y(*limit)), QPointF(plot.right(), Y(*limit)));
        }
    p.setClipRect(plot.adjusted(-1, -1, 1, 1));
    // Limit marks go only on the first series, matching OutsideLimits.
    for (size_t i = 0; i < m_series.size(); ++i) DrawSeries(p, plot, m_series[i], i == 0 && (m_lower || m_upper));
    p.restore();

    // Ticks and their labels.
    p.setPen(QPen(text, 1));
    for (const Tick& t : yTicks) {
        const double y = Y(t.value);
        // Half a pixel of tolerance keeps ticks that lie on the frame's edges.
        if (y < plot.top() - 0.5 || y > plot.bottom() + 0.5) continue;
        p.drawLine(QPointF(yAxis - 5, y), QPointF(yAxis, y));
        p.drawText(QRectF(target.left(), y - line / 2, yAxis - 6 - target.left(), line), Qt::AlignRight | Qt::AlignVCenter,
                   t.label);
    }
    // Box charts put x labels under the frame; cross charts put them under the x axis.
    const double labelTop = (m_axes == Axes::Box ? plot.bottom() : xAxis) + 6;
    std::vector<Tick> shown;
    for (const Tick& t : xTicks)
        if (X(t.value) >= plot.left() - 0.5 && X(t.value) <= plot.right() + 0.5) shown.push_back(t);
    for (size_t i = 0; i < shown.size(); ++i) {
        const double x = X(shown[i].value);
        const double w = fm.horizontalAdvance(shown[i].label);
        p.drawLine(QPointF(x, labelTop - 6), QPointF(x, labelTop - 1));
        double left = x - w / 2;
        if (m_axes == Axes::Cross && shown.size() > 1) {
            // Along a calibration line's axis the labels stand inside its ends; below a negative
            // bottom the first one moves right, clear of the y axis.
            if (i == 0) left = x + (m_view.y0 < 0 ? line : 0);
            else if (i + 1 == shown.size()) left = x - w;
        }
        // Labels never run past the target's edges.
        left = std::clamp(left, target.left(), target.right() - w);
        p.drawText(QRectF(left, labelTop, w + 1, line), Qt::AlignLeft, shown[i].label);
    }

    // Titles and the note.
    p.drawText(QRectF(yAxis + (m_axes == Axes::Cross ? 6 : 0), target.top(), target.right() - yAxis, line), Qt::AlignLeft,
               m_yTitle);
    if (m_axes == Axes::Cross) {
        // The x title is centred between the first and last shown ticks, on the labels' line.
        const double from = shown.empty() ? yAxis : X(shown.front().value);
        const double to = shown.size() < 2 ? plot.right() : X(shown.back().value);
        p.drawText(QRectF(from, labelTop, std::max(0.0, to - from), line), Qt::AlignHCenter, m_xTitle);
    } else if (!m_xTitle.isEmpty()) {
        p.drawText(QRectF(plot.left(), labelTop + line + 2, plot.width(), line), Qt::AlignHCenter, m_xTitle);
    }
    if (!m_note.isEmpty())
        p.drawText(QRectF(target.left() + 4, target.bottom() - line - 2, target.width() - 8, line), Qt::AlignLeft, m_note);
    p.restore();
}

bool Chart::SavePng(const QString& path, QSize size, std::string& error) const
{
    // An empty size gives a null image, which is reported as an error.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!image.isNull()) {
        QPainter p(&image);
        p.fillRect(image.rect(), palette().color(QPalette::Base));
        Render(p, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    // The file is touched only after the whole PNG is encoded in memory.
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        error = ResFormat(txt::kFileCannotWrite, {path.toStdString()});
        return false;
    }
    return WriteFileReplacing(path.toStdString(), std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                              error);
}

bool Chart::SavePdf(const QString& path, std::string& error) const
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // An A4 page across at the screen's 96 dots per inch: the drawing as the window shows it.
        QPdfWriter pdf(&buffer);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        pdf.setResolution(96);
        pdf.setTitle(m_yTitle);
        QPainter p;
        if (!p.begin(&pdf)) {
            error = ResFormat(txt::kFileCannotWrite, {path.toStdString()});
            return false;
        }
        // The writer's width and height are in its own dots, at 96 per inch.
        Render(p, QRectF(0, 0, pdf.width(), pdf.height()));
    }
    return WriteFileReplacing(path.toStdString(), std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                              error);
}

void Chart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Render(p, QRectF(rect()));
}

void Chart::wheelEvent(QWheelEvent* event)
{
    if (!m_interactive) return QWidget::wheelEvent(event);
    // One notch is 120 units; two notches forward give 1.25^2 = 1.5625, backward give the inverse,
    // and trackpads give fractions.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches != 0) ZoomAt(event->position(), std::pow(kZoomStep, notches));
    event->accept();
}

void Chart::mousePressEvent(QMouseEvent* event)
{
    if (!m_interactive || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Set only for the left button while interactive; move and release act only while it is set.
    m_dragFrom = event->position();
    setCursor(Qt::ClosedHandCursor);
}

void Chart::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragFrom) return QWidget::mouseMoveEvent(event);
    // Each move pans by the step since the last event, not by the distance from the press.
    PanPixels(event->position() - *m_dragFrom);
    m_dragFrom = event->position();
}

void Chart::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragFrom) return QWidget::mouseReleaseEvent(event);
    m_dragFrom.reset();
    setCursor(Qt::OpenHandCursor);
}

void Chart::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_interactive) return QWidget::mouseDoubleClickEvent(event);
    ResetView();
}

void Chart::keyPressEvent(QKeyEvent* event)
{
    if (!m_interactive) return QWidget::keyPressEvent(event);
    const QRectF plot = PlotRect();
    // An arrow key pans by a tenth of the plot.
    const QPointF step(plot.width() / 10, plot.height() / 10);
    switch (event->key()) {
    case Qt::Key_Plus: ZoomAt(plot.center(), kZoomStep); break;
    case Qt::Key_Minus: ZoomAt(plot.center(), 1 / kZoomStep); break;
    // An arrow looks that way: the data moves the other.
    case Qt::Key_Left: PanPixels({step.x(), 0}); break;
    case Qt::Key_Right: PanPixels({-step.x(), 0}); break;
    case Qt::Key_Up: PanPixels({0, step.y()}); break;
    case Qt::Key_Down: PanPixels({0, -step.y()}); break;
    case Qt::Key_Home: ResetView(); break;
    default: return QWidget::keyPressEvent(event);
    }
    event->accept();
}

bool Chart::event(QEvent* event)
{
    // Tool-tip events are handled here in full: a point with a tip shows it, and anywhere else a
    // shown tip is hidden.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = ToolTipAt(help->pos());
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, this);
        }
        return true;
    }
    return QWidget::event(event);
}

}  // namespace kelvra
