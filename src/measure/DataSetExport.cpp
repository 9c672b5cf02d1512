/*
 * Lists the export formats for the save dialog and writes a data set in the chosen one: .xls
 * through CExportExcel, the others from a Sheet.
 */
#include "measure/DataSetExport.h"

#include "core/Reporter.h"
#include "core/StringTable.h"
#include "measure/CExportExcel.h"
#include "measure/Sheet.h"

namespace kelvra {

std::vector<ExportChoice> ExportChoicesFor(char decimalSeparator)
{
    const ExportChoice semicolon{ExportFormat::CsvSemicolon, txt::kCsvSemicolonFilter, "csv"};
    const ExportChoice comma{ExportFormat::CsvComma, txt::kCsvCommaFilter, "csv"};
    // The CSV whose separator matches the user's number style comes right after .xlsx.
    const bool semicolonFirst = CsvStyleFor(decimalSeparator).separator == ';';
    return {{ExportFormat::Xlsx, txt::kXlsxFilter, "xlsx"},
            semicolonFirst ? semicolon : comma,
            semicolonFirst ? comma : semicolon,
            {ExportFormat::Xls, 1059, "xls"}};
}

bool ExportDataSet(const MeasurementDataSet& data, const CDevice* device, ExportFormat format, const std::string& path,
                   CExportExcel& excel, DateTimeTexts& dateTimes, std::string& error,
                   const std::function<void()>& letEventsRun)
{
    error.clear();
    if (format == ExportFormat::Xls) {
        if (excel.SetMVals(data, path)) return true;
        // Left empty when CExportExcel already said in its own box that the export failed.
        if (!excel.FailureReported()) error = ResText(1058);
        return false;
    }
    const Sheet sheet = SheetOf(data, device, dateTimes);
    std::string reason;
    const bool written = format == ExportFormat::Xlsx
                             ? WriteXlsx(sheet, path, reason, letEventsRun)
                             : WriteCsv(sheet, path, format == ExportFormat::CsvSemicolon ? CsvStyle{';', ','} : CsvStyle{',', '.'}, reason);
    // The reason follows the failure text on a line of its own.
    if (!written) error = JoinLines({ResText(1058), reason});
    return written;
}

}  // namespace kelvra
