#pragma once
// The formats a data set is exported in, as the save dialogs offer them: .xlsx first (current
// spreadsheet programs open the old .xls only in protected view, if at all), then the CSV style
// of the user's numbers, the other CSV style, and the .xls.
#include <functional>
#include <string>
#include <vector>

namespace kelvra {

class CDevice;
class CExportExcel;
class DateTimeTexts;
struct MeasurementDataSet;

enum class ExportFormat { Xlsx, CsvSemicolon, CsvComma, Xls };

struct ExportChoice {
    ExportFormat format;
    int filterTextId;       // the filter's name in the save dialog
    const char* extension;  // without the dot
};

// The formats in the order the save dialog offers them to a user whose decimal separator is
// `decimalSeparator`.
std::vector<ExportChoice> ExportChoicesFor(char decimalSeparator);

// Writes `data` in `format` (the column set of its meter; with `device`, the recognised meter's
// for a data set without a meter name). False with the reason in `error`, "" where `excel`
// has shown its own message already. `letEventsRun` is called now and then.
bool ExportDataSet(const MeasurementDataSet& data, const CDevice* device, ExportFormat format, const std::string& path,
                   CExportExcel& excel, DateTimeTexts& dateTimes, std::string& error,
                   const std::function<void()>& letEventsRun = {});

}  // namespace kelvra
