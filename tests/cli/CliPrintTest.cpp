// kelvra-cli print: the same lines and pages as the document window prints, into a PDF file.
#include <algorithm>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTest>

#include "support/CliCopy.h"

// The pages of a PDF as pdftotext reads them, or an empty list when pdftotext is not there.
QStringList PdfPages(const QString& pdf)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) return {};
    QProcess text;
    text.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
    if (!text.waitForFinished(30000)) return {};
    QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split('\f');
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

QString WithoutBlanks(QString text) { return text.remove(QRegularExpression("\\s")); }

class CliPrintTest : public QObject {
    Q_OBJECT

    kelvra::test::CliCopy m_cli;

private slots:
    void printsADataFileIntoAPdf()
    {
        const QString exe = m_cli.WithSettings("[General]\r\nOnlyNebo650=False\r\n");
        QFile data(m_cli.Path("nebo.csv"));
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.write("METER;S/N;USER;DATE;TIME\r\nNebo 650 T;N6;Meier;3/7/2024;9:5:3\r\n\r\n"
                   "NO;DATE;TIME;ID;VALUE;UNIT;VALID;FLAGS;CALDATE;CALTIME\r\n1;a;b;c;0.5;NTU;OK;x;y;z");
        data.close();
        const QString pdf = m_cli.Path("liste.pdf");
        const auto r = kelvra::test::CliCopy::Run(exe, {"print", data.fileName(), "--pdf", pdf});
        QVERIFY2(r.code == 0, r.err.constData());
        QVERIFY(QFileInfo(pdf).size() > 0);
        if (!QStandardPaths::findExecutable("pdftotext").isEmpty()) {
            QProcess text;
            text.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
            QVERIFY(text.waitForFinished(30000));
            const QString printed = QString::fromUtf8(text.readAllStandardOutput());
            QVERIFY(printed.contains("Messgerät: Nebo 650 T"));
            QVERIFY(printed.contains("Nr.; Datum; Zeit; ID; Wert; Einheit; Status; AQS/Kal; Kal.-datum; Kal.-zeit;"));
            QVERIFY(printed.contains("1; a; b; c; 0.5; NTU; OK; x; y; z;"));
        }

        // Failures: the windows' messages with the file and the reason, exit 6; a wrong command line, exit 2.
        auto failed = kelvra::test::CliCopy::Run(exe, {"print", m_cli.Path("fehlt.csv"), "--pdf", pdf});
        QCOMPARE(failed.code, 6);
        QVERIFY2(failed.err.contains("Fehler beim Lesen von Datei! (" + m_cli.Path("fehlt.csv").toUtf8() + ": Datei nicht gefunden)"),
                 failed.err.constData());
        QCOMPARE(kelvra::test::CliCopy::Run(exe, {"print"}).code, 2);
        QCOMPARE(kelvra::test::CliCopy::Run(exe, {"print", data.fileName(), "--pdf"}).code, 2);
    }

    // A photometer's 14 columns with a long citation and unit do not fit an A4 line: every record
    // continues on a second line, and every page carries the column titles and its number.
    void aListWiderThanThePagePrintsEveryFieldOnPagesWithTitlesAndNumbers()
    {
        const QString exe = m_cli.WithSettings("[General]\r\nOnlyNebo650=False\r\n");
        QFile data(m_cli.Path("photometer.csv"));
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.write("METER;S/N;USER;DATE;TIME\r\nQuantilux;Q1;Meier;3/7/2024;9:5:3\r\n\r\n"
                   "NO;DATE;TIME;ID;PROG;CIT;AR/BV;DIL;VALUE1;UNIT1;VALID1;VALUE2;UNIT2;VALID2\r\n");
        QStringList records;
        for (int i = 1; i <= 90; ++i) {
            const QString n = QString::number(i).rightJustified(3, '0');
            const QString record = n + ";07.03.24;09:01;ID" + n + ";901;Eisen gesamt Aufschluss Nr " + n +
                                   ";AR;1:2;0." + n + ";mg/l als NO3;OK;7.25;Einheit " + n + ";OVR";
            data.write(record.toUtf8() + "\r\n");
            records << record.split(';').join("; ") + ";";
        }
        data.close();
        const QString pdf = m_cli.Path("photometer.pdf");
        const auto r = kelvra::test::CliCopy::Run(exe, {"print", data.fileName(), "--pdf", pdf});
        QVERIFY2(r.code == 0, r.err.constData());
        const QStringList pages = PdfPages(pdf);
        if (pages.isEmpty()) QSKIP("pdftotext (poppler-utils) is not installed");
        QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));

        const QString titles = "Nr.; Datum; Zeit; ID; PROG; Zit.; AR/BW/Cal; Verd.; Wert 1; Einheit 1; Status 1; "
                               "Wert 2; Einheit 2; Status 2;";
        QStringList flat;
        for (int p = 0; p < pages.size(); ++p) {
            const QString page = WithoutBlanks(pages[p]);
            flat << page;
            QVERIFY2(page.contains(WithoutBlanks(titles)), qPrintable(QString("page %1: %2").arg(p + 1).arg(pages[p])));
            const QString foot = QString("Seite %1 von %2").arg(p + 1).arg(pages.size());
            QVERIFY2(pages[p].contains(foot), qPrintable(foot));
        }
        // Every record whole and in one piece, on one page.
        for (const QString& record : records) {
            const QString wanted = WithoutBlanks(record);
            QVERIFY2(std::any_of(flat.begin(), flat.end(), [&](const QString& page) { return page.contains(wanted); }),
                     qPrintable(record));
        }
        // Lines break after a "; ", never inside a field.
        for (const QString& page : pages)
            for (const QString& line : page.split('\n'))
                if (line.contains("; ")) QVERIFY2(line.trimmed().endsWith(';'), qPrintable(line));
    }
};

QTEST_GUILESS_MAIN(CliPrintTest)
#include "CliPrintTest.moc"
