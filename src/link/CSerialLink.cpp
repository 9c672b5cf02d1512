#include "link/CSerialLink.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/CodePage.h"
#include "core/Convert.h"
#include "core/EventPump.h"
#include "core/Reporter.h"
#include "core/StringTable.h"

namespace kelvra {

namespace {

bool EndsWithTerminator(const std::string& text)
{
    if (text.size() < static_cast<size_t>(CSerialLink::LenAnswerEnd)) return false;
    const std::string_view ending(text.data() + text.size() - CSerialLink::LenAnswerEnd, CSerialLink::LenAnswerEnd);
    return ending == CSerialLink::AnswerOK || ending == CSerialLink::AnswerError;
}

// Where the first terminator in `text` ends, or npos.
size_t EndOfFirstTerminator(std::string_view text)
{
    const size_t ok = text.find(CSerialLink::AnswerOK);
    const size_t error = text.find(CSerialLink::AnswerError);
    const size_t first = std::min(ok, error);
    return first == std::string_view::npos ? first : first + static_cast<size_t>(CSerialLink::LenAnswerEnd);
}

// Where the last terminator in `text` ends, or npos.
size_t EndOfLastTerminator(std::string_view text)
{
    const size_t ok = text.rfind(CSerialLink::AnswerOK);
    const size_t error = text.rfind(CSerialLink::AnswerError);
    if (ok == std::string_view::npos && error == std::string_view::npos) return std::string_view::npos;
    const size_t last = ok == std::string_view::npos ? error : error == std::string_view::npos ? ok : std::max(ok, error);
    return last + static_cast<size_t>(CSerialLink::LenAnswerEnd);
}

bool EndsWithError(const std::string& text)
{
    const size_t n = static_cast<size_t>(CSerialLink::LenAnswerEnd);
    return text.size() >= n && text.compare(text.size() - n, n, CSerialLink::AnswerError) == 0;
}

}  // namespace

const std::vector<std::string>& CSerialLink::ScanBaudrates()
{
    static const std::vector<std::string> rates = {"4800", "19200", "9600", "2400", "1200"};
    return rates;
}

CSerialLink::CSerialLink(SerialPortProvider& ports, EventPump& pump, Clock& clock, Reporter& reporter)
    : m_ports(ports), m_pump(pump), m_clock(clock), m_reporter(reporter)
{
    m_slots.push_back(m_ports.CreatePort());
}

CSerialLink::~CSerialLink() { COMCloseAll(); }

void CSerialLink::ReportError(const std::string& text)
{
    if (m_silenceErrors) return;
    if (!m_errors.Keep(text)) m_reporter.Error(text);
}


// A wait of exactly t seconds is still within the time-out; one millisecond more is not.
bool CSerialLink::TimedOut(int64_t startMs) const
{
    return m_clock.NowMs() - startMs > static_cast<int64_t>(m_intMaxAnswTime_s) * 1000;
}

int CSerialLink::RemainingMs(int64_t startMs) const
{
    const int64_t left = static_cast<int64_t>(m_intMaxAnswTime_s) * 1000 - (m_clock.NowMs() - startMs) + 1;
    return static_cast<int>(std::clamp<int64_t>(left, 0, 1'000'000'000));
}

bool CSerialLink::COMReadAnswer(size_t slot, std::string& answer, const Progress& progress, AnswerSpan span)
{
    try {
        const int64_t start = m_clock.NowMs();
        int64_t lastByte = start;
        std::string bytes;
        if (slot == 0) {
            m_partialAnswer = false;
            m_timedOut = false;
        }
        SerialPort* port = m_slots.at(slot).get();
        for (;;) {
            if (!m_fCOMActive) {
                m_lastFailure = LinkFailure::Stopped;
                answer.clear();
                return false;
            }
            if (EndsWithTerminator(bytes)) {
                if (!SplitOwedAnswers(bytes) || (m_uncertain && !QuietAfterAnswer(*port))) {
                    // Noise, or answers out of step with the commands: none of it is taken.
                    m_uncertain = true;
                    m_cleanConversation = false;
                    m_lastFailure = LinkFailure::NoAnswer;
                    if (slot == 0) m_partialAnswer = true;
                    answer.clear();
                    return false;
                }
                if (slot == 0) {
                    --m_owed;
                    if (m_owed == 0) m_owedLimitMs = 0;
                    // An answer that came after the time-out shows how late this meter answers:
                    // its twin (the answer to the repetition) is waited for as long.
                    if (m_owed > 0) m_owedWaitMs = std::max(m_owedWaitMs, m_clock.NowMs() - m_commandStart);
                }
                answer = Cp1252ToUtf8(bytes);
                return true;
            }
            const std::string received = port->ReadAll();
            bytes += received;
            if (!received.empty()) lastByte = m_clock.NowMs();
            // A device that went away answers no more: no use waiting out the time-out.
            if (!port->IsOpen()) {
                if (!m_lossReported) {
                    ReportError(ResFormat(txt::kConnectionLost, {PortText(port->PortNumber())}));
                    m_lossReported = true;
                }
                m_lastFailure = LinkFailure::Lost;
                answer.clear();
                return false;
            }
            if (!received.empty() && progress) progress(received);
            // A whole transfer is too dear to lose to a few bytes behind its terminator: those
            // belong to the line, and the records are taken once it has been quiet a moment.
            const size_t transferEnd = span == AnswerSpan::Transfer && !EndsWithTerminator(bytes)
                                           ? EndOfLastTerminator(bytes)
                                           : std::string::npos;
            const int64_t quiet = m_clock.NowMs() - lastByte;
            if (transferEnd != std::string::npos && quiet >= kDrainQuietMs) {
                bytes.resize(transferEnd);
                continue;
            }
            const int64_t from = span == AnswerSpan::Transfer ? lastByte : start;
            if (TimedOut(from)) {
                m_cleanConversation = false;
                m_lastFailure = LinkFailure::NoAnswer;
                if (slot == 0) {
                    m_partialAnswer = !bytes.empty();
                    m_timedOut = true;
                }
                answer.clear();
                return false;
            }
            // Text that follows a terminator hides it: only the very end of the answer counts.
            if (EndsWithTerminator(bytes))
                m_pump.ProcessEvents();
            else if (transferEnd != std::string::npos)
                m_pump.WaitForData({port}, static_cast<int>(std::min<int64_t>(kDrainQuietMs - quiet, RemainingMs(from))));
            else
                m_pump.WaitForData({port}, RemainingMs(from));
        }
    } catch (const std::exception& e) {
        ReportError(e.what());
        m_lastFailure = LinkFailure::Lost;
        answer.clear();
        return false;
    }
}

bool CSerialLink::SplitOwedAnswers(std::string& bytes)
{
    // The answer asked for is the last one; each complete answer before it must be one the
    // meter owed for an earlier attempt of the same command.
    for (size_t end = EndOfFirstTerminator(bytes); end != std::string::npos && end < bytes.size();
         end = EndOfFirstTerminator(bytes)) {
        if (m_owed < 2) return false;
        --m_owed;
        bytes.erase(0, end);
    }
    return true;
}

// While the line is out of step, an answer counts only when nothing follows it for a moment:
// bytes right behind it mean that it was an older answer, with the one asked for on its way.
bool CSerialLink::QuietAfterAnswer(SerialPort& port)
{
    const int64_t start = m_clock.NowMs();
    for (;;) {
        if (!port.ReadAll().empty()) return false;
        const int64_t quiet = m_clock.NowMs() - start;
        if (quiet >= kDrainQuietMs || !m_fCOMActive || !port.IsOpen()) return true;
        m_pump.WaitForData({&port}, static_cast<int>(kDrainQuietMs - quiet));
    }
}

// Reads and drops the answers the meter still owes, then waits until the line has been quiet
// for a moment. An owed answer that does not come within the wait is given up.
void CSerialLink::DrainOwedAnswers()
{
    SerialPort& port = *m_slots.front();
    // Bounded by the time-out of the commands that were late, not by the one about to be sent.
    const int64_t giveUpMs = std::max(m_owedWaitMs, m_owedLimitMs);
    int64_t lastByte = m_clock.NowMs();
    std::string pending;
    while (m_fCOMActive && port.IsOpen()) {
        const std::string got = port.ReadAll();
        if (!got.empty()) {
            lastByte = m_clock.NowMs();
            pending += got;
            for (size_t end = EndOfFirstTerminator(pending); end != std::string::npos; end = EndOfFirstTerminator(pending)) {
                if (m_owed > 0) --m_owed;
                pending.erase(0, end);
            }
        }
        const int64_t quiet = m_clock.NowMs() - lastByte;
        const int64_t limit = m_owed > 0 ? giveUpMs : kDrainQuietMs;
        if (quiet >= limit) {
            // Answers given up on may still come: until a conversation runs clean, every answer
            // must prove that nothing follows it.
            if (m_owed > 0) m_uncertain = true;
            break;
        }
        m_pump.WaitForData({&port}, static_cast<int>(std::min<int64_t>(limit - quiet, 1'000'000'000)));
    }
    m_owed = 0;
    m_owedWaitMs = 0;
    m_owedLimitMs = 0;
}

void CSerialLink::DrainAfterStop()
{
    SerialPort& port = *m_slots.front();
    const int64_t start = m_clock.NowMs();
    const int64_t limit = static_cast<int64_t>(m_intMaxAnswTime_s) * 1000;
    int64_t lastByte = start;
    while (m_fCOMActive && port.IsOpen()) {
        if (!port.ReadAll().empty()) lastByte = m_clock.NowMs();
        const int64_t now = m_clock.NowMs();
        if (now - lastByte >= kDrainQuietMs) return;
        if (now - start >= limit) {
            // Still sending after it was told to stop: the line cannot be trusted to be in step.
            m_uncertain = true;
            return;
        }
        m_pump.WaitForData({&port}, static_cast<int>(std::min(kDrainQuietMs - (now - lastByte), limit - (now - start))));
    }
}

bool CSerialLink::COMExchange(const std::string& command, std::string& answer, const Progress& progress,
                              bool repetition, AnswerSpan span)
{
    try {
        SerialPort& port = *m_slots.front();
        const bool stop = command == kStopCommand;
        // A repetition may take the late answer to its first attempt: both answer the same command.
        if (stop) {
            m_owed = 0;  // the meter drops whatever it still had to send
            m_owedLimitMs = 0;
        } else if (m_owed > 0 && !repetition) {
            DrainOwedAnswers();
        }
        if (!repetition) m_commandStart = m_clock.NowMs();
        port.DiscardOutput();
        // What has come since the first attempt gave up belongs to the answer it still owes; it
        // is read and split off with the repetition's answer, never thrown away uncounted.
        if (!(repetition && m_owed > 0)) port.DiscardInput();
        if (progress) progress({});
        std::string error;
        if (!port.Write(Utf8ToCp1252(command), error)) {
            // After a lost connection has been reported, the further writes of the same
            // conversation fail for the same reason: one box is enough.
            if (!m_lossReported) ReportError(error);
            m_lossReported = true;
            m_lastFailure = LinkFailure::Lost;
            answer.clear();
            return false;
        }
        ++m_owed;
        m_owedLimitMs = std::max(m_owedLimitMs, static_cast<int64_t>(m_intMaxAnswTime_s) * 1000);
        const bool read = COMReadAnswer(0, answer, progress, span);
        // What was still on its way when the meter stopped must not reach the next command.
        if (stop && (read || m_lastFailure == LinkFailure::NoAnswer)) DrainAfterStop();
        if (!read) {
            answer.clear();
            return false;
        }
        m_lastFailure = LinkFailure::None;
        return true;
    } catch (const std::exception& e) {
        ReportError(e.what());
        m_lastFailure = LinkFailure::Lost;
        answer.clear();
        return false;
    }
}

bool CSerialLink::COMSendAndReceive(const std::string& strSend, std::string& strAnswer)
{
    return COMSendAndReceive(strSend, strAnswer, {});
}

bool CSerialLink::COMSendAndReceive(const std::string& strSend, std::string& strAnswer, const Progress& progress,
                                    AnswerSpan span)
{
    if (COMExchange(strSend, strAnswer, progress, false, span) && !EndsWithError(strAnswer)) return true;
    m_cleanConversation = false;
    // A command the user stopped is not sent again (it may be a change to the meter's store),
    // and a line that went away takes none.
    if (m_lastFailure == LinkFailure::Stopped || m_lastFailure == LinkFailure::Lost) return false;
    const bool broken = span == AnswerSpan::Transfer && m_partialAnswer;
    if (broken || !COMExchange(strSend, strAnswer, progress, true, span)) {
        if (span == AnswerSpan::Transfer && m_partialAnswer) ReportError(ResText(txt::kTransferBroken));
        else if (m_lastFailure == LinkFailure::NoAnswer) NoteUnanswered();
        return false;
    }
    return true;
}

void CSerialLink::NoteUnanswered()
{
    const std::string seconds = std::to_string(m_intMaxAnswTime_s);
    std::string why = !m_timedOut        ? ResText(txt::kAnswerUnreadable)
                      : m_partialAnswer ? ResFormat(txt::kAnswerIncomplete, {seconds})
                                        : ResFormat(txt::kNoAnswerWithin, {seconds});
    ++m_unansweredCount;
    m_unanswered.emplace_back(m_unansweredCount, std::move(why));
    // Only the reasons of the operations that run are wanted.
    if (m_unanswered.size() > 16) m_unanswered.erase(m_unanswered.begin());
}

std::string CSerialLink::FirstUnansweredAfter(unsigned count) const
{
    for (const auto& [number, why] : m_unanswered)
        if (number > count) return why;
    return {};
}

bool CSerialLink::COMOpenPort(size_t slot, int16_t port, const std::string& baudrate)
{
    try {
        SerialPort& p = *m_slots.at(slot);
        std::string error;
        if (p.IsOpen() && p.PortNumber() != port) p.Close();
        const bool reopened = !p.IsOpen();
        if (reopened && !p.Open(port, error)) {
            ReportError(error);
            return false;
        }
        int32_t baud = 0;
        if (!TryParseInt32(baudrate, baud) || baud <= 0) {
            ReportError(ResFormat(txt::kInvalidBaudrate, {baudrate}));
            return false;
        }
        if (!p.Configure(baud, error)) {
            ReportError(error);
            return false;
        }
        p.DiscardOutput();
        // Answers still owed on a port that stays open are read off by the next command (and
        // dropped there); thrown away here, they would be waited for in vain.
        if (!(slot == 0 && !reopened && m_owed > 0)) p.DiscardInput();
        if (slot == 0) {
            m_lossReported = false;
            if (reopened) {
                m_owed = 0;
                m_uncertain = false;
            }
        }
        return true;
    } catch (const std::exception& e) {
        ReportError(e.what());
        return false;
    }
}

bool CSerialLink::COMInit(int16_t intPortNum, const std::string& strBaudrate, int16_t intMaxAnswTime_s)
{
    m_cleanConversation = true;
    m_intMaxAnswTime_s = intMaxAnswTime_s;
    m_fCOMActive = true;
    // The first attempt's failure is said only if the second one fails as well, and then once.
    m_silenceErrors = true;
    const bool first = COMOpenPort(0, intPortNum, strBaudrate);
    m_silenceErrors = false;
    if (first) return true;
    m_slots.front()->Close();
    return COMOpenPort(0, intPortNum, strBaudrate);
}

bool CSerialLink::COMProbePort(int16_t intPortNum, const std::string& strBaudrate)
{
    m_fCOMActive = true;
    m_intMaxAnswTime_s = 1;
    m_scanStopped = false;
    int16_t found = 0;
    // A remembered port that has gone is no news: the full search follows.
    m_silenceErrors = true;
    const bool answered = COMScanAtBaudrate(found, strBaudrate, intPortNum);
    m_silenceErrors = false;
    m_scanStopped = !m_fCOMActive;
    m_fCOMActive = false;
    return answered && found == intPortNum;
}

bool CSerialLink::COMDeinit()
{
    // A conversation in which every command was answered at the first attempt, with nothing
    // owed, shows that the line is in step again.
    if (m_cleanConversation && m_owed == 0) m_uncertain = false;
    m_fCOMActive = false;
    return true;
}

bool CSerialLink::COMStop()
{
    m_fCOMActive = false;
    ++m_stops;
    m_pump.Wake();  // a wait in progress notices at once, not at its time-out
    return true;
}

bool CSerialLink::COMContinue()
{
    m_fCOMActive = true;
    return true;
}

bool CSerialLink::COMChangeAnswerTime(int16_t intMaxAnswTime_s)
{
    m_intMaxAnswTime_s = intMaxAnswTime_s;
    return true;
}

bool CSerialLink::COMPortExists(int16_t portNumber)
{
    try {
        return m_ports.COMPortExists(portNumber);
    } catch (const std::exception&) {
        return false;
    }
}

bool CSerialLink::COMCloseAll()
{
    for (auto& slot : m_slots)
        if (slot && slot->IsOpen()) slot->Close();
    return true;
}

bool CSerialLink::COMScanAtBaudrate(int16_t& port, const std::string& baudrate, int16_t onlyPort)
{
    try {
        port = 0;
        if (!COMCloseAll()) return false;
        const std::string probe = "U.400\r\n";
        std::string status = "COM ";
        size_t nextSlot = 0;

        // Probe phase: every port that exists is opened and gets the probe at once.
        for (int16_t p = 1; m_fCOMActive && p <= 256; ++p) {
            if (onlyPort != 0 && p != onlyPort) continue;
            m_pump.ProcessEvents();
            if (!COMPortExists(p)) continue;
            status += std::to_string(p) + " ";
            if (m_status) m_status(status, baudrate + " Baud");
            if (nextSlot >= m_slots.size()) m_slots.push_back(m_ports.CreatePort());
            if (COMOpenPort(nextSlot, p, baudrate)) {
                if (std::find(m_scannedPorts.begin(), m_scannedPorts.end(), p) == m_scannedPorts.end())
                    m_scannedPorts.push_back(p);
                std::string error;
                if (!m_slots[nextSlot]->Write(probe, error)) ReportError(error);
                ++nextSlot;
            }
        }

        // Collection phase: all probed slots are read together, up to the scan's time-out,
        // so silent ports cost the time-out once per baud rate instead of once each.
        std::vector<std::string> answers(nextSlot);
        std::vector<bool> done(nextSlot, false);
        const int64_t start = m_clock.NowMs();
        for (;;) {
            if (!m_fCOMActive) break;
            std::vector<SerialPort*> waiting;
            for (size_t s = 0; s < nextSlot; ++s) {
                if (done[s]) continue;
                answers[s] += m_slots[s]->ReadAll();
                if (EndsWithTerminator(answers[s]))
                    done[s] = true;
                else
                    waiting.push_back(m_slots[s].get());
            }
            // Decided once the last slot has answered: no later slot is left to win.
            const bool decided = nextSlot > 0 && done[nextSlot - 1];
            if (waiting.empty() || decided || TimedOut(start)) break;
            m_pump.WaitForData(waiting, RemainingMs(start));
        }
        bool found = false;
        for (size_t s = 0; s < nextSlot; ++s) {
            if (m_fCOMActive && done[s]) {
                port = m_slots[s]->PortNumber();
                found = true;
            }
            m_slots[s]->Close();
        }
        if (!found) return false;
        return COMOpenPort(0, port, baudrate);
    } catch (const std::exception& e) {
        ReportError(e.what());
        return false;
    }
}

bool CSerialLink::COMScanPorts(int16_t& intPortNum, std::string& strBaudrate)
{
    intPortNum = 0;
    strBaudrate.clear();
    m_fCOMActive = true;
    m_intMaxAnswTime_s = 1;
    m_scanStopped = false;
    m_scannedPorts.clear();
    std::string found;
    for (const std::string& rate : ScanBaudrates()) {
        if (!m_fCOMActive || !found.empty()) break;
        m_pump.ProcessEvents();
        if (COMScanAtBaudrate(intPortNum, rate)) found = rate;
    }
    m_scanStopped = !m_fCOMActive;
    m_fCOMActive = false;
    if (found.empty()) return false;
    strBaudrate = found;
    return true;
}

}  // namespace kelvra
