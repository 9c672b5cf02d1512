#pragma once
// Printing on the system's default printer as plain lines of text: a measurement data set, and
// (with the calibration protocols) the protocol held. Every line starts 12 blanks in; a line
// wider than the page is cut at the right edge, never wrapped; every page after the first
// starts with two empty lines.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Convert.h"
#include "measure/MeasurementDataSet.h"

namespace kelvra {

class CDevice;
class DateTimeTexts;
class Printer;
class Reporter;

class CPrint {
public:
    // `letEventsRun` runs after each record (the windows repaint during a long printout). With
    // `device`, a data set without a meter name has the recognised meter's column set.
    CPrint(Printer& printer, Reporter& reporter, DateTimeTexts& dateTimes, std::function<void()> letEventsRun = {},
           const CDevice* device = nullptr)
        : m_printer(printer), m_reporter(reporter), m_dateTimes(dateTimes), m_letEventsRun(std::move(letEventsRun)),
          m_device(device)
    {
    }

    bool PrinterAvailable();
    // The default printer's name; "" (after an error box) when it cannot be asked.
    std::string PrinterName();
    bool PrintMVals(const std::string& strDeviceName, const std::string& strSerNo, const std::string& strUser,
                    const DateTime& mvalDate, const std::string& strMVals);
    bool PrintMVals(const MeasurementDataSet& data)
    {
        return PrintMVals(data.strMeter, data.strSerNo, data.strUser, data.curDate, data.strMVals);
    }

    // A printout of the given lines (the calibration protocol's, composed where the protocol is
    // known), through the same job and page rules.
    bool PrintLines(const std::vector<std::string>& lines);

    int16_t LinesPerPage() const { return m_linesPerPage; }
    // Whether the last failed printout has told the user why, in a box that already says that
    // printing failed.
    bool FailureReported() const { return m_failureReported; }

    // The 12 blanks every printed line that is not empty starts with.
    static constexpr const char* kIndent = "            ";

protected:
    // Starts a job: 11 points, lines per page from the page's height, the counter at 0.
    bool StartJob();
    // One line through the page-break rule; false (after an error box) when the printer failed.
    bool PrintLine(const std::string& text);
    bool EndJob();
    bool Job(const std::function<bool()>& body);
    void LetEventsRun()
    {
        if (m_letEventsRun) m_letEventsRun();
    }

    Printer& m_printer;
    Reporter& m_reporter;
    DateTimeTexts& m_dateTimes;

private:
    bool Failed(const std::string& error);

    std::function<void()> m_letEventsRun;
    const CDevice* m_device;
    int16_t m_lineCounter = 0;
    int16_t m_linesPerPage = 0;
    bool m_failureReported = false;
};

}  // namespace kelvra
