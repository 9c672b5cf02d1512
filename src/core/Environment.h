#pragma once
// What the system provides to the program's shared objects: the one seam between the Qt-free
// code and the machine it runs on. The program and kelvra-cli fill it from Qt, the tests from
// scripted stand-ins.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Convert.h"
#include "core/Database.h"
#include "core/EventPump.h"
#include "core/Platform.h"
#include "core/Reporter.h"

namespace kelvra {

// The device bound to port number `port`, "" where none is bound (then the system's numbering
// holds).
using PortBinding = std::function<std::string(int16_t port)>;

// What the system provides. Every pointer and maker must be set (Services refuses an
// Environment that lacks one with std::invalid_argument); the objects outlive the Services.
struct Environment {
    Reporter* reporter = nullptr;
    std::string programFolder;  // where "Settings.ini", "Grafics" and "Help" are
    SpecialFolders* folders = nullptr;
    EventPump* pump = nullptr;
    Clock* clock = nullptr;
    DateTimeTexts* dateTimes = nullptr;  // the user's date and time formats
    Trash* trash = nullptr;
    Printer* printer = nullptr;  // the default printer
    // The per-user store under the application's title.
    std::function<std::unique_ptr<UserSettingsStore>(const std::string& appName)> makeUserStore;
    // The serial ports, numbered by `binding` ("Settings.ini" section "Ports") where it names a device.
    std::function<std::unique_ptr<SerialPortProvider>(PortBinding binding)> makePorts;
    // The measurement archive's database connections.
    db::ConnectionMaker makeDatabase;
    // The user's data folder, where the archive's SQLite file lives unless "Settings.ini" names
    // another, and this computer's name, for the archive and its trail.
    std::string dataFolder;
    std::string machineName;
};

}  // namespace kelvra
