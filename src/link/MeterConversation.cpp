/*
 * Wraps the serial link in two scopes. MeterConversation opens the port, asks the commands and
 * closes the port when it ends. MeterReasons holds back the link's error texts for one operation
 * and folds them, with its own, into a MeterResult. MeterAnswer::Payload and GetAnswerValue share
 * the one payload rule of ExtractPayload.
 */
#include "link/MeterConversation.h"

#include <algorithm>
#include <utility>

#include "core/Reporter.h"
#include "core/StringTable.h"
#include "link/CCommunication.h"

namespace kelvra {

namespace {

bool EndsWith(const std::string& text, const char* ending)
{
    // Compares only the last LenAnswerEnd characters with `ending`; a text shorter than that never
    // matches.
    const size_t n = static_cast<size_t>(CSerialLink::LenAnswerEnd);
    return text.size() >= n && text.compare(text.size() - n, n, ending) == 0;
}

// The payload rule: the accepted terminator at the end, then drop it and the leading CR LF.
// 1: payload found; 0: not an accepted answer; -1: accepted but too short to hold a payload.
int ExtractPayload(const std::string& answer, std::string& value)
{
    if (!EndsWith(answer, CSerialLink::AnswerOK)) return 0;
    // With a terminator of k characters and an answer of k + 6, rest is 6 and the value is the 4
    // characters from index 2.
    const size_t rest = answer.size() - static_cast<size_t>(CSerialLink::LenAnswerEnd);
    if (rest < 2) return -1;
    value = answer.substr(2, rest - 2);
    return 1;
}

}  // namespace

bool MeterAnswer::Payload(std::string& value) const
{
    return outcome == AskOutcome::Answered && ExtractPayload(text, value) == 1;
}

bool MeterConversation::GetAnswerValue(const std::string& answer, std::string& value, Reporter& reporter)
{
    const int found = ExtractPayload(answer, value);
    // Only the too-short case is reported; an answer without the accepted terminator just returns
    // false.
    if (found < 0) reporter.Error(ResText(txt::kAnswerWithoutValue));
    return found == 1;
}

MeterReasons::MeterReasons(CSerialLink& link)
    : m_link(link), m_stopsAtStart(link.StopCount()), m_unansweredAtStart(link.UnansweredCount())
{
    m_link.m_errors.Begin();
}

MeterReasons::~MeterReasons()
{
    std::vector<std::string> untaken = m_link.m_errors.End();
    untaken.insert(untaken.end(), m_own.begin(), m_own.end());
    // Link texts nobody took and own reasons that Result did not take are joined into one error;
    // after Result has taken everything, nothing is shown.
    if (!untaken.empty()) m_link.m_reporter.Error(JoinLines(untaken));
}

void MeterReasons::Add(const std::string& text)
{
    if (std::find(m_own.begin(), m_own.end(), text) == m_own.end()) m_own.push_back(text);
}

bool MeterReasons::Stopped() const { return m_link.StopCount() != m_stopsAtStart; }

MeterResult MeterReasons::Result(bool ok, AskOutcome outcome)
{
    MeterResult r;
    r.ok = ok;
    // A failure after a stop within the scope counts as Cancelled, whatever outcome the caller
    // passed; a success keeps its outcome.
    r.outcome = !ok && Stopped() ? AskOutcome::Cancelled : outcome;
    r.reasons = m_link.m_errors.Take();
    // A failure for want of an answer says so, ahead of what the operation made of it.
    if (!ok && r.outcome == AskOutcome::NoAnswer) {
        std::string why = m_link.FirstUnansweredAfter(m_unansweredAtStart);
        if (!why.empty() && std::find(r.reasons.begin(), r.reasons.end(), why) == r.reasons.end())
            r.reasons.push_back(std::move(why));
    }
    // Own reasons go after the link's, without duplicates; the exchange empties m_own, so the
    // destructor does not show them again.
    for (std::string& text : std::exchange(m_own, {}))
        if (std::find(r.reasons.begin(), r.reasons.end(), text) == r.reasons.end()) r.reasons.push_back(std::move(text));
    return r;
}

MeterConversation::MeterConversation(CSerialLink& link, const CCommunication& communication, int16_t answerTime_s)
    : m_link(link), m_communication(communication), m_answerTime_s(answerTime_s)
{
}

MeterConversation::~MeterConversation() { Close(); }

void MeterConversation::Close()
{
    // Resetting m_open first makes a second Close, and the destructor after Close, do nothing.
    if (!m_open) return;
    m_open = false;
    m_link.COMDeinit();
}

MeterAnswer MeterConversation::Open()
{
    // A conversation whose port did not open has nothing to end.
    if (!m_link.COMInit(m_communication.COMPort(), m_communication.Baudrate(), m_answerTime_s))
        return {AskOutcome::ConnectionLost, ""};
    // From here on the port is released at the end, even if the greeting fails.
    m_open = true;
    return Ask("U.400");
}

MeterAnswer MeterConversation::Ask(const std::string& command, const CSerialLink::Progress& progress, AnswerSpan span)
{
    MeterAnswer a;
    if (m_link.COMSendAndReceive(command + "\r\n", a.text, progress, span)) {
        a.outcome = EndsWith(a.text, CSerialLink::AnswerOK) ? AskOutcome::Answered : AskOutcome::Refused;
        return a;
    }
    a.text.clear();
    switch (m_link.LastFailure()) {
    case LinkFailure::Stopped: a.outcome = AskOutcome::Cancelled; break;
    case LinkFailure::Lost: a.outcome = AskOutcome::ConnectionLost; break;
    // Any other failure counts as an answer that did not come.
    default: a.outcome = AskOutcome::NoAnswer; break;
    }
    return a;
}

void MeterConversation::ChangeAnswerTime(int16_t seconds) { m_link.COMChangeAnswerTime(seconds); }

void MeterConversation::Continue() { m_link.COMContinue(); }

}  // namespace kelvra
