// The archive's trend chart with 100,000 points (target: drawn under 300 ms into 1000 x 600).
//  - the whole series drawn into an image, with limits and the points outside them marked;
//  - a tenth of it zoomed in (the rest skipped);
//  - the points handed to the chart (sorted by time, the series built).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "core/Reporter.h"
#include "ui/TrendChart.h"

namespace {

using namespace kelvra;

// A pH that drifts over two years, measured every ten minutes with some scatter.
std::vector<TrendPoint> Points(int count)
{
    std::vector<TrendPoint> points;
    points.reserve(static_cast<size_t>(count));
    const QDateTime start(QDate(2023, 1, 1), QTime(0, 0));
    for (int i = 0; i < count; ++i)
        points.push_back({start.addSecs(600LL * i), 7 + std::sin(i / 3000.0) * 0.8 + (i * 7919 % 101) / 200.0,
                          QString("Nr. %1").arg(i + 1)});
    return points;
}

void Draw(benchmark::State& state, bool zoomed)
{
    RecordingReporter reporter;
    TrendChart chart(reporter);
    chart.resize(1000, 600);
    chart.SetUnit("pH");
    chart.SetPoints(Points(static_cast<int>(state.range(0))));
    chart.SetLimits(6.5, 7.9);
    if (zoomed) {
        const Chart::Range home = chart.Home();
        const double w = (home.x1 - home.x0) / 10;
        chart.SetView({home.x0 + 4 * w, home.x0 + 5 * w, home.y0, home.y1});
    }
    QImage image(1000, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        chart.Render(p, QRectF(image.rect()));
    }
}

void BM_DrawTrend(benchmark::State& state) { Draw(state, false); }
BENCHMARK(BM_DrawTrend)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DrawTrendZoomedToATenth(benchmark::State& state) { Draw(state, true); }
BENCHMARK(BM_DrawTrendZoomedToATenth)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SetPoints(benchmark::State& state)
{
    RecordingReporter reporter;
    TrendChart chart(reporter);
    const std::vector<TrendPoint> points = Points(static_cast<int>(state.range(0)));
    for (auto _ : state) chart.SetPoints(points);
}
BENCHMARK(BM_SetPoints)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
