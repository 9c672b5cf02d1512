// Conversions at the file edge: every data file passes through them once per open and save,
// so they must keep pace with the large-file targets of the measurement files.
#include <benchmark/benchmark.h>

#include <string>

#include "core/CodePage.h"
#include "core/Convert.h"

namespace {

// A measurement-like text of about `bytes` bytes with some Windows-1252 characters in it.
std::string SampleText(size_t bytes)
{
    const std::string line = "12;3/14/2024;10:42:07;901;Probe \xB5S;1;0.254;mg/l \xB0" "C;OK;;;;;\r\n";
    std::string text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes) text += line;
    return text;
}

void BM_Cp1252ToUtf8(benchmark::State& state)
{
    const std::string text = SampleText(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(kelvra::Cp1252ToUtf8(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Cp1252ToUtf8)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

void BM_Utf8ToCp1252(benchmark::State& state)
{
    const std::string text = kelvra::Cp1252ToUtf8(SampleText(static_cast<size_t>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(kelvra::Utf8ToCp1252(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Utf8ToCp1252)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

void BM_LeadingNumber(benchmark::State& state)
{
    const std::string fields[] = {"0.254", "-12.5e-3", "1500", "  7.25 mg/l", "----"};
    for (auto _ : state)
        for (const auto& f : fields) benchmark::DoNotOptimize(kelvra::LeadingNumber(f));
}
BENCHMARK(BM_LeadingNumber);

}  // namespace


