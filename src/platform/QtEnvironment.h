#pragma once
// The real system for the program and kelvra-cli: folders, settings store, serial ports with the
// bindings of "Settings.ini", the trash, the user's date and time formats, and the wait that
// lets the windows run. Only the message boxes differ between the two, so the reporter is given.
#include <memory>
#include <string>

#include "core/Environment.h"

namespace kelvra {

class SerialPortProvider;

// The ports of this machine, numbered as "Settings.ini" section "Ports" binds them (read afresh
// at every use) and otherwise as the system numbers them.
std::unique_ptr<SerialPortProvider> MakeBoundSerialPorts(PortBinding binding);

class QtEnvironment {
public:
    QtEnvironment(Reporter& reporter, const std::string& programFolder);
    ~QtEnvironment();
    Environment& Get() { return m_env; }

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
    Environment m_env;
};

}  // namespace kelvra
