// The archive's questions over 1,000,000 records, each figure beside its yardstick from the same run:
//  - `kelvra-cli archive export OUT.csv` of all of them (the whole process) beside the sqlite3
//    shell's CSV of the same rows in the same order. Target: within 2 times, and the export's
//    peak memory (its resident set, as /usr/bin/time reads it) under 100 MB.
//  - `kelvra-cli archive export OUT.xlsx` of one meter's 100,000 records. Target: under 2 s.
//  - The free text ("17.42", about 200 records) counted and its first page of 200, and the grid's
//    count and last page of 200, on SQLite and on PostgreSQL (the tests' throwaway cluster,
//    skipped saying why where it cannot start). Target: under 50 ms on SQLite, 150 ms on
//    PostgreSQL; beside them the same question's first page, the yardstick a page costs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

#include "ArchiveFixture.h"
#include "support/PostgresCluster.h"

extern char** environ;

namespace {

using namespace kelvra;
using namespace kelvra::bench;

struct Run {
    double seconds = 0;
    double peakMb = 0;
};

// Runs a program to its end with its standard output into `out`; its wall time and peak resident
// memory, nothing when it failed. The memory is what /usr/bin/time reads from its own child: a
// child of this (large) process would count this process's pages from before its exec.
std::optional<Run> Spawn(std::vector<std::string> argv, const std::string& out, std::string& error)
{
    const std::string peakFile = out == "/dev/null" ? "/tmp/kelvra-bench-peak" : out + ".peak";
    argv.insert(argv.begin(), {"/usr/bin/time", "-f", "%M", "-o", peakFile});
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const Clock::time_point t0 = Clock::now();
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        error = "cannot start " + argv[5];
        return std::nullopt;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = argv[5] + " failed";
        return std::nullopt;
    }
    const double took = Seconds(t0);
    QFile peak(QString::fromStdString(peakFile));
    double kb = static_cast<double>(usage.ru_maxrss);
    if (peak.open(QIODevice::ReadOnly)) kb = peak.readAll().trimmed().toDouble();
    return Run{took, kb / 1024.0};
}

std::unique_ptr<Million> g_million;
std::unique_ptr<test::PostgresCluster> g_cluster;
std::unique_ptr<Million> g_postgres;
std::string g_postgresWhy;

Million* SQLiteMillion()
{
    if (!g_million) g_million = std::make_unique<Million>();
    return g_million->archive ? g_million.get() : nullptr;
}

Million* PostgresMillion()
{
    if (!g_postgres && g_postgresWhy.empty()) {
        g_cluster = std::make_unique<test::PostgresCluster>();
        if (!g_cluster->Ready()) g_postgresWhy = "skipped, no PostgreSQL cluster: " + g_cluster->Why().toStdString();
        else if (!g_cluster->NewDatabase("million")) g_postgresWhy = "cannot make a database: " + g_cluster->Why().toStdString();
        else g_postgres = std::make_unique<Million>(g_cluster->Settings("million"));
        if (g_postgres && !g_postgres->archive) g_postgresWhy = g_postgres->error;
        if (!g_postgresWhy.empty()) std::fprintf(stderr, "%s\n", g_postgresWhy.c_str());
    }
    return g_postgres && g_postgres->archive ? g_postgres.get() : nullptr;
}

// kelvra-cli in a folder of its own whose Settings.ini names the archive.
struct Cli {
    QTemporaryDir dir;
    std::string exe;
    explicit Cli(const QString& archive)
    {
        exe = dir.filePath("kelvra-cli").toStdString();
        QFile::copy(KELVRA_BIN_DIR "/kelvra-cli", dir.filePath("kelvra-cli"));
        QFile ini(dir.filePath("Settings.ini"));
        if (ini.open(QIODevice::WriteOnly)) ini.write("[Archive]\r\nPath=" + archive.toLocal8Bit() + "\r\n");
    }
};

void BM_ExportCsvOf1MBesideShell(benchmark::State& state)
{
    Million* m = SQLiteMillion();
    if (!m) return state.SkipWithError(g_million->error.c_str());
    Cli cli(m->Path());
    const std::string csv = cli.dir.filePath("out.csv").toStdString();
    const std::string shellOut = cli.dir.filePath("shell.csv").toStdString();
    const std::string select =
        "SELECT m.serial, m.name, r.number, r.measured_at, r.date_text, r.time_text, r.sample_id, r.program, "
        "r.citation, r.value1, r.unit1, r.valid1, r.value2, r.unit2, r.valid2 FROM records r JOIN meters m ON "
        "m.id = r.meter_id ORDER BY r.measured_at, m.serial, r.id";
    Run export_, shell;
    std::string error;
    for (auto _ : state) {
        const std::optional<Run> e = Spawn({cli.exe, "archive", "export", csv}, "/dev/null", error);
        const std::optional<Run> s =
            Spawn({"sqlite3", "-csv", "-separator", ";", m->Path().toStdString(), select}, shellOut, error);
        if (!e || !s) return state.SkipWithError(error.c_str());
        export_.seconds += e->seconds, shell.seconds += s->seconds;
        export_.peakMb = std::max(export_.peakMb, e->peakMb), shell.peakMb = std::max(shell.peakMb, s->peakMb);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["export_s"] = export_.seconds / n;
    state.counters["sqlite3_csv_s"] = shell.seconds / n;
    state.counters["ratio"] = export_.seconds / shell.seconds;
    state.counters["export_peak_MB"] = export_.peakMb;
    state.counters["sqlite3_peak_MB"] = shell.peakMb;
    state.counters["file_MB"] = static_cast<double>(QFile(QString::fromStdString(csv)).size()) / 1e6;
}
BENCHMARK(BM_ExportCsvOf1MBesideShell)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ExportXlsxOf100k(benchmark::State& state)
{
    Million* m = SQLiteMillion();
    if (!m) return state.SkipWithError(g_million->error.c_str());
    Cli cli(m->Path());
    const std::string xlsx = cli.dir.filePath("out.xlsx").toStdString();
    Run run;
    std::string error;
    for (auto _ : state) {
        const std::optional<Run> e = Spawn({cli.exe, "archive", "export", xlsx, "--meter", "B-4000"}, "/dev/null", error);
        if (!e) return state.SkipWithError(error.c_str());
        run.seconds += e->seconds;
        run.peakMb = std::max(run.peakMb, e->peakMb);
    }
    state.counters["export_s"] = run.seconds / static_cast<double>(state.iterations());
    state.counters["peak_MB"] = run.peakMb;
}
BENCHMARK(BM_ExportXlsxOf100k)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

// The question a window asks: the count, then a page of 200 (the last one read backwards).
void AskAsTheWindow(benchmark::State& state, Million* m, const archive::RecordFilter& filter, bool lastPage)
{
    std::string error;
    double yardstick = 0;
    int64_t count = 0;
    for (auto _ : state) {
        std::vector<archive::StoredRecord> page;
        if (!m->archive->CountRecords(filter, count, error) ||
            !m->archive->Seek(filter, nullptr, lastPage, 0, 200, page, error))
            return state.SkipWithError(error.c_str());
        state.PauseTiming();
        // The yardstick: the first page alone, what any page costs at the least.
        const Clock::time_point t0 = Clock::now();
        std::vector<archive::StoredRecord> first;
        m->archive->Seek({}, nullptr, false, 0, 200, first, error);
        yardstick += Seconds(t0);
        state.ResumeTiming();
    }
    state.counters["found"] = static_cast<double>(count);
    state.counters["first_page_of_all_ms"] = 1000 * yardstick / static_cast<double>(state.iterations());
}

archive::RecordFilter Text(const std::string& text)
{
    archive::RecordFilter f;
    f.text = text;
    return f;
}

void BM_SQLiteFreeTextOf1M(benchmark::State& state)
{
    Million* m = SQLiteMillion();
    if (!m) return state.SkipWithError(g_million->error.c_str());
    AskAsTheWindow(state, m, Text("17.42"), false);
}
BENCHMARK(BM_SQLiteFreeTextOf1M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SQLiteLastPageOf1M(benchmark::State& state)
{
    Million* m = SQLiteMillion();
    if (!m) return state.SkipWithError(g_million->error.c_str());
    AskAsTheWindow(state, m, {}, true);
}
BENCHMARK(BM_SQLiteLastPageOf1M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PostgresFreeTextOf1M(benchmark::State& state)
{
    Million* m = PostgresMillion();
    if (!m) return state.SkipWithError(g_postgresWhy.c_str());
    AskAsTheWindow(state, m, Text("17.42"), false);
}
BENCHMARK(BM_PostgresFreeTextOf1M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PostgresLastPageOf1M(benchmark::State& state)
{
    Million* m = PostgresMillion();
    if (!m) return state.SkipWithError(g_postgresWhy.c_str());
    AskAsTheWindow(state, m, {}, true);
}
BENCHMARK(BM_PostgresLastPageOf1M)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (QStandardPaths::findExecutable("sqlite3").isEmpty() || !QFile::exists("/usr/bin/time")) {
        std::fprintf(stderr, "bench_archive_query_link needs the sqlite3 shell for its yardstick and /usr/bin/time for the peak memory\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_million.reset();
    g_postgres.reset();
    g_cluster.reset();
    return 0;
}
