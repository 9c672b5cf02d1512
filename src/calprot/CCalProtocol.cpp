/*
 * Implements the held calibration protocol. Meter answers and protocol files are parsed into a
 * local CalProtocolRecord, and only a successful parse is handed to TakeRecord, so a failure
 * leaves m_record and its LOT flag as they were. GetProtocolPH and GetProtocolTurbidity both go
 * through GetProtocolCommon, which checks validity, kind, point count and date before copying
 * anything out. The text helpers format the values those getters return. m_fLotChanged is raised
 * only by SetChargeID and cleared by TakeRecord, a successful SaveToFile and ClearLotChanged.
 */
#include "calprot/CCalProtocol.h"

#include <exception>

#include "settings/CConfig.h"
#include "settings/CLogin.h"
#include "core/CCSVFile.h"
#include "core/Convert.h"
#include "core/FileIO.h"
#include "core/Platform.h"
#include "core/Reporter.h"
#include "core/StringTable.h"
#include "link/CDevice.h"
#include "link/MeterConversation.h"

namespace kelvra {

std::string CCalProtocol::WorkDir()
{
    // Filled on the first call and cached; after that the value changes only through SetWorkDir.
    if (!m_strWorkDir) m_strWorkDir = m_config.WorkDir();
    return *m_strWorkDir;
}

bool CCalProtocol::SetWorkDir(const std::string& strWorkDir)
{
    const bool stored = m_config.SetWorkDir(strWorkDir);
    // Re-read even when storing failed, so the cache always holds what CConfig reports rather than
    // the folder that was asked for.
    m_strWorkDir = m_config.WorkDir();
    return stored;
}

AskOutcome CCalProtocol::FetchAnswer(const std::string& command, std::string& answer)
{
    // The greeting must come back complete before the command is sent; otherwise its outcome is
    // returned and `answer` is left untouched.
    MeterConversation talk(m_link, m_communication, 4);
    const MeterAnswer greeting = talk.Open();
    if (!greeting.Complete()) return greeting.outcome;
    MeterAnswer a = talk.Ask(command);
    answer = std::move(a.text);
    return a.outcome;
}

MeterResult CCalProtocol::UpdateFromMeter(ProtocolKind kind, bool fExtended)
{
    MeterReasons reasons(m_link);
    try {
        if (!m_device.Online()) {
            ClearProtocol();
            // With no meter online the protocol is cleared and the call still reports success.
            return reasons.Result(true);
        }
        std::string answer;
        const bool ph = kind == ProtocolKind::PH;
        // A pH request always sends "U.586" and ignores fExtended; for turbidity, fExtended
        // selects "U.587" over "U.585".
        const AskOutcome outcome = FetchAnswer(ph ? "U.586" : (fExtended ? "U.587" : "U.585"), answer);
        // A Refused outcome still goes on to parsing; if its text does not parse, the failure
        // carries that outcome.
        if (outcome != AskOutcome::Answered && outcome != AskOutcome::Refused) return reasons.Result(false, outcome);
        // A fresh record, so a parse failure leaves m_record unchanged.
        CalProtocolRecord read;
        if (!(ph ? ParsePHAnswer(answer, read) : ParseTurbidityAnswer(answer, read)))
            return reasons.Result(false, outcome);
        // The header fields come from the device and the login, not from the meter's answer.
        read.strMeter = m_device.DeviceName();
        read.strSerNo = m_device.SerialNumber();
        read.strUser = m_login.UserName();
        read.fValid = true;
        TakeRecord(std::move(read));  // a reading from the meter starts without LOT data
        return reasons.Result(true);
    } catch (const std::exception& e) {
        reasons.Add(e.what());
        return reasons.Result(false);
    }
}

bool CCalProtocol::GetProtocolDate(int16_t& nYear, int16_t& nMonth, int16_t& nDay)
{
    if (!m_record.fValid) return false;
    int16_t y = 0, m = 0, d = 0;
    // This only checks that each part is an int16; unlike GetProtocolCommon, it does not check
    // that the parts form a real date.
    if (!TryParseInt16(m_record.strYear, y) || !TryParseInt16(m_record.strMonth, m) || !TryParseInt16(m_record.strDay, d))
        return false;
    nYear = y;
    nMonth = m;
    nDay = d;
    return true;
}

bool CCalProtocol::GetProtocolHeader(std::string& strMeter, std::string& strSerNo, std::string& strUser) const
{
    if (!m_record.fValid) return false;
    strMeter = m_record.strMeter;
    strSerNo = m_record.strSerNo;
    strUser = m_record.strUser;
    return true;
}

bool CCalProtocol::GetProtocolCommon(ProtocolKind kind, std::string& strMeter, std::string& strSerNo, std::string& strUser,
                                     std::string& strCalData, std::string& strCalTime, std::string& strCalInterval_d,
                                     std::string& strCalMode, int16_t& nNumCalPoints) const
{
    const CalProtocolRecord& r = m_record;
    const int16_t slots = kind == ProtocolKind::PH ? calprot::kMaxBufferPoints : calprot::kMaxStandards;
    // The count is bounded by the slots of the requested kind, so the callers' loops up to
    // nNumCalPoints stay inside their arrays.
    if (!r.fValid || r.kind != kind || r.nNumCalPoints < 0 || r.nNumCalPoints > slots) return false;
    DateTime when;
    // The stored texts must compose to a real moment before they are formatted in the user's date
    // and time forms.
    if (!CalibrationDateTime(r, when)) return false;
    // Its result can be ignored because fValid was checked above.
    GetProtocolHeader(strMeter, strSerNo, strUser);
    strCalData = m_dateTimes.ShortDate(when);
    strCalTime = m_dateTimes.LongTime(when);
    strCalInterval_d = r.strCalInterval_d;
    strCalMode = r.strCalMode;
    nNumCalPoints = r.nNumCalPoints;
    return true;
}

bool CCalProtocol::GetProtocolTurbidity(std::string& strMeter, std::string& strSerNo, std::string& strUser,
                                        std::string& strCalData, std::string& strCalTime,
                                        std::string& strCalInterval_d, std::string& strCalMode,
                                        int16_t& nNumCalPoints,
                                        std::array<std::string, calprot::kMaxStandards>& strCalStds_FNUNTU)
{
    try {
        if (!GetProtocolCommon(ProtocolKind::Turbidity, strMeter, strSerNo, strUser, strCalData, strCalTime, strCalInterval_d, strCalMode,
                               nNumCalPoints))
            return false;
        // Only the first nNumCalPoints entries are written; the rest of the caller's array keeps
        // its previous contents.
        for (int16_t i = 0; i < nNumCalPoints; ++i) strCalStds_FNUNTU[i] = m_record.strStd[i];
        return true;
    } catch (const std::exception& e) {
        m_reporter.Error(e.what());
        return false;
    }
}

bool CCalProtocol::GetProtocolPH(std::string& strMeter, std::string& strSerNo, std::string& strUser,
                                 std::string& strCalData, std::string& strCalTime, std::string& strCalInterval_d,
                                 std::string& strMode, std::string& strSlope, std::string& strAsy,
                                 std::string& strSensQuality, bool& fShowTempF, bool& fShowSlopePC,
                                 int16_t& nNumCalPoints,
                                 std::array<std::string, calprot::kMaxBufferPoints>& strPHValues,
                                 std::array<std::string, calprot::kMaxBufferPoints>& strVoltageValues_mV,
                                 std::array<std::string, calprot::kMaxBufferPoints>& strTempValues_C)
{
    try {
        if (!GetProtocolCommon(ProtocolKind::PH, strMeter, strSerNo, strUser, strCalData, strCalTime, strCalInterval_d, strMode,
                               nNumCalPoints))
            return false;
        const CalProtocolRecord& r = m_record;
        strSlope = r.strSlope;
        strAsy = r.strAsy;
        strSensQuality = r.strSensQuality;
        fShowTempF = r.fShowTempF;
        fShowSlopePC = r.fShowSlopePC;
        // Same rule as for turbidity: entries past r.nNumCalPoints in the three arrays are not
        // touched.
        for (int16_t i = 0; i < r.nNumCalPoints; ++i) {
            strPHValues[i] = r.strPH[i];
            strVoltageValues_mV[i] = r.strVolt[i];
            strTempValues_C[i] = r.strTemp[i];
        }
        return true;
    } catch (const std::exception& e) {
        m_reporter.Error(e.what());
        return false;
    }
}

bool CCalProtocol::SaveToFile(const std::string& strFilePath)
{
    try {
        if (!m_record.fValid) return false;
        // The LOT flag is cleared only after the write succeeded, so a failed save still counts as
        // unsaved changes.
        if (!CCSVFile(m_reporter).WriteFile(strFilePath, FormatProtocolFile(m_record))) return false;
        m_fLotChanged = false;
        return true;
    } catch (const std::exception& e) {
        m_reporter.Error(e.what());
        return false;
    }
}

bool CCalProtocol::ReadRecord(const std::string& strFilePath, CalProtocolRecord& read)
{
    try {
        // A missing file fails silently, with no error reported.
        if (!FileExists(strFilePath)) return false;
        std::string text;
        if (!CCSVFile(m_reporter).ReadFile(text, strFilePath)) return false;
        std::string reason;
        if (!ParseProtocolFile(text, read, reason)) {
            // Structural mismatches leave `reason` empty and show no message; only invalid values
            // and missing or short lines are reported.
            if (!reason.empty()) m_reporter.Error(reason);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        m_reporter.Error(e.what());
        return false;
    }
}

bool CCalProtocol::ReadFromFile(const std::string& strFilePath)
{
    CalProtocolRecord read;
    if (!ReadRecord(strFilePath, read)) return false;
    TakeRecord(std::move(read));
    return true;
}

bool CCalProtocol::ReadFromFile(const std::string& strFilePath, ProtocolKind kind, bool& fOtherKind)
{
    fOtherKind = false;
    CalProtocolRecord read;
    if (!ReadRecord(strFilePath, read)) return false;
    // A file of the other kind is parsed and then discarded, so the held record stays in place.
    if (read.kind != kind) {
        fOtherKind = true;
        return false;
    }
    TakeRecord(std::move(read));
    return true;
}

bool CCalProtocol::SetChargeID(const CalProtocolLot& lot)
{
    // Setting LOT data equal to the held data leaves the change flag as it is; the call always
    // returns true.
    if (lot == m_record.lot) return true;
    m_record.lot = lot;
    m_fLotChanged = true;
    return true;
}

std::string CCalProtocol::OneDecimal(double value) const { return kelvra::OneDecimal(value, m_dateTimes.DecimalSeparator()); }

std::string CCalProtocol::SlopeText(const std::string& strSlope, bool fShowSlopePC)
{
    if (!fShowSlopePC) return strSlope + " mV/pH";
    // Example: "-59.16" gives -59.16 / -59.16 * 100 = 100, shown as "100.0 %" with the user's
    // separator.
    return OneDecimal(SlopePercent(strSlope)) + " %";
}

std::string CCalProtocol::TemperatureText(const std::string& strTemp, bool fShowTempF)
{
    if (!fShowTempF) return strTemp + " °C";
    // Example: "25.0" gives 25 * 9 / 5 + 32 = 77, shown as "77.0 °F".
    return OneDecimal(TempGetFahrenheit(LeadingNumber(strTemp))) + " °F";
}

std::string CCalProtocol::IntervalText(const std::string& strCalInterval_d) { return strCalInterval_d + " " + ResText(1223); }

std::string CCalProtocol::VoltageText(const std::string& mV) { return mV + " mV"; }

std::string CCalProtocol::StandardText(const std::string& value) { return value + " FNU/NTU"; }

bool CCalProtocol::ProposedFileName(std::string& name)
{
    int16_t year = 0, month = 0, day = 0;
    if (!GetProtocolDate(year, month, day)) return false;
    // The conditional binds before the +, so pH gives "pH" and a turbidity mode "X" gives "Turb
    // X".
    name = ProposedProtocolFileName(m_record.kind == ProtocolKind::PH ? "pH" : "Turb " + m_record.strCalMode, year, month, day);
    return true;
}

}  // namespace kelvra
