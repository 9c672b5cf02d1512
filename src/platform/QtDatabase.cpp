#include "platform/QtDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <atomic>
#include <sqlite3.h>

#include "core/StringTable.h"

namespace kelvra {

namespace {

std::string ErrorText(const QSqlError& e)
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty()) text = e.driverText().trimmed();
    if (text.isEmpty()) text = e.text().trimmed();
    return text.toStdString();
}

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

class QtStatement : public db::Statement {
public:
    QtStatement(const QSqlDatabase& db, QString sql) : m_query(db), m_sql(std::move(sql)) { m_query.setForwardOnly(true); }

    bool Run(const std::vector<db::Value>& params, std::string& error, std::vector<db::Row>* rows) override
    {
        bool ran = false;
        if (params.empty() && !m_prepared) {
            // Statements without values run as they are (PostgreSQL prepares no schema changes).
            ran = m_query.exec(m_sql);
        } else {
            if (!m_prepared) {
                if (!m_query.prepare(m_sql)) {
                    error = ErrorText(m_query.lastError());
                    return false;
                }
                m_prepared = true;
            }
            for (size_t i = 0; i < params.size(); ++i) m_query.bindValue(static_cast<int>(i), ToVariant(params[i]));
            ran = m_query.exec();
        }
        if (!ran) {
            error = ErrorText(m_query.lastError());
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
        }
        m_query.finish();
        return true;
    }
    int64_t RowsAffected() const override { return m_affected; }

private:
    QSqlQuery m_query;
    QString m_sql;
    bool m_prepared = false;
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

class SQLiteStatement : public db::Statement {
public:
    SQLiteStatement(sqlite3* db, sqlite3_stmt* statement) : m_db(db), m_statement(statement) {}
    ~SQLiteStatement() override { sqlite3_finalize(m_statement); }

    bool Run(const std::vector<db::Value>& params, std::string& error, std::vector<db::Row>* rows) override
    {
        m_affected = 0;
        if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(m_statement)) {
            error = "parameter count mismatch";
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
        error = sqlite3_errmsg(m_db);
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
    int64_t m_affected = 0;
};

class QtConnection : public db::Connection {
public:
    QtConnection(db::Engine engine, QString name, std::string location)
        : m_engine(engine), m_name(std::move(name)), m_location(std::move(location))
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
    std::unique_ptr<db::Statement> Prepare(const std::string& sql, std::string& error) override
    {
        const QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (sqlite3* handle = m_engine == db::Engine::SQLite ? SQLiteHandle(db) : nullptr) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(handle, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
                error = sqlite3_errmsg(handle);
                sqlite3_finalize(statement);
                return nullptr;
            }
            return std::make_unique<SQLiteStatement>(handle, statement);
        }
        return std::make_unique<QtStatement>(db, QString::fromStdString(sql));
    }
    bool Begin(std::string& error) override
    {
        return Execute(m_engine == db::Engine::SQLite ? "BEGIN IMMEDIATE" : "BEGIN", {}, error);
    }
    bool Commit(std::string& error) override { return Execute("COMMIT", {}, error); }
    void Rollback() override
    {
        std::string ignored;
        Execute("ROLLBACK", {}, ignored);
    }

private:
    db::Engine m_engine;
    QString m_name;
    std::string m_location;
};

QString NewConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("kelvra-archive-%1").arg(++counter);
}

}  // namespace

std::unique_ptr<db::Connection> OpenQtDatabase(const db::ConnectionSettings& s, std::string& error)
{
    const QString name = NewConnectionName();
    std::string location;
    bool opened = false;
    {
        QSqlDatabase db;
        if (s.engine == db::Engine::SQLite) {
            location = s.path;
            const QFileInfo file(QString::fromStdString(s.path));
            if (s.path.empty() || !QDir().mkpath(file.absolutePath())) {
                error = ResFormat(txt::kArchiveCannotCreate, {s.path, ResText(txt::kFileCannotWrite)});
                return nullptr;
            }
            db = QSqlDatabase::addDatabase("QSQLITE", name);
            db.setDatabaseName(file.absoluteFilePath());
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(s.connectTimeoutSeconds * 1000));
        } else {
            location = (s.host.empty() ? std::string("localhost") : s.host) + ":" + std::to_string(s.port) + "/" +
                       s.database;
            db = QSqlDatabase::addDatabase("QPSQL", name);
            db.setHostName(QString::fromStdString(s.host));
            db.setPort(s.port);
            db.setDatabaseName(QString::fromStdString(s.database));
            db.setUserName(QString::fromStdString(s.user));
            QString options = QStringLiteral("connect_timeout=%1").arg(s.connectTimeoutSeconds);
            if (!s.sslMode.empty()) options += ";sslmode=" + QString::fromStdString(s.sslMode);
            db.setConnectOptions(options);
        }
        if (!db.isValid()) {
            error = ResFormat(txt::kArchiveUnreachable, {location, ErrorText(db.lastError())});
        } else if (!db.open()) {
            error = ResFormat(txt::kArchiveUnreachable, {location, ErrorText(db.lastError())});
        } else {
            opened = true;
        }
    }
    if (!opened) {
        QSqlDatabase::removeDatabase(name);
        return nullptr;
    }
    auto connection = std::make_unique<QtConnection>(s.engine, name, location);
    if (s.engine == db::Engine::SQLite) {
        // A damaged file fails here already; the archive's check says so and leaves it alone.
        std::string ignored;
        // Larger pages for a new file (an existing one keeps its own): an import's records
        // touch four indexes, and fewer, larger pages split less often.
        connection->Execute("PRAGMA page_size = 16384", {}, ignored);
        connection->Execute("PRAGMA journal_mode = WAL", {}, ignored);
        connection->Execute("PRAGMA synchronous = NORMAL", {}, ignored);
        connection->Execute("PRAGMA foreign_keys = ON", {}, ignored);
    }
    return connection;
}

}  // namespace kelvra
