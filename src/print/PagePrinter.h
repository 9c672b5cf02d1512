#pragma once
// Printing plain lines of text on the system's default printer, laid out on pages. Every line
// starts 12 blanks in. A line wider than the page continues on the next line, broken after a
// "; " and indented further, so every field prints whole; only a single field wider than the
// whole page is cut. The pages are laid out before the first is printed: every page after the
// first starts with two empty lines and the column titles again, and every page ends with
// "Seite N von M". The measurement list and the calibration protocol both print this way.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelvra {

class Printer;
class Reporter;

class PagePrinter {
public:
    // `letEventsRun` runs after each page, and a printout may call it more often (the windows
    // repaint during a long printout).
    PagePrinter(Printer& printer, Reporter& reporter, std::function<void()> letEventsRun = {})
        : m_printer(printer), m_reporter(reporter), m_letEventsRun(std::move(letEventsRun))
    {
    }
    virtual ~PagePrinter() = default;

    bool PrinterAvailable();
    // The default printer's name; "" (after an error box) when it cannot be asked.
    std::string PrinterName();

    // A printout of the given lines (the calibration protocol's, composed where the protocol is
    // known), through the same job and page rules.
    bool PrintLines(const std::vector<std::string>& lines);

    int16_t LinesPerPage() const { return m_linesPerPage; }
    // Whether the last failed printout has told the user why, in a box that already says that
    // printing failed.
    bool FailureReported() const { return m_failureReported; }

    // The 12 blanks every printed line that is not empty starts with.
    static constexpr const char* kIndent = "            ";
    // Where a line continues after a break: four blanks further in than the line's start.
    static constexpr const char* kContinuationIndent = "                ";
    // The lines at the foot of every page: an empty one and "Seite N von M".
    static constexpr int kFootLines = 2;

protected:
    // Starts a job: 11 points, lines per page from the page's height, no page laid out yet.
    bool StartJob();
    // One line of the printout laid out: broken to the page's width, kept on one page where a
    // page can hold it, a new page started where this one is full.
    void AddLine(const std::string& text);
    // The column titles: laid out as a line, and repeated at the top of every later page.
    void AddColumnTitles(const std::string& text);
    // Prints the pages laid out, each with its foot; false (after an error box) when the printer
    // failed.
    bool PrintPages();
    bool EndJob();
    // A whole printout: the job, `body` laying out its lines, the pages printed, the end of the
    // document.
    bool Job(const std::function<bool()>& body);
    void LetEventsRun()
    {
        if (m_letEventsRun) m_letEventsRun();
    }

    Printer& m_printer;
    Reporter& m_reporter;

private:
    bool Failed(const std::string& error);
    bool Fits(const std::string& text);
    std::string CutToPage(const std::string& text);
    std::vector<std::string> Wrap(const std::string& text);
    void NewPage();
    size_t Room() const;       // the lines of a page above its foot
    size_t TopLines() const;   // the lines a page after the first starts with

    std::function<void()> m_letEventsRun;
    int16_t m_linesPerPage = 0;
    double m_width = 0;
    std::vector<std::vector<std::string>> m_pages;
    std::vector<std::string> m_titles;
    size_t m_topLines = 0;  // the lines every page after the first starts with, on the last page
    bool m_failureReported = false;
};

}  // namespace kelvra
