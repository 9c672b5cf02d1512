#include "measure/CPrint.h"

#include <cmath>
#include <exception>
#include <limits>
#include <vector>

#include "core/CodePage.h"
#include "core/Platform.h"
#include "core/Reporter.h"
#include "core/StringTable.h"
#include "link/CDevice.h"
#include "link/DeviceCatalogue.h"
#include "measure/CImportMVal.h"

namespace kelvra {

bool CPrint::Failed(const std::string& error)
{
    // One box that says both that the printout failed and why.
    m_reporter.Error(JoinLines({ResText(1209), error}));
    m_failureReported = true;
    return false;
}

bool CPrint::PrinterAvailable()
{
    try {
        return m_printer.PrinterCount() > 0;
    } catch (const std::exception& e) {
        m_reporter.Error(e.what());
        return false;
    }
}

std::string CPrint::PrinterName()
{
    try {
        return m_printer.DefaultPrinterName();
    } catch (const std::exception& e) {
        m_reporter.Error(e.what());
        return "";
    }
}

bool CPrint::StartJob()
{
    m_failureReported = false;
    std::string error;
    if (!m_printer.BeginDocument(error)) return Failed(error);
    m_printer.SetFontSize(11);
    const double lineHeight = m_printer.TextHeight("test");
    if (!(lineHeight > 0)) return Failed(ResText(txt::kPrinterNoLineHeight));
    const double lines = std::round(m_printer.PrintableHeight() / lineHeight - 2);
    // A page that holds no line at all (or a printer reporting nonsense) prints nothing.
    if (!std::isfinite(lines) || lines < 1) return Failed(ResText(txt::kPrinterNoLineHeight));
    m_linesPerPage = static_cast<int16_t>(std::min<double>(lines, std::numeric_limits<int16_t>::max()));
    m_lineCounter = 0;
    return true;
}

bool CPrint::PrintLine(const std::string& text)
{
    std::string line = text;
    const double width = m_printer.PrintableWidth();
    while (!line.empty() && m_printer.TextWidth(line) > width) line = Utf8Left(line, Utf8Length(line) - 1);
    std::string error;
    if (m_lineCounter >= m_linesPerPage) {
        if (!m_printer.NewPage(error)) return Failed(error);
        m_lineCounter = 0;
        if (!PrintLine("") || !PrintLine("")) return false;
    }
    if (!m_printer.PrintLine(line, error)) return Failed(error);
    ++m_lineCounter;
    return true;
}

bool CPrint::EndJob()
{
    std::string error;
    if (!m_printer.EndDocument(error)) return Failed(error);
    return true;
}

// A whole printout: the job, `body` printing its lines, the end of the document; errors raised
// inside end it like any failed step.
bool CPrint::Job(const std::function<bool()>& body)
{
    try {
        return StartJob() && body() && EndJob();
    } catch (const std::exception& e) {
        m_reporter.Error(e.what());
        return false;
    }
}

bool CPrint::PrintLines(const std::vector<std::string>& lines)
{
    return Job([&] {
        for (const std::string& line : lines) {
            if (!PrintLine(line)) return false;
            LetEventsRun();
        }
        return true;
    });
}

bool CPrint::PrintMVals(const std::string& strDeviceName, const std::string& strSerNo, const std::string& strUser,
                        const DateTime& mvalDate, const std::string& strMVals)
{
    return Job([&] {
        const std::string indent = kIndent;
        const std::vector<std::string> header = {
            "",
            "",
            indent + ResText(1063) + " " + strDeviceName,
            indent + ResText(1064) + " " + strSerNo,
            indent + ResText(1176) + " " + strUser,
            indent + ResText(1049) + " " + m_dateTimes.ShortDate(mvalDate),
            indent + ResText(1050) + " " + m_dateTimes.LongTime(mvalDate),
            "",
        };
        for (const std::string& line : header)
            if (!PrintLine(line)) return false;
        const TableConfig config =
            catalogue::TableConfigFor(m_device ? m_device->ColumnSetMeter(strDeviceName) : strDeviceName);
        if (config.columns == 0) return false;
        std::string captions = indent;
        for (const std::string& caption : config.headers) captions += caption + "; ";
        if (!PrintLine(captions)) return false;
        RecordReader reader(strMVals);
        std::vector<std::string_view> fields;
        while (reader.Next(config.headers.size(), fields)) {
            std::string line = indent;
            for (std::string_view field : fields) {
                line += field;
                line += "; ";
            }
            if (!PrintLine(line)) return false;
            LetEventsRun();
        }
        return true;
    });
}

}  // namespace kelvra
