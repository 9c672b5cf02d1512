// Printing through Qt: into a PDF file, and on the system's default printer when a print queue
// has been set up for the tests (scripts/print-queue.sh, as root).
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "core/Reporter.h"
#include "measure/CPrint.h"
#include "platform/QtLocale.h"
#include "platform/QtPrinter.h"

using namespace kelvra;

namespace {

std::string Records(int n)
{
    std::string text = "\r\n";
    for (int i = 1; i <= n; ++i) text += std::to_string(i) + ";07.03.24;09:01;Probe " + std::to_string(i) + ";0.52;NTU;OK\r\n";
    return text + "!\r\n>";
}

// The text of a PDF, page by page, or an empty list when pdftotext is not there.
QStringList PdfPages(const QString& pdf)
{
    QProcess p;
    p.start("pdftotext", {"-enc", "UTF-8", "-layout", pdf, "-"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split('\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

}  // namespace

class QtPrinterTest : public QObject {
    Q_OBJECT

private slots:
    void aMeasurementListIntoAPdfFile()
    {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty()) QSKIP("pdftotext (poppler-utils) is not installed");
        QTemporaryDir dir;
        const QString pdf = dir.filePath("liste.pdf");
        QtPrinter printer(pdf.toStdString());
        RecordingReporter reporter;
        QtDateTimeTexts texts;
        CPrint print(printer, reporter, texts);
        QVERIFY(print.PrinterAvailable());
        QCOMPARE(QString::fromStdString(print.PrinterName()), pdf);
        QVERIFY(print.PrintMVals({"Nebo 210 IR", "N21-7", "Meier", DateTime{2024, 3, 7, 9, 5, 3}, Records(150)}));
        QVERIFY(reporter.boxes.empty());
        const QStringList pages = PdfPages(pdf);
        const int perPage = print.LinesPerPage();
        QVERIFY2(perPage > 20 && perPage < 150, qPrintable(QString::number(perPage)));
        // Above the foot's two lines: 9 lines before the records on the first page, two empty
        // lines and the column titles on every further one.
        const int first = perPage - 2 - 9, further = perPage - 2 - 3;
        const int pagesExpected = 1 + (150 - first + further - 1) / further;
        QCOMPARE(pages.size(), pagesExpected);
        QVERIFY(pages[0].contains("Messgerät: Nebo 210 IR"));
        QVERIFY(pages[0].contains("1; 07.03.24; 09:01; Probe 1; 0.52; NTU; OK;"));
        QVERIFY(!pages[1].contains("Messgerät:"));  // the header is not repeated
        QVERIFY(pages[1].contains(QString("%1; 07.03.24").arg(first + 1)));
        QVERIFY(pages.last().contains("150; 07.03.24; 09:01; Probe 150; 0.52; NTU; OK;"));
        for (int p = 0; p < pages.size(); ++p) {
            QVERIFY2(pages[p].contains("Nr.; Datum; Zeit; ID; Wert; Einheit; Status;"), qPrintable(pages[p]));
            QVERIFY2(pages[p].contains(QString("Seite %1 von %2").arg(p + 1).arg(pages.size())), qPrintable(pages[p]));
        }
    }

    void aMeasurementListOnTheDefaultPrinter()
    {
        const QString folder = qEnvironmentVariable("KELVRA_PRINT_PDF_DIR");
        const QString queue = qEnvironmentVariable("KELVRA_PRINT_QUEUE");
        if (folder.isEmpty() || queue.isEmpty())
            QSKIP("no print queue for the tests (scripts/print-queue.sh sets one up, as root)");
        QtPrinter printer;
        QCOMPARE(QString::fromStdString(printer.DefaultPrinterName()), queue);
        RecordingReporter reporter;
        QtDateTimeTexts texts;
        CPrint print(printer, reporter, texts);
        QVERIFY(print.PrinterAvailable());
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QVERIFY(print.PrintMVals({"Quantilux pH", "QP1", "Meier", DateTime{2024, 3, 7, 9, 5, 3}, Records(3)}));
        QVERIFY(reporter.boxes.empty());
        // The queue hands the job to the PDF writer; its file is the newest one in the folder.
        QString pdf;
        QElapsedTimer waited;
        waited.start();
        while (pdf.isEmpty() && waited.elapsed() < 60000) {
            for (const QFileInfo& f : QDir(folder).entryInfoList({"*.pdf"}, QDir::Files, QDir::Time))
                if (f.lastModified() >= before && f.size() > 0) {
                    pdf = f.filePath();
                    break;
                }
            if (pdf.isEmpty()) QThread::msleep(100);
        }
        QVERIFY2(!pdf.isEmpty(), "no PDF came out of the queue");
        QTRY_VERIFY_WITH_TIMEOUT(PdfPages(pdf).join("").contains("3; 07.03.24; 09:01; Probe 3"), 10000);
        const QString text = PdfPages(pdf).join("");
        QVERIFY(text.contains("Messgerät: Quantilux pH"));
        // The 14 titles are wider than the page: they continue on a second line, none cut.
        QVERIFY2(QString(text).remove(QRegularExpression("\\s"))
                     .contains("Nr.;Datum;Zeit;ID;PROG;Zit.;AR/BW/Cal;Verd.;Wert1;Einheit1;Status1;Wert2;Einheit2;Status2;"),
                 qPrintable(text));
        QVERIFY(text.contains("Seite 1 von 1"));
    }
};

QTEST_MAIN(QtPrinterTest)
#include "QtPrinterTest.moc"
