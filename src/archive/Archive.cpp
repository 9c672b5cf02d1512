/*
 * Keeps an archive of meter measurements, calibration protocols and an audit trail in a SQL
 * database reached through a db::Connection, on SQLite or PostgreSQL. Archive::Open migrates the
 * schema before an Archive exists. AddDataSet and AddProtocol first check their input, then write
 * meter, import, record or protocol rows and an audit entry in one transaction that any failure
 * rolls back. Reading goes through RecordWhere, which turns a RecordFilter into a Where clause,
 * and Seek, which reads records in an engine-dependent order a page at a time; ForEachRecord,
 * Query, QueryPage and CountRecords build on these. Protocols feeds DueCalibrations, and Sound and
 * Check run consistency queries over the tables.
 */
#include "archive/Archive.h"

#include <algorithm>
#include <array>

#include "archive/Schema.h"
#include "core/Convert.h"
#include "core/StringTable.h"
#include "link/DeviceCatalogue.h"
#include "measure/CImportMVal.h"

namespace kelvra::archive {

namespace {

using db::Value;

Value Text(const std::string& s) { return Value(s); }
Value Int(int64_t n) { return Value(n); }
// An absent number becomes SQL NULL rather than zero, so a missing reading stays distinguishable
// from a measured 0.
Value Number(const std::optional<double>& n) { return n ? Value(*n) : Value(); }
// Used for measured_at, so a record without a parsable time is stored as NULL and sorts as undated
// in Seek.
Value NullIfEmpty(const std::string& s) { return s.empty() ? Value() : Value(s); }

std::string IsoOf(const DateTime& d)
{
    // Pads to two digits only: two(5) gives "05", two(12) gives "12". The year is written as it
    // is, without padding.
    auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    return std::to_string(d.year) + "-" + two(d.month) + "-" + two(d.day) + "T" + two(d.hour) + ":" + two(d.minute) +
           ":" + two(d.second);
}

// A WHERE clause of the filters given, with their values in `params`.
struct Where {
    // Either empty or starting with " WHERE ", so it can be appended straight after a FROM or
    // JOIN.
    std::string sql;
    std::vector<Value> params;
    // An empty value means no filter: neither the condition nor a parameter is added, so the
    // placeholders in sql and params stay in step.
    void Add(const std::string& condition, const std::string& value)
    {
        if (value.empty()) return;
        sql += (sql.empty() ? " WHERE " : " AND ") + condition;
        params.push_back(Text(value));
    }
    // Adds the condition unconditionally. The caller pushes any parameters its placeholders need,
    // in the order they appear.
    void Add(const std::string& condition)
    {
        sql += (sql.empty() ? " WHERE " : " AND ") + condition;
    }
};

// The audit trail's name of a meter: its serial number, or its model where it has none.
std::string MeterObject(const std::string& name, const std::string& serial)
{
    // With no serial this gives the model followed by the placeholder text of SerialNumberShown in
    // parentheses; otherwise just the serial.
    return serial.empty() ? name + " (" + SerialNumberShown(serial) + ")" : serial;
}

// Compares only the six raw date and time texts. Used when those texts form no real moment and
// calibrated_at is NULL.
bool SameCalibrationTexts(const CalProtocolRecord& a, const CalProtocolRecord& b)
{
    return a.strYear == b.strYear && a.strMonth == b.strMonth && a.strDay == b.strDay && a.strHour == b.strHour &&
           a.strMin == b.strMin && a.strSec == b.strSec;
}

// A lot equal to a default-constructed CalProtocolLot counts as carrying no LOT data.
bool NoLot(const CalProtocolLot& lot) { return lot == CalProtocolLot{}; }

}  // namespace

std::string SerialNumberShown(const std::string& serial)
{
    return serial.empty() ? ResText(txt::kArchiveNoSerial) : serial;
}

std::string ProtocolIdentity(const CalProtocolRecord& protocol)
{
    // The reader's name is cleared so the stored content is the same whichever user read the
    // protocol; read_by keeps the name separately.
    CalProtocolRecord anonymous = protocol;
    anonymous.strUser.clear();
    return FormatProtocolFile(anonymous);
}

std::unique_ptr<Archive> Archive::Open(std::unique_ptr<db::Connection> connection, std::string& error)
{
    // A message already in `error` is kept, so the caller's reason for a missing connection wins
    // over the generic one.
    if (!connection) {
        if (error.empty()) error = ResText(txt::kArchiveNoConnection);
        return nullptr;
    }
    int version = 0;
    // The schema is brought up to date before any Archive exists; Migrate reports the resulting
    // version.
    if (!Migrate(*connection, version, error)) return nullptr;
    return std::unique_ptr<Archive>(new Archive(std::move(connection), version));
}

bool Archive::Writable(std::string& error) const
{
    // Every writing path calls this before Begin, so a read-only archive is refused with its
    // location in the message and nothing is started.
    if (!m_connection->ReadOnly()) return true;
    error = ResFormat(txt::kArchiveReadOnly, {m_connection->Location()});
    return false;
}

bool Archive::MeterId(const std::string& serial, const std::string& name, const std::string& firmware, int64_t& id,
                      std::string& error)
{
    db::Connection& c = *m_connection;
    // Inserting first and ignoring a conflict on (name, serial) makes this both create and look
    // up. Two meters of the same model differ only by serial, which may be empty.
    if (!c.Execute("INSERT INTO meters (serial, name, firmware) VALUES (?, ?, ?) ON CONFLICT (name, serial) DO NOTHING",
                   {Text(serial), Text(name), Text(firmware)}, error))
        return false;
    std::vector<db::Row> rows;
    if (!c.Query("SELECT id, firmware FROM meters WHERE name = ? AND serial = ?", {Text(name), Text(serial)}, rows, error))
        return false;
    // An empty result right after the insert leaves no id to return, so the caller's transaction
    // is rolled back.
    if (rows.empty()) {
        error = ResText(txt::kArchiveNoConnection);
        return false;
    }
    id = db::IntOf(rows[0][0]);
    // The meter's latest firmware; each import keeps its own.
    if (!firmware.empty() && firmware != db::TextOf(rows[0][1]) &&
        !c.Execute("UPDATE meters SET firmware = ? WHERE id = ?", {Text(firmware), Int(id)}, error))
        return false;
    return true;
}

AddOutcome Archive::AddDataSet(const MeasurementDataSet& data, const Origin& origin)
{
    AddOutcome out;
    db::Connection& c = *m_connection;
    // One entry per record line. The count is taken before any check, so `records` is reported
    // even for a refused data set.
    const std::vector<std::string_view> lines = RecordLines(data.strMVals);
    out.records = lines.size();
    // The column count of the meter's table layout decides both which records are torn and how
    // MapRecord splits each line.
    const size_t columns = catalogue::TableLayout(catalogue::ColumnSetOf(data.strMeter)).size();
    // Every failure after Begin goes through here, so a partly written import is undone and never
    // reported as added.
    auto fail = [&]() {
        c.Rollback();
        out.ok = false;
        out.added = 0;
        return out;
    };
    // A record cut short is no measurement: the data set is refused whole, before anything is kept.
    if (const std::vector<size_t> torn = IncompleteRecords(data.strMVals, columns); !torn.empty()) {
        // Only the first torn record is named in the message.
        out.error = ResFormat(txt::kArchiveIncompleteRecord, {std::to_string(torn.front())});
        out.refused = true;
        return out;
    }
    // Nor is a record with a NUL byte or a line longer than any meter sends: neither engine
    // would keep it alike (PostgreSQL refuses a NUL in a text, and a line that long in its index).
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find('\0') != std::string_view::npos)
            out.error = ResFormat(txt::kArchiveNulInRecord, {std::to_string(i + 1)});
        else if (lines[i].size() > kLongestRecordLine)
            out.error = ResFormat(txt::kArchiveRecordTooLong, {std::to_string(i + 1), std::to_string(lines[i].size())});
        if (out.error.empty()) continue;
        out.refused = true;
        return out;
    }
    // No transaction is open yet on these failures, so they return without Rollback and with
    // `refused` false: the cause is the archive, not the data.
    if (!Writable(out.error) || !c.Begin(out.error)) return out;
    int64_t meter = 0;
    if (!MeterId(data.strSerNo, data.strMeter, origin.firmware, meter, out.error)) return fail();
    std::vector<db::Row> rows;
    // new_records starts at 0 and is filled in only after the rows are written, once AddRows has
    // reported how many were actually added.
    if (!c.Query("INSERT INTO imports (meter_id, source, user_name, pc, added_at, data_user, data_at, records, "
                 "new_records, firmware) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?) RETURNING id",
                 {Int(meter), Text(origin.source), Text(origin.user), Text(origin.pc), Text(origin.at),
                  Text(data.strUser), Text(IsoOf(data.curDate)), Int(static_cast<int64_t>(lines.size())),
                  Text(origin.firmware)},
                 rows, out.error))
        return fail();
    // An insert that returns no id leaves nothing for the records to point at.
    if (rows.empty()) return fail();
    const int64_t importId = db::IntOf(rows[0][0]);
    // The records go through the engine's quickest way of adding rows, one record at a time
    // from the data set's text.
    static const std::vector<std::string> kRecordColumns = {
        "meter_id", "import_id", "number",  "date_text", "time_text", "measured_at", "sample_id", "program",
        "citation", "mode",      "dilution", "value1",   "unit1",     "valid1",      "number1",   "value2",
        "unit2",    "valid2",    "number2",  "flags",    "cal_date",  "cal_time",    "line"};
    size_t at = 0;
    // AddRows pulls one row per call until this returns false at the end of the lines. Each row
    // holds 23 values, in the same order as kRecordColumns; the record's strings are moved out
    // rather than copied.
    auto next = [&](db::Row& row) {
        if (at == lines.size()) return false;
        ArchivedRecord r = MapRecord(lines[at++], columns);
        auto text = [&row](std::string& s) { row.emplace_back(std::move(s)); };
        row.push_back(Int(meter));
        row.push_back(Int(importId));
        text(r.number), text(r.date), text(r.time);
        row.push_back(NullIfEmpty(r.measuredAt));
        text(r.sampleId), text(r.program), text(r.citation), text(r.mode), text(r.dilution);
        text(r.value1.value), text(r.value1.unit), text(r.value1.valid);
        row.push_back(Number(r.value1.number));
        text(r.value2.value), text(r.value2.unit), text(r.value2.valid);
        row.push_back(Number(r.value2.number));
        text(r.flags), text(r.calDate), text(r.calTime), text(r.line);
        return true;
    };
    // SQLite's text index takes the new records in one statement after them: they are the
    // records after the last one held, as this transaction alone writes.
    const bool sqlite = c.Kind() == db::Engine::SQLite;
    // The highest record id before this import, 0 on an empty table. IndexRecordTexts indexes only
    // rows with a larger id.
    int64_t lastHeld = 0;
    if (sqlite) {
        std::vector<db::Row> last;
        if (!c.Query("SELECT coalesce(max(id), 0) FROM records", {}, last, out.error) || last.empty()) return fail();
        lastHeld = db::IntOf(last[0][0]);
    }
    int64_t added = 0;
    // `added` may be smaller than the number of lines; out.added and the audit detail report what
    // the engine actually wrote.
    if (!c.AddRows("records", kRecordColumns, next, added, out.error)) return fail();
    out.added = static_cast<size_t>(added);
    // Only SQLite needs this step and only when rows were written. On PostgreSQL the text search
    // in RecordWhere uses an expression over the record columns instead.
    if (sqlite && added > 0 && !c.Execute(IndexRecordTexts(), {Int(lastHeld)}, out.error)) return fail();
    if (!c.Execute("UPDATE imports SET new_records = ? WHERE id = ?", {Int(static_cast<int64_t>(out.added)), Int(importId)},
                   out.error))
        return fail();
    const std::string detail = ResFormat(txt::kArchiveAuditRecords, {std::to_string(out.records), std::to_string(out.added)});
    // A data set read from a meter is audited under the meter's name; any other source, such as a
    // file, is audited under its source text.
    const std::string object = origin.source == "meter" ? MeterObject(data.strMeter, data.strSerNo) : origin.source;
    if (!AuditInside(origin.action, object, detail, origin, out.error)) return fail();
    // A failed commit is rolled back too, and out.added is reset to 0.
    if (!c.Commit(out.error)) return fail();
    out.ok = true;
    return out;
}

AddOutcome Archive::AddProtocol(const CalProtocolRecord& p, const Origin& origin)
{
    AddOutcome out;
    // A protocol is one record, whatever its outcome.
    out.records = 1;
    db::Connection& c = *m_connection;
    auto fail = [&]() {
        c.Rollback();
        out.ok = false;
        out.added = out.lotsAdded = 0;
        return out;
    };
    // An invalid protocol is refused before any transaction begins, as content rather than an
    // archive failure.
    if (!p.fValid) {
        out.error = ResText(txt::kArchiveNoProtocol);
        out.refused = true;
        return out;
    }
    if (!Writable(out.error) || !c.Begin(out.error)) return out;
    // Two programs bringing the same calibration at once: the second waits (SQLite's writers
    // queue up already).
    if (c.Kind() == db::Engine::PostgreSQL && !c.Execute("SELECT pg_advisory_xact_lock(742318)", {}, out.error))
        return fail();
    int64_t meter = 0;
    if (!MeterId(p.strSerNo, p.strMeter, origin.firmware, meter, out.error)) return fail();
    DateTime when;
    // When the date texts form no real moment, calibratedAt is empty and the protocol is stored
    // with a NULL calibrated_at.
    const std::string calibratedAt = CalibrationDateTime(p, when) ? IsoOf(when) : "";
    const std::string kind = p.kind == ProtocolKind::PH ? "pH" : "turbidity";
    const std::string object = origin.source == "meter" ? MeterObject(p.strMeter, p.strSerNo) : origin.source;

    // The protocol of this calibration, if the archive holds it: its meter, kind and time say
    // so (the date texts themselves where they name no real moment), not who read it or its LOT.
    std::vector<db::Row> rows;
    // With a time, the lookup matches calibrated_at. Without one it matches NULL, and the loop
    // below narrows the rows to those with the same date texts.
    if (!c.Query(std::string("SELECT id, lot_total, content FROM protocols WHERE meter_id = ? AND kind = ? AND ") +
                     (calibratedAt.empty() ? "calibrated_at IS NULL" : "calibrated_at = ?") + " ORDER BY id",
                 calibratedAt.empty() ? std::vector<Value>{Int(meter), Text(kind)}
                                      : std::vector<Value>{Int(meter), Text(kind), Text(calibratedAt)},
                 rows, out.error))
        return fail();
    // Rows come in id order, so after the loop this points at the newest matching protocol, or
    // stays null when none matches.
    const db::Row* latest = nullptr;
    // A reading without LOT data takes none away; the user's own edit may clear them.
    bool lotHeld = NoLot(p.lot) && origin.action != AuditAction::LotChanged;
    // lotHeld becomes true as soon as any matching protocol already carries exactly this LOT, in
    // which case no LOT change is written.
    for (const db::Row& row : rows) {
        CalProtocolRecord held;
        std::string unread;
        // A stored content that cannot be parsed still counts as the same protocol when
        // calibrated_at matched, but its LOT is never compared.
        const bool read = ParseProtocolFile(db::TextOf(row[2]), held, unread);
        if (calibratedAt.empty() && (!read || !SameCalibrationTexts(held, p))) continue;
        latest = &row;
        if (read && held.lot == p.lot) lotHeld = true;
    }

    // No protocol of this meter, kind and time is held, so a new one is inserted.
    if (!latest) {
        const std::unique_ptr<db::Statement> insert = c.Prepare(
            "INSERT INTO protocols (meter_id, kind, calibrated_at, interval_days, mode, points, slope, asymmetry, quality, "
            "lot_total, lot_expiry, lot_manufacturer, content, read_by, pc, read_at, source) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING",
            out.error);
        if (!insert) return fail();
        const std::vector<Value> params = {
            Int(meter), Text(kind), NullIfEmpty(calibratedAt), Text(p.strCalInterval_d), Text(p.strCalMode),
            Int(p.nNumCalPoints), Text(p.strSlope), Text(p.strAsy), Text(p.strSensQuality), Text(p.lot.strLOTTotal),
            Text(p.lot.strExpiry), Text(p.lot.strManufacturer), Text(ProtocolIdentity(p)),
            Text(p.strUser.empty() ? origin.user : p.strUser), Text(origin.pc), Text(origin.at), Text(origin.source)};
        if (!insert->Run(params, out.error)) return fail();
        // ON CONFLICT DO NOTHING means a row another writer already added gives 0 here, which the
        // caller sees as nothing added. The audit entry is still written.
        out.added = static_cast<size_t>(insert->RowsAffected());
        if (!AuditInside(origin.action, object, kind + " " + calibratedAt, origin, out.error)) return fail();
    } else if (!lotHeld) {
        // LOT data that came later complete the protocol; the ones they replace are kept.
        const int64_t id = db::IntOf((*latest)[0]);
        // The LOT total being replaced, quoted in the audit detail.
        const std::string earlier = db::TextOf((*latest)[1]);
        // The current LOT values are copied into protocol_lots first, then overwritten; the order
        // matters because the copy reads from the row that the update changes.
        if (!c.Execute("INSERT INTO protocol_lots (protocol_id, lot_total, lot_expiry, lot_manufacturer, content, "
                       "replaced_at, user_name, pc, source) SELECT id, lot_total, lot_expiry, lot_manufacturer, content, "
                       "?, ?, ?, ? FROM protocols WHERE id = ?",
                       {Text(origin.at), Text(origin.user), Text(origin.pc), Text(origin.source), Int(id)}, out.error) ||
            !c.Execute("UPDATE protocols SET lot_total = ?, lot_expiry = ?, lot_manufacturer = ?, content = ? WHERE id = ?",
                       {Text(p.lot.strLOTTotal), Text(p.lot.strExpiry), Text(p.lot.strManufacturer),
                        Text(ProtocolIdentity(p)), Int(id)},
                       out.error))
            return fail();
        // When a matching protocol already holds this LOT, neither branch runs: the transaction
        // commits with nothing added and ok set.
        out.lotsAdded = 1;
        const std::string detail = ResFormat(txt::kArchiveLotDetail, {kind, calibratedAt, p.lot.strLOTTotal, earlier});
        // Recorded as a LOT change whatever origin.action was, under the meter's name rather than
        // the source.
        if (!AuditInside(AuditAction::LotChanged, MeterObject(p.strMeter, p.strSerNo), detail, origin, out.error))
            return fail();
    }
    if (!c.Commit(out.error)) return fail();
    out.ok = true;
    return out;
}

bool Archive::AuditInside(AuditAction action, const std::string& object, const std::string& detail,
                          const Origin& origin, std::string& error)
{
    // Writes inside whatever transaction the caller holds, and checks neither Writable nor Begin.
    return m_connection->Execute(
        "INSERT INTO audit (at, user_name, pc, action, object, detail) VALUES (?, ?, ?, ?, ?, ?)",
        {Text(origin.at), Text(origin.user), Text(origin.pc), Text(std::string(AuditActionName(action))), Text(object),
         Text(detail)},
        error);
}

bool Archive::Audit(AuditAction action, const std::string& object, const std::string& detail, const Origin& origin,
                    std::string& error)
{
    // For standalone entries: checks Writable first, then writes without a transaction of its own.
    return Writable(error) && AuditInside(action, object, detail, origin, error);
}

bool Archive::Count(Counts& counts, std::string& error)
{
    std::vector<db::Row> rows;
    // All five counts come from one statement as one row, in the order meters, imports, records,
    // protocols, audit.
    if (!m_connection->Query("SELECT (SELECT count(*) FROM meters), (SELECT count(*) FROM imports), "
                             "(SELECT count(*) FROM records), (SELECT count(*) FROM protocols), "
                             "(SELECT count(*) FROM audit)",
                             {}, rows, error) ||
        rows.empty() || rows[0].size() < 5)
        return false;
    counts = {db::IntOf(rows[0][0]), db::IntOf(rows[0][1]), db::IntOf(rows[0][2]), db::IntOf(rows[0][3]),
              db::IntOf(rows[0][4])};
    return true;
}

namespace {

// A free text as a LIKE pattern: its own % and _ taken literally.
std::string Containing(const std::string& text)
{
    std::string pattern = "%";
    for (char c : text) {
        // The backslash is escaped too, since it is the ESCAPE character: "50%_a" becomes
        // "%50\%\_a%".
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

// The number of characters (not bytes) of a UTF-8 text.
size_t Characters(const std::string& text)
{
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte character
    // such as "ü" counts once.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// A text as one phrase of the text index's query language: in quotes, its own quotes doubled.
std::string Phrase(const std::string& text)
{
    std::string phrase = "\"";
    // ab"c becomes "ab""c", one phrase for the text index's MATCH.
    for (char c : text) phrase += c == '"' ? std::string("\"\"") : std::string(1, c);
    return phrase + "\"";
}

// The free text is looked for in these record fields and in the meter's serial number and model.
constexpr const char* kTextColumns[] = {"r.sample_id", "r.program", "r.citation", "r.value1",
                                        "r.unit1",     "r.value2",  "r.unit2"};

// The free text as today's condition: the text in any of the fields, in any case (SQLite's LIKE
// does not mind case for ASCII, PostgreSQL's ILIKE neither).
std::string TextLike(const char* column, db::Engine engine, std::vector<Value>& params, const std::string& text)
{
    // Each call appends one parameter, matching the one placeholder in the condition it returns.
    params.push_back(Text(Containing(text)));
    return std::string(column) + (engine == db::Engine::PostgreSQL ? " ILIKE" : " LIKE") + " ? ESCAPE '\\'";
}

bool RecordWhere(db::Connection& c, const RecordFilter& f, Where& w, std::string& error)
{
    const db::Engine engine = c.Kind();
    // The clause is rebuilt from nothing, so a reused Where carries no earlier conditions.
    w = {};
    // Without a model, the meter filter matches only the serial and is skipped when that is empty.
    // With a model, the serial is always compared, even when empty, to pick out a meter without a
    // serial.
    if (f.model.empty()) {
        w.Add("m.serial = ?", f.meter);
    } else {
        // One meter: its model with its serial number, which may be none.
        w.Add("m.name = ?", f.model);
        w.Add("m.serial = ?");
        w.params.push_back(Text(f.meter));
    }
    w.Add("r.program = ?", f.program);
    w.Add("r.citation = ?", f.citation);
    w.Add("r.sample_id = ?", f.sampleId);
    w.Add("r.measured_at >= ?", f.from);
    w.Add("r.measured_at <= ?", f.to);
    // A record with an empty second validity has only one value, so that value alone decides.
    if (f.onlyValid) w.Add("r.valid1 = 'OK' AND (r.valid2 = 'OK' OR r.valid2 = '')");
    if (f.onlyInvalid) w.Add("NOT (r.valid1 = 'OK' AND (r.valid2 = 'OK' OR r.valid2 = ''))");
    // Without free text, the conditions so far are the whole filter.
    if (f.text.empty()) return true;
    std::string inRecord;
    std::vector<Value> recordParams;
    for (const char* column : kTextColumns)
        inRecord += std::string(inRecord.empty() ? "(" : " OR ") + TextLike(column, engine, recordParams, f.text);
    inRecord += ")";
    // Both branches use the same LIKE conditions on the record fields, so the short and long text
    // searches match the same records.
    if (Characters(f.text) < 3) {
        // Shorter than a trigram: the index cannot help, every record is looked at.
        std::string any = inRecord.substr(0, inRecord.size() - 1);
        for (const char* column : {"m.serial", "m.name"}) any += " OR " + TextLike(column, engine, recordParams, f.text);
        w.Add(any + ")");
        w.params.insert(w.params.end(), recordParams.begin(), recordParams.end());
        return true;
    }
    // The meters are few: those the text names are found first, so that the records' own
    // fields can be looked up in the text index (which only narrows the search; the same
    // conditions as ever decide, so it finds exactly what a look at every record finds).
    std::vector<Value> meterParams;
    std::vector<db::Row> meters;
    // Meters whose serial or model contains the text: all their records match regardless of the
    // record fields.
    const std::string meterSql = "SELECT id FROM meters m WHERE " + TextLike("m.serial", engine, meterParams, f.text) +
                                 " OR " + TextLike("m.name", engine, meterParams, f.text);
    if (!c.Query(meterSql, meterParams, meters, error)) return false;
    std::vector<Value> params;
    std::string indexed;
    if (engine == db::Engine::PostgreSQL) {
        // PostgreSQL filters with an ILIKE over one expression of the record's text columns, which
        // a trigram index can serve; SQLite uses its separate full-text table.
        indexed = "(" + RecordTextExpression("r.") + ") ILIKE ? ESCAPE '\\'";
        params.push_back(Text(Containing(f.text)));
    } else {
        indexed = "r.id IN (SELECT rowid FROM records_text WHERE records_text MATCH ?)";
        params.push_back(Text(Phrase(f.text)));
    }
    // The index condition only narrows the rows, and inRecord decides. A phrase match that no
    // field contains as a LIKE substring is still dropped.
    std::string condition = "(" + indexed + " AND " + inRecord + ")";
    params.insert(params.end(), recordParams.begin(), recordParams.end());
    if (!meters.empty()) {
        std::string ids;
        for (const db::Row& m : meters) {
            ids += ids.empty() ? "?" : ", ?";
            params.push_back(Int(db::IntOf(m[0])));
        }
        condition = "(r.meter_id IN (" + ids + ") OR " + condition + ")";
        // The meter's ids come after the text's values in the statement: put them first.
        std::rotate(params.begin(), params.end() - static_cast<std::ptrdiff_t>(meters.size()), params.end());
    }
    w.Add(condition);
    w.params.insert(w.params.end(), params.begin(), params.end());
    return true;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DayNumber(int64_t y, int64_t m, int64_t d)
{
    // Counts years from March, so a leap day falls at the end of its year. Example, 1970-01-01:
    // y=1969, era 4, yoe 369, doy 306, doe 135080, giving 4*146097+135080-719468 = 0.
    y -= m <= 2;
    // Rounds toward minus infinity for years before 0, so era stays right for negative years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The day of an ISO date or date-time ("2024-03-15", "2024-03-15T08:00:00").
std::optional<int64_t> DayOf(const std::string& iso)
{
    int32_t y = 0, m = 0, d = 0;
    // Only the first ten characters are read, so a time after the date is ignored. The day is
    // checked only to 1..31, so "2024-02-31" gives the day number of 2024-03-02.
    if (iso.size() < 10 || iso[4] != '-' || iso[7] != '-' || !TryParseInt32(iso.substr(0, 4), y) ||
        !TryParseInt32(iso.substr(5, 2), m) || !TryParseInt32(iso.substr(8, 2), d) || m < 1 || m > 12 || d < 1 || d > 31)
        return std::nullopt;
    return DayNumber(y, m, d);
}

}  // namespace

std::optional<int64_t> OverdueDays(const std::string& calibratedAtIso, const std::string& intervalDays,
                                   const std::string& todayIso)
{
    int32_t interval = 0;
    const std::optional<int64_t> calibrated = DayOf(calibratedAtIso), today = DayOf(todayIso);
    // An unreadable date or interval, or an interval of zero or less, gives no answer rather than
    // an overdue one.
    if (!calibrated || !today || !TryParseInt32(intervalDays, interval) || interval <= 0) return std::nullopt;
    // Example: calibrated 2024-03-01, interval 30, today 2024-04-05: the due day is 2024-03-31, so
    // overdue is 5. On the due day itself it is 0, which still counts as due.
    const int64_t overdue = *today - (*calibrated + interval);
    if (overdue < 0) return std::nullopt;
    return overdue;
}

namespace {

// RecordOf reads these 25 columns by position: serial 0, name 1, record fields 2 to 22, import id
// 23, record id 24. Any change here has to move the indices there.
constexpr const char* kRecordColumns =
    "SELECT m.serial, m.name, r.number, r.date_text, r.time_text, r.measured_at, r.sample_id, r.program, "
    "r.citation, r.mode, r.dilution, r.value1, r.unit1, r.valid1, r.number1, r.value2, r.unit2, r.valid2, "
    "r.number2, r.flags, r.cal_date, r.cal_time, r.line, r.import_id, r.id FROM records r "
    "JOIN meters m ON m.id = r.meter_id";

StoredRecord RecordOf(const db::Row& row)
{
    StoredRecord s;
    auto t = [&row](size_t i) { return db::TextOf(row[i]); };
    // Accepts an integer as well as a real from the engine; NULL or any other kind of value gives
    // no number.
    auto n = [&row](size_t i) -> std::optional<double> {
        if (const auto* d = std::get_if<double>(&row[i])) return *d;
        if (const auto* w = std::get_if<int64_t>(&row[i])) return static_cast<double>(*w);
        return std::nullopt;
    };
    s.serial = t(0);
    s.meterName = t(1);
    ArchivedRecord& r = s.record;
    r.number = t(2), r.date = t(3), r.time = t(4), r.measuredAt = t(5), r.sampleId = t(6), r.program = t(7);
    r.citation = t(8), r.mode = t(9), r.dilution = t(10);
    r.value1 = {t(11), t(12), t(13), n(14)};
    r.value2 = {t(15), t(16), t(17), n(18)};
    r.flags = t(19), r.calDate = t(20), r.calTime = t(21), r.line = t(22);
    s.importId = db::IntOf(row[23]);
    s.id = db::IntOf(row[24]);
    // Read from the raw value, not the text, so Seek can tell a NULL time from an empty one.
    s.undated = db::IsNull(row[5]);
    return s;
}

}  // namespace

bool Archive::Query(const RecordFilter& f, std::vector<StoredRecord>& records, std::string& error)
{
    // Collects every matching record, read through ForEachRecord a page at a time.
    return ForEachRecord(
        f,
        [&records](const StoredRecord& r) {
            records.push_back(r);
            return true;
        },
        error);
}

bool Archive::ForEachRecord(const RecordFilter& f, const std::function<bool(const StoredRecord&)>& take,
                            std::string& error, int64_t pageSize)
{
    // Cleared first, so a stop requested by `take` returns false with an empty error, while a
    // query failure returns false with a message.
    error.clear();
    std::vector<StoredRecord> page;
    std::optional<StoredRecord> last;
    for (;;) {
        page.clear();
        // Each page after the first continues from the last record of the one before, instead of
        // an OFFSET that would make the engine count past every earlier record.
        if (!Seek(f, last ? &*last : nullptr, false, 0, pageSize, page, error)) return false;
        for (const StoredRecord& r : page)
            if (!take(r)) return false;
        // A short page ends the reading. When the total is an exact multiple of pageSize, one more
        // query returns an empty page.
        if (static_cast<int64_t>(page.size()) < pageSize) return true;
        last = std::move(page.back());
    }
}

bool Archive::CountRecords(const RecordFilter& f, int64_t& count, std::string& error)
{
    Where w;
    if (!RecordWhere(*m_connection, f, w, error)) return false;
    std::vector<db::Row> rows;
    // A plain text test: the meters table is joined only when a condition names a column of alias
    // m, such as the serial or model filter or the short text search.
    const std::string join = w.sql.find("m.") != std::string::npos ? " JOIN meters m ON m.id = r.meter_id" : "";
    if (!m_connection->Query("SELECT count(*) FROM records r" + join + w.sql, w.params, rows, error) || rows.empty())
        return false;
    count = db::IntOf(rows[0][0]);
    return true;
}

bool Archive::RecordModels(const RecordFilter& f, std::vector<std::string>& models, std::string& error)
{
    Where w;
    if (!RecordWhere(*m_connection, f, w, error)) return false;
    std::vector<db::Row> meters;
    // Ordered by name, so meters sharing a model come together and the check on the next line
    // skips each model once it has been found.
    if (!m_connection->Query("SELECT id, name FROM meters m ORDER BY name", {}, meters, error)) return false;
    // A meter at a time, each an index seek: the meters are few, their records many.
    for (const db::Row& meter : meters) {
        if (!models.empty() && models.back() == db::TextOf(meter[1])) continue;
        Where one = w;
        one.Add("r.meter_id = ?");
        one.params.push_back(Int(db::IntOf(meter[0])));
        std::vector<db::Row> any;
        // LIMIT 1 asks only whether the meter has any matching record, not how many.
        if (!m_connection->Query("SELECT 1 FROM records r JOIN meters m ON m.id = r.meter_id" + one.sql + " LIMIT 1",
                                 one.params, any, error))
            return false;
        if (!any.empty()) models.push_back(db::TextOf(meter[1]));
    }
    return true;
}

bool Archive::QueryPage(const RecordFilter& f, int64_t offset, int64_t limit, std::vector<StoredRecord>& records,
                        std::string& error)
{
    // A negative limit means every record from the offset on, gathered by paging the whole result
    // and dropping the first `offset`. A negative offset counts as 0.
    if (limit < 0) {
        std::vector<StoredRecord> all;
        if (!Query(f, all, error)) return false;
        for (size_t i = static_cast<size_t>(std::max<int64_t>(offset, 0)); i < all.size(); ++i)
            records.push_back(std::move(all[i]));
        return true;
    }
    return Seek(f, nullptr, false, offset, limit, records, error);
}

bool Archive::Seek(const RecordFilter& f, const StoredRecord* from, bool backwards, int64_t skip, int64_t limit,
                   std::vector<StoredRecord>& records, std::string& error)
{
    Where where;
    if (!RecordWhere(*m_connection, f, where, error)) return false;
    // The order is the records with a time by time, serial number and id, and those without
    // one by serial number and id, placed where the engine sorts a missing time: first on
    // SQLite, last on PostgreSQL. Each part is read on its own, so that the index of the time
    // seeks the place of `from` instead of counting the records before it.
    const bool undatedFirst = m_connection->Kind() == db::Engine::SQLite;
    // Whether each part, in the order read, holds the dated records.
    const std::array<bool, 2> parts = {undatedFirst == backwards, undatedFirst != backwards};
    size_t part = 0;
    // Reading starts in the part that holds `from`: when the first part is of the other kind, it
    // is skipped.
    if (from && parts[0] == from->undated) part = 1;
    const char* after = backwards ? "<" : ">";
    const char* direction = backwards ? " DESC" : "";
    std::vector<db::Row> rows;
    for (; part < parts.size() && limit > 0; ++part) {
        const bool dated = parts[part];
        Where w = where;
        w.Add(dated ? "r.measured_at IS NOT NULL" : "r.measured_at IS NULL");
        // The key applies only in the part that holds `from`; a later part is read from its start.
        if (from && from->undated != dated) {
            std::string key = std::string("(m.serial ") + after + " ? OR (m.serial = ? AND r.id " + after + " ?))";
            std::vector<Value> keyParams = {Text(from->serial), Text(from->serial), Int(from->id)};
            if (dated) {
                // The leading ">= ?" (or "<= ?") on measured_at lets the time index seek directly
                // to `from`. The nested conditions then order ties by serial and id.
                key = std::string("r.measured_at ") + after + "= ? AND (r.measured_at " + after + " ? OR " +
                      "(r.measured_at = ? AND " + key + "))";
                keyParams.insert(keyParams.begin(), {Text(from->record.measuredAt), Text(from->record.measuredAt),
                                                     Text(from->record.measuredAt)});
            }
            w.Add(key);
            w.params.insert(w.params.end(), keyParams.begin(), keyParams.end());
        }
        const std::string order = std::string(" ORDER BY ") + (dated ? std::string("r.measured_at") + direction + ", " : "") +
                                  "m.serial" + direction + ", r.id" + direction;
        // LIMIT and OFFSET are the last two parameters, which is why they can be dropped again
        // below.
        w.params.push_back(Int(limit));
        w.params.push_back(Int(skip));
        rows.clear();
        if (!m_connection->Query(kRecordColumns + w.sql + order + " LIMIT ? OFFSET ?", w.params, rows, error))
            return false;
        for (const db::Row& row : rows) records.push_back(RecordOf(row));
        limit -= static_cast<int64_t>(rows.size());
        // Returned rows mean the OFFSET was used up inside this part. With nothing returned and
        // nothing to skip, the part was simply empty.
        if (!rows.empty() || skip == 0) {
            skip = 0;
            continue;
        }
        // Everything of this part was passed over: the rest of `skip` falls on the next part.
        w.params.resize(w.params.size() - 2);
        rows.clear();
        if (!m_connection->Query("SELECT count(*) FROM records r JOIN meters m ON m.id = r.meter_id" + w.sql, w.params,
                                 rows, error) ||
            rows.empty())
            return false;
        // Example: skip 10 over a first part of 4 rows leaves skip 6 for the next part.
        skip -= db::IntOf(rows[0][0]);
    }
    return true;
}

bool Archive::Import(int64_t importId, ImportDetails& d, std::string& error)
{
    std::vector<db::Row> rows;
    if (!m_connection->Query("SELECT m.serial, m.name, i.firmware, i.source, i.user_name, i.pc, i.added_at, "
                             "i.data_user, i.data_at, i.records, i.new_records FROM imports i "
                             "JOIN meters m ON m.id = i.meter_id WHERE i.id = ?",
                             {importId}, rows, error))
        return false;
    if (rows.empty()) {
        error = ResText(txt::kArchiveNoImport);
        return false;
    }
    auto t = [&rows](size_t i) { return db::TextOf(rows[0][i]); };
    // The nine texts and two counts fill ImportDetails in the order of the SELECT.
    d = {t(0), t(1), t(2), t(3), t(4), t(5), t(6), t(7), t(8), db::IntOf(rows[0][9]), db::IntOf(rows[0][10])};
    return true;
}

bool Archive::Meters(std::vector<StoredMeter>& meters, std::string& error)
{
    std::vector<db::Row> rows;
    if (!m_connection->Query("SELECT serial, name, firmware FROM meters ORDER BY serial, name", {}, rows, error)) return false;
    for (const db::Row& row : rows) meters.push_back({db::TextOf(row[0]), db::TextOf(row[1]), db::TextOf(row[2])});
    return true;
}

bool Archive::Protocols(std::vector<StoredProtocol>& protocols, std::string& error, const std::string& serial)
{
    Where w;
    // An empty serial adds no condition, so every meter's protocols are listed.
    w.Add("m.serial = ?", serial);
    std::vector<db::Row> rows;
    if (!m_connection->Query("SELECT m.serial, m.name, p.kind, p.calibrated_at, p.mode, p.lot_total, p.read_by, "
                             "p.read_at, p.source, p.points, p.interval_days, p.slope, p.asymmetry, p.quality, "
                             "p.lot_expiry, p.lot_manufacturer, p.content, p.id FROM protocols p "
                             "JOIN meters m ON m.id = p.meter_id" +
                                 w.sql + " ORDER BY p.calibrated_at, m.serial, p.id",
                             w.params, rows, error))
        return false;
    std::vector<db::Row> lots;
    // All earlier lots are read in one query, only when there are protocols, then matched to each
    // protocol by id below; earlierLots keeps the order in which they were replaced.
    if (!rows.empty() &&
        !m_connection->Query("SELECT protocol_id, lot_total FROM protocol_lots ORDER BY id", {}, lots, error))
        return false;
    for (const db::Row& row : rows) {
        auto t = [&row](size_t i) { return db::TextOf(row[i]); };
        StoredProtocol p;
        p.serial = t(0), p.meterName = t(1), p.kind = t(2), p.calibratedAt = t(3), p.mode = t(4), p.lotTotal = t(5);
        p.readBy = t(6), p.readAt = t(7), p.source = t(8), p.points = db::IntOf(row[9]);
        p.intervalDays = t(10), p.slope = t(11), p.asymmetry = t(12), p.quality = t(13);
        p.lotExpiry = t(14), p.lotManufacturer = t(15), p.content = t(16);
        for (const db::Row& lot : lots)
            if (db::IntOf(lot[0]) == db::IntOf(row[17])) p.earlierLots.push_back(db::TextOf(lot[1]));
        protocols.push_back(std::move(p));
    }
    return true;
}

bool Archive::DueCalibrations(const std::string& todayIso, std::vector<DueCalibration>& due, std::string& error,
                              const std::string& serial)
{
    std::vector<StoredProtocol> held;
    if (!Protocols(held, error, serial)) return false;
    // Oldest first: the last one of a meter is its latest calibration.
    std::vector<const StoredProtocol*> latest;
    for (const StoredProtocol& p : held) {
        // Only pH protocols with a real calibration time count toward due dates.
        if (p.kind != "pH" || p.calibratedAt.empty()) continue;
        auto same = std::find_if(latest.begin(), latest.end(),
                                 [&](const StoredProtocol* q) { return q->serial == p.serial && q->meterName == p.meterName; });
        if (same == latest.end()) latest.push_back(&p);
        else *same = &p;
    }
    for (const StoredProtocol* p : latest) {
        const std::optional<int64_t> overdue = OverdueDays(p->calibratedAt, p->intervalDays, todayIso);
        if (!overdue) continue;
        int32_t interval = 0;
        // The result is not checked because OverdueDays has already parsed this same interval
        // successfully.
        TryParseInt32(p->intervalDays, interval);
        due.push_back({p->serial, p->meterName, p->calibratedAt, interval, *overdue});
    }
    return true;
}

bool Archive::AuditTrail(const AuditFilter& f, std::vector<AuditEntry>& entries, std::string& error)
{
    Where w;
    // Empty filters add nothing; entries come in id order, the order they were written.
    w.Add("user_name = ?", f.user);
    w.Add("action = ?", f.action);
    w.Add("at >= ?", f.from);
    w.Add("at <= ?", f.to);
    std::vector<db::Row> rows;
    if (!m_connection->Query("SELECT at, user_name, pc, action, object, detail FROM audit" + w.sql + " ORDER BY id",
                             w.params, rows, error))
        return false;
    for (const db::Row& row : rows) {
        auto t = [&row](size_t i) { return db::TextOf(row[i]); };
        entries.push_back({t(0), t(1), t(2), t(3), t(4), t(5)});
    }
    return true;
}

bool Archive::Sound(std::string& error)
{
    // PostgreSQL is not checked here and always counts as sound.
    if (m_connection->Kind() != db::Engine::SQLite) return true;
    std::vector<db::Row> rows;
    // Only what the check finds is damage; a check that cannot run says why itself.
    if (!m_connection->Query("PRAGMA quick_check", {}, rows, error)) return false;
    // A quick_check that finds nothing returns the single row "ok". Otherwise its first row is
    // shown with the archive's location.
    if (!rows.empty() && db::TextOf(rows[0][0]) == "ok") return true;
    error = ResFormat(txt::kArchiveDamaged, {m_connection->Location(), rows.empty() ? "" : db::TextOf(rows[0][0])});
    return false;
}

bool Archive::Check(std::vector<std::string>& findings, std::string& error)
{
    db::Connection& c = *m_connection;
    std::vector<db::Row> rows;
    // On SQLite every integrity_check line other than "ok" is a finding, and foreign key
    // violations are reported as one count.
    if (c.Kind() == db::Engine::SQLite) {
        if (!c.Query("PRAGMA integrity_check", {}, rows, error)) return false;
        for (const db::Row& row : rows)
            if (db::TextOf(row[0]) != "ok") findings.push_back(db::TextOf(row[0]));
        rows.clear();
        if (!c.Query("PRAGMA foreign_key_check", {}, rows, error)) return false;
        if (!rows.empty()) findings.push_back(ResFormat(txt::kArchiveCheckOrphans, {std::to_string(rows.size())}));
        rows.clear();
    }
    // Run on both engines: records without their meter, records without their import, and imports
    // whose new_records differs from the records actually held.
    const struct { const char* sql; int id; } checks[] = {
        {"SELECT count(*) FROM records r LEFT JOIN meters m ON m.id = r.meter_id WHERE m.id IS NULL",
         txt::kArchiveCheckOrphans},
        {"SELECT count(*) FROM records r LEFT JOIN imports i ON i.id = r.import_id WHERE i.id IS NULL",
         txt::kArchiveCheckOrphans},
        {"SELECT count(*) FROM imports i WHERE i.new_records <> (SELECT count(*) FROM records r WHERE r.import_id = i.id)",
         txt::kArchiveCheckImportCounts},
    };
    for (const auto& check : checks) {
        rows.clear();
        if (!c.Query(check.sql, {}, rows, error)) return false;
        // No row is read as 0, so only nonzero counts become findings.
        const int64_t n = rows.empty() ? 0 : db::IntOf(rows[0][0]);
        if (n != 0) findings.push_back(ResFormat(check.id, {std::to_string(n)}));
    }
    return true;
}

}  // namespace kelvra::archive
