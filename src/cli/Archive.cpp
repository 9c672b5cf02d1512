// kelvra-cli archive: the measurement archive for scripts and a LIMS.
#include <iostream>
#include <set>

#include "archive/Archive.h"
#include "archive/Schema.h"
#include "cli/Cli.h"
#include "core/FileIO.h"
#include "core/StringTable.h"
#include "link/DeviceCatalogue.h"

namespace kelvra::cli {

namespace {

constexpr const char* kUsage =
    "Aufruf: kelvra-cli archive info [--json]\n"
    "        kelvra-cli archive add DATEI...\n"
    "        kelvra-cli archive query [FILTER] [--csv | --json]\n"
    "        kelvra-cli archive export AUSGABE.xls|AUSGABE.csv [FILTER]\n"
    "        kelvra-cli archive protocols [--json]\n"
    "        kelvra-cli archive audit [--user NAME] [--action AKTION] [--from DATUM] [--to DATUM] [--json]\n"
    "        kelvra-cli archive check\n"
    "FILTER: --meter SERIENNUMMER --program NR --citation ZITIERFORM --id PROBE --from DATUM --to DATUM --valid\n";

int Usage()
{
    std::cerr << kUsage;
    return 2;
}

// The archive of the settings, or nullptr after the reason on stderr.
archive::Archive* Open(Services& s)
{
    std::string error;
    archive::Archive* a = s.OpenArchive(error);
    if (!a) std::cerr << PlainLineEnds(error.empty() ? "Das Archiv ist ausgeschaltet ([Archive] Enabled=False)." : error) << std::endl;
    return a;
}

// Takes the date filters; false after a message on stderr.
bool TakeDates(Args& args, std::string& from, std::string& to)
{
    std::string f, t;
    if (!TakeValue(args, "--from", f) || !TakeValue(args, "--to", t)) return false;
    if (!f.empty() && !archive::ParseUserDateTime(f, false, from)) {
        std::cerr << "archive: --from erwartet ein Datum wie 2024-03-15, nicht " << f << "\n";
        return false;
    }
    if (!t.empty() && !archive::ParseUserDateTime(t, true, to)) {
        std::cerr << "archive: --to erwartet ein Datum wie 2024-03-31, nicht " << t << "\n";
        return false;
    }
    return true;
}

bool TakeFilter(Args& args, archive::RecordFilter& f)
{
    f.onlyValid = TakeFlag(args, "--valid");
    return TakeValue(args, "--meter", f.meter) && TakeValue(args, "--program", f.program) &&
           TakeValue(args, "--citation", f.citation) && TakeValue(args, "--id", f.sampleId) && TakeDates(args, f.from, f.to);
}

std::string CsvField(const std::string& text)
{
    if (text.find_first_of(";\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

const char* kCsvHeader = "SERIAL;METER;NO;DATETIME;DATE;TIME;ID;PROG;CIT;VALUE1;UNIT1;VALID1;VALUE2;UNIT2;VALID2";

std::string CsvLine(const archive::StoredRecord& s)
{
    const archive::ArchivedRecord& r = s.record;
    std::string line;
    for (const std::string* f : {&s.serial, &s.meterName, &r.number, &r.measuredAt, &r.date, &r.time, &r.sampleId,
                                 &r.program, &r.citation, &r.value1.value, &r.value1.unit, &r.value1.valid,
                                 &r.value2.value, &r.value2.unit, &r.value2.valid})
        line += (line.empty() && f == &s.serial ? "" : ";") + CsvField(*f);
    return line;
}

std::string JsonValue(const archive::RecordValue& v)
{
    return "{\"value\": " + JsonString(v.value) + ", \"number\": " + (v.number ? ShortestNumberText(*v.number) : "null") +
           ", \"unit\": " + JsonString(v.unit) + ", \"valid\": " + JsonString(v.valid) + "}";
}

std::string JsonRecord(const archive::StoredRecord& s)
{
    const archive::ArchivedRecord& r = s.record;
    std::string values = "[" + JsonValue(r.value1);
    if (!r.value2.value.empty() || !r.value2.unit.empty()) values += ", " + JsonValue(r.value2);
    values += "]";
    const bool valid = r.value1.valid == "OK" && (r.value2.valid.empty() || r.value2.valid == "OK");
    return "{\"meterSerial\": " + JsonString(s.serial) + ", \"meter\": " + JsonString(s.meterName) +
           ", \"number\": " + JsonString(r.number) +
           ", \"dateTime\": " + (r.measuredAt.empty() ? std::string("null") : JsonString(r.measuredAt)) +
           ", \"sampleId\": " + JsonString(r.sampleId) + ", \"program\": " + JsonString(r.program) +
           ", \"citation\": " + JsonString(r.citation) + ", \"values\": " + values +
           ", \"valid\": " + (valid ? "true" : "false") + "}";
}

int Info(Services& s, Args args)
{
    const bool json = TakeFlag(args, "--json");
    if (!args.empty()) return Usage();
    archive::Archive* a = Open(s);
    if (!a) return 1;
    archive::Counts c;
    std::string error;
    if (!a->Count(c, error)) {
        std::cerr << error << std::endl;
        return 1;
    }
    const std::string engine = db::EngineName(a->Connection().Kind());
    const std::string location = a->Connection().Location();
    if (json) {
        std::cout << "{\"engine\": " << JsonString(engine) << ", \"location\": " << JsonString(location)
                  << ", \"schemaVersion\": " << a->SchemaVersion() << ", \"meters\": " << c.meters
                  << ", \"records\": " << c.records << ", \"imports\": " << c.imports
                  << ", \"protocols\": " << c.protocols << ", \"auditEntries\": " << c.auditEntries << "}\n";
        return 0;
    }
    auto line = [](const std::string& label, const std::string& value) { std::cout << PadLabel(label, 22) << value << "\n"; };
    line("Datenbank", engine);
    line("Ort", location);
    line("Schema", std::to_string(a->SchemaVersion()));
    line("Messgeräte", std::to_string(c.meters));
    line("Datensätze", std::to_string(c.records));
    line("Importe", std::to_string(c.imports));
    line("Protokolle", std::to_string(c.protocols));
    line("Protokolleinträge", std::to_string(c.auditEntries));
    return 0;
}

int Add(Services& s, const Args& args)
{
    if (args.empty()) return Usage();
    Services::FilesOutcome outcome;
    std::string error;
    if (!s.ArchiveFiles(args, outcome, error)) {
        std::cerr << PlainLineEnds(error) << std::endl;
        return 1;
    }
    std::cerr << PlainLineEnds(outcome.Summary()) << std::endl;
    return outcome.failed > 0 ? 1 : 0;
}

int Query(Services& s, Args args)
{
    archive::RecordFilter filter;
    const bool csv = TakeFlag(args, "--csv"), json = TakeFlag(args, "--json");
    if (!TakeFilter(args, filter)) return 2;
    if (!args.empty() || (csv && json)) return Usage();
    archive::Archive* a = Open(s);
    if (!a) return 1;
    std::vector<archive::StoredRecord> found;
    std::string error;
    if (!a->Query(filter, found, error)) {
        std::cerr << error << std::endl;
        return 1;
    }
    if (json) {
        std::cout << "{\"count\": " << found.size() << ", \"records\": [";
        for (size_t i = 0; i < found.size(); ++i) std::cout << (i ? ",\n  " : "\n  ") << JsonRecord(found[i]);
        std::cout << (found.empty() ? "" : "\n") << "]}\n";
    } else if (csv) {
        std::cout << kCsvHeader << "\n";
        for (const auto& r : found) std::cout << CsvLine(r) << "\n";
    } else {
        for (const auto& r : found) {
            const archive::ArchivedRecord& x = r.record;
            std::cout << r.serial << "\t" << x.number << "\t" << (x.measuredAt.empty() ? x.date + " " + x.time : x.measuredAt)
                      << "\t" << x.sampleId << "\t" << x.program << "\t" << x.citation << "\t" << x.value1.value << " "
                      << x.value1.unit << " " << x.value1.valid;
            if (!x.value2.value.empty()) std::cout << "\t" << x.value2.value << " " << x.value2.unit << " " << x.value2.valid;
            std::cout << "\n";
        }
        std::cerr << found.size() << " " << ResText(1068) << std::endl;
    }
    return 0;
}

int Export(Services& s, Args args)
{
    archive::RecordFilter filter;
    if (!TakeFilter(args, filter)) return 2;
    if (args.size() != 1) return Usage();
    const std::string out = args.front();
    const bool xls = out.size() > 4 && out.compare(out.size() - 4, 4, ".xls") == 0;
    const bool csv = out.size() > 4 && out.compare(out.size() - 4, 4, ".csv") == 0;
    if (!xls && !csv) {
        std::cerr << "archive export: die Ausgabe endet auf .xls oder .csv\n";
        return 2;
    }
    archive::Archive* a = Open(s);
    if (!a) return 1;
    std::vector<archive::StoredRecord> found;
    std::string error;
    if (!a->Query(filter, found, error)) {
        std::cerr << error << std::endl;
        return 1;
    }
    bool written = false;
    if (csv) {
        std::string text = std::string(kCsvHeader) + "\r\n";
        for (const auto& r : found) text += CsvLine(r) + "\r\n";
        written = WriteFileReplacing(out, text, error);
        if (!written) std::cerr << error << std::endl;
    } else {
        // The worksheet has the columns of one meter's records, as the program exports them.
        std::set<size_t> columnSets;
        for (const auto& r : found) columnSets.insert(catalogue::TableLayout(catalogue::ColumnSetOf(r.meterName)).size());
        if (columnSets.size() > 1) {
            std::cerr << "archive export: Die Datensätze stammen von Messgeräten mit verschiedenen Spalten; "
                         "bitte nach --meter filtern oder als .csv ausgeben.\n";
            return 1;
        }
        MeasurementDataSet data;
        if (!found.empty()) data.strMeter = found.front().meterName, data.strSerNo = found.front().serial;
        data.strUser = s.login.UserName();
        data.strMVals = "\r\n";
        for (const auto& r : found) data.strMVals += r.record.line + "\r\n";
        data.strMVals += "!\r\n>";
        written = s.exportExcel.SetMVals(data, out);
        if (!written && !s.exportExcel.FailureReported()) std::cerr << ResText(1058) << std::endl;
    }
    if (!written) return 1;
    s.Audit(AuditAction::ArchiveExport, out, std::to_string(found.size()));
    std::cerr << found.size() << " " << ResText(1068) << " gespeichert: " << out << std::endl;
    return 0;
}

int Protocols(Services& s, Args args)
{
    const bool json = TakeFlag(args, "--json");
    if (!args.empty()) return Usage();
    archive::Archive* a = Open(s);
    if (!a) return 1;
    std::vector<archive::StoredProtocol> held;
    std::string error;
    if (!a->Protocols(held, error)) {
        std::cerr << error << std::endl;
        return 1;
    }
    if (json) std::cout << "{\"count\": " << held.size() << ", \"protocols\": [";
    for (size_t i = 0; i < held.size(); ++i) {
        const auto& p = held[i];
        if (json)
            std::cout << (i ? ",\n  " : "\n  ") << "{\"meterSerial\": " << JsonString(p.serial) << ", \"meter\": "
                      << JsonString(p.meterName) << ", \"kind\": " << JsonString(p.kind) << ", \"calibrated\": "
                      << JsonString(p.calibratedAt) << ", \"mode\": " << JsonString(p.mode) << ", \"points\": " << p.points
                      << ", \"lot\": " << JsonString(p.lotTotal) << ", \"readBy\": " << JsonString(p.readBy)
                      << ", \"readAt\": " << JsonString(p.readAt) << ", \"source\": " << JsonString(p.source) << "}";
        else
            std::cout << p.serial << "\t" << p.kind << "\t" << p.calibratedAt << "\t" << p.mode << "\t" << p.lotTotal
                      << "\t" << p.readBy << "\t" << p.readAt << "\t" << p.source << "\n";
    }
    if (json) std::cout << (held.empty() ? "" : "\n") << "]}\n";
    return 0;
}

int Audit(Services& s, Args args)
{
    archive::AuditFilter filter;
    const bool json = TakeFlag(args, "--json");
    if (!TakeValue(args, "--user", filter.user) || !TakeValue(args, "--action", filter.action) ||
        !TakeDates(args, filter.from, filter.to))
        return 2;
    AuditAction known{};
    if (!args.empty()) return Usage();
    if (!filter.action.empty() && !AuditActionFromName(filter.action, known)) {
        std::cerr << "archive audit: unbekannte Aktion " << filter.action << "\n";
        return 2;
    }
    archive::Archive* a = Open(s);
    if (!a) return 1;
    std::vector<archive::AuditEntry> entries;
    std::string error;
    if (!a->AuditTrail(filter, entries, error)) {
        std::cerr << error << std::endl;
        return 1;
    }
    if (json) std::cout << "{\"count\": " << entries.size() << ", \"entries\": [";
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        if (json)
            std::cout << (i ? ",\n  " : "\n  ") << "{\"at\": " << JsonString(e.at) << ", \"user\": " << JsonString(e.user)
                      << ", \"pc\": " << JsonString(e.pc) << ", \"action\": " << JsonString(e.action)
                      << ", \"object\": " << JsonString(e.object) << ", \"detail\": " << JsonString(e.detail) << "}";
        else
            std::cout << e.at << "\t" << e.user << "\t" << e.pc << "\t" << e.action << "\t" << e.object << "\t" << e.detail
                      << "\n";
    }
    if (json) std::cout << (entries.empty() ? "" : "\n") << "]}\n";
    return 0;
}

int Check(Services& s, const Args& args)
{
    if (!args.empty()) return Usage();
    archive::Archive* a = Open(s);
    if (!a) return 1;
    std::vector<std::string> findings;
    archive::Counts c;
    std::string error;
    if (!a->Check(findings, error) || !a->Count(c, error)) {
        std::cerr << error << std::endl;
        return 1;
    }
    std::cout << c.records << " Datensätze, " << c.imports << " Importe, " << c.protocols << " Protokolle, "
              << c.auditEntries << " Protokolleinträge\n";
    for (const std::string& f : findings) std::cout << f << "\n";
    if (!findings.empty()) return 1;
    std::cout << "Das Archiv ist in Ordnung.\n";
    return 0;
}

}  // namespace

int Archive(const Args& given)
{
    if (given.empty()) return Usage();
    const std::string sub = given.front();
    Args args(given.begin() + 1, given.end());
    Session session;
    Services& s = session.services;
    if (sub == "info") return Info(s, args);
    if (sub == "add") return Add(s, args);
    if (sub == "query") return Query(s, args);
    if (sub == "export") return Export(s, args);
    if (sub == "protocols") return Protocols(s, args);
    if (sub == "audit") return Audit(s, args);
    if (sub == "check") return Check(s, args);
    return Usage();
}

}  // namespace kelvra::cli
