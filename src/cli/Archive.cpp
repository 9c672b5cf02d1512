// kelvra-cli archive: the measurement archive for scripts and a LIMS.
#include <QJsonDocument>
#include <functional>
#include <iostream>

#include "archive/Archive.h"
#include "archive/RecordExport.h"
#include "measure/DataSetExport.h"
#include "archive/Schema.h"
#include "cli/Cli.h"
#include "core/FileIO.h"
#include "core/StringTable.h"
#include "link/DeviceCatalogue.h"

namespace kelvra::cli {

namespace {

// --help prints this text to standard output; an unknown or missing action prints it to standard
// error.
constexpr const char* kArchiveUsage =
    "Aufruf: kelvra-cli archive info [--json]\n"
    "        kelvra-cli archive add DATEI...\n"
    "        kelvra-cli archive query [FILTER] [--csv | --json]\n"
    "        kelvra-cli archive export AUSGABE.xlsx|AUSGABE.xls|AUSGABE.csv [FILTER]\n"
    "        kelvra-cli archive protocols [--meter SERIENNUMMER] [--json]\n"
    "        kelvra-cli archive audit [--user NAME] [--action AKTION] [--from DATUM] [--to DATUM] [--json]\n"
    "        kelvra-cli archive check [--json]\n"
    "  FILTER: --meter SERIENNUMMER --program NR --citation ZITIERFORM --id PROBE --from DATUM --to DATUM --valid\n"
    "  kelvra-cli archive BEFEHL --help zeigt alle Optionen\n";

// The first argument is matched against name. synopsis and description feed the action's help, and
// the two bounds limit the positional arguments, where a maxPositional of -1 means no upper limit.
struct Action {
    const char* name;
    const char* synopsis;
    const char* description;
    int minPositional, maxPositional;
};

// The names are distinct, so at most one entry matches; Archive treats any matched name other than
// the first six as check.
const Action kActions[] = {
    {"info", "[--json]", "Datenbank, Ort, Schemaversion und die Zahl der Datensätze, Importe, Protokolle und Protokolleinträge.", 0, 0},
    {"add", "DATEI... [--json]",
     "Übernimmt Messdatendateien und Protokolldateien ins Archiv; Datensätze, die es schon hält, zählen als "
     "bereits im Archiv.", 1, -1},
    {"query", "[FILTER] [--csv | --json]", "Die Datensätze des Archivs, die den Filtern entsprechen.", 0, 0},
    {"export", "AUSGABE.xlsx|AUSGABE.xls|AUSGABE.csv [FILTER] [--json]",
     "Die gefilterten Datensätze als Tabelle (.xls, Datensätze eines Messgerätetyps) oder CSV (\"-\": CSV auf die "
     "Standardausgabe).", 1, 1},
    {"protocols", "[--meter SERIENNUMMER] [--json]", "Die archivierten Kalibrierprotokolle.", 0, 0},
    {"audit", "[--user NAME] [--action AKTION] [--from DATUM] [--to DATUM] [--json]",
     "Das Prüfprotokoll: wer wann an welchem PC was getan hat.", 0, 0},
    {"check", "[--json]", "Prüft das Archiv (Integrität, Verweise, Zähler); Exit-Code 1, wenn es nicht in Ordnung ist.", 0, 0},
};

// The archive of the settings, or nullptr after the reason (exit code in `exit`).
archive::Archive* Open(Services& s, int& exit)
{
    std::string error;
    archive::Archive* a = s.OpenArchive(error);
    // When OpenArchive returns no pointer and no reason, the text txt::kArchiveOff is reported
    // instead.
    if (!a) exit = Fail(kFailed, PlainLineEnds(error.empty() ? ResText(txt::kArchiveOff) : error));
    return a;
}

void AddDateOptions(CommandLine& line)
{
    // ParseDateRange does the actual parsing; this help text only names the formats it is expected
    // to accept.
    line.Add({"from"}, "DATUM", "ab diesem Tag (2024-03-15, 15.03.2024, auch mit Uhrzeit 09:30)");
    line.Add({"to"}, "DATUM", "bis einschließlich zu diesem Tag");
}

void AddFilterOptions(CommandLine& line)
{
    line.Add({"meter"}, "SERIENNUMMER", "nur Datensätze dieses Messgeräts");
    line.Add({"program"}, "NR", "nur dieses Programm");
    line.Add({"citation"}, "ZITIERFORM", "nur diese Zitierform");
    line.Add({"id"}, "PROBE", "nur diese Proben-ID");
    AddDateOptions(line);
    line.Add({"valid"}, "", "nur gültige Messwerte");
}

// The date options as ISO bounds; false after a usage error.
bool TakeDates(const CommandLine& line, std::string& from, std::string& to, int& exit)
{
    // Each problem becomes a usage error naming the bad option and its value; Reversed means the
    // from bound lies after the to bound.
    switch (archive::ParseDateRange(line.Value("from"), line.Value("to"), from, to)) {
    case archive::RangeProblem::None: return true;
    case archive::RangeProblem::From: exit = line.Usage(ResFormat(txt::kArchiveBadDate, {"--from", line.Value("from")})); break;
    case archive::RangeProblem::To: exit = line.Usage(ResFormat(txt::kArchiveBadDate, {"--to", line.Value("to")})); break;
    case archive::RangeProblem::Reversed: exit = line.Usage(ResText(txt::kArchiveFromAfterTo)); break;
    }
    return false;
}

bool TakeFilter(const CommandLine& line, archive::RecordFilter& f, int& exit)
{
    f.meter = line.Value("meter");
    f.program = line.Value("program");
    f.citation = line.Value("citation");
    f.sampleId = line.Value("id");
    f.onlyValid = line.IsSet("valid");
    // The dates are taken last, so a bad date still leaves the other fields set, but the false
    // return makes callers stop.
    return TakeDates(line, f.from, f.to, exit);
}

QJsonObject JsonValue(const archive::RecordValue& v)
{
    // number is JSON null when the value has no numeric form; the value text is kept as it is.
    return QJsonObject{{"value", JsonText(v.value)},
                       {"number", v.number ? QJsonValue(*v.number) : QJsonValue(QJsonValue::Null)},
                       {"unit", JsonText(v.unit)},
                       {"valid", JsonText(v.valid)}};
}

QJsonObject JsonRecord(const archive::StoredRecord& s)
{
    const archive::ArchivedRecord& r = s.record;
    QJsonArray values{JsonValue(r.value1)};
    // A second value is listed only when it has a value or a unit, so single-value records get a
    // one-element array.
    if (!r.value2.value.empty() || !r.value2.unit.empty()) values.append(JsonValue(r.value2));
    // The record counts as valid only if value1 is "OK" and value2 is empty or "OK"; any other
    // text in value2.valid makes it false.
    const bool valid = r.value1.valid == "OK" && (r.value2.valid.empty() || r.value2.valid == "OK");
    return QJsonObject{{"meterSerial", JsonText(s.serial)},
                       {"meter", JsonText(s.meterName)},
                       {"number", JsonText(r.number)},
                       {"dateTime", r.measuredAt.empty() ? QJsonValue(QJsonValue::Null) : JsonText(r.measuredAt)},
                       {"date", JsonText(r.date)},
                       {"time", JsonText(r.time)},
                       {"sampleId", JsonText(r.sampleId)},
                       {"program", JsonText(r.program)},
                       {"citation", JsonText(r.citation)},
                       {"values", values},
                       {"valid", valid}};
}

int Info(Services& s, bool json)
{
    int exit = kOk;
    archive::Archive* a = Open(s, exit);
    if (!a) return exit;
    archive::Counts c;
    std::string error;
    // A failed count ends the command with kFailed and the archive's error.
    if (!a->Count(c, error)) return Fail(kFailed, error);
    const std::string engine = db::EngineName(a->Connection().Kind());
    const std::string location = a->Connection().Location();
    if (json) {
        Output::Get().Print(QJsonObject{{"engine", JsonText(engine)},
                                        {"location", JsonText(location)},
                                        {"schemaVersion", a->SchemaVersion()},
                                        {"meters", static_cast<qint64>(c.meters)},
                                        {"records", static_cast<qint64>(c.records)},
                                        {"imports", static_cast<qint64>(c.imports)},
                                        {"protocols", static_cast<qint64>(c.protocols)},
                                        {"auditEntries", static_cast<qint64>(c.auditEntries)}});
        return kOk;
    }
    // Labels are padded to 20 characters so that the values line up in one column.
    auto line = [](const std::string& label, const std::string& value) { std::cout << PadLabel(label, 20) << value << "\n"; };
    line("Datenbank", engine);
    line("Ort", location);
    line("Schema", std::to_string(a->SchemaVersion()));
    line("Messgeräte", std::to_string(c.meters));
    line("Datensätze", std::to_string(c.records));
    line("Importe", std::to_string(c.imports));
    line("Protokolle", std::to_string(c.protocols));
    line("Protokolleinträge", std::to_string(c.auditEntries));
    return kOk;
}

int Add(Services& s, const std::vector<std::string>& files, bool json)
{
    Services::FilesOutcome outcome;
    std::string error;
    // Only a failure of the whole call gives kFailed; failures of single files are counted in
    // outcome.
    if (!s.ArchiveFiles(files, outcome, error)) return Fail(kFailed, PlainLineEnds(error));
    Say(PlainLineEnds(outcome.Summary()));
    if (json)
        Output::Get().Print(QJsonObject{{"files", static_cast<qint64>(outcome.files)},
                                        {"failed", static_cast<qint64>(outcome.failed)},
                                        {"newRecords", static_cast<qint64>(outcome.newRecords)},
                                        {"heldRecords", static_cast<qint64>(outcome.knownRecords)},
                                        {"newProtocols", static_cast<qint64>(outcome.newProtocols)},
                                        {"heldProtocols", static_cast<qint64>(outcome.knownProtocols)}});
    // A file that could not be brought in is a file's failure; the others are in the archive.
    return outcome.failed > 0 ? kFileError : kOk;
}

// A record of `archive query --json` as it comes, indented as the whole answer prints it.
std::string JsonRecordText(const archive::StoredRecord& r)
{
    // Trailing newlines are removed, then every line is indented by eight spaces to sit inside the
    // records array, e.g. "{\n    \"date\"" becomes "        {\n            \"date\"".
    std::string text = QJsonDocument(JsonRecord(r)).toJson(QJsonDocument::Indented).toStdString();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    std::string indented = "        ";
    for (char c : text) {
        indented += c;
        if (c == '\n') indented += "        ";
    }
    return indented;
}

// The records go out as they are read: a million records cost no more memory than a page.
int Query(Services& s, const archive::RecordFilter& filter, bool csv, bool json)
{
    int exit = kOk;
    archive::Archive* a = Open(s, exit);
    if (!a) return exit;
    int64_t count = 0;
    std::string error;
    std::function<bool(const archive::StoredRecord&)> take;
    if (json) {
        // The JSON frame is written by hand before reading starts, so each record is printed as
        // soon as it arrives; the first record is preceded by "\n", later ones by ",\n".
        std::cout << "{\n    \"records\": [";
        take = [&count](const archive::StoredRecord& r) {
            std::cout << (count++ ? ",\n" : "\n") << JsonRecordText(r);
            return true;
        };
    } else if (csv) {
        // The header comes before any record, so an empty result still prints a header line.
        std::cout << archive::RecordsCsvHeader() << "\n";
        take = [&count](const archive::StoredRecord& r) {
            ++count;
            std::cout << archive::RecordCsvLine(r) << "\n";
            return true;
        };
    } else {
        take = [&count](const archive::StoredRecord& r) {
            ++count;
            const archive::ArchivedRecord& x = r.record;
            // Plain output is tab-separated; without measuredAt, date and time are joined by a
            // space.
            std::cout << archive::SerialNumberShown(r.serial) << "\t" << x.number << "\t"
                      << (x.measuredAt.empty() ? x.date + " " + x.time : x.measuredAt) << "\t" << x.sampleId << "\t"
                      << x.program << "\t" << x.citation << "\t" << x.value1.value << " " << x.value1.unit << " "
                      << x.value1.valid;
            // Unlike the JSON form, this checks only the second value's text, not its unit.
            if (!x.value2.value.empty()) std::cout << "\t" << x.value2.value << " " << x.value2.unit << " " << x.value2.valid;
            std::cout << "\n";
            return true;
        };
    }
    // Every take callback returns true, so reading stops only at the end of the records or on an
    // error.
    const bool read = a->ForEachRecord(filter, take, error);
    // The JSON is closed even after a read error, before the error is reported, so the output
    // still parses; zero records give "records": [].
    if (json) std::cout << (count ? "\n    ]" : "]") << ",\n    \"count\": " << count << "\n}\n" << std::flush;
    if (!read) return Fail(kFailed, error);
    // The count line is added only in plain mode.
    if (!json && !csv) Say(std::to_string(count) + " " + ResText(1068));
    return kOk;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    // The text must be longer than the suffix, so a bare ".csv" is rejected. The check is
    // case-sensitive, and "x.xlsx" does not match ".xls".
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int Export(Services& s, const CommandLine& line, const archive::RecordFilter& filter, const std::string& given)
{
    // "-" means CSV on standard output, and --json is refused with it because both would share
    // that output.
    const bool toStdout = given == "-";
    const bool xlsx = EndsWith(given, ".xlsx"), xls = EndsWith(given, ".xls");
    if (!toStdout && !xlsx && !xls && !EndsWith(given, ".csv")) return line.Usage(ResFormat(txt::kArchiveExportSuffix, {given}));
    if (toStdout && line.IsSet("json")) return line.Usage(ResText(txt::kCliJsonAndStdout));
    OutputFile out(given, xlsx ? ".xlsx" : xls ? ".xls" : ".csv");
    // The target is checked before the archive is opened, so an unwritable path fails without any
    // database work.
    if (const int writable = out.Check(1058); writable != kOk) return writable;
    int exit = kOk;
    archive::Archive* a = Open(s, exit);
    if (!a) return exit;
    int64_t count = 0;
    std::string error;
    if (!xlsx && !xls) {
        // Written as the records are read, through a replacement: a failure leaves the old file.
        FileReplacement file;
        if (!file.Open(out.Path(), error)) return Fail(kFileError, FileFailure(1058, out.Shown(), error));
        // The CSV is streamed into the replacement file piece by piece and never held in memory as
        // a whole.
        if (!archive::WriteRecordsCsv(*a, filter, [&file](std::string_view piece) { return file.Write(piece); }, count,
                                      error)) {
            if (!error.empty()) {
                // Abandoning the replacement leaves any earlier file at the path unchanged.
                file.Abandon();
                return Fail(kFailed, error);
            }
        }
        if (!file.Commit(error)) return Fail(kFileError, FileFailure(1058, out.Shown(), error));
    } else {
        // A worksheet has the columns of one kind of meter, as the program exports its records;
        // the records go straight into its data set, a page at a time.
        archive::RecordDataSet built(s.login.UserName(), s.env.clock->Now());
        bool mixed = false;
        const bool read = a->ForEachRecord(filter, [&](const archive::StoredRecord& r) {
            ++count;
            // When Add refuses a record, the comma expression sets mixed and returns false, which
            // stops reading, e.g. after a record from a meter with other columns.
            return built.Add(r) || (mixed = true, false);
        }, error);
        // mixed is checked before read, so a stop caused by differing columns is reported as such
        // and not as a read error.
        if (mixed) return Fail(kFailed, ResText(txt::kArchiveMixedColumns));
        if (!read) return Fail(kFailed, error);
        const MeasurementDataSet data = built.Take();
        if (!ExportDataSet(data, nullptr, xlsx ? ExportFormat::Xlsx : ExportFormat::Xls, out.Path(), s.exportExcel,
                           *s.env.dateTimes, error))
            return Fail(kFileError, error);
    }
    // Any code other than kOk from Finish is returned unchanged, and then no audit entry is
    // written.
    if (const int finished = out.Finish(); finished != kOk) return finished;
    // For standard output the audit object is the shown name, since there is no path; the detail
    // is the record count.
    s.Audit(AuditAction::ArchiveExport, toStdout ? out.Shown() : out.Path(), std::to_string(count));
    Say(std::to_string(count) + " " + ResText(1068) + " gespeichert: " + out.Shown());
    if (line.IsSet("json"))
        Output::Get().Print(QJsonObject{{"file", JsonText(out.Path())}, {"records", static_cast<qint64>(count)}});
    return kOk;
}

int Protocols(Services& s, const std::string& meter, bool json)
{
    int exit = kOk;
    archive::Archive* a = Open(s, exit);
    if (!a) return exit;
    std::vector<archive::StoredProtocol> held;
    std::string error;
    if (!a->Protocols(held, error)) return Fail(kFailed, error);
    QJsonArray protocols;
    size_t count = 0;
    for (const auto& p : held) {
        // Filtering by meter happens here, by exact serial match, after all protocols have been
        // read; count includes only the protocols kept.
        if (!meter.empty() && p.serial != meter) continue;
        ++count;
        if (json)
            protocols.append(QJsonObject{{"meterSerial", JsonText(p.serial)}, {"meter", JsonText(p.meterName)},
                                         {"kind", JsonText(p.kind)},          {"calibrated", JsonText(p.calibratedAt)},
                                         {"mode", JsonText(p.mode)},          {"points", static_cast<qint64>(p.points)},
                                         {"lot", JsonText(p.lotTotal)},       {"readBy", JsonText(p.readBy)},
                                         {"readAt", JsonText(p.readAt)},      {"source", JsonText(p.source)}});
        else
            std::cout << archive::SerialNumberShown(p.serial) << "\t" << p.kind << "\t" << p.calibratedAt << "\t" << p.mode << "\t" << p.lotTotal
                      << "\t" << p.readBy << "\t" << p.readAt << "\t" << p.source << "\n";
    }
    if (json) Output::Get().Print(QJsonObject{{"count", static_cast<qint64>(count)}, {"protocols", protocols}});
    return kOk;
}

std::string KnownActions()
{
    std::string names;
    // The names of the AuditAction values from 0 through ArchiveExport, joined by ", ", go into
    // the message for an unknown --action.
    for (int i = 0; i <= static_cast<int>(AuditAction::ArchiveExport); ++i)
        names += (names.empty() ? "" : ", ") + std::string(AuditActionName(static_cast<AuditAction>(i)));
    return names;
}

int Audit(Services& s, const CommandLine& line, bool json)
{
    archive::AuditFilter filter;
    filter.user = line.Value("user");
    filter.action = line.Value("action");
    int exit = kOk;
    // Dates and action are checked before the archive is opened, so usage errors need no database.
    if (!TakeDates(line, filter.from, filter.to, exit)) return exit;
    AuditAction known{};
    if (!filter.action.empty() && !AuditActionFromName(filter.action, known))
        return line.Usage(ResFormat(txt::kArchiveBadAction, {filter.action, KnownActions()}));
    archive::Archive* a = Open(s, exit);
    if (!a) return exit;
    std::vector<archive::AuditEntry> entries;
    std::string error;
    // The user, action and date filters are passed to AuditTrail; every entry it returns is
    // printed.
    if (!a->AuditTrail(filter, entries, error)) return Fail(kFailed, error);
    QJsonArray shown;
    for (const auto& e : entries) {
        if (json)
            shown.append(QJsonObject{{"at", JsonText(e.at)},         {"user", JsonText(e.user)},
                                     {"pc", JsonText(e.pc)},         {"action", JsonText(e.action)},
                                     {"object", JsonText(e.object)}, {"detail", JsonText(e.detail)}});
        else
            std::cout << e.at << "\t" << e.user << "\t" << e.pc << "\t" << e.action << "\t" << e.object << "\t" << e.detail << "\n";
    }
    if (json) Output::Get().Print(QJsonObject{{"count", static_cast<qint64>(entries.size())}, {"entries", shown}});
    return kOk;
}

int Check(Services& s, bool json)
{
    int exit = kOk;
    archive::Archive* a = Open(s, exit);
    if (!a) return exit;
    std::vector<std::string> findings;
    archive::Counts c;
    std::string error;
    // Both the check and the count must succeed; either failure ends with kFailed and the error.
    if (!a->Check(findings, error) || !a->Count(c, error)) return Fail(kFailed, error);
    const std::string counts = ResFormat(txt::kArchiveCheckCounts, {std::to_string(c.records), std::to_string(c.imports),
                                                                    std::to_string(c.protocols), std::to_string(c.auditEntries)});
    if (json) {
        QJsonArray found;
        for (const std::string& f : findings) found.append(JsonText(f));
        Output::Get().Print(QJsonObject{{"ok", findings.empty()},
                                        {"findings", found},
                                        {"records", static_cast<qint64>(c.records)},
                                        {"imports", static_cast<qint64>(c.imports)},
                                        {"protocols", static_cast<qint64>(c.protocols)},
                                        {"auditEntries", static_cast<qint64>(c.auditEntries)}});
    } else {
        std::cout << counts << "\n";
        for (const std::string& f : findings) std::cout << f << "\n";
        if (findings.empty()) std::cout << ResText(txt::kArchiveCheckOk) << "\n";
    }
    // In plain mode findings also add a failure message; with --json the "ok": false object is the
    // only report, and both modes return kFailed.
    if (!findings.empty() && !json) return Fail(kFailed, ResText(txt::kArchiveCheckFailed));
    return findings.empty() ? kOk : kFailed;
}

}  // namespace

int Archive(const QStringList& args)
{
    const Action* action = nullptr;
    // Only the first argument selects the action; all later arguments go to the action's own
    // parser.
    for (const Action& a : kActions)
        if (!args.isEmpty() && args.front() == a.name) action = &a;
    if (!action) {
        if (!args.isEmpty() && (args.front() == "--help" || args.front() == "-h")) {
            std::cout << kArchiveUsage;
            return kOk;
        }
        // JSON output mode is set before failing, so the usage error is given in JSON when --json
        // appears anywhere.
        Output::Get().SetJson(args.contains("--json"));
        std::cerr << kArchiveUsage;
        // With no arguments at all, the failure carries an empty message after the usage text.
        return Fail(kUsage, args.isEmpty() ? "" : ResFormat(txt::kCliUnknownCommand, {"archive " + args.front().toStdString()}));
    }
    const std::string name = action->name;
    CommandLine line("archive " + name, action->synopsis, action->description);
    // Each action gets only its own options, so, for example, --csv given to export is rejected by
    // the parser.
    if (name == "query" || name == "export") AddFilterOptions(line);
    if (name == "query") line.Add({"csv"}, "", "die Datensätze als CSV (\";\", UTF-8)");
    if (name == "protocols") line.Add({"meter"}, "SERIENNUMMER", "nur die Protokolle dieses Messgeräts");
    if (name == "audit") {
        line.Add({"user"}, "NAME", "nur Einträge dieses Benutzers");
        line.Add({"action"}, "AKTION", "nur diese Aktion (import, save, export, print, program-stored, ...)");
        AddDateOptions(line);
    }
    line.AddJson();
    int exit = 0;
    // The action name is removed before parsing; an unbounded maxPositional becomes 1 << 20.
    if (!line.Parse(args.mid(1), exit, action->minPositional, action->maxPositional < 0 ? 1 << 20 : action->maxPositional)) return exit;
    const bool json = line.IsSet("json");
    archive::RecordFilter filter;
    // Filters are read and checked before the Session exists, so option errors end the command
    // before any services are created.
    if ((name == "query" || name == "export") && !TakeFilter(line, filter, exit)) return exit;
    // --json and --csv exclude each other for query, since both decide the form of the same
    // output.
    if (name == "query" && json && line.IsSet("csv")) return line.Usage(ResText(txt::kCliJsonOrCsv));

    Session session;
    Services& s = session.services;
    if (name == "info") return Info(s, json);
    if (name == "add") return Add(s, line.Positional(), json);
    if (name == "query") return Query(s, filter, line.IsSet("csv"), json);
    if (name == "export") return Export(s, line, filter, line.Positional().front());
    if (name == "protocols") return Protocols(s, line.Value("meter"), json);
    if (name == "audit") return Audit(s, line, json);
    // Every other name has returned above, so only check reaches this line.
    return Check(s, json);
}

}  // namespace kelvra::cli
