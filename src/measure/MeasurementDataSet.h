#pragma once
// What the user works on in a document: the meter's measurement text with the four header
// values of its import. The file, the export, the printout, the grid and the command line all
// take this one value; the document holds it once.
#include <string>

#include "core/Convert.h"
#include "link/DeviceCatalogue.h"

namespace kelvra {

class CDevice;

namespace meas {
// The date a data set has before any import: 1 January 2000, 00:00:00.
inline constexpr DateTime kNoDate{2000, 1, 1, 0, 0, 0};
}  // namespace meas

struct MeasurementDataSet {
    std::string strMeter;  // the meter's device name
    std::string strSerNo;
    std::string strUser;
    DateTime curDate = meas::kNoDate;  // the PC's date and time of the import
    // The records as the meter sent them: CR LF, record lines separated by CR LF, the terminator.
    std::string strMVals;

    bool HasRecords() const { return !strMVals.empty(); }
};

// The column set of the data set's records: its meter's. With `device`, a data set without a
// meter name has the recognised meter's while it is online (as the document window shows it);
// without one, that of no meter.
ColumnSet ColumnsOf(const MeasurementDataSet& data, const CDevice* device);

}  // namespace kelvra
