#pragma once
// Shared pieces of the command line's commands.
#include <string>
#include <vector>

#include "cli/StderrReporter.h"
#include "core/EventPump.h"
#include "link/CCommunication.h"
#include "link/CDevice.h"
#include "link/CSerialLink.h"
#include "link/NoLink.h"

namespace kelvra::cli {

using Args = std::vector<std::string>;

// Removes `flag` from `args`; true when it was there.
bool TakeFlag(Args& args, const std::string& flag);
// "label:" padded with blanks to `width` characters, for aligned output.
std::string PadLabel(const std::string& label, size_t width);
// Messages are joined with CR LF; a terminal wants plain line feeds.
std::string PlainLineEnds(const std::string& text);
// A text as a JSON string literal.
std::string JsonString(const std::string& text);

// The device objects without a meter: for the commands that work on files, where the column
// set follows the meter named in the file.
struct OfflineDevice {
    StderrReporter reporter;
    NoSerialPorts ports;
    NoWait pump;
    SteadyClock clock;
    CSerialLink link{ports, pump, clock, reporter};
    CCommunication communication{link};
    CDevice device{communication, link, reporter};
};

int Detect(const Args& args);
int Export(const Args& args);
int Import(const Args& args);
int Show(const Args& args);

}  // namespace kelvra::cli
