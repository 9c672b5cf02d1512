/*
 * Decides, for each command line the simulated meter receives, which faults apply, and shapes the
 * answer to match. next looks up the exact line, then its key without parameters, then "*", and
 * folds that entry's faults into one FaultAction; shape then cuts or extends the answer. The fault
 * counts are changed in place, so the order of next calls decides which occurrence is hit.
 */
#include "faults.hpp"

#include <algorithm>
#include <utility>

namespace metersim {

std::string commandKey(const std::string& command)
{
    // Without a '#', find gives npos and the whole command is kept.
    return command.substr(0, command.find('#'));
}

FaultPlan::FaultPlan(std::map<std::string, std::vector<Fault>> faults) : faults_(std::move(faults)) {}

FaultAction FaultPlan::next(const std::string& command)
{
    FaultAction a;
    auto it = faults_.find(command);
    if (it == faults_.end()) it = faults_.find(commandKey(command));
    if (it == faults_.end()) it = faults_.find("*");
    if (it == faults_.end()) return a;

    // The first N occurrences pass untouched.
    for (auto& f : it->second) {
        // Only the first After with a count left is used; while it counts down, every other fault
        // of the entry is held back.
        if (f.kind == Fault::Kind::After && f.times > 0) {
            --f.times;
            return a;
        }
    }

    // A limited fault is used up one occurrence at a time; silence goes before refusal.
    auto take = [&](Fault::Kind kind) {
        for (auto& f : it->second) {
            if (f.kind != kind) continue;
            // A count of 0 means unlimited and a negative one means used up, so a count that
            // reaches 0 becomes -1 rather than unlimited. With 2, the first call leaves 1, the
            // second sets -1, the third gives false. Only the first fault of the kind is looked
            // at.
            if (f.times == 0) return true;
            if (f.times < 0) return false;
            if (--f.times == 0) f.times = -1;
            return true;
        }
        return false;
    };
    a.silent = take(Fault::Kind::Silent);
    if (a.silent) return a;
    // A refusal does not return early, so delay, reply and cut below are still filled in.
    a.refuse = take(Fault::Kind::Refuse);

    for (const auto& f : it->second) {
        switch (f.kind) {
        // For Delay, Trailing and Reply the last entry wins; the first Partial wins, but any
        // Hangup overrides it.
        case Fault::Kind::Delay: a.delayMs = f.delayMs; break;
        case Fault::Kind::Trailing: a.trailing = f.text; break;
        case Fault::Kind::Reply: a.reply = f.text; break;
        case Fault::Kind::Partial:
            if (a.cut == FaultAction::Cut::None) {
                a.cut = FaultAction::Cut::Partial;
                a.cutBytes = f.bytes;
            }
            break;
        case Fault::Kind::Hangup:
            a.cut = FaultAction::Cut::Hangup;
            a.cutBytes = f.bytes;
            break;
        case Fault::Kind::Silent:
        case Fault::Kind::Refuse:
        case Fault::Kind::After:
            break;
        }
    }
    return a;
}

std::string FaultPlan::shape(const FaultAction& action, std::string answer, bool& hangUp)
{
    hangUp = false;
    const auto size = static_cast<long>(answer.size());
    switch (action.cut) {
    case FaultAction::Cut::None:
        return answer + action.trailing;
    case FaultAction::Cut::Partial:
        // By default everything but the six-byte terminator.
        answer.resize(static_cast<std::size_t>(action.cutBytes >= 0 ? std::min(action.cutBytes, size)
                                                                    : std::max(0L, size - 6)));
        return answer;
    case FaultAction::Cut::Hangup:
        hangUp = true;
        // With no byte count this keeps half the answer, and at least one byte unless it is empty:
        // 9 bytes leave 4, and 1 byte stays 1.
        answer.resize(static_cast<std::size_t>(action.cutBytes >= 0 ? std::min(action.cutBytes, size)
                                                                    : std::max(std::min(1L, size), size / 2)));
        return answer;
    }
    return answer;
}

}  // namespace metersim
