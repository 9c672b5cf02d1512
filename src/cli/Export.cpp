// kelvra-cli export: a measurement data file as a workbook (.xlsx), CSV or the older worksheet
// (.xls), as the document window exports it.
#include <iostream>

#include "cli/Cli.h"
#include "core/StringTable.h"
#include "link/DeviceCatalogue.h"
#include "measure/CExportExcel.h"
#include "measure/CImportMVal.h"
#include "measure/CMeasVal.h"
#include "measure/Sheet.h"

namespace kelvra::cli {

namespace {

// Tests for a suffix without regard to case. Only ASCII capitals in text are folded, so end must
// already be lowercase: "DATA.XLSX" against ".xlsx" gives true, but "data.xlsx" against ".XLSX"
// gives false.
bool EndsWithNoCase(const std::string& text, const std::string& end)
{
    // A text shorter than the suffix cannot end with it. This test also keeps the index
    // text.size() - end.size() below from wrapping around.
    if (text.size() < end.size()) return false;
    for (size_t i = 0; i < end.size(); ++i) {
        char c = text[text.size() - end.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != end[i]) return false;
    }
    return true;
}

}  // namespace

int Export(const QStringList& args)
{
    CommandLine line("export", "DATEI AUSGABE.xlsx|AUSGABE.csv|AUSGABE.xls [--format xlsx|csv|xls] "
                               "[--separator ZEICHEN] [--decimal ZEICHEN] [--json]",
                     "Exportiert eine Messdatendatei, wie das Programm sie exportiert: als Excel-Arbeitsmappe (.xlsx; "
                     "Zahlen als Zahlen mit den Nachkommastellen des Messgeräts), als CSV (UTF-8) oder im älteren "
                     "Format .xls. Das Format folgt der Endung der AUSGABE, sonst --format (Vorgabe: xls). "
                     "\"-\" als DATEI ist die Standardeingabe, als AUSGABE die Standardausgabe.");
    line.AddJson("das Ergebnis (Datei, Format, Anzahl der Datensätze) als JSON");
    line.Add({"format"}, "FORMAT", "xlsx, csv oder xls; gilt vor der Endung der AUSGABE");
    line.Add({"separator"}, "ZEICHEN", "Trennzeichen der CSV: \";\" (Vorgabe), \",\" oder \"tab\"");
    line.Add({"decimal"}, "ZEICHEN", "Dezimalzeichen der Messwerte in der CSV: \",\" (Vorgabe) oder \".\"");
    int exit = 0;
    // Exactly two positional arguments are accepted: the input file and the output. When parsing
    // stops, exit holds the code to return, and that code is also 0 after a help request.
    if (!line.Parse(args, exit, 2, 2)) return exit;
    const std::vector<std::string> files = line.Positional();

    // --format overrides the extension, and the extension is looked at only when --format is
    // absent. For example, "out.CSV" gives csv, while "out.txt" and "-" keep the default xls.
    std::string format = "xls";
    if (line.IsSet("format")) {
        format = line.Value("format");
        if (format != "xlsx" && format != "csv" && format != "xls")
            return line.Usage(ResFormat(txt::kCliExportFormat, {format}));
    } else if (EndsWithNoCase(files[1], ".xlsx")) {
        format = "xlsx";
    } else if (EndsWithNoCase(files[1], ".csv")) {
        format = "csv";
    }
    // The CSV options are refused for xlsx and xls. This happens before the output is checked or
    // the input is read.
    if (format != "csv" && (line.IsSet("separator") || line.IsSet("decimal")))
        return line.Usage(ResText(txt::kCliExportCsvOnly));
    CsvStyle style;
    // TakeCsvStyle fills the separator and decimal character from the options. Any result other
    // than kOk is the exit code.
    if (const int taken = TakeCsvStyle(line, style.separator, style.decimal); taken != kOk) return taken;

    OutputFile out(files[1], "." + format);
    // A JSON result and the exported data would share stdout, so the two together are refused.
    if (line.IsSet("json") && out.ToStdout()) return line.Usage(ResText(txt::kCliJsonAndStdout));
    // The output is checked for writing before the input is opened and parsed, so a bad target
    // fails fast.
    if (const int writable = out.Check(1058); writable != kOk) return writable;
    InputFile in;
    if (const int opened = in.Open(files[0]); opened != kOk) return opened;
    Session session;
    Services& s = session.services;
    MeasurementDataSet data;
    if (const int read = OpenDataSet(s, in, data, true); read != kOk) return read;
    // Exported as the file holds them; a record cut short is said, not hidden.
    const size_t columns = catalogue::TableLayout(ColumnsOf(data, nullptr)).size();
    if (const std::string notice = IncompleteRecordsNotice(data.strMVals, columns); !notice.empty()) Say(notice);
    if (format == "xls") {
        // The xls path is written by the exporter itself. When the exporter has already reported
        // its failure, the message points to that report and does not add a second reason.
        if (!s.exportExcel.SetMVals(data, out.Path()))
            return Fail(kFileError, FileFailure(1058, out.Shown(), s.exportExcel.FailureReported() ? ResText(txt::kReasonSeeAbove)
                                                                                                  : ResText(txt::kReasonNotWritten)));
    } else {
        // Built without a device, the sheet has the columns of the file's meter name.
        const Sheet sheet = SheetOf(data, nullptr, *s.env.dateTimes);
        std::string error;
        // xlsx and csv are written from the same Sheet, and only the CSV writer takes the
        // separator and decimal style.
        const bool written = format == "xlsx" ? WriteXlsx(sheet, out.Path(), error) : WriteCsv(sheet, out.Path(), style, error);
        if (!written) return Fail(kFileError, FileFailure(1058, out.Shown(), error));
    }
    // The export is recorded in the audit only after the output is finished, so a failed finish
    // leaves no audit entry.
    if (const int finished = out.Finish(); finished != kOk) return finished;
    s.Audit(AuditAction::Export, out.Shown(), data.strSerNo);
    if (line.IsSet("json")) {
        // Records are counted as the lines the RecordReader yields from the data's measurement
        // text.
        size_t records = 0;
        RecordReader reader(data.strMVals);
        std::string_view record;
        while (reader.NextLine(record)) ++records;
        Output::Get().Print(QJsonObject{{"file", JsonText(out.Path())},
                                        {"format", JsonText(format)},
                                        {"records", static_cast<qint64>(records)}});
    }
    return kOk;
}

}  // namespace kelvra::cli
