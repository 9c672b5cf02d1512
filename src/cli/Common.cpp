// kelvra-cli: what every command shares: the output of results and failures, the command
// lines, files given as "-", and the fixed forms of numbers, dates and times.
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTime>
#include <cerrno>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/Cli.h"
#include "core/CodePage.h"
#include "core/Convert.h"
#include "core/FileIO.h"
#include "core/StringTable.h"
#include "measure/CMeasVal.h"
#include "measure/CPrint.h"
#include "platform/QtFolders.h"
#include "platform/QtPrinter.h"

namespace kelvra::cli {

// ---------------------------------------------------------------------------------------------
// Output

Output& Output::Get()
{
    // A function-local static, so the whole run shares one Output: the JSON switch that Parse sets
    // and the lines Say collects reach every later Fail, whichever command calls it.
    static Output output;
    return output;
}

// Each message goes to stderr at once and is also kept. A JSON failure later lists every message
// said so far in the run, not only that failure's reasons.
void Output::Say(const std::string& text)
{
    std::cerr << text << std::endl;
    m_said.push_back(text);
}

int Output::Fail(int code, const std::string& message, const std::vector<std::string>& reasons)
{
    // The message goes first and then the reasons. The reasons go through Say, so they join the
    // kept messages and show up in the JSON details.
    if (!message.empty()) std::cerr << message << std::endl;
    for (const std::string& reason : reasons) Say(PlainLineEnds(reason));
    if (m_json) {
        QJsonArray details;
        for (const std::string& line : m_said) details.append(JsonText(line));
        std::string shown = message;
        // With no message, the first line said in the whole run stands in for it. That line may be
        // an earlier Say rather than one of these reasons.
        if (shown.empty() && !m_said.empty()) shown = m_said.front();
        Print(QJsonObject{{"error", QJsonObject{{"code", code}, {"message", JsonText(shown)}, {"details", details}}}});
    }
    return code;
}

void Output::Print(const QJsonValue& value)
{
    // QJsonDocument holds only an array or an object. Any other value goes through toObject and
    // comes out as an empty object {}.
    const QJsonDocument doc = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    // Flushed so the JSON is on stdout before anything written later by other means, such as
    // OutputFile::Finish writing through its own QFile.
    std::cout << doc.toJson(QJsonDocument::Indented).toStdString() << std::flush;
}

int Fail(int code, const std::string& message, const std::vector<std::string>& reasons)
{
    return Output::Get().Fail(code, message, reasons);
}
void Say(const std::string& text) { Output::Get().Say(text); }

void SayReasons(const MeterResult& result)
{
    for (const std::string& reason : result.reasons) Say(PlainLineEnds(reason));
}

// Only the three line failures map to 5 (kTransferFailed). Every other outcome maps to 1
// (kFailed), including one the meter answered but the operation could not use.
int MeterFailureCode(const MeterResult& result)
{
    switch (result.outcome) {
    case AskOutcome::NoAnswer:
    case AskOutcome::ConnectionLost:
    case AskOutcome::Cancelled: return kTransferFailed;
    default: return kFailed;
    }
}

// ---------------------------------------------------------------------------------------------
// Command lines

CommandLine::CommandLine(std::string command, std::string synopsis, std::string description)
    : m_command(std::move(command)), m_synopsis(std::move(synopsis)), m_description(std::move(description))
{
    // A single-dash word such as "-json" is read as the long option "--json" rather than as the
    // letters j, s, o, n. One-letter options like "-h" are unaffected.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Registered so Qt accepts -h and lists it in Help. Parse answers it before Qt ever parses the
    // line.
    Add({"h", "help"}, "", "diese Hilfe anzeigen");
}

void CommandLine::Add(const QStringList& names, const QString& valueName, const QString& help)
{
    QCommandLineOption option(names, help, valueName);
    m_parser.addOption(option);
    // Kept in the order added because Help builds its own German option list instead of using Qt's
    // help text.
    m_options.push_back({names, {valueName, help}});
}

void CommandLine::AddJson(const QString& help) { Add({"json"}, "", help); }

void CommandLine::AddMeterOptions()
{
    Add({"port"}, "N", "das Messgerät an der Schnittstelle N (1 bis 256) statt der Suche; nur mit --baud");
    Add({"baud"}, "RATE", "die Baudrate des Messgeräts an --port (1200, 2400, 4800, 9600, 19200)");
}

namespace {

// A text broken into lines of at most `width` characters at blanks, for terminals and man pages.
std::string Wrapped(const std::string& text, size_t width)
{
    // Wraps word by word: only blanks separate words, and runs of blanks collapse. Width counts
    // UTF-8 characters. A word longer than `width` stays whole on a line of its own.
    std::string out, line, word;
    auto flush = [&] {
        if (word.empty()) return;
        // With width 10, "aaaa bbbb cccc" gives "aaaa bbbb" (9 characters); adding " cccc" would
        // make 14, so "cccc" starts the next line.
        if (!line.empty() && Utf8Length(line) + 1 + Utf8Length(word) > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        word.clear();
    };
    for (char c : text) {
        if (c == ' ') flush();
        else word += c;
    }
    flush();
    return out + line;
}

}  // namespace

std::string CommandLine::Help() const
{
    std::string text = "Aufruf: kelvra-cli " + m_command + (m_synopsis.empty() ? "" : " " + m_synopsis) + "\n\n" +
                       Wrapped(m_description, 78) + "\n\nOptionen:\n";
    for (const auto& [names, value] : m_options) {
        std::string left = "  ";
        for (int i = 0; i < names.size(); ++i)
            left += (i ? ", " : "") + std::string(names[i].size() == 1 ? "-" : "--") + names[i].toStdString();
        if (!value.first.isEmpty()) left += " " + value.first.toStdString();
        constexpr size_t kColumn = 24;
        // The help text starts at column 24 when at least two blanks fit before it. "  --port N"
        // (10 characters) is padded to 24. A longer left part puts the help on the next line,
        // indented 24. Padding adds bytes by character count, so umlauts line up.
        if (Utf8Length(left) + 2 <= kColumn) left.resize(left.size() + kColumn - Utf8Length(left), ' ');
        else left += "\n" + std::string(kColumn, ' ');
        text += left + value.second.toStdString() + "\n";
    }
    return text;
}

bool CommandLine::Parse(const QStringList& args, int& exit, int minPositional, int maxPositional)
{
    // Looked for in the raw words before parsing, so even a usage error from this parse is
    // reported as JSON.
    const bool json = args.contains("--json");
    Output::Get().SetJson(json);
    if (args.contains("-h") || args.contains("--help")) {
        // Help wins over everything else on the line, so that "show --help" never opens a file.
        const int dashes = args.indexOf("--");
        // Takes the later of the first -h and first --help. Help is shown only when there is no
        // "--" or that position comes before it; words after "--" are positional.
        const int at = std::max(args.indexOf("-h"), args.indexOf("--help"));
        if (dashes < 0 || at < dashes) {
            std::cout << Help();
            exit = kOk;
            return false;
        }
    }
    // QCommandLineParser::parse treats the first element as the program name, so one is put in
    // front of the command's words.
    if (!m_parser.parse(QStringList{"kelvra-cli"} + args)) {
        // Qt's reasons are English; the user gets them in German.
        std::string reason;
        if (!m_parser.unknownOptionNames().isEmpty()) {
            const QString name = m_parser.unknownOptionNames().first();
            reason = ResFormat(txt::kCliUnknownOption, {(name.size() == 1 ? "-" : "--") + name.toStdString()});
        } else {
            const QString error = m_parser.errorText();
            // The option's name is taken between the first and last apostrophe of Qt's error text.
            // A text starting with "Missing" counts as a missing value; any other counts as an
            // unexpected value.
            const qsizetype open = error.indexOf('\''), close = error.lastIndexOf('\'');
            const std::string option = open >= 0 && close > open ? error.mid(open + 1, close - open - 1).toStdString() : "";
            reason = ResFormat(error.startsWith("Missing") ? txt::kCliMissingValue : txt::kCliUnexpectedValue, {option});
        }
        exit = Usage(reason);
        return false;
    }
    const qsizetype n = m_parser.positionalArguments().size();
    if (n < minPositional || n > maxPositional) {
        exit = Usage(n < minPositional ? ResText(txt::kCliTooFewArguments)
                                       : ResFormat(txt::kCliUnexpectedArgument, {m_parser.positionalArguments()[maxPositional].toStdString()}));
        return false;
    }
    return true;
}

std::vector<std::string> CommandLine::Positional() const
{
    std::vector<std::string> out;
    for (const QString& a : m_parser.positionalArguments()) out.push_back(a.toStdString());
    return out;
}

int CommandLine::Usage(const std::string& reason) const
{
    // Goes through Fail, so with --json the usage error also appears as the JSON error object,
    // with code 2.
    return Fail(kUsage, "kelvra-cli " + m_command + ": " + reason + "\nAufruf: kelvra-cli " + m_command + " " +
                            m_synopsis + "  (kelvra-cli " + m_command + " --help zeigt alle Optionen)");
}

bool TakeMeterPlace(const CommandLine& line, MeterPlace& place, int& exit)
{
    const bool port = line.IsSet("port"), baud = line.IsSet("baud");
    // --port and --baud must come together. With neither, `place` keeps port 0, which means
    // searching for the meter.
    if (port != baud) {
        exit = line.Usage(ResText(txt::kCliPortAndBaud));
        return false;
    }
    if (!port) return true;
    int16_t n = 0;
    // Only the port is checked here. The baud text is passed on as given.
    if (!TryParseInt16(line.Value("port"), n) || n < 1 || n > 256) {
        exit = line.Usage(ResText(txt::kCliPortNumber));
        return false;
    }
    place.port = n;
    place.baud = line.Value("baud");
    return true;
}

// ---------------------------------------------------------------------------------------------
// Files

std::string ReadProblem(const std::string& path)
{
    // Turned into the local file name encoding because stat and open take bytes.
    const QByteArray name = QFile::encodeName(QString::fromStdString(path));
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        const int err = errno;
        if (err == ENOENT) return ResText(txt::kReasonNotFound);
        if (err == EACCES) return ResText(txt::kReasonNoAccess);
        // A path through a plain file (ENOTDIR) is reported as not found, the same as a missing
        // one.
        if (err == ENOTDIR) return ResText(txt::kReasonNotFound);
        return ResFormat(txt::kReasonSystem, {std::strerror(err)});
    }
    if (S_ISDIR(info.st_mode)) return ResText(txt::kReasonIsFolder);
    // O_NONBLOCK keeps a FIFO with no writer from stalling the check. The descriptor is only a
    // permission test and is closed at once.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        return err == EACCES || err == EPERM ? ResText(txt::kReasonNoAccess) : ResFormat(txt::kReasonSystem, {std::strerror(err)});
    }
    ::close(fd);
    return "";
}

std::string WriteProblem(const std::string& path)
{
    const QFileInfo target(QString::fromStdString(path));
    if (target.isDir()) return ResText(txt::kReasonIsFolder);
    const QByteArray name = QFile::encodeName(target.filePath());
    // An existing file only needs write permission. For a new file, its folder must exist and
    // allow writing and searching (W_OK | X_OK) so the file can be created.
    if (target.exists()) return ::access(name.constData(), W_OK) == 0 ? "" : ResText(txt::kReasonNoAccess);
    const QFileInfo folder(target.absolutePath());
    if (!folder.isDir()) return ResText(txt::kReasonNoFolder);
    return ::access(QFile::encodeName(folder.filePath()).constData(), W_OK | X_OK) == 0 ? "" : ResText(txt::kReasonNoAccess);
}

std::string FileFailure(int whatId, const std::string& shown, const std::string& reason)
{
    // For example "<text whatId> (daten.csv: <reason>)".
    return ResText(whatId) + " (" + shown + ": " + reason + ")";
}

int InputFile::Open(const std::string& given, const std::string& suffix)
{
    if (given != "-") {
        // A named file is only checked as readable here; the reader opens it later.
        m_path = m_shown = given;
        const std::string problem = ReadProblem(given);
        return problem.empty() ? kOk : Fail(kFileError, FileFailure(1180, m_shown, problem));
    }
    m_shown = ResText(txt::kCliStdin);
    // The scratch folder is a member, so the copied input stays for as long as this InputFile
    // lives.
    m_temp = std::make_unique<ScratchFolder>();
    std::string error;
    const bool made = m_temp->Create(error);
    // The path is set even when Create failed; that case is reported just below.
    m_path = m_temp->PathOf("stdin" + suffix);
    QFile in, out(QString::fromStdString(m_path));
    if (!made || !in.open(stdin, QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return Fail(kFileError, FileFailure(1180, m_shown, ResText(txt::kReasonTempFile)));
    while (!in.atEnd()) {
        // Copied in 64 KiB chunks. A read error stops with Qt's reason, and a short write counts
        // as a temp-file failure.
        const QByteArray chunk = in.read(1 << 16);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return Fail(kFileError, FileFailure(1180, m_shown, in.errorString().toStdString()));
        if (out.write(chunk) != chunk.size()) return Fail(kFileError, FileFailure(1180, m_shown, ResText(txt::kReasonTempFile)));
    }
    return kOk;
}

int TakeCsvStyle(const CommandLine& line, char& separator, char& decimal)
{
    if (line.IsSet("separator")) {
        const std::string v = line.Value("separator");
        // Accepts the word "tab" or a real tab character.
        if (v == "tab" || v == "\t") separator = '\t';
        else if (v == "," || v == ";") separator = v[0];
        else return line.Usage(ResFormat(txt::kCliBadSeparator, {v}));
    }
    if (line.IsSet("decimal")) {
        const std::string v = line.Value("decimal");
        if (v != "." && v != ",") return line.Usage(ResFormat(txt::kCliBadDecimal, {v}));
        decimal = v[0];
    }
    // Compares the final values, including ones kept from the caller. With a kept separator ','
    // and "--decimal ,", this fails even though --separator was not given.
    if (separator == decimal) return line.Usage(ResText(txt::kCliSeparatorIsDecimal));
    return kOk;
}

// Never fails by itself; problems surface in Check. Given "-" makes ToStdout true even when no
// scratch folder could be made.
OutputFile::OutputFile(const std::string& given, const std::string& suffix)
{
    if (given != "-") {
        m_path = m_shown = given;
        return;
    }
    m_shown = ResText(txt::kCliStdout);
    m_temp = std::make_unique<ScratchFolder>();
    std::string error;
    // Without a scratch folder the path stays empty, which Check reports.
    if (m_temp->Create(error)) m_path = m_temp->PathOf("stdout" + suffix);
}

int OutputFile::Check(int whatId) const
{
    // For stdout the only thing that can go wrong beforehand is the scratch file. A path left
    // empty by the constructor is reported here.
    if (m_temp) return !m_path.empty() ? kOk : Fail(kFileError, FileFailure(whatId, m_shown, ResText(txt::kReasonTempFile)));
    const std::string problem = WriteProblem(m_path);
    return problem.empty() ? kOk : Fail(kFileError, FileFailure(whatId, m_shown, problem));
}

int OutputFile::Finish()
{
    // A named file was written in place, so there is nothing to copy.
    if (!m_temp) return kOk;
    QFile in(QString::fromStdString(m_path)), out;
    if (!in.open(QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly))
        return Fail(kFileError, FileFailure(1177, m_shown, ResText(txt::kReasonTempFile)));
    // Anything buffered in std::cout must come before the file's bytes, which go out through a
    // separate QFile on the same stdout.
    std::cout.flush();
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 16);
        // Flushed chunk by chunk so a write error (a closed pipe, a full disk) is caught and
        // reported with Qt's reason.
        if (out.write(chunk) != chunk.size() || !out.flush())
            return Fail(kFileError, FileFailure(1177, m_shown, out.errorString().toStdString()));
    }
    return kOk;
}

int OpenDataSet(Services& s, const InputFile& file, MeasurementDataSet& data, bool needRecords)
{
    const int16_t result = s.measVal.OpenFile(data, file.Path());
    // -4 from OpenFile is reported as "not a data file". Any other nonzero result asks ReadProblem
    // why, falling back to "unreadable" when the file looks readable.
    if (result == -4) return Fail(kFileError, FileFailure(1181, file.Shown(), ResText(txt::kReasonNotADataFile)));
    if (result != 0) {
        const std::string problem = ReadProblem(file.Path());
        return Fail(kFileError, FileFailure(1180, file.Shown(), problem.empty() ? ResText(txt::kReasonUnreadable) : problem));
    }
    // A readable file with no records is the operation's failure (kFailed), not a file error.
    if (needRecords && !data.HasRecords()) return Fail(kFailed, ResText(1055) + " (" + file.Shown() + ")");
    return kOk;
}

// ---------------------------------------------------------------------------------------------
// Texts

std::string PlainLineEnds(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

std::string PadLabel(const std::string& label, size_t width)
{
    std::string out = label + ":";
    // Pads by character count and never cuts. "Port" with width 8 gives "Port:   ", and a label
    // already wider than `width` is left as it is.
    for (size_t n = Utf8Length(out); n < width; ++n) out += ' ';
    return out;
}

QJsonValue JsonNumber(const std::string& text)
{
    double value = 0;
    // Text that does not parse becomes JSON null rather than 0.
    if (!TryParsePlainNumber(text, true, value)) return QJsonValue::Null;
    return value;
}

QString IsoDate(const DateTime& t)
{
    // An impossible date gives an invalid QDate, whose ISO text is empty.
    return QDate(t.year, t.month, t.day).toString(Qt::ISODate);
}

QString IsoTime(const DateTime& t) { return QTime(t.hour, t.minute, t.second).toString(Qt::ISODate); }

QString IsoDateTime(const DateTime& t) { return IsoDate(t) + "T" + IsoTime(t); }

namespace {

// Splits "a<sep>b<sep>c" into whole numbers; false unless there are `count` of them.
bool WholeParts(const std::string& text, char separator, size_t minCount, size_t maxCount, std::vector<int>& parts)
{
    parts.clear();
    size_t from = 0;
    while (true) {
        const size_t at = text.find(separator, from);
        const std::string piece = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
        // Each piece must be 1 to 4 plain digits: no sign, no blank, and no empty piece. So "1..2"
        // and "15.03." both fail.
        if (piece.empty() || piece.size() > 4 || piece.find_first_not_of("0123456789") != std::string::npos) return false;
        int32_t n = 0;
        if (!TryParseInt32(piece, n)) return false;
        parts.push_back(n);
        if (at == std::string::npos) break;
        from = at + 1;
    }
    // The number of pieces is checked only after all of them parsed. "15.03" for a date (2 pieces)
    // fails against minCount 3.
    return parts.size() >= minCount && parts.size() <= maxCount;
}

}  // namespace

QJsonValue JsonMeterDate(const std::string& text)
{
    std::vector<int> p;
    if (!WholeParts(text, '.', 3, 3, p)) return QJsonValue::Null;
    // Years below 100 are taken as 20xx. "15.03.24" gives "2024-03-15"; "31.02.2024" is invalid
    // and gives null.
    const int year = p[2] < 100 ? 2000 + p[2] : p[2];
    const QDate date(year, p[1], p[0]);
    return date.isValid() ? QJsonValue(date.toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null);
}

QJsonValue JsonMeterTime(const std::string& text)
{
    std::vector<int> p;
    if (!WholeParts(text, ':', 2, 3, p)) return QJsonValue::Null;
    // Missing seconds count as 0. "9:12" gives "09:12:00", while "24:00" is invalid and gives
    // null.
    const QTime time(p[0], p[1], p.size() > 2 ? p[2] : 0);
    return time.isValid() ? QJsonValue(time.toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null);
}

// Fixed format strings, so the output does not follow the locale.
std::string PlainDate(const DateTime& t) { return QDate(t.year, t.month, t.day).toString("dd.MM.yyyy").toStdString(); }

std::string PlainTime(const DateTime& t) { return QTime(t.hour, t.minute, t.second).toString("HH:mm:ss").toStdString(); }


// ---------------------------------------------------------------------------------------------
// Printing

PrintTarget::PrintTarget(CommandLine& line) : m_line(line)
{
    // Added in the constructor because options must exist before the CommandLine is parsed.
    m_line.Add({"pdf"}, "AUSGABE.pdf", "in diese PDF-Datei drucken statt auf den Drucker");
    m_line.AddJson("das Ergebnis (Drucker oder Datei) als JSON");
}

int PrintTarget::Check()
{
    m_toPdf = m_line.IsSet("pdf");
    // "--pdf=" with an empty value counts as a missing value. "-" means standard output.
    if (m_toPdf && m_line.Value("pdf").empty()) return m_line.Usage(ResFormat(txt::kCliMissingValue, {"--pdf"}));
    // Always made, even without --pdf (given ""), so Print can call Finish unconditionally; for a
    // non-"-" file Finish returns kOk. Check must run before Print, which uses m_pdf.
    m_pdf = std::make_unique<OutputFile>(m_toPdf ? m_line.Value("pdf") : "", ".pdf");
    // A PDF on stdout and a JSON answer on stdout would mix, so the two together are a usage
    // error.
    if (m_line.IsSet("json") && m_pdf->ToStdout()) return m_line.Usage(ResText(txt::kCliJsonAndStdout));
    if (m_toPdf)
        if (const int writable = m_pdf->Check(1209); writable != kOk) return writable;
    return kOk;
}

int PrintTarget::Print(Services& s, const std::function<bool(CPrint&)>& job, AuditAction action, const std::string& detail)
{
    std::unique_ptr<QtPrinter> pdfPrinter;
    std::unique_ptr<CPrint> pdfPrint;
    if (m_toPdf) {
        // A PDF gets its own printer and CPrint for the file. Otherwise the session's shared
        // printer is used.
        pdfPrinter = std::make_unique<QtPrinter>(m_pdf->Path());
        pdfPrint = std::make_unique<CPrint>(*pdfPrinter, s.reporter, *s.env.dateTimes);
    }
    CPrint& print = pdfPrint ? *pdfPrint : s.print;
    if (!print.PrinterAvailable()) return Fail(kFailed, ResText(1211));
    if (!m_toPdf) Say(ResText(1210) + " " + print.PrinterName());
    if (!job(print)) {
        // When the job fails while writing a named PDF file, writability is checked again so an
        // unwritable target is reported as a file error (6).
        if (m_toPdf && !m_pdf->ToStdout() && !WriteProblem(m_pdf->Path()).empty())
            return Fail(kFileError, FileFailure(1209, m_pdf->Shown(), WriteProblem(m_pdf->Path())));
        // If CPrint already reported the failure, the message is left empty and Fail falls back to
        // the first line said.
        return Fail(kFailed, print.FailureReported() ? "" : ResText(1209));
    }
    // Audited only after the file reached stdout, so a failed copy leaves no audit entry.
    if (const int finished = m_pdf->Finish(); finished != kOk) return finished;
    s.Audit(action, m_toPdf ? m_pdf->Shown() : print.PrinterName(), detail);
    if (m_line.IsSet("json"))
        Output::Get().Print(QJsonObject{{"printer", m_toPdf ? QJsonValue(QJsonValue::Null) : JsonText(print.PrinterName())},
                                        {"file", m_toPdf ? JsonText(m_pdf->Path()) : QJsonValue(QJsonValue::Null)}});
    return kOk;
}

// Members are built in declaration order: reporter, then system with the reporter, then services
// from system. Reordering the struct's members would hand out unbuilt objects.
Session::Session() : system(reporter, ProgramFolder()), services(system.Get())
{
    // What an earlier command that was killed left in the temporary folder goes at this start.
    ClearLeftoverScratchFolders();
    // No window to show: a change that waits for another program's write lock says so once.
    services.showArchiveWait = [this, said = false](bool waiting) mutable {
        // `said` lives in the mutable lambda. Only the first "waiting" call of the session prints;
        // later calls and "done waiting" calls print nothing.
        if (!waiting || said) return;
        said = true;
        const db::ConnectionSettings where = services.ArchiveSetup().connection;
        Say(ResFormat(txt::kArchiveWaitsForWriterCli, {where.path, std::to_string(where.busyWaitSeconds)}));
    };
}

}  // namespace kelvra::cli
