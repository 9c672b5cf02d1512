#pragma once
// The calibration protocol of the run: the meter's last pH or turbidity calibration, read from
// the meter or a protocol file, with the LOT data the user keeps beside it. One instance lives
// in Services, so both protocol windows and printing see the protocol last read.
//
// A reading (meter or file) goes into a fresh record, which replaces the held protocol only
// when it succeeded: a wrong file or a failed reading never costs the protocol held and its
// unsaved LOT data.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "calprot/CalProtocolRecord.h"
#include "link/MeterResult.h"

namespace kelvra {

class CCommunication;
class CConfig;
class CDevice;
class CLogin;
class CSerialLink;
class DateTimeTexts;
class Reporter;

class CCalProtocol {
public:
    CCalProtocol(CDevice& device, CLogin& login, CConfig& config, CSerialLink& link,
                 const CCommunication& communication, DateTimeTexts& dateTimes, Reporter& reporter)
        : m_device(device), m_login(login), m_config(config), m_link(link), m_communication(communication),
          m_dateTimes(dateTimes), m_reporter(reporter)
    {
    }

    // The working directory, taken from CConfig when first asked (so that building the shared
    // objects writes no configuration file); the protocol operations do not use it.
    std::string WorkDir();
    // Stores the folder through CConfig and keeps what CConfig then gives back.
    bool SetWorkDir(const std::string& strWorkDir);

    // Reads the meter's last pH protocol ("U.586") or turbidity protocol ("U.587" with
    // `fExtended`, else "U.585"). No meter online: the protocol is cleared and it succeeds.
    // It fails, with the reasons, for no, a refused or a malformed answer; the held protocol stays.
    MeterResult UpdateFromMeter(ProtocolKind kind, bool fExtended);

    bool IsProtocolValid() const { return m_record.fValid; }
    bool IsProtocolPH() const { return m_record.kind == ProtocolKind::PH; }
    // The held record as it is (also when invalid).
    const CalProtocolRecord& Protocol() const { return m_record; }

    // False without a valid protocol.
    bool GetProtocolDate(int16_t& nYear, int16_t& nMonth, int16_t& nDay);
    bool GetProtocolHeader(std::string& strMeter, std::string& strSerNo, std::string& strUser) const;
    // The date and time in the user's short-date and long-time forms; the first n elements of
    // the arrays get the standards or buffer points. False unless a valid protocol of that kind
    // is held.
    bool GetProtocolTurbidity(std::string& strMeter, std::string& strSerNo, std::string& strUser,
                              std::string& strCalData, std::string& strCalTime, std::string& strCalInterval_d,
                              std::string& strCalMode, int16_t& nNumCalPoints,
                              std::array<std::string, calprot::kMaxStandards>& strCalStds_FNUNTU);
    bool GetProtocolPH(std::string& strMeter, std::string& strSerNo, std::string& strUser, std::string& strCalData,
                       std::string& strCalTime, std::string& strCalInterval_d, std::string& strMode,
                       std::string& strSlope, std::string& strAsy, std::string& strSensQuality, bool& fShowTempF,
                       bool& fShowSlopePC, int16_t& nNumCalPoints,
                       std::array<std::string, calprot::kMaxBufferPoints>& strPHValues,
                       std::array<std::string, calprot::kMaxBufferPoints>& strVoltageValues_mV,
                       std::array<std::string, calprot::kMaxBufferPoints>& strTempValues_C);

    // Writes the protocol file, replacing the file safely; false without a valid protocol.
    bool SaveToFile(const std::string& strFilePath);
    // Reads a protocol file; false (the held protocol stays) for a missing, unreadable or
    // malformed file, with a box where the file says what is wrong with it.
    bool ReadFromFile(const std::string& strFilePath);
    // The same for a window that shows one kind: a file of the other kind is not taken either
    // (false, `fOtherKind` set), so the protocol shown stays the one held.
    bool ReadFromFile(const std::string& strFilePath, ProtocolKind kind, bool& fOtherKind);

    double TempGetFahrenheit(double TempGradCelsius) const { return TempGradCelsius * 9 / 5 + 32; }

    // The LOT data, in either state of the protocol. Data set that differ from those held are a
    // change of the protocol until it is saved or replaced by another reading.
    bool SetChargeID(const CalProtocolLot& lot);
    const CalProtocolLot& GetChargeID() const { return m_record.lot; }
    bool LotChanged() const { return m_fLotChanged; }
    // The user chose to leave the changed LOT data unsaved; they stay held.
    void ClearLotChanged() { m_fLotChanged = false; }

    // Texts as the windows and the printout show them. The slope in per cent is the leading
    // number of the slope divided by -59.16, times 100; a temperature in °F is converted from
    // the leading number of the °C text; both with one decimal and the user's separator.
    std::string SlopeText(const std::string& strSlope, bool fShowSlopePC);
    std::string TemperatureText(const std::string& strTemp, bool fShowTempF);
    static std::string IntervalText(const std::string& strCalInterval_d);  // "7 Tag(e)"
    static std::string VoltageText(const std::string& mV);                 // "172 mV"
    static std::string StandardText(const std::string& value);             // "0.02 FNU/NTU"

    // The file name the save dialogs propose for the held protocol: kind "pH", or "Turb " and
    // the calibration type; false without a valid protocol.
    bool ProposedFileName(std::string& name);

private:
    void ClearProtocol() { TakeRecord(CalProtocolRecord{}); }
    // A new protocol in place of the held one, with no changes of its own yet.
    void TakeRecord(CalProtocolRecord record)
    {
        m_record = std::move(record);
        m_fLotChanged = false;
    }
    bool ReadRecord(const std::string& strFilePath, CalProtocolRecord& read);
    AskOutcome FetchAnswer(const std::string& command, std::string& answer);
    // What both kinds hand out; false unless a valid protocol of the kind is held.
    bool GetProtocolCommon(ProtocolKind kind, std::string& strMeter, std::string& strSerNo, std::string& strUser,
                           std::string& strCalData, std::string& strCalTime, std::string& strCalInterval_d,
                           std::string& strCalMode, int16_t& nNumCalPoints) const;
    std::string OneDecimal(double value) const;

    CDevice& m_device;
    CLogin& m_login;
    CConfig& m_config;
    CSerialLink& m_link;
    const CCommunication& m_communication;
    DateTimeTexts& m_dateTimes;
    Reporter& m_reporter;
    CalProtocolRecord m_record;
    bool m_fLotChanged = false;
    std::optional<std::string> m_strWorkDir;
};

}  // namespace kelvra
