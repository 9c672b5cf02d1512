// The archive on a real PostgreSQL server: a throwaway cluster in a temporary folder, reached
// only through its Unix socket, with the same cases as SQLite. Skipped, saying why, where no
// server can be started here.
#include <QTest>

#include "platform/QtDatabase.h"
#include "support/ArchiveCases.h"
#include "support/PostgresCluster.h"

namespace kelvra {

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
