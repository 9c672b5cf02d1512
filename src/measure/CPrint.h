#pragma once
// A measurement data set printed on the system's default printer: the meter's header, the column
// titles of its column set and one line per record, on the pages of PagePrinter.
#include <functional>
#include <string>

#include "core/Convert.h"
#include "measure/MeasurementDataSet.h"
#include "print/PagePrinter.h"

namespace kelvra {

class CDevice;
class DateTimeTexts;

class CPrint : public PagePrinter {
public:
    // `letEventsRun` runs after each record. With `device`, a data set without a meter name has
    // the recognised meter's column set.
    CPrint(Printer& printer, Reporter& reporter, DateTimeTexts& dateTimes, std::function<void()> letEventsRun = {},
           const CDevice* device = nullptr)
        : PagePrinter(printer, reporter, std::move(letEventsRun)), m_dateTimes(dateTimes), m_device(device)
    {
    }

    bool PrintMVals(const MeasurementDataSet& data);

private:
    DateTimeTexts& m_dateTimes;
    const CDevice* m_device;
};

}  // namespace kelvra
