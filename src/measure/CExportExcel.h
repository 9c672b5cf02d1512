#pragma once
// A measurement data set as a worksheet: the header block in rows 2 to 6, the captions in
// row 8, one row of typed cells per record from row 9 on.
#include <functional>
#include <string>

#include "core/Convert.h"
#include "measure/MeasurementDataSet.h"

namespace kelvra {

class CDevice;
class Clock;
class DateTimeTexts;
class Reporter;

class CExportExcel {
public:
    // `letEventsRun` runs now and then during a long export (the windows repaint), paced on
    // `clock`. With `device`, a data set without a meter name has the recognised meter's column set.
    CExportExcel(Reporter& reporter, DateTimeTexts& dateTimes, Clock& clock, std::function<void()> letEventsRun = {},
                 const CDevice* device = nullptr)
        : m_reporter(reporter), m_dateTimes(dateTimes), m_clock(clock), m_letEventsRun(std::move(letEventsRun)),
          m_device(device)
    {
    }

    // Writes the data set to `strFileName` with the column set of its meter (replacing a file of
    // that name once it is complete); false when the export failed, and then the previous file stays.
    bool SetMVals(const MeasurementDataSet& data, const std::string& strFileName);

    // Whether the last failed export has told the user why in a box of its own, which then
    // already says that the export failed.
    bool FailureReported() const { return m_failureReported; }

private:
    Reporter& m_reporter;
    DateTimeTexts& m_dateTimes;
    Clock& m_clock;
    std::function<void()> m_letEventsRun;
    const CDevice* m_device;
    bool m_failureReported = false;
};

}  // namespace kelvra
