/*
 * Draws a document line by line with a QPainter on a QPrinter, which is either the system's
 * default printer or an A4 PDF file when a path is given. BeginDocument makes a new printer and
 * painter each time, and PrintLine, NewPage and EndDocument need it to have succeeded; otherwise
 * they report the printer-start message. m_y is the shared pen position: each printed line moves
 * it down, and NewPage sets it back to 0. Measuring and drawing both expand tabs through
 * PrintedText, so measured widths match the printed text.
 */
#include "platform/QtPrinter.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "core/StringTable.h"

namespace kelvra {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;

// A tab goes to the next multiple of eight characters, as on a typewriter. Qt's own tab stops
// grow with the printer's resolution: on a page of 1200 dpi one tab is wider than the page, and
// a protocol's buffer-point line would be cut at its first tab.
QString PrintedText(const std::string& s)
{
    const QString text = Q(s);
    if (!text.contains('\t')) return text;
    QString expanded;
    for (const QChar c : text) {
        if (c != '\t') {
            expanded += c;
            continue;
        }
        // The do-while always adds at least one space, counted on the expanded text: "ab\t" gets 6
        // spaces (up to column 8), and a tab at column 8 gets 8.
        do expanded += ' ';
        while (expanded.size() % 8 != 0);
    }
    return expanded;
}

}  // namespace

QtPrinter::QtPrinter() = default;

QtPrinter::QtPrinter(const std::string& pdfPath) : m_pdfPath(pdfPath) {}

QtPrinter::~QtPrinter()
{
    // A job that failed half-way is not handed to the printer.
    if (m_painter && m_painter->isActive()) {
        m_printer->abort();
        m_painter->end();
    }
}

int QtPrinter::PrinterCount()
{
    // In PDF mode the file counts as the one printer and serves as its name.
    if (!m_pdfPath.empty()) return 1;
    return static_cast<int>(QPrinterInfo::availablePrinterNames().size());
}

std::string QtPrinter::DefaultPrinterName()
{
    if (!m_pdfPath.empty()) return m_pdfPath;
    return QPrinterInfo::defaultPrinterName().toStdString();
}

bool QtPrinter::BeginDocument(std::string& error)
{
    // A job still running is aborted, so a restarted document never sends the unfinished pages.
    if (m_painter && m_painter->isActive()) {
        m_printer->abort();
        m_painter->end();
    }
    m_painter.reset();
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setDocName("Kelvra");
    if (!m_pdfPath.empty()) {
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setOutputFileName(Q(m_pdfPath));
        m_printer->setPageSize(QPageSize(QPageSize::A4));
    } else if (QPrinterInfo::defaultPrinterName().isEmpty()) {
        error = ResText(1211);
        return false;
    }
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_printer.get())) {
        error = ResFormat(txt::kPrinterCannotStart, {DefaultPrinterName()});
        return false;
    }
    // BeginDocument replaces m_font, so a font size set before BeginDocument is lost and must be
    // set again.
    m_font = m_painter->font();  // the printer's default face
    m_y = 0;
    return true;
}

void QtPrinter::SetFontSize(double points)
{
    m_font.setPointSizeF(points);
    if (m_painter) m_painter->setFont(m_font);
}

double QtPrinter::TextWidth(const std::string& text)
{
    const QFontMetricsF fm(m_font, m_printer.get());
    return fm.boundingRect(QRectF(0, 0, 1e9, 1e9), kTextFlags, PrintedText(text)).width();
}

double QtPrinter::TextHeight(const std::string& text)
{
    const QFontMetricsF fm(m_font, m_printer.get());
    return fm.boundingRect(QRectF(0, 0, 1e9, 1e9), kTextFlags, PrintedText(text)).height();
}

// Without BeginDocument there is no printer, and both printable sizes are 0.
double QtPrinter::PrintableWidth() { return m_printer ? m_printer->pageRect(QPrinter::DevicePixel).width() : 0; }

double QtPrinter::PrintableHeight() { return m_printer ? m_printer->pageRect(QPrinter::DevicePixel).height() : 0; }

bool QtPrinter::PrintLine(const std::string& text, std::string& error)
{
    if (!m_painter || !m_painter->isActive()) {
        error = ResFormat(txt::kPrinterCannotStart, {DefaultPrinterName()});
        return false;
    }
    // Every line advances by the height of "test" in the current font, whatever its own text. The
    // position is never checked against PrintableHeight, so the caller has to call NewPage.
    const double height = TextHeight("test");
    m_painter->drawText(QRectF(0, m_y, PrintableWidth(), height), kTextFlags, PrintedText(text));
    m_y += height;
    return true;
}

bool QtPrinter::NewPage(std::string& error)
{
    if (!m_printer || !m_printer->newPage()) {
        error = ResFormat(txt::kPrinterCannotStart, {DefaultPrinterName()});
        return false;
    }
    m_y = 0;
    return true;
}

bool QtPrinter::EndDocument(std::string& error)
{
    // end() finishes the job and hands it to the printer or the PDF file; a failure here gets the
    // same message as a failed start.
    if (!m_painter || !m_painter->end()) {
        error = ResFormat(txt::kPrinterCannotStart, {DefaultPrinterName()});
        return false;
    }
    return true;
}

}  // namespace kelvra
