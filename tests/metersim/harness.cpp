/*
 * Runs the simulator executable as a child process and talks to it over the pseudo-terminal path
 * it prints on stdout. spawn starts the child with stdout on a pipe and stderr in a file inside a
 * TempDir; Sim reads the device paths from that pipe and closes it, and Sim::stop or the
 * destructor ends the child with the given signal, then SIGKILL. Client opens a path in raw,
 * non-blocking mode, and every read helper waits in poll against a deadline, so no read blocks
 * past its limit. MeterTest::start ties them together: the Sim must be up before the client can
 * open its first port.
 */
#include "harness.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

// Passed to posix_spawn so the child inherits the test's environment.
extern char** environ;

namespace simtest {

namespace {

using Clock = std::chrono::steady_clock;

// An unsupported rate records a test failure but falls back to 4800, so the port can still be
// opened.
speed_t speedOf(long baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    default: break;
    }
    ADD_FAILURE() << "no termios constant for " << baud;
    return B4800;
}

bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Clamped at 0 so that a deadline already passed makes poll return at once; a negative timeout
// would make it wait without limit.
int remainingMs(Clock::time_point end)
{
    const auto left = std::chrono::duration_cast<Ms>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Starts the simulator with stdout on a pipe and stderr in a file; -1 on failure.
pid_t spawn(const std::vector<std::string>& args, const std::string& errFile, int& outRead, std::string& error)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return -1;
    }
    // METERSIM_EXE is both the program path and argv[0].
    std::vector<std::string> argvStore = {METERSIM_EXE};
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The char pointers point into argvStore, which must live until posix_spawn has returned.
    for (auto& a : argvStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child the write end becomes stdout and both original descriptors are closed, so the
    // read end sees end-of-file once the child closes stdout.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    // The child opens its stderr on the file, truncated, so errText later reads only this run's
    // output.
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // posix_spawn returns the error number instead of setting errno, so rc is what strerror gets
    // below; the read end is closed too on failure.
    if (rc != 0) {
        ::close(pipeFds[0]);
        error = std::string("posix_spawn ") + METERSIM_EXE + ": " + std::strerror(rc);
        return -1;
    }
    outRead = pipeFds[0];
    return pid;
}

// Waits for `pid` up to `limit`; the exit code, 128 + signal, or -1 when still running.
int waitFor(pid_t pid, Ms limit)
{
    // Checks every 5 ms without blocking; a child ended by signal 15 gives 128 + 15 = 143.
    const auto end = Clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // A waitpid error, for example for a child already reaped, gives -1, the same as a
        // timeout.
        if (r < 0) return -1;
        if (Clock::now() >= end) return -1;
        std::this_thread::sleep_for(5ms);
    }
}

std::string readFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

std::string ptyUnavailableReason()
{
    // Opens and releases a master side only to find out whether pseudo-terminals work here; an
    // empty reason means they do.
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (fd < 0) return std::string("this machine cannot open a pseudo-terminal (posix_openpt: ") + std::strerror(errno) + ")";
    std::string reason;
    // The checks stop at the first one that fails, so errno belongs to that step.
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0 || ::ptsname(fd) == nullptr) {
        reason = std::string("this machine cannot set up a pseudo-terminal: ") + std::strerror(errno);
    }
    ::close(fd);
    return reason;
}

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    // mkdtemp replaces the XXXXXX in place; if it fails, path_ stays empty, which Sim checks.
    std::string templ = std::string(base && *base ? base : "/tmp") + "/metersim-test-XXXXXX";
    if (::mkdtemp(templ.data()) != nullptr) path_ = templ;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code form keeps the destructor from throwing.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

// Reads stdout until end-of-file or the deadline, then waits for the exit in whatever time is
// left; a child still running is killed and exitCode stays -1.
RunResult runToEnd(const std::vector<std::string>& args, Ms limit)
{
    RunResult result;
    TempDir dir;
    int out = -1;
    std::string error;
    const pid_t pid = spawn(args, dir.file("stderr"), out, error);
    if (pid < 0) {
        result.err = error;
        return result;
    }
    const auto end = Clock::now() + limit;
    char buf[4096];
    for (;;) {
        pollfd p{out, POLLIN, 0};
        if (::poll(&p, 1, remainingMs(end)) <= 0) break;
        const ssize_t n = ::read(out, buf, sizeof buf);
        if (n <= 0) break;
        result.out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out);
    // max keeps a deadline already passed from giving a negative limit; with 0, waitFor checks
    // once.
    result.exitCode = waitFor(pid, std::max(Ms(0), std::chrono::duration_cast<Ms>(end - Clock::now())));
    if (result.exitCode < 0) {
        ::kill(pid, SIGKILL);
        waitFor(pid, 2000ms);
    }
    // Read after the child has ended, so the file is complete, and before dir removes it on
    // return.
    result.err = readFile(dir.file("stderr"));
    return result;
}

// Reads until `ports` newlines have arrived or 5 s pass; ports 2 needs two full lines.
Sim::Sim(const std::vector<std::string>& args, std::size_t ports)
{
    if (dir_.path().empty()) {
        error_ = "cannot create a temporary folder";
        return;
    }
    int out = -1;
    pid_ = spawn(args, dir_.file("stderr"), out, error_);
    if (pid_ < 0) return;
    std::string text;
    const auto end = Clock::now() + 5000ms;
    char buf[1024];
    while (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) < ports) {
        pollfd p{out, POLLIN, 0};
        if (::poll(&p, 1, remainingMs(end)) <= 0) break;
        const ssize_t n = ::read(out, buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out);
    paths_ = split(text, "\n");
    // A final newline leaves an empty last element from split, which is dropped here.
    if (!paths_.empty() && paths_.back().empty()) paths_.pop_back();
    // A non-empty error_ is what makes started() false.
    if (paths_.size() != ports) error_ = "expected " + std::to_string(ports) + " device paths, got '" + text + "'; stderr: " + errText();
}

Sim::~Sim()
{
    if (pid_ > 0) stop(SIGTERM);
}

bool Sim::running()
{
    return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0;
}

// Sends the signal, waits 3 s, then kills with SIGKILL; pid_ is reset, so a second stop or the
// destructor does nothing, and the code comes from the first wait only.
int Sim::stop(int signal)
{
    if (pid_ <= 0) return -1;
    ::kill(pid_, signal);
    int code = waitFor(pid_, 3000ms);
    if (code < 0) {
        ::kill(pid_, SIGKILL);
        waitFor(pid_, 2000ms);
    }
    pid_ = -1;
    return code;
}

std::string Sim::errText() const
{
    return readFile(dir_.file("stderr"));
}

Client::~Client()
{
    close();
}

// Any open port is closed first; O_NONBLOCK makes reads return at once, so all waiting happens in
// poll.
bool Client::open(const std::string& path, long baud)
{
    close();
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) return false;
    termios t{};
    ::tcgetattr(fd_, &t);
    // Raw mode: no input, output or line processing, 8 data bits, receiver on, modem lines
    // ignored, and reads return whatever is there.
    t.c_iflag = 0;
    t.c_oflag = 0;
    t.c_lflag = 0;
    t.c_cflag = CS8 | CREAD | CLOCAL;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, speedOf(baud));
    ::cfsetospeed(&t, speedOf(baud));
    // Success depends only on tcsetattr, not on tcgetattr.
    return ::tcsetattr(fd_, TCSANOW, &t) == 0;
}

// Changes only the speed and keeps the raw settings made by open.
void Client::setBaud(long baud)
{
    termios t{};
    ::tcgetattr(fd_, &t);
    ::cfsetispeed(&t, speedOf(baud));
    ::cfsetospeed(&t, speedOf(baud));
    ::tcsetattr(fd_, TCSANOW, &t);
}

void Client::close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Loops over partial writes; on EAGAIN, EINTR or a zero-byte write it waits up to 100 ms for the
// port to accept more, and any other error fails the test.
void Client::send(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            ADD_FAILURE() << "write: " << std::strerror(errno);
            return;
        } else {
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 100);
        }
    }
}

// Discards bytes already received or not yet sent before the command goes out.
std::string Client::exchange(const std::string& command, Ms limit)
{
    ::tcflush(fd_, TCIOFLUSH);
    send(command + "\r\n");
    return readUntilTerminator(limit);
}

std::string Client::readUntilTerminator(Ms limit)
{
    std::string got;
    const auto end = Clock::now() + limit;
    char buf[65536];
    // Only the end of what has accumulated is checked, so bytes that follow a terminator in the
    // same read keep it reading until another terminator ends the data or the deadline passes.
    while (!endsWith(got, ok) && !endsWith(got, refused)) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, remainingMs(end)) <= 0) break;
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

std::string Client::readBytes(std::size_t count, Ms limit)
{
    std::string got;
    const auto end = Clock::now() + limit;
    char buf[65536];
    while (got.size() < count) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, remainingMs(end)) <= 0) break;
        // Reads no more than is missing, so bytes of a later answer stay in the port.
        const ssize_t n = ::read(fd_, buf, std::min(sizeof buf, count - got.size()));
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

// Stops only at the end of the span, on a read error, or at end-of-file, so it always takes the
// whole span when the port stays open.
std::string Client::readFor(Ms span)
{
    std::string got;
    const auto end = Clock::now() + span;
    char buf[65536];
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, remainingMs(end)) <= 0) break;
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

bool Client::readUntilHangUp(std::string& got, Ms limit)
{
    const auto end = Clock::now() + limit;
    char buf[4096];
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        const int r = ::poll(&p, 1, remainingMs(end));
        if (r <= 0) return false;
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) {
            got.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        // A zero-byte read or EIO counts as a hang-up, as does POLLHUP with no data left.
        if (n == 0 || errno == EIO) return true;
        if (errno != EAGAIN) return false;
        if (p.revents & POLLHUP) return true;
    }
}

// Consecutive separators give empty elements, and a trailing one gives an empty last element:
// split("a;b;", ";") gives {"a", "b", ""}.
std::vector<std::string> split(const std::string& text, const std::string& sep)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(sep, start);
        out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + sep.size();
    }
}

std::vector<std::string> listLines(const std::string& answer)
{
    // Exactly the terminator is an empty list, as with zero records.
    if (answer == ok) return {};
    // A list needs the 2-byte lead-in plus the 6-byte terminator, so at least 8 bytes:
    // "\r\n5\r\n!\r\n>" gives {"5"}.
    const bool shaped = answer.size() >= 8 && answer.compare(0, 2, "\r\n") == 0 && endsWith(answer, ok);
    EXPECT_TRUE(shaped) << "not a list answer: " << ::testing::PrintToString(answer.substr(0, 200));
    if (!shaped) return {};
    return split(answer.substr(2, answer.size() - 2 - ok.size()), "\r\n");
}

void MeterTest::SetUp()
{
    // GTEST_SKIP in SetUp skips the test body as well.
    if (const auto reason = ptyUnavailableReason(); !reason.empty()) GTEST_SKIP() << reason;
}

// Replaces any earlier simulator; the failures are non-fatal, so the false return is what lets
// START_OR_RETURN leave the test.
bool MeterTest::start(const std::vector<std::string>& args, long baud, std::size_t ports)
{
    sim = std::make_unique<Sim>(args, ports);
    if (!sim->started()) {
        ADD_FAILURE() << "the simulator did not start: " << sim->error();
        return false;
    }
    if (!client.open(sim->port(), baud)) {
        // errno here is still the one left by the failed open inside Client::open.
        ADD_FAILURE() << "cannot open " << sim->port() << ": " << std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace simtest
