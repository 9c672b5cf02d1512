// kelvra-metersim: a virtual meter on a pseudo-terminal, for tests, demonstrations and training.
#include "faults.hpp"
#include "line.hpp"
#include "meter.hpp"
#include "options.hpp"
#include "profile.hpp"
#include "server.hpp"
#include "text.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Self-pipe: the signal handler writes one byte to the write end and the server is handed the read
// end, since a handler may only do async-signal-safe work.
int stopPipe[2] = {-1, -1};

extern "C" void onStopSignal(int)
{
    // write may change errno, which the interrupted code could be about to read.
    const int saved = errno;
    const char c = 's';
    // The result is ignored: if the pipe is full, it already holds a stop request.
    [[maybe_unused]] const auto n = ::write(stopPipe[1], &c, 1);
    errno = saved;
}

bool installSignals(std::string& error)
{
    if (::pipe(stopPipe) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    for (const int fd : stopPipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    // sa_flags is left at zero, without SA_RESTART, so a blocking call interrupted by one of these
    // signals fails with EINTR instead of resuming.
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    return true;
}

// Written beside the target and renamed, so a reader never sees half a file.
bool writePathFile(const std::string& file, const std::string& content, std::string& error)
{
    // The pid in the name keeps two simulators that write the same file from sharing a temporary
    // file.
    const std::string temp = file + ".tmp." + std::to_string(::getpid());
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) {
        error = "cannot write " + temp + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    const bool closed = std::fclose(f) == 0;
    // The temporary file sits beside the target because rename replaces a file atomically only
    // within one file system; on any failure the temporary file is removed.
    if (!written || !closed || std::rename(temp.c_str(), file.c_str()) != 0) {
        error = "cannot write " + file + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

metersim::Profile buildProfile(const metersim::Options& opt)
{
    using namespace metersim;
    // The name arrives as UTF-8 from the command line and is converted to CP1252 before use.
    const std::string name = opt.name ? utf8ToCp1252(*opt.name) : std::string();
    Profile p;
    // An explicit profile wins; otherwise the name picks one, and with neither "photometer-ph" is
    // used.
    makeProfile(opt.profile ? *opt.profile : (opt.name ? profileForName(name) : "photometer-ph"), p);
    if (opt.name) {
        p.name = name;
        // The commands and the record layout follow the name when it is a known one.
        if (const auto caps = capabilitiesOf(name)) {
            // Records are regenerated only when the family changes, and they keep their number.
            if (caps->family != p.caps.family) p.records = syntheticRecords(caps->family, p.records.size());
            p.caps = *caps;
        }
    }
    if (opt.firmware) p.firmware = utf8ToCp1252(*opt.firmware);
    if (opt.serial) p.serial = utf8ToCp1252(*opt.serial);
    if (opt.fwid) p.firmwareId = utf8ToCp1252(*opt.fwid);
    if (opt.oldFirmware) p.knowsVersionQuery = false;
    if (opt.records) p.records = syntheticRecords(p.caps.family, static_cast<std::size_t>(*opt.records));
    if (opt.phPoints) p.phProtocol = phProtocolWithPoints(static_cast<int>(*opt.phPoints));
    if (opt.turbStandards) {
        p.extendedProtocol = extendedProtocolWithStandards(static_cast<int>(*opt.turbStandards));
        p.turbidityProtocol = p.extendedProtocol;
    }
    if (opt.noCalibration) p.calibrated = false;
    if (opt.programs) p.programs = syntheticPrograms(static_cast<std::size_t>(*opt.programs));
    // Programs are kept only for photometers, so any set by the profile or the options are dropped
    // for other families.
    if (p.caps.family != Family::Photometer) p.programs.clear();
    return p;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace metersim;
    Options opt;
    std::string error;
    // Exit codes: 2 for a bad command line, 1 for a failure at run time, and 0 after the server
    // reports success.
    if (!parseOptions(argc, argv, opt, error)) {
        std::fprintf(stderr, "kelvra-metersim: %s\nTry 'kelvra-metersim --help'.\n", error.c_str());
        return 2;
    }
    if (opt.help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    if (!installSignals(error)) {
        std::fprintf(stderr, "kelvra-metersim: %s\n", error.c_str());
        return 1;
    }

    std::FILE* log = nullptr;
    if (!opt.logFile.empty()) {
        log = std::fopen(opt.logFile.c_str(), "a");
        if (log == nullptr) {
            std::fprintf(stderr, "kelvra-metersim: cannot open %s: %s\n", opt.logFile.c_str(), std::strerror(errno));
            return 1;
        }
    }

    Pty port;
    std::vector<Pty> silentPorts(static_cast<std::size_t>(opt.silentPorts));
    bool opened = port.open(error);
    // The && stops opening ports after the first failure, so `error` keeps that first message.
    for (auto& s : silentPorts) opened = opened && s.open(error);
    if (!opened) {
        std::fprintf(stderr, "kelvra-metersim: cannot open a pseudo-terminal: %s\n", error.c_str());
        return 1;
    }

    // One path per line, the main port first and then the silent ports in order.
    std::string paths = port.path + "\n";
    for (const auto& s : silentPorts) paths += s.path + "\n";
    if (!opt.pathFile.empty() && !writePathFile(opt.pathFile, paths, error)) {
        std::fprintf(stderr, "kelvra-metersim: %s\n", error.c_str());
        return 1;
    }
    std::fputs(paths.c_str(), stdout);
    // Flushed so that a process reading stdout through a pipe gets the paths before the server
    // starts.
    std::fflush(stdout);

    Meter meter(buildProfile(opt));
    FaultPlan faults(opt.faults);
    ServerConfig config;
    config.baud = opt.baud;
    config.pace = opt.pace;
    config.verbose = opt.verbose;
    config.log = log;
    if (opt.verbose) {
        std::fprintf(stderr, "kelvra-metersim: \"%s\" on %s at %ld baud\n",
                     cp1252ToUtf8(meter.profile().name).c_str(), port.path.c_str(), opt.baud);
    }
    Server server(meter, faults, port, silentPorts, config);
    // run gets the read end of the stop pipe, and its result decides the exit status.
    const bool ok = server.run(stopPipe[0]);

    port.close();
    for (auto& s : silentPorts) s.close();
    // The path file is removed on the way out so that no stale file names a port that is now
    // closed.
    if (!opt.pathFile.empty()) std::remove(opt.pathFile.c_str());
    if (log != nullptr) std::fclose(log);
    return ok ? 0 : 1;
}
