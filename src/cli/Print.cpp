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


int PrintOn(CPrint& print, const std::function<bool(CPrint&)>& job, bool toPdf)
{
    if (!print.PrinterAvailable()) {
        std::cerr << ResText(1211) << std::endl;
        return 1;
    }
    if (!toPdf) std::cerr << ResText(1210) << " " << print.PrinterName() << std::endl;
    if (!job(print)) {
        if (!print.FailureReported()) std::cerr << ResText(1209) << std::endl;
        return 1;
    }
    return 0;
}

int Print(const Args& given)
{
    Args args = given;
    std::string pdf;
    if (!TakeValue(args, "--pdf", pdf) || args.size() != 1) {
        std::cerr << "Aufruf: kelvra-cli print DATEI [--pdf AUSGABE.pdf]\n";
        return 2;
    }
    Session session;
    Services& s = session.services;
    MeasurementDataSet data;
    if (!OpenDataSetWithRecords(s, args.front(), data)) return 1;
    std::unique_ptr<QtPrinter> pdfPrinter;
    std::unique_ptr<CPrint> pdfPrint;
    if (!pdf.empty()) {
        pdfPrinter = std::make_unique<QtPrinter>(pdf);
        pdfPrint = std::make_unique<CPrint>(*pdfPrinter, s.reporter, *s.env.dateTimes);
    }
    return PrintOn(pdfPrint ? *pdfPrint : s.print, [&](CPrint& p) { return p.PrintMVals(data); }, !pdf.empty());
}

}  // namespace kelvra::cli
