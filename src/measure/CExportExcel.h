#pragma once
// A measurement data set as a worksheet: the header block in rows 2 to 6, the captions in
// row 8, one row of typed cells per record from row 9 on.
#include <string>

#include "core/Convert.h"

namespace kelvra {

class CDevice;
class DateTimeTexts;
class EventPump;
class Reporter;

class CExportExcel {
public:
    CExportExcel(const CDevice& device, Reporter& reporter, DateTimeTexts& dateTimes, EventPump* pump = nullptr)
        : m_device(device), m_reporter(reporter), m_dateTimes(dateTimes), m_pump(pump)
    {
    }

    // Writes `strFileName` (replacing a file of that name once it is complete); false when the
    // export failed, and then the previous file stays.
    bool SetMVals(const std::string& strMVals, const std::string& strMeter, const std::string& strSerNo,
                  const std::string& strUser, const DateTime& curDate, const std::string& strFileName);

private:
    const CDevice& m_device;
    Reporter& m_reporter;
    DateTimeTexts& m_dateTimes;
    EventPump* m_pump;
};

}  // namespace kelvra
