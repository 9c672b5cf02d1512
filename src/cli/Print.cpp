// kelvra-cli print: a measurement data file printed as the document window prints it, on the
// default printer or into a PDF file.
#include <iostream>
#include <memory>

#include "cli/Cli.h"
#include "core/StringTable.h"
#include "measure/CMeasVal.h"
#include "measure/CPrint.h"
#include "platform/QtPrinter.h"

namespace kelvra::cli {

int Print(const QStringList& args)
{
    CommandLine line("print", "DATEI [--pdf AUSGABE.pdf] [--json]",
                     "Druckt eine Messdatendatei, wie das Programm sie druckt: auf dem Standarddrucker (sein Name "
                     "auf der Fehlerausgabe) oder in eine PDF-Datei (\"-\": die Standardausgabe). \"-\" als DATEI ist "
                     "die Standardeingabe.");
    line.Add({"pdf"}, "AUSGABE.pdf", "in diese PDF-Datei drucken statt auf den Drucker");
    line.AddJson("das Ergebnis (Drucker oder Datei) als JSON");
    int exit = 0;
    if (!line.Parse(args, exit, 1, 1)) return exit;
    const bool toPdf = line.IsSet("pdf");
    if (toPdf && line.Value("pdf").empty()) return line.Usage(ResFormat(txt::kCliMissingValue, {"--pdf"}));
    OutputFile pdf(toPdf ? line.Value("pdf") : "", ".pdf");
    if (line.IsSet("json") && pdf.ToStdout()) return line.Usage(ResText(txt::kCliJsonAndStdout));
    if (toPdf)
        if (const int writable = pdf.Check(1209); writable != kOk) return writable;
    InputFile in;
    if (const int opened = in.Open(line.Positional().front()); opened != kOk) return opened;
    Session session;
    Services& s = session.services;
    MeasurementDataSet data;
    if (const int read = OpenDataSet(s, in, data, true); read != kOk) return read;
    std::unique_ptr<QtPrinter> pdfPrinter;
    std::unique_ptr<CPrint> pdfPrint;
    if (toPdf) {
        pdfPrinter = std::make_unique<QtPrinter>(pdf.Path());
        pdfPrint = std::make_unique<CPrint>(*pdfPrinter, s.reporter, *s.env.dateTimes);
    }
    CPrint& print = pdfPrint ? *pdfPrint : s.print;
    const int printed = PrintOn(print, [&](CPrint& p) { return p.PrintMVals(data); }, toPdf);
    // A PDF file that could not be made is a file's failure, not the printer's.
    if (printed != kOk && toPdf && !pdf.ToStdout() && !WriteProblem(pdf.Path()).empty())
        return Fail(kFileError, FileFailure(1209, pdf.Shown(), WriteProblem(pdf.Path())));
    if (printed != kOk) return printed;
    if (const int finished = pdf.Finish(); finished != kOk) return finished;
    if (line.IsSet("json"))
        Output::Get().Print(QJsonObject{{"printer", toPdf ? QJsonValue(QJsonValue::Null) : JsonText(print.PrinterName())},
                                        {"file", toPdf ? JsonText(pdf.Path()) : QJsonValue(QJsonValue::Null)}});
    return kOk;
}

}  // namespace kelvra::cli
