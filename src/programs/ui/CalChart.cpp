#include "programs/ui/CalChart.h"

#include <algorithm>
#include <cmath>

#include "core/Convert.h"

namespace kelvra {

namespace {
QString Fixed3(double v) { return QString::fromStdString(FormatNumber(v, "0.000")); }

// The designed proportions: the usable part of the X axis is 31/32 of it, beyond x = 0 to the
// left and beyond the largest x to the right a 32nd each; the Y axis reaches a 27th of its length
// beyond the top and the bottom value.
Chart::Range Designed(double xMax, double bottom, double top)
{
    const double mx = xMax / 31, my = (top - bottom) / 25;
    return {-mx, xMax + mx, bottom - my, top + my};
}
}  // namespace

CalChart::CalChart(QWidget* parent) : Chart(parent)
{
    setObjectName("picCalLine");
    SetAxes(Axes::Cross);
    SetInteractive(false);
    Clear();
}

void CalChart::Clear()
{
    m_drawn = false;
    SetSeries({});
    // Without a line the X axis rests on the lowest usable point.
    SetHome(Designed(1, 0, 1));
    SetFixedTicks(std::vector<Tick>{}, std::vector<Tick>{});
}

bool CalChart::SetData(const std::vector<double>& x, const std::vector<double>& y, double a0, double a1)
{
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
        Clear();
        return false;
    }
    m_xMax = xMax;
    m_top = top;
    m_bottom = bottom;
    m_drawn = true;
    Series pairs{.x = x, .y = y, .tips = {}, .marker = Marker::Cross, .line = false, .color = {}};
    Series line{.x = {0, xMax}, .y = {a0, a0 + a1 * xMax}, .tips = {}, .marker = Marker::None, .line = true,
                .color = palette().color(QPalette::Highlight)};
    SetSeries({std::move(pairs), std::move(line)});
    SetHome(Designed(xMax, bottom, top));
    SetFixedTicks(std::vector<Tick>{{0, "0.000"}, {xMax, XMaxText()}},
                  std::vector<Tick>{{bottom, YMinText()}, {top, YMaxText()}});
    return true;
}

QString CalChart::XMaxText() const { return m_drawn ? Fixed3(m_xMax) : QString(); }
QString CalChart::YMinText() const { return m_drawn ? Fixed3(m_bottom) : QString(); }
QString CalChart::YMaxText() const { return m_drawn ? Fixed3(m_top) : QString(); }

}  // namespace kelvra
