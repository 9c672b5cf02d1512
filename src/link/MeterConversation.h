#pragma once
// One conversation with the meter, as a scope: it opens the working port on the meter's port
// and baud rate, greets the meter with "U.400", asks the operation's commands, and releases the
// link (COMDeinit) on every way out, also after a failure or a cancel.
//
//   MeterConversation talk(link, communication);
//   if (!talk.Open().Ok()) return fail;
//   MeterAnswer a = talk.Ask("U.597");
//   std::string version;
//   if (!a.Payload(version)) ...
#include <cstdint>
#include <string>
#include <string_view>

#include "link/CSerialLink.h"
#include "link/MeterResult.h"

namespace kelvra {

class CCommunication;
class Reporter;

struct MeterAnswer {
    AskOutcome outcome = AskOutcome::NoAnswer;
    std::string text;  // the whole answer as received, "" unless complete

    bool Ok() const { return outcome == AskOutcome::Answered; }
    bool Complete() const { return outcome == AskOutcome::Answered || outcome == AskOutcome::Refused; }
    // The payload of an accepted answer: without the leading CR LF and the terminator. False
    // when the answer was not accepted or holds no CR LF before its terminator.
    bool Payload(std::string& value) const;
};

class MeterConversation {
public:
    // Nothing is sent before Open.
    MeterConversation(CSerialLink& link, const CCommunication& communication, int16_t answerTime_s = 4);
    ~MeterConversation();
    MeterConversation(const MeterConversation&) = delete;
    MeterConversation& operator=(const MeterConversation&) = delete;

    // COMInit with the answer time-out, then "U.400". ConnectionLost when the port cannot be opened.
    MeterAnswer Open();
    // Sends `command` (without its line end) with one repetition after silence or a refusal.
    // `progress` hears what arrives while the answer grows.
    MeterAnswer Ask(const std::string& command, const CSerialLink::Progress& progress = {},
                    AnswerSpan span = AnswerSpan::Command);

    // Replaces the answer time-out for the following commands.
    void ChangeAnswerTime(int16_t seconds);
    // After a cancel the link sends nothing more; this lets the conversation send once more (to
    // tell the meter to stop).
    void Continue();
    // Ends the conversation now (the destructor then does nothing more).
    void Close();

    // The payload rule on a whole answer text; an answer ending in OK but too short to hold the
    // leading CR LF is reported to `reporter`.
    static bool GetAnswerValue(const std::string& answer, std::string& value, Reporter& reporter);

private:
    CSerialLink& m_link;
    const CCommunication& m_communication;
    int16_t m_answerTime_s;
    bool m_open = false;
};

}  // namespace kelvra
