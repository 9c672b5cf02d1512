// kelvra-cli print: a measurement data file printed as the document window prints it, on the
// default printer or into a PDF file.
#include <iostream>

#include "cli/Cli.h"
#include "core/StringTable.h"
#include "measure/CMeasVal.h"
#include "measure/CPrint.h"

namespace kelvra::cli {

int Print(const QStringList& args)
{
    CommandLine line("print", "DATEI [--pdf AUSGABE.pdf] [--json]",
                     "Druckt eine Messdatendatei, wie das Programm sie druckt: auf dem Standarddrucker (sein Name "
                     "auf der Fehlerausgabe) oder in eine PDF-Datei (\"-\": die Standardausgabe). \"-\" als DATEI ist "
                     "die Standardeingabe.");
    PrintTarget target(line);
    int exit = 0;
    if (!line.Parse(args, exit, 1, 1)) return exit;
    if (const int checked = target.Check(); checked != kOk) return checked;
    InputFile in;
    if (const int opened = in.Open(line.Positional().front()); opened != kOk) return opened;
    Session session;
    Services& s = session.services;
    MeasurementDataSet data;
    if (const int read = OpenDataSet(s, in, data, true); read != kOk) return read;
    return target.Print(s, [&](CPrint& p) { return p.PrintMVals(data); }, AuditAction::Print, data.strSerNo);
}

}  // namespace kelvra::cli
