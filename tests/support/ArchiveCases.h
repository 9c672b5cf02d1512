#pragma once
// The archive's cases, run against each engine: the SQLite test and the PostgreSQL test call the
// same checks with their own connections.
#include <QTest>
#include <algorithm>
#include <string_view>
#include <functional>
#include <memory>

#include "archive/Archive.h"
#include "archive/RecordExport.h"
#include "archive/Schema.h"
#include "calprot/CalProtocolRecord.h"
#include "core/Database.h"

namespace kelvra::test {

using Connect = std::function<std::unique_ptr<db::Connection>()>;

inline MeasurementDataSet MeterMemory(const std::vector<std::string>& lines, const std::string& serial = "A-1001",
                                      const std::string& meter = "R-7100")
{
    MeasurementDataSet d{meter, serial, "Lab", {2024, 3, 18, 14, 0, 0}, "\r\n"};
    for (size_t i = 0; i < lines.size(); ++i) d.strMVals += lines[i] + "\r\n";
    d.strMVals += "!\r\n>";
    return d;
}

inline const std::vector<std::string>& SiteLines()
{
    static const std::vector<std::string> lines = {
        "1;15.03.2024;09:12:44;12;901;Fe;AR;1:1;0.52;mg/l;OK;;;",
        "2;15.03.2024;09:20:31;12;910;NO3-N;AR;1:1;>30.0;mg/l;OR;;;",
        "3;16.03.2024;09:24:10;12;910;NO3-N;AR;1:10;41.7;mg/l;OK;184.6;mg/l NO3;OK",
        "4;02.04.2024;13:10:12;7;910;NO3-N;AR;1:1;<0.02;mg/l;UR;;;",
    };
    return lines;
}

inline archive::Origin Who(const std::string& source = "meter")
{
    return {"Lab", "pc-1", "2024-04-03T10:00:00", source, "", AuditAction::Import};
}

inline int64_t Count(archive::Archive& a, int64_t archive::Counts::*field)
{
    archive::Counts c;
    std::string error;
    if (!a.Count(c, error)) qWarning("%s", error.c_str());
    return c.*field;
}

inline std::unique_ptr<archive::Archive> OpenArchive(const Connect& connect)
{
    std::string error;
    auto a = archive::Archive::Open(connect(), error);
    if (!a) qWarning("archive not opened: %s", error.c_str());
    return a;
}

// The same meter memory downloaded again adds nothing; cleared and numbered anew, its new
// records are added; each download is an import of its own.
inline void ImportsKeepEachRecordOnce(const Connect& connect)
{
    auto a = OpenArchive(connect);
    QVERIFY(a);
    QCOMPARE(a->SchemaVersion(), archive::SchemaVersionKnown());
    const archive::AddOutcome first = a->AddDataSet(MeterMemory(SiteLines()), Who());
    QVERIFY2(first.ok, first.error.c_str());
    QCOMPARE(first.added, size_t{4});
    const archive::AddOutcome again = a->AddDataSet(MeterMemory(SiteLines()), Who());
    QVERIFY(again.ok);
    QCOMPARE(again.added, size_t{0});
    QCOMPARE(again.Known(), size_t{4});
    QCOMPARE(Count(*a, &archive::Counts::records), int64_t{4});
    QCOMPARE(Count(*a, &archive::Counts::imports), int64_t{2});
    // Cleared and numbered anew: record 1 again, but another moment and content.
    const archive::AddOutcome renumbered =
        a->AddDataSet(MeterMemory({SiteLines()[0], "1;20.04.2024;08:00:00;12;901;Fe;AR;1:1;0.61;mg/l;OK;;;"}), Who());
    QCOMPARE(renumbered.added, size_t{1});
    // Another meter's identical line is another record.
    QCOMPARE(a->AddDataSet(MeterMemory({SiteLines()[0]}, "B-2002"), Who()).added, size_t{1});
    QCOMPARE(Count(*a, &archive::Counts::records), int64_t{6});
    QCOMPARE(Count(*a, &archive::Counts::meters), int64_t{2});
    std::vector<std::string> findings;
    std::string error;
    QVERIFY(a->Check(findings, error));
    QVERIFY2(findings.empty(), findings.empty() ? "" : findings.front().c_str());
    // Opened again, the schema stays as it is and the records are there.
    a.reset();
    a = OpenArchive(connect);
    QVERIFY(a);
    QCOMPARE(Count(*a, &archive::Counts::records), int64_t{6});
}

// A memory of more records than one statement adds: a line the meter sent twice, within one
// statement's records and across two statements', is kept once, every value arrives in its
// column, and a memory grown by some records adds just those.
inline void ManyRecordsAreKeptOnceAcrossStatements(const Connect& connect)
{
    auto a = OpenArchive(connect);
    QVERIFY(a);
    std::vector<std::string> lines;
    for (int i = 1; i <= 100; ++i)
        lines.push_back(std::to_string(i) + ";15.03.2024;09:" + (i % 60 < 10 ? "0" : "") + std::to_string(i % 60) +
                        ":00;" + std::to_string(i) + ";910;NO3-N;AR;1:1;" + std::to_string(i) + ".5;mg/l;OK;;;");
    lines[5] = lines[4];
    lines[49] = lines[9];
    const archive::AddOutcome first = a->AddDataSet(MeterMemory(lines), Who());
    QVERIFY2(first.ok, first.error.c_str());
    QCOMPARE(first.records, size_t{100});
    QCOMPARE(first.added, size_t{98});
    QCOMPARE(a->AddDataSet(MeterMemory(lines), Who()).added, size_t{0});
    std::vector<std::string> grown(lines.begin(), lines.begin() + 45);
    for (int i = 101; i <= 105; ++i) grown.push_back(std::to_string(i) + ";16.03.2024;10:00:00;7;901;Fe;AR;1:1;0.5;mg/l;OK;;;");
    QCOMPARE(a->AddDataSet(MeterMemory(grown), Who()).added, size_t{5});
    std::vector<archive::StoredRecord> all;
    std::string error;
    QVERIFY2(a->Query({}, all, error), error.c_str());
    QCOMPARE(all.size(), size_t{103});
    for (const auto& r : all) {
        if (r.record.number != "99") continue;
        QCOMPARE(r.record.sampleId, std::string("99"));
        QCOMPARE(r.record.value1.value, std::string("99.5"));
        QVERIFY(r.record.value1.number && *r.record.value1.number == 99.5);
        QCOMPARE(r.record.measuredAt, std::string("2024-03-15T09:39:00"));
        QCOMPARE(r.record.line, lines[98]);
    }
    std::vector<std::string> findings;
    QVERIFY(a->Check(findings, error));
    QVERIFY2(findings.empty(), findings.empty() ? "" : findings.front().c_str());
}

// Filters find what they name; a value the meter gave as a bound is kept as text with no number.
inline void QueriesFilterAndKeepBoundsAsText(const Connect& connect)
{
    auto a = OpenArchive(connect);
    QVERIFY(a);
    QVERIFY(a->AddDataSet(MeterMemory(SiteLines()), Who()).ok);
    // Values only ever travel bound: a sample ID (a record field holds no ";") and a serial
    // number written to break a statement are stored and found as they are.
    const std::string injection = "' OR '1'='1' --";
    const std::string dropping = "'; DROP TABLE records; --";
    QVERIFY(a->AddDataSet(MeterMemory({"9;03.04.2024;10:00:00;" + injection + ";901;Fe;AR;1:1;0.40;mg/l;OK;;;"}), Who()).ok);
    QVERIFY(a->AddDataSet(MeterMemory({"1;03.04.2024;11:00:00;5;901;Fe;AR;1:1;0.41;mg/l;OK;;;"}, dropping), Who()).ok);
    std::string error;
    const struct { archive::RecordFilter filter; std::vector<std::string> numbers; } cases[] = {
        {{"A-1001", "910", "", "", "", "", false, false, "", ""}, {"2", "3", "4"}},
        {{"", "910", "", "", "2024-03-01T00:00:00", "2024-03-31T23:59:59", false, false, "", ""}, {"2", "3"}},
        {{"", "", "NO3-N", "", "", "", true, false, "", ""}, {"3"}},
        {{"", "", "", "12", "", "", false, false, "", ""}, {"1", "2", "3"}},
        {{"", "", "", injection, "", "", false, false, "", ""}, {"9"}},
        {{dropping, "", "", "", "", "", false, false, "", ""}, {"1"}},
        {{"", "", "", dropping, "", "", false, false, "", ""}, {}},
        {{"B-9999", "", "", "", "", "", false, false, "", ""}, {}},
    };
    for (const auto& c : cases) {
        std::vector<archive::StoredRecord> found;
        QVERIFY2(a->Query(c.filter, found, error), error.c_str());
        std::vector<std::string> numbers;
        std::string said;
        for (const auto& r : found) numbers.push_back(r.record.number), said += r.record.number + " ";
        QVERIFY2(numbers == c.numbers, (c.filter.program + c.filter.citation + c.filter.sampleId + ": " + said).c_str());
    }
    std::vector<archive::StoredRecord> all;
    QVERIFY(a->Query({}, all, error));
    QCOMPARE(all.size(), size_t{6});
    for (const auto& r : all) {
        if (r.record.number == "4") {
            QCOMPARE(r.record.value1.value, std::string("<0.02"));
            QVERIFY(!r.record.value1.number);
        }
        if (r.record.number == "3") {
            QVERIFY(r.record.value1.number && *r.record.value1.number == 41.7);
            QCOMPARE(r.record.value2.unit, std::string("mg/l NO3"));
            QCOMPARE(r.serial, std::string("A-1001"));
        }
        if (r.record.number == "9") QCOMPARE(r.record.sampleId, injection);
    }
}

// An addition that fails half-way leaves nothing of itself behind.
inline void AFailedImportLeavesNothing(const Connect& connect)
{
    // A connection that refuses the n-th statement run.
    struct Refusing : db::Connection {
        std::unique_ptr<db::Connection> real;
        int left;
        struct Step : db::Statement {
            std::unique_ptr<db::Statement> real;
            int& left;
            Step(std::unique_ptr<db::Statement> r, int& l) : real(std::move(r)), left(l) {}
            bool Run(const std::vector<db::Value>& p, std::string& e, std::vector<db::Row>* rows) override
            {
                if (--left == 0) {
                    e = "refused";
                    return false;
                }
                return real->Run(p, e, rows);
            }
            int64_t RowsAffected() const override { return real->RowsAffected(); }
        };
        db::Engine Kind() const override { return real->Kind(); }
        std::string Location() const override { return real->Location(); }
        std::unique_ptr<db::Statement> Prepare(const std::string& sql, std::string& e) override
        {
            auto r = real->Prepare(sql, e);
            return r ? std::make_unique<Step>(std::move(r), left) : nullptr;
        }
        bool Begin(std::string& e) override { return real->Begin(e); }
        bool Commit(std::string& e) override { return real->Commit(e); }
        void Rollback() override { real->Rollback(); }
    };
    {
        auto a = OpenArchive(connect);
        QVERIFY(a);
    }
    for (int n : {3, 4, 6}) {  // the import row, the records, the audit entry
        auto refusing = std::make_unique<Refusing>();
        refusing->real = connect();
        refusing->left = 1000;
        Refusing* r = refusing.get();
        std::string error;
        auto a = archive::Archive::Open(std::move(refusing), error);
        QVERIFY2(a, error.c_str());
        r->left = n;
        const archive::AddOutcome out = a->AddDataSet(MeterMemory(SiteLines()), Who());
        QVERIFY(!out.ok);
        QCOMPARE(out.error, std::string("refused"));
        r->left = 1000;
        QCOMPARE(Count(*a, &archive::Counts::records), int64_t{0});
        QCOMPARE(Count(*a, &archive::Counts::imports), int64_t{0});
        QCOMPARE(Count(*a, &archive::Counts::auditEntries), int64_t{0});
    }
}

inline CalProtocolRecord TurbidityProtocol(const std::string& lot = "")
{
    CalProtocolRecord p;
    p.fValid = true;
    p.strMeter = "Nebo 210 IR";
    p.strSerNo = "T-300";
    p.strUser = "Lab";
    p.kind = ProtocolKind::Turbidity;
    p.strYear = "2024", p.strMonth = "2", p.strDay = "1", p.strHour = "9", p.strMin = "0", p.strSec = "0";
    p.strCalInterval_d = "30";
    p.strCalMode = "3-P StdCAL";
    p.nNumCalPoints = 3;
    p.strStd = {"0.02", "10.0", "1000", "", ""};
    p.lot.strLOTTotal = lot;
    return p;
}

// A protocol is its meter, kind and calibration time: read again, by anyone, it adds nothing;
// LOT data that come later complete it, each change with an entry of its own in the audit
// trail and the earlier LOT kept; another calibration is another protocol.
inline void ProtocolsAreKeptOnceAndLotDataCompleteThem(const Connect& connect)
{
    auto a = OpenArchive(connect);
    QVERIFY(a);
    CalProtocolRecord p;
    p.fValid = true;
    p.strMeter = "R-7100";
    p.strSerNo = "A-1001";
    p.strUser = "Lab";
    p.kind = ProtocolKind::PH;
    p.strYear = "2024", p.strMonth = "3", p.strDay = "15", p.strHour = "14", p.strMin = "5", p.strSec = "9";
    p.strCalInterval_d = "7";
    p.strCalMode = "DIN";
    p.nNumCalPoints = 2;
    p.strSlope = "-58.6";
    p.strAsy = "-2";
    p.strSensQuality = "+++";
    p.strPH = {"4.01", "7.00", ""};
    QVERIFY(a->AddProtocol(p, Who()).added == 1);
    p.strUser = "Other";
    QCOMPARE(a->AddProtocol(p, Who()).added, size_t{0});
    std::string error;
    auto entries = [&](const std::string& action) {
        std::vector<archive::AuditEntry> found;
        if (!a->AuditTrail({"", action, "", ""}, found, error)) qWarning("%s", error.c_str());
        return found;
    };

    // Read from the meter (no LOT), the LOT entered afterwards, then the saved file added.
    const CalProtocolRecord read = TurbidityProtocol();
    QCOMPARE(a->AddProtocol(read, Who()).added, size_t{1});
    archive::Origin edited = Who();
    edited.action = AuditAction::LotChanged;
    const archive::AddOutcome lot = a->AddProtocol(TurbidityProtocol("SET-77"), edited);
    QVERIFY2(lot.ok, lot.error.c_str());
    QCOMPARE(lot.added, size_t{0});
    QCOMPARE(lot.lotsAdded, size_t{1});
    QCOMPARE(a->AddProtocol(TurbidityProtocol("SET-77"), Who("/tmp/T-300.csv")).added, size_t{0});
    QCOMPARE(a->AddProtocol(TurbidityProtocol("SET-78"), Who("/tmp/T-300b.csv")).lotsAdded, size_t{1});
    // Read from the meter once more: its empty LOT takes nothing away.
    const archive::AddOutcome again = a->AddProtocol(read, Who());
    QCOMPARE(again.added + again.lotsAdded, size_t{0});
    std::vector<archive::StoredProtocol> held;
    QVERIFY(a->Protocols(held, error, "T-300"));
    QCOMPARE(held.size(), size_t{1});
    QCOMPARE(held[0].lotTotal, std::string("SET-78"));
    QVERIFY(held[0].content.find("SET-78") != std::string::npos);
    QCOMPARE(held[0].earlierLots, std::vector<std::string>({"", "SET-77"}));
    const std::vector<archive::AuditEntry> changes = entries("lot-changed");
    QCOMPARE(changes.size(), size_t{2});
    QVERIFY2(changes[1].detail.find("SET-78") != std::string::npos && changes[1].detail.find("SET-77") != std::string::npos,
             changes[1].detail.c_str());
    QCOMPARE(changes[1].object, std::string("T-300"));
    // The user clearing them in the editor is a change too, the cleared LOT kept.
    const archive::AddOutcome cleared = a->AddProtocol(TurbidityProtocol(), edited);
    QCOMPARE(cleared.lotsAdded, size_t{1});
    held.clear();
    QVERIFY(a->Protocols(held, error, "T-300"));
    QCOMPARE(held[0].lotTotal, std::string());
    QCOMPARE(held[0].earlierLots, std::vector<std::string>({"", "SET-77", "SET-78"}));

    // Another calibration of the same meter is another protocol.
    CalProtocolRecord later = TurbidityProtocol("SET-78");
    later.strDay = "2";
    QCOMPARE(a->AddProtocol(later, Who()).added, size_t{1});
    held.clear();
    QVERIFY(a->Protocols(held, error));
    QCOMPARE(held.size(), size_t{3});
    QCOMPARE(held[0].calibratedAt, std::string("2024-02-01T09:00:00"));
    QCOMPARE(held[2].calibratedAt, std::string("2024-03-15T14:05:09"));
    QCOMPARE(held[2].kind, std::string("pH"));
    CalProtocolRecord invalid;
    QVERIFY(!a->AddProtocol(invalid, Who()).ok);
}

// A meter is its model with its serial number: the same serial number on another model is
// another meter, and a data set without a serial number is kept under its model, apart from
// every other model's; each import keeps the firmware it came with.
inline void MetersAreTheirModelAndSerialNumber(const Connect& connect)
{
    auto a = OpenArchive(connect);
    QVERIFY(a);
    const std::string line = SiteLines()[0];
    QCOMPARE(a->AddDataSet(MeterMemory({line}, "", "R-7100"), Who()).added, size_t{1});
    QCOMPARE(a->AddDataSet(MeterMemory({line}, "", "Quantilux"), Who()).added, size_t{1});
    QCOMPARE(a->AddDataSet(MeterMemory({line}, "", "Quantilux"), Who()).added, size_t{0});
    archive::Origin first = Who(), second = Who();
    first.firmware = "1.10";
    second.firmware = "1.20";
    QCOMPARE(a->AddDataSet(MeterMemory({line}, "A-1001", "R-7100"), first).added, size_t{1});
    QCOMPARE(a->AddDataSet(MeterMemory({line}, "A-1001", "Quantilux"), Who()).added, size_t{1});
    QCOMPARE(a->AddDataSet(MeterMemory({SiteLines()[1]}, "A-1001", "R-7100"), second).added, size_t{1});
    std::string error;
    std::vector<archive::StoredMeter> meters;
    QVERIFY2(a->Meters(meters, error), error.c_str());
    std::vector<std::string> names;
    for (const auto& m : meters) names.push_back(m.name + "|" + m.serial + "|" + m.firmware);
    std::sort(names.begin(), names.end());
    QCOMPARE(names, std::vector<std::string>({"Quantilux|A-1001|", "Quantilux||", "R-7100|A-1001|1.20", "R-7100||"}));
    std::vector<archive::StoredRecord> records;
    archive::RecordFilter ofA1001;
    ofA1001.meter = "A-1001";
    QVERIFY(a->Query(ofA1001, records, error));
    QCOMPARE(records.size(), size_t{3});
    std::vector<std::string> firmware;
    for (const auto& r : records) {
        archive::ImportDetails d;
        QVERIFY2(a->Import(r.importId, d, error), error.c_str());
        firmware.push_back(r.meterName + " " + r.record.number + " " + d.firmware);
    }
    std::sort(firmware.begin(), firmware.end());
    QCOMPARE(firmware, std::vector<std::string>({"Quantilux 1 ", "R-7100 1 1.10", "R-7100 2 1.20"}));
    QCOMPARE(archive::SerialNumberShown(""), std::string("ohne Seriennummer"));
    QCOMPARE(archive::SerialNumberShown("A-1001"), std::string("A-1001"));
    std::vector<std::string> findings;
    QVERIFY(a->Check(findings, error));
    QVERIFY2(findings.empty(), findings.empty() ? "" : findings.front().c_str());
}

// A record cut short in the middle, or one without number and date, is no measurement: a data
// set that holds one is refused whole, naming the record.
inline void TornRecordsAreRefused(const Connect& connect)
{
    auto a = OpenArchive(connect);
    QVERIFY(a);
    for (const std::string& torn : {std::string("1;15.03.2024;09:12:44;12;901;Fe;AR;1:1;0."), std::string(5000, ';')}) {
        const archive::AddOutcome out = a->AddDataSet(MeterMemory({SiteLines()[1], torn}), Who());
        QVERIFY(!out.ok);
        QVERIFY2(out.error.find("Datensatz 2") != std::string::npos, out.error.c_str());
    }
    QCOMPARE(Count(*a, &archive::Counts::records), int64_t{0});
    QCOMPARE(Count(*a, &archive::Counts::imports), int64_t{0});
}

// An archive of the previous schema (3: meters by serial number alone, the firmware only the
// meter's latest) is brought up to date with every record, import, protocol and audit entry,
// and its audit trail stays append-only.
inline void AnArchiveOfSchema3IsMigrated(const Connect& connect)
{
    {
        auto c = connect();
        QVERIFY(c);
        int version = 0;
        std::string error;
        QVERIFY2(archive::Migrate(*c, version, error, 3), error.c_str());
        QCOMPARE(version, 3);
        const char* seed[] = {
            "INSERT INTO meters (id, serial, name, firmware) VALUES (1, 'A-1001', 'R-7100', '1.20'), (2, '', 'Quantilux', '')",
            "INSERT INTO imports (id, meter_id, source, user_name, pc, added_at, data_user, data_at, records, new_records) "
            "VALUES (1, 1, 'meter', 'Lab', 'pc-1', '2024-04-03T10:00:00', 'Lab', '2024-04-03T09:00:00', 2, 2), "
            "(2, 2, '/tmp/q.csv', 'Lab', 'pc-1', '2024-04-04T10:00:00', 'Lab', '2024-04-04T09:00:00', 1, 1)",
            "INSERT INTO records (meter_id, import_id, number, date_text, time_text, measured_at, sample_id, program, "
            "citation, mode, dilution, value1, unit1, valid1, number1, value2, unit2, valid2, number2, flags, cal_date, "
            "cal_time, line) VALUES "
            "(1, 1, '1', '15.03.2024', '09:12:44', '2024-03-15T09:12:44', '12', '901', 'Fe', 'AR', '1:1', '0.52', 'mg/l', "
            "'OK', 0.52, '', '', '', NULL, '', '', '', '1;15.03.2024;09:12:44;12;901;Fe;AR;1:1;0.52;mg/l;OK;;;'), "
            "(1, 1, '2', '15.03.2024', '09:20:31', '2024-03-15T09:20:31', '12', '910', 'NO3-N', 'AR', '1:1', '>30.0', "
            "'mg/l', 'OR', NULL, '', '', '', NULL, '', '', '', '2;15.03.2024;09:20:31;12;910;NO3-N;AR;1:1;>30.0;mg/l;OR;;;'), "
            "(2, 2, '1', '15.03.2024', '09:12:44', '2024-03-15T09:12:44', '12', '901', 'Fe', 'AR', '1:1', '0.52', 'mg/l', "
            "'OK', 0.52, '', '', '', NULL, '', '', '', '1;15.03.2024;09:12:44;12;901;Fe;AR;1:1;0.52;mg/l;OK;;;')",
            "INSERT INTO protocols (meter_id, kind, calibrated_at, interval_days, mode, points, slope, asymmetry, quality, "
            "lot_total, lot_expiry, lot_manufacturer, content, read_by, pc, read_at, source) VALUES "
            "(1, 'pH', '2024-03-15T14:05:09', '7', 'DIN', 2, '-58.6', '-2', '+++', '', '', '', 'pH without LOT', 'Lab', "
            "'pc-1', '2024-04-03T10:00:00', 'meter')",
            "INSERT INTO audit (at, user_name, pc, action, object, detail) VALUES "
            "('2024-04-03T10:00:00', 'Lab', 'pc-1', 'import', 'A-1001', '2 Datensätze, davon 2 neu'), "
            "('2024-04-04T10:00:00', 'Lab', 'pc-1', 'archive-add', '/tmp/q.csv', '1 Datensätze, davon 1 neu')",
        };
        for (const char* sql : seed) QVERIFY2(c->Execute(sql, {}, error), (std::string(sql) + ": " + error).c_str());
        if (c->Kind() == db::Engine::PostgreSQL)
            for (const char* table : {"meters", "imports", "records", "protocols"})
                QVERIFY2(c->Execute(std::string("SELECT setval(pg_get_serial_sequence('") + table + "', 'id'), (SELECT max(id) FROM " +
                                        table + "))",
                                    {}, error),
                         error.c_str());
    }
    auto a = OpenArchive(connect);
    QVERIFY(a);
    QCOMPARE(a->SchemaVersion(), archive::SchemaVersionKnown());
    archive::Counts counts;
    std::string error;
    QVERIFY(a->Count(counts, error));
    QCOMPARE(counts.meters, int64_t{2});
    QCOMPARE(counts.imports, int64_t{2});
    QCOMPARE(counts.records, int64_t{3});
    QCOMPARE(counts.protocols, int64_t{1});
    QCOMPARE(counts.auditEntries, int64_t{2});
    std::vector<archive::StoredRecord> records;
    archive::RecordFilter ofA1001;
    ofA1001.meter = "A-1001";
    QVERIFY(a->Query(ofA1001, records, error));
    QCOMPARE(records.size(), size_t{2});
    QCOMPARE(records[0].meterName, std::string("R-7100"));
    archive::ImportDetails d;
    QVERIFY(a->Import(records[0].importId, d, error));
    QCOMPARE(d.source, std::string("meter"));
    std::vector<std::string> findings;
    QVERIFY(a->Check(findings, error));
    QVERIFY2(findings.empty(), findings.empty() ? "" : findings.front().c_str());
    // The new identity is in force: the same line again adds nothing, the serial number on
    // another model is another meter.
    QCOMPARE(a->AddDataSet(MeterMemory({SiteLines()[0]}, "A-1001", "R-7100"), Who()).added, size_t{0});
    QCOMPARE(a->AddDataSet(MeterMemory({SiteLines()[0]}, "A-1001", "Quantilux"), Who()).added, size_t{1});
    QCOMPARE(a->AddDataSet(MeterMemory({SiteLines()[0]}, "", "Quantilux"), Who()).added, size_t{0});
    QCOMPARE(Count(*a, &archive::Counts::meters), int64_t{3});
    error.clear();
    QVERIFY(!a->Connection().Execute("DELETE FROM audit", {}, error));
    QVERIFY2(error.find("append-only") != std::string::npos, error.c_str());
    QCOMPARE(Count(*a, &archive::Counts::auditEntries), int64_t{5});  // and an entry for each addition
}

// The ids of the records in the order the archive has always given them: one statement over
// all of them, as the grid and the exports read them before they read by key.
inline std::vector<int64_t> IdsInTodaysOrder(archive::Archive& a, const std::string& where = "",
                                             const std::vector<db::Value>& params = {})
{
    std::vector<db::Row> rows;
    std::string error;
    if (!a.Connection().Query("SELECT r.id FROM records r JOIN meters m ON m.id = r.meter_id" + where +
                                  " ORDER BY r.measured_at, m.serial, r.id",
                              params, rows, error))
        qWarning("%s", error.c_str());
    std::vector<int64_t> ids;
    for (const db::Row& row : rows) ids.push_back(db::IntOf(row[0]));
    return ids;
}

inline std::vector<int64_t> IdsOf(const std::vector<archive::StoredRecord>& records)
{
    std::vector<int64_t> ids;
    for (const auto& r : records) ids.push_back(r.id);
    return ids;
}

// Records of two meters with equal times, records of one meter at one moment, and records
// whose date names no real day (kept without a time), for the order and its pages.
inline void AddRecordsForPaging(archive::Archive& a)
{
    std::vector<std::string> first, second;
    for (int i = 1; i <= 12; ++i) {
        const std::string day = (i % 4 == 0 ? "31.02.2024" : "0" + std::to_string(1 + i % 3) + ".03.2024");
        first.push_back(std::to_string(i) + ";" + day + ";09:00:0" + std::to_string(i % 2) + ";S" + std::to_string(i) +
                        ";901;Fe;AR;1:1;0." + std::to_string(i) + ";mg/l;OK;;;");
        second.push_back(std::to_string(i) + ";" + day + ";09:00:0" + std::to_string(i % 2) + ";T" + std::to_string(i) +
                         ";910;NO3-N;AR;1:1;1." + std::to_string(i) + ";mg/l;OK;;;");
    }
    QVERIFY(a.AddDataSet(MeterMemory(second, "B-2002"), Who()).ok);
    QVERIFY(a.AddDataSet(MeterMemory(first, "A-1001"), Who()).ok);
    QVERIFY(a.AddDataSet(MeterMemory(first, ""), Who()).ok);
}

// Pages sought by key, forwards from any record, backwards from any record and from the end,
// with records passed over, give the records in the order one statement over all gives them
// (undated ones first on SQLite, last on PostgreSQL, as each engine has always sorted them).
inline void PagesAreSoughtByKeyInTodaysOrder(const Connect& connect)
{
    auto a = OpenArchive(connect);
    QVERIFY(a);
    AddRecordsForPaging(*a);
    std::string error;
    const std::vector<int64_t> today = IdsInTodaysOrder(*a);
    QCOMPARE(today.size(), size_t{36});
    std::vector<archive::StoredRecord> all;
    QVERIFY2(a->Query({}, all, error), error.c_str());
    QVERIFY(IdsOf(all) == today);
    QCOMPARE(static_cast<int>(std::count_if(all.begin(), all.end(), [](const auto& r) { return r.undated; })), 9);
    const size_t n = all.size();
    for (int64_t size : {1, 5, 7, 36, 50}) {
        // Page after page, forwards and backwards.
        std::vector<int64_t> forwards, backwards;
        for (bool back : {false, true}) {
            std::vector<archive::StoredRecord> page;
            const archive::StoredRecord* from = nullptr;
            archive::StoredRecord last;
            for (int guard = 0; guard < 100; ++guard) {
                page.clear();
                QVERIFY2(a->Seek({}, from, back, 0, size, page, error), error.c_str());
                for (const auto& r : page) (back ? backwards : forwards).push_back(r.id);
                if (static_cast<int64_t>(page.size()) < size) break;
                last = page.back();
                from = &last;
            }
        }
        QVERIFY2(forwards == today, qPrintable(QString("pages of %1 forwards").arg(size)));
        std::reverse(backwards.begin(), backwards.end());
        QVERIFY2(backwards == today, qPrintable(QString("pages of %1 backwards").arg(size)));
        std::vector<int64_t> streamed;
        QVERIFY(a->ForEachRecord({}, [&](const archive::StoredRecord& r) { return streamed.push_back(r.id), true; }, error,
                                 size));
        QVERIFY(streamed == today);
    }
    // From any record, and records passed over first, either way; the last page read backwards.
    for (size_t at = 0; at < n; ++at) {
        for (int64_t skip : {0, 3, 10}) {
            std::vector<archive::StoredRecord> after, before;
            QVERIFY(a->Seek({}, &all[at], false, skip, 4, after, error));
            QVERIFY(a->Seek({}, &all[at], true, skip, 4, before, error));
            std::vector<int64_t> wantAfter, wantBefore;
            for (size_t i = at + 1 + static_cast<size_t>(skip); i < n && wantAfter.size() < 4; ++i) wantAfter.push_back(today[i]);
            for (int64_t i = static_cast<int64_t>(at) - 1 - skip; i >= 0 && wantBefore.size() < 4; --i)
                wantBefore.push_back(today[static_cast<size_t>(i)]);
            QVERIFY2(IdsOf(after) == wantAfter && IdsOf(before) == wantBefore,
                     qPrintable(QString("from record %1, %2 passed over").arg(at).arg(skip)));
        }
        std::vector<archive::StoredRecord> page;
        QVERIFY(a->QueryPage({}, static_cast<int64_t>(at), 3, page, error));
        QVERIFY(IdsOf(page) == std::vector<int64_t>(today.begin() + static_cast<std::ptrdiff_t>(at),
                                                    today.begin() + static_cast<std::ptrdiff_t>(std::min(n, at + 3))));
    }
    std::vector<archive::StoredRecord> last;
    QVERIFY(a->Seek({}, nullptr, true, 0, 5, last, error));
    QVERIFY(IdsOf(last) == std::vector<int64_t>(today.rbegin(), today.rbegin() + 5));
    // A filter keeps the order of what it finds.
    archive::RecordFilter program;
    program.program = "901";
    std::vector<archive::StoredRecord> found;
    QVERIFY(a->Query(program, found, error));
    QVERIFY(IdsOf(found) == IdsInTodaysOrder(*a, " WHERE r.program = ?", {std::string("901")}));
}

// The archive's CSV written as the records are read is, byte for byte, what the export wrote
// when it read them all first; a writer that stops stops the reading.
inline void TheStreamedCsvIsTodaysCsv(const Connect& connect)
{
    auto a = OpenArchive(connect);
    QVERIFY(a);
    QVERIFY(a->AddDataSet(MeterMemory({SiteLines()[0], SiteLines()[2], "5;16.03.2024;09:30:00;B\"C;901;Fe;AR;1:1;0.40;mg/l;OK;;;"}), Who()).ok);
    std::string error, text;
    int64_t count = -1;
    QVERIFY2(archive::WriteRecordsCsv(*a, {}, [&text](std::string_view piece) { return text.append(piece), true; }, count,
                                      error),
             error.c_str());
    QCOMPARE(count, int64_t{3});
    QCOMPARE(text, std::string(
                       "SERIAL;METER;NO;DATETIME;DATE;TIME;ID;PROG;CIT;VALUE1;UNIT1;VALID1;VALUE2;UNIT2;VALID2\r\n"
                       "A-1001;R-7100;1;2024-03-15T09:12:44;15.03.2024;09:12:44;12;901;Fe;0.52;mg/l;OK;;;\r\n"
                       "A-1001;R-7100;3;2024-03-16T09:24:10;16.03.2024;09:24:10;12;910;NO3-N;41.7;mg/l;OK;184.6;mg/l NO3;OK\r\n"
                       "A-1001;R-7100;5;2024-03-16T09:30:00;16.03.2024;09:30:00;\"B\"\"C\";901;Fe;0.40;mg/l;OK;;;\r\n"));
    // Many records, undated ones among them: the same as the text of all records read at once.
    AddRecordsForPaging(*a);
    std::vector<archive::StoredRecord> all;
    QVERIFY(a->Query({}, all, error));
    text.clear();
    QVERIFY(archive::WriteRecordsCsv(*a, {}, [&text](std::string_view piece) { return text.append(piece), true; }, count, error));
    QCOMPARE(count, int64_t{39});
    QVERIFY(text == archive::RecordsCsv(all));
    // A writer that fails ends the export, which is then no failure of the archive's.
    error = "untouched";
    QVERIFY(!archive::WriteRecordsCsv(*a, {}, [](std::string_view) { return false; }, count, error));
    QVERIFY(error.empty());
}

// The free text finds exactly what looking at every record finds (in any case, a text's own %
// and _ literally), through the text index where it is three characters or more and without it
// where it is shorter; the index follows new records.
inline void FreeTextFindsWhatEveryRecordShows(const Connect& connect)
{
    auto a = OpenArchive(connect);
    QVERIFY(a);
    std::vector<std::string> lines = SiteLines();
    lines.push_back("5;03.04.2024;10:00:00;50%_x;901;Fe;AR;1:1;0.40;mg/l;OK;;;");
    lines.push_back("6;03.04.2024;10:05:00;Zürich \"Nord\";910;NO3-N;AR;1:1;5.20;MG/L;OK;23.0;mg/l NO3;OR");
    QVERIFY(a->AddDataSet(MeterMemory(lines), Who()).ok);
    QVERIFY(a->AddDataSet(MeterMemory({"1;05.04.2024;08:00:00;x;931;SO4;AR;1:1;12;mg/l;OK;;;"}, "Q-77", "Quantilux"), Who()).ok);
    const bool postgres = a->Connection().Kind() == db::Engine::PostgreSQL;
    std::string error;
    const struct {
        std::string text;
        int64_t count;
    } cases[] = {
        {"NO3", 4},       {"no3-n", 4},   {"mg/l", 7},  {"MG/L NO", 2}, {"50%_", 1}, {"%_x", 1},
        {"0%", 1},        {"%", 1},       {"_", 1},     {"a-10", 6},    {"quantilux", 1}, {"q-7", 1},
        {"ürich \"N", 1}, {"zürich", 1},  {"ü", 1},     {"Fe", 2},      {"4", 3},      {"0.4", 1},
        {"mg/l\nNO3", 0}, {"nothing", 0}, {"12", 4},
    };
    const std::string like = postgres ? " ILIKE ? ESCAPE '\\'" : " LIKE ? ESCAPE '\\'";
    for (const auto& c : cases) {
        archive::RecordFilter f;
        f.text = c.text;
        int64_t count = -1;
        std::vector<archive::StoredRecord> found;
        QVERIFY2(a->CountRecords(f, count, error), error.c_str());
        QVERIFY2(a->Query(f, found, error), error.c_str());
        // What every record looked at finds, as the free text has always been answered.
        std::string pattern = "%";
        for (char ch : c.text) pattern += (ch == '%' || ch == '_' || ch == '\\') ? std::string("\\") + ch : std::string(1, ch);
        pattern += "%";
        std::string any;
        std::vector<db::Value> params;
        for (const char* column : {"r.sample_id", "r.program", "r.citation", "r.value1", "r.unit1", "r.value2", "r.unit2", "m.serial", "m.name"}) {
            any += std::string(any.empty() ? " WHERE (" : " OR ") + column + like;
            params.push_back(pattern);
        }
        const std::vector<int64_t> everyRecord = IdsInTodaysOrder(*a, any + ")", params);
        QVERIFY2(IdsOf(found) == everyRecord && count == c.count && static_cast<int64_t>(found.size()) == c.count,
                 qPrintable(QString("\"%1\": %2 counted, %3 found, %4 by looking at every record, %5 expected")
                                .arg(QString::fromStdString(c.text))
                                .arg(count)
                                .arg(found.size())
                                .arg(everyRecord.size())
                                .arg(c.count)));
    }
    // New records are in the index at once.
    QVERIFY(a->AddDataSet(MeterMemory({"7;04.04.2024;10:00:00;Brunnen 7;901;Fe;AR;1:1;0.33;mg/l;OK;;;"}), Who()).ok);
    archive::RecordFilter f;
    f.text = "BRUNNEN";
    int64_t count = 0;
    QVERIFY(a->CountRecords(f, count, error));
    QCOMPARE(count, int64_t{1});
    // The index answers the question: its name is in the engine's plan.
    std::vector<db::Row> plan;
    if (postgres) {
        QVERIFY(a->Connection().Execute("SET enable_seqscan = off", {}, error));
        QVERIFY2(a->Connection().Query("EXPLAIN SELECT count(*) FROM records r WHERE (" + archive::RecordTextExpression("r.") +
                                           ") ILIKE '%brunnen%'",
                                       {}, plan, error),
                 error.c_str());
    } else {
        QVERIFY2(a->Connection().Query("EXPLAIN QUERY PLAN SELECT count(*) FROM records r WHERE r.id IN "
                                       "(SELECT rowid FROM records_text WHERE records_text MATCH '\"brunnen\"')",
                                       {}, plan, error),
                 error.c_str());
    }
    std::string said;
    for (const db::Row& row : plan) said += db::TextOf(row.back()) + "\n";
    QVERIFY2(said.find("records_text") != std::string::npos, said.c_str());
}

// An archive of version 4 is brought to version 5 with every record, and the free text then
// finds its records through the new index.
inline void AnArchiveOfSchema4GetsTheTextIndex(const Connect& connect)
{
    {
        auto c = connect();
        QVERIFY(c);
        int version = 0;
        std::string error;
        QVERIFY2(archive::Migrate(*c, version, error, 4), error.c_str());
        QCOMPARE(version, 4);
        const char* seed[] = {
            "INSERT INTO meters (id, serial, name, firmware) VALUES (1, 'A-1001', 'R-7100', '1.20')",
            "INSERT INTO imports (id, meter_id, source, user_name, pc, added_at, data_user, data_at, records, new_records, "
            "firmware) VALUES (1, 1, 'meter', 'Lab', 'pc-1', '2024-04-03T10:00:00', 'Lab', '2024-04-03T09:00:00', 2, 2, '1.20')",
            "INSERT INTO records (meter_id, import_id, number, date_text, time_text, measured_at, sample_id, program, "
            "citation, mode, dilution, value1, unit1, valid1, number1, value2, unit2, valid2, number2, flags, cal_date, "
            "cal_time, line) VALUES "
            "(1, 1, '1', '15.03.2024', '09:12:44', '2024-03-15T09:12:44', 'Brunnen 4', '901', 'Fe', 'AR', '1:1', '0.52', "
            "'mg/l', 'OK', 0.52, '', '', '', NULL, '', '', '', '1;15.03.2024;09:12:44;Brunnen 4;901;Fe;AR;1:1;0.52;mg/l;OK;;;'), "
            "(1, 1, '2', '31.02.2024', '09:20:31', NULL, 'Quelle', '910', 'NO3-N', 'AR', '1:1', '>30.0', "
            "'mg/l', 'OR', NULL, '', '', '', NULL, '', '', '', '2;31.02.2024;09:20:31;Quelle;910;NO3-N;AR;1:1;>30.0;mg/l;OR;;;')",
        };
        for (const char* sql : seed) QVERIFY2(c->Execute(sql, {}, error), (std::string(sql) + ": " + error).c_str());
        if (c->Kind() == db::Engine::PostgreSQL)
            for (const char* table : {"meters", "imports", "records"})
                QVERIFY2(c->Execute(std::string("SELECT setval(pg_get_serial_sequence('") + table + "', 'id'), (SELECT max(id) FROM " +
                                        table + "))",
                                    {}, error),
                         error.c_str());
    }
    auto a = OpenArchive(connect);
    QVERIFY(a);
    QCOMPARE(a->SchemaVersion(), 5);
    QCOMPARE(Count(*a, &archive::Counts::records), int64_t{2});
    std::string error;
    for (const auto& [text, number] : {std::pair{"brunnen", "1"}, {"QUELL", "2"}, {"30.0", "2"}}) {
        archive::RecordFilter f;
        f.text = text;
        std::vector<archive::StoredRecord> found;
        QVERIFY2(a->Query(f, found, error), error.c_str());
        QVERIFY2(found.size() == 1 && found[0].record.number == number, text);
    }
    QCOMPARE(a->AddDataSet(MeterMemory({"3;16.03.2024;09:00:00;Quelle;901;Fe;AR;1:1;0.1;mg/l;OK;;;"}), Who()).added, size_t{1});
    archive::RecordFilter quelle;
    quelle.text = "quelle";
    int64_t count = 0;
    QVERIFY(a->CountRecords(quelle, count, error));
    QCOMPARE(count, int64_t{2});
    std::vector<std::string> findings;
    QVERIFY(a->Check(findings, error));
    QVERIFY2(findings.empty(), findings.empty() ? "" : findings.front().c_str());
}

// An archive the user may only read: everything that reads works, a change is refused saying
// the archive is write-protected, where it is, and nothing of it is told as damage.
// `makeReadOnly` takes the right to write away (and `restore` gives it back).
inline void AReadOnlyArchiveIsReadable(const Connect& connect, const std::function<void()>& makeReadOnly,
                                       const std::function<void()>& restore)
{
    {
        auto a = OpenArchive(connect);
        QVERIFY(a);
        QVERIFY(a->AddDataSet(MeterMemory(SiteLines()), Who()).ok);
    }
    makeReadOnly();
    std::string error;
    auto a = archive::Archive::Open(connect(), error);
    QVERIFY2(a, error.c_str());
    const std::string location = a->Connection().Location();
    archive::Counts counts;
    QVERIFY2(a->Count(counts, error), error.c_str());
    QCOMPARE(counts.records, int64_t{4});
    std::vector<archive::StoredRecord> found;
    archive::RecordFilter program;
    program.program = "910";
    QVERIFY2(a->Query(program, found, error), error.c_str());
    QCOMPARE(found.size(), size_t{3});
    std::vector<std::string> findings;
    QVERIFY2(a->Check(findings, error), error.c_str());
    QVERIFY(findings.empty());
    const archive::AddOutcome added = a->AddDataSet(MeterMemory({"9;03.04.2024;10:00:00;5;901;Fe;AR;1:1;0.40;mg/l;OK;;;"}), Who());
    QVERIFY(!added.ok);
    QVERIFY2(added.error.find("schreibgeschützt") != std::string::npos, added.error.c_str());
    QVERIFY2(added.error.find(location) != std::string::npos, added.error.c_str());
    QVERIFY2(added.error.find("beschädigt") == std::string::npos, added.error.c_str());
    QVERIFY(!a->AddProtocol(TurbidityProtocol(), Who()).ok);
    QVERIFY(!a->Audit(AuditAction::Export, "x.xls", "", Who(), error));
    QVERIFY2(error.find("schreibgeschützt") != std::string::npos, error.c_str());
    a.reset();
    restore();
    a = OpenArchive(connect);
    QVERIFY(a);
    QCOMPARE(Count(*a, &archive::Counts::records), int64_t{4});
}

// What the archive window asks: pages of the filtered records in the query's order, their count,
// a free text (its "%" and "_" taken literally), the import a record came from, and which
// meter's pH calibration has fallen due.
inline void PagesTextImportsAndDueCalibrations(const Connect& connect)
{
    auto a = OpenArchive(connect);
    QVERIFY(a);
    std::string error;
    std::vector<std::string> lines = SiteLines();
    lines.push_back("5;03.04.2024;10:00:00;50%_x;901;Fe;AR;1:1;0.40;mg/l;OK;;;");
    // Value 1 valid, value 2 out of range: the record as a whole is not valid.
    lines.push_back("6;03.04.2024;10:05:00;12;910;NO3-N;AR;1:1;5.20;mg/l;OK;23.0;mg/l NO3;OR");
    QVERIFY(a->AddDataSet(MeterMemory(lines), Who()).ok);
    std::vector<archive::StoredRecord> all, page;
    QVERIFY(a->Query({}, all, error));
    QCOMPARE(all.size(), size_t{6});
    QVERIFY(a->QueryPage({}, 1, 2, page, error));
    QCOMPARE(page.size(), size_t{2});
    QCOMPARE(page[0].record.number, all[1].record.number);
    QCOMPARE(page[1].record.number, all[2].record.number);
    const struct {
        archive::RecordFilter filter;
        int64_t count;
    } cases[] = {
        {{}, 6},
        {{.text = "NO3"}, 4},        // citation, and a unit of record 3
        {{.text = "50%_"}, 1},       // taken literally
        {{.text = "%"}, 1},
        {{.text = "a-10"}, 6},       // the meter's serial number, in any case
        {{.onlyInvalid = true}, 3},  // ">30.0" OR, "<0.02" UR, and record 6's second value OR
        // Both values count: record 3 (both OK) is valid, record 6 (second OR) is not.
        {{.program = "910", .onlyValid = true}, 1},
        {{.program = "910", .onlyInvalid = true}, 3},
        {{.program = "901", .onlyValid = true}, 2},  // an empty second value is no fault
        {{.program = "901", .onlyInvalid = true}, 0},
    };
    for (const auto& c : cases) {
        int64_t count = -1;
        QVERIFY2(a->CountRecords(c.filter, count, error), error.c_str());
        std::vector<archive::StoredRecord> found;
        QVERIFY(a->Query(c.filter, found, error));
        QVERIFY2(count == c.count && static_cast<int64_t>(found.size()) == c.count,
                 qPrintable(QString("text \"%1\", program \"%2\", valid %3, invalid %4: %5 counted, %6 found, %7 expected")
                                .arg(c.filter.text.c_str(), c.filter.program.c_str())
                                .arg(c.filter.onlyValid)
                                .arg(c.filter.onlyInvalid)
                                .arg(count)
                                .arg(found.size())
                                .arg(c.count)));
    }
    archive::ImportDetails d;
    QVERIFY2(a->Import(all[0].importId, d, error), error.c_str());
    QCOMPARE(d.serial, std::string("A-1001"));
    QCOMPARE(d.user, std::string("Lab"));
    QCOMPARE(d.addedAt, std::string("2024-04-03T10:00:00"));
    QCOMPARE(d.records, int64_t{6});
    QVERIFY(!a->Import(all[0].importId + 1000, d, error));

    // pH calibrated on 15 March with a 7-day interval: due on the 22nd.
    CalProtocolRecord p;
    p.fValid = true;
    p.strMeter = "R-7100";
    p.strSerNo = "A-1001";
    p.kind = ProtocolKind::PH;
    p.strYear = "2024", p.strMonth = "3", p.strDay = "15", p.strHour = "14", p.strMin = "5", p.strSec = "9";
    p.strCalInterval_d = "7";
    p.nNumCalPoints = 2;
    p.strSlope = "-58.6";
    p.strPH = {"4.01", "7.00", ""};
    QVERIFY(a->AddProtocol(p, Who()).ok);
    for (const auto& [today, overdue] : {std::pair{"2024-03-21", -1}, {"2024-03-22", 0}, {"2024-04-01", 10}}) {
        std::vector<archive::DueCalibration> due;
        QVERIFY(a->DueCalibrations(today, due, error));
        QCOMPARE(due.empty() ? -1 : static_cast<int>(due[0].overdueDays), overdue);
    }
    // A newer calibration is what counts.
    p.strDay = "30";
    QVERIFY(a->AddProtocol(p, Who()).ok);
    std::vector<archive::DueCalibration> due;
    QVERIFY(a->DueCalibrations("2024-04-01", due, error, "A-1001"));
    QVERIFY(due.empty());
    std::vector<archive::StoredProtocol> history;
    QVERIFY(a->Protocols(history, error, "A-1001"));
    QCOMPARE(history.size(), size_t{2});
    QCOMPARE(history[0].slope, std::string("-58.6"));
    QCOMPARE(history[1].intervalDays, std::string("7"));
}

// The audit trail takes entries and refuses to change or lose one.
inline void TheAuditTrailIsAppendOnly(const Connect& connect)
{
    auto a = OpenArchive(connect);
    QVERIFY(a);
    std::string error;
    QVERIFY(a->AddDataSet(MeterMemory(SiteLines()), Who()).ok);
    QVERIFY(a->Audit(AuditAction::Export, "/tmp/x.xls", "A-1001", Who(), error));
    std::vector<archive::AuditEntry> entries;
    QVERIFY(a->AuditTrail({}, entries, error));
    QCOMPARE(entries.size(), size_t{2});
    QCOMPARE(entries[0].action, std::string("import"));
    QCOMPARE(entries[0].object, std::string("A-1001"));
    QCOMPARE(entries[1].action, std::string("export"));
    entries.clear();
    QVERIFY(a->AuditTrail({"", "export", "", ""}, entries, error));
    QCOMPARE(entries.size(), size_t{1});
    for (const char* sql : {"UPDATE audit SET user_name = 'nobody'", "DELETE FROM audit"}) {
        error.clear();
        QVERIFY2(!a->Connection().Execute(sql, {}, error), sql);
        QVERIFY2(error.find("append-only") != std::string::npos, error.c_str());
    }
    QCOMPARE(Count(*a, &archive::Counts::auditEntries), int64_t{2});
}

// A schema newer than the program knows is refused and left exactly as it is.
inline void ANewerSchemaIsRefused(const Connect& connect)
{
    {
        auto a = OpenArchive(connect);
        QVERIFY(a);
        std::string error;
        QVERIFY(a->Connection().Execute("UPDATE schema_version SET version = ?",
                                        {db::Value(int64_t{archive::SchemaVersionKnown() + 1})}, error));
    }
    std::string error;
    QVERIFY(!archive::Archive::Open(connect(), error));
    QVERIFY2(error.find("neueren Programmversion") != std::string::npos, error.c_str());
    auto c = connect();
    QCOMPARE(archive::StoredSchemaVersion(*c, error), archive::SchemaVersionKnown() + 1);
}

}  // namespace kelvra::test
