/*
 * Opens a pseudo-terminal pair in raw mode and reads back what the client has done with its line.
 * open runs the POSIX steps in order and closes whatever it has opened on any failure. speedIs and
 * unreadByClient query the slave end, so both need a successful open first.
 */
#include "line.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace metersim {

bool speedConstant(long baud, speed_t& out)
{
    struct Entry { long baud; speed_t constant; };
    // Rates above 38400 are listed only where the platform defines their constants; a rate not in
    // the table gives false and leaves `out` untouched.
    static constexpr Entry table[] = {
        {50, B50},       {75, B75},       {110, B110},     {134, B134},     {150, B150},
        {200, B200},     {300, B300},     {600, B600},     {1200, B1200},   {1800, B1800},
        {2400, B2400},   {4800, B4800},   {9600, B9600},   {19200, B19200}, {38400, B38400},
#ifdef B57600
        {57600, B57600},
#endif
#ifdef B115200
        {115200, B115200},
#endif
#ifdef B230400
        {230400, B230400},
#endif
    };
    for (const auto& e : table) {
        if (e.baud == baud) {
            out = e.constant;
            return true;
        }
    }
    return false;
}

namespace {

void makeRaw(termios& t)
{
    // The same settings as cfmakeraw, spelt out because cfmakeraw is not POSIX.
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    // VMIN 1 with VTIME 0 makes a read wait for at least one byte, with no timeout.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

}  // namespace

bool Pty::open(std::string& error)
{
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
        error = std::string("posix_openpt: ") + std::strerror(errno);
        return false;
    }
    // grantpt and unlockpt must succeed before ptsname and before the slave can be opened.
    if (grantpt(master) != 0 || unlockpt(master) != 0) {
        error = std::string("grantpt/unlockpt: ") + std::strerror(errno);
        close();
        return false;
    }
    const char* name = ptsname(master);
    if (name == nullptr) {
        error = std::string("ptsname: ") + std::strerror(errno);
        close();
        return false;
    }
    path = name;
    // O_NOCTTY keeps the slave from becoming the simulator's controlling terminal.
    slave = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0) {
        error = "open " + path + ": " + std::strerror(errno);
        close();
        return false;
    }
    termios t{};
    if (tcgetattr(slave, &t) != 0) {
        error = std::string("tcgetattr: ") + std::strerror(errno);
        close();
        return false;
    }
    makeRaw(t);
    if (tcsetattr(slave, TCSANOW, &t) != 0) {
        error = std::string("tcsetattr: ") + std::strerror(errno);
        close();
        return false;
    }
    const int flags = fcntl(master, F_GETFL);
    // The master is made non-blocking, so reads and writes on it return at once instead of
    // waiting.
    fcntl(master, F_SETFL, flags | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    return true;
}

void Pty::close()
{
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
    // Both ends go back to -1, so a second close, or a close after a partial open, never closes a
    // descriptor twice.
    slave = master = -1;
}

bool Pty::speedIs(speed_t baud) const
{
    termios t{};
    if (tcgetattr(slave, &t) != 0) return false;
    const speed_t in = cfgetispeed(&t);
    // An input speed of 0 is accepted because termios uses it for "same as output".
    return cfgetospeed(&t) == baud && (in == baud || in == 0);
}

int Pty::unreadByClient() const
{
    int n = 0;
    // A failed ioctl counts as nothing unread.
    if (ioctl(slave, FIONREAD, &n) != 0) return 0;
    return n;
}

}  // namespace metersim
