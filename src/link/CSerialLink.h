#pragma once
// The command-and-answer exchange with the meter: the port slots, the run flag, the answer
// time-out, one repetition of a failed command, and the search over ports and baud rates.
// The program owns one instance; every conversation with the meter goes through it, by way of a
// MeterConversation, which opens, greets and releases the meter on every way out.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Platform.h"

namespace kelvra {

class Clock;
class EventPump;
class Reporter;

// Why the last exchange on the working port failed.
enum class LinkFailure { None, NoAnswer, Stopped, Lost };

class CSerialLink {
public:
    // Hears what has just arrived on the working port (Windows-1252 bytes) while an answer
    // grows; an empty text marks the start of an attempt (the repetition starts from nothing).
    using Progress = std::function<void(std::string_view received)>;
    // How long the line must stay quiet before a command may follow an answer that came too late.
    static constexpr int kDrainQuietMs = 250;

    static constexpr const char* AnswerOK = "\r\n!\r\n>";
    static constexpr const char* AnswerError = "\r\n?\r\n>";
    static constexpr int16_t LenAnswerEnd = 6;
    // Baud rates of the search, in the order they are tried.
    static const std::vector<std::string>& ScanBaudrates();

    CSerialLink(SerialPortProvider& ports, EventPump& pump, Clock& clock, Reporter& reporter);
    ~CSerialLink();
    CSerialLink(const CSerialLink&) = delete;
    CSerialLink& operator=(const CSerialLink&) = delete;

    // Searches ports 1 to 256 at the five baud rates; true with the meter's port and rate.
    bool COMScanPorts(int16_t& intPortNum, std::string& strBaudrate);
    // Sets the answer time-out and the run flag and opens slot 0; true when it is open.
    bool COMInit(int16_t intPortNum, const std::string& strBaudrate, int16_t intMaxAnswTime_s);
    bool COMDeinit();  // clears the run flag; the port stays open
    bool COMStop();    // the same, for a user's cancel during a wait
    bool COMContinue();
    bool COMChangeAnswerTime(int16_t intMaxAnswTime_s);
    // Sends `strSend` (UTF-8; sent as Windows-1252) and collects the answer, repeating once
    // after silence or a refusal. True when a complete answer (either terminator) arrived.
    bool COMSendAndReceive(const std::string& strSend, std::string& strAnswer);
    bool COMSendAndReceive(const std::string& strSend, std::string& strAnswer, const Progress& progress);
    bool COMPortExists(int16_t portNumber);
    // Closes every slot (the main window's unload).
    bool COMCloseAll();

    // Called during a search with the growing port list ("COM 1 3 ") and the rate ("4800 Baud").
    void SetStatusCallback(std::function<void(const std::string& com, const std::string& baud)> callback)
    {
        m_status = std::move(callback);
    }
    bool IsActive() const { return m_fCOMActive; }
    // Why the last COMSendAndReceive failed (None after a complete answer).
    LinkFailure LastFailure() const { return m_lastFailure; }
    // Whether the last search ended because it was stopped (COMStop), not because it was done.
    bool ScanWasStopped() const { return m_scanStopped; }
    int16_t AnswerTime() const { return m_intMaxAnswTime_s; }
    size_t SlotCount() const { return m_slots.size(); }
    // Slot 0, the working port; for the status bar and tests.
    const SerialPort& WorkingPort() const { return *m_slots.front(); }

private:
    bool COMReadAnswer(size_t slot, std::string& answer, const Progress& progress = {});
    bool COMExchange(const std::string& command, std::string& answer, const Progress& progress);
    void DrainLine();
    bool COMOpenPort(size_t slot, int16_t port, const std::string& baudrate);
    bool COMScanAtBaudrate(int16_t& port, const std::string& baudrate);
    bool TimedOut(int64_t startMs) const;
    int RemainingMs(int64_t startMs) const;
    void ReportError(const std::string& text);

    SerialPortProvider& m_ports;
    EventPump& m_pump;
    Clock& m_clock;
    Reporter& m_reporter;
    std::vector<std::unique_ptr<SerialPort>> m_slots;
    bool m_fCOMActive = false;
    bool m_lossReported = false;
    bool m_scanStopped = false;  // the working port's lost connection has been reported
    int16_t m_intMaxAnswTime_s = 0;
    std::function<void(const std::string&, const std::string&)> m_status;
    LinkFailure m_lastFailure = LinkFailure::None;
    // An answer came too late or garbled: its rest may still be on the way, so the line is read
    // empty before the next command goes out.
    bool m_drainPending = false;
};

}  // namespace kelvra
