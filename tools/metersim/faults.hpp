// Which misbehaviour applies to the next occurrence of a command.
#pragma once

#include "options.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace metersim {

struct FaultAction {
    enum class Cut { None, Partial, Hangup };
    bool silent = false;
    bool refuse = false;
    long delayMs = 0;
    std::optional<std::string> reply;
    std::string trailing;
    Cut cut = Cut::None;
    long cutBytes = -1;
};

class FaultPlan {
public:
    explicit FaultPlan(std::map<std::string, std::vector<Fault>> faults);

    // The faults for this command line, counting down the limited ones.
    FaultAction next(const std::string& command);

    // Applies the action's cut and trailing text to an answer; `hangUp` tells whether the
    // port is to be hung up once the returned bytes are out.
    static std::string shape(const FaultAction& action, std::string answer, bool& hangUp);

private:
    std::map<std::string, std::vector<Fault>> faults_;
};

// A command without its parameters: "U.513#1,901" gives "U.513".
std::string commandKey(const std::string& command);

}  // namespace metersim
