// Values no measurement holds, refused alike by both engines before anything is added: a record
// with a NUL byte, a record line longer than 3,000 bytes. The same case runs on an SQLite file
// and on a throwaway PostgreSQL cluster (that part skipped, saying why, where none can start).
#include <QTemporaryDir>
#include <QTest>

#include "platform/QtDatabase.h"
#include "support/ArchiveCases.h"
#include "support/PostgresCluster.h"

namespace kelvra {

namespace {

// A record whose sample ID makes its line exactly `bytes` long.
std::string LineOf(size_t bytes)
{
    const std::string head = "2;15.03.2024;09:20:31;", tail = ";910;NO3-N;AR;1:1;7.5;mg/l;OK;;;";
    std::string id;
    for (size_t i = 0; head.size() + id.size() + tail.size() < bytes; ++i) id += static_cast<char>('a' + (i * 7) % 26);
    return head + id + tail;
}

void BadValuesAreRefusedWhole(const test::Connect& connect)
{
    auto a = test::OpenArchive(connect);
    QVERIFY(a);
    const struct {
        std::string line;
        const char* says;
    } bad[] = {
        {std::string("2;15.03.2024;09:20:31;1") + '\0' + "2;910;NO3-N;AR;1:1;7.5;mg/l;OK;;;", "Nullzeichen"},
        {LineOf(3001), "3000 Bytes"},
    };
    for (const auto& b : bad) {
        const archive::AddOutcome out = a->AddDataSet(test::MeterMemory({test::SiteLines()[0], b.line}), test::Who());
        QVERIFY(!out.ok);
        QVERIFY(out.refused);
        QVERIFY2(out.error.find("Datensatz 2") != std::string::npos && out.error.find(b.says) != std::string::npos,
                 out.error.c_str());
    }
    QCOMPARE(test::Count(*a, &archive::Counts::records), int64_t{0});
    QCOMPARE(test::Count(*a, &archive::Counts::imports), int64_t{0});
    QCOMPARE(test::Count(*a, &archive::Counts::meters), int64_t{0});
    // A line of 3,000 bytes is a record like any other, kept as it came.
    const std::string longest = LineOf(3000);
    QCOMPARE(longest.size(), size_t{3000});
    const archive::AddOutcome out = a->AddDataSet(test::MeterMemory({test::SiteLines()[0], longest}), test::Who());
    QVERIFY2(out.ok, out.error.c_str());
    QCOMPARE(out.added, size_t{2});
    std::vector<archive::StoredRecord> records;
    std::string error;
    QVERIFY2(a->Query({}, records, error), error.c_str());
    QCOMPARE(records.size(), size_t{2});
    QVERIFY(records[0].record.line == longest || records[1].record.line == longest);
}

}  // namespace

class ArchiveSQLiteValuesTest : public QObject {
    Q_OBJECT

private slots:
    void onSQLite()
    {
        QTemporaryDir dir;
        db::ConnectionSettings s;
        s.path = dir.filePath("archive.sqlite").toStdString();
        BadValuesAreRefusedWhole([s] {
            std::string error;
            auto c = OpenQtDatabase(s, error);
            if (!c) qWarning("%s", error.c_str());
            return c;
        });
    }

    void onPostgreSQL()
    {
        test::PostgresCluster cluster;
        if (!cluster.Ready()) QSKIP(qPrintable("no PostgreSQL cluster: " + cluster.Why()));
        QVERIFY(cluster.NewDatabase("values"));
        const db::ConnectionSettings s = cluster.Settings("values");
        BadValuesAreRefusedWhole([s] {
            std::string error;
            auto c = OpenQtDatabase(s, error);
            if (!c) qWarning("%s", error.c_str());
            return c;
        });
    }
};

}  // namespace kelvra

QTEST_GUILESS_MAIN(kelvra::ArchiveSQLiteValuesTest)
#include "ArchiveSQLiteValuesTest.moc"
