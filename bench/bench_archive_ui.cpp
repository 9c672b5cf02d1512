// The archive window's first page over 1,000,000 records (target: under 200 ms): the count of
// what the filter finds and the rows a grid shows at first, fetched through the window's model,
// without a filter, with one program and a month, and with a free text.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "ArchiveFixture.h"
#include "archive/ui/ArchiveRecordModel.h"

namespace {

using namespace kelvra;
using namespace kelvra::bench;

std::unique_ptr<Million> g_million;

void FirstPage(benchmark::State& state, const archive::RecordFilter& filter)
{
    if (!g_million) g_million = std::make_unique<Million>();
    if (!g_million->archive) return state.SkipWithError(g_million->error.c_str());
    int64_t count = 0;
    for (auto _ : state) {
        ArchiveRecordModel model;
        std::string error;
        if (!model.Show(g_million->archive.get(), filter, error)) return state.SkipWithError(error.c_str());
        // The rows a grid of 1024 x 768 shows at first, each of its columns asked for.
        for (int row = 0; row < 30 && row < model.rowCount(); ++row)
            for (int column = 0; column < model.columnCount(); ++column)
                benchmark::DoNotOptimize(model.data(model.index(row, column), Qt::DisplayRole));
        count = model.Count();
    }
    state.counters["records_found"] = static_cast<double>(count);
    state.counters["archive_build_s"] = g_million->buildSeconds;
}

void BM_ArchiveWindowFirstPageOf1M(benchmark::State& state) { FirstPage(state, {}); }
BENCHMARK(BM_ArchiveWindowFirstPageOf1M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ArchiveWindowFirstPageOneProgramAndMonth(benchmark::State& state)
{
    archive::RecordFilter filter;
    filter.program = "910";
    filter.from = "2024-03-01T00:00:00";
    filter.to = "2024-03-31T23:59:59";
    FirstPage(state, filter);
}
BENCHMARK(BM_ArchiveWindowFirstPageOneProgramAndMonth)->Unit(benchmark::kMillisecond)->UseRealTime();

// A free text is looked for in every record: no index serves it.
void BM_ArchiveWindowFirstPageFreeText(benchmark::State& state)
{
    archive::RecordFilter filter;
    filter.text = "nh4";
    FirstPage(state, filter);
}
BENCHMARK(BM_ArchiveWindowFirstPageFreeText)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_million.reset();
    return 0;
}
