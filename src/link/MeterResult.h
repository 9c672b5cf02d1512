#pragma once
// What a meter operation came to: whether it succeeded, how its conversation with the meter
// ended, and why it failed, in German texts ready for the window's one box (or the command
// line's stderr). Every meter operation of a feature returns one.
#include <cstdint>
#include <string>
#include <vector>

namespace kelvra {

class CSerialLink;

// How a command was answered, and how a conversation ended.
enum class AskOutcome {
    Answered,        // complete, ends with the OK terminator
    Refused,         // complete, ends with the error terminator (also after the repetition)
    NoAnswer,        // nothing complete within the time-out, twice (or two answers run together)
    Cancelled,       // the user stopped the exchange
    ConnectionLost,  // the port could not be opened, written or went away
};

struct MeterResult {
    bool ok = false;
    AskOutcome outcome = AskOutcome::Answered;
    std::vector<std::string> reasons;
    // An operation's own result number where it has one (the search's).
    int16_t code = 0;

    explicit operator bool() const { return ok; }
    // The user stopped it (a stop is no fault: the windows warn instead of reporting an error).
    bool Stopped() const { return outcome == AskOutcome::Cancelled; }
};

// One meter operation's scope on the link: while it lives, the exchange's error texts are held
// back for the operation's result instead of shown, and a stop by the user is noticed. Scopes of
// operations that call operations nest. Texts nobody took are shown when the outermost scope
// ends: a reason is never lost.
class MeterReasons {
public:
    explicit MeterReasons(CSerialLink& link);
    ~MeterReasons();
    MeterReasons(const MeterReasons&) = delete;
    MeterReasons& operator=(const MeterReasons&) = delete;

    // The operation's own reason, after the exchange's.
    void Add(const std::string& text);
    // Whether the user stopped the exchange since the scope began.
    bool Stopped() const;
    // The result: `ok`, the outcome (Cancelled for a failure after the user's stop) and every
    // reason so far, which it takes; a failure for want of an answer also says why the first
    // command of the scope that got none failed (no answer within the time-out, half an answer,
    // noise).
    MeterResult Result(bool ok, AskOutcome outcome = AskOutcome::Answered);

private:
    CSerialLink& m_link;
    unsigned m_stopsAtStart;
    unsigned m_unansweredAtStart;
    std::vector<std::string> m_own;
};

}  // namespace kelvra
