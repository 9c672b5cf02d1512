#pragma once
// The link parameters: the port and baud rate the meter was found on, and the terminators.
#include <cstdint>
#include <string>

#include "link/CSerialLink.h"

namespace kelvra {

class CCommunication {
public:
    explicit CCommunication(CSerialLink& link) : m_link(link) {}

    int16_t COMPort() const { return m_intCOMPort; }              // 1 until a search has run
    const std::string& Baudrate() const { return m_strBaudrate; }  // "4800" until a search has run
    static std::string AnswerOK() { return CSerialLink::AnswerOK; }
    static std::string AnswerError() { return CSerialLink::AnswerError; }
    static int16_t LenAnswerEnd() { return CSerialLink::LenAnswerEnd; }

    // Searches for the meter, a second time when the first search finds none (and was not
    // stopped by the user).
    bool Scan();
    // Where a meter was found last time: the next Scan probes there first, once, and searches
    // every port only when no meter answers there.
    void RememberPlace(int16_t port, const std::string& baudrate)
    {
        m_rememberedPort = port;
        m_rememberedBaudrate = baudrate;
    }
    // A meter whose port and rate are known without a search (the command line's --port).
    void UseKnownPort(int16_t port, const std::string& baudrate)
    {
        m_intCOMPort = port;
        m_strBaudrate = baudrate;
    }

private:
    CSerialLink& m_link;
    int16_t m_intCOMPort = 1;
    std::string m_strBaudrate = "4800";
    int16_t m_rememberedPort = 0;
    std::string m_rememberedBaudrate;
};

}  // namespace kelvra
