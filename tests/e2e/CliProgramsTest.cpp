// kelvra-cli programs, program show and calc: against the virtual meter, each command sequence
// checked in the meter's own log of what it received.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QTest>

#include "e2e/CliMeterBench.h"

using kelvra::test::MeterSim;

// Each slot starts its own virtual meter through Start, drives the CLI through Cli and compares
// Received() with the exact command sequence it expects; since Received empties the log, each
// comparison covers only what the meter got since the previous call.
class CliProgramsTest : public QObject, private kelvra::test::CliMeterBench {
    Q_OBJECT

    static QStringList Identification() { return {"U.400", "U.597", "U.595", "U.596", "U.592"}; }
    // The refresh of the program list as the tests expect it: U.400 and U.512 ask for the numbers,
    // then each number is read with U.400 and U.513#1,<n>; Update({"901"}) gives U.400, U.512,
    // U.400, U.513#1,901.
    static QStringList Update(const QStringList& numbers)
    {
        QStringList c = {"U.400", "U.512"};
        for (const QString& n : numbers) c << "U.400" << "U.513#1," + n;
        return c;
    }

private slots:
    void listGetAndShow()
    {
        KELVRA_REQUIRE_METERSIM();
        QVERIFY(Start({"--profile", "photometer-ph"}));
        const Run list = Cli({"programs", "list"});
        QVERIFY2(list.code == 0, list.err.constData());
        QCOMPARE(QString::fromUtf8(list.out).split('\n', Qt::SkipEmptyParts),
                 QStringList({"NO   MODEL  FORM       UNIT     MRB - MRE", "901  FE-L   Fe         mg/l     0.02 - 2.00",
                              "902  GH-1   GH         °dH      0.5 - 25.0", "910  NO3    NO3-N      mg/l     0.1 - 30.0"}));
        // The photometer-ph profile holds 901, 902 and 910, so the log is the identification
        // followed by a refresh of those three.
        QCOMPARE(Received(), Identification() + Update({"901", "902", "910"}));

        const QString file = m_cli.Path("PROG 902.csv");
        const Run get = Cli({"programs", "get", "902", "--out", file});
        QVERIFY2(get.code == 0, get.err.constData());
        // Compared as raw bytes: the degree sign of the unit is the single byte 0xB0 in the file,
        // and the USER field comes back as "---".
        QCOMPARE(ReadAll(file), QByteArray("NO;MODEL;CUV;LAMBDA;MRB;MRE;E0;SLOPE;RES;FORM;UNIT;USER;BLANKREQ;CALPSB;CALREQ\r\n"
                                           "902;GH-1;28;610;0.5;25.0;0.030;0.041;0.1;GH;\xB0" "dH;---;0;1;0\r\n"
                                           "PAIRS_OF_VARIATES\r\n;\r\n;\r\n;\r\n;\r\n;\r\n;\r\n;\r\n;\r\n;\r\n;"));
        // A get refreshes the whole list before writing the file, so the meter sees the same
        // sequence as for list.
        QCOMPARE(Received(), Identification() + Update({"901", "902", "910"}));

        // program show reads only the file, so it runs without --port and sends nothing to the
        // meter.
        const Run show = Cli({"program", "show", file, "--json"}, false);
        QCOMPARE(show.code, 0);
        const QJsonObject o = QJsonDocument::fromJson(show.out).object();
        QCOMPARE(o["number"].toInt(), 902);
        QCOMPARE(o["unit"].toString(), QString("°dH"));
        // The number and its text differ on purpose: e0Text keeps the file's trailing zero,
        // "0.030".
        QCOMPARE(o["e0"].toDouble(), 0.03);
        QCOMPARE(o["e0Text"].toString(), QString("0.030"));
        QCOMPARE(o["pairs"].toArray().size(), 0);
        QCOMPARE(o["calibrationPossible"].toBool(), true);
        // The default true makes a missing key fail the check instead of passing as false.
        QCOMPARE(o["blankRequired"].toBool(true), false);
        QVERIFY(Cli({"program", "show", file}, false).out.contains("SLOPE:    0.041\n"));

        // 950 is not on the meter: exit code 1, and no output file is created.
        const Run missing = Cli({"programs", "get", "950", "--out", m_cli.Path("x.csv")});
        QCOMPARE(missing.code, 1);
        QVERIFY(missing.err.contains("Lesen der Programme fehlgeschlagen!"));
        QVERIFY(!QFile::exists(m_cli.Path("x.csv")));
    }

    void putNewAndExistingThenDelete()
    {
        KELVRA_REQUIRE_METERSIM();
        QVERIFY(Start({"--profile", "photometer-ph"}));
        const QString file = m_cli.Path("neu.csv");
        const QByteArray header = "NO;MODEL;CUV;LAMBDA;MRB;MRE;E0;SLOPE;RES;FORM;UNIT;USER;BLANKREQ;CALPSB;CALREQ\r\n";
        const QByteArray pairs = "\r\nPAIRS_OF_VARIATES\r\n0;0.002\r\n0.5;0.101\r\n;\r\n;\r\n;\r\n;\r\n;\r\n;\r\n;\r\n;";
        // The unit carries the byte 0xB5, which the meter log shows as µg/l; 905 is new, so it is
        // stored with U.500 and fourteen fields, then read back with U.513#1,905.
        Write(file, header + "905;ABC12;16;436;0.0;2.0;0.0;1.0;0.01;Fe;\xB5g/l;lab;0;1;1" + pairs);
        Run r = Cli({"programs", "put", file});
        QVERIFY2(r.code == 0, r.err.constData());
        QVERIFY(r.err.contains("Programm erfolgreich gespeichert!"));
        QCOMPARE(Received(), Identification() + Update({"901", "902", "910"}) +
                                 QStringList({"U.400", "U.500#14,905,ABC12,16,436,0.0,2.0,0.0,1.0,0.01,Fe,µg/l,0,1,1",
                                              "U.400", "U.513#1,905"}));

        // 901 already exists, so the put uses U.502 instead of U.500, and the refresh before it
        // now includes 905.
        Write(file, header + "901;NEU;28;610;0.0;2.0;0.0;1.0;0.1;Mn;mg/l;lab;1;0;0" + pairs);
        r = Cli({"programs", "put", file});
        QVERIFY2(r.code == 0, r.err.constData());
        QCOMPARE(Received(), Identification() + Update({"901", "902", "905", "910"}) +
                                 QStringList({"U.400", "U.502#14,901,NEU,28,610,0.0,2.0,0.0,1.0,0.1,Mn,mg/l,1,0,0", "U.400",
                                              "U.513#1,901"}));

        r = Cli({"programs", "delete", "902"});
        QVERIFY2(r.code == 0, r.err.constData());
        QCOMPARE(Received(), Identification() + Update({"901", "902", "905", "910"}) + QStringList({"U.400", "U.521#1,902"}));
        QCOMPARE(ListedNumbers(), QStringList({"901", "905", "910"}));
        // Discards the commands sent by ListedNumbers, so the check after the refused files starts
        // from an empty log.
        Received();

        // The editor's checks: nothing reaches the meter.
        const struct {
            QByteArray values;
            const char* message;
        } refused[] = {
            {"906;ABC12;16;436;0.0;2.0;0.0;1.0;0.01;;mg/l;lab;0;1;1", "Die eingegebenen Daten sind unvollständig!"},
            {"899;ABC12;16;436;0.0;2.0;0.0;1.0;0.01;Fe;mg/l;lab;0;1;1", "Bitte eine Nummer zwischen 900 und 999 eingeben!"},
            {"9e2;ABC12;16;436;0.0;2.0;0.0;1.0;0.01;Fe;mg/l;lab;0;1;1", "Bitte eine Nummer zwischen 900 und 999 eingeben!"},
            {"906;ABC12;16;436;0.0;2,0;0.0;1.0;0.01;Fe;mg/l;lab;0;1;1", "Die eingegebenen Daten sind unvollständig!"},
            {"906;ABC12;16;436;0;10;0;0.5;0.01;Fe;mg/l;lab;0;1;1", "Bitte MBA, MBE, A0 und Steigung überprüfen!"},
        };
        // Refused by the editor's checks, each with exit code 1: an empty FORM, a number below
        // 900, a number written as "9e2", a decimal comma in MRE, and a combination of MRB, MRE,
        // E0 and SLOPE that fails the plausibility message.
        for (const auto& c : refused) {
            Write(file, header + c.values + pairs);
            r = Cli({"programs", "put", file});
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains(c.message), r.err.constData());
        }
        Write(file, "kein Programm");
        r = Cli({"programs", "put", file});
        // A file that is not a program file counts as a file failure, exit code 6.
        QCOMPARE(r.code, 6);
        QVERIFY2(r.err.contains("Lesen der Programme fehlgeschlagen! (" + file.toUtf8() + ": keine Programmdatei)"), r.err.constData());
        // The log is empty since the earlier Received(): none of the refused puts sent even the
        // identification.
        QCOMPARE(Received(), QStringList());

        r = Cli({"programs", "delete", "950"});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains("Löschen des Programms fehlgeschlagen!"));
        // A delete without a number and a get without --out are usage errors, exit code 2.
        QCOMPARE(Cli({"programs", "delete"}).code, 2);
        QCOMPARE(Cli({"programs", "get", "901"}).code, 2);
    }

    void backupDeleteAllRestoreGivesTheSameMeter()
    {
        KELVRA_REQUIRE_METERSIM();
        // No profile given: the simulator is told to hold thirty programs.
        QVERIFY(Start({"--programs", "30"}));
        const QStringList before = ListedNumbers();
        QCOMPARE(before.size(), 30);
        Received();

        const QString saved = m_cli.Path("sicherung"), again = m_cli.Path("wieder");
        Run r = Cli({"programs", "backup", saved});
        QVERIFY2(r.code == 0, r.err.constData());
        QCOMPARE(QDir(saved).entryList(QDir::Files).size(), 30);
        // The backup writes one file per program and reads them only through the refresh sequence.
        QCOMPARE(Received(), Identification() + Update(before));

        r = Cli({"programs", "delete", "--all"});
        QVERIFY2(r.code == 0, r.err.constData());
        // Delete-all sends a single U.520 after the identification, without reading any program
        // first.
        QCOMPARE(Received(), Identification() + QStringList({"U.400", "U.520"}));
        QCOMPARE(ListedNumbers(), QStringList());
        Received();

        r = Cli({"programs", "restore", saved});
        QVERIFY2(r.code == 0, r.err.constData());
        const QStringList restored = Received();
        // The first seven commands are the identification and the number query; the empty meter
        // then gets thirty U.500 stores and no U.502, since every program is new.
        QCOMPARE(restored.mid(0, 7), Identification() + QStringList({"U.400", "U.512"}));
        QCOMPARE(restored.filter(QRegularExpression("^U\\.500#14,")).size(), 30);
        QCOMPARE(restored.filter(QRegularExpression("^U\\.502")).size(), 0);

        QCOMPARE(ListedNumbers(), before);
        QVERIFY(Cli({"programs", "backup", again}).code == 0);
        // A backup taken after the restore must match the first one byte for byte, file by file.
        for (const QString& name : QDir(saved).entryList(QDir::Files))
            QVERIFY2(ReadAll(saved + "/" + name) == ReadAll(again + "/" + name), qPrintable(name));

        // A missing folder is a file failure, exit code 6, with the folder named in the message.
        r = Cli({"programs", "restore", m_cli.Path("fehlt")});
        QCOMPARE(r.code, 6);
        QVERIFY(r.err.contains("Fehler beim Lesen des Verzeichnisses! (" + m_cli.Path("fehlt").toUtf8() + ": Ordner nicht gefunden)"));
    }

    // A backup into the folder of an older one: a new set that takes the old set's place only
    // when complete, never a mixture of both, and no other file swept away.
    void aBackupReplacesTheOldSetWholeOrNotAtAll()
    {
        KELVRA_REQUIRE_METERSIM();
        QVERIFY(Start({"--programs", "30"}));
        const QString saved = m_cli.Path("sicherung");
        Run r = Cli({"programs", "backup", saved});
        QVERIFY2(r.code == 0, r.err.constData());
        QMap<QString, QByteArray> old;
        for (const QString& name : QDir(saved).entryList(QDir::Files)) old[name] = ReadAll(saved + "/" + name);
        QCOMPARE(old.size(), 30);
        auto current = [&] {
            QMap<QString, QByteArray> files;
            // Hidden files are included, so anything left inside the folder by a failed backup
            // would show up here.
            for (const QString& name : QDir(saved).entryList(QDir::Files | QDir::Hidden)) files[name] = ReadAll(saved + "/" + name);
            return files;
        };
        // Entries beside the folder whose names begin with ".sicherung", so a hidden leftover next
        // to the target is caught as well.
        auto hiddenBeside = [&] { return QDir(m_cli.Path("")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(QRegularExpression("^\\.sicherung")); };

        // Five programs now, 900 changed, and 903 holds a comma no program file can keep: the
        // backup fails after 900 to 902 were written, and the old set stays as it was.
        const QString tail = ";16;436;0;1;0;1;0.01;0.5;0.01;Fe;mg/l;0;0\\r\\n!\\r\\n>";
        // The reply faults replace the meter's answers for 900 and 903; the escapes are passed as
        // text for the simulator to turn into the reply.
        QVERIFY(Start({"--programs", "5", "--fault", "U.513#1,900=reply:\\r\\n900;NEU" + tail,
                       "--fault", "U.513#1,903=reply:\\r\\n903;A,B" + tail}));
        r = Cli({"programs", "backup", saved});
        QCOMPARE(r.code, 1);
        // Exit code 1, and every old file byte for byte as it was.
        QVERIFY(current() == old);
        QCOMPARE(hiddenBeside(), QStringList());

        // Complete: exactly the meter's five programs.
        QVERIFY(Start({"--programs", "5", "--fault", "U.513#1,900=reply:\\r\\n900;NEU" + tail}));
        r = Cli({"programs", "backup", saved});
        QVERIFY2(r.code == 0, r.err.constData());
        const QMap<QString, QByteArray> fresh = current();
        // QMap keeps the names sorted; exactly these five means the thirty old files are all gone.
        QCOMPARE(fresh.keys(), QStringList({"PROG 900.csv", "PROG 901.csv", "PROG 902.csv", "PROG 903.csv", "PROG 904.csv"}));
        QVERIFY(fresh["PROG 900.csv"].contains(";NEU;"));
        QCOMPARE(hiddenBeside(), QStringList());

        // A folder with other files is no backup's: refused, and nothing in it changes.
        Write(saved + "/Notizen.txt", "meine");
        r = Cli({"programs", "backup", saved});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("enthält andere Dateien"), r.err.constData());
        QCOMPARE(ReadAll(saved + "/Notizen.txt"), QByteArray("meine"));
        // Six files: the five programs and the note, unchanged.
        QCOMPARE(current().size(), 6);

        // A folder that cannot be made where a file stands is a file's failure, as the others are.
        const QString file = m_cli.Path("notiz.txt");
        Write(file, "meine");
        r = Cli({"programs", "backup", file});
        // Exit code 6, the message names the path, and the file is left as it was.
        QCOMPARE(r.code, 6);
        QVERIFY2(r.err.contains(file.toUtf8()), r.err.constData());
        QCOMPARE(ReadAll(file), QByteArray("meine"));
    }

    void aGarbledListSendsNothingBuiltFromIt()
    {
        KELVRA_REQUIRE_METERSIM();
        // The list reply holds an entry with a control byte where a digit belongs.
        QVERIFY(Start({"--profile", "photometer-ph", "--fault", "U.512=reply:\\r\\n901\\r\\n9\\x01" "2\\r\\n!\\r\\n>"}));
        const Run r = Cli({"programs", "list"});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("Die Programmliste des Messgeräts enthält einen Eintrag, der keine Programmnummer ist."),
                 r.err.constData());
        QVERIFY(r.err.contains("Aktualisieren der Programme fehlgeschlagen!"));
        // After the bad list nothing follows: no U.513 reads of the numbers that did parse.
        QCOMPARE(Received(), Identification() + QStringList({"U.400", "U.512"}));
    }

    void aMeterWithoutProgramsRefusesTheList()
    {
        KELVRA_REQUIRE_METERSIM();
        // The nebo650 profile answers the program commands in a way the CLI refuses: exit code 1
        // for list, with nothing on stdout, and for delete-all.
        QVERIFY(Start({"--profile", "nebo650"}));
        const Run r = Cli({"programs", "list"});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains("Aktualisieren der Programme fehlgeschlagen!"));
        QVERIFY(r.out.isEmpty());
        const Run all = Cli({"programs", "delete", "--all"});
        QCOMPARE(all.code, 1);
        QVERIFY(all.err.contains("Löschen aller Programme fehlgeschlagen!"));
    }

    void calcAsTheEditorShowsIt()
    {
        // calc needs no meter, so empty settings are enough and no simulator is started.
        m_exe = m_cli.WithSettings("");
        // Each argument is one "x,y" pair; here the means are 1 and 0.201, Sxy 0.498 and Sxx 2.5,
        // so the slope is 0.498/2.5 = 0.1992 and the intercept 0.201 - 0.1992 = 0.0018.
        Run r = Cli({"calc", "0,0.002", "0.5,0.101", "1,0.199", "1.5,0.305", "2,0.398"}, false);
        QCOMPARE(r.code, 0);
        const QStringList lines = QString::fromUtf8(r.out).split('\n');
        QVERIFY(lines.contains("A0   Achsenabschnitt (Nullpunkt)  = 1.800E-03"));
        QVERIFY(lines.contains("A1   Steigung                     = 1.992E-01  1/(mg/l)"));
        QVERIFY(lines.contains("N    Anzahl Kalibrierpunkte       = 5"));
        QVERIFY(lines.contains("VX0  Verf. Var. Koeff.            = 1.5  %"));
        // The same two figures again in plain decimals, as they go into a program file.
        QVERIFY(lines.contains("E0:    0.0018"));
        QVERIFY(lines.contains("SLOPE: 0.1992"));

        // Means 2.5 and 0.2525, Sxy 0.485 and Sxx 5, so the slope is 0.097, given both as text and
        // as a number.
        r = Cli({"calc", "1,0.11", "2,0.19", "3,0.32", "4,0.39", "--json"}, false);
        QCOMPARE(r.code, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        const QJsonObject figures = o["figures"].toObject();
        // Compared within 5e-6 rather than exactly.
        QVERIFY(qAbs(figures["determinationLimit"].toObject()["value"].toDouble() - 2.86839) < 5e-6);
        QCOMPARE(figures["determinationLimit"].toObject()["symbol"].toString(), QString("XB"));
        QCOMPARE(figures["methodStandardDeviation"].toObject()["shown"].toString(), QString("1.830E-01  mg/l"));
        QCOMPARE(figures["points"].toObject()["value"].toInt(), 4);
        QCOMPARE(o["slopeText"].toString(), QString("0.097"));
        QCOMPARE(o["slope"].toDouble(), 0.097);

        // A negative concentration is a pair, not an option.
        r = Cli({"calc", "-1,0.01", "1,0.2", "2,0.31", "--json"}, false);
        // The first argument begins with a dash, yet it is taken as a pair and the run succeeds.
        QVERIFY2(r.code == 0, r.err.constData());

        // Two pairs are below the minimum of three.
        r = Cli({"calc", "1,2", "2,4"}, false);
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains("Bitte mindestens 3 Wertepaare eingeben!"));
        // All concentrations equal leave Sxx at zero, and the message says so.
        r = Cli({"calc", "0.1,1", "0.1,2", "0.1,3"}, false);
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains("Fehler bei der Berechnung!\nAlle Konzentrationen sind gleich"));
        r = Cli({"calc", "0,0.1", "1,abc", "2,0.3"}, false);
        QCOMPARE(r.code, 1);
        // Pairs are counted from 1 in the message, and the bad text is quoted.
        QVERIFY2(r.err.contains("Wertepaar 2: „abc“ ist keine Zahl."), r.err.constData());
        r = Cli({"calc", "-1,0.1", "0,0.2", "1,0.3"}, false);
        QCOMPARE(r.code, 1);
        // Three pairs with distinct concentrations still fail here, with a division by zero.
        QVERIFY(r.err.contains("Division durch Null"));
        // A semicolon inside a pair is a usage error, exit code 2.
        QCOMPARE(Cli({"calc", "1;2", "2,3", "3,4"}, false).code, 2);
    }
};

QTEST_GUILESS_MAIN(CliProgramsTest)
#include "CliProgramsTest.moc"
