// The archive on a real PostgreSQL server: a throwaway cluster in a temporary folder, reached
// only through its Unix socket, with the same cases as SQLite. Skipped, saying why, where no
// server can be started here.
#include <QTest>
#include <csignal>

#include "platform/QtDatabase.h"
#include "support/ArchiveCases.h"
#include "support/PostgresCluster.h"

namespace kelvra {

namespace {

// A connection that stops its server's backend (SIGSTOP) just before the records are first
// added, as a server that stops answering in the middle of an import; everything else goes
// through as is.
class StopsBeforeAdding : public db::Connection {
public:
    StopsBeforeAdding(std::unique_ptr<db::Connection> inner, pid_t backend) : m_inner(std::move(inner)), m_backend(backend) {}
    ~StopsBeforeAdding() override { Resume(); }
    void Resume()
    {
        if (m_stopped) ::kill(m_backend, SIGCONT);
        m_stopped = false;
    }
    db::Engine Kind() const override { return m_inner->Kind(); }
    std::string Location() const override { return m_inner->Location(); }
    bool ReadOnly() const override { return m_inner->ReadOnly(); }
    std::unique_ptr<db::Statement> Prepare(const std::string& sql, std::string& error) override
    {
        return m_inner->Prepare(sql, error);
    }
    bool Begin(std::string& error) override { return m_inner->Begin(error); }
    bool Commit(std::string& error) override { return m_inner->Commit(error); }
    void Rollback() override { m_inner->Rollback(); }
    bool AddRows(const std::string& table, const std::vector<std::string>& columns,
                 const std::function<bool(db::Row&)>& next, int64_t& added, std::string& error) override
    {
        if (!m_tried) m_stopped = ::kill(m_backend, SIGSTOP) == 0;
        m_tried = true;
        return m_inner->AddRows(table, columns, next, added, error);
    }
    bool Stopped() const { return m_stopped; }

private:
    std::unique_ptr<db::Connection> m_inner;
    pid_t m_backend;
    bool m_stopped = false, m_tried = false;
};

MeasurementDataSet Records(int count, const std::string& sample = "S")
{
    MeasurementDataSet d{"R-7100", "A-1001", "Lab", {2024, 4, 3, 10, 0, 0}, "\r\n"};
    for (int i = 1; i <= count; ++i)
        d.strMVals += std::to_string(i) + ";01.03.2024;10:00:00;" + sample + ";901;Fe;AR;1:1;0." + std::to_string(100 + i % 900) +
                      ";mg/l;OK;;;\r\n";
    d.strMVals += "!\r\n>";
    return d;
}

const archive::Origin kWho{"Meier", "LABOR-3", "2024-04-03T10:00:00", "meter", "1.20", AuditAction::Import};

}  // namespace

class ArchivePostgresTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::PostgresCluster> m_cluster;
    int m_n = 0;

    test::Connect Fresh()
    {
        const QString name = QString("case%1").arg(++m_n);
        if (!m_cluster->NewDatabase(name)) qWarning("createdb %s failed", qPrintable(name));
        const db::ConnectionSettings s = m_cluster->Settings(name);
        return [s] {
            std::string error;
            auto c = OpenQtDatabase(s, error);
            if (!c) qWarning("%s", error.c_str());
            return c;
        };
    }

private slots:
    void initTestCase()
    {
        m_cluster = std::make_unique<test::PostgresCluster>();
        if (!m_cluster->Ready()) QSKIP(qPrintable("no PostgreSQL cluster: " + m_cluster->Why()));
    }
    void cleanupTestCase() { m_cluster.reset(); }

    void importsKeepEachRecordOnce() { test::ImportsKeepEachRecordOnce(Fresh()); }
    void manyRecordsAreKeptOnceAcrossStatements() { test::ManyRecordsAreKeptOnceAcrossStatements(Fresh()); }
    void queriesFilterAndKeepBoundsAsText() { test::QueriesFilterAndKeepBoundsAsText(Fresh()); }
    void aFailedImportLeavesNothing() { test::AFailedImportLeavesNothing(Fresh()); }
    void protocolsAreKeptOnceAndLotDataCompleteThem() { test::ProtocolsAreKeptOnceAndLotDataCompleteThem(Fresh()); }
    void metersAreTheirModelAndSerialNumber() { test::MetersAreTheirModelAndSerialNumber(Fresh()); }
    void tornRecordsAreRefused() { test::TornRecordsAreRefused(Fresh()); }
    void anArchiveOfSchema3IsMigrated() { test::AnArchiveOfSchema3IsMigrated(Fresh()); }
    void theAuditTrailIsAppendOnly() { test::TheAuditTrailIsAppendOnly(Fresh()); }
    void pagesTextImportsAndDueCalibrations() { test::PagesTextImportsAndDueCalibrations(Fresh()); }
    void aNewerSchemaIsRefused() { test::ANewerSchemaIsRefused(Fresh()); }
    void pagesAreSoughtByKeyInTodaysOrder() { test::PagesAreSoughtByKeyInTodaysOrder(Fresh()); }
    void theStreamedCsvIsTodaysCsv() { test::TheStreamedCsvIsTodaysCsv(Fresh()); }
    void freeTextFindsWhatEveryRecordShows() { test::FreeTextFindsWhatEveryRecordShows(Fresh()); }
    void anArchiveOfSchema4GetsTheTextIndex() { test::AnArchiveOfSchema4GetsTheTextIndex(Fresh()); }

    // A database whose transactions are read-only, as for a role that may only read.
    void aReadOnlyArchiveIsReadable()
    {
        const test::Connect connect = Fresh();
        const QString name = QString("case%1").arg(m_n);
        auto set = [&](const char* value) {
            QVERIFY(m_cluster->Psql("kelvra", "ALTER DATABASE " + name + " SET default_transaction_read_only = " + value));
        };
        test::AReadOnlyArchiveIsReadable(connect, [&] { set("on"); }, [&] { set("off"); });
    }

    // An import's records go to the server as one COPY and one INSERT, not a statement each;
    // values with the characters COPY's text format gives a meaning come back as they were.
    void recordsGoInByCopyWithTheirTextIntact()
    {
        const test::Connect connect = Fresh();
        const QString name = QString("case%1").arg(m_n);
        QVERIFY(m_cluster->Psql("kelvra", "ALTER DATABASE " + name + " SET log_statement = 'all'"));
        std::string error;
        auto a = archive::Archive::Open(connect(), error);
        QVERIFY2(a, error.c_str());
        const std::string awkward = "a\\b\tc\rd \\N \\. \xc3\xa4";
        const MeasurementDataSet data = Records(500, awkward);
        // Each statement the server runs is a line "LOG:  statement: ..." or "LOG:  execute ...".
        const int logged = int(m_cluster->Log().count("LOG:  "));
        archive::AddOutcome out = a->AddDataSet(data, kWho);
        QVERIFY2(out.ok, out.error.c_str());
        QCOMPARE(out.added, size_t(500));
        const int statements = int(m_cluster->Log().count("LOG:  ")) - logged;
        QVERIFY2(statements < 50, qPrintable(QString("%1 statements for 500 records").arg(statements)));
        QString stored;
        QVERIFY(m_cluster->Psql(name, "SELECT count(*) FROM records WHERE sample_id = '" +
                                          QString::fromStdString(awkward).replace("'", "''") + "'",
                                &stored));
        QCOMPARE(stored, QString("500"));
        out = a->AddDataSet(data, kWho);
        QVERIFY2(out.ok, out.error.c_str());
        QCOMPARE(out.added, size_t(0));
        QCOMPARE(out.Known(), size_t(500));
    }

    // Every other statement's values go bound, each run one round trip: the server's log shows
    // no PREPARE or DEALLOCATE, and a meter's serial number and a user's name with a quote and a
    // backslash appear in no statement's text (only in the parameters' detail lines), and come
    // back as they were.
    void valuesGoBoundNeverInTheStatementsText()
    {
        const test::Connect connect = Fresh();
        const QString name = QString("case%1").arg(m_n);
        QVERIFY(m_cluster->Psql("kelvra", "ALTER DATABASE " + name + " SET log_statement = 'all'"));
        std::string error;
        auto a = archive::Archive::Open(connect(), error);
        QVERIFY2(a, error.c_str());
        MeasurementDataSet data = Records(3);
        data.strSerNo = "SN'Zeta\\9";
        archive::Origin who = kWho;
        who.user = "O'Brien\\Meier";
        const qsizetype mark = m_cluster->Log().size();
        const archive::AddOutcome out = a->AddDataSet(data, who);
        QVERIFY2(out.ok, out.error.c_str());
        QCOMPARE(out.added, size_t(3));
        const QStringList lines = m_cluster->Log().mid(mark).split('\n');
        int statements = 0;
        for (const QString& line : lines) {
            if (line.contains("DETAIL:  parameters:")) continue;
            if (line.contains("LOG:  ")) ++statements;
            QVERIFY2(!line.contains("PREPARE") && !line.contains("DEALLOCATE"), qPrintable(line));
            QVERIFY2(!line.contains("Brien") && !line.contains("Zeta"), qPrintable(line));
        }
        QVERIFY(statements > 0);
        std::vector<archive::StoredMeter> meters;
        QVERIFY2(a->Meters(meters, error), error.c_str());
        QCOMPARE(meters.size(), size_t(1));
        QCOMPARE(meters[0].serial, data.strSerNo);
        std::vector<archive::AuditEntry> entries;
        QVERIFY2(a->AuditTrail({who.user, "", "", ""}, entries, error), error.c_str());
        QCOMPARE(entries.size(), size_t(1));
        QCOMPARE(entries[0].user, who.user);
        QVERIFY2(entries[0].object.find(data.strSerNo) != std::string::npos, entries[0].object.c_str());
    }

    // Placeholders are numbered outside quoted texts, names and comments only; values come out
    // typed as the archive's code expects them.
    void placeholdersAndColumnTypes()
    {
        const QString name = QString("case%1").arg(++m_n);
        QVERIFY(m_cluster->NewDatabase(name));
        std::string error;
        auto c = OpenQtDatabase(m_cluster->Settings(name), error);
        QVERIFY2(c, error.c_str());
        std::vector<db::Row> rows;
        QVERIFY2(c->Query("SELECT '?' || ?, E'\\'?' || \"q?\".x, ? + 1, ?::real * 2, ?::numeric, ?::text IS NULL, "
                          "?::text, ?::smallint -- ?\n /* ? */ FROM (SELECT 'a' AS x) AS \"q?\"",
                          {std::string("x'\\"), int64_t{41}, 1.25, std::string("0.5"), db::Value(), db::Value(),
                           int64_t{-7}},
                          rows, error),
                 error.c_str());
        QCOMPARE(rows.size(), size_t(1));
        const db::Row expected{std::string("?x'\\"), std::string("'?a"), int64_t{42}, 2.5, 0.5, std::string("true"),
                               db::Value(), int64_t{-7}};
        QVERIFY(rows[0] == expected);
    }

    // The open transaction may take long (a migration over a large archive): a statement longer
    // than the statement and silence time-outs goes through inside it; before and after, such a
    // statement fails with the reason in German.
    void aTransactionThatMayTakeLongIsNotCut()
    {
        const QString name = QString("case%1").arg(++m_n);
        QVERIFY(m_cluster->NewDatabase(name));
        db::ConnectionSettings s = m_cluster->Settings(name);
        s.statementTimeoutSeconds = 1;
        s.silenceTimeoutSeconds = 2;
        std::string error;
        auto c = OpenQtDatabase(s, error);
        QVERIFY2(c, error.c_str());
        const std::string tooLong = "SELECT pg_sleep(3)";
        auto cut = [&] {
            std::string why;
            QVERIFY(c->Begin(why));
            QVERIFY(!c->Execute(tooLong, {}, why));
            QVERIFY2(why.find("abgebrochen, weil sie zu lange dauerte") != std::string::npos, why.c_str());
            c->Rollback();
        };
        cut();
        if (QTest::currentTestFailed()) return;
        QVERIFY2(c->Begin(error), error.c_str());
        QVERIFY2(c->MayTakeLong(error), error.c_str());
        QVERIFY2(c->Execute(tooLong, {}, error), error.c_str());
        QVERIFY2(c->Commit(error), error.c_str());
        cut();
    }

    // A server whose backend stops answering in the middle of an import: the import fails with
    // the reason in German once the silence time-out has passed (the test's own time-out
    // catches a wait without end), nothing of it is kept, and the next import connects anew.
    void aServerThatStopsAnsweringFailsTheImport()
    {
        const QString name = QString("case%1").arg(++m_n);
        QVERIFY(m_cluster->NewDatabase(name));
        db::ConnectionSettings s = m_cluster->Settings(name);
        s.silenceTimeoutSeconds = 2;
        std::string error;
        auto inner = OpenQtDatabase(s, error);
        QVERIFY2(inner, error.c_str());
        std::vector<db::Row> rows;
        QVERIFY2(inner->Query("SELECT pg_backend_pid()", {}, rows, error), error.c_str());
        auto stopping = std::make_unique<StopsBeforeAdding>(std::move(inner), pid_t(db::IntOf(rows.at(0).at(0))));
        StopsBeforeAdding* stopper = stopping.get();
        auto a = archive::Archive::Open(std::move(stopping), error);
        QVERIFY2(a, error.c_str());
        const archive::AddOutcome out = a->AddDataSet(Records(2000), kWho);
        QVERIFY(stopper->Stopped());
        stopper->Resume();
        QVERIFY(!out.ok);
        QVERIFY2(out.error.find("hat 2 Sekunden lang nicht geantwortet") != std::string::npos, out.error.c_str());
        QVERIFY2(out.error.find(s.host) != std::string::npos, out.error.c_str());
        QString kept;
        QVERIFY(m_cluster->Psql(name, "SELECT (SELECT count(*) FROM records) + (SELECT count(*) FROM imports) + "
                                      "(SELECT count(*) FROM meters)",
                                &kept));
        QCOMPARE(kept, QString("0"));
        // The server answers again: the next import makes a new connection and is kept.
        const archive::AddOutcome again = a->AddDataSet(Records(10), kWho);
        QVERIFY2(again.ok, again.error.c_str());
        QCOMPARE(again.added, size_t(10));
    }

    // A server that is not there costs at most the connect time-out and names the place.
    void anUnreachableServerIsNamed()
    {
        db::ConnectionSettings s = m_cluster->Settings("kelvra");
        s.host = (m_cluster->SocketFolder() + "/nowhere").toStdString();
        std::string error;
        QVERIFY(!OpenQtDatabase(s, error));
        QVERIFY2(error.find("nowhere") != std::string::npos, error.c_str());
    }
};

}  // namespace kelvra

QTEST_GUILESS_MAIN(kelvra::ArchivePostgresTest)
#include "ArchivePostgresTest.moc"
