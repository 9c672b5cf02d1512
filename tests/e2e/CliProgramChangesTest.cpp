// kelvra-cli programs against a virtual meter whose answers to a change come late, half or not
// at all: the outcome is told from what the meter then holds, checked in the meter's own log.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include "e2e/CliMeterBench.h"

using kelvra::test::MeterSim;

class CliProgramChangesTest : public QObject, private kelvra::test::CliMeterBench {
    Q_OBJECT

    // A program file as a lab writes it.
    static QByteArray Program(const QByteArray& no)
    {
        return "NO;MODEL;CUV;LAMBDA;MRB;MRE;E0;SLOPE;RES;FORM;UNIT;USER;BLANKREQ;CALPSB;CALREQ\r\n" + no +
               ";ABC12;16;436;0.0;2.0;0.0;1.0;0.01;Fe;mg/l;lab;0;1;1\r\nPAIRS_OF_VARIATES\r\n"
               "0;0.002\r\n0.5;0.101\r\n;\r\n;\r\n;\r\n;\r\n;\r\n;\r\n;\r\n;";
    }

private slots:
    // The store's OK comes after the repetition has given up: the repetition's own answer, a
    // refusal as a duplicate, follows later still. The meter holds the program as sent.
    void aLateStoreIsASuccessThatMatchesTheMeter()
    {
        KELVRA_REQUIRE_METERSIM();
        const QString file = m_cli.Path("neu.csv");
        Write(file, Program("905"));
        QVERIFY(Start({"--profile", "photometer-ph", "--fault", "U.500=delay:9000"}));
        const Run r = Cli({"programs", "put", file});
        QVERIFY2(r.code == 0, r.err.constData());
        QVERIFY(r.err.contains("Programm erfolgreich gespeichert!"));
        QCOMPARE(Received().filter(QRegularExpression("^U\\.500#14,905,")).size(), 2);
        const QString held = m_cli.Path("PROG 905.csv");
        QVERIFY(Cli({"programs", "get", "905", "--out", held}).code == 0);
        QCOMPARE(ReadAll(held).split('\n').value(1), QByteArray("905;ABC12;16;436;0.0;2.0;0.0;1.0;0.01;Fe;mg/l;---;0;1;1\r"));
    }

    // What was done to the meter's programs and to program files is in the audit trail, once
    // done; a refused change is not.
    void changesAreAudited()
    {
        KELVRA_REQUIRE_METERSIM();
        const QString file = m_cli.Path("neu.csv");
        Write(file, Program("905"));
        QVERIFY(Start({"--profile", "photometer-ph"}));
        QVERIFY(Cli({"programs", "put", file}).code == 0);
        QVERIFY(Cli({"programs", "put", file}).code == 0);
        QVERIFY(Cli({"programs", "get", "905", "--out", m_cli.Path("zurueck.csv")}).code == 0);
        QVERIFY(Cli({"programs", "delete", "905"}).code == 0);
        QVERIFY(Cli({"programs", "delete", "905"}).code != 0);
        const QStringList audited = Audited();
        QVERIFY2(audited.size() == 4, qPrintable(audited.join(" | ")));
        QCOMPARE(audited[0], QString("program-stored 905"));
        QCOMPARE(audited[1], QString("program-changed 905"));
        QCOMPARE(audited[2], "program-file-written " + m_cli.Path("zurueck.csv"));
        QCOMPARE(audited[3], QString("program-deleted 905"));
    }

    void aDeleteAnsweredHalfIsASuccessWhenTheProgramIsGone()
    {
        KELVRA_REQUIRE_METERSIM();
        QVERIFY(Start({"--profile", "photometer-ph", "--fault", "U.521=partial:3"}));
        const Run r = Cli({"programs", "delete", "902"});
        QVERIFY2(r.code == 0, r.err.constData());
        QCOMPARE(Received().filter("U.521#1,902").size(), 2);
        QCOMPARE(ListedNumbers(), QStringList({"901", "910"}));
    }

    // Delete-all whose answers come half: decided from the meter's list, as put and delete are.
    // Whose answers never come, and the programs are still there: a failure that says why.
    void deleteAllIsDecidedFromTheMetersList()
    {
        KELVRA_REQUIRE_METERSIM();
        QVERIFY(Start({"--profile", "photometer-ph", "--fault", "U.520=partial:3"}));
        Run r = Cli({"programs", "delete", "--all"});
        QVERIFY2(r.code == 0, r.err.constData());
        QCOMPARE(Received().filter("U.520").size(), 2);
        QCOMPARE(ListedNumbers(), QStringList());

        QVERIFY(Start({"--profile", "photometer-ph", "--fault", "U.520=silent"}));
        r = Cli({"programs", "delete", "--all"});
        QCOMPARE(r.code, 5);
        QVERIFY2(r.err.contains("Löschen aller Programme fehlgeschlagen!"), r.err.constData());
        QVERIFY2(r.err.contains("Das Messgerät hat nicht innerhalb von 4 s geantwortet."), r.err.constData());
        QCOMPARE(ListedNumbers(), QStringList({"901", "902", "910"}));
    }

    void restoreCountsWhatTheMeterHolds()
    {
        KELVRA_REQUIRE_METERSIM();
        const QString folder = m_cli.Path("zurueck");
        QVERIFY(QDir().mkpath(folder));
        Write(folder + "/PROG 905.csv", Program("905"));
        // Half answers to the store and its repetition: counted from the meter.
        QVERIFY(Start({"--profile", "photometer-ph", "--fault", "U.500=partial:2"}));
        Run r = Cli({"programs", "restore", folder});
        QVERIFY2(r.code == 0, r.err.constData());
        QVERIFY2(r.err.contains("1 Programme aus " + folder.toUtf8() + " in das Messgerät übertragen"), r.err.constData());
        QCOMPARE(ListedNumbers(), QStringList({"901", "902", "905", "910"}));

        // The meter gone mid-answer: it cannot be read, so the outcome is not known.
        QVERIFY(Start({"--profile", "photometer-ph", "--fault", "U.500=hangup"}));
        r = Cli({"programs", "restore", folder});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("0 Programme aus"), r.err.constData());
        QVERIFY2(r.err.contains("1 Programme: Ob das Messgerät sie gespeichert hat, ist nicht bekannt"), r.err.constData());
        QVERIFY2(!r.err.contains("nicht gespeichert."), r.err.constData());
    }

    // The cable pulled in the middle of a restore: stored, unknown and not stored add up to the
    // files, and each program is counted where the meter's reading puts it.
    void aRestoreCutOffCountsEveryFileOnce()
    {
        KELVRA_REQUIRE_METERSIM();
        const QString folder = m_cli.Path("drei");
        QVERIFY(QDir().mkpath(folder));
        for (const QByteArray no : {"905", "906", "907"}) Write(folder + "/PROG " + no + ".csv", Program(no));
        QVERIFY(Start({"--profile", "photometer-ph", "--fault", "U.500=after:1", "--fault", "U.500=hangup"}));
        Run r = Cli({"programs", "restore", folder});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("1 Programme aus " + folder.toUtf8() + " in das Messgerät übertragen"), r.err.constData());
        QVERIFY2(r.err.contains("1 Programme: Ob das Messgerät sie gespeichert hat, ist nicht bekannt"), r.err.constData());
        QVERIFY2(r.err.contains("1 Programme wurden nicht gespeichert."), r.err.constData());

        // The store of 905 answered half and the meter unreadable after it; the line is back for
        // 906, and the meter's reading then shows 905 stored: both count as stored.
        QFile::remove(folder + "/PROG 907.csv");
        QVERIFY(Start({"--profile", "photometer-ph", "--fault", "U.500=partial:2", "--fault", "U.512=after:1",
                       "--fault", "U.512=silent:4"}));
        r = Cli({"programs", "restore", folder});
        QVERIFY2(r.code == 0, r.err.constData());
        QVERIFY2(r.err.contains("2 Programme aus " + folder.toUtf8() + " in das Messgerät übertragen"), r.err.constData());
        QVERIFY2(!r.err.contains("Programme: Ob das Messgerät"), r.err.constData());
        QCOMPARE(ListedNumbers(), QStringList({"901", "902", "905", "906", "910"}));
    }
};

QTEST_GUILESS_MAIN(CliProgramChangesTest)
#include "CliProgramChangesTest.moc"
