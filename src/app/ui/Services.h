#pragma once
// The program's shared objects, one each for the whole run, created by the main window's load
// step and handed to the windows that need them. What the system provides (message boxes,
// folders, serial ports, waiting) comes in through an Environment, so tests can supply their own.
#include <functional>
#include <memory>
#include <string>

#include "app/CConfig.h"
#include "app/CIni.h"
#include "app/CLogin.h"
#include "app/Settings.h"
#include "core/EventPump.h"
#include "core/Reporter.h"
#include "link/CCommunication.h"
#include "link/CDevice.h"
#include "link/CSerialLink.h"
#include "link/SerialPort.h"
#include "core/DateTimeTexts.h"
#include "measure/CExportExcel.h"
#include "measure/CImportMVal.h"
#include "measure/CMeasVal.h"

namespace kelvra {

struct Environment {
    Reporter* reporter = nullptr;
    std::string programFolder;  // where "Settings.ini", "Grafics" and "Help" are
    SpecialFolders* folders = nullptr;
    EventPump* pump = nullptr;
    Clock* clock = nullptr;
    DateTimeTexts* dateTimes = nullptr;  // the user's date and time formats
    // The per-user store under the application's title.
    std::function<std::unique_ptr<UserSettingsStore>(const std::string& appName)> makeUserStore;
    // The serial ports, with the port bindings of "Settings.ini".
    std::function<std::unique_ptr<SerialPortProvider>(const InstallationSettings&)> makePorts;
};

// The real system: Qt message boxes, folders, settings store and serial ports.
class SystemEnvironment {
public:
    SystemEnvironment();
    ~SystemEnvironment();
    Environment& Get() { return m_env; }

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
    Environment m_env;
};

struct Services {
    explicit Services(Environment& env);

    Environment& env;
    Reporter& reporter;
    CIni ini;
    InstallationSettings settings;
    std::unique_ptr<UserSettingsStore> userStore;
    std::unique_ptr<SerialPortProvider> ports;
    CSerialLink link;  // the exchange, owned by the main window
    CCommunication communication;
    CDevice device;
    CMeasVal measVal;
    CImportMVal importMVal;
    CExportExcel exportExcel;
    CLogin login;
    CConfig config;
    // Called when the wait window closes, beside COMStop (the program transfer's StopUpdate).
    std::function<void()> stopUpdate;
};

}  // namespace kelvra
