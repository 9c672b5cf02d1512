// kelvra-cli export: a measurement data file as a worksheet, as the document window exports it.
#include <iostream>

#include "cli/Cli.h"
#include "core/StringTable.h"
#include "measure/CExportExcel.h"
#include "measure/CImportMVal.h"
#include "measure/CMeasVal.h"

namespace kelvra::cli {

int Export(const QStringList& args)
{
    CommandLine line("export", "DATEI AUSGABE.xls [--json]",
                     "Exportiert eine Messdatendatei als Tabelle im Format .xls, wie das Programm sie exportiert. "
                     "\"-\" als DATEI ist die Standardeingabe, als AUSGABE die Standardausgabe.");
    line.AddJson("das Ergebnis (Datei, Anzahl der Datensätze) als JSON");
    int exit = 0;
    if (!line.Parse(args, exit, 2, 2)) return exit;
    const std::vector<std::string> files = line.Positional();
    OutputFile out(files[1], ".xls");
    if (line.IsSet("json") && out.ToStdout()) return line.Usage(ResText(txt::kCliJsonAndStdout));
    if (const int writable = out.Check(1058); writable != kOk) return writable;
    InputFile in;
    if (const int opened = in.Open(files[0]); opened != kOk) return opened;
    Session session;
    Services& s = session.services;
    MeasurementDataSet data;
    if (const int read = OpenDataSet(s, in, data, true); read != kOk) return read;
    if (!s.exportExcel.SetMVals(data, out.Path()))
        return Fail(kFileError, FileFailure(1058, out.Shown(), s.exportExcel.FailureReported() ? ResText(txt::kReasonSeeAbove)
                                                                                              : ResText(txt::kReasonNotWritten)));
    if (const int finished = out.Finish(); finished != kOk) return finished;
    s.Audit(AuditAction::Export, out.Shown(), data.strSerNo);
    if (line.IsSet("json")) {
        size_t records = 0;
        RecordReader reader(data.strMVals);
        std::string_view record;
        while (reader.NextLine(record)) ++records;
        Output::Get().Print(QJsonObject{{"file", JsonText(out.Path())}, {"records", static_cast<qint64>(records)}});
    }
    return kOk;
}

}  // namespace kelvra::cli
