// The exported worksheet read back by an independent spreadsheet reader (the "xlsx" package of
// the npm registry, installed into the build folder by the test command).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Exports a CSV with awkward fields to .xls through kelvra-cli, has tools/read_xls.js dump the
// cells as JSON through the reader in the npm folder beside the build's bin folder, and checks
// each cell's type and value.
class ExportReadBackTest : public QObject {
    Q_OBJECT

    static QString NpmFolder() { return QDir::cleanPath(QStringLiteral(KELVRA_BIN_DIR "/../npm")); }

private slots:
    void everyCellWithItsTypeAndValue()
    {
        // Without the installed package, the test is skipped instead of failed.
        if (!QFileInfo::exists(NpmFolder() + "/node_modules/xlsx/package.json"))
            QSKIP("the spreadsheet reader is not installed (scripts/test.sh installs it with npm)");
        QTemporaryDir dir;
        QFile csv(dir.filePath("daten.csv"));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        // Bytes above 0x7F are read as Windows-1252, as the checks on Müller and µS/cm show; the
        // third record's VALUE2 is 400 digits long.
        csv.write("METER;S/N;USER;DATE;TIME\r\nQuantilux pH;QP1;M\xFCller;3/7/2024;9:5:3\r\n\r\n"
                  "NO;DATE;TIME;ID;PROG;CIT;AR/BV;DIL;VALUE1;UNIT1;VALID1;VALUE2;UNIT2;VALID2\r\n"
                  "1;07.03.24;09:01;A12;901;Fe;AR;1:2;<0.02;mg/l;OK;7.25;pH;OK\r\n"
                  "-5;07.03.24;09:02;17;902;Cu;AR;;1.5;\xB5S/cm;OK;;;\r\n"
                  "3;07.03.24;09:03;;903;Fe;AR;;-0;mg\x81l;OK;" + QByteArray(400, '7') + ";;");
        csv.close();
        QProcess cli;
        cli.start(KELVRA_BIN_DIR "/kelvra-cli", {"export", csv.fileName(), dir.filePath("daten.xls")});
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        // Header lines fill rows 2 to 6 and the titles row 8, so the third record is row 11 and
        // VALUE2 is column L; the warning names that cell while the exit code stays 0.
        QVERIFY(cli.readAllStandardError().contains("Zeile 11, Spalte L"));  // the 400-digit number

        QProcess node;
        node.start("node", {KELVRA_TESTS_DIR "/tools/read_xls.js", NpmFolder(), dir.filePath("daten.xls")});
        QVERIFY(node.waitForFinished(30000));
        QVERIFY2(node.exitCode() == 0, node.readAllStandardError().constData());
        const QJsonObject cells = QJsonDocument::fromJson(node.readAllStandardOutput()).object();
        auto cell = [&](const char* ref) { return cells[ref].toObject(); };
        // The JSON maps each cell reference to an object whose t is "s" for text or "n" for number
        // and whose v holds the value.
        auto isText = [&](const char* ref, const QString& v) { return cell(ref)["t"] == "s" && cell(ref)["v"] == v; };
        auto isNumber = [&](const char* ref, double v) { return cell(ref)["t"] == "n" && cell(ref)["v"].toDouble() == v; };

        // Row 1 is left empty.
        QVERIFY(!cells.contains("A1"));
        QVERIFY(isText("A2", "Messgerät: Quantilux pH"));
        QVERIFY(isText("A3", "Seriennummer: QP1"));
        QVERIFY(isText("A4", "Benutzer: Müller"));
        QVERIFY(cell("A5")["v"].toString().startsWith("Datum: "));
        QVERIFY(cell("A6")["v"].toString().startsWith("Zeit: "));
        QVERIFY(isText("A8", "Nr."));
        QVERIFY(isText("I8", "Wert 1"));
        QVERIFY(isText("N8", "Status 2"));
        QVERIFY(isNumber("A9", 1));
        // A field becomes a number only where it reads as one: A12 and <0.02 stay text, while 17
        // and 901 become numbers.
        QVERIFY(isText("D9", "A12"));
        QVERIFY(isNumber("E9", 901));
        QVERIFY(isText("I9", "<0.02"));
        QVERIFY(isNumber("L9", 7.25));
        QVERIFY(isNumber("A10", -5));
        QVERIFY(isNumber("D10", 17));
        QVERIFY(isNumber("I10", 1.5));
        QVERIFY(isText("J10", "µS/cm"));
        QVERIFY(!cells.contains("H10"));  // an empty field has no cell
        QVERIFY(!cells.contains("L10"));
        // "-0" comes back as the number 0.
        QVERIFY(isNumber("I11", 0));
        QVERIFY(isText("J11", "mg?l"));  // a byte Windows-1252 leaves undefined
        // The over-long number gets no cell, which matches the warning printed earlier, and no row
        // follows the last record.
        QVERIFY(!cells.contains("L11"));
        QVERIFY(!cells.contains("A12"));
    }
};

QTEST_GUILESS_MAIN(ExportReadBackTest)
#include "ExportReadBackTest.moc"
