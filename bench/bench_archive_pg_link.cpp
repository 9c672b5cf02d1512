// The PostgreSQL archive's speed on a throwaway cluster, each figure beside its yardsticks from
// the same run: 100,000 records added through the Archive as an import adds them, beside
//  - the engine's floor for the same schema: psql COPYing the same rows (as the archive stores
//    them) into a staging table and one INSERT ... SELECT ... ON CONFLICT DO NOTHING into a copy
//    of the archive's tables. Target: within 1.3 times;
//  - psql's \copy of the records as a semicolon file into a plain table without keys.
// Skipped, saying why, where no server can be started here. psql runs as its own process (its
// start-up counts against the yardsticks); the archive's figure is the AddDataSet call alone.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "ArchiveFixture.h"
#include "support/PostgresCluster.h"

namespace {

using namespace kelvra;
using namespace kelvra::bench;

bool WriteText(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.flush();
}

// Runs `step` and adds its wall time to `seconds`.
template <typename Step>
bool Timed(double& seconds, Step step)
{
    const Clock::time_point t0 = Clock::now();
    const bool ok = step();
    seconds += Seconds(t0);
    return ok;
}

struct Round {
    test::PostgresCluster& cluster;
    QTemporaryDir& dir;
    int n;
    double archive = 0, floor = 0, plain = 0;
    std::string error;

    QString File(const QString& name) const { return dir.filePath(QString("%1-%2").arg(name).arg(n)); }
    bool Fail(const std::string& why)
    {
        error = why + (cluster.Why().isEmpty() ? "" : ": " + cluster.Why().toStdString());
        return false;
    }
    bool Script(const QString& database, const QString& name, const QString& text)
    {
        return WriteText(File(name), text) && cluster.PsqlFile(database, File(name));
    }

    bool Run(const MeasurementDataSet& memory, const QString& records)
    {
        const QString added = QString("added%1").arg(n), floored = QString("floor%1").arg(n), plained = QString("plain%1").arg(n);
        for (const QString& name : {added, floored, plained})
            if (!cluster.NewDatabase(name)) return Fail("cannot make a database");
        // The archive.
        auto a = OpenArchive(cluster.Settings(added), error);
        if (!a) return false;
        archive::AddOutcome out;
        Timed(archive, [&] { return (out = a->AddDataSet(memory, Who())).ok; });
        if (!out.ok || out.added != size_t(kRecords)) return Fail("the archive failed: " + out.error);
        a.reset();
        // The floor: the archive's schema (made by the archive), its meter and import, and the
        // records as the archive stored them, COPYed and inserted as the archive does.
        QString columns;
        if (!cluster.Psql(added,
                          "SELECT string_agg(column_name, ', ' ORDER BY ordinal_position) FROM information_schema.columns "
                          "WHERE table_name = 'records' AND column_name <> 'id'",
                          &columns))
            return Fail("cannot read the records' columns");
        if (!Script(added, "export.sql",
                    "\\copy meters TO '" + File("meters.tsv") + "'\n\\copy imports TO '" + File("imports.tsv") +
                        "'\n\\copy (SELECT " + columns + " FROM records ORDER BY id) TO '" + File("records.tsv") + "'\n"))
            return Fail("cannot export the archive's rows");
        auto schema = OpenArchive(cluster.Settings(floored), error);
        if (!schema) return false;
        schema.reset();
        if (!Script(floored, "meters.sql",
                    "\\copy meters FROM '" + File("meters.tsv") + "'\n\\copy imports FROM '" + File("imports.tsv") + "'\n"))
            return Fail("cannot bring in the meter and import");
        const QString floor = "BEGIN;\nCREATE TEMP TABLE staging ON COMMIT DROP AS SELECT " + columns +
                              " FROM records WITH NO DATA;\n\\copy staging (" + columns + ") FROM '" + File("records.tsv") +
                              "'\nINSERT INTO records (" + columns + ") SELECT " + columns +
                              " FROM staging ON CONFLICT DO NOTHING;\nCOMMIT;\n";
        if (!WriteText(File("floor.sql"), floor) || !Timed(this->floor, [&] { return cluster.PsqlFile(floored, File("floor.sql")); }))
            return Fail("the floor's psql failed");
        QString count;
        if (!cluster.Psql(floored, "SELECT count(*) FROM records", &count) || count.toInt() != kRecords)
            return Fail("the floor did not add the records");
        // The plain table.
        if (!cluster.Psql(plained, "CREATE TABLE plain (number TEXT, date TEXT, time TEXT, sample TEXT, program TEXT, "
                                   "citation TEXT, mode TEXT, dilution TEXT, value1 TEXT, unit1 TEXT, valid1 TEXT, "
                                   "value2 TEXT, unit2 TEXT, valid2 TEXT)"))
            return Fail("cannot make the plain table");
        if (!Timed(plain, [&] {
                return cluster.Psql(plained, "\\copy plain FROM '" + records + "' WITH (FORMAT csv, DELIMITER ';')");
            }))
            return Fail("psql's \\copy failed");
        return true;
    }
};

void BM_PostgresAdd100kBesideFloorAndCopy(benchmark::State& state)
{
    test::PostgresCluster cluster;
    if (!cluster.Ready()) {
        const std::string why = "skipped, no PostgreSQL cluster: " + cluster.Why().toStdString();
        std::fprintf(stderr, "%s\n", why.c_str());
        return state.SkipWithError(why.c_str());
    }
    QTemporaryDir dir;
    const QString records = dir.filePath("records.csv");
    QString text;
    for (int i = 0; i < kRecords; ++i) text += QString::fromStdString(RecordLine(0, i)) + "\n";
    if (!WriteText(records, text)) return state.SkipWithError("cannot write the record file");
    const MeasurementDataSet memory = MeterMemory(0);
    double archive = 0, floor = 0, plain = 0;
    int n = 0;
    for (auto _ : state) {
        Round round{cluster, dir, ++n};
        if (!round.Run(memory, records)) return state.SkipWithError(round.error.c_str());
        archive += round.archive, floor += round.floor, plain += round.plain;
    }
    state.counters["archive_s"] = benchmark::Counter(archive, benchmark::Counter::kAvgIterations);
    state.counters["floor_s"] = benchmark::Counter(floor, benchmark::Counter::kAvgIterations);
    state.counters["ratio_to_floor"] = archive / floor;
    state.counters["psql_copy_s"] = benchmark::Counter(plain, benchmark::Counter::kAvgIterations);
    state.counters["ratio_to_copy"] = archive / plain;
}
BENCHMARK(BM_PostgresAdd100kBesideFloorAndCopy)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
