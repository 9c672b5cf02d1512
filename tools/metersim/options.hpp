// Command line of the virtual meter.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace metersim {

struct Fault {
    enum class Kind { Silent, Refuse, Trailing, Delay, Partial, Hangup, Reply, After };
    Kind kind = Kind::Silent;
    long times = 0;      // silent:N, refuse:N; 0 means every time. after:N: occurrences left to pass
    long delayMs = 0;    // delay:MS
    long bytes = -1;     // partial:N, hangup:N; -1 means the kind's default cut
    std::string text;    // trailing:TEXT, reply:TEXT, as line bytes with escapes resolved
};

struct Options {
    std::optional<std::string> profile;
    std::optional<std::string> name;
    std::optional<std::string> firmware;
    std::optional<std::string> serial;
    std::optional<std::string> fwid;
    bool oldFirmware = false;
    long baud = 4800;
    std::optional<long> records;
    std::optional<long> phPoints;       // buffer points of the pH protocol
    std::optional<long> turbStandards;  // standards of the extended turbidity protocol
    bool noCalibration = false;
    std::optional<long> programs;
    long silentPorts = 0;
    std::string pathFile;
    std::string logFile;
    // Keyed by "*", by a command without its parameters ("U.513") or by a whole command line
    // ("U.513#1,901"); the most specific key wins.
    std::map<std::string, std::vector<Fault>> faults;
    bool pace = false;
    bool verbose = false;
    bool help = false;
};

const char* usageText();

// Returns false and sets `error` on a malformed command line.
bool parseOptions(int argc, char** argv, Options& out, std::string& error);

// Resolves \r, \n, \t, \\ and \xHH so that fault texts can hold control characters and bytes.
std::string unescape(const std::string& text);

}  // namespace metersim
