#include "measure/CPrint.h"

#include <string_view>
#include <vector>

#include "core/Platform.h"
#include "core/StringTable.h"
#include "link/CDevice.h"
#include "link/DeviceCatalogue.h"
#include "measure/CImportMVal.h"

namespace kelvra {

bool CPrint::PrintMVals(const std::string& strDeviceName, const std::string& strSerNo, const std::string& strUser,
                        const DateTime& mvalDate, const std::string& strMVals)
{
    return Job([&] {
        const std::string indent = kIndent;
        const std::vector<std::string> header = {
            "",
            "",
            indent + ResText(1063) + " " + strDeviceName,
            indent + ResText(1064) + " " + strSerNo,
            indent + ResText(1176) + " " + strUser,
            indent + ResText(1049) + " " + m_dateTimes.ShortDate(mvalDate),
            indent + ResText(1050) + " " + m_dateTimes.LongTime(mvalDate),
            "",
        };
        for (const std::string& line : header) AddLine(line);
        const TableConfig config =
            catalogue::TableConfigFor(m_device ? m_device->ColumnSetMeter(strDeviceName) : strDeviceName);
        if (config.columns == 0) return false;
        std::string captions = indent;
        for (const std::string& caption : config.headers) captions += caption + "; ";
        AddColumnTitles(captions);
        RecordReader reader(strMVals);
        std::vector<std::string_view> fields;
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
