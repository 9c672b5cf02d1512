// Large measurement data sets: 100,000 records of 14 fields.
//  - split and shown in the grid's model (target: under 1 s);
//  - a data file opened and saved (target: under 0.5 s each);
//  - memory of the shown data set (target: under 3 x its text + 50 MB).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#if defined(__linux__)
#include <unistd.h>
#endif

#include "core/EventPump.h"
#include "core/Reporter.h"
#include "link/CCommunication.h"
#include "link/CDevice.h"
#include "link/CSerialLink.h"
#include "measure/CImportMVal.h"
#include "measure/CMeasVal.h"
#include "measure/ui/MeasurementModel.h"

namespace {

using namespace kelvra;

std::string MeasurementText(int records)
{
    std::string text = "\r\n";
    char line[200];
    for (int i = 1; i <= records; ++i) {
        // Each record has 14 fields. For i = 61 it is "61;14.03.2024;10:01:01;Probe
        // 61;961;Fe;AR;1:8;5.061;mg/l;OK;11.61;…;OK": 61 % 9 = 7 gives 1:8, and 61 % 7 = 5 with
        // %03d of 61 gives 5.061.
        std::snprintf(line, sizeof line, "%d;14.03.2024;10:%02d:%02d;Probe %d;%d;Fe;AR;1:%d;%d.%03d;mg/l;OK;%d.%02d;\xC2\xB5S/cm;OK",
                      i, i / 60 % 60, i % 60, i % 500, 900 + i % 100, 1 + i % 9, i % 7, i % 1000, i % 50, i % 100);
        text += line;
        text += "\r\n";
    }
    return text + "!\r\n>";
}

// The resident set of this process; measured on Linux only (elsewhere the figure shows 0).
long RssBytes()
{
#if defined(__linux__)
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    // The first two numbers in statm are the total size and the resident size, both counted in
    // pages. If the file cannot be read, both stay 0 and the function returns 0.
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
#else
    return 0;
#endif
}


// Members are built in declaration order, so the reporter exists before measVal, which is
// constructed with it.
struct Core {
    RecordingReporter reporter;
    CMeasVal measVal{reporter};
};

// Runs first, in a fresh process, so the growth of the resident set is the model's own.
void BM_MemoryOfShownDataSet(benchmark::State& state)
{
    const std::string text = MeasurementText(static_cast<int>(state.range(0)));
    QTableView view;
    double memoryMb = 0;
    for (auto _ : state) {
        // Memory is sampled before and after within the iteration. The difference counts
        // everything this process grew by, including what the view allocates once it has a model.
        const long before = RssBytes();
        // The model is parented to the view, so it lives as long as the view. It is not freed per
        // iteration, which is why the benchmark runs a single iteration.
        auto* model = new MeasurementModel(&view);
        model->Fill(text, 14);
        view.setModel(model);
        // Only the first 40 rows of all 14 columns are requested, about one screenful, so the
        // figure covers filling plus a visible page.
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < 14; ++c) benchmark::DoNotOptimize(model->data(model->index(r, c), Qt::DisplayRole));
        memoryMb = static_cast<double>(RssBytes() - before) / 1e6;
    }
    state.counters["text_mb"] = static_cast<double>(text.size()) / 1e6;
    state.counters["memory_mb"] = memoryMb;
    // The limit is three times the text plus 50 MB. For example, 8 MB of text gives 3 × 8 + 50 =
    // 74 MB.
    state.counters["memory_limit_mb"] = 3.0 * static_cast<double>(text.size()) / 1e6 + 50;
}
BENCHMARK(BM_MemoryOfShownDataSet)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ShowInGrid(benchmark::State& state)
{
    const std::string text = MeasurementText(static_cast<int>(state.range(0)));
    QTableView view;
    view.resize(1000, 700);
    for (auto _ : state) {
        // Allocating the model is left out of the timing, and so is tearing it down further below.
        state.PauseTiming();
        auto* model = new MeasurementModel;
        state.ResumeTiming();
        // The callback pumps the Qt event queue whenever Fill calls it. That time counts in the
        // measurement.
        model->Fill(text, 14, [] { QApplication::processEvents(); });
        view.setModel(model);
        // What the grid shows: every cell of the visible rows.
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < 14; ++c) benchmark::DoNotOptimize(model->data(model->index(r, c), Qt::DisplayRole));
        state.PauseTiming();
        // The view is detached before the model is deleted, so it never refers to a freed model.
        view.setModel(nullptr);
        delete model;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShowInGrid)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SplitEveryCell(benchmark::State& state)
{
    const std::string text = MeasurementText(static_cast<int>(state.range(0)));
    MeasurementModel model;
    model.Fill(text, 14);
    // The model is filled once outside the loop, so only the Text lookups are timed: rows × 14
    // calls, which is 1.4 million for 100,000 records.
    for (auto _ : state)
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < 14; ++c) benchmark::DoNotOptimize(model.Text(r, c));
}
BENCHMARK(BM_SplitEveryCell)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveFile(benchmark::State& state)
{
    Core core;
    QTemporaryDir dir;
    const std::string text = MeasurementText(static_cast<int>(state.range(0)));
    const std::string path = dir.filePath("data.csv").toStdString();
    // Every iteration writes to the same path, overwriting the previous file. The temporary folder
    // is removed when dir goes out of scope.
    for (auto _ : state)
        benchmark::DoNotOptimize(core.measVal.SaveFile({"Quantilux pH", "QP1", "Meier", {2024, 3, 7, 9, 5, 3}, text}, path));
}
BENCHMARK(BM_SaveFile)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenFile(benchmark::State& state)
{
    Core core;
    QTemporaryDir dir;
    const std::string path = dir.filePath("data.csv").toStdString();
    // The file is written once before timing starts. Each iteration then reads it back into the
    // same data object.
    core.measVal.SaveFile({"Quantilux pH", "QP1", "Meier", {2024, 3, 7, 9, 5, 3}, MeasurementText(static_cast<int>(state.range(0)))},
                          path);
    MeasurementDataSet data;
    for (auto _ : state) benchmark::DoNotOptimize(core.measVal.OpenFile(data, path));
}
BENCHMARK(BM_OpenFile)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is used unless QT_QPA_PLATFORM is already set, so the widgets can be
    // created without a display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
