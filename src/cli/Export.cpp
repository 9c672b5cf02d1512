// kelvra-cli export: a measurement data file as a worksheet, as the document window exports it.
#include <iostream>

#include "core/StringTable.h"
#include "cli/Cli.h"
#include "cli/StderrReporter.h"
#include "measure/CExportExcel.h"
#include "measure/CMeasVal.h"

namespace kelvra::cli {

int Export(const Args& args)
{
    if (args.size() != 2) {
        std::cerr << "Aufruf: kelvra-cli export DATEI.csv DATEI.xls\n";
        return 2;
    }
    Session session;
    Services& s = session.services;
    MeasurementDataSet data;
    if (!OpenDataSetWithRecords(s, args[0], data)) return 1;
    if (!s.exportExcel.SetMVals(data, args[1])) {
        if (!s.exportExcel.FailureReported()) std::cerr << ResText(1058) << std::endl;
        return 1;
    }
    return 0;
}

}  // namespace kelvra::cli
