#pragma once
// What the user works on in a document: the meter's measurement text with the four header
// values of its import. The file, the export, the printout, the grid and the command line all
// take this one value; the document holds it once.
#include <string>

#include "core/Convert.h"

namespace kelvra {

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

}  // namespace kelvra
