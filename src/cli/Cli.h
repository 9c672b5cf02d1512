#pragma once
// Shared pieces of the command line's commands.
#include <functional>
#include <string>
#include <vector>

#include "services/Services.h"
#include "cli/StderrReporter.h"
#include "platform/QtEnvironment.h"

namespace kelvra::cli {

using Args = std::vector<std::string>;

// Removes `flag` from `args`; true when it was there.
bool TakeFlag(Args& args, const std::string& flag);
// Takes "--name VALUE" out of `args`; false when the flag is there without a value.
bool TakeValue(Args& args, const std::string& flag, std::string& value);
// Reads a measurement data file that has records; false after the windows' message on stderr.
bool OpenDataSetWithRecords(Services& s, const std::string& path, MeasurementDataSet& data);
// "label:" padded with blanks to `width` characters, for aligned output.
std::string PadLabel(const std::string& label, size_t width);
// Messages are joined with CR LF; a terminal wants plain line feeds.
std::string PlainLineEnds(const std::string& text);
// Why a meter operation failed (the reasons it came back with), a line each on stderr, after the
// command's own message, as the windows say them under theirs.
void SayReasons(const MeterResult& result);
// A text as a JSON string literal.
std::string JsonString(const std::string& text);
// Takes "--port N --baud RATE" out of `args`, both or neither (port 0 without them).
enum class PortArgs { Ok, Unpaired, BadNumber };  // BadNumber: N is no port from 1 to 256
PortArgs TakePort(Args& args, int16_t& port, std::string& baud);

// The program's shared objects, as the windows have them, with messages on stderr.
struct Session {
    Session();
    StderrReporter reporter;
    QtEnvironment system;
    Services services;
};

// Prints `job` on `print` after the checks the windows make (a printer there, its name on stderr
// unless into a PDF file); the exit code.
int PrintOn(CPrint& print, const std::function<bool(CPrint&)>& job, bool toPdf);
// Finds the meter as the program's start does, or identifies it on the given port (`port` > 0);
// false, with the reason on stderr, when there is none.
bool Recognise(Services& s, int16_t port, const std::string& baud, bool quiet = false);

int Detect(const Args& args);
int Export(const Args& args);
int Import(const Args& args);
int Protocol(const Args& args);
int Calc(const Args& args);
int ProgramShow(const Args& args);
int Programs(const Args& args);
int Show(const Args& args);
int Print(const Args& args);
int Ports(const Args& args);
int Archive(const Args& args);

}  // namespace kelvra::cli
