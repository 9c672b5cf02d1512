#include "platform/QtDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <libpq-fe.h>
#include <sqlite3.h>

#include "core/StringTable.h"
#include "platform/PostgresLink.h"

namespace kelvra {

namespace {

std::string ErrorText(const QSqlError& e)
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty()) text = e.driverText().trimmed();
    if (text.isEmpty()) text = e.text().trimmed();
    return text.toStdString();
}

// What SQLite says, as the user reads it: in German, with the archive's place.
std::string SQLiteFailure(sqlite3* db, const std::string& location)
{
    const int code = sqlite3_extended_errcode(db);
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ResFormat(txt::kArchiveLocked, {location});
    case SQLITE_READONLY: return ResFormat(txt::kArchiveReadOnly, {location});
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return ResFormat(txt::kArchiveDamaged, {location, sqlite3_errmsg(db)});
    case SQLITE_FULL: return ResFormat(txt::kArchiveDiskFull, {location});
    case SQLITE_CANTOPEN: return ResFormat(txt::kArchiveCannotOpen, {location});
    case SQLITE_PERM:
    case SQLITE_AUTH: return ResFormat(txt::kArchiveNoPermission, {location});
    case SQLITE_IOERR: return ResFormat(txt::kArchiveIoError, {location, std::to_string(code)});
    default: return ResFormat(txt::kArchiveDatabaseError, {location, sqlite3_errmsg(db)});
    }
}

// The same for the server, by its SQLSTATE, whether it came through Qt's driver or libpq.
std::string ServerFailure(const pg::Failure& f, const std::string& location)
{
    const std::string& state = f.state;
    if (state == "25006") return ResFormat(txt::kArchiveReadOnly, {location});
    if (state == "42501") return ResFormat(txt::kArchiveNoPermission, {location});
    if (state == "55P03" || state == "40P01" || state == "40001") return ResFormat(txt::kArchiveLocked, {location});
    if (state == "53100") return ResFormat(txt::kArchiveDiskFull, {location});
    // statement_timeout (or a cancel): the server gave up on a statement that took too long.
    if (state == "57014") return ResFormat(txt::kArchiveStatementTimeout, {location});
    if (state.rfind("08", 0) == 0 || f.lost) return ResFormat(txt::kArchiveUnreachable, {location, f.text});
    return ResFormat(txt::kArchiveDatabaseError, {location, f.text});
}

std::string ServerFailure(const QSqlError& e, const std::string& location)
{
    return ServerFailure(pg::Failure{e.nativeErrorCode().toStdString(), ErrorText(e), e.type() == QSqlError::ConnectionError},
                         location);
}

PGconn* PostgresHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // Qt names the type after libpq's struct (PGconn is a typedef of it).
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

// A server connection's watch: it reaches the server (one bounded attempt, off the caller's
// thread) and opens Qt's connection on it; every exchange with the server then runs armed, so
// one that stops answering is left after the silence time-out with a German reason.
class ServerWatch {
public:
    ServerWatch(db::ConnectionSettings settings, std::function<void()> whileWaiting)
        : m_settings(std::move(settings)), m_whileWaiting(std::move(whileWaiting)), m_guard(m_settings.silenceTimeoutSeconds)
    {
    }
    bool Connect(QSqlDatabase& db, const std::string& location, std::string& error)
    {
        // Whether the server answers at all is asked first: a server that does not answer costs
        // one attempt within the connect time-out, and the windows keep running meanwhile.
        std::string reason;
        if (!pg::Reachable(m_settings, m_whileWaiting, reason)) {
            error = ResFormat(txt::kArchiveUnreachable, {location, reason});
            return false;
        }
        if (!db.open()) {
            error = ResFormat(txt::kArchiveUnreachable, {location, ErrorText(db.lastError())});
            return false;
        }
        if (!(m_conn = PostgresHandle(db))) {
            db.close();
            error = ResFormat(txt::kArchiveUnreachable, {location, "libpq"});
            return false;
        }
        return true;
    }
    // A connection cut by the guard or lost on the way.
    bool Lost() const { return !m_conn || PQstatus(m_conn) != CONNECTION_OK; }
    const db::ConnectionSettings& Settings() const { return m_settings; }
    // Lifted while a transaction that may take long is open: the server is waited for then.
    void Arm()
    {
        if (!m_lifted) m_guard.Arm(PQsocket(m_conn));
    }
    bool Disarm() { return !m_lifted && m_guard.Disarm(); }
    void Lift(bool lifted) { m_lifted = lifted; }
    std::string Silent(const std::string& location) const
    {
        return ResFormat(txt::kArchiveServerSilent, {location, std::to_string(m_guard.Seconds())});
    }
    PGconn* Handle() const { return m_conn; }

private:
    const db::ConnectionSettings m_settings;
    const std::function<void()> m_whileWaiting;
    PGconn* m_conn = nullptr;
    pg::SilenceGuard m_guard;
    bool m_lifted = false;
};

QVariant ToVariant(const db::Value& v)
{
    if (const auto* s = std::get_if<std::string>(&v)) return QString::fromStdString(*s);
    if (const auto* n = std::get_if<int64_t>(&v)) return QVariant(static_cast<qlonglong>(*n));
    if (const auto* d = std::get_if<double>(&v)) return QVariant(*d);
    return QVariant();
}

db::Value FromVariant(const QVariant& v)
{
    if (v.isNull()) return db::Value();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return db::Value(static_cast<int64_t>(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return db::Value(v.value<double>());
    default:
        return db::Value(v.toString().toStdString());
    }
}

// Statements through Qt's driver: only where the engine's own handle is not to be had.
class QtStatement : public db::Statement {
public:
    QtStatement(const QSqlDatabase& db, QString sql, std::string location)
        : m_query(db), m_sql(std::move(sql)), m_location(std::move(location))
    {
        m_query.setForwardOnly(true);
    }

    bool Run(const std::vector<db::Value>& params, std::string& error, std::vector<db::Row>* rows) override
    {
        return RunQuery(params, error, rows);
    }
    int64_t RowsAffected() const override { return m_affected; }

private:
    bool RunQuery(const std::vector<db::Value>& params, std::string& error, std::vector<db::Row>* rows)
    {
        bool ran = false;
        if (params.empty() && !m_prepared) {
            // Statements without values run as they are (PostgreSQL prepares no schema changes).
            ran = m_query.exec(m_sql);
        } else {
            if (!m_prepared) {
                if (!m_query.prepare(m_sql)) {
                    error = ServerFailure(m_query.lastError(), m_location);
                    return false;
                }
                m_prepared = true;
            }
            for (size_t i = 0; i < params.size(); ++i) m_query.bindValue(static_cast<int>(i), ToVariant(params[i]));
            ran = m_query.exec();
        }
        if (!ran) {
            error = ServerFailure(m_query.lastError(), m_location);
            m_affected = 0;
            return false;
        }
        m_affected = m_query.numRowsAffected();
        if (rows && m_query.isSelect()) {
            const int columns = m_query.record().count();
            while (m_query.next()) {
                db::Row row;
                row.reserve(static_cast<size_t>(columns));
                for (int c = 0; c < columns; ++c) row.push_back(FromVariant(m_query.value(c)));
                rows->push_back(std::move(row));
            }
            // Rows come one at a time: a connection lost on the way is no shorter result.
            if (m_query.lastError().type() != QSqlError::NoError) {
                error = ServerFailure(m_query.lastError(), m_location);
                m_query.finish();
                return false;
            }
        }
        m_query.finish();
        return true;
    }

    QSqlQuery m_query;
    QString m_sql;
    std::string m_location;
    bool m_prepared = false;
    int64_t m_affected = 0;
};

// The server's statements run on the handle of Qt's connection through libpq: Qt's driver made
// three round trips of each (PREPARE, EXECUTE with the values pasted in, DEALLOCATE). Here the
// values go bound, in one round trip a run, under the connection's silence guard.
class PostgresStatement : public db::Statement {
public:
    PostgresStatement(const std::string& sql, std::string location, ServerWatch& watch)
        : m_sql(pg::Numbered(sql)), m_location(std::move(location)), m_watch(watch)
    {
    }
    bool Run(const std::vector<db::Value>& params, std::string& error, std::vector<db::Row>* rows) override
    {
        pg::Failure failure;
        // The handle of the moment: a lost connection is made anew at the next transaction.
        m_watch.Arm();
        const bool ran = pg::Run(m_watch.Handle(), m_sql, params, rows, m_affected, failure);
        if (m_watch.Disarm()) {
            error = m_watch.Silent(m_location);
            return false;
        }
        if (!ran) error = ServerFailure(failure, m_location);
        return ran;
    }
    int64_t RowsAffected() const override { return m_affected; }

private:
    const std::string m_sql;
    const std::string m_location;
    ServerWatch& m_watch;
    int64_t m_affected = 0;
};

// SQLite's statements run on the handle of Qt's connection: binding through QSqlQuery costs some
// microseconds a value (a hashed placeholder name each), which made adding an import's records
// several times slower than the engine itself. Values still travel bound, never in the text.
sqlite3* SQLiteHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// A writer waiting for another program's write lock. SQLite asks WaitWhileBusy between its
// attempts; it sleeps in short steps so whoever waits (the wait window) is told often, and gives
// up after the settings' time or when told to.
struct SQLiteWait {
    int64_t limitMs = 60'000;
    std::function<bool()> whileBusy;
    std::function<void()> over;
    bool waiting = false;
    std::chrono::steady_clock::time_point since;

    // After each step of a statement: a wait that began is over, with the lock or without.
    void End()
    {
        if (!waiting) return;
        waiting = false;
        if (over) over();
    }
    // While it waits, whatever runs meanwhile (an event the wait window lets through) must not
    // use the connection that waits: SQLite does not allow it.
    bool Refused(const std::string& location, std::string& error) const
    {
        if (!waiting) return false;
        error = ResFormat(txt::kArchiveLocked, {location});
        return true;
    }
};

int WaitWhileBusy(void* context, int attempts)
{
    SQLiteWait& w = *static_cast<SQLiteWait*>(context);
    const auto now = std::chrono::steady_clock::now();
    if (attempts == 0 || !w.waiting) {
        w.waiting = true;
        w.since = now;
    }
    const int64_t waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - w.since).count();
    if (waited >= w.limitMs) return 0;
    if (w.whileBusy && !w.whileBusy()) return 0;
    sqlite3_sleep(static_cast<int>(std::min<int64_t>(20, w.limitMs - waited)));
    return 1;
}

class SQLiteStatement : public db::Statement {
public:
    SQLiteStatement(sqlite3* db, sqlite3_stmt* statement, std::string location, SQLiteWait& wait)
        : m_db(db), m_statement(statement), m_location(std::move(location)), m_wait(wait)
    {
    }
    ~SQLiteStatement() override { sqlite3_finalize(m_statement); }

    bool Run(const std::vector<db::Value>& params, std::string& error, std::vector<db::Row>* rows) override
    {
        m_affected = 0;
        if (m_wait.Refused(m_location, error)) return false;
        if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(m_statement)) {
            error = ResFormat(txt::kArchiveDatabaseError, {m_location, "parameter count mismatch"});
            return false;
        }
        for (size_t i = 0; i < params.size(); ++i) {
            const int at = static_cast<int>(i) + 1;
            const db::Value& v = params[i];
            int rc = SQLITE_OK;
            if (const auto* s = std::get_if<std::string>(&v))
                rc = sqlite3_bind_text64(m_statement, at, s->data(), s->size(), SQLITE_STATIC, SQLITE_UTF8);
            else if (const auto* n = std::get_if<int64_t>(&v))
                rc = sqlite3_bind_int64(m_statement, at, *n);
            else if (const auto* d = std::get_if<double>(&v))
                rc = sqlite3_bind_double(m_statement, at, *d);
            else
                rc = sqlite3_bind_null(m_statement, at);
            if (rc != SQLITE_OK) return Failed(error);
        }
        for (;;) {
            const int rc = sqlite3_step(m_statement);
            m_wait.End();
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) return Failed(error);
            if (!rows) continue;
            const int columns = sqlite3_column_count(m_statement);
            db::Row row;
            row.reserve(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c) row.push_back(Column(c));
            rows->push_back(std::move(row));
        }
        m_affected = sqlite3_changes64(m_db);
        Done();
        return true;
    }
    int64_t RowsAffected() const override { return m_affected; }

private:
    db::Value Column(int c) const
    {
        switch (sqlite3_column_type(m_statement, c)) {
        case SQLITE_NULL:
            return db::Value();
        case SQLITE_INTEGER:
            return db::Value(static_cast<int64_t>(sqlite3_column_int64(m_statement, c)));
        case SQLITE_FLOAT:
            return db::Value(sqlite3_column_double(m_statement, c));
        default: {
            const auto* text = static_cast<const char*>(sqlite3_column_blob(m_statement, c));
            return db::Value(std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(m_statement, c))));
        }
        }
    }
    bool Failed(std::string& error)
    {
        error = SQLiteFailure(m_db, m_location);
        Done();
        return false;
    }
    // The values were bound without a copy: none may outlive this run.
    void Done()
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }

    sqlite3* m_db;
    sqlite3_stmt* m_statement;
    std::string m_location;
    SQLiteWait& m_wait;
    int64_t m_affected = 0;
};

class QtConnection : public db::Connection {
public:
    QtConnection(db::Engine engine, QString name, std::string location, bool readOnly, std::unique_ptr<ServerWatch> watch)
        : m_engine(engine), m_name(std::move(name)), m_location(std::move(location)), m_readOnly(readOnly),
          m_watch(std::move(watch))
    {
    }
    ~QtConnection() override
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    db::Engine Kind() const override { return m_engine; }
    std::string Location() const override { return m_location; }
    bool ReadOnly() const override { return m_readOnly; }
    std::unique_ptr<db::Statement> Prepare(const std::string& sql, std::string& error) override
    {
        const QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (sqlite3* handle = m_engine == db::Engine::SQLite ? SQLiteHandle(db) : nullptr) {
            if (m_wait.Refused(m_location, error)) return nullptr;
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(handle, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
                error = SQLiteFailure(handle, m_location);
                sqlite3_finalize(statement);
                return nullptr;
            }
            return std::make_unique<SQLiteStatement>(handle, statement, m_location, m_wait);
        }
        if (m_watch) return std::make_unique<PostgresStatement>(sql, m_location, *m_watch);
        return std::make_unique<QtStatement>(db, QString::fromStdString(sql), m_location);
    }
    // PostgreSQL: COPY into a staging table and one INSERT, instead of a round trip a row.
    bool AddRows(const std::string& table, const std::vector<std::string>& columns,
                 const std::function<bool(db::Row&)>& next, int64_t& added, std::string& error) override
    {
        if (!m_watch) return Connection::AddRows(table, columns, next, added, error);
        pg::Failure failure;
        m_watch->Arm();
        const bool copied = pg::CopyRows(m_watch->Handle(), table, columns, next, added, failure);
        if (m_watch->Disarm()) {
            error = m_watch->Silent(m_location);
            return false;
        }
        if (!copied) error = ServerFailure(failure, m_location);
        return copied;
    }
    bool Begin(std::string& error) override
    {
        // A server connection lost since its last use (cut by the guard, a server restarted) is
        // made anew: the server may be back.
        if (m_watch && m_watch->Lost()) {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
            if (!m_watch->Connect(db, m_location, error) || !SetUpSession(error)) return false;
        }
        if (m_watch) m_watch->Lift(false);
        return Execute(m_engine == db::Engine::SQLite ? "BEGIN IMMEDIATE" : "BEGIN", {}, error);
    }
    bool Commit(std::string& error) override
    {
        const bool committed = Execute("COMMIT", {}, error);
        if (m_watch) m_watch->Lift(false);
        return committed;
    }
    void Rollback() override
    {
        std::string ignored;
        Execute("ROLLBACK", {}, ignored);
        if (m_watch) m_watch->Lift(false);
    }
    // PostgreSQL: no statement time-out for this transaction (the session's returns at its end)
    // and no silence guard until it ends; the lock time-out stays.
    bool MayTakeLong(std::string& error) override
    {
        if (!m_watch) return true;
        if (!Execute("SET LOCAL statement_timeout = 0", {}, error)) return false;
        m_watch->Lift(true);
        return true;
    }

    // PostgreSQL: an import's time-outs, for the whole session.
    bool SetUpSession(std::string& error)
    {
        for (const std::string& setting : pg::SessionSettings(m_watch->Settings()))
            if (!Execute(setting, {}, error)) return false;
        return true;
    }
    // SQLite: a writer that finds the archive busy waits as the settings say.
    void WaitWhenBusy(const db::ConnectionSettings& s)
    {
        m_wait.limitMs = int64_t{s.busyWaitSeconds} * 1000;
        m_wait.whileBusy = s.whileBusy;
        m_wait.over = s.busyOver;
        if (sqlite3* handle = SQLiteHandle(QSqlDatabase::database(m_name, false)))
            sqlite3_busy_handler(handle, WaitWhileBusy, &m_wait);
    }

private:
    db::Engine m_engine;
    QString m_name;
    std::string m_location;
    bool m_readOnly;
    SQLiteWait m_wait;
    std::unique_ptr<ServerWatch> m_watch;  // PostgreSQL only
};

QString NewConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("kelvra-archive-%1").arg(++counter);
}

}  // namespace

namespace {

// Whether the file of an open SQLite connection can be read as it was opened: a write-protected
// file or folder shows itself here (SQLite opens such a file for reading only, and a file in
// write-ahead-log mode needs its shared-memory file beside it).
int ProbeSQLite(sqlite3* handle)
{
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(handle, "SELECT count(*) FROM sqlite_master", -1, &statement, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(statement)) == SQLITE_ROW) rc = SQLITE_OK;
    sqlite3_finalize(statement);
    return rc;
}

// A path as SQLite's file URI: the characters a URI gives a meaning escaped.
QString SQLiteUri(const QString& path, const char* query)
{
    QString escaped;
    for (const QChar c : path) {
        if (c == '%' || c == '?' || c == '#') escaped += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QChar('0'));
        else escaped += c;
    }
    return "file:" + escaped + "?" + query;
}

enum class SQLiteMode { ReadWrite, ReadOnly, Immutable };

bool OpenSQLite(const QString& name, const QString& path, int busyMs, SQLiteMode mode, std::string& error)
{
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyMs);
    if (mode == SQLiteMode::ReadWrite) {
        db.setDatabaseName(path);
    } else {
        // Nobody writes a file through a folder that is write-protected for all: "immutable"
        // reads it without the shared-memory file it cannot make there.
        db.setDatabaseName(SQLiteUri(path, mode == SQLiteMode::Immutable ? "mode=ro&immutable=1" : "mode=ro"));
        options += ";QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI";
    }
    db.setConnectOptions(options);
    if (!db.isValid() || !db.open()) {
        error = ResFormat(txt::kArchiveUnreachable, {path.toStdString(), ErrorText(db.lastError())});
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<db::Connection> OpenQtDatabase(const db::ConnectionSettings& s, std::string& error,
                                               const std::function<void()>& whileWaiting)
{
    const QString name = NewConnectionName();
    std::string location;
    bool opened = false, readOnly = false;
    std::unique_ptr<ServerWatch> watch;
    if (s.engine == db::Engine::SQLite) {
        location = s.path;
        const QFileInfo file(QString::fromStdString(s.path));
        if (s.path.empty() || (!file.exists() && !QDir().mkpath(file.absolutePath()))) {
            error = ResFormat(txt::kArchiveCannotCreate, {s.path, ResText(txt::kFileCannotWrite)});
            return nullptr;
        }
        const QString path = file.absoluteFilePath();
        const int busyMs = s.connectTimeoutSeconds * 1000;
        // Opened for writing where it may be; otherwise for reading, and as a file nobody
        // changes where even that needs what the folder does not allow.
        for (SQLiteMode mode : {SQLiteMode::ReadWrite, SQLiteMode::ReadOnly, SQLiteMode::Immutable}) {
            QSqlDatabase::removeDatabase(name);
            if (!OpenSQLite(name, path, busyMs, mode, error)) break;
            sqlite3* handle = SQLiteHandle(QSqlDatabase::database(name, false));
            const int probe = handle ? ProbeSQLite(handle) & 0xff : SQLITE_OK;
            // Other failures (a damaged file, another writer) are the archive's check's to tell.
            if (probe != SQLITE_CANTOPEN && probe != SQLITE_READONLY && probe != SQLITE_PERM) {
                opened = true;
                readOnly = mode != SQLiteMode::ReadWrite || (handle && sqlite3_db_readonly(handle, "main") == 1);
                break;
            }
            if (mode == SQLiteMode::Immutable) error = SQLiteFailure(handle, location);
            QSqlDatabase::database(name, false).close();
        }
        // A file that cannot be made where it should be: the folder is write-protected.
        if (!opened && !QFile::exists(path))
            error = ResFormat(txt::kArchiveCannotCreate, {s.path, ResText(txt::kFileCannotWrite)});
    } else {
        location = (s.host.empty() ? std::string("localhost") : s.host) + ":" + std::to_string(s.port) + "/" + s.database;
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name);
        db.setHostName(QString::fromStdString(s.host));
        db.setPort(s.port);
        db.setDatabaseName(QString::fromStdString(s.database));
        db.setUserName(QString::fromStdString(s.user));
        db.setConnectOptions(QString::fromStdString(pg::ConnectOptions(s)));
        watch = std::make_unique<ServerWatch>(s, whileWaiting);
        if (!db.isValid()) {
            error = ResFormat(txt::kArchiveUnreachable, {location, ErrorText(db.lastError())});
        } else if (watch->Connect(db, location, error)) {
            opened = true;
            // A session that may only read (a standby, a database set so) is known from the start.
            QSqlQuery query(db);
            readOnly = query.exec("SHOW transaction_read_only") && query.next() && query.value(0).toString() == "on";
        }
    }
    if (!opened) {
        QSqlDatabase::removeDatabase(name);
        return nullptr;
    }
    auto connection = std::make_unique<QtConnection>(s.engine, name, location, readOnly, std::move(watch));
    if (s.engine == db::Engine::SQLite) connection->WaitWhenBusy(s);
    if (s.engine == db::Engine::PostgreSQL && !connection->SetUpSession(error)) return nullptr;
    if (s.engine == db::Engine::SQLite && !readOnly) {
        // A damaged file fails when it is used; its message says so (these are let pass).
        std::string ignored;
        // Larger pages for a new file (an existing one keeps its own, and nothing is written):
        // an import's records touch four indexes, and fewer, larger pages split less often.
        connection->Execute("PRAGMA page_size = 16384", {}, ignored);
        // Only a file not yet in write-ahead-log mode is switched, which writes its header: an
        // archive in that mode is opened without a write, so a reader never waits for a writer.
        std::vector<db::Row> mode;
        if (!connection->Query("PRAGMA journal_mode", {}, mode, ignored) || mode.empty() || db::TextOf(mode[0][0]) != "wal")
            connection->Execute("PRAGMA journal_mode = WAL", {}, ignored);
        connection->Execute("PRAGMA synchronous = NORMAL", {}, ignored);
    }
    if (s.engine == db::Engine::SQLite) {
        // An import's records, their four indexes and the text index are written in one
        // transaction: with the default cache of 2 MB (128 pages of 16 KiB) the changed pages
        // spill into the log again and again, tens of times the writes of the records
        // themselves. The cache grows only as far as it is used.
        std::string ignored;
        connection->Execute("PRAGMA cache_size = -65536", {}, ignored);
    }
    if (s.engine == db::Engine::SQLite) {
        std::string ignored;
        connection->Execute("PRAGMA foreign_keys = ON", {}, ignored);
    }
    return connection;
}

}  // namespace kelvra
