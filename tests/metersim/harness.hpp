// Test harness: the virtual meter as a child process and a termios client on its port.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace simtest {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

inline const std::string ok = "\r\n!\r\n>";
inline const std::string refused = "\r\n?\r\n>";

// Empty when this machine can open a pseudo-terminal, else what is missing.
std::string ptyUnavailableReason();

// A temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

struct RunResult {
    int exitCode = -1;  // -1 when it did not exit by itself in time
    std::string out;
    std::string err;
};

// Runs the simulator to its end (for --help and bad command lines).
RunResult runToEnd(const std::vector<std::string>& args, Ms limit = 5000ms);

// The simulator serving its ports. Stopped (SIGTERM, then SIGKILL) when destroyed.
class Sim {
public:
    // Starts it and reads `ports` device paths from its stdout.
    Sim(const std::vector<std::string>& args, std::size_t ports = 1);
    ~Sim();
    Sim(const Sim&) = delete;
    Sim& operator=(const Sim&) = delete;

    bool started() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::vector<std::string>& paths() const { return paths_; }
    const std::string& port() const { return paths_.at(0); }
    bool running();
    // Sends `signal` and waits; the exit status, or -1 when it did not exit in time.
    int stop(int signal);
    std::string errText() const;
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
    pid_t pid_ = -1;
    std::vector<std::string> paths_;
    std::string error_;
};

// A serial client on a device path, set up as the desktop program sets its port.
class Client {
public:
    Client() = default;
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool open(const std::string& path, long baud);
    void setBaud(long baud);
    void close();

    // Discards both buffers, sends `command` + CR LF and reads until either terminator ends
    // what arrived, or until `limit` passes. Returns what arrived.
    std::string exchange(const std::string& command, Ms limit = 2000ms);
    void send(const std::string& bytes);
    std::string readUntilTerminator(Ms limit);
    // Reads until `count` bytes have arrived or `limit` passes.
    std::string readBytes(std::size_t count, Ms limit);
    // Everything that arrives within `span`.
    std::string readFor(Ms span);
    // Reads until the port reports a hang-up; false if none came within `limit`.
    bool readUntilHangUp(std::string& got, Ms limit);

private:
    int fd_ = -1;
};

// Splits `text` at every `sep`.
std::vector<std::string> split(const std::string& text, const std::string& sep);

// The lines of a list answer (records, program numbers): between the lead-in CR LF and the
// OK terminator. Fails the test when the answer does not have that shape.
std::vector<std::string> listLines(const std::string& answer);

// Base of all tests: skips when no pseudo-terminal can be opened, and starts a simulator
// with a client connected at `baud`.
class MeterTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Starts the simulator; fails the test (and returns false) when it does not come up.
    bool start(const std::vector<std::string>& args, long baud = 4800, std::size_t ports = 1);

    std::unique_ptr<Sim> sim;
    Client client;
};

}  // namespace simtest

#define START_OR_RETURN(...) \
    do { \
        if (!start(__VA_ARGS__)) return; \
    } while (false)
