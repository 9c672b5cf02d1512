#pragma once
// A throwaway PostgreSQL cluster for a test: initdb and pg_ctl in a temporary folder, run as an
// unprivileged user (the server refuses root), listening only on a Unix socket in that folder.
// Where there are no server binaries, or no unprivileged user to run them as, `Why()` says so.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <unistd.h>
#include <pwd.h>

#include "core/Database.h"

namespace kelvra::test {

class PostgresCluster {
public:
    PostgresCluster()
    {
        const QStringList versions = QDir("/usr/lib/postgresql").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        if (versions.isEmpty()) {
            m_why = "no PostgreSQL server binaries (scripts/deps.sh installs them)";
            return;
        }
        m_bin = "/usr/lib/postgresql/" + versions.last() + "/bin/";
        if (!QFile::exists(m_bin + "initdb")) {
            m_why = "no initdb in " + m_bin;
            return;
        }
        if (::geteuid() == 0) {
            const passwd* pw = ::getpwnam("postgres");
            if (!pw) {
                m_why = "running as root without a postgres account to run the server as";
                return;
            }
            m_runAs = "postgres";
            // The cluster's folder must belong to the server's account.
            if (::chown(m_dir.path().toLocal8Bit().constData(), pw->pw_uid, pw->pw_gid) != 0) {
                m_why = "cannot hand the cluster folder to the postgres account";
                return;
            }
        }
        const QString data = m_dir.filePath("data");
        if (!Run("initdb", {"-D", data, "-A", "trust", "-U", "kelvra", "-E", "UTF8", "--no-locale"})) return;
        if (!Run("pg_ctl", {"-D", data, "-w", "-l", m_dir.filePath("server.log"), "-o",
                            "-k " + m_dir.path() + " -c listen_addresses='' -c fsync=off", "start"})) return;
        m_started = true;
        if (!Run("createdb", {"-h", m_dir.path(), "-U", "kelvra", "kelvra"})) return;
        m_ready = true;
    }
    ~PostgresCluster()
    {
        if (m_started) Run("pg_ctl", {"-D", m_dir.filePath("data"), "-w", "-m", "immediate", "stop"});
    }
    bool Ready() const { return m_ready; }
    QString Why() const { return m_why; }
    QString SocketFolder() const { return m_dir.path(); }
    // What the server wrote to its log so far.
    QString Log() const
    {
        QFile log(m_dir.filePath("server.log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    // A fresh database of its own for each caller.
    bool NewDatabase(const QString& name)
    {
        return Run("createdb", {"-h", m_dir.path(), "-U", "kelvra", name});
    }
    db::ConnectionSettings Settings(const QString& database) const
    {
        db::ConnectionSettings s;
        s.engine = db::Engine::PostgreSQL;
        s.host = m_dir.path().toStdString();
        s.database = database.toStdString();
        s.user = "kelvra";
        return s;
    }
    bool Psql(const QString& database, const QString& sql, QString* out = nullptr)
    {
        return Run("psql", {"-h", m_dir.path(), "-U", "kelvra", "-d", database, "-v", "ON_ERROR_STOP=1", "-Atc", sql}, out);
    }
    // A psql script (SQL and psql's own commands such as \copy), in one session.
    bool PsqlFile(const QString& database, const QString& script)
    {
        return Run("psql", {"-h", m_dir.path(), "-U", "kelvra", "-d", database, "-v", "ON_ERROR_STOP=1", "-q", "-f", script});
    }

private:
    bool Run(const QString& tool, QStringList args, QString* out = nullptr)
    {
        QProcess p;
        QString program = m_bin + tool;
        if (!m_runAs.isEmpty() && (tool == "initdb" || tool == "pg_ctl")) {
            args.prepend(program);
            args = QStringList{"-u", m_runAs, "--"} + args;
            program = "runuser";
        }
        p.start(program, args);
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            m_why = tool + " failed: " + QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
            return false;
        }
        if (out) *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        return true;
    }

    QTemporaryDir m_dir;
    QString m_bin, m_runAs, m_why;
    bool m_started = false, m_ready = false;
};

}  // namespace kelvra::test
