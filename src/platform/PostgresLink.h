#pragma once
// The archive's PostgreSQL side below Qt's driver, through libpq: one bounded connection attempt
// that leaves the windows running, a guard that leaves a server which stops answering, and the
// records added by COPY through a staging table.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Database.h"

struct pg_conn;

namespace kelvra::pg {

// What the server said: its SQLSTATE ("" when none came) and its words; `lost` when the
// connection itself failed.
struct Failure {
    std::string state, text;
    bool lost = false;
};

// Qt's driver's connection options for `s`: the connect time-out, SSL mode, keepalives and the
// limit for unacknowledged data (the latter two only matter on TCP).
std::string ConnectOptions(const db::ConnectionSettings& s);

// The statements that set the session's time-outs after connecting.
std::vector<std::string> SessionSettings(const db::ConnectionSettings& s);

// One connection attempt to the server of `s`, all of a host name's addresses within the one
// connect time-out, made in a thread of its own while `whileWaiting` runs every few
// milliseconds in the caller's (the windows keep running). False with the reason in German
// or the server's words.
bool Reachable(const db::ConnectionSettings& s, const std::function<void()>& whileWaiting, std::string& reason);

// Watches a blocking exchange with the server: armed for a socket, it shuts that socket down
// when the exchange has not ended within the limit, so the waiting call returns with an error
// instead of waiting for a server that is stopped or gone.
class SilenceGuard {
public:
    explicit SilenceGuard(int seconds);
    ~SilenceGuard();
    SilenceGuard(const SilenceGuard&) = delete;
    SilenceGuard& operator=(const SilenceGuard&) = delete;
    void Arm(int socket);
    // Whether the socket was cut while armed.
    bool Disarm();
    int Seconds() const { return m_seconds; }

private:
    void Watch();

    const int m_seconds;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_socket = -1;
    unsigned m_round = 0;
    bool m_cut = false, m_quit = false;
    std::thread m_thread;
};

// `sql` with its "?" placeholders numbered $1, $2 ... as the server takes them; a "?" inside a
// quoted text or name, or a comment, stays as it is.
std::string Numbered(const std::string& sql);

// Runs `sql` (placeholders numbered) once on `conn`, `params` bound in text format and never
// pasted into the statement's text, in one round trip; a query's rows are added to `rows` when
// given, each column as the archive's values have it (whole numbers, floating point, NULL, text).
bool Run(pg_conn* conn, const std::string& sql, const std::vector<db::Value>& params, std::vector<db::Row>* rows,
         int64_t& affected, Failure& failure);

// Adds the rows `next` gives to `table` inside the transaction open on `conn`: COPY into a
// staging table of the same columns that lives until the transaction ends, then one INSERT ...
// SELECT ... ON CONFLICT DO NOTHING; `added` is that statement's row count. Values travel as
// COPY data, never in the statement's text.
bool CopyRows(pg_conn* conn, const std::string& table, const std::vector<std::string>& columns,
              const std::function<bool(db::Row&)>& next, int64_t& added, Failure& failure);

}  // namespace kelvra::pg
