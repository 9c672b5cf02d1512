// Every --json output of kelvra-cli against the shapes docs/cli.md gives for it: each command run
// against the virtual meter or on files, failures included, and every shape of the page met.
#include <QDir>
#include <QSet>
#include <QTest>

#include "e2e/CliJsonShapes.h"
#include "e2e/CliMeterBench.h"

using kelvra::test::MeterSim;

// The bench's Start, Cli, Write and m_cli are used to start simulators, run the program and write
// input files.
class CliJsonTest : public QObject, private kelvra::test::CliMeterBench {
    Q_OBJECT

    kelvra::test::CliJsonShapes m_shapes;
    // Holds the shapes that at least one command has passed. The end of
    // everyCommandsJsonFitsThePage requires every shape of the page to be in it.
    QSet<QString> m_met;

    // Runs a command with --json and checks its output against the shape; `code` is its exit code.
    void Expect(const QString& shape, QStringList args, bool onPort = false, int code = 0)
    {
        // --json is appended after all other arguments. onPort is true in the calls below for the
        // commands that talk to the meter.
        args << "--json";
        const Run r = Cli(args, onPort);
        QVERIFY2(r.code == code, qPrintable(args.join(' ') + ": exit " + QString::number(r.code) + "\n" + r.err));
        const QStringList problems = m_shapes.Check(r.out, shape);
        QVERIFY2(problems.isEmpty(), qPrintable(args.join(' ') + " against " + shape + ":\n" + problems.join('\n') +
                                                "\n" + QString::fromUtf8(r.out)));
        // QVERIFY2 returns from the function on failure, so a shape is recorded only once both the
        // exit code and the shape check have passed.
        m_met.insert(shape);
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_shapes.Load(KELVRA_TESTS_DIR "/../docs/cli.md", error), qPrintable(error));
        // More than 15 shapes guards against the block pattern silently matching nothing or only a
        // few blocks of the page.
        QVERIFY(m_shapes.Names().size() > 15);
    }

    // The page's own examples fit its shapes, so a reader can go by either.
    void theExamplesFitTheirShapes()
    {
        for (const QString& name : m_shapes.Names()) {
            // Every shape needs an example, and each example is checked with the same code as real
            // output.
            QVERIFY2(m_shapes.HasExample(name), qPrintable("no example for " + name));
            const QStringList problems = m_shapes.Check(m_shapes.Example(name), name);
            QVERIFY2(problems.isEmpty(), qPrintable(name + ":\n" + problems.join('\n')));
        }
    }

    void everyCommandsJsonFitsThePage()
    {
        KELVRA_REQUIRE_METERSIM();
        // The pH profile serves the import, detect, protocol and program commands up to the second
        // Start.
        QVERIFY(Start({"--profile", "photometer-ph"}));
        const QString data = m_cli.Path("messung.csv");
        Expect("strings", {"strings", "1095", "1073"});
        Expect("settings", {"settings"});
        Expect("ports", {"ports"});
        Expect("detect", {"detect"}, true);
        Expect("import", {"import", "--user", "Meier", "--out", data}, true);
        Expect("show", {"show", data});
        Expect("export", {"export", data, m_cli.Path("messung.xls")});
        Expect("export", {"export", data, m_cli.Path("messung.xlsx")});
        Expect("export", {"export", data, m_cli.Path("messung-komma.csv"), "--separator", ",", "--decimal", "."});
        Expect("print", {"print", data, "--pdf", m_cli.Path("messung.pdf")});

        // The two smaller column sets, from files: their optional keys and a value that is no number.
        const QByteArray nebo650 = "METER;S/N;USER;DATE;TIME\r\nNebo 650 IR;N1;Anna;3/7/2024;9:5:3\r\n\r\n"
                                   "NO;DATE;TIME;ID;VALUE;UNIT;VALID;FLAGS;CALDATE;CALTIME\r\n"
                                   "1;14.03.2024;10:01:12;17;0.47;FNU;OK;AQS;14.03.2024;08:30:00\r\n"
                                   "2;14.03.24;10:20;19;>4000;NTU;OR;;31.02.2024;25:00:00";
        // The second nebo650 record has values such as 31.02.2024 and 25:00:00, which are not real
        // dates or times. Its output must still fit the "show" shape.
        Write(m_cli.Path("nebo650.csv"), nebo650);
        Expect("show", {"show", m_cli.Path("nebo650.csv")});
        Write(m_cli.Path("nebo210.csv"), "METER;S/N;USER;DATE;TIME\r\nNebo 210 IR;N2;Anna;3/7/2024;9:5:3\r\n\r\n"
                                         "NO;DATE;TIME;ID;VALUE;UNIT;VALID\r\n1;14.03.2024;10:01:12;17;<0.02;FNU;UR");
        Expect("show", {"show", m_cli.Path("nebo210.csv")});

        const QString protocols = m_cli.Path("protokolle");
        QVERIFY(QDir().mkpath(protocols));
        Expect("protocol-read", {"protocol", "read", "--out", protocols}, true);
        const QStringList written = QDir(protocols).entryList({"*.csv"});
        // The protocol read into the directory must write exactly one CSV, and the later protocol
        // commands use it.
        QCOMPARE(written.size(), 1);
        Expect("protocol-show-ph", {"protocol", "show", QDir(protocols).filePath(written.first())});
        // The printed protocol is checked against the same "print" shape as a printed measurement.
        Expect("print", {"protocol", "print", QDir(protocols).filePath(written.first()), "--pdf", m_cli.Path("p.pdf")});

        const QString program = m_cli.Path("PROG 910.csv");
        Expect("programs-list", {"programs", "list"}, true);
        // The order matters. The program fetched here is shown and put back, then 902 is deleted,
        // and the backup is taken before restore and the final delete of all programs.
        Expect("programs-get", {"programs", "get", "910", "--out", program}, true);
        Expect("program", {"program", "show", program});
        Expect("programs-put", {"programs", "put", program}, true);
        Expect("programs-delete", {"programs", "delete", "902"}, true);
        const QString backup = m_cli.Path("sicherung");
        Expect("programs-backup", {"programs", "backup", backup}, true);
        Expect("programs-restore", {"programs", "restore", backup}, true);
        Expect("programs-delete", {"programs", "delete", "--all"}, true);
        Expect("calc", {"calc", "0,0.002", "0.5,0.101", "1,0.199", "1.5,0.305", "2,0.398"});

        // The archive that the import and the protocol read above filled.
        Expect("archive-info", {"archive", "info"});
        Expect("archive-add", {"archive", "add", data});
        Expect("archive-query", {"archive", "query"});
        m_met.insert("archive-record");  // checked as each of the query's records
        Expect("archive-export", {"archive", "export", m_cli.Path("archiv.csv"), "--valid"});
        Expect("archive-protocols", {"archive", "protocols"});
        Expect("archive-audit", {"archive", "audit", "--action", "program-stored"});
        Expect("archive-check", {"archive", "check"});
        // A --from later than --to is rejected with 2 and the "error" shape.
        Expect("error", {"archive", "query", "--from", "2024-03-05", "--to", "2024-03-01"}, false, 2);

        // Failures of every kind: a usage error, a file, the meter's refusal.
        Expect("error", {"show", m_cli.Path("fehlt.csv")}, false, 6);
        Expect("error", {"import", "--port", "7"}, false, 2);
        // calc with only two points exits with 1 and gives the "error" shape.
        Expect("error", {"calc", "1,2", "2,4"}, false, 1);

        // The nebo210 profile gives the turbidity protocol and a "programs list" that fails with
        // 1.
        QVERIFY(Start({"--profile", "nebo210"}));
        // Here --out names a file inside the directory rather than the directory itself.
        Expect("protocol-read", {"protocol", "read", "--out", protocols + "/trueb.csv"}, true);
        Expect("protocol-show-turbidity", {"protocol", "show", protocols + "/trueb.csv"});
        Expect("error", {"programs", "list"}, true, 1);

        // Any shape that no command above passed fails the slot.
        for (const QString& name : m_shapes.Names())
            QVERIFY2(m_met.contains(name), qPrintable("no command checked against " + name));
    }
};

QTEST_GUILESS_MAIN(CliJsonTest)
#include "CliJsonTest.moc"
