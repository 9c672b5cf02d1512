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
#include <utility>
#include <vector>

#include "core/ErrorCollection.h"
#include "core/Platform.h"

namespace kelvra {

class Clock;
class EventPump;
class Reporter;

// Why the last exchange on the working port failed.
enum class LinkFailure { None, NoAnswer, Stopped, Lost };

// How an answer's time-out is counted. A transfer of all stored records can outlast any fixed
// limit at a slow rate, so its limit counts from the last byte received; an attempt that got
// part of such an answer is not repeated, since the rest of it would be read as the answer to
// the repetition.
enum class AnswerSpan { Command, Transfer };

class CSerialLink {
public:
    // Hears what has just arrived on the working port (Windows-1252 bytes) while an answer
    // grows; an empty text marks the start of an attempt (the repetition starts from nothing).
    using Progress = std::function<void(std::string_view received)>;
    // How long the line must stay quiet after the last owed answer before another command goes out.
    static constexpr int kDrainQuietMs = 250;
    // The stop command: the meter drops what it still had to send and answers it at once.
    static constexpr const char* kStopCommand = "U.999\r\n";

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
    // The search's probe on one port at one rate, as the search sends it; true (slot 0 open on
    // that port) when a meter answered. Says nothing when the port is gone.
    bool COMProbePort(int16_t intPortNum, const std::string& strBaudrate);
    bool COMStop();    // clears the run flag, for a user's cancel during a wait
    bool COMPortExists(int16_t portNumber);
    // Closes every slot (the main window's unload).
    bool COMCloseAll();

    // Called during a search with the growing port list ("COM 1 3 ") and the rate ("4800 Baud").
    void SetStatusCallback(std::function<void(const std::string& com, const std::string& baud)> callback)
    {
        m_status = std::move(callback);
    }
    // How many times the user has stopped the exchange (COMStop) since the link was made.
    unsigned StopCount() const { return m_stops; }
    // How many commands have failed for want of a usable answer (silence, half an answer, or
    // noise), and why the first of those after the `count`th failed: "" when none has.
    unsigned UnansweredCount() const { return m_unansweredCount; }
    std::string FirstUnansweredAfter(unsigned count) const;

    bool IsActive() const { return m_fCOMActive; }
    // Why the last COMSendAndReceive failed (None after a complete answer).
    LinkFailure LastFailure() const { return m_lastFailure; }
    // Whether the last search ended because it was stopped (COMStop), not because it was done.
    bool ScanWasStopped() const { return m_scanStopped; }
    // The ports the last search probed (opened and sent the probe), in order, without repeats.
    const std::vector<int16_t>& ScannedPorts() const { return m_scannedPorts; }
    int16_t AnswerTime() const { return m_intMaxAnswTime_s; }
    size_t SlotCount() const { return m_slots.size(); }
    // Slot 0, the working port; for the status bar and tests.
    const SerialPort& WorkingPort() const { return *m_slots.front(); }

protected:
    // The exchange itself belongs to a conversation (MeterConversation), which opens it, asks
    // and releases it on every way out; nobody else writes COMInit ... COMDeinit by hand. The
    // link's own tests reach it through a subclass.
    friend class MeterConversation;
    friend class MeterReasons;

    // Sets the answer time-out and the run flag and opens slot 0; true when it is open.
    bool COMInit(int16_t intPortNum, const std::string& strBaudrate, int16_t intMaxAnswTime_s);
    bool COMDeinit();  // clears the run flag; the port stays open
    bool COMContinue();
    bool COMChangeAnswerTime(int16_t intMaxAnswTime_s);
    // Sends `strSend` (UTF-8; sent as Windows-1252) and collects the answer, repeating once
    // after silence or a refusal. True when a complete answer (either terminator) arrived.
    bool COMSendAndReceive(const std::string& strSend, std::string& strAnswer);
    bool COMSendAndReceive(const std::string& strSend, std::string& strAnswer, const Progress& progress,
                           AnswerSpan span = AnswerSpan::Command);

private:
    bool COMReadAnswer(size_t slot, std::string& answer, const Progress& progress = {},
                       AnswerSpan span = AnswerSpan::Command);
    bool COMExchange(const std::string& command, std::string& answer, const Progress& progress, bool repetition,
                     AnswerSpan span);
    void DrainOwedAnswers();
    // After the stop command: reads until the line has been quiet for a moment, at most the
    // answer time-out.
    void DrainAfterStop();
    // Takes complete answers of earlier attempts off the front of `bytes`; false when it holds
    // more answers than the meter owes (noise, or two answers run together).
    bool SplitOwedAnswers(std::string& bytes);
    bool QuietAfterAnswer(SerialPort& port);
    bool COMOpenPort(size_t slot, int16_t port, const std::string& baudrate);
    // `onlyPort` other than 0 probes that port alone.
    bool COMScanAtBaudrate(int16_t& port, const std::string& baudrate, int16_t onlyPort = 0);
    bool TimedOut(int64_t startMs) const;
    int RemainingMs(int64_t startMs) const;
    void ReportError(const std::string& text);
    // Keeps why the command just given up on got no usable answer, for the operation's result.
    void NoteUnanswered();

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
    // Answers the meter may still send: one for every command written, less every complete
    // answer read. An attempt that timed out or was stopped leaves its answer owed; before a
    // different command goes out, the owed answers are read and dropped, so a late answer is
    // never taken for the answer of the next command.
    int m_owed = 0;
    // How long to wait for an owed answer: the answer time-out, or longer when the meter has
    // shown that it answers later than that.
    int64_t m_owedWaitMs = 0;
    // The answer time-out of the commands whose answers are owed: the wait for them is bounded
    // by it, not by the (possibly much longer) time-out of the command that comes next.
    int64_t m_owedLimitMs = 0;
    // The last attempt received part of an answer before it failed.
    bool m_partialAnswer = false;
    // The last attempt failed because its time-out ran out (not on noise or answers out of step).
    bool m_timedOut = false;
    unsigned m_unansweredCount = 0;
    std::vector<std::pair<unsigned, std::string>> m_unanswered;  // the latest, numbered
    int64_t m_commandStart = 0;  // when the current command was first written
    // Owed answers were given up on, or answers came that no command asked for: the line may be
    // out of step with the commands until a conversation runs clean.
    bool m_uncertain = false;
    bool m_cleanConversation = true;  // since COMInit, every command answered at the first attempt
    ErrorCollection m_errors;  // held back while a MeterReasons scope lives
    unsigned m_stops = 0;
    std::vector<int16_t> m_scannedPorts;
    bool m_silenceErrors = false;
};

}  // namespace kelvra
