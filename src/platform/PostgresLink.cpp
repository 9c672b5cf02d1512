/*
 * Connects to PostgreSQL through libpq and turns between the program's db::Value rows and the
 * server's. Reachable runs one connection attempt on a worker thread under a single deadline,
 * while the caller keeps calling its waiting callback. Run sends a statement, with its values as
 * typed parameters, and collects any rows; Numbered rewrites "?" placeholders into the "$n" form
 * that PQexecParams needs. CopyRows streams rows through COPY into a temporary staging table, then
 * inserts them into the real table, skipping conflicts. SilenceGuard is a watcher thread that
 * shuts a socket down when no Arm or Disarm call comes within its number of seconds.
 */
#include "platform/PostgresLink.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <memory>

#include "core/Convert.h"
#include "core/StringTable.h"

namespace kelvra::pg {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A null pointer gives ""; only trailing newlines and spaces go, so "timeout expired\n" becomes
// "timeout expired" and leading blanks stay.
std::string Trimmed(const char* text)
{
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// One attempt: libpq's own time-out would apply to each address of a host name in turn, so the
// attempt is polled here against one deadline for all of them.
bool Attempt(const db::ConnectionSettings& s, int seconds, std::string& reason)
{
    // These strings must live until the call below, because values holds pointers into them.
    const std::string port = std::to_string(s.port), timeout = std::to_string(seconds);
    const char* keys[] = {"host", "port", "dbname", "user", "sslmode", "connect_timeout", nullptr};
    const char* values[] = {s.host.c_str(), port.c_str(), s.database.c_str(), s.user.c_str(), s.sslMode.c_str(),
                            timeout.c_str(), nullptr};
    // An expand_dbname of 0 keeps dbname from being read as a connection string; the unique_ptr
    // calls PQfinish on every return path.
    std::unique_ptr<PGconn, void (*)(PGconn*)> conn(PQconnectStartParams(keys, values, 0), &PQfinish);
    if (!conn || PQstatus(conn.get()) == CONNECTION_BAD) {
        reason = conn ? Trimmed(PQerrorMessage(conn.get())) : std::string("libpq");
        return false;
    }
    const SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::seconds(seconds);
    // Waiting for the socket to become writable before the first PQconnectPoll is the start
    // libpq's polling protocol asks for.
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        // The time left is computed again on each turn, so all the polls together stay within one
        // deadline of `seconds`.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        pollfd wait{PQsocket(conn.get()), static_cast<short>(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        // Only a poll that times out (returns 0) ends the attempt here; any other result goes on
        // to PQconnectPoll, which reports the state.
        if (left <= 0 || ::poll(&wait, 1, static_cast<int>(left)) == 0) {
            reason = ResFormat(txt::kArchiveNoAnswer, {std::to_string(seconds)});
            return false;
        }
        state = PQconnectPoll(conn.get());
    }
    if (state == PGRES_POLLING_FAILED) {
        reason = Trimmed(PQerrorMessage(conn.get()));
        return false;
    }
    return true;
}

// The SQLSTATE comes from the result when there is one; the text falls back to the connection's
// message when the result has none, and `lost` tells whether the connection itself has gone bad.
Failure FailureOf(PGconn* conn, const PGresult* result)
{
    Failure f;
    if (const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr) f.state = state;
    f.text = Trimmed(result ? PQresultErrorMessage(result) : "");
    if (f.text.empty()) f.text = Trimmed(PQerrorMessage(conn));
    f.lost = PQstatus(conn) == CONNECTION_BAD;
    return f;
}

using Result = std::unique_ptr<PGresult, void (*)(PGresult*)>;

Result Exec(PGconn* conn, const std::string& sql) { return Result(PQexec(conn, sql.c_str()), &PQclear); }

// One value as COPY's text format has it: \N for NULL, and backslash, tab, newline and carriage
// return escaped so no value can end its field or row early.
void AppendField(std::string& out, const db::Value& v)
{
    // For example, the text a<TAB>b is written as a, backslash, t, b, so the tab cannot end the
    // field.
    if (const auto* s = std::get_if<std::string>(&v)) {
        for (const char c : *s) {
            switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
            }
        }
    } else if (const auto* n = std::get_if<int64_t>(&v)) {
        out += std::to_string(*n);
    } else if (const auto* d = std::get_if<double>(&v)) {
        out += ShortestNumberText(*d);
    } else {
        out += "\\N";
    }
}

// The server's type numbers of the columns that do not come out as text.
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701, kNumeric = 1700;

// Picks the value's alternative by the column's type number: integer types go through db::IntOf,
// floating and numeric types are parsed, bool becomes the text "true" or "false", and all other
// types stay text of the reported length.
db::Value ColumnValue(const PGresult* result, int row, int column)
{
    if (PQgetisnull(result, row, column)) return db::Value();
    const char* text = PQgetvalue(result, row, column);
    switch (PQftype(result, column)) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid: return db::Value(db::IntOf(db::Value(std::string(text))));
    case kFloat4:
    case kFloat8:
    case kNumeric: {
        // NaN and infinity stay text: the archive has no use for them as numbers.
        double d = 0;
        return TryParseNumber(text, d) ? db::Value(d) : db::Value(std::string(text));
    }
    case kBool: return db::Value(std::string(text[0] == 't' ? "true" : "false"));
    default: return db::Value(std::string(text, static_cast<size_t>(PQgetlength(result, row, column))));
    }
}

}  // namespace

// Semicolon-separated key=value pairs; sslmode is added only when it is set, and tcp_user_timeout
// is in milliseconds, so a silence time-out of 30 gives tcp_user_timeout=30000.
std::string ConnectOptions(const db::ConnectionSettings& s)
{
    std::string options = "connect_timeout=" + std::to_string(s.connectTimeoutSeconds);
    if (!s.sslMode.empty()) options += ";sslmode=" + s.sslMode;
    options += ";keepalives=1;keepalives_idle=" + std::to_string(s.keepaliveIdleSeconds) +
               ";keepalives_interval=" + std::to_string(s.keepaliveIntervalSeconds) +
               ";keepalives_count=" + std::to_string(s.keepaliveCount) +
               ";tcp_user_timeout=" + std::to_string(s.silenceTimeoutSeconds * 1000);
    return options;
}

// The server takes these settings in milliseconds: a statement time-out of 5 seconds gives "SET
// statement_timeout = 5000".
std::vector<std::string> SessionSettings(const db::ConnectionSettings& s)
{
    return {"SET statement_timeout = " + std::to_string(s.statementTimeoutSeconds * 1000),
            "SET lock_timeout = " + std::to_string(s.lockTimeoutSeconds * 1000)};
}

// The shared state lives in a shared_ptr, and the worker copies the settings, so a worker left
// behind after the caller gives up still writes into memory that exists.
bool Reachable(const db::ConnectionSettings& s, const std::function<void()>& whileWaiting, std::string& reason)
{
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false, reached = false;
        std::string reason;
    };
    const auto shared = std::make_shared<Shared>();
    // A zero or negative time-out becomes 1 second, so the deadline always lies ahead.
    const int seconds = std::max(1, s.connectTimeoutSeconds);
    std::thread worker([shared, s, seconds] {
        std::string why;
        const bool reached = Attempt(s, seconds, why);
        const std::lock_guard<std::mutex> lock(shared->mutex);
        shared->reached = reached, shared->reason = why, shared->finished = true;
        shared->done.notify_all();
    });
    // Name resolution may outlast the deadline inside libpq: the caller does not wait for it.
    const SteadyClock::time_point giveUp = SteadyClock::now() + std::chrono::seconds(seconds + 1);
    std::unique_lock<std::mutex> lock(shared->mutex);
    while (!shared->done.wait_for(lock, std::chrono::milliseconds(20), [&] { return shared->finished; })) {
        if (SteadyClock::now() >= giveUp) {
            // Once detached, the thread finishes on its own, writing into its own reference to the
            // shared state.
            worker.detach();
            reason = ResFormat(txt::kArchiveNoAnswer, {std::to_string(seconds)});
            return false;
        }
        // The lock is released around the callback, so the worker can store its result while the
        // callback runs.
        lock.unlock();
        if (whileWaiting) whileWaiting();
        lock.lock();
    }
    // The result is already stored; the join happens without the lock held.
    lock.unlock();
    worker.join();
    reason = shared->reason;
    return shared->reached;
}

// m_seconds is at least 1; the watcher thread starts running Watch as soon as the object is built.
SilenceGuard::SilenceGuard(int seconds) : m_seconds(std::max(1, seconds)), m_thread([this] { Watch(); }) {}

// m_quit is set under the lock before the notify, so Watch sees it whether it is waiting or about
// to wait, and the join returns.
SilenceGuard::~SilenceGuard()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

// Bumping the round makes the watcher start a fresh deadline for this socket, and m_cut is cleared
// for the new round.
void SilenceGuard::Arm(int socket)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_socket = socket;
        m_cut = false;
        ++m_round;
    }
    m_changed.notify_all();
}

// Returns true only when the watcher shut the socket down after the last Arm.
bool SilenceGuard::Disarm()
{
    bool cut = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_socket = -1;
        ++m_round;
        cut = m_cut;
    }
    m_changed.notify_all();
    return cut;
}

// For example, with 10 seconds and Arm at t=0 and no further call, the socket is shut down at t=10
// and the next Disarm returns true; any Arm or Disarm before then changes the round and ends the
// wait early.
void SilenceGuard::Watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        if (m_socket < 0) {
            m_changed.wait(lock);
            continue;
        }
        const unsigned round = m_round;
        const SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::seconds(m_seconds);
        if (!m_changed.wait_until(lock, deadline, [&] { return m_quit || m_round != round; })) {
            // The call waiting on the socket returns at once with the connection lost.
            ::shutdown(m_socket, SHUT_RDWR);
            m_cut = true;
            m_socket = -1;
        }
    }
}

// Copies the statement and replaces each "?" outside quotes and comments with $1, $2, and so on:
// "SELECT '?', ? -- ?\n, ?" becomes "SELECT '?', $1 -- ?\n, $2".
std::string Numbered(const std::string& sql)
{
    std::string out;
    out.reserve(sql.size() + 16);
    int number = 0;
    const auto wordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        size_t end = i;
        if (c == '\'' || c == '"') {
            // E'...' takes backslash escapes; otherwise only a doubled quote stays inside.
            const bool escapes = c == '\'' && i > 0 && (sql[i - 1] == 'E' || sql[i - 1] == 'e') && (i < 2 || !wordChar(sql[i - 2]));
            for (end = i + 1; end < sql.size(); ++end) {
                // Skipping the character after a backslash keeps an escaped quote inside the
                // literal.
                if (escapes && sql[end] == '\\') ++end;
                else if (sql[end] == c && end + 1 < sql.size() && sql[end + 1] == c) ++end;
                else if (sql[end] == c) break;
            }
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            end = sql.find('\n', i);
            // A line comment with no newline runs to the end of the statement.
            if (end == std::string::npos) end = sql.size() - 1;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            end = sql.find("*/", i + 2);
            end = end == std::string::npos ? sql.size() - 1 : end + 1;
        } else if (c == '?') {
            out += '$' + std::to_string(++number);
            continue;
        }
        // A quote that is never closed leaves end at the statement's length; clamping copies the
        // rest as it is.
        end = std::min(end, sql.size() - 1);
        out.append(sql, i, end - i + 1);
        i = end;
    }
    return out;
}

bool Run(PGconn* conn, const std::string& sql, const std::vector<db::Value>& params, std::vector<db::Row>* rows,
         int64_t& affected, Failure& failure)
{
    affected = 0;
    // Whole and floating-point numbers say their type, as a number written into the statement
    // did; a text (or NULL) takes the type the statement gives its place.
    std::vector<std::string> texts(params.size());
    // A text parameter points straight into params; a NULL keeps a null pointer, and a type of 0
    // lets the server infer the parameter's type.
    std::vector<const char*> values(params.size(), nullptr);
    std::vector<Oid> types(params.size(), 0);
    for (size_t i = 0; i < params.size(); ++i) {
        if (const auto* s = std::get_if<std::string>(&params[i])) {
            values[i] = s->c_str();
            continue;
        }
        if (const auto* n = std::get_if<int64_t>(&params[i])) {
            texts[i] = std::to_string(*n);
            types[i] = kInt8;
        } else if (const auto* d = std::get_if<double>(&params[i])) {
            texts[i] = ShortestNumberText(*d);
            types[i] = kFloat8;
        } else {
            continue;
        }
        values[i] = texts[i].c_str();
    }
    // Without values the statement goes as it is: schema changes may be several statements.
    const Result result(params.empty() ? PQexec(conn, sql.c_str())
                                       : PQexecParams(conn, sql.c_str(), static_cast<int>(params.size()), types.data(),
                                                      values.data(), nullptr, nullptr, 0),
                        &PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        failure = FailureOf(conn, result.get());
        return false;
    }
    // The count is the number of rows the server reports for the command.
    affected = db::IntOf(db::Value(std::string(PQcmdTuples(result.get()))));
    // Rows are appended to what the caller's vector already holds.
    if (rows && status == PGRES_TUPLES_OK) {
        const int count = PQntuples(result.get()), columns = PQnfields(result.get());
        rows->reserve(rows->size() + static_cast<size_t>(count));
        for (int r = 0; r < count; ++r) {
            db::Row row;
            row.reserve(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c) row.push_back(ColumnValue(result.get(), r, c));
            rows->push_back(std::move(row));
        }
    }
    return true;
}

bool CopyRows(PGconn* conn, const std::string& table, const std::vector<std::string>& columns,
              const std::function<bool(db::Row&)>& next, int64_t& added, Failure& failure)
{
    added = 0;
    // A name of its own for each use: the staging table lives until the transaction ends.
    static std::atomic<unsigned> counter{0};
    // The counter is atomic, so calls on different threads get different table names.
    const std::string staging = "kelvra_staging_" + std::to_string(++counter);
    std::string names;
    // Columns are joined with ", ", so {"a", "b"} gives "a, b" for all three statements.
    for (const std::string& column : columns) names += (names.empty() ? "" : ", ") + column;
    // The staging table has the columns' types and none of the constraints: the unique key
    // decides in the one INSERT below.
    Result made = Exec(conn, "CREATE TEMP TABLE " + staging + " ON COMMIT DROP AS SELECT " + names + " FROM " + table +
                                 " WITH NO DATA");
    if (PQresultStatus(made.get()) != PGRES_COMMAND_OK) {
        failure = FailureOf(conn, made.get());
        return false;
    }
    Result copy = Exec(conn, "COPY " + staging + " (" + names + ") FROM STDIN");
    if (PQresultStatus(copy.get()) != PGRES_COPY_IN) {
        failure = FailureOf(conn, copy.get());
        return false;
    }
    std::string buffer;
    // Rows build up in one buffer and are sent in chunks of about 256 KiB instead of one call per
    // row.
    constexpr size_t kChunk = 256 * 1024;
    buffer.reserve(kChunk + 4096);
    bool sent = true;
    db::Row row;
    row.reserve(columns.size());
    // `next` fills the row and returns false when there are no more; the row is cleared after each
    // one so it can be filled again.
    while (sent && next(row)) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i > 0) buffer += '\t';
            AppendField(buffer, row[i]);
        }
        buffer += '\n';
        row.clear();
        if (buffer.size() >= kChunk) {
            sent = PQputCopyData(conn, buffer.data(), static_cast<int>(buffer.size())) == 1;
            buffer.clear();
        }
    }
    if (sent && !buffer.empty()) sent = PQputCopyData(conn, buffer.data(), static_cast<int>(buffer.size())) == 1;
    // Ended either way, so the connection leaves the COPY state; a COPY given up fails as a whole.
    PQputCopyEnd(conn, sent ? nullptr : "abandoned");
    bool copied = true;
    // Every pending result is read and freed so the connection can take new commands; only the
    // first failure is kept.
    while (PGresult* r = PQgetResult(conn)) {
        const Result result(r, &PQclear);
        if (PQresultStatus(r) != PGRES_COMMAND_OK && copied) {
            failure = FailureOf(conn, r);
            copied = false;
        }
        // Once the connection is lost, reading further results is not attempted.
        if (PQstatus(conn) == CONNECTION_BAD) break;
    }
    if (!copied || !sent) {
        // When the COPY was given up but the server reported no error, the failure comes from the
        // connection's own message.
        if (copied) failure = FailureOf(conn, nullptr);
        return false;
    }
    // Rows in the staging table's order, which is the order they came in (a temporary table is
    // never scanned in parallel).
    Result inserted = Exec(conn, "INSERT INTO " + table + " (" + names + ") SELECT " + names + " FROM " + staging +
                                     " ON CONFLICT DO NOTHING");
    if (PQresultStatus(inserted.get()) != PGRES_COMMAND_OK) {
        failure = FailureOf(conn, inserted.get());
        return false;
    }
    // Only rows actually inserted are counted: 100 staged rows, 3 of which clash with existing
    // keys, give added = 97.
    added = db::IntOf(db::Value(std::string(PQcmdTuples(inserted.get()))));
    return true;
}

}  // namespace kelvra::pg
