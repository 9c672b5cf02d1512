#pragma once
// Shared pieces of the command line's commands: exit codes, one parser per command, the
// output of results and failures (plain or JSON), files given as "-", and the meter session.
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/FileIO.h"
#include "services/Services.h"
#include "cli/StderrReporter.h"
#include "link/MeterResult.h"
#include "platform/QtEnvironment.h"

namespace kelvra::cli {

// What a script can tell apart by the exit code (docs/cli.md).
enum Exit : int {
    kOk = 0,
    kFailed = 1,          // the operation failed (a refusal, a meter's answer, a printer)
    kUsage = 2,           // a wrong command line
    kNoMeter = 3,         // no meter found, or none on the given port
    kPortUnusable = 4,    // the port is missing, busy or not permitted
    kTransferFailed = 5,  // the exchange with the meter broke off or was stopped
    kFileError = 6,       // a file cannot be read or written
    kInterrupted = 130,   // Ctrl+C or SIGTERM: stopped as Cancel stops it, nothing written
};

// Where results and messages go. Results on stdout, messages on stderr; with --json a failure
// also writes {"error": {"code", "message", "details"}} to stdout.
class Output {
public:
    static Output& Get();
    void SetJson(bool json) { m_json = json; }
    bool Json() const { return m_json; }
    // A message on stderr that a failure's JSON lists among its details.
    void Say(const std::string& text);
    // The failure: its message and then its reasons on stderr (and in JSON), the exit code returned.
    int Fail(int code, const std::string& message, const std::vector<std::string>& reasons = {});
    // A result as JSON on stdout, indented.
    void Print(const QJsonValue& value);

private:
    bool m_json = false;
    std::vector<std::string> m_said;
};

int Fail(int code, const std::string& message, const std::vector<std::string>& reasons = {});
void Say(const std::string& text);
// Why a meter operation failed (the reasons it came back with), a line each on stderr.
void SayReasons(const MeterResult& result);
// The exit code of a failed meter operation: the line's failure (no answer, the connection lost,
// stopped) is a transfer's, an answer the operation could not use the operation's.
int MeterFailureCode(const MeterResult& result);

// One command's command line through QCommandLineParser: its options, its help in German
// ("-h", "--help" after the command), "--option=value" and "--option value" alike.
class CommandLine {
public:
    CommandLine(std::string command, std::string synopsis, std::string description);
    // Adds an option: names ("o", "out"), value name ("" for a flag), its help.
    void Add(const QStringList& names, const QString& valueName, const QString& help);
    // --json (with the help given).
    void AddJson(const QString& help = "Ergebnis als JSON auf der Standardausgabe (docs/cli.md)");
    // --port N --baud RATE.
    void AddMeterOptions();
    // Parses `args` (the words after the command). False when the command is done already: its
    // help was shown (`exit` 0) or the line is wrong (the reason and the usage on stderr, 2).
    bool Parse(const QStringList& args, int& exit, int minPositional, int maxPositional);
    bool IsSet(const QString& name) const { return m_parser.isSet(name); }
    std::string Value(const QString& name) const { return m_parser.value(name).toStdString(); }
    std::vector<std::string> Positional() const;
    // A usage error found after parsing: the reason on stderr, exit 2.
    int Usage(const std::string& reason) const;
    std::string Help() const;

private:
    std::string m_command, m_synopsis, m_description;
    QCommandLineParser m_parser;
    std::vector<std::pair<QStringList, std::pair<QString, QString>>> m_options;  // names, value name, help
};

// --separator ,|;|tab and --decimal .|, (the values kept where an option is not given); kOk, or
// the exit code of a usage error already said.
int TakeCsvStyle(const CommandLine& line, char& separator, char& decimal);

// The meter's place from --port N --baud RATE (port 0: search as the program's start does).
struct MeterPlace {
    int16_t port = 0;
    std::string baud;
};
// Reads --port and --baud; false after a usage error (both or neither, a port from 1 to 256).
bool TakeMeterPlace(const CommandLine& line, MeterPlace& place, int& exit);

// The program's shared objects, as the windows have them, with messages on stderr.
struct Session {
    Session();
    StderrReporter reporter;
    QtEnvironment system;
    Services services;
};

// Finds the meter (or identifies it on the given port) for a command that talks to it: the
// session every meter command shares. kOk, or the failure's exit code with its reason said
// (kNoMeter, kPortUnusable, kTransferFailed, kFailed for a meter the program cannot use).
int OpenMeterSession(Services& s, const MeterPlace& place, bool quiet = false);

// A file named on the command line; "-" is standard input, copied into a temporary file first
// so every reader works on a file. Fails (kFileError) with the file and the reason named.
class InputFile {
public:
    int Open(const std::string& given, const std::string& suffix = ".csv");
    const std::string& Path() const { return m_path; }
    // The name for messages: the file as given, or "(Standardeingabe)".
    const std::string& Shown() const { return m_shown; }

private:
    std::unique_ptr<ScratchFolder> m_temp;
    std::string m_path, m_shown;
};

// A file to write; "-" is standard output: the file is made in a temporary folder and its bytes
// go to stdout once it is complete (Finish), so a failure writes nothing there.
class OutputFile {
public:
    explicit OutputFile(const std::string& given, const std::string& suffix = ".csv");
    bool ToStdout() const { return m_temp != nullptr; }
    const std::string& Path() const { return m_path; }
    const std::string& Shown() const { return m_shown; }
    // Whether the file can be written at all, before any work is done: kOk, or kFileError with
    // the message `whatId` naming the file and the reason.
    int Check(int whatId) const;
    // Copies a file made for stdout to stdout; kOk or kFileError.
    int Finish();

private:
    std::unique_ptr<ScratchFolder> m_temp;
    std::string m_path, m_shown;
};

// Why a file cannot be read ("Datei nicht gefunden", ...), "" when it can be.
std::string ReadProblem(const std::string& path);
// Why a file cannot be written (its folder missing or not writable, a folder in its place), ""
// when it can be as far as can be told beforehand.
std::string WriteProblem(const std::string& path);
// "<what> (<file>: <reason>)": a file failure as the messages say it.
std::string FileFailure(int whatId, const std::string& shown, const std::string& reason);

// Reads a measurement data file; kOk, or kFileError with the file and reason said.
int OpenDataSet(Services& s, const InputFile& file, MeasurementDataSet& data, bool needRecords);

// "label:" padded with blanks to `width` characters, for aligned output.
std::string PadLabel(const std::string& label, size_t width);
// Messages are joined with CR LF; a terminal wants plain line feeds.
std::string PlainLineEnds(const std::string& text);
// A text as a JSON string.
inline QJsonValue JsonText(const std::string& text) { return QString::fromStdString(text); }
// The number a text holds, or null; the text itself goes beside it where it says more.
QJsonValue JsonNumber(const std::string& text);
// A date or time as ISO 8601 text ("2024-03-15", "09:12:44", "2024-03-15T09:12:44").
QString IsoDate(const DateTime& t);
QString IsoTime(const DateTime& t);
QString IsoDateTime(const DateTime& t);
// A meter's date ("15.03.2024", "15.03.24") or time ("09:12:44", "9:12") as ISO, or null.
QJsonValue JsonMeterDate(const std::string& text);
QJsonValue JsonMeterTime(const std::string& text);
// The fixed German forms of plain text output, the same whatever LANG says.
std::string PlainDate(const DateTime& t);
std::string PlainTime(const DateTime& t);

// Where a print command prints: the default printer, or a PDF file with "--pdf" ("-": standard
// output). Both print commands take it, with the same checks, exit codes and JSON answer.
class PrintTarget {
public:
    // Adds "--pdf" and "--json" to `line`.
    explicit PrintTarget(CommandLine& line);
    // After the line is parsed, before any work: the usage and the PDF file's checks; kOk or
    // the exit code.
    int Check();
    // Prints `job` after the checks the windows make (a printer there, its name on stderr unless
    // into a PDF file), finishes the file and writes the JSON answer; the exit code. A PDF file
    // that could not be made is a file's failure (kFileError), not the printer's.
    // The printout is recorded in the audit trail as `action` with `detail`.
    int Print(Services& s, const std::function<bool(CPrint&)>& job, AuditAction action, const std::string& detail);

private:
    CommandLine& m_line;
    bool m_toPdf = false;
    std::unique_ptr<OutputFile> m_pdf;
};

int Detect(const QStringList& args);
int Export(const QStringList& args);
int Import(const QStringList& args);
int Protocol(const QStringList& args);
int Calc(const QStringList& args);
int ProgramShow(const QStringList& args);
int Programs(const QStringList& args);
int Show(const QStringList& args);
int Print(const QStringList& args);
int Ports(const QStringList& args);
int Archive(const QStringList& args);

}  // namespace kelvra::cli
