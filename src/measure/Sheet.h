#pragma once
// A table of measurement records as it goes into a spreadsheet: the header lines on top, the
// column captions, then one row per record with every field as the meter sent it. One writer
// per format (.xlsx, CSV) takes it, whoever made it: the document window, kelvra-cli, the archive.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "link/DeviceCatalogue.h"

namespace kelvra {

class CDevice;
class DateTimeTexts;
struct MeasurementDataSet;

struct Sheet {
    std::vector<std::string> header;    // the meter header, a line each ("Messgerät: ...")
    std::vector<std::string> captions;  // the column titles
    std::vector<int32_t> types;         // ValueType of each column: only number columns hold numbers
    std::vector<int32_t> widths;        // in characters, from the content (FitWidths)
    std::vector<std::vector<std::string>> rows;

    // Each column as wide as its caption and its widest text.
    void FitWidths();
};

// Where the .xlsx puts things (0-based rows), as the .xls export does: the header from the
// second row, an empty row, the captions, the records below them; everything above the first
// record stays in view.
inline constexpr int32_t kSheetHeaderRow = 1;
inline constexpr int32_t kSheetCaptionGap = 1;

// A field that is a plain number in a number column: its value and the number format that shows
// it exactly as sent ("2.30" -> 2.3 with "0.00", "12" -> 12 with "0"). False for every other
// text: "<0.02", "OK", a sample's name with leading zeros ("007"), and numbers a spreadsheet
// cannot show digit for digit (more than 15 digits).
bool NumberCell(std::string_view text, int32_t type, double& value, std::string& format);

// The data set as a sheet, with the column set of its meter (with `device`, the recognised
// meter's for a data set without a meter name), the header as the .xls export writes it.
Sheet SheetOf(const MeasurementDataSet& data, const CDevice* device, DateTimeTexts& dateTimes);

// Writes the sheet as an .xlsx workbook, replacing `path` only once the file is complete; false
// with the reason in `error` (German, naming the file), and then a previous file stays.
// `letEventsRun` is called now and then while the rows are written.
bool WriteXlsx(const Sheet& sheet, const std::string& path, std::string& error,
               const std::function<void()>& letEventsRun = {});

// The two CSV styles a spreadsheet reads: ";" with a decimal comma (German), "," with a point.
struct CsvStyle {
    char separator = ';';
    char decimal = ',';
};
// The style of the user's numbers: ";" and "," where the decimal separator is a comma.
CsvStyle CsvStyleFor(char userDecimalSeparator);

// The sheet as CSV (RFC 4180, UTF-8 with a byte-order mark, CR LF): the header lines, an empty
// line, the captions, the records. Numbers take the style's decimal mark, texts stay as sent.
std::string CsvText(const Sheet& sheet, CsvStyle style);
bool WriteCsv(const Sheet& sheet, const std::string& path, CsvStyle style, std::string& error);

}  // namespace kelvra
