/*
 * Prints a data set through PagePrinter's Job: the header lines, the column titles, then each
 * record as its fields joined by "; ", the last field included.
 */
#include "measure/CPrint.h"

#include <string_view>
#include <vector>

#include "core/Platform.h"
#include "core/StringTable.h"
#include "link/DeviceCatalogue.h"
#include "measure/CImportMVal.h"

namespace kelvra {

bool CPrint::PrintMVals(const MeasurementDataSet& data)
{
    return Job([&] {
        const std::string indent = kIndent;
        // Two empty lines, five captioned header values, one empty line.
        const std::vector<std::string> header = {
            "",
            "",
            indent + ResText(1063) + " " + data.strMeter,
            indent + ResText(1064) + " " + data.strSerNo,
            indent + ResText(1176) + " " + data.strUser,
            indent + ResText(1049) + " " + m_dateTimes.ShortDate(data.curDate),
            indent + ResText(1050) + " " + m_dateTimes.LongTime(data.curDate),
            "",
        };
        for (const std::string& line : header) AddLine(line);
        const TableConfig config = catalogue::TableConfigFor(ColumnsOf(data, m_device));
        // The header lines are already added when a data set without a column set makes the job
        // fail.
        if (config.columns == 0) return false;
        std::string captions = indent;
        for (const std::string& caption : config.headers) captions += caption + "; ";
        AddColumnTitles(captions);
        RecordReader reader(data.strMVals);
        std::vector<std::string_view> fields;
        // Each record is split into as many fields as there are titles, so short records print
        // empty fields.
        while (reader.Next(config.headers.size(), fields)) {
            std::string line = indent;
            for (std::string_view field : fields) {
                line += field;
                line += "; ";
            }
            AddLine(line);
            LetEventsRun();
        }
        return true;
    });
}

}  // namespace kelvra
