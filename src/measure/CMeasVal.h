#pragma once
// The measurement data file: four header values and the meter's record lines.
//   METER;S/N;USER;DATE;TIME
//   <meter>;<serial number>;<user>;<M/D/YYYY>;<H:M:S>
//   (empty line)
//   <column line of the meter's column set (DeviceCatalogue)>
//   <record lines as the meter sent them, the last one without a line end>
#include <cstdint>
#include <string>

#include "core/Convert.h"
#include "measure/MeasurementDataSet.h"

namespace kelvra {

class CDevice;
class Reporter;

namespace meas {
inline constexpr const char* kHeaderLine = "METER;S/N;USER;DATE;TIME";
}  // namespace meas

class CMeasVal {
public:
    // With `device`, a data set without a meter name is written with the column set of the
    // recognised meter, as the window shows it; without, with that of no meter.
    explicit CMeasVal(Reporter& reporter, const CDevice* device = nullptr) : m_reporter(reporter), m_device(device) {}

    bool SaveFile(const MeasurementDataSet& data, const std::string& strFileName);
    // 0 read; -1 unexpected error; -2 no such file; -3 reading failed; -4 not a data file.
    int16_t OpenFile(MeasurementDataSet& data, const std::string& strFileName);

    // The whole file text of a data set, and its parsing (false: not a data file). The header
    // values are written so that the file reads back: ";" becomes ".", CR and LF a blank.
    std::string FileText(const MeasurementDataSet& data) const;
    bool ParseFileText(const std::string& text, MeasurementDataSet& data) const;

private:
    Reporter& m_reporter;
    const CDevice* m_device;
};

// A header value as the file can hold it: ";" becomes ".", CR and LF become a blank.
std::string HeaderFieldText(const std::string& value);

// "3/7/2024" and "9:5:3": no leading zeros, whatever the system's settings.
std::string FileDateText(const DateTime& dt);
std::string FileTimeText(const DateTime& dt);

}  // namespace kelvra
