// Pseudo-terminal and line-setting helpers.
#pragma once

#include <string>
#include <termios.h>

namespace metersim {

// Maps a rate in baud to its termios constant; false for rates termios cannot express.
bool speedConstant(long baud, speed_t& out);

// One pseudo-terminal. The meter keeps the slave open itself so that a client's close
// does not make the master fail with EIO, and so it can read the client's line settings.
struct Pty {
    int master = -1;
    int slave = -1;
    std::string path;

    bool open(std::string& error);
    void close();
    // True when the client has set the line to `baud` (input speed 0 means "same as output").
    bool speedIs(speed_t baud) const;
    // Bytes written to the master that the client has not read yet.
    int unreadByClient() const;
};

}  // namespace metersim
