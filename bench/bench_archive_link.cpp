// The measurement archive's speed, each figure beside its yardstick from the same run:
//  - 100,000 records added to an empty SQLite archive (its constraints and indexes, through the
//    Archive as an import adds them) beside the sqlite3 shell's .import of the same records as a
//    semicolon file into a plain table. Target: within 3 times.
//  - The same records added again, all of them known already. Target: no slower than the first.
//  - A query by program and date range over 1,000,000 records. Target: under 50 ms.
//  - The same query as a whole `kelvra-cli archive query` process (an installation whose archive
//    is that file) beside the sqlite3 shell running the same statement on the same file, medians
//    of whole-process runs. Target: within 3 times.
// The yardsticks run as their own processes (a few milliseconds of start-up count against them);
// the archive's figures are the AddDataSet or Query call alone, the archive opened beforehand.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include "ArchiveFixture.h"
#include "support/PostgresCluster.h"

namespace {

using namespace kelvra;
using namespace kelvra::bench;

// The same records as a semicolon file, one line each, for the yardsticks.
bool WriteRecordFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    for (int i = 0; i < kRecords; ++i) file.write((RecordLine(0, i) + "\n").c_str());
    return file.error() == QFileDevice::NoError;
}

const QString kPlainTable = QStringLiteral(
    "CREATE TABLE plain (number TEXT, date TEXT, time TEXT, sample TEXT, program TEXT, citation TEXT, mode TEXT, "
    "dilution TEXT, value1 TEXT, unit1 TEXT, valid1 TEXT, value2 TEXT, unit2 TEXT, valid2 TEXT)");

// Runs a tool to its end; the wall time it took, nothing when it failed (or, unless `talks`,
// said anything on stderr).
std::optional<double> Timed(const QString& program, const QStringList& args, std::string& error, bool talks = false)
{
    QProcess p;
    const Clock::time_point t0 = Clock::now();
    p.start(program, args);
    const bool done = p.waitForFinished(600'000);
    const double took = Seconds(t0);
    const QByteArray said = p.readAllStandardError().trimmed();
    if (!done || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || (!talks && !said.isEmpty())) {
        error = program.toStdString() + ": " + said.toStdString();
        return std::nullopt;
    }
    return took;
}

// The sqlite3 shell's .import of the record file into a plain table made beforehand.
std::optional<double> ShellImport(const QString& dir, const QString& records, std::string& error)
{
    const QString file = dir + "/plain.sqlite";
    if (!Timed("sqlite3", {file, kPlainTable}, error)) return std::nullopt;
    return Timed("sqlite3", {file, ".mode csv", ".separator ;", ".import " + records + " plain"}, error);
}

const MeasurementDataSet& Memory()
{
    static const MeasurementDataSet memory = MeterMemory(0);
    return memory;
}

struct Figures {
    double first = 0, again = 0, shell = 0;
};

// One round: the shell's .import, then the archive's first and second addition of the records.
bool AddTwiceBesideShell(Figures& f, std::string& error)
{
    QTemporaryDir dir;
    const QString records = dir.filePath("records.csv");
    if (!WriteRecordFile(records)) {
        error = "cannot write " + records.toStdString();
        return false;
    }
    const std::optional<double> shell = ShellImport(dir.path(), records, error);
    if (!shell) return false;
    auto a = OpenArchive(SQLiteAt(dir.filePath("archive.sqlite")), error);
    if (!a) return false;
    Clock::time_point t0 = Clock::now();
    const archive::AddOutcome first = a->AddDataSet(Memory(), Who());
    const double firstTook = Seconds(t0);
    t0 = Clock::now();
    const archive::AddOutcome again = a->AddDataSet(Memory(), Who());
    const double againTook = Seconds(t0);
    if (!first.ok || first.added != kRecords || !again.ok || again.added != 0) {
        error = "the archive did not add the records as it should: " + first.error + again.error;
        return false;
    }
    f.shell += *shell, f.first += firstTook, f.again += againTook;
    return true;
}

void BM_SQLiteAdd100kBesideShellImport(benchmark::State& state)
{
    Figures f;
    std::string error;
    for (auto _ : state)
        if (!AddTwiceBesideShell(f, error)) return state.SkipWithError(error.c_str());
    state.counters["archive_s"] = benchmark::Counter(f.first, benchmark::Counter::kAvgIterations);
    state.counters["sqlite3_import_s"] = benchmark::Counter(f.shell, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = f.first / f.shell;
}
BENCHMARK(BM_SQLiteAdd100kBesideShellImport)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

void BM_SQLiteAdd100kAgainAllKnown(benchmark::State& state)
{
    Figures f;
    std::string error;
    for (auto _ : state)
        if (!AddTwiceBesideShell(f, error)) return state.SkipWithError(error.c_str());
    state.counters["again_s"] = benchmark::Counter(f.again, benchmark::Counter::kAvgIterations);
    state.counters["first_s"] = benchmark::Counter(f.first, benchmark::Counter::kAvgIterations);
    state.counters["ratio_to_first"] = f.again / f.first;
}
BENCHMARK(BM_SQLiteAdd100kAgainAllKnown)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

std::unique_ptr<Million> g_million;

void BM_SQLiteQueryProgramAndMonthOf1M(benchmark::State& state)
{
    if (!g_million) g_million = std::make_unique<Million>();
    Million& million = *g_million;
    if (!million.archive) return state.SkipWithError(million.error.c_str());
    // "All values of program 910 in March 2024", as `kelvra-cli archive query` asks it.
    archive::RecordFilter filter;
    filter.program = "910";
    filter.from = "2024-03-01T00:00:00";
    filter.to = "2024-03-31T23:59:59";
    size_t found = 0;
    std::string error;
    for (auto _ : state) {
        std::vector<archive::StoredRecord> records;
        if (!million.archive->Query(filter, records, error)) return state.SkipWithError(error.c_str());
        found = records.size();
    }
    state.counters["records_found"] = static_cast<double>(found);
    state.counters["archive_build_s"] = million.buildSeconds;
}
BENCHMARK(BM_SQLiteQueryProgramAndMonthOf1M)->Unit(benchmark::kMillisecond)->UseRealTime();

// kelvra-cli in a folder of its own whose Settings.ini puts the archive at `archive`.
QString CliFor(const QTemporaryDir& folder, const QString& archive)
{
    const QString exe = folder.filePath("kelvra-cli");
    QFile::copy(KELVRA_BIN_DIR "/kelvra-cli", exe);
    QFile ini(folder.filePath("Settings.ini"));
    if (ini.open(QIODevice::WriteOnly)) ini.write("[Archive]\r\nPath=" + QDir::toNativeSeparators(archive).toLocal8Bit() + "\r\n");
    return exe;
}

// The statement `archive query --program 910 --from 2024-03-01 --to 2024-03-31` runs, its
// values written in.
const QString kShellQuery = QStringLiteral(
    "SELECT m.serial, m.name, r.number, r.date_text, r.time_text, r.measured_at, r.sample_id, r.program, "
    "r.citation, r.mode, r.dilution, r.value1, r.unit1, r.valid1, r.number1, r.value2, r.unit2, r.valid2, "
    "r.number2, r.flags, r.cal_date, r.cal_time, r.line, r.import_id FROM records r "
    "JOIN meters m ON m.id = r.meter_id WHERE r.program = '910' AND r.measured_at >= '2024-03-01T00:00:00' "
    "AND r.measured_at <= '2024-03-31T23:59:59' ORDER BY r.measured_at, m.serial, r.id");

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_CliQueryProgramAndMonthOf1MBesideShell(benchmark::State& state)
{
    if (!g_million) g_million = std::make_unique<Million>();
    Million& million = *g_million;
    if (!million.archive) return state.SkipWithError(million.error.c_str());
    const QString file = million.dir.filePath("million.sqlite");
    QTemporaryDir installation;
    const QString exe = CliFor(installation, file);
    std::vector<double> cli, shell;
    std::string error;
    for (auto _ : state) {
        const std::optional<double> c = Timed(exe, {"archive", "query", "--program", "910", "--from", "2024-03-01",
                                                    "--to", "2024-03-31"}, error, true);
        const std::optional<double> s = Timed("sqlite3", {file, kShellQuery}, error);
        if (!c || !s) return state.SkipWithError(error.c_str());
        cli.push_back(*c), shell.push_back(*s);
    }
    state.counters["kelvra_cli_s"] = Median(cli);
    state.counters["sqlite3_s"] = Median(shell);
    state.counters["ratio"] = Median(cli) / Median(shell);
}
BENCHMARK(BM_CliQueryProgramAndMonthOf1MBesideShell)->Iterations(7)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (QStandardPaths::findExecutable("sqlite3").isEmpty()) {
        std::fprintf(stderr, "bench_archive_link needs the sqlite3 shell for its yardstick (scripts/deps.sh)\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_million.reset();
    return 0;
}
