// Exporting 100,000 records of 14 fields to .xlsx (target: under 2 s), the data set made into a
// sheet and written as the document window and kelvra-cli do it; beside it the same sheet as CSV.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "core/Platform.h"
#include "measure/MeasurementDataSet.h"
#include "measure/Sheet.h"

namespace {

using namespace kelvra;

// Both texts ignore the DateTime they are given, so the sheet's dates and times are the same on
// every run.
struct Dates : DateTimeTexts {
    std::string ShortDate(const DateTime&) override { return "07.03.2024"; }
    std::string LongTime(const DateTime&) override { return "09:05:03"; }
};

// Every tenth record carries a bound "<0.02" with status UR instead of a three-place value. For i
// = 10 the record is "10;14.03.2024;10:00:10;P10;910;Fe;AR;1:2;<0.02;mg/l;UR;10.10;pH;OK", and for
// i = 11 it is "…;1:3;4.011;mg/l;OK;11.11;pH;OK".
MeasurementDataSet Records(int64_t count)
{
    std::string text = "\r\n";
    char line[200];
    // The counter is int64_t, and each argument is cast to long long so that it matches %lld on
    // platforms where int64_t is long.
    for (int64_t i = 1; i <= count; ++i) {
        // Decimals of one to three places, a bound now and then, as a photometer sends them.
        if (i % 10 == 0)
            std::snprintf(line, sizeof line, "%lld;14.03.2024;10:%02lld:%02lld;P%lld;%lld;Fe;AR;1:%lld;<0.02;mg/l;UR;%lld.%02lld;pH;OK\r\n",
                          static_cast<long long>(i), static_cast<long long>(i / 60 % 60), static_cast<long long>(i % 60),
                          static_cast<long long>(i % 500), static_cast<long long>(900 + i % 100), static_cast<long long>(1 + i % 9),
                          static_cast<long long>(i % 14), static_cast<long long>(i % 100));
        else
            std::snprintf(line, sizeof line, "%lld;14.03.2024;10:%02lld:%02lld;P%lld;%lld;Fe;AR;1:%lld;%lld.%03lld;mg/l;OK;%lld.%02lld;pH;OK\r\n",
                          static_cast<long long>(i), static_cast<long long>(i / 60 % 60), static_cast<long long>(i % 60),
                          static_cast<long long>(i % 500), static_cast<long long>(900 + i % 100), static_cast<long long>(1 + i % 9),
                          static_cast<long long>(i % 7), static_cast<long long>(i % 1000), static_cast<long long>(i % 14),
                          static_cast<long long>(i % 100));
        text += line;
    }
    text += "!\r\n>";
    // The header values and the framed text are handed over in the data set's member order.
    return {"Quantilux pH", "QP1", "Meier", DateTime{2024, 3, 7, 9, 5, 3}, text};
}

void BM_Xlsx(benchmark::State& state)
{
    const MeasurementDataSet data = Records(state.range(0));
    Dates dates;
    const std::string path = (std::filesystem::temp_directory_path() / "kelvra-bench-export.xlsx").string();
    std::string error;
    for (auto _ : state)
        if (!WriteXlsx(SheetOf(data, nullptr, dates), path, error)) state.SkipWithError(error.c_str());
    // This reads the size of the file left by the last iteration, before the file is removed.
    state.counters["file_kb"] = static_cast<double>(std::filesystem::file_size(path)) / 1024;
    std::filesystem::remove(path);
}
BENCHMARK(BM_Xlsx)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Csv(benchmark::State& state)
{
    const MeasurementDataSet data = Records(state.range(0));
    Dates dates;
    const std::string path = (std::filesystem::temp_directory_path() / "kelvra-bench-export.csv").string();
    std::string error;
    for (auto _ : state)
        if (!WriteCsv(SheetOf(data, nullptr, dates), path, {';', ','}, error)) state.SkipWithError(error.c_str());
    state.counters["file_kb"] = static_cast<double>(std::filesystem::file_size(path)) / 1024;
    std::filesystem::remove(path);
}
BENCHMARK(BM_Csv)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
