#include "programs/ui/CalChart.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/Convert.h"

namespace kelvra {

namespace {
QString Fixed3(double v) { return QString::fromStdString(FormatNumber(v, "0.000")); }
}  // namespace

CalChart::CalChart(QWidget* parent) : QWidget(parent)
{
    setObjectName("picCalLine");
    setMinimumSize(200, 160);
}

void CalChart::Clear()
{
    m_drawn = false;
    update();
}

bool CalChart::SetData(const std::vector<double>& x, const std::vector<double>& y, double a0, double a1)
{
    m_drawn = false;
    double xMax = 0, top = 0, low = 100.0;
    for (double v : x) xMax = std::max(xMax, v);
    for (double v : y) {
        top = std::max(top, v);
        low = std::min(low, v);
    }
    const double bottom = low >= 0 ? 0 : low;
    bool finite = std::isfinite(a0) && std::isfinite(a1) && std::isfinite(xMax) && std::isfinite(top) && std::isfinite(bottom);
    for (size_t i = 0; i < x.size() && finite; ++i) finite = std::isfinite(x[i]) && std::isfinite(y[i]);
    if (!finite || xMax == 0 || top == bottom) {
        update();
        return false;
    }
    m_x = x;
    m_y = y;
    m_a0 = a0;
    m_a1 = a1;
    m_xMax = xMax;
    m_top = top;
    m_bottom = bottom;
    m_drawn = true;
    update();
    return true;
}

QString CalChart::XMaxText() const { return m_drawn ? Fixed3(m_xMax) : QString(); }
QString CalChart::YMinText() const { return m_drawn ? Fixed3(m_bottom) : QString(); }
QString CalChart::YMaxText() const { return m_drawn ? Fixed3(m_top) : QString(); }

void CalChart::SetAxisTitles(const QString& x, const QString& y)
{
    m_xTitle = x;
    m_yTitle = y;
    update();
}

void CalChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QFontMetrics fm = fontMetrics();
    // The designed proportions: each axis reaches 1/33 (X) and 1/27 (Y) of its length beyond
    // the usable part, the X axis to the left of the Y axis, so that x = 0 lies on the Y axis,
    // and the Y axis below the lowest usable point, where the X axis crosses it.
    const int left = fm.horizontalAdvance("-0.000") + 8;  // the Y axis
    const int right = width() - 8;                          // the X axis' end
    const int topY = fm.height() + 2;                       // the Y axis' top end
    const int bottomY = height() - 2 * fm.height() - 4;     // the Y axis' bottom end
    const double marginX = (right - left) / 32.0, marginY = (bottomY - topY) / 27.0;
    const double x0 = left, x1 = right - marginX;
    const double yLow = bottomY - marginY, yHigh = topY + marginY;
    p.setPen(palette().color(QPalette::WindowText));
    p.drawLine(left, topY, left, bottomY);
    p.drawLine(QPointF(left - 5, yHigh), QPointF(left + 5, yHigh));  // the top value's tick
    p.drawLine(QPointF(left - 5, yLow), QPointF(left, yLow));        // the bottom value's tick
    p.drawText(QRectF(left + 6, 0, width() - left - 6, fm.height()), Qt::AlignLeft, m_yTitle);
    // Without a line the X axis rests on the lowest usable point.
    const double axisY = m_drawn ? yLow - (0 - m_bottom) / (m_top - m_bottom) * (yLow - yHigh) : yLow;
    p.drawLine(QPointF(left - marginX, axisY), QPointF(right, axisY));
    p.drawLine(QPointF(x1, axisY - 5), QPointF(x1, axisY + 5));
    const QRectF labels(x0, axisY + 6, x1 - x0, fm.height());
    p.drawText(labels, Qt::AlignHCenter, m_xTitle);
    if (!m_drawn) return;
    auto X = [&](double x) { return x0 + x / m_xMax * (x1 - x0); };
    auto Y = [&](double y) { return yLow - (y - m_bottom) / (m_top - m_bottom) * (yLow - yHigh); };
    p.drawText(QRectF(0, yHigh - fm.height() / 2.0, left - 6, fm.height()), Qt::AlignRight, YMaxText());
    p.drawText(QRectF(0, yLow - fm.height() / 2.0, left - 6, fm.height()), Qt::AlignRight, YMinText());
    // Below a negative bottom the zero of the X axis moves right, clear of the bottom's value.
    const double shift = m_bottom < 0 ? logicalDpiX() * 200.0 / 1440 : 0;
    p.drawText(labels.adjusted(shift, 0, 0, 0), Qt::AlignLeft, "0.000");
    p.drawText(labels, Qt::AlignRight, XMaxText());
    for (size_t i = 0; i < m_x.size(); ++i) {
        const QPointF c(X(m_x[i]), Y(m_y[i]));
        p.drawLine(c - QPointF(4, 0), c + QPointF(4, 0));
        p.drawLine(c - QPointF(0, 4), c + QPointF(0, 4));
    }
    p.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
    p.drawLine(QPointF(X(0), Y(m_a0)), QPointF(X(m_xMax), Y(m_a0 + m_a1 * m_xMax)));
}

}  // namespace kelvra
