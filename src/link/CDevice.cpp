#include "link/CDevice.h"

#include <cmath>
#include <exception>
#include <limits>

#include "core/Convert.h"
#include "core/Reporter.h"
#include "core/StringTable.h"
#include "link/CCommunication.h"
#include "link/CSerialLink.h"
#include "link/DeviceCatalogue.h"
#include "link/MeterConversation.h"

namespace kelvra {

namespace {

// A version as a meter writes it: printable characters, a digit first ("1.80", "2.42").
bool LooksLikeVersion(const std::string& text)
{
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    for (char c : text)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

// An accepted identification answer that cannot be read: something in front of its lead-in,
// no value at all, or control characters in it (noise, or two answers run together). A refusal
// is read well enough: the meter said no.
bool Unreadable(const MeterAnswer& answer)
{
    if (!answer.Ok()) return false;
    std::string value;
    if (answer.text.compare(0, 2, "\r\n") != 0 || !answer.Payload(value) || value.empty()) return true;
    for (const char c : value)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    return false;
}

}  // namespace

const std::vector<std::string>& CDevice::KnownDeviceNames() { return catalogue::KnownDeviceNames(); }

const DeviceCapabilities* CDevice::OnlineMeter() const
{
    return m_fOnline ? catalogue::Find(m_strDeviceName) : nullptr;
}

const DeviceCapabilities* CDevice::Capabilities(const std::string& strDeviceName) const
{
    return strDeviceName.empty() ? OnlineMeter() : catalogue::Find(strDeviceName);
}

bool CDevice::IsNebo210(const std::string& strDeviceName) const
{
    const DeviceCapabilities* c = Capabilities(strDeviceName);
    return c && c->columns == ColumnSet::OneValue;
}

bool CDevice::IsNebo650(const std::string& strDeviceName) const
{
    const DeviceCapabilities* c = Capabilities(strDeviceName);
    return c && c->columns == ColumnSet::OneValueCalibrated;
}

bool CDevice::HasReducedUserMethods(const std::string& strDeviceName) const
{
    const DeviceCapabilities* c = Capabilities(strDeviceName);
    return c && c->lastUserProgram > 0 && c->lastUserProgram < 999;
}

bool CDevice::SupportsCalLine(const std::string& strDeviceName) const
{
    // Offline with no name there is no meter to hold it back.
    const DeviceCapabilities* c = Capabilities(strDeviceName);
    return m_fSpecialFirmware || !(c && c->calLineNeedsSpecialFirmware);
}

bool CDevice::HasProtocol(ProtocolKind kind) const
{
    const DeviceCapabilities* c = OnlineMeter();
    return c && c->protocols.Has(kind);
}

bool CDevice::HasExtendedTurbidityProtocol() const
{
    const DeviceCapabilities* c = OnlineMeter();
    return c && c->protocols.turbidity && c->protocols.extendedTurbidity;
}

bool CDevice::HasUserPrograms() const
{
    const DeviceCapabilities* c = OnlineMeter();
    return !c || c->lastUserProgram > 0;
}

int16_t CDevice::LastUserProgram() const
{
    const DeviceCapabilities* c = OnlineMeter();
    return c && c->lastUserProgram > 0 ? c->lastUserProgram : 999;
}

bool CDevice::IsFirmwareSufficient(int16_t version, const std::string& name)
{
    return version >= catalogue::MinimumFirmware(name);
}

std::string CDevice::FormatFirmwareVersion(int16_t version)
{
    const int v = version < 0 ? -version : version;
    return std::string(version < 0 ? "-" : "") + std::to_string(v / 100) + "." + FormatNumber(v % 100, "00");
}

int16_t CDevice::GetTableConfig(std::vector<std::string>& strColHeaders, std::vector<int16_t>& intColWidths,
                                std::vector<int32_t>& curValTypes, const std::string& strDeviceName) const
{
    try {
        if (strColHeaders.size() < 14 || intColWidths.size() < 14 || curValTypes.size() < 14) return 0;
        const TableConfig t = GetTableConfig(strDeviceName);
        for (size_t i = 0; i < t.headers.size(); ++i) {
            strColHeaders[i] = t.headers[i];
            intColWidths[i] = t.widths[i];
            curValTypes[i] = t.types[i];
        }
        return t.columns;
    } catch (const std::exception& e) {
        m_reporter.Error(e.what());
        return 0;
    }
}

TableConfig CDevice::GetTableConfig(const std::string& strDeviceName) const
{
    return catalogue::TableConfigFor(ColumnSetOf(strDeviceName));
}

ColumnSet CDevice::ColumnSetOf(const std::string& strDeviceName) const
{
    // "" means the recognised meter; offline that is no meter, which has the photometers' columns.
    return catalogue::ColumnSetOf(strDeviceName.empty() && m_fOnline ? m_strDeviceName : strDeviceName);
}

bool CDevice::GetFirmwareVersion(const std::string& text, int16_t& version) const
{
    const size_t dot = text.find('.');
    const size_t n = text.size();  // the version text is ASCII
    if (dot == std::string::npos || dot == 0 || n <= 3 || dot + 1 >= n) return false;
    // The part after the dot is a whole number of its own: 2.05 is 205 and 2.50 is 250.
    const double major = RoundHalfEven(LeadingNumber(std::string_view(text).substr(0, dot)));
    const double minor = RoundHalfEven(LeadingNumber(std::string_view(text).substr(dot + 1)));
    const double v = major * 100 + minor;
    // Not finite ("9E999.-9E999" gives infinity minus infinity) or beyond 16 bits: no version.
    if (!std::isfinite(v) || v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max()) {
        m_reporter.Error(ResFormat(txt::kInvalidVersion, {text}));
        return false;
    }
    version = static_cast<int16_t>(v);
    return true;
}

int16_t CDevice::QueryDevice(MeterSearch search)
{
    m_strDeviceName.clear();
    m_strSerNum.clear();
    m_intFirmwareVersion = 0;
    m_fSpecialFirmware = false;

    MeterConversation talk(m_link, m_communication, 4);
    if (!talk.Open().Complete()) return -1;
    const MeterAnswer answer597 = talk.Ask("U.597");
    if (!answer597.Complete()) return -1;
    // Firmware that predates the command refuses it: too old. An accepted answer that holds no
    // version (noise on the line) says nothing about the firmware's age.
    if (!answer597.Ok()) return -2;
    std::string versionText;
    if (answer597.text.compare(0, 2, "\r\n") != 0 || !IdentificationValue(answer597, versionText) ||
        !LooksLikeVersion(versionText))
        return -3;
    int16_t version = 0;
    if (!GetFirmwareVersion(versionText, version)) return -2;
    m_intFirmwareVersion = version;
    const MeterAnswer answer595 = talk.Ask("U.595");
    if (!answer595.Complete()) return -1;
    const MeterAnswer answer596 = talk.Ask("U.596");
    if (!answer596.Complete()) return -1;
    MeterAnswer answer592;
    if (version >= 200) {
        answer592 = talk.Ask("U.592");
        if (!answer592.Complete()) return -1;
    }
    talk.Close();

    // A meter answered: noise on its answers is no reason to say that none was found.
    if (Unreadable(answer595)) return -4;
    if (!IdentificationValue(answer595, m_strDeviceName)) return -1;
    if (!catalogue::Accepts(search, m_strDeviceName)) return -1;
    if (!IsFirmwareSufficient(version, m_strDeviceName)) return -2;
    if (Unreadable(answer596)) return -4;
    if (!IdentificationValue(answer596, m_strSerNum)) return -1;
    if (version >= 200) {
        std::string id;
        if (Unreadable(answer592)) return -4;
        if (!IdentificationValue(answer592, id)) return -1;
        m_fSpecialFirmware = catalogue::IsSpecialFirmwareId(id);
    }
    return 0;
}

// One line of identification: the payload of an accepted answer. A line break inside it means
// two answers or noise were read as one, and such a value is not taken.
bool CDevice::IdentificationValue(const MeterAnswer& answer, std::string& value) const
{
    std::string payload;
    if (!MeterConversation::GetAnswerValue(answer.text, payload, m_reporter)) return false;
    if (payload.find_first_of("\r\n") != std::string::npos) return false;
    value = payload;
    return true;
}

namespace {

MeterResult Coded(MeterReasons& reasons, int16_t code)
{
    MeterResult result = reasons.Result(code == 0);
    result.code = code;
    return result;
}

}  // namespace

MeterResult CDevice::Recognise(std::string& strDeviceName, std::string& strSerNum, MeterSearch search)
{
    MeterReasons reasons(m_link);
    try {
        strDeviceName.clear();
        strSerNum.clear();
        m_fOnline = false;
        if (!m_communication.Scan()) return Coded(reasons, -1);
        return Coded(reasons, IdentifyNow(strDeviceName, strSerNum, search));
    } catch (const std::exception& e) {
        reasons.Add(e.what());
        return Coded(reasons, -1);
    }
}

MeterResult CDevice::Identify(std::string& strDeviceName, std::string& strSerNum, MeterSearch search)
{
    MeterReasons reasons(m_link);
    try {
        return Coded(reasons, IdentifyNow(strDeviceName, strSerNum, search));
    } catch (const std::exception& e) {
        reasons.Add(e.what());
        return Coded(reasons, -1);
    }
}

int16_t CDevice::IdentifyNow(std::string& strDeviceName, std::string& strSerNum, MeterSearch search)
{
    strDeviceName.clear();
    strSerNum.clear();
    m_fOnline = false;
    const int16_t result = QueryDevice(search);
    if (result != 0) return result;
    strDeviceName = m_strDeviceName;
    strSerNum = m_strSerNum;
    m_fOnline = true;
    return 0;
}

}  // namespace kelvra
