// Listing the working directory, as the console's timer does every 5 s: a folder of 1,000 files,
// 100 of them programs and 900 other ".csv" files, ten of which are 10 MB measurement files.
// Target: under 20 ms a listing.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "core/Platform.h"
#include "core/Reporter.h"
#include "programs/ProgramFiles.h"

namespace {

using namespace kelvra;
namespace fs = std::filesystem;

struct NoTrash : Trash {
    bool MoveToTrash(const std::string&) override { return false; }
};

// The folder, made once and removed when the program ends.
struct Folder {
    fs::path path;
    Folder()
    {
        path = fs::temp_directory_path() / ("kelvra-bench-programs-" + std::to_string(std::random_device()()));
        fs::create_directories(path);
        for (int i = 0; i < 100; ++i) {
            UserProgram p;
            const char* values[] = {"", "M1", "16", "436", "0.0", "2.0", "0.01", "0.5", "0.01", "Fe", "mg/l", "lab"};
            for (size_t e = 0; e <= prog::USER; ++e) p[e] = values[e];
            p[prog::NO] = std::to_string(900 + i);
            p[prog::BLANKREQ] = p[prog::CALPSB] = p[prog::CALREQ] = "0";
            std::ofstream(path / ("PROG " + p[prog::NO] + ".csv"), std::ios::binary) << ProgramFileText(p);
        }
        std::string record = "METER;S/N;USER;DATE;TIME\r\nQuantilux pH;QP1;lab;15.03.2024;09:12:44\r\n\r\n";
        std::string line = "1;15.03.2024;09:12:44;1;901;Fe;AR;1:1;0.52;mg/l;OK;;;\r\n";
        std::string big;
        while (big.size() < 10'000'000) big += line;
        for (int i = 0; i < 900; ++i) {
            std::ofstream out(path / ("Messung " + std::to_string(i) + ".csv"), std::ios::binary);
            out << record;
            if (i % 90 == 0) out << big;  // ten of them are 10 MB
            else for (int r = 0; r < 20; ++r) out << line;
        }
    }
    ~Folder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

void BM_ListPCOver1000Files(benchmark::State& state)
{
    static Folder folder;
    RecordingReporter reporter;
    NoTrash trash;
    ProgramFiles files(folder.path.string(), reporter, trash);
    std::vector<std::string> numbers(100), names(100);
    int16_t count = 0;
    for (auto _ : state) {
        if (!files.ListPC(numbers, names, count) || count != 100) state.SkipWithError("the programs were not listed");
    }
    state.counters["listed"] = count;
}
BENCHMARK(BM_ListPCOver1000Files)->Unit(benchmark::kMillisecond);

}  // namespace
