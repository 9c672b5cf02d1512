#include "measure/CExportExcel.h"

#include <cmath>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "core/CodePage.h"
#include "core/Platform.h"
#include "core/StringTable.h"
#include "core/EventPump.h"
#include "core/Reporter.h"
#include "link/DeviceCatalogue.h"
#include "measure/CExcelFile.h"
#include "measure/CImportMVal.h"

namespace kelvra {

namespace {

constexpr uint8_t kLeft = 1;
constexpr uint8_t kRight = 3;

constexpr int32_t kFirstRecordRow = 9;
constexpr int32_t kLastRow = 65536;  // rows of the format
// The windows repaint this often during an export.
constexpr int64_t kEventsEveryMs = 50;

// One record field as its cell. A field that is not what its column expects keeps its text:
// "A12" as an identification, "<0.02" or "1,5" as a value stay as the meter wrote them
// instead of becoming an empty cell, a 0 or a 1.
int16_t WriteField(CExcelFile& file, int32_t row, int32_t column, int32_t valueType, const std::string& field)
{
    double number = 0;
    if (valueType == ValueWholeNumber && TryParsePlainNumber(field, false, number)) {
        // Spreadsheet programs read an integer cell as unsigned: only 0 to 32767 go in as such.
        // "-0" is below them: its sign stays, in a number cell.
        if (!std::signbit(number) && number <= 32767) return file.WriteValue(0, 0, kRight, 0, row, column, number);
        return file.WriteValue(1, 0, kRight, 0, row, column, number);
    }
    if (valueType == ValueDecimal && TryParsePlainNumber(field, true, number))
        return file.WriteValue(1, 0, kRight, 0, row, column, number);
    return file.WriteValue(2, 0, kLeft, 0, row, column, field);
}

std::string ColumnLetter(int32_t column) { return std::string(1, static_cast<char>('A' + column - 1)); }

size_t CountRecords(std::string_view text)
{
    RecordReader reader(text);
    std::string_view line;
    size_t count = 0;
    while (reader.NextLine(line)) ++count;
    return count;
}

}  // namespace

bool CExportExcel::SetMVals(const MeasurementDataSet& data, const std::string& strFileName)
{
    const std::string& strMVals = data.strMVals;
    m_failureReported = false;
    CExcelFile file;
    // Every failure is said once, in one box: that the export failed, and why. The half-written
    // file is dropped and the previous one stays.
    auto fail = [&](const std::string& reason) {
        file.Discard();
        m_reporter.Error(JoinLines({ResText(1058), reason}));
        m_failureReported = true;
        return false;
    };
    try {
        const TableConfig config = catalogue::TableConfigFor(ColumnsOf(data, m_device));
        const int32_t n = config.columns;
        if (strMVals.size() < 2) return fail(ResText(1055));
        if (n == 0 || n > 14) return fail(ResFormat(txt::kExportNoColumns, {data.strMeter}));
        // Checked before anything is written: a data set the format cannot hold replaces nothing.
        const size_t records = CountRecords(strMVals);
        constexpr size_t kMaxRecords = kLastRow - kFirstRecordRow + 1;
        if (records > kMaxRecords)
            return fail(ResFormat(txt::kExportTooManyRecords, {std::to_string(kMaxRecords), std::to_string(records)}));

        // Any other non-zero code ends the export: a file that cannot be made or written says
        // why (a full disk); a text of the header or a caption too long for a cell names it.
        auto failed = [&file](int16_t code) { return code != 0; };
        auto fileFailed = [&] { return fail(file.LastError().empty() ? ResText(txt::kReasonNotWritten) : file.LastError()); };
        if (failed(file.CreateFile(strFileName))) return fileFailed();
        file.PrintGridLines(false);
        for (int32_t margin : {CExcelFile::TopMargin, CExcelFile::LeftMargin, CExcelFile::RightMargin,
                               CExcelFile::BottomMargin})
            if (failed(file.SetMargin(margin, 1.5))) return fileFailed();
        if (failed(file.SetFont("Arial", 10, 0))) return fileFailed();
        if (failed(file.SetColumnWidth(1, static_cast<uint8_t>(n), 10))) return fileFailed();

        const std::pair<int, std::string> header[] = {
            {1063, data.strMeter},
            {1064, data.strSerNo},
            {1176, data.strUser},
            {1049, m_dateTimes.ShortDate(data.curDate)},
            {1050, m_dateTimes.LongTime(data.curDate)},
        };
        for (int32_t i = 0; i < 5; ++i) {
            const std::string caption = ResText(header[i].first);
            const int16_t code = file.WriteValue(2, 0, kLeft, 0, 2 + i, 1, caption + " " + header[i].second);
            if (code == CExcelFile::kOverflow) return fail(ResFormat(txt::kExportHeaderTooLong, {caption}));
            if (failed(code)) return fileFailed();
        }
        for (int32_t c = 0; c < n; ++c)
            if (failed(file.WriteValue(2, 0, kLeft, 0, 8, c + 1, config.headers[static_cast<size_t>(c)]))) return fileFailed();

        RecordReader reader(strMVals);
        std::vector<std::string_view> fields;
        int64_t lastEvents = m_clock.NowMs();
        for (int32_t row = kFirstRecordRow; reader.Next(static_cast<size_t>(n), fields); ++row) {
            for (int32_t c = 0; c < n; ++c) {
                const std::string field(fields[static_cast<size_t>(c)]);
                if (field.empty()) continue;
                const int16_t code = WriteField(file, row, c + 1, config.types[static_cast<size_t>(c)], field);
                // A text longer than a cell holds ends the export no more than a field that is
                // not a number does: its cell stays empty, and the user is told which it is.
                if (code == CExcelFile::kOverflow && Utf8Length(field) > 255) {
                    m_reporter.Warning(ResFormat(txt::kExportFieldTooLong, {std::to_string(row), ColumnLetter(c + 1),
                                                                           config.headers[static_cast<size_t>(c)]}));
                    continue;
                }
                if (failed(code)) return fileFailed();
            }
            // Let the windows repaint now and then, without paying for it on every record.
            if (m_letEventsRun && m_clock.NowMs() - lastEvents > kEventsEveryMs) {
                m_letEventsRun();
                lastEvents = m_clock.NowMs();
            }
        }
        return file.CloseFile() == 0 || fileFailed();
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

}  // namespace kelvra
