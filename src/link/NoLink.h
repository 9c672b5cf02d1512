#pragma once
// A link without ports, for work on files only (showing or exporting a data file): the device
// objects answer for the meter a file names, and no meter is ever asked.
#include <memory>
#include <vector>

#include "core/EventPump.h"
#include "link/CCommunication.h"
#include "link/CDevice.h"
#include "link/CSerialLink.h"
#include "link/SerialPort.h"

namespace kelvra {

class NoSerialPorts : public SerialPortProvider {
public:
    std::unique_ptr<SerialPort> CreatePort() override { return nullptr; }
    bool COMPortExists(int16_t) override { return false; }
};

class NoWait : public EventPump {
public:
    void ProcessEvents() override {}
    void WaitForData(const std::vector<SerialPort*>&, int) override {}
    void Wake() override {}
};

// The device objects with no link behind them: they answer for the meter a file names.
struct FileOnlyDevice {
    explicit FileOnlyDevice(Reporter& reporter)
        : link(ports, pump, clock, reporter), communication(link), device(communication, link, reporter)
    {
    }
    NoSerialPorts ports;
    NoWait pump;
    SteadyClock clock;
    CSerialLink link;
    CCommunication communication;
    CDevice device;
};

}  // namespace kelvra
