#include "print/PagePrinter.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <vector>

#include "core/CodePage.h"
#include "core/Platform.h"
#include "core/Reporter.h"
#include "core/StringTable.h"

namespace kelvra {

bool PagePrinter::Failed(const std::string& error)
{
    // One box that says both that the printout failed and why.
    m_reporter.Error(JoinLines({ResText(1209), error}));
    m_failureReported = true;
    return false;
}

bool PagePrinter::PrinterAvailable()
{
    try {
        return m_printer.PrinterCount() > 0;
    } catch (const std::exception& e) {
        m_reporter.Error(e.what());
        return false;
    }
}

std::string PagePrinter::PrinterName()
{
    try {
        return m_printer.DefaultPrinterName();
    } catch (const std::exception& e) {
        m_reporter.Error(e.what());
        return "";
    }
}

bool PagePrinter::StartJob()
{
    m_failureReported = false;
    std::string error;
    if (!m_printer.BeginDocument(error)) return Failed(error);
    m_printer.SetFontSize(11);
    const double lineHeight = m_printer.TextHeight("test");
    if (!(lineHeight > 0)) return Failed(ResText(txt::kPrinterNoLineHeight));
    const double lines = std::round(m_printer.PrintableHeight() / lineHeight - 2);
    // A page that holds no line besides its foot (or a printer reporting nonsense) prints nothing.
    if (!std::isfinite(lines) || lines < kFootLines + 1) return Failed(ResText(txt::kPrinterNoLineHeight));
    m_linesPerPage = static_cast<int16_t>(std::min<double>(lines, std::numeric_limits<int16_t>::max()));
    m_width = m_printer.PrintableWidth();
    m_pages.assign(1, {});
    m_titles.clear();
    m_topLines = 0;
    return true;
}

namespace {

std::string WithoutTrailingBlanks(const std::string& text)
{
    const size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace

// The blank after a line's last "; " is never seen on paper and may reach past the edge.
bool PagePrinter::Fits(const std::string& text) { return m_printer.TextWidth(WithoutTrailingBlanks(text)) <= m_width; }

// The longest start of `text` that fits, in whole characters.
std::string PagePrinter::CutToPage(const std::string& text)
{
    if (Fits(text)) return text;
    size_t fits = 0, wider = Utf8Length(text);
    while (wider - fits > 1) {
        const size_t middle = fits + (wider - fits) / 2;
        (Fits(Utf8Left(text, middle)) ? fits : wider) = middle;
    }
    return Utf8Left(text, fits);
}

std::vector<std::string> PagePrinter::Wrap(const std::string& text)
{
    if (Fits(text)) return {text};
    // A field never contains "; ": each piece is one field with the separator after it.
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t pos; (pos = text.find("; ", start)) != std::string::npos; start = pos + 2)
        pieces.push_back(text.substr(start, pos + 2 - start));
    if (start < text.size()) pieces.push_back(text.substr(start));
    std::vector<std::string> lines;
    std::string line = pieces.front();
    for (size_t i = 1; i < pieces.size(); ++i) {
        std::string longer = line + pieces[i];
        if (Fits(longer)) {
            line = std::move(longer);
            continue;
        }
        lines.push_back(CutToPage(line));
        line = kContinuationIndent + pieces[i];
    }
    lines.push_back(CutToPage(line));
    return lines;
}

size_t PagePrinter::Room() const { return static_cast<size_t>(m_linesPerPage - kFootLines); }

// Two empty lines and the titles; titles taller than the page give way to the lines they head.
size_t PagePrinter::TopLines() const { return std::min(2 + m_titles.size(), Room() - 1); }

void PagePrinter::NewPage()
{
    std::vector<std::string> top = {"", ""};
    top.insert(top.end(), m_titles.begin(), m_titles.end());
    top.resize(TopLines());
    m_topLines = top.size();
    m_pages.push_back(std::move(top));
}

void PagePrinter::AddLine(const std::string& text)
{
    const std::vector<std::string> lines = Wrap(text);
    // A broken line goes to the next page whole when it fits there and not here.
    std::vector<std::string>& page = m_pages.back();
    if (page.size() > m_topLines && page.size() + lines.size() > Room() && lines.size() <= Room() - TopLines())
        NewPage();
    for (const std::string& line : lines) {
        if (m_pages.back().size() >= Room()) NewPage();
        m_pages.back().push_back(line);
    }
}

void PagePrinter::AddColumnTitles(const std::string& text)
{
    AddLine(text);
    m_titles = Wrap(text);
}

bool PagePrinter::PrintPages()
{
    const std::string count = std::to_string(m_pages.size());
    const size_t room = Room();
    std::string error;
    for (size_t p = 0; p < m_pages.size(); ++p) {
        if (p > 0 && !m_printer.NewPage(error)) return Failed(error);
        std::vector<std::string> page = m_pages[p];
        // The foot sits at the bottom of the page, also on a last page that is not full.
        page.resize(room);
        page.push_back("");
        page.push_back(CutToPage(kIndent + ResFormat(txt::kPrintPageOf, {std::to_string(p + 1), count})));
        for (const std::string& line : page)
            if (!m_printer.PrintLine(line, error)) return Failed(error);
        LetEventsRun();
    }
    return true;
}

bool PagePrinter::EndJob()
{
    std::string error;
    if (!m_printer.EndDocument(error)) return Failed(error);
    return true;
}

// Errors raised inside end the printout like any failed step.
bool PagePrinter::Job(const std::function<bool()>& body)
{
    try {
        return StartJob() && body() && PrintPages() && EndJob();
    } catch (const std::exception& e) {
        m_reporter.Error(e.what());
        return false;
    }
}

bool PagePrinter::PrintLines(const std::vector<std::string>& lines)
{
    return Job([&] {
        for (const std::string& line : lines) AddLine(line);
        return true;
    });
}

}  // namespace kelvra
