#pragma once
// The archives the benchmarks work on: meter memories of 100,000 generated R-7100 records (three
// years from January 2023, 20 programs in turn, every tenth value a bound without a number) and
// an SQLite archive of ten such memories, 1,000,000 records, built once per run.
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "archive/Archive.h"
#include "archive/Records.h"
#include "core/Convert.h"
#include "platform/QtDatabase.h"

namespace kelvra::bench {

using Clock = std::chrono::steady_clock;

inline constexpr int kRecords = 100'000;
inline constexpr int kMeters = 10;  // the 1,000,000-record archive: ten meters' memories of 100,000
inline const char* const kPrograms[] = {"901", "910", "913", "920", "931", "940", "945", "951", "960", "970",
                                 "101", "112", "123", "134", "145", "156", "167", "178", "189", "199"};
inline const char* const kCitations[] = {"Fe", "NO3-N", "NH4-N", "PO4-P", "SO4", "Cl", "CSB", "Cu", "Zn", "Mn",
                                  "Al", "Ca", "Mg", "K", "Na", "Si", "F", "Cr", "Ni", "Pb"};

inline double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

inline std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Record `i` of a meter's memory: 14 columns as an R-7100 sends them, 100,000 records spread over
// three years from January 2023, 20 programs in turn, every tenth value a bound without a number.
inline std::string RecordLine(int meter, int i)
{
    DateTime at;
    ComposeDateTime(2023, 1, 1, 0, 0, static_cast<long long>(i) * 946 + meter * 60, at);
    const int p = (i * 7 + meter) % 20;
    const std::string value = i % 10 == 0 ? "<0.02" : std::to_string(i % 50) + "." + Two(i % 97);
    const std::string line = std::to_string(i + 1) + ";" + Two(at.day) + "." + Two(at.month) + "." +
                             std::to_string(at.year) + ";" + Two(at.hour) + ":" + Two(at.minute) + ":" +
                             Two(at.second) + ";" + std::to_string(i % 200) + ";" + kPrograms[p] + ";" +
                             kCitations[p] + ";AR;1:1;" + value + ";mg/l;" + (i % 10 == 0 ? "UR" : "OK");
    return line + (i % 3 == 0 ? ";" + std::to_string(i % 40) + ".5;mg/l NO3;OK" : ";;;");
}

inline MeasurementDataSet MeterMemory(int meter)
{
    MeasurementDataSet d{"R-7100", "B-" + std::to_string(4000 + meter), "Lab", {2026, 1, 5, 9, 0, 0}, "\r\n"};
    d.strMVals.reserve(static_cast<size_t>(kRecords) * 80);
    for (int i = 0; i < kRecords; ++i) d.strMVals += RecordLine(meter, i) + "\r\n";
    d.strMVals += "!\r\n>";
    return d;
}

inline archive::Origin Who(const std::string& source = "meter")
{
    return {"Lab", "bench", "2026-01-05T09:00:00", source, "1.07", AuditAction::Import};
}

inline std::unique_ptr<archive::Archive> OpenArchive(const db::ConnectionSettings& s, std::string& error)
{
    return archive::Archive::Open(OpenQtDatabase(s, error), error);
}

inline db::ConnectionSettings SQLiteAt(const QString& path)
{
    db::ConnectionSettings s;
    s.path = path.toStdString();
    return s;
}

// The 1,000,000-record archive, built once per run.
struct Million {
    QTemporaryDir dir;
    std::unique_ptr<archive::Archive> archive;
    std::string error;
    double buildSeconds = 0;
    Million() : Million(std::nullopt) {}
    // On another database (PostgreSQL) where `settings` are given.
    explicit Million(const std::optional<db::ConnectionSettings>& settings)
    {
        const Clock::time_point t0 = Clock::now();
        archive = OpenArchive(settings ? *settings : SQLiteAt(Path()), error);
        for (int m = 0; archive && m < kMeters; ++m) {
            const archive::AddOutcome out = archive->AddDataSet(MeterMemory(m), Who());
            if (!out.ok || out.added != kRecords) {
                error = "building the archive failed: " + out.error;
                archive.reset();
            }
        }
        buildSeconds = Seconds(t0);
        if (archive && archive->Connection().Kind() == db::Engine::SQLite) PrintPlan();
    }
    QString Path() const { return dir.filePath("million.sqlite"); }
    // How SQLite answers the query, beside the figure.
    void PrintPlan()
    {
        std::vector<db::Row> rows;
        std::string why;
        archive->Connection().Query(
            "EXPLAIN QUERY PLAN SELECT r.id FROM records r JOIN meters m ON m.id = r.meter_id WHERE r.program = ? "
            "AND r.measured_at >= ? AND r.measured_at <= ? ORDER BY r.measured_at, m.serial, r.id",
            {std::string("910"), std::string("2024-03-01T00:00:00"), std::string("2024-03-31T23:59:59")}, rows, why);
        std::fprintf(stderr, "query plan over 1,000,000 records:\n");
        for (const db::Row& row : rows) std::fprintf(stderr, "  %s\n", db::TextOf(row.back()).c_str());
    }
};

}  // namespace kelvra::bench
