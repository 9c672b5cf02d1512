/*
 * Turns trend points into a single time-ordered series on the chart base and offers saving the
 * drawn chart as PNG or PDF through a context-menu action. SetPoints drops unusable points, sorts
 * the rest by the axis' time value, keeps them in m_points and gives the same times to SetSeries,
 * so Points(), First() and Last() always match what is drawn. SaveImageAs picks the format from
 * the chosen filter and passes any save error to the Reporter.
 */
#include "ui/TrendChart.h"

#include <QAction>
#include <algorithm>
#include <cmath>

#include "core/Reporter.h"
#include "core/StringTable.h"
#include "ui/FileDialogs.h"

namespace kelvra {

namespace {
QString Res(int id) { return QString::fromStdString(ResText(id)); }
}  // namespace

TrendChart::TrendChart(Reporter& reporter, QWidget* parent) : Chart(parent), m_reporter(reporter)
{
    setObjectName("picTrend");
    SetXKind(XKind::DateTime);
    // The action is parented to the chart, so it is deleted with it; with ActionsContextMenu the
    // widget's added actions make up its right-click menu.
    m_saveImage = new QAction(Res(txt::kChartSaveImage), this);
    m_saveImage->setObjectName("mnuSaveImage");
    connect(m_saveImage, &QAction::triggered, this, &TrendChart::SaveImageAs);
    addAction(m_saveImage);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void TrendChart::SetPoints(std::vector<TrendPoint> points)
{
    // Filtering comes first, so the sort indices below refer to the points that survive.
    std::erase_if(points, [](const TrendPoint& p) { return !p.when.isValid() || !std::isfinite(p.value); });
    // Sorted by the axis' own time, each computed once.
    std::vector<std::pair<double, size_t>> order;
    order.reserve(points.size());
    // Each entry pairs the point's axis time with its index in `points`, so ChartTime runs once
    // per point and not in every comparison.
    for (size_t i = 0; i < points.size(); ++i) order.emplace_back(ChartTime(points[i].when), i);
    // Stable, so two points with the same time keep the order they were given in.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    m_points.clear();
    m_points.reserve(points.size());
    for (const auto& [time, i] : order) m_points.push_back(std::move(points[i]));
    Series s;
    s.color = QColor(0, 90, 170);
    s.x.reserve(m_points.size());
    s.y.reserve(m_points.size());
    s.tips.reserve(m_points.size());
    for (size_t i = 0; i < m_points.size(); ++i) {
        const TrendPoint& p = m_points[i];
        // order[i] and m_points[i] follow the same sorted order, so the time computed for the sort
        // is reused as the x value.
        s.x.push_back(order[i].first);
        s.y.push_back(p.value);
        s.tips.push_back(p.tip);
    }
    SetSeries({std::move(s)});
}

std::optional<TrendPoint> TrendChart::First() const
{
    if (m_points.empty()) return std::nullopt;
    return m_points.front();
}

std::optional<TrendPoint> TrendChart::Last() const
{
    if (m_points.empty()) return std::nullopt;
    return m_points.back();
}

void TrendChart::SaveImageAs()
{
    // Receives the index of the filter the user picked, in the order listed: 0 for PNG, 1 for PDF.
    int chosen = 0;
    const QString path = AskSaveFileName(this, Res(txt::kChartSaveImage),
                                   {SaveFormat{Res(txt::kChartPngFilter), "png"}, SaveFormat{Res(txt::kChartPdfFilter), "pdf"}},
                                   m_imageName, chosen);
    if (path.isEmpty()) return;
    // The format follows the filter, not the extension typed in the path.
    const QString extension = chosen == 1 ? "pdf" : "png";
    std::string error;
    // A chart that has not been laid out yet has no size, so it is drawn at 1000 by 600.
    const QSize size = width() > 0 && height() > 0 ? this->size() : QSize(1000, 600);
    const bool saved = extension == "pdf" ? SavePdf(path, error) : SavePng(path, size, error);
    if (!saved) m_reporter.Error(ResFormat(txt::kChartNotSaved, {error}));
}

}  // namespace kelvra
