// kelvra-cli print: the same lines and pages as the document window prints, into a PDF file.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "support/CliCopy.h"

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

        // Failures: the windows' messages, exit 1; a wrong command line, exit 2.
        auto failed = kelvra::test::CliCopy::Run(exe, {"print", m_cli.Path("fehlt.csv"), "--pdf", pdf});
        QCOMPARE(failed.code, 1);
        QVERIFY(failed.err.contains("Fehler beim Lesen von Datei!"));
        QCOMPARE(kelvra::test::CliCopy::Run(exe, {"print"}).code, 2);
        QCOMPARE(kelvra::test::CliCopy::Run(exe, {"print", data.fileName(), "--pdf"}).code, 2);
    }
};

QTEST_GUILESS_MAIN(CliPrintTest)
#include "CliPrintTest.moc"
