#include "archive/Schema.h"

#include <vector>

#include "core/StringTable.h"

namespace kelvra::archive {

namespace {

using db::Engine;

// "{id}" is the engine's self-numbering key.
struct Migration {
    std::vector<std::string> statements;      // both engines
    std::vector<std::string> sqliteOnly;
    std::vector<std::string> postgresOnly;
};

// A record's fields that the free text is looked for in, a line each.
std::string TextFields(const std::string& prefix, const std::string& lineBreak)
{
    std::string text;
    for (const char* field : {"sample_id", "program", "citation", "value1", "unit1", "value2", "unit2"})
        text += (text.empty() ? "" : " || " + lineBreak + " || ") + prefix + field;
    return text;
}

std::string SQLiteText(const std::string& prefix) { return TextFields(prefix, "char(10)"); }

const std::vector<Migration>& Migrations()
{
    static const std::vector<Migration> migrations = {
        // 1: meters, imports and their records.
        {{"CREATE TABLE meters (id {id}, serial TEXT NOT NULL UNIQUE, name TEXT NOT NULL, firmware TEXT NOT NULL)",
          "CREATE TABLE imports (id {id}, meter_id BIGINT NOT NULL REFERENCES meters (id), source TEXT NOT NULL, "
          "user_name TEXT NOT NULL, pc TEXT NOT NULL, added_at TEXT NOT NULL, data_user TEXT NOT NULL, "
          "data_at TEXT NOT NULL, records INTEGER NOT NULL, new_records INTEGER NOT NULL)",
          "CREATE TABLE records (id {id}, meter_id BIGINT NOT NULL REFERENCES meters (id), "
          "import_id BIGINT NOT NULL REFERENCES imports (id), number TEXT NOT NULL, date_text TEXT NOT NULL, "
          "time_text TEXT NOT NULL, measured_at TEXT, sample_id TEXT NOT NULL, program TEXT NOT NULL, "
          "citation TEXT NOT NULL, mode TEXT NOT NULL, dilution TEXT NOT NULL, value1 TEXT NOT NULL, "
          "unit1 TEXT NOT NULL, valid1 TEXT NOT NULL, number1 DOUBLE PRECISION, value2 TEXT NOT NULL, "
          "unit2 TEXT NOT NULL, valid2 TEXT NOT NULL, number2 DOUBLE PRECISION, flags TEXT NOT NULL, "
          "cal_date TEXT NOT NULL, cal_time TEXT NOT NULL, line TEXT NOT NULL, UNIQUE (meter_id, line))",
          "CREATE INDEX records_program_time ON records (program, measured_at)",
          "CREATE INDEX records_time ON records (measured_at)",
          "CREATE INDEX records_sample ON records (sample_id)"},
         {},
         {}},
        // 2: calibration protocols.
        {{"CREATE TABLE protocols (id {id}, meter_id BIGINT NOT NULL REFERENCES meters (id), kind TEXT NOT NULL, "
          "calibrated_at TEXT, interval_days TEXT NOT NULL, mode TEXT NOT NULL, points INTEGER NOT NULL, "
          "slope TEXT NOT NULL, asymmetry TEXT NOT NULL, quality TEXT NOT NULL, lot_total TEXT NOT NULL, "
          "lot_expiry TEXT NOT NULL, lot_manufacturer TEXT NOT NULL, content TEXT NOT NULL, "
          "read_by TEXT NOT NULL, pc TEXT NOT NULL, read_at TEXT NOT NULL, source TEXT NOT NULL, "
          "UNIQUE (meter_id, kind, content))"},
         {},
         {}},
        // 3: the audit trail, which the engine keeps append-only.
        {{"CREATE TABLE audit (id {id}, at TEXT NOT NULL, user_name TEXT NOT NULL, pc TEXT NOT NULL, "
          "action TEXT NOT NULL, object TEXT NOT NULL, detail TEXT NOT NULL)",
          "CREATE INDEX audit_at ON audit (at)"},
         {"CREATE TRIGGER audit_no_update BEFORE UPDATE ON audit BEGIN "
          "SELECT RAISE(ABORT, 'the audit trail is append-only'); END",
          "CREATE TRIGGER audit_no_delete BEFORE DELETE ON audit BEGIN "
          "SELECT RAISE(ABORT, 'the audit trail is append-only'); END"},
         {"CREATE FUNCTION audit_refuse() RETURNS trigger LANGUAGE plpgsql AS "
          "$$ BEGIN RAISE EXCEPTION 'the audit trail is append-only'; END $$",
          "CREATE TRIGGER audit_no_change BEFORE UPDATE OR DELETE ON audit FOR EACH ROW EXECUTE FUNCTION audit_refuse()",
          "CREATE TRIGGER audit_no_truncate BEFORE TRUNCATE ON audit FOR EACH STATEMENT EXECUTE FUNCTION audit_refuse()"}},
        // 4: a meter is its model with its serial number (a data set without one is kept under
        // its model); each import keeps the firmware it came with; a protocol is found by its
        // meter, kind and calibration time, and the LOT data a later change replaced are kept.
        {{"ALTER TABLE imports ADD COLUMN firmware TEXT NOT NULL DEFAULT ''",
          "CREATE INDEX protocols_calibration ON protocols (meter_id, kind, calibrated_at)",
          "CREATE TABLE protocol_lots (id {id}, protocol_id BIGINT NOT NULL REFERENCES protocols (id), "
          "lot_total TEXT NOT NULL, lot_expiry TEXT NOT NULL, lot_manufacturer TEXT NOT NULL, content TEXT NOT NULL, "
          "replaced_at TEXT NOT NULL, user_name TEXT NOT NULL, pc TEXT NOT NULL, source TEXT NOT NULL)"},
         // SQLite changes no constraint in place: the table is made anew with the same rows and
         // ids, the references to it checked when the transaction ends.
         {"PRAGMA defer_foreign_keys = ON",
          "CREATE TABLE meters_by_serial AS SELECT id, serial, name, firmware FROM meters",
          "DROP TABLE meters",
          "CREATE TABLE meters (id {id}, serial TEXT NOT NULL, name TEXT NOT NULL, firmware TEXT NOT NULL, "
          "UNIQUE (name, serial))",
          "INSERT INTO meters (id, serial, name, firmware) SELECT id, serial, name, firmware FROM meters_by_serial",
          "DROP TABLE meters_by_serial"},
         {"ALTER TABLE meters DROP CONSTRAINT meters_serial_key",
          "ALTER TABLE meters ADD CONSTRAINT meters_name_serial_key UNIQUE (name, serial)"}},
        // 5: an index of the records' texts by trigrams, so that the free text finds a record
        // without reading all of them. SQLite: a table of the texts alone (the records hold
        // them), to which an import adds its records in one statement (a trigger a record
        // would make every record's insert keep a statement journal), kept in step by triggers
        // where a record is changed or deleted; PostgreSQL: a trigram index of the same texts.
        {{},
         {"CREATE VIRTUAL TABLE records_text USING fts5(text, content='', tokenize='trigram')",
          "INSERT INTO records_text (rowid, text) SELECT id, " + SQLiteText("") + " FROM records",
          "CREATE TRIGGER records_text_delete AFTER DELETE ON records BEGIN "
          "INSERT INTO records_text (records_text, rowid, text) VALUES ('delete', old.id, " + SQLiteText("old.") + "); END",
          "CREATE TRIGGER records_text_update AFTER UPDATE ON records BEGIN "
          "INSERT INTO records_text (records_text, rowid, text) VALUES ('delete', old.id, " + SQLiteText("old.") + "); "
          "INSERT INTO records_text (rowid, text) VALUES (new.id, " + SQLiteText("new.") + "); END"},
         {"CREATE EXTENSION IF NOT EXISTS pg_trgm",
          "CREATE INDEX records_text ON records USING gin ((" + RecordTextExpression("") + ") gin_trgm_ops)"}},
    };
    return migrations;
}

std::string ForEngine(std::string sql, Engine engine)
{
    const std::string id = engine == Engine::PostgreSQL ? "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"
                                                        : "INTEGER PRIMARY KEY";
    for (size_t at; (at = sql.find("{id}")) != std::string::npos;) sql.replace(at, 4, id);
    return sql;
}

bool HasVersionTable(db::Connection& c, bool& has, std::string& error)
{
    std::vector<db::Row> rows;
    const char* sql = c.Kind() == Engine::PostgreSQL
                          ? "SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema() "
                            "AND table_name = 'schema_version'"
                          : "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'";
    if (!c.Query(sql, {}, rows, error)) return false;
    has = !rows.empty() && !rows[0].empty() && db::IntOf(rows[0][0]) > 0;
    return true;
}

}  // namespace

std::string IndexRecordTexts()
{
    return "INSERT INTO records_text (rowid, text) SELECT id, " + SQLiteText("") + " FROM records WHERE id > ?";
}

std::string RecordTextExpression(const std::string& prefix) { return TextFields(prefix, "E'\\n'"); }

int SchemaVersionKnown() { return static_cast<int>(Migrations().size()); }

int StoredSchemaVersion(db::Connection& c, std::string& error)
{
    bool has = false;
    if (!HasVersionTable(c, has, error)) return -1;
    if (!has) return 0;
    std::vector<db::Row> rows;
    if (!c.Query("SELECT version FROM schema_version", {}, rows, error)) return -1;
    return rows.empty() || rows[0].empty() ? 0 : static_cast<int>(db::IntOf(rows[0][0]));
}

bool Migrate(db::Connection& c, int& version, std::string& error, int target)
{
    if (target < 0 || target > SchemaVersionKnown()) target = SchemaVersionKnown();
    version = -1;
    // An archive already up to date is only read: one the user may not write is still opened.
    int stored = StoredSchemaVersion(c, error);
    if (stored < 0) return false;
    if (stored > SchemaVersionKnown()) {
        error = ResFormat(txt::kArchiveSchemaNewer, {std::to_string(stored), std::to_string(SchemaVersionKnown())});
        version = stored;
        return false;
    }
    if (stored >= target) {
        version = stored;
        return true;
    }
    if (c.ReadOnly()) {
        error = ResFormat(txt::kArchiveReadOnlyOld, {c.Location(), std::to_string(stored), std::to_string(target)});
        version = stored;
        return false;
    }
    if (!c.Begin(error)) return false;
    auto fail = [&c] {
        c.Rollback();
        return false;
    };
    if (!c.MayTakeLong(error)) return fail();
    // Two programs opening a new archive at once: the second waits for the first's schema.
    if (c.Kind() == Engine::PostgreSQL && !c.Execute("SELECT pg_advisory_xact_lock(742317)", {}, error)) return fail();
    stored = StoredSchemaVersion(c, error);
    if (stored < 0) return fail();
    if (stored > SchemaVersionKnown()) {
        error = ResFormat(txt::kArchiveSchemaNewer, {std::to_string(stored), std::to_string(SchemaVersionKnown())});
        c.Rollback();
        version = stored;
        return false;
    }
    if (stored >= target) {
        version = stored;
        c.Rollback();  // nothing was written
        return true;
    }
    if (stored == 0) {
        bool has = false;
        if (!HasVersionTable(c, has, error)) return fail();
        if (!has && (!c.Execute("CREATE TABLE schema_version (version INTEGER NOT NULL)", {}, error) ||
                     !c.Execute("INSERT INTO schema_version (version) VALUES (0)", {}, error)))
            return fail();
    }
    const auto& all = Migrations();
    for (int step = stored; step < target; ++step) {
        const Migration& m = all[static_cast<size_t>(step)];
        std::vector<std::string> statements = m.statements;
        const auto& own = c.Kind() == Engine::PostgreSQL ? m.postgresOnly : m.sqliteOnly;
        statements.insert(statements.end(), own.begin(), own.end());
        for (const std::string& sql : statements)
            if (!c.Execute(ForEngine(sql, c.Kind()), {}, error)) return fail();
    }
    if (!c.Execute("UPDATE schema_version SET version = ?", {db::Value(int64_t{target})}, error)) return fail();
    if (!c.Commit(error)) return fail();
    version = target;
    return true;
}

}  // namespace kelvra::archive
