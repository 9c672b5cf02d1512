// Serves the meter and the silent ports on their pseudo-terminals.
#pragma once

#include "faults.hpp"
#include "line.hpp"
#include "meter.hpp"

#include <chrono>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace metersim {

struct ServerConfig {
    long baud = 4800;
    bool pace = false;
    bool verbose = false;
    std::FILE* log = nullptr;  // commands received, one per line
};

class Server {
public:
    using Clock = std::chrono::steady_clock;

    Server(Meter& meter, FaultPlan& faults, Pty& port, std::vector<Pty>& silentPorts, ServerConfig config);

    // Serves until `stopFd` becomes readable. False on an unexpected system error.
    bool run(int stopFd);

private:
    struct Outgoing {
        std::string bytes;
        std::size_t sent = 0;
        Clock::time_point due;
        std::optional<Clock::time_point> started;  // first byte out, the base of pacing
        std::optional<Clock::time_point> finished;
        bool hangUp = false;
    };

    void readPort(Clock::time_point now);
    void onLine(const std::string& line);
    void startNext(Clock::time_point now);
    bool writeDue(Clock::time_point now);  // true while the port refuses more bytes
    void hangUp();
    int pollTimeoutMs(Clock::time_point now, bool blocked) const;
    void note(const std::string& text) const;

    Meter& meter_;
    FaultPlan& faults_;
    Pty& port_;
    std::vector<Pty>& silentPorts_;
    ServerConfig config_;
    speed_t speed_ = 0;

    std::string partialLine_;
    Clock::time_point lastByte_;
    bool overlong_ = false;
    std::deque<std::string> queue_;
    std::optional<Outgoing> out_;
    bool hungUp_ = false;
};

}  // namespace metersim
