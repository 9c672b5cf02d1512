// Exporting a data set to a worksheet: 16,000 records of 14 fields (target: under 0.1 s).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "core/Platform.h"
#include "core/EventPump.h"
#include "core/Reporter.h"
#include "link/CCommunication.h"
#include "link/CDevice.h"
#include "link/CSerialLink.h"
#include "measure/CExportExcel.h"

namespace {

using namespace kelvra;

// Both texts ignore the DateTime they are given, so every date and time the exporter formats
// through them comes out the same on every run.
struct Dates : DateTimeTexts {
    std::string ShortDate(const DateTime&) override { return "07.03.2024"; }
    std::string LongTime(const DateTime&) override { return "09:05:03"; }
};

// The real pacing without the platform: the export asks the clock as the program's would.
struct MonotonicClock : Clock {
    int64_t NowMs() override
    {
        using namespace std::chrono;
        // The steady clock only moves forward and is not affected when the wall clock is set, so
        // differences between two readings are real elapsed milliseconds; the absolute value has
        // no meaning of its own.
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    // One fixed moment, so anything the exporter stamps with the current time is identical on
    // every iteration.
    DateTime Now() override { return {2024, 3, 7, 9, 5, 3}; }
};

void BM_Export(benchmark::State& state)
{
    std::string text = "\r\n";
    char line[200];
    for (int i = 1; i <= state.range(0); ++i) {
        // Each record has 14 fields. For i = 61 it is
        // "61;14.03.2024;10:01:01;61;961;Fe;AR;1:8;5.061;mg/l;OK;11.61;mg/l;OK", and %03d keeps
        // the three decimal places in 5.061.
        std::snprintf(line, sizeof line, "%d;14.03.2024;10:%02d:%02d;%d;%d;Fe;AR;1:%d;%d.%03d;mg/l;OK;%d.%02d;mg/l;OK\r\n",
                      i, i / 60 % 60, i % 60, i % 500, 900 + i % 100, 1 + i % 9, i % 7, i % 1000, i % 50, i % 100);
        text += line;
    }
    // The text starts with CR LF and ends with "!\r\n>", the same frame the other benchmarks' data
    // sets use.
    text += "!\r\n>";
    RecordingReporter reporter;
    Dates dates;
    MonotonicClock clock;
    CExportExcel exporter(reporter, dates, clock);
    const std::string path = (std::filesystem::temp_directory_path() / "kelvra-bench-export.xls").string();
    for (auto _ : state)
        if (!exporter.SetMVals({"Quantilux pH", "QP1", "Meier", DateTime{2024, 3, 7, 9, 5, 3}, text}, path))
            state.SkipWithError("the export failed");
    // This reads the size of the file left by the last iteration, so it must come before the
    // remove below.
    state.counters["file_kb"] = static_cast<double>(std::filesystem::file_size(path)) / 1024;
    std::filesystem::remove(path);
}
BENCHMARK(BM_Export)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace
