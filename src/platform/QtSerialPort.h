#pragma once
// The serial ports on QSerialPort, and the wait that lets the windows run meanwhile.
#include <QSerialPort>
#include <functional>
#include <vector>

#include "core/EventPump.h"
#include "core/Platform.h"

class QEventLoop;

namespace kelvra {

class QtSerialPort : public SerialPort {
public:
    // `deviceOf` gives the device of a port number ("" when there is none).
    explicit QtSerialPort(std::function<std::string(int16_t)> deviceOf);
    bool Open(int16_t portNumber, std::string& error) override;
    void Close() override;
    // False also when the device went away (a cable pulled, an adapter unplugged).
    bool IsOpen() const override { return m_port.isOpen() && !m_lost; }
    int16_t PortNumber() const override { return m_portNumber; }
    bool Configure(int32_t baud, std::string& error) override;
    void DiscardOutput() override;
    void DiscardInput() override;
    bool Write(std::string_view bytes, std::string& error) override;
    std::string ReadAll() override;

    QSerialPort& Port() { return m_port; }

private:
    std::function<std::string(int16_t)> m_deviceOf;
    QSerialPort m_port;
    int16_t m_portNumber = 0;
    bool m_lost = false;
};

// Maps port numbers through the bindings of "Settings.ini" (read afresh at every use) and the
// system's numbering.
class QtSerialPortProvider : public SerialPortProvider {
public:
    // `binding` gives the value of key n in section "Ports" of "Settings.ini".
    explicit QtSerialPortProvider(std::function<std::string(int16_t)> binding) : m_binding(std::move(binding)) {}
    std::unique_ptr<SerialPort> CreatePort() override;
    bool COMPortExists(int16_t portNumber) override;
    std::string DeviceOf(int16_t portNumber) override;
    PortCheck CheckPort(int16_t portNumber) override;

private:
    std::function<std::string(int16_t)> m_binding;
};

class QtEventPump : public EventPump {
public:
    void ProcessEvents() override;
    void ProcessRepaints() override;
    void WaitForData(const std::vector<SerialPort*>& ports, int maxMs) override;
    void Wake() override;

private:
    std::vector<QEventLoop*> m_loops;
    bool m_wakePending = false;
};

}  // namespace kelvra
