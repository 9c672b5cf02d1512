#pragma once
// The archive's database connection through Qt SQL: SQLite (QSQLITE) and PostgreSQL (QPSQL).
#include <functional>
#include <memory>
#include <string>

#include "core/Database.h"

namespace kelvra {

// Opens a connection; nullptr with a German `error` that names the place and the reason. SQLite:
// the file's folder is made where missing, a second writer waits up to 5 s (busy time-out,
// write-ahead log). PostgreSQL: one attempt of at most `connectTimeoutSeconds` to reach the
// server, made in a thread of its own while `whileWaiting` runs every few milliseconds (the
// windows' events); then the session's time-outs (see ConnectionSettings). The password comes
// from PostgreSQL's own password or service file, never from the program.
std::unique_ptr<db::Connection> OpenQtDatabase(const db::ConnectionSettings& settings, std::string& error,
                                               const std::function<void()>& whileWaiting = {});

}  // namespace kelvra
