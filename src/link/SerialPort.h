#pragma once
// What the exchange needs of one serial port and of the system's ports. The platform layer
// implements it (QSerialPort); tests use a scripted fake.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kelvra {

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

class SerialPortProvider {
public:
    virtual ~SerialPortProvider() = default;
    virtual std::unique_ptr<SerialPort> CreatePort() = 0;
    // True when the port with this number exists and can be opened at this moment.
    virtual bool COMPortExists(int16_t portNumber) = 0;
};

}  // namespace kelvra
