// kelvra-cli show: a measurement data file as the document window shows it.
#include <QDate>
#include <QTime>
#include <iostream>

#include "core/StringTable.h"
#include "cli/Cli.h"
#include "cli/StderrReporter.h"
#include "link/DeviceCatalogue.h"
#include "measure/CImportMVal.h"
#include "measure/CMeasVal.h"
#include "platform/QtLocale.h"

namespace kelvra::cli {


int Show(const Args& given)
{
    Args args = given;
    const bool json = TakeFlag(args, "--json");
    if (args.size() != 1) {
        std::cerr << "Aufruf: kelvra-cli show DATEI [--json]\n";
        return 2;
    }
    StderrReporter reporter;
    CMeasVal measVal(reporter);
    MeasurementDataSet data;
    const int16_t result = measVal.OpenFile(data, args.front());
    if (result != 0) {
        std::cerr << ResText(result == -4 ? 1181 : 1180) << std::endl;
        return 1;
    }
    const std::string& meter = data.strMeter;
    const std::string& serial = data.strSerNo;
    const std::string& user = data.strUser;
    const DateTime& date = data.curDate;
    const std::string& mvals = data.strMVals;
    const TableConfig config = catalogue::TableConfigFor(ColumnsOf(data, nullptr));
    const QString dateText = ShortDateText(QDate(date.year, date.month, date.day));
    const QString timeText = LongTimeText(QTime(date.hour, date.minute, date.second));

    RecordReader reader(mvals);
    std::vector<std::string_view> fields;
    if (json) {
        std::cout << "{\"meter\": " << JsonString(meter) << ", \"serialNumber\": " << JsonString(serial)
                  << ", \"user\": " << JsonString(user) << ", \"date\": "
                  << JsonString(QDate(date.year, date.month, date.day).toString(Qt::ISODate).toStdString())
                  << ", \"time\": " << JsonString(QTime(date.hour, date.minute, date.second).toString(Qt::ISODate).toStdString())
                  << ",\n \"columns\": [";
        for (size_t c = 0; c < config.headers.size(); ++c) std::cout << (c ? ", " : "") << JsonString(config.headers[c]);
        std::cout << "],\n \"records\": [";
        bool first = true;
        while (reader.Next(config.headers.size(), fields)) {
            std::cout << (first ? "\n  [" : ",\n  [");
            for (size_t c = 0; c < fields.size(); ++c) std::cout << (c ? ", " : "") << JsonString(std::string(fields[c]));
            std::cout << "]";
            first = false;
        }
        std::cout << "]}\n";
        return 0;
    }
    // The header labels of the document window, which end in ":" already.
    auto label = [](int id) {
        std::string text = ResText(id);
        if (!text.empty() && text.back() == ':') text.pop_back();
        return PadLabel(text, 16);
    };
    std::cout << label(1063) << meter << "\n"
              << label(1064) << serial << "\n"
              << label(1176) << user << "\n"
              << label(1049) << dateText.toStdString() << "\n"
              << label(1050) << timeText.toStdString() << "\n\n";
    for (size_t c = 0; c < config.headers.size(); ++c) std::cout << (c ? "\t" : "") << config.headers[c];
    std::cout << "\n";
    while (reader.Next(config.headers.size(), fields)) {
        for (size_t c = 0; c < fields.size(); ++c) std::cout << (c ? "\t" : "") << fields[c];
        std::cout << "\n";
    }
    return 0;
}

}  // namespace kelvra::cli
