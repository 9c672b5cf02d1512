#pragma once
// One calibration protocol as a value: the meter's last pH or turbidity calibration with the
// LOT data of the standards. Values from the meter or a file are kept as the texts they came in;
// only the flags and the point count are numbers. The meter's answers and the protocol file are
// read into a fresh record, which takes the place of the held one only when it is complete.
#include <array>
#include <cstdint>
#include <string>

#include "core/Convert.h"
#include "link/DeviceCatalogue.h"

namespace kelvra {

namespace calprot {
inline constexpr int16_t kMaxBufferPoints = 3;
inline constexpr int16_t kMaxStandards = 5;
// The type and standards of a plain turbidity answer: the fixed three-point calibration.
inline constexpr const char* kPlainTurbidityMode = "3-P StdCAL";
inline constexpr std::array<const char*, 3> kPlainTurbidityStandards = {"0.02", "10.0", "1000"};
}  // namespace calprot

// The LOT ("Charge") data of the standards used, as the user typed them.
struct CalProtocolLot {
    std::string strLOTTotal;      // LOT of the set of standards
    std::string strExpiry;        // expiry of the set (free text)
    std::string strManufacturer;  // maker of the standards (free text)
    std::array<std::string, calprot::kMaxStandards> strLOTStd;  // LOT or comment of standard 1 to 5

    bool operator==(const CalProtocolLot&) const = default;
};

struct CalProtocolRecord {
    bool fValid = false;  // a complete protocol, from the meter or a file
    std::string strMeter;
    std::string strSerNo;
    std::string strUser;
    ProtocolKind kind = ProtocolKind::Turbidity;
    std::string strYear, strMonth, strDay;
    std::string strHour, strMin, strSec;
    std::string strCalInterval_d;
    std::string strCalMode;  // pH: the buffer set; turbidity: the calibration type
    int16_t nNumCalPoints = 0;
    // pH only.
    std::string strSlope;        // mV/pH
    std::string strAsy;          // mV
    std::string strSensQuality;  // the symbol ("+++", "Fehler", ...)
    bool fShowTempF = false;
    bool fShowSlopePC = false;
    std::array<std::string, calprot::kMaxBufferPoints> strPH, strVolt, strTemp;
    // Turbidity only: the standards in FNU/NTU.
    std::array<std::string, calprot::kMaxStandards> strStd;
    CalProtocolLot lot;

    bool operator==(const CalProtocolRecord&) const = default;
};

// The calibration's date and time, when its six texts are whole numbers that name a real
// moment (no month 13, no 31 April, no hour 24): a date the meter did not send is never made up.
bool CalibrationDateTime(const CalProtocolRecord& record, DateTime& when);
// A pH slope in per cent of the ideal -59.16 mV/pH (at 25 °C): the text's leading number.
double SlopePercent(const std::string& slopeText);
// A number the program computes for display, with one decimal and the user's separator.
std::string OneDecimal(double value, char decimalSeparator);

// The meter's answer to "U.586" or to "U.585"/"U.587", whole (lead-in and terminator included),
// into `record` (which the caller starts empty). False for a refusal or any malformed answer;
// nothing is read beyond the answer's last field.
bool ParsePHAnswer(const std::string& answer, CalProtocolRecord& record);
bool ParseTurbidityAnswer(const std::string& answer, CalProtocolRecord& record);

// The protocol file: ten ";" lines, the odd ones fixed headers.
namespace calprot {
inline constexpr const char* kHeaderLine1 = "METER;SERNO;USER;PH";
inline constexpr const char* kHeaderLine3 = "YEAR;MONTH;DAY;HOUR;MIN;SEC;INTERVAL;MODE;SLOPE;ASY;QUAL;SHOWF;SHOWPC";
inline constexpr const char* kHeaderLine5 = "CALPTS;PH1;VOLT1;TEMP1;PH2;VOLT2;TEMP2;PH3;VOLT3;TEMP3";
inline constexpr const char* kHeaderLine7 = "LOTTOTAL;EXPIRY;MANUF;STDLOW;STDMID;STDHIGH;STD4;STD5";
inline constexpr const char* kHeaderLine9 = "CALPTS;TURB1;TURB2;TURB3;TURB4;TURB5";
}  // namespace calprot

// The whole file text of a valid record ("" for an invalid one). A ";" in a value becomes ","
// and a CR or LF a blank, so the fields never shift when the file is read back.
std::string FormatProtocolFile(const CalProtocolRecord& record);

// Reads a file text into `record` (which the caller starts empty). False when it is no protocol
// file; `reason` then says why where a box should tell it (a value that is no flag or number,
// a missing or short line), and stays empty for a file that is plainly of another kind.
bool ParseProtocolFile(const std::string& text, CalProtocolRecord& record, std::string& reason);

// "CalProt " + kind + " " + yyyy + mm + dd, the name the save dialogs propose (no folder, no
// extension). `kind` is "pH", "Turb" or "Turb " with the calibration type; characters a file
// system refuses become "_", whatever the meter's type text holds.
std::string ProposedProtocolFileName(const std::string& kind, int year, int month, int day);

}  // namespace kelvra
