#pragma once
// A connection to a relational database, as the archive needs one: statements with bound
// parameters, transactions, the engine's name. The platform layer implements it (SQLite and
// PostgreSQL); the archive's rules above it are ordinary code. Values travel bound, never
// pasted into the statement text.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace kelvra::db {

// NULL, a whole number, a floating-point number or a text.
using Value = std::variant<std::monostate, int64_t, double, std::string>;
using Row = std::vector<Value>;

inline bool IsNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }
// The text of a text value, a whole number written out; "" for NULL and floating point.
std::string TextOf(const Value& v);
// The whole number of a value (a text of digits too); 0 for anything else.
int64_t IntOf(const Value& v);

enum class Engine { SQLite, PostgreSQL };
const char* EngineName(Engine engine);  // "SQLite", "PostgreSQL"

// Where the database is. SQLite: `path`; PostgreSQL: host (a name or a Unix-socket folder),
// port, database, user and the SSL mode. There is no password: PostgreSQL's own password or
// service file supplies one where the server asks.
struct ConnectionSettings {
    Engine engine = Engine::SQLite;
    std::string path;
    std::string host;
    int32_t port = 5432;
    std::string database;
    std::string user;
    std::string sslMode;
    int32_t connectTimeoutSeconds = 5;
    // SQLite: how long a writer waits for another program's write lock before it gives up.
    int32_t busyWaitSeconds = 60;
    // Told while a writer waits for that lock: `whileBusy` when the wait begins and then every
    // few milliseconds (the program keeps its wait window alive; false gives up at once, the
    // user's Abbrechen), `busyOver` once when the wait has ended, with the lock or without.
    std::function<bool()> whileBusy;
    std::function<void()> busyOver;
    // PostgreSQL, so that a server that stops answering never holds the program: the server
    // cancels a statement after statementTimeoutSeconds and a wait for a lock after
    // lockTimeoutSeconds; the program leaves a server that has not answered a statement for
    // silenceTimeoutSeconds (a stopped server cancels nothing). On TCP, keepalives (idle,
    // interval, count) and the unacknowledged-data limit find a peer that is gone.
    int32_t statementTimeoutSeconds = 20;
    int32_t lockTimeoutSeconds = 10;
    int32_t silenceTimeoutSeconds = 25;
    int32_t keepaliveIdleSeconds = 10;
    int32_t keepaliveIntervalSeconds = 5;
    int32_t keepaliveCount = 3;
};

// One prepared statement, run as often as needed with new values.
class Statement {
public:
    virtual ~Statement() = default;
    // Runs the statement with `params` bound in order to its "?" placeholders; a query's rows
    // are added to `rows` when given. False with `error`.
    virtual bool Run(const std::vector<Value>& params, std::string& error, std::vector<Row>* rows = nullptr) = 0;
    // The rows the last run inserted, changed or deleted.
    virtual int64_t RowsAffected() const = 0;
};

class Connection {
public:
    virtual ~Connection() = default;
    virtual Engine Kind() const = 0;
    // Where it is, for messages ("/home/x/.local/share/Kelvra/Archiv.sqlite", "db.lab:5432/kelvra").
    virtual std::string Location() const = 0;
    // Whether this connection may only read (a write-protected file or folder, a read-only
    // server session): what reads works, a change is refused before it is tried.
    virtual bool ReadOnly() const { return false; }
    virtual std::unique_ptr<Statement> Prepare(const std::string& sql, std::string& error) = 0;
    // A transaction that writes: on SQLite it takes the write lock at once, so two writers queue
    // up (within the busy time-out) instead of one failing half-way.
    virtual bool Begin(std::string& error) = 0;
    virtual bool Commit(std::string& error) = 0;
    virtual void Rollback() = 0;
    // Says that the open transaction may rightly take long (a schema migration over a large
    // archive): the time-outs that guard an import's statements are lifted until it ends.
    virtual bool MayTakeLong(std::string& error)
    {
        (void)error;
        return true;
    }

    // Adds rows to `table` inside the transaction that is open, the row's `columns` in order;
    // `next` fills the next row and returns false after the last. Rows that collide with a row
    // held on a unique key are left out, and `added` counts the rows that were new. The values
    // travel bound or as the engine's own bulk data, never in the statement's text. This one
    // runs a prepared single-row statement for each row; an engine may bring its own faster way.
    virtual bool AddRows(const std::string& table, const std::vector<std::string>& columns,
                         const std::function<bool(Row&)>& next, int64_t& added, std::string& error);

    // One statement run once.
    bool Execute(const std::string& sql, const std::vector<Value>& params, std::string& error);
    bool Query(const std::string& sql, const std::vector<Value>& params, std::vector<Row>& rows, std::string& error);
};

// Opens a connection; nullptr with `error` (naming the reason) when it cannot. Every error a
// connection or statement gives is a German sentence that names the database's location.
using ConnectionMaker = std::function<std::unique_ptr<Connection>(const ConnectionSettings&, std::string& error)>;

}  // namespace kelvra::db
