#pragma once
// The measurement data file: four header values and the meter's record lines.
//   METER;S/N;USER;DATE;TIME
//   <meter>;<serial number>;<user>;<M/D/YYYY>;<H:M:S>
//   (empty line)
//   <column header line of the meter's column set>
//   <record lines as the meter sent them, the last one without a line end>
#include <cstdint>
#include <string>

#include "core/Convert.h"

namespace kelvra {

class CDevice;
class Reporter;

namespace meas {
inline constexpr const char* kHeaderLine = "METER;S/N;USER;DATE;TIME";
inline constexpr const char* kColumns14 = "NO;DATE;TIME;ID;PROG;CIT;AR/BV;DIL;VALUE1;UNIT1;VALID1;VALUE2;UNIT2;VALID2";
inline constexpr const char* kColumns10 = "NO;DATE;TIME;ID;VALUE;UNIT;VALID;FLAGS;CALDATE;CALTIME";
inline constexpr const char* kColumns7 = "NO;DATE;TIME;ID;VALUE;UNIT;VALID";
// The date a data set has before any import: 1 January 2000, 00:00:00.
inline constexpr DateTime kNoDate{2000, 1, 1, 0, 0, 0};
}  // namespace meas

class CMeasVal {
public:
    CMeasVal(const CDevice& device, Reporter& reporter) : m_device(device), m_reporter(reporter) {}

    bool SaveFile(const std::string& strMVals, const std::string& strMeter, const std::string& strSerNo,
                  const std::string& strUser, const DateTime& curDate, const std::string& strFileName);
    // 0 read; -1 unexpected error; -2 no such file; -3 reading failed; -4 not a data file.
    int16_t OpenFile(std::string& strMVals, std::string& strMeter, std::string& strSerNo, std::string& strUser,
                     DateTime& curDate, const std::string& strFileName);

    // The whole file text of a data set, and its parsing (false: not a data file).
    std::string FileText(const std::string& strMVals, const std::string& strMeter, const std::string& strSerNo,
                         const std::string& strUser, const DateTime& curDate) const;
    bool ParseFileText(const std::string& text, std::string& strMVals, std::string& strMeter, std::string& strSerNo,
                       std::string& strUser, DateTime& curDate) const;

private:
    const CDevice& m_device;
    Reporter& m_reporter;
};

// "3/7/2024" and "9:5:3": no leading zeros, whatever the system's settings.
std::string FileDateText(const DateTime& dt);
std::string FileTimeText(const DateTime& dt);

}  // namespace kelvra
