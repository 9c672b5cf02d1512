#pragma once
// What the program needs of the operating system, in one place: serial ports, the per-user
// settings store, the special folders, the user's date and time formats, the trash and the
// printer. The platform layer implements these with Qt; tests bring their own.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Convert.h"
#include "core/EventPump.h"

namespace kelvra {

// --- serial ports --------------------------------------------------------------------------

class SerialPort {
public:
    virtual ~SerialPort() = default;
    // Opens the port with the given number (1 to 256). On failure `error` says why.
    virtual bool Open(int16_t portNumber, std::string& error) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // The number of the port last opened (0 before the first open).
    virtual int16_t PortNumber() const = 0;
    // RTS/CTS handshake, then the line: `baud`, no parity, 8 data bits, 1 stop bit.
    virtual bool Configure(int32_t baud, std::string& error) = 0;
    virtual void DiscardOutput() = 0;
    virtual void DiscardInput() = 0;
    // Writes the bytes as they are (one byte per character of the line's code page).
    virtual bool Write(std::string_view bytes, std::string& error) = 0;
    // Everything received so far, without waiting ("" when nothing has arrived).
    virtual std::string ReadAll() = 0;
};

// What a port number stands for on this machine, and whether this user can open it now.
struct PortCheck {
    enum State { NoDevice, Usable, Missing, NoPermission, Busy, Unusable };
    State state = NoDevice;
    std::string device;  // the system's device behind the number ("" for none)
    // NoPermission: the group that may use the device ("" when only its owner may); Unusable: the
    // system's words.
    std::string detail;
    // NoPermission: what the user can do about it, in words ("" where nothing can be said).
    std::string hint;
};

class SerialPortProvider {
public:
    virtual ~SerialPortProvider() = default;
    virtual std::unique_ptr<SerialPort> CreatePort() = 0;
    // True when the port with this number exists and can be opened at this moment.
    virtual bool COMPortExists(int16_t portNumber) = 0;
    // The system's device behind a port number ("/dev/ttyUSB0", "COM3"; "" when none), for
    // messages and support.
    virtual std::string DeviceOf(int16_t portNumber) { return "COM " + std::to_string(portNumber); }
    // Why a port can or cannot be used; Missing only for a device the settings name that is not
    // there (most numbers stand for no device at all: NoDevice).
    virtual PortCheck CheckPort(int16_t portNumber)
    {
        PortCheck c;
        if (COMPortExists(portNumber)) {
            c.state = PortCheck::Usable;
            c.device = DeviceOf(portNumber);
        }
        return c;
    }
};

// --- settings and folders ------------------------------------------------------------------

// The per-user settings store (the registry on Windows, QSettings everywhere).
class UserSettingsStore {
public:
    virtual ~UserSettingsStore() = default;
    virtual std::string GetSetting(const std::string& section, const std::string& key,
                                   const std::string& defaultValue) = 0;
    virtual void SaveSetting(const std::string& section, const std::string& key, const std::string& value) = 0;
    // Where the values live, for support ("~/.config/Kelvra/Kelvra.conf").
    virtual std::string Location() const = 0;
};

// The user's special folders (documents, roaming application data); "" when unknown.
class SpecialFolders {
public:
    virtual ~SpecialFolders() = default;
    virtual std::string Documents() = 0;
    virtual std::string AppData() = 0;
};

// A date and a time as the user's regional settings write them.
class DateTimeTexts {
public:
    virtual ~DateTimeTexts() = default;
    virtual std::string ShortDate(const DateTime& dt) = 0;  // e.g. "07.03.2024"
    virtual std::string LongTime(const DateTime& dt) = 0;   // e.g. "09:05:03"
    // The decimal separator of the user's numbers (',' in Germany), for the few numbers the
    // program computes for display; "." where the platform does not say.
    virtual char DecimalSeparator() { return '.'; }
};

// --- trash ---------------------------------------------------------------------------------

class Trash {
public:
    virtual ~Trash() = default;
    // Moves one file to the system's trash; false (the file stays) when that cannot be done.
    virtual bool MoveToTrash(const std::string& path) = 0;
};

// --- printer -------------------------------------------------------------------------------

// The system's default printer, as plain lines of text. Sizes are in the printer's page units.
class Printer {
public:
    virtual ~Printer() = default;
    virtual int PrinterCount() = 0;
    // The default printer's name; "" when it cannot be asked.
    virtual std::string DefaultPrinterName() = 0;
    // Starts a document; false (with `error`) when the printer cannot be used.
    virtual bool BeginDocument(std::string& error) = 0;
    virtual void SetFontSize(double points) = 0;
    virtual double TextWidth(const std::string& text) = 0;
    virtual double TextHeight(const std::string& text) = 0;
    virtual double PrintableWidth() = 0;
    virtual double PrintableHeight() = 0;
    // Prints `text` (UTF-8) and moves to the next line.
    virtual bool PrintLine(const std::string& text, std::string& error) = 0;
    virtual bool NewPage(std::string& error) = 0;
    // Hands the job to the printer.
    virtual bool EndDocument(std::string& error) = 0;
};

}  // namespace kelvra
