#include "link/CDevice.h"

#include <exception>
#include <limits>

#include "app/StringTable.h"
#include "core/Convert.h"
#include "core/Reporter.h"
#include "link/CCommunication.h"
#include "link/CSerialLink.h"

namespace kelvra {

namespace {

struct Capabilities {
    const char* name;
    bool nebo210;
    bool nebo650;
    bool reducedUserMethods;
    bool calLineNeedsSpecialFirmware;
    bool ph;
    bool turbidity;
    int16_t minimumFirmware;
};

// The comparison of names is exact and case-sensitive.
constexpr Capabilities kDevices[] = {
    {"Quantilux", false, false, false, false, true, false, 180},
    {"Quantilux Turb", false, false, false, true, true, true, 180},
    {"Quantilux pH", false, false, false, false, true, false, 180},
    {"Quantilux STD", false, false, true, false, false, false, 180},
    {"R-7100", false, false, true, false, false, false, 180},
    {"R-7100 Pro", false, false, false, false, true, false, 180},
    {"R-7100 Turb", false, false, false, true, true, true, 180},
    {"DEVICENAME", false, false, false, false, true, true, 180},
    {"Nebo 210 IR", true, false, false, false, false, true, 160},
    {"Nebo 210 T", true, false, false, false, false, true, 160},
    {"Nebo 650 IR", false, true, false, false, false, true, 242},
    {"Nebo 650 T", false, true, false, false, false, true, 242},
};

const Capabilities* Find(const std::string& name)
{
    for (const Capabilities& c : kDevices)
        if (name == c.name) return &c;
    return nullptr;
}

// Firmware identifications of the special firmware that gives the turbidity photometers
// the calibration line.
constexpr const char* kSpecialFirmware[] = {"027291", "027290", "030909", "030910"};

struct Column {
    int textId;  // 0: the fixed text
    const char* fixedText;
    int16_t width;
    int32_t type;
};

constexpr Column kLeading[] = {
    {1037, "", 500, ValueWholeNumber}, {1038, "", 800, ValueText}, {1039, "", 800, ValueText}, {0, "ID", 500, ValueWholeNumber}};
constexpr Column kNebo210[] = {{1065, "", 800, ValueDecimal}, {1066, "", 1000, ValueText}, {1067, "", 800, ValueText}};
constexpr Column kNebo650[] = {{1065, "", 800, ValueDecimal}, {1066, "", 1000, ValueText}, {1067, "", 800, ValueText},
                               {1241, "", 1600, ValueText},   {1242, "", 1000, ValueText}, {1243, "", 800, ValueText}};
constexpr Column kPhotometer[] = {
    {0, "PROG", 800, ValueWholeNumber}, {1040, "", 1000, ValueText}, {1041, "", 1000, ValueText},
    {1042, "", 800, ValueText},         {1043, "", 800, ValueDecimal}, {1044, "", 1000, ValueText},
    {1045, "", 800, ValueText},         {1046, "", 800, ValueDecimal}, {1047, "", 1000, ValueText},
    {1048, "", 800, ValueText}};

}  // namespace

const std::vector<std::string>& CDevice::KnownDeviceNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const Capabilities& c : kDevices) v.emplace_back(c.name);
        return v;
    }();
    return names;
}

const std::string& CDevice::NameToTest(const std::string& strDeviceName, bool& usable) const
{
    if (!strDeviceName.empty()) {
        usable = true;
        return strDeviceName;
    }
    usable = m_fOnline;
    return m_strDeviceName;
}

bool CDevice::IsNebo210(const std::string& strDeviceName) const
{
    bool usable = false;
    const Capabilities* c = Find(NameToTest(strDeviceName, usable));
    return usable && c && c->nebo210;
}

bool CDevice::IsNebo650(const std::string& strDeviceName) const
{
    bool usable = false;
    const Capabilities* c = Find(NameToTest(strDeviceName, usable));
    return usable && c && c->nebo650;
}

bool CDevice::HasReducedUserMethods(const std::string& strDeviceName) const
{
    bool usable = false;
    const Capabilities* c = Find(NameToTest(strDeviceName, usable));
    return usable && c && c->reducedUserMethods;
}

bool CDevice::SupportsCalLine(const std::string& strDeviceName) const
{
    if (m_fSpecialFirmware) return true;
    bool usable = false;
    const Capabilities* c = Find(NameToTest(strDeviceName, usable));
    return !(usable && c && c->calLineNeedsSpecialFirmware);
}

bool CDevice::SupportsPH() const
{
    const Capabilities* c = Find(m_strDeviceName);
    return m_fOnline && c && c->ph;
}

bool CDevice::SupportsTurbidity() const
{
    const Capabilities* c = Find(m_strDeviceName);
    return m_fOnline && c && c->turbidity;
}

bool CDevice::IsFirmwareSufficient(int16_t version, const std::string& name)
{
    const Capabilities* c = Find(name);
    const int16_t minimum = c ? c->minimumFirmware : 180;
    return version >= minimum;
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
        int16_t n = 0;
        auto put = [&](const Column& col) {
            strColHeaders[n] = col.textId ? ResText(col.textId) : col.fixedText;
            intColWidths[n] = col.width;
            curValTypes[n] = col.type;
            ++n;
        };
        for (const Column& col : kLeading) put(col);
        if (IsNebo210(strDeviceName)) {
            for (const Column& col : kNebo210) put(col);
        } else if (IsNebo650(strDeviceName)) {
            for (const Column& col : kNebo650) put(col);
        } else {
            for (const Column& col : kPhotometer) put(col);
        }
        return n;
    } catch (const std::exception& e) {
        m_reporter.Error(e.what());
        return 0;
    }
}

TableConfig CDevice::GetTableConfig(const std::string& strDeviceName) const
{
    TableConfig t;
    t.headers.resize(14);
    t.widths.resize(14);
    t.types.resize(14);
    t.columns = GetTableConfig(t.headers, t.widths, t.types, strDeviceName);
    t.headers.resize(static_cast<size_t>(t.columns));
    t.widths.resize(static_cast<size_t>(t.columns));
    t.types.resize(static_cast<size_t>(t.columns));
    return t;
}

bool CDevice::GetAnswerValue(const std::string& answer, std::string& value) const
{
    const size_t end = static_cast<size_t>(CSerialLink::LenAnswerEnd);
    if (answer.size() < end || answer.compare(answer.size() - end, end, CSerialLink::AnswerOK) != 0) return false;
    const std::string rest = answer.substr(0, answer.size() - end);
    if (rest.size() < 2) {
        m_reporter.Error("Die Antwort des Messgeräts enthält keinen Wert.");
        return false;
    }
    value = rest.substr(2);
    return true;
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
    if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max()) {
        m_reporter.Error("Die Versionsnummer des Messgeräts ist zu groß: " + text);
        return false;
    }
    version = static_cast<int16_t>(v);
    return true;
}

int16_t CDevice::QueryDevice(bool fOnlyNebo650)
{
    m_strDeviceName.clear();
    m_strSerNum.clear();
    m_intFirmwareVersion = 0;
    m_fSpecialFirmware = false;

    if (!m_link.COMInit(m_communication.COMPort(), m_communication.Baudrate(), 4)) return -1;
    std::string answer400, answer597, answer595, answer596, answer592;
    auto fail = [&](int16_t result) {
        m_link.COMDeinit();
        return result;
    };
    if (!m_link.COMSendAndReceive("U.400\r\n", answer400)) return fail(-1);
    if (!m_link.COMSendAndReceive("U.597\r\n", answer597)) return fail(-1);
    std::string versionText;
    if (!GetAnswerValue(answer597, versionText)) return fail(-2);
    int16_t version = 0;
    if (!GetFirmwareVersion(versionText, version)) return fail(-2);
    m_intFirmwareVersion = version;
    if (!m_link.COMSendAndReceive("U.595\r\n", answer595)) return fail(-1);
    if (!m_link.COMSendAndReceive("U.596\r\n", answer596)) return fail(-1);
    if (version >= 200 && !m_link.COMSendAndReceive("U.592\r\n", answer592)) return fail(-1);
    m_link.COMDeinit();

    if (!GetAnswerValue(answer595, m_strDeviceName)) return -1;
    const bool accepted = fOnlyNebo650 ? (m_strDeviceName == "Nebo 650 T" || m_strDeviceName == "Nebo 650 IR")
                                       : Find(m_strDeviceName) != nullptr;
    if (!accepted) return -1;
    if (!IsFirmwareSufficient(version, m_strDeviceName)) return -2;
    if (!GetAnswerValue(answer596, m_strSerNum)) return -1;
    if (version >= 200) {
        std::string id;
        if (!GetAnswerValue(answer592, id)) return -1;
        for (const char* special : kSpecialFirmware)
            if (id.find(special) != std::string::npos) m_fSpecialFirmware = true;
    }
    return 0;
}

int16_t CDevice::Recognise(std::string& strDeviceName, std::string& strSerNum, bool fOnlyNebo650)
{
    try {
        strDeviceName.clear();
        strSerNum.clear();
        m_fOnline = false;
        if (!m_communication.Scan()) return -1;
        return Identify(strDeviceName, strSerNum, fOnlyNebo650);
    } catch (const std::exception& e) {
        m_reporter.Error(e.what());
        return -1;
    }
}

int16_t CDevice::Identify(std::string& strDeviceName, std::string& strSerNum, bool fOnlyNebo650)
{
    try {
        strDeviceName.clear();
        strSerNum.clear();
        m_fOnline = false;
        const int16_t result = QueryDevice(fOnlyNebo650);
        if (result != 0) return result;
        strDeviceName = m_strDeviceName;
        strSerNum = m_strSerNum;
        m_fOnline = true;
        return 0;
    } catch (const std::exception& e) {
        m_reporter.Error(e.what());
        return -1;
    }
}

}  // namespace kelvra
