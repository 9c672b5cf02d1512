// kelvra-cli export to .xlsx and CSV end to end; the workbook read back by an independent reader
// (openpyxl, python3-openpyxl in Debian).
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Raw meter file bytes: a header line and its values, an empty line, the captions, and three
// records, the last without a closing CRLF. The records include a leading-zero ID "007", "<0.02",
// a ratio "1:2", empty fields, a quoted "OK" and a 400-digit value. The single-byte characters are
// expected below as "Müller" and "µS/cm".
const QByteArray kData = "METER;S/N;USER;DATE;TIME\r\nQuantilux pH;QP1;M\xFCller;3/7/2024;9:5:3\r\n\r\n"
                         "NO;DATE;TIME;ID;PROG;CIT;AR/BV;DIL;VALUE1;UNIT1;VALID1;VALUE2;UNIT2;VALID2\r\n"
                         "1;07.03.24;09:01;007;901;Fe;AR;1:2;<0.02;mg/l;OK;7.25;pH;OK\r\n"
                         "2;07.03.24;09:02;17;902;Cu;AR;;2.30;\xB5S/cm;OK;0.126;;\r\n"
                         "3;07.03.24;09:03;A;903;Fe;AR;;-0.50;mg/l;\"OK\";" + QByteArray(400, '7') + ";;";

// exit stays -1 when the command does not finish; out and err hold the raw bytes.
struct Run {
    int exit = -1;
    QByteArray out, err;
};

// `locale`: the command's LC_ALL ("" keeps the test's own).
Run Cli(const QStringList& args, const QString& locale = {})
{
    QProcess cli;
    // Only a non-empty locale replaces the environment; otherwise the child inherits the test's
    // own.
    if (!locale.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", locale);
        cli.setProcessEnvironment(env);
    }
    // KELVRA_BIN_DIR points at the freshly built program, not an installed one.
    cli.start(KELVRA_BIN_DIR "/kelvra-cli", args);
    Run r;
    // On a timeout, r keeps exit -1 and empty output.
    if (!cli.waitForFinished(60000)) return r;
    r.exit = cli.exitCode();
    r.out = cli.readAllStandardOutput();
    r.err = cli.readAllStandardError();
    return r;
}

}  // namespace

class XlsxExportTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the input file written by initTestCase; every test exports from it.
    QString m_data;

    QString Path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QFile f(Path("daten.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Written as raw bytes, with no conversion.
        f.write(kData);
        m_data = f.fileName();
    }

    // Every value with its type and number format as the meter sent it, the header on top, the
    // captions frozen, the widths from the content. Under the German locale of most users, whose
    // C library writes "2,3" for 2.3.
    void theWorkbookReadsBackAsTheMeterSentIt()
    {
        // Under de_DE.UTF-8, a decimal point written through the C library would become a comma.
        // --json makes the command print a summary with the format and the record count.
        const Run r = Cli({"export", m_data, Path("daten.xlsx"), "--json"}, "de_DE.UTF-8");
        QVERIFY2(r.exit == 0, r.err.constData());
        const QJsonObject result = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(result["format"].toString(), QString("xlsx"));
        QCOMPARE(result["records"].toInt(), 3);

        QProcess python;
        // The script prints one JSON object with sheets, title, freeze, cells and widths.
        python.start("/usr/bin/python3", {KELVRA_TESTS_DIR "/tools/read_xlsx.py", Path("daten.xlsx")});
        // waitForStarted fails when /usr/bin/python3 does not exist.
        if (!python.waitForStarted(30000)) QSKIP("python3 is missing (the read-back needs python3-openpyxl)");
        QVERIFY(python.waitForFinished(60000));
        // Exit code 3 is the script's signal that openpyxl is missing.
        if (python.exitCode() == 3) QSKIP("python3-openpyxl is missing (scripts/deps.sh installs it)");
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        const QJsonObject book = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
        QCOMPARE(book["sheets"].toInt(), 1);
        QCOMPARE(book["title"].toString(), QString("Messwerte"));
        // Freezing at A9 keeps rows 1 to 8, the header and the captions, in view.
        QCOMPARE(book["freeze"].toString(), QString("A9"));

        const QJsonObject cells = book["cells"].toObject();
        // Passes only for a string cell ("t" is "s") with exactly this value. Otherwise it logs
        // the cell found, so a failure shows what was there.
        const auto text = [&](const char* ref, const QString& v) {
            const QJsonObject c = cells[ref].toObject();
            if (c["t"] == "s" && c["v"] == v) return true;
            qWarning("%s: %s", ref, QJsonDocument(c).toJson(QJsonDocument::Compact).constData());
            return false;
        };
        // Needs a numeric cell with an exact double and a format that keeps the decimals as sent:
        // "7.25" gets "0.00", "0.126" gets "0.000", "901" gets "0".
        const auto number = [&](const char* ref, double v, const char* format) {
            const QJsonObject c = cells[ref].toObject();
            if (c["t"] == "n" && c["v"].toDouble() == v && c["f"] == format) return true;
            qWarning("%s: %s", ref, QJsonDocument(c).toJson(QJsonDocument::Compact).constData());
            return false;
        };
        // Layout: row 1 empty, header lines in A2 to A6, row 7 empty, captions in row 8, records
        // in rows 9 to 11.
        QVERIFY(!cells.contains("A1"));
        QVERIFY(text("A2", "Messgerät: Quantilux pH"));
        QVERIFY(text("A3", "Seriennummer: QP1"));
        QVERIFY(text("A4", "Benutzer: Müller"));
        QVERIFY(cells["A5"].toObject()["v"].toString().startsWith("Datum: "));
        QVERIFY(cells["A6"].toObject()["v"].toString().startsWith("Zeit: "));
        QVERIFY(!cells.contains("A7"));
        QVERIFY(text("A8", "Nr."));
        QVERIFY(text("I8", "Wert 1"));
        QVERIFY(text("N8", "Status 2"));

        QVERIFY(number("A9", 1, "0"));
        QVERIFY(text("B9", "07.03.24"));
        QVERIFY(text("C9", "09:01"));
        // "007" stays text, since a number cell would lose the leading zeros.
        QVERIFY(text("D9", "007"));
        QVERIFY(number("E9", 901, "0"));
        QVERIFY(text("H9", "1:2"));
        QVERIFY(text("I9", "<0.02"));
        QVERIFY(number("L9", 7.25, "0.00"));
        QVERIFY(number("D10", 17, "0"));
        QVERIFY(!cells.contains("H10"));  // an empty field has no cell
        // "2.30" becomes 2.3 with format "0.00", keeping both decimals even under the German
        // locale.
        QVERIFY(number("I10", 2.3, "0.00"));
        QVERIFY(text("J10", "µS/cm"));
        QVERIFY(number("L10", 0.126, "0.000"));
        QVERIFY(!cells.contains("M10"));
        QVERIFY(text("D11", "A"));
        QVERIFY(number("I11", -0.5, "0.00"));
        QVERIFY(text("K11", "\"OK\""));
        // 400 digits would not survive as a double, so the value stays text.
        QVERIFY(text("L11", QString(400, '7')));  // more digits than a number cell shows
        QVERIFY(!cells.contains("A12"));
        // 5 header cells, 14 captions, 14 cells in row 9, and 11 each in rows 10 and 11. Those two
        // rows have empty fields in H, M and N, which get no cell.
        QCOMPARE(cells.size(), 5 + 14 + 14 + 11 + 11);

        // Each column at least as wide as its caption and widest text; a very long one capped.
        const QJsonObject widths = book["widths"].toObject();
        QVERIFY(widths["A"].toDouble() >= 3);        // "Nr."
        QVERIFY(widths["J"].toDouble() >= 9);        // "Einheit 1"
        QVERIFY(widths["J"].toDouble() < 15);
        // Column L holds the 400-character text; its width is capped just above 80.
        QVERIFY(widths["L"].toDouble() >= 80 && widths["L"].toDouble() < 82);
    }

    void csvInBothStylesAndToStandardOutput()
    {
        // The default CSV starts with a UTF-8 byte order mark, then the header lines in UTF-8.
        const QByteArray header = "\xEF\xBB\xBFMessger\xC3\xA4t: Quantilux pH\r\nSeriennummer: QP1\r\nBenutzer: M\xC3\xBCller\r\n";
        const QByteArray captions = "Nr.;Datum;Zeit;ID;PROG;Zit.;AR/BW/Cal;Verd.;Wert 1;Einheit 1;Status 1;Wert 2;Einheit 2;Status 2\r\n";
        // Default style: ';' separator and ',' decimal mark. A field with quotes is quoted, with
        // its quotes doubled, so "OK" becomes """OK""".
        const QByteArray records = "1;07.03.24;09:01;007;901;Fe;AR;1:2;<0.02;mg/l;OK;7,25;pH;OK\r\n"
                                   "2;07.03.24;09:02;17;902;Cu;AR;;2,30;\xC2\xB5S/cm;OK;0,126;;\r\n"
                                   "3;07.03.24;09:03;A;903;Fe;AR;;-0,50;mg/l;\"\"\"OK\"\"\";" + QByteArray(400, '7') + ";;\r\n";
        Run r = Cli({"export", m_data, Path("semikolon.csv")});
        QVERIFY2(r.exit == 0, r.err.constData());
        QFile semicolon(Path("semikolon.csv"));
        QVERIFY(semicolon.open(QIODevice::ReadOnly));
        const QByteArray text = semicolon.readAll();
        QVERIFY(text.startsWith(header));
        // The date and time lines differ by locale, so only the start and the end are compared; an
        // empty line separates the header from the captions.
        QVERIFY(text.endsWith("\r\n\r\n" + captions + records));

        // "-" writes to standard output; the bytes must equal the file just written.
        r = Cli({"export", m_data, "-", "--format", "csv"});
        QCOMPARE(r.exit, 0);
        QCOMPARE(r.out, text);

        r = Cli({"export", m_data, Path("komma.csv"), "--separator", ",", "--decimal", "."});
        QVERIFY2(r.exit == 0, r.err.constData());
        QFile comma(Path("komma.csv"));
        QVERIFY(comma.open(QIODevice::ReadOnly));
        QVERIFY(comma.readAll().endsWith("1,07.03.24,09:01,007,901,Fe,AR,1:2,<0.02,mg/l,OK,7.25,pH,OK\r\n"
                                         "2,07.03.24,09:02,17,902,Cu,AR,,2.30,\xC2\xB5S/cm,OK,0.126,,\r\n"
                                         "3,07.03.24,09:03,A,903,Fe,AR,,-0.50,mg/l,\"\"\"OK\"\"\"," + QByteArray(400, '7') + ",,\r\n"));

        r = Cli({"export", m_data, "-", "--format", "xlsx"});
        QCOMPARE(r.exit, 0);
        // An .xlsx is a zip archive, and "PK\x03\x04" starts one.
        QVERIFY(r.out.startsWith("PK\x03\x04"));
        // With no --format and no file name, standard output gets the .xls format; only its first
        // four bytes are checked.
        r = Cli({"export", m_data, "-"});  // .xls stays the format of standard output
        QCOMPARE(r.exit, 0);
        QVERIFY(r.out.startsWith(QByteArray("\x09\x00\x04\x00", 4)));
    }

    // Each row gives the arguments after the input file (the output file name first), the expected
    // exit code and a part of the error text.
    void wrongOptionsAndUnwritableFiles_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("message");
        QTest::newRow("format") << QStringList{"x.xlsx", "--format", "ods"} << 2 << "--format erwartet xlsx, xls oder csv, nicht ods";
        QTest::newRow("csv options for .xlsx") << QStringList{"x.xlsx", "--separator", ","} << 2
                                               << "--separator und --decimal gelten nur für die CSV.";
        QTest::newRow("same marks") << QStringList{"x.csv", "--decimal", ";"} << 2 << "Ungültiges Dezimalzeichen: ;";
        QTest::newRow("separator is decimal") << QStringList{"x.csv", "--separator", ",", "--decimal", ","} << 2
                                              << "Trennzeichen und Dezimalzeichen müssen verschieden sein.";
        // The folder "fehlt" never exists in the temporary directory, so writing fails with exit
        // code 6.
        QTest::newRow("no folder") << QStringList{"fehlt/x.xlsx"} << 6 << "Fehler beim Exportieren! (";
        QTest::newRow("no folder, csv") << QStringList{"fehlt/x.csv"} << 6 << "Fehler beim Exportieren! (";
    }
    void wrongOptionsAndUnwritableFiles()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exit);
        QFETCH(QString, message);
        // Makes the output name absolute inside the temporary directory, so each row writes to its
        // own known place.
        args[0] = Path(args[0]);
        const Run r = Cli(QStringList{"export", m_data} + args);
        QCOMPARE(r.exit, exit);
        QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
        // No file may be left behind, whether options were refused or writing failed.
        QVERIFY(!QFile::exists(args[0]));
    }
};

QTEST_GUILESS_MAIN(XlsxExportTest)
#include "XlsxExportTest.moc"
