#include "server.hpp"

#include "text.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace metersim {

namespace {

// A command whose bytes stop arriving for this long is dropped, so a fragment left by a
// client that died mid-write does not spoil the next command.
constexpr auto lineIdleLimit = std::chrono::seconds(3);
constexpr std::size_t lineLimit = 4096;
// Paced answers go out a byte or so at a time, so that each ends when its line time is up: a
// coarser tick adds its rest to every answer, and a conversation of many short answers adds it up.
constexpr auto paceTick = std::chrono::milliseconds(1);
// Before a hang-up the client gets the chance to read what was sent: a hang-up flushes
// the bytes still waiting on its side.
constexpr auto hangUpSettle = std::chrono::milliseconds(50);
constexpr auto hangUpWaitLimit = std::chrono::seconds(2);

bool isCommand(const std::string& line)
{
    return line.rfind("U.", 0) == 0;
}

}  // namespace

Server::Server(Meter& meter, FaultPlan& faults, Pty& port, std::vector<Pty>& silentPorts, ServerConfig config)
    : meter_(meter), faults_(faults), port_(port), silentPorts_(silentPorts), config_(config)
{
    speedConstant(config_.baud, speed_);
}

void Server::note(const std::string& text) const
{
    if (config_.verbose) std::fprintf(stderr, "%s\n", text.c_str());
}

bool Server::run(int stopFd)
{
    std::vector<pollfd> fds;
    char scratch[4096];
    for (;;) {
        auto now = Clock::now();
        startNext(now);
        const bool blocked = writeDue(now);
        if (out_ && out_->hangUp && out_->finished) {
            const auto since = now - *out_->finished;
            if ((since >= hangUpSettle && port_.unreadByClient() == 0) || since >= hangUpWaitLimit) hangUp();
        }

        fds.clear();
        fds.push_back({stopFd, POLLIN, 0});
        if (!hungUp_) fds.push_back({port_.master, static_cast<short>(POLLIN | (blocked ? POLLOUT : 0)), 0});
        for (const auto& s : silentPorts_) fds.push_back({s.master, POLLIN, 0});

        const int ready = ::poll(fds.data(), fds.size(), pollTimeoutMs(now, blocked));
        if (ready < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "kelvra-metersim: poll: %s\n", std::strerror(errno));
            return false;
        }
        if (fds[0].revents != 0) return true;

        now = Clock::now();
        std::size_t k = 1;
        if (!hungUp_) {
            if (fds[k].revents & POLLIN) readPort(now);
            ++k;
        }
        for (std::size_t s = 0; s < silentPorts_.size(); ++s, ++k) {
            // A silent port swallows whatever the client sends.
            if (fds[k].revents & POLLIN) {
                while (::read(silentPorts_[s].master, scratch, sizeof scratch) > 0) {
                }
            }
        }
    }
}

void Server::readPort(Clock::time_point now)
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(port_.master, buf, sizeof buf);
        if (n <= 0) break;
        // A meter set to another rate receives noise, not commands.
        if (!port_.speedIs(speed_)) {
            partialLine_.clear();
            overlong_ = false;
            if (config_.verbose) note("(" + std::to_string(n) + " bytes at another baud rate ignored)");
            continue;
        }
        if (!partialLine_.empty() && now - lastByte_ > lineIdleLimit) partialLine_.clear();
        lastByte_ = now;
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buf[i];
            if (c == '\r' || c == '\n') {
                if (!partialLine_.empty() && !overlong_) onLine(partialLine_);
                partialLine_.clear();
                overlong_ = false;
            } else if (partialLine_.size() < lineLimit) {
                partialLine_ += c;
            } else {
                overlong_ = true;
            }
        }
    }
}

void Server::onLine(const std::string& line)
{
    note("<- " + escapeForDisplay(line));
    if (config_.log != nullptr) {
        std::fprintf(config_.log, "%s\n", cp1252ToUtf8(line).c_str());
        std::fflush(config_.log);
    }
    // "U.999" is how a client gives up on a transfer: the meter stops the answer it is
    // sending and forgets the commands still waiting.
    if (line == "U.999" && (out_ || !queue_.empty())) {
        if (out_ && !out_->hangUp) out_.reset();
        queue_.clear();
        note("(answer in progress cancelled)");
    }
    queue_.push_back(line);
}

void Server::startNext(Clock::time_point now)
{
    while (!out_ && !queue_.empty() && !hungUp_) {
        const std::string line = queue_.front();
        queue_.pop_front();
        // Anything but a command is ignored: answering it could start an endless exchange
        // with a client that echoes.
        if (!isCommand(line)) {
            note("(ignored: not a command)");
            continue;
        }
        const FaultAction action = faults_.next(line);
        if (action.silent) {
            note("(silent)");
            continue;
        }
        std::string answer = action.refuse ? answerError : meter_.answer(line);
        if (action.reply && !action.refuse) answer = *action.reply;
        Outgoing o;
        o.bytes = FaultPlan::shape(action, std::move(answer), o.hangUp);
        o.due = now + std::chrono::milliseconds(action.delayMs);
        if (config_.verbose) {
            std::string shown = escapeForDisplay(o.bytes.substr(0, 300));
            if (o.bytes.size() > 300) shown += "... (" + std::to_string(o.bytes.size()) + " bytes)";
            if (action.delayMs > 0) shown += " (after " + std::to_string(action.delayMs) + " ms)";
            if (o.hangUp) shown += " (then hang-up)";
            note("-> " + shown);
        }
        out_ = std::move(o);
    }
}

bool Server::writeDue(Clock::time_point now)
{
    if (!out_ || hungUp_ || now < out_->due || out_->finished) return false;
    Outgoing& o = *out_;
    if (!o.started) o.started = now;
    std::size_t allowed = o.bytes.size() - o.sent;
    if (config_.pace) {
        // Ten bit times per byte: start bit, eight data bits, stop bit.
        const auto elapsedUs = std::chrono::duration_cast<std::chrono::microseconds>(now - *o.started).count();
        const auto budget = static_cast<std::size_t>(elapsedUs * config_.baud / 10 / 1'000'000) + 1;
        allowed = std::min(allowed, budget > o.sent ? budget - o.sent : 0);
    }
    bool blocked = false;
    while (allowed > 0) {
        const ssize_t n = ::write(port_.master, o.bytes.data() + o.sent, allowed);
        if (n > 0) {
            o.sent += static_cast<std::size_t>(n);
            allowed -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        blocked = true;  // the client's side is full; wait until it reads
        break;
    }
    if (o.sent == o.bytes.size()) {
        if (o.hangUp) {
            o.finished = now;
        } else {
            out_.reset();
        }
    }
    return blocked;
}

void Server::hangUp()
{
    // Closing the master hangs up the client's side like a meter switched off mid-answer;
    // the device disappears once the client closes it.
    port_.close();
    hungUp_ = true;
    out_.reset();
    queue_.clear();
    partialLine_.clear();
    std::fprintf(stderr, "kelvra-metersim: meter port hung up\n");
}

int Server::pollTimeoutMs(Clock::time_point now, bool blocked) const
{
    using std::chrono::milliseconds;
    std::optional<Clock::time_point> wake;
    auto earliest = [&](Clock::time_point t) {
        if (!wake || t < *wake) wake = t;
    };
    if (out_) {
        if (out_->finished) {
            earliest(now + paceTick);
        } else if (now < out_->due) {
            earliest(out_->due);
        } else if (config_.pace) {
            earliest(now + paceTick);
        } else if (!blocked) {
            earliest(now);
        }
    }
    // A command that waited behind the answer just finished starts at once.
    if (!out_ && !queue_.empty() && !hungUp_) earliest(now);
    if (!wake) return -1;
    if (*wake <= now) return 0;
    return static_cast<int>(std::chrono::duration_cast<milliseconds>(*wake - now).count()) + 1;
}

}  // namespace metersim
