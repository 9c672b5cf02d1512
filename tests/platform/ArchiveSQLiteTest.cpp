// The archive on SQLite through Qt SQL: the engines' shared cases, and what only a file has:
// a damaged file is reported and never overwritten, a second writer waits instead of failing.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <future>

#include "platform/QtDatabase.h"
#include "support/ArchiveCases.h"

namespace kelvra {

class ArchiveSQLiteTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_n = 0;
    QString m_path;

    test::Connect Fresh()
    {
        m_path = m_dir.filePath(QString("sub/archive%1.sqlite").arg(++m_n));
        const db::ConnectionSettings s{db::Engine::SQLite, m_path.toStdString()};
        return [s] {
            std::string error;
            auto c = OpenQtDatabase(s, error);
            if (!c) qWarning("%s", error.c_str());
            return c;
        };
    }

private slots:
    void importsKeepEachRecordOnce() { test::ImportsKeepEachRecordOnce(Fresh()); }
    void manyRecordsAreKeptOnceAcrossStatements() { test::ManyRecordsAreKeptOnceAcrossStatements(Fresh()); }
    void queriesFilterAndKeepBoundsAsText() { test::QueriesFilterAndKeepBoundsAsText(Fresh()); }
    void aFailedImportLeavesNothing() { test::AFailedImportLeavesNothing(Fresh()); }
    void protocolsAreKeptOnce() { test::ProtocolsAreKeptOnce(Fresh()); }
    void theAuditTrailIsAppendOnly() { test::TheAuditTrailIsAppendOnly(Fresh()); }
    void pagesTextImportsAndDueCalibrations() { test::PagesTextImportsAndDueCalibrations(Fresh()); }
    void aNewerSchemaIsRefused() { test::ANewerSchemaIsRefused(Fresh()); }

    void aDamagedFileIsReportedAndLeftAlone()
    {
        const test::Connect connect = Fresh();
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        QFile f(m_path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray garbage = QByteArray("not an archive at all ").repeated(400);
        f.write(garbage);
        f.close();
        std::string error;
        QVERIFY(!archive::Archive::Open(connect(), error));
        QVERIFY2(error.find("beschädigt") != std::string::npos, error.c_str());
        QFile back(m_path);
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), garbage);
    }

    void aFolderThatCannotBeMadeIsNamed()
    {
        const db::ConnectionSettings s{db::Engine::SQLite, "/proc/kelvra/archive.sqlite"};
        std::string error;
        QVERIFY(!OpenQtDatabase(s, error));
        QVERIFY2(error.find("/proc/kelvra/archive.sqlite") != std::string::npos, error.c_str());
    }

    // Two writers of one file at once: each waits for the other, the records are there once.
    void twoWritersOfOneFileStoreEachRecordOnce()
    {
        const test::Connect connect = Fresh();
        std::vector<std::string> lines;
        for (int i = 1; i <= 2000; ++i)
            lines.push_back(std::to_string(i) + ";15.03.2024;09:12:44;12;901;Fe;AR;1:1;0.52;mg/l;OK;;;");
        const MeasurementDataSet data = test::MeterMemory(lines);
        { QVERIFY(test::OpenArchive(connect)); }
        auto add = [&] {
            auto a = test::OpenArchive(connect);
            return a ? a->AddDataSet(data, test::Who()) : archive::AddOutcome{};
        };
        auto one = std::async(std::launch::async, add), two = std::async(std::launch::async, add);
        const archive::AddOutcome a = one.get(), b = two.get();
        QVERIFY2(a.ok && b.ok, (a.error + " / " + b.error).c_str());
        QCOMPARE(a.added + b.added, size_t{2000});
        auto check = test::OpenArchive(connect);
        QCOMPARE(test::Count(*check, &archive::Counts::records), int64_t{2000});
        QCOMPARE(test::Count(*check, &archive::Counts::imports), int64_t{2});
    }
};

}  // namespace kelvra

QTEST_GUILESS_MAIN(kelvra::ArchiveSQLiteTest)
#include "ArchiveSQLiteTest.moc"
