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
    std::unique_ptr<db::Statement> Prepare(const std::string& sql, std::string&) override
    {
        return std::make_unique<QtStatement>(QSqlDatabase::database(m_name, false), QString::fromStdString(sql));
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
        connection->Execute("PRAGMA journal_mode = WAL", {}, ignored);
        connection->Execute("PRAGMA synchronous = NORMAL", {}, ignored);
        connection->Execute("PRAGMA foreign_keys = ON", {}, ignored);
    }
    return connection;
}

}  // namespace kelvra
