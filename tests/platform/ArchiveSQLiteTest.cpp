// The archive on SQLite through Qt SQL: the engines' shared cases, and what only a file has:
// a damaged file is reported and never overwritten, a second writer waits instead of failing.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <future>

#include "platform/QtDatabase.h"
#include "support/ArchiveCases.h"
#include "support/OrdinaryUser.h"

namespace kelvra {

namespace {

// The result of setPermissions is not checked, so a mode that cannot be set shows up only as a
// later failing check.
void SetMode(const QString& path, QFile::Permissions permissions) { QFile::setPermissions(path, permissions); }

// In octal these sets are 0444 and, for folders with search rights for all, 0555; with the owner's
// write right added they are 0644 and 0755.
const QFile::Permissions kReadable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
const QFile::Permissions kFolderReadable = kReadable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
const QFile::Permissions kWritable = kReadable | QFile::WriteOwner;
const QFile::Permissions kFolderWritable = kFolderReadable | QFile::WriteOwner;

}  // namespace

// Runs the shared archive cases on SQLite files, then the cases only a file on disk shows: file
// modes, a held lock, a migrated schema-3 file, a damaged file and two writers at once.
class ArchiveSQLiteTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the files Fresh names, so each case gets its own file and never one an earlier case
    // left.
    int m_n = 0;
    // The file the last Fresh call named, kept so a case can copy, overwrite or change the mode of
    // the very file its connection opens.
    QString m_path;

    // Names a new file below sub/, a folder that need not exist yet, and returns a factory that
    // opens a new connection on each call. The settings are captured by value, so the factory
    // still points at its own file after the next Fresh. A failed open warns with the error and
    // returns a connection that tests false.
    test::Connect Fresh()
    {
        m_path = m_dir.filePath(QString("sub/archive%1.sqlite").arg(++m_n));
        db::ConnectionSettings s;
        s.path = m_path.toStdString();
        return [s] {
            std::string error;
            auto c = OpenQtDatabase(s, error);
            if (!c) qWarning("%s", error.c_str());
            return c;
        };
    }

private slots:
    // Each shared case gets a file of its own through Fresh.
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

    // A write-protected folder, then a write-protected file in a writable folder.
    void aReadOnlyArchiveIsReadable_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("folder") << true;
        QTest::newRow("file") << false;
    }
    void aReadOnlyArchiveIsReadable()
    {
        QFETCH(bool, folder);
        const test::Connect connect = Fresh();
        const QString path = m_path, dir = QFileInfo(m_path).absolutePath();
        // The ordinary account must reach the folder of the test's own temporary folder.
        SetMode(m_dir.path(), kFolderReadable | QFile::WriteOwner);
        std::unique_ptr<test::AsOrdinaryUser> user;
        auto makeReadOnly = [&] {
            // In each row only the protection under test stands: in the folder row the file itself
            // is writable to everyone, and in the file row the folder is.
            SetMode(path, folder ? kWritable | QFile::WriteGroup | QFile::WriteOther : kReadable);
            SetMode(dir, folder ? kFolderReadable : kFolderWritable | QFile::WriteGroup | QFile::WriteOther);
            user = std::make_unique<test::AsOrdinaryUser>();
            QVERIFY2(user->Ok(), "no ordinary account to take the rights of");
        };
        // The rights are given back first, since only the test's own account, the owner, can
        // change the modes.
        auto restore = [&] {
            user.reset();
            SetMode(dir, kFolderWritable);
            SetMode(path, kWritable);
        };
        test::AReadOnlyArchiveIsReadable(connect, makeReadOnly, restore);
        // If the shared case returned without restoring, the ordinary account is still held; it is
        // dropped and the modes are put back here.
        if (user) restore();
    }

    // Another program holding the write lock longer than the wait: the failure is said in
    // German with the archive's place, not in the engine's words.
    void aLockedArchiveIsSaidInGerman()
    {
        db::ConnectionSettings s;
        s.path = m_dir.filePath("locked.sqlite").toStdString();
        s.busyWaitSeconds = 1;
        std::string error;
        // The archive is opened, and its file made, before the second connection begins, so only
        // the add has to wait.
        auto a = archive::Archive::Open(OpenQtDatabase(s, error), error);
        QVERIFY2(a, error.c_str());
        auto holder = OpenQtDatabase(s, error);
        QVERIFY(holder && holder->Begin(error));
        const archive::AddOutcome out = a->AddDataSet(test::MeterMemory(test::SiteLines()), test::Who());
        // Rolled back before the checks, because a failing QVERIFY returns at once and would leave
        // the transaction open.
        holder->Rollback();
        QVERIFY(!out.ok);
        QVERIFY2(out.error.find("gesperrt") != std::string::npos, out.error.c_str());
        QVERIFY2(out.error.find(s.path) != std::string::npos, out.error.c_str());
        QVERIFY2(out.error.find("database is locked") == std::string::npos, out.error.c_str());
    }

    // A file the previous program version (schema 3) wrote: meters with and without a serial
    // number, imports from the meter and from files, protocols and the audit trail.
    void theFileOfSchema3IsMigrated()
    {
        const test::Connect connect = Fresh();
        // Fresh only names the file, and QFile::copy does not create folders.
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        QVERIFY(QFile::copy(KELVRA_TEST_DATA "/archive/schema3.sqlite", m_path));
        // QFile::copy keeps the source's permissions, which may be read-only, and the migration
        // must write.
        SetMode(m_path, kWritable);
        archive::Counts before;
        std::string error;
        {
            auto c = connect();
            QCOMPARE(archive::StoredSchemaVersion(*c, error), 3);
            std::vector<db::Row> rows;
            QVERIFY(c->Query("SELECT (SELECT count(*) FROM meters), (SELECT count(*) FROM imports), "
                             "(SELECT count(*) FROM records), (SELECT count(*) FROM protocols), (SELECT count(*) FROM audit)",
                             {}, rows, error));
            // Filled in SELECT order, which has to match the order of the Counts members.
            before = {db::IntOf(rows[0][0]), db::IntOf(rows[0][1]), db::IntOf(rows[0][2]), db::IntOf(rows[0][3]),
                      db::IntOf(rows[0][4])};
            // Without records, protocols or audit entries, the comparisons below would show
            // nothing migrated.
            QVERIFY(before.records > 0 && before.protocols > 0 && before.auditEntries > 0);
        }
        auto a = test::OpenArchive(connect);
        QVERIFY(a);
        QCOMPARE(a->SchemaVersion(), archive::SchemaVersionKnown());
        archive::Counts after;
        QVERIFY(a->Count(after, error));
        QCOMPARE(after.meters, before.meters);
        QCOMPARE(after.imports, before.imports);
        QCOMPARE(after.records, before.records);
        QCOMPARE(after.protocols, before.protocols);
        QCOMPARE(after.auditEntries, before.auditEntries);
        std::vector<std::string> findings;
        QVERIFY(a->Check(findings, error));
        QVERIFY2(findings.empty(), findings.empty() ? "" : findings.front().c_str());
        std::vector<archive::StoredMeter> meters;
        QVERIFY(a->Meters(meters, error));
        bool withoutSerial = false;
        // At least one migrated meter must keep an empty serial number.
        for (const auto& m : meters) withoutSerial = withoutSerial || m.serial.empty();
        QVERIFY(withoutSerial);
        // Meters are their model and serial number from now on.
        QCOMPARE(a->AddDataSet(test::MeterMemory({test::SiteLines()[0]}, "A-1001", "Quantilux"), test::Who()).added, size_t{1});
        QCOMPARE(test::Count(*a, &archive::Counts::meters), before.meters + 1);
        // The two protocols the old identity made of one calibration stay; LOT data that come
        // now complete the later one.
        const archive::AddOutcome added = a->AddProtocol(test::TurbidityProtocol("SET-78"), test::Who("/tmp/T-300.csv"));
        QVERIFY2(added.ok, added.error.c_str());
        QCOMPARE(added.added, size_t{0});
        QCOMPARE(added.lotsAdded, size_t{1});
        QCOMPARE(test::Count(*a, &archive::Counts::protocols), before.protocols);
    }

    void aDamagedFileIsReportedAndLeftAlone()
    {
        const test::Connect connect = Fresh();
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        QFile f(m_path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The 22-byte text repeated 400 times gives 8,800 bytes that are no database; Open must
        // refuse them and leave every byte as it was written.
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

    // A new archive in a folder that may not be written: said so, in German, with the file.
    void aNewArchiveInAWriteProtectedFolderIsNamed()
    {
        const QString folder = m_dir.filePath("closed");
        QVERIFY(QDir().mkpath(folder));
        // m_dir stays searchable, so the ordinary account reaches the closed folder, which is
        // readable and searchable but writable by no one.
        SetMode(m_dir.path(), kFolderReadable | QFile::WriteOwner);
        SetMode(folder, kFolderReadable);
        db::ConnectionSettings s;
        s.path = (folder + "/archive.sqlite").toStdString();
        std::string error;
        {
            // The scope drops the ordinary account before the folder's mode is restored.
            test::AsOrdinaryUser user;
            QVERIFY2(user.Ok(), "no ordinary account to take the rights of");
            QVERIFY(!OpenQtDatabase(s, error));
        }
        SetMode(folder, kFolderWritable);
        // Checked after the restore, so a failing check does not leave an unwritable folder
        // behind.
        QVERIFY2(error.find("kann nicht angelegt werden") != std::string::npos && error.find(s.path) != std::string::npos,
                 error.c_str());
    }

    void aFolderThatCannotBeMadeIsNamed()
    {
        db::ConnectionSettings s;
        // Linux lets no folder be made below /proc, so the open fails, and the message has to name
        // the whole path.
        s.path = "/proc/kelvra/archive.sqlite";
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
        // Each thread opens its own archive and connection; the data set is shared with both
        // threads through the reference capture.
        auto add = [&] {
            auto a = test::OpenArchive(connect);
            return a ? a->AddDataSet(data, test::Who()) : archive::AddOutcome{};
        };
        auto one = std::async(std::launch::async, add), two = std::async(std::launch::async, add);
        const archive::AddOutcome a = one.get(), b = two.get();
        QVERIFY2(a.ok && b.ok, (a.error + " / " + b.error).c_str());
        // Each of the 2000 records is added by exactly one of the two adds, in whatever split.
        QCOMPARE(a.added + b.added, size_t{2000});
        auto check = test::OpenArchive(connect);
        QCOMPARE(test::Count(*check, &archive::Counts::records), int64_t{2000});
        // Two imports, one per add.
        QCOMPARE(test::Count(*check, &archive::Counts::imports), int64_t{2});
    }
};

}  // namespace kelvra

QTEST_GUILESS_MAIN(kelvra::ArchiveSQLiteTest)
#include "ArchiveSQLiteTest.moc"
