#include "programs/ui/CalChart.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kelvra {

namespace {
QString Fixed3(double v) { return QString::number(v, 'f', 3); }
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

void CalChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QFontMetrics fm = fontMetrics();
    // The design's proportions: axes with a margin of 1/31 of their length before the ticks.
    const int left = fm.horizontalAdvance("-0.000") + 8;
    const int right = width() - 8;
    const int topY = fm.height();
    const int bottomY = height() - 2 * fm.height() - 4;
    const double marginX = (right - left) / 33.0, marginY = (bottomY - topY) / 27.0;
    const double x0 = left + marginX, x1 = right - marginX;
    const double yLow = bottomY - marginY, yHigh = topY + marginY;
    p.setPen(palette().color(QPalette::WindowText));
    p.drawLine(left, topY, left, bottomY);
    p.drawLine(int(left - 5), int(yHigh), int(left + 5), int(yHigh));
    if (!m_drawn) {
        p.drawLine(left, int(yLow), right, int(yLow));
        return;
    }
    auto X = [&](double x) { return x0 + x / m_xMax * (x1 - x0); };
    auto Y = [&](double y) { return yLow - (y - m_bottom) / (m_top - m_bottom) * (yLow - yHigh); };
    const double axisY = Y(0);  // the X axis passes through absorbance 0
    p.drawLine(QPointF(left, axisY), QPointF(right, axisY));
    p.drawLine(QPointF(x1, axisY - 5), QPointF(x1, axisY + 5));
    p.drawText(QRectF(0, yHigh - fm.height() / 2.0, left - 6, fm.height()), Qt::AlignRight, YMaxText());
    p.drawText(QRectF(0, yLow - fm.height() / 2.0, left - 6, fm.height()), Qt::AlignRight, YMinText());
    p.drawText(QRectF(left, axisY + 6, 100, fm.height()), Qt::AlignLeft, "0.000");
    p.drawText(QRectF(x1 - 100, axisY + 6, 100, fm.height()), Qt::AlignRight, XMaxText());
    for (size_t i = 0; i < m_x.size(); ++i) {
        const QPointF c(X(m_x[i]), Y(m_y[i]));
        p.drawLine(c - QPointF(4, 0), c + QPointF(4, 0));
        p.drawLine(c - QPointF(0, 4), c + QPointF(0, 4));
    }
    p.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
    p.drawLine(QPointF(X(0), Y(m_a0)), QPointF(X(m_xMax), Y(m_a0 + m_a1 * m_xMax)));
}

}  // namespace kelvra
