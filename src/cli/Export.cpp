// kelvra-cli export: a measurement data file as a worksheet, as the document window exports it.
#include <iostream>

#include "app/StringTable.h"
#include "cli/Cli.h"
#include "cli/StderrReporter.h"
#include "core/EventPump.h"
#include "link/CCommunication.h"
#include "link/CDevice.h"
#include "link/CSerialLink.h"
#include "measure/CExportExcel.h"
#include "measure/CMeasVal.h"
#include "platform/QtLocale.h"

namespace kelvra::cli {

int Export(const Args& args)
{
    if (args.size() != 2) {
        std::cerr << "Aufruf: kelvra-cli export DATEI.csv DATEI.xls\n";
        return 2;
    }
    OfflineDevice offline;
    CMeasVal measVal(offline.device, offline.reporter);
    std::string mvals, meter, serial, user;
    DateTime date;
    const int16_t result = measVal.OpenFile(mvals, meter, serial, user, date, args[0]);
    if (result != 0) {
        std::cerr << ResText(result == -4 ? 1181 : 1180) << std::endl;
        return 1;
    }
    if (mvals.empty()) {
        std::cerr << ResText(1055) << std::endl;
        return 1;
    }
    QtDateTimeTexts dateTimes;
    CExportExcel exporter(offline.device, offline.reporter, dateTimes);
    if (!exporter.SetMVals(mvals, meter, serial, user, date, args[1])) {
        std::cerr << ResText(1058) << std::endl;
        return 1;
    }
    return 0;
}

}  // namespace kelvra::cli
