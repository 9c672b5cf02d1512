#pragma once
// The one meter the program talks to: its search and identification, and the questions about
// it. What a meter name can do is the catalogue's (DeviceCatalogue.h); the predicates here
// answer for a given name, or with "" for the recognised meter while it is online.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "link/DeviceCatalogue.h"

#include "link/MeterResult.h"

namespace kelvra {

class CCommunication;
class CSerialLink;
class Reporter;
struct MeterAnswer;

class CDevice {
public:
    // The twelve device names the program knows, in the order of its capability table.
    static const std::vector<std::string>& KnownDeviceNames();

    CDevice(CCommunication& communication, CSerialLink& link, Reporter& reporter)
        : m_communication(communication), m_link(link), m_reporter(reporter)
    {
    }

    bool Online() const { return m_fOnline; }
    void SetOnline(bool online) { m_fOnline = online; }
    const std::string& DeviceName() const { return m_strDeviceName; }
    const std::string& SerialNumber() const { return m_strSerNum; }
    int16_t FirmwareVersion() const { return m_intFirmwareVersion; }
    bool SpecialFirmware() const { return m_fSpecialFirmware; }

    // The search and the identification, with the reasons of the ports and the exchange. Its
    // `code`: 0 recognised; -1 not found, not accepted or the dialogue failed; -2 firmware too
    // old (also a refused version query, or a version text without its dot); -3 the version
    // answer is no version at all (noise on the line); -4 the answer with the name, the serial
    // number or the firmware identification cannot be read (noise, or answers run together).
    // `search` says which meters are taken; another meter is "not accepted".
    MeterResult Recognise(std::string& strDeviceName, std::string& strSerNum, MeterSearch search);
    // The identification alone, on the port and rate CCommunication holds (a meter whose port
    // is known, as on the command line); the result as Recognise gives it.
    MeterResult Identify(std::string& strDeviceName, std::string& strSerNum, MeterSearch search);

    // Columns of a measurement table for the meter `strDeviceName` ("" for the recognised one):
    // 7, 10 or 14; 0 (nothing written) when an array holds fewer than 14 entries.
    int16_t GetTableConfig(std::vector<std::string>& strColHeaders, std::vector<int16_t>& intColWidths,
                           std::vector<int32_t>& curValTypes, const std::string& strDeviceName) const;
    TableConfig GetTableConfig(const std::string& strDeviceName) const;
    // The column set of a data set of meter `strDeviceName`: that meter's, or for "" the
    // recognised meter's while online (as the document window shows it), else that of no meter.
    ColumnSet ColumnSetOf(const std::string& strDeviceName) const;

    // With a name, that name; with "", the recognised meter while online. The two model
    // questions answer from the column set: seven columns, or ten with the calibration.
    bool IsNebo210(const std::string& strDeviceName) const;
    bool IsNebo650(const std::string& strDeviceName) const;
    // Fewer user-program places than 900 to 999.
    bool HasReducedUserMethods(const std::string& strDeviceName) const;
    // False only for a meter whose calibration line needs the special firmware it lacks.
    bool SupportsCalLine(const std::string& strDeviceName) const;

    // The recognised meter while online.
    bool SupportsPH() const { return HasProtocol(ProtocolKind::PH); }
    bool SupportsTurbidity() const { return HasProtocol(ProtocolKind::Turbidity); }
    bool HasProtocol(ProtocolKind kind) const;
    // Its turbidity protocol is read in the extended layout ("U.587").
    bool HasExtendedTurbidityProtocol() const;
    // False only for a recognised meter that keeps no user programs.
    bool HasUserPrograms() const;
    // The highest number a user program may have: the recognised meter's last place, else 999
    // (offline, or a meter without user programs, nothing holds it lower).
    int16_t LastUserProgram() const;

    // The identification's parsing step, public for its tests.
    bool GetFirmwareVersion(const std::string& text, int16_t& version) const;
    static bool IsFirmwareSufficient(int16_t version, const std::string& name);
    // A version number as the meter writes it: 180 as "1.80", 205 as "2.05".
    static std::string FormatFirmwareVersion(int16_t version);

private:
    int16_t QueryDevice(MeterSearch search);
    int16_t IdentifyNow(std::string& strDeviceName, std::string& strSerNum, MeterSearch search);
    // The recognised meter's entry while online, else nullptr.
    const DeviceCapabilities* OnlineMeter() const;
    bool IdentificationValue(const MeterAnswer& answer, std::string& value) const;
    // The entry of a name, or for "" the recognised meter's while online.
    const DeviceCapabilities* Capabilities(const std::string& strDeviceName) const;

    CCommunication& m_communication;
    CSerialLink& m_link;
    Reporter& m_reporter;
    bool m_fOnline = false;
    std::string m_strDeviceName;
    std::string m_strSerNum;
    int16_t m_intFirmwareVersion = 0;
    bool m_fSpecialFirmware = false;
};

}  // namespace kelvra
