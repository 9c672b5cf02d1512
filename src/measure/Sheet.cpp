/*
 * Turns a measurement data set into a Sheet and writes that sheet as an .xlsx workbook or as CSV
 * text. SheetOf splits the records into rows of owned strings, using the column count of the
 * meter's table config, and then sizes the columns with FitWidths. Both writers use NumberCell to
 * decide whether a field in a number column is a plain number. The .xlsx writer then stores it as
 * a numeric cell with a matching format, and the CSV writer swaps its decimal point for the
 * style's mark. The workbook is built in a scratch folder under the C numeric locale, and its
 * bytes then replace the target file.
 */
#include "measure/Sheet.h"

#include <algorithm>
#include <map>

#include <xlsxwriter.h>

#ifdef _WIN32
#include <clocale>
#else
#include <locale.h>
#endif

#include "core/CodePage.h"
#include "core/CsvField.h"
#include "core/Convert.h"
#include "core/FileIO.h"
#include "core/Platform.h"
#include "core/StringTable.h"
#include "measure/CImportMVal.h"
#include "measure/MeasurementDataSet.h"

namespace kelvra {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A double holds 15 significant digits for certain; a longer number would show other digits.
constexpr size_t kMostDigits = 15;
constexpr int32_t kWidestColumn = 80;
// The rows between two calls of `letEventsRun`.
constexpr size_t kRowsBetweenEvents = 4096;

}  // namespace

// Accepts an optional sign, digits, and, in a decimal column only, a point with more digits. For
// example, "-0.50" gives intDigits 1, fracDigits 2, two significant digits ("5" and "0") and the
// format "0.00"; ".5" gives "#.0"; "+12" gives "+0".
bool NumberCell(std::string_view text, int32_t type, double& value, std::string& format)
{
    // Text columns and any other type never become numbers.
    if (type != ValueWholeNumber && type != ValueDecimal) return false;
    const std::string_view t = TrimBlanks(text);
    size_t i = 0;
    const bool plus = !t.empty() && t[0] == '+';
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) ++i;
    const size_t intStart = i;
    while (i < t.size() && IsDigit(t[i])) ++i;
    const size_t intDigits = i - intStart;
    size_t fracDigits = 0;
    const bool point = i < t.size() && t[i] == '.';
    if (point) {
        // A point in a whole-number column makes the field text, not a rounded number.
        if (type != ValueDecimal) return false;
        ++i;
        while (i < t.size() && IsDigit(t[i])) ++i, ++fracDigits;
    }
    // Trailing characters ("<0.02" fails at the first character, "2.3e5" at the "e") and a lone
    // sign or lone point with no digits are rejected here.
    if (i != t.size() || intDigits + fracDigits == 0) return false;
    // Leading zeros ("007") make a sample's name, not a number.
    if (intDigits > 1 && t[intStart] == '0') return false;
    // Significant digits: those after the leading zeros.
    size_t significant = 0;
    // Zeros count as significant once a non-zero digit has been seen, so "0.000123" has 3
    // significant digits and "100" has 3.
    bool leading = true;
    for (char c : t.substr(intStart)) {
        if (!IsDigit(c)) continue;
        if (c != '0') leading = false;
        if (!leading) ++significant;
    }
    if (significant > kMostDigits) return false;
    // The value is parsed only after every textual check has passed, so the format always
    // describes a text that was accepted.
    if (!TryParsePlainNumber(t, point, value)) return false;
    // No zero appears before the point where none was sent (".5").
    format = plus ? "+" : "";
    // "0" keeps the one leading zero that was sent ("0.5"), and "#" leaves it out when the text
    // had no integer digits.
    format += intDigits == 0 ? "#" : "0";
    if (point) format += "." + std::string(fracDigits, '0');
    return true;
}

// Widths are counted with Utf8Length, so a multi-byte character counts once. Cells beyond the
// captions' count do not widen anything. For example, the caption "pH" (2) and the widest field
// "7.01" (4) give 4 + 2 = 6.
void Sheet::FitWidths()
{
    widths.assign(captions.size(), 0);
    for (size_t c = 0; c < captions.size(); ++c) widths[c] = static_cast<int32_t>(Utf8Length(captions[c]));
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size() && c < widths.size(); ++c)
            widths[c] = std::max(widths[c], static_cast<int32_t>(Utf8Length(row[c])));
    // A little room beside the text; a very long text is not worth a column wider than a screen.
    for (int32_t& w : widths) w = std::min(w + 2, kWidestColumn);
}

// The header lines combine resource captions with the data set's values, and the date and time use
// the user's formats. The config must hold at least `config.columns` headers and types, since
// exactly that many are copied.
Sheet SheetOf(const MeasurementDataSet& data, const CDevice* device, DateTimeTexts& dateTimes)
{
    const TableConfig config = catalogue::TableConfigFor(ColumnsOf(data, device));
    Sheet sheet;
    sheet.header = {
        ResText(1063) + " " + data.strMeter,
        ResText(1064) + " " + data.strSerNo,
        ResText(1176) + " " + data.strUser,
        ResText(1049) + " " + dateTimes.ShortDate(data.curDate),
        ResText(1050) + " " + dateTimes.LongTime(data.curDate),
    };
    const size_t n = static_cast<size_t>(config.columns);
    sheet.captions.assign(config.headers.begin(), config.headers.begin() + static_cast<std::ptrdiff_t>(n));
    sheet.types.assign(config.types.begin(), config.types.begin() + static_cast<std::ptrdiff_t>(n));
    RecordReader reader(data.strMVals);
    std::vector<std::string_view> fields;
    while (n > 0 && reader.Next(n, fields)) sheet.rows.emplace_back(fields.begin(), fields.end());
    sheet.FitWidths();
    return sheet;
}

namespace {

// The library prints its numbers (values, widths) with the C library's printf, which follows
// the locale: under a German one "2.3" became "2,3" and the workbook unreadable. While it lives,
// this thread's numbers are those of the C locale.
class CNumbersInThisThread {
public:
    // _configthreadlocale makes the following setlocale change only this thread's locale. The
    // previous LC_NUMERIC name is kept so the destructor can restore it.
    CNumbersInThisThread()
    {
#ifdef _WIN32
        m_old = _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
        const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
        if (numeric) m_numeric = numeric;
        std::setlocale(LC_NUMERIC, "C");
#else
        // newlocale takes over `base` when it succeeds, so `base` is freed here only when
        // newlocale fails. If duplocale fails, nothing changes and the destructor does nothing.
        if (locale_t base = duplocale(uselocale(static_cast<locale_t>(0)))) {
            m_c = newlocale(LC_NUMERIC_MASK, "C", base);
            if (m_c)
                m_previous = uselocale(m_c);
            else
                freelocale(base);
        }
#endif
    }
    // Restores exactly what the constructor changed. On POSIX this happens only when m_c was
    // created, and the thread's previous locale is selected again before m_c is freed.
    ~CNumbersInThisThread()
    {
#ifdef _WIN32
        if (!m_numeric.empty()) std::setlocale(LC_NUMERIC, m_numeric.c_str());
        _configthreadlocale(m_old);
#else
        if (m_c) {
            uselocale(m_previous);
            freelocale(m_c);
        }
#endif
    }
    // Copies are forbidden: two copies would restore the locale twice and free m_c twice.
    CNumbersInThisThread(const CNumbersInThisThread&) = delete;
    CNumbersInThisThread& operator=(const CNumbersInThisThread&) = delete;

private:
#ifdef _WIN32
    int m_old = 0;
    std::string m_numeric;
#else
    locale_t m_c = static_cast<locale_t>(0);
    locale_t m_previous = static_cast<locale_t>(0);
#endif
};

// The workbook of the sheet at `file`, a path of our own; false with the library's code.
lxw_error BuildWorkbook(const Sheet& sheet, const std::string& file, const std::string& scratch,
                        const std::function<void()>& letEventsRun)
{
    // Declared first so that the C numeric locale holds for every library call, workbook_close
    // included, which writes the numbers out.
    const CNumbersInThisThread cNumbers;
    // Rows go out in order, so the library keeps only one in memory.
    lxw_workbook_options options{};
    // In constant-memory mode rows must be written in ascending order, which the row loop below
    // does.
    options.constant_memory = LXW_TRUE;
    // The library's temporary files go into the same scratch folder as the workbook.
    options.tmpdir = const_cast<char*>(scratch.c_str());
    lxw_workbook* book = workbook_new_opt(file.c_str(), &options);
    if (!book) return LXW_ERROR_MEMORY_MALLOC_FAILED;
    lxw_error failure = LXW_NO_ERROR;
    // Keeps the first error only. It returns false once any call has failed, so later steps are
    // skipped and the first cause is reported.
    auto ok = [&failure](lxw_error e) {
        if (e != LXW_NO_ERROR && failure == LXW_NO_ERROR) failure = e;
        return failure == LXW_NO_ERROR;
    };
    lxw_worksheet* ws = workbook_add_worksheet(book, ResText(txt::kSheetName).c_str());
    lxw_format* bold = workbook_add_format(book);
    if (!ws || !bold) ok(LXW_ERROR_MEMORY_MALLOC_FAILED);
    std::map<std::string, lxw_format*> formats;
    // With the 5 header lines that SheetOf builds: header in rows 1 to 5, row 6 empty, captions in
    // row 7, records from row 8.
    const auto captionRow = static_cast<lxw_row_t>(kSheetHeaderRow + sheet.header.size() + kSheetCaptionGap);
    if (failure == LXW_NO_ERROR) {
        format_set_bold(bold);
        for (size_t c = 0; c < sheet.widths.size(); ++c)
            ok(worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), sheet.widths[c], nullptr));
        // Freezing below the caption row keeps the header lines and captions in view while the
        // records scroll.
        worksheet_freeze_panes(ws, captionRow + 1, 0);
        for (size_t r = 0; r < sheet.header.size() && failure == LXW_NO_ERROR; ++r)
            ok(worksheet_write_string(ws, static_cast<lxw_row_t>(kSheetHeaderRow + r), 0, sheet.header[r].c_str(), nullptr));
        for (size_t c = 0; c < sheet.captions.size() && failure == LXW_NO_ERROR; ++c)
            ok(worksheet_write_string(ws, captionRow, static_cast<lxw_col_t>(c), sheet.captions[c].c_str(), bold));
    }
    double value = 0;
    std::string format;
    for (size_t r = 0; r < sheet.rows.size() && failure == LXW_NO_ERROR; ++r) {
        const auto row = static_cast<lxw_row_t>(captionRow + 1 + r);
        const auto& cells = sheet.rows[r];
        for (size_t c = 0; c < cells.size() && failure == LXW_NO_ERROR; ++c) {
            const std::string& text = cells[c];
            // An empty field leaves the cell blank rather than holding an empty string.
            if (text.empty()) continue;
            const auto col = static_cast<lxw_col_t>(c);
            // Cells beyond the known types are written as text.
            const int32_t type = c < sheet.types.size() ? sheet.types[c] : ValueText;
            if (NumberCell(text, type, value, format)) {
                // One format object per distinct format string. Every "0.00" cell shares the first
                // format created for it instead of adding a new one to the workbook.
                lxw_format*& f = formats[format];
                if (!f) {
                    f = workbook_add_format(book);
                    if (!f) {
                        ok(LXW_ERROR_MEMORY_MALLOC_FAILED);
                        // This leaves only the cell loop; the row loop stops on its own condition
                        // because `failure` is now set.
                        break;
                    }
                    format_set_num_format(f, format.c_str());
                }
                ok(worksheet_write_number(ws, row, col, value, f));
            } else {
                ok(worksheet_write_string(ws, row, col, text.c_str(), nullptr));
            }
        }
        // Called after rows 4095, 8191 and so on, so a large sheet still lets the caller process
        // events.
        if (letEventsRun && r % kRowsBetweenEvents == kRowsBetweenEvents - 1) letEventsRun();
    }
    // Closing also frees the workbook after a failure; its file is then not used.
    const lxw_error closed = workbook_close(book);
    // A write failure takes precedence over the result of closing.
    return failure != LXW_NO_ERROR ? failure : closed;
}

}  // namespace

bool WriteXlsx(const Sheet& sheet, const std::string& path, std::string& error,
               const std::function<void()>& letEventsRun)
{
    error.clear();
    // All rows the sheet will occupy: the header offset, the header lines, the gap, the caption
    // row and the records. With 5 header lines and N records this is 8 + N. The error names the
    // room for records (the row limit less 8) and the count that was asked for.
    const size_t rows = kSheetHeaderRow + sheet.header.size() + kSheetCaptionGap + 1 + sheet.rows.size();
    if (rows > LXW_ROW_MAX || sheet.captions.size() > LXW_COL_MAX) {
        error = ResFormat(txt::kXlsxTooManyRecords,
                          {std::to_string(LXW_ROW_MAX - (rows - sheet.rows.size())), std::to_string(sheet.rows.size())});
        return false;
    }
    // The library writes to a file it names itself; the workbook reaches its place through the
    // program's own replacement, so a failure never costs the previous file.
    ScratchFolder scratch;
    // A scratch folder that cannot be made ends the export with its reason before anything is
    // written.
    if (!scratch.Create(error)) return false;
    const std::string file = scratch.PathOf("sheet.xlsx");
    // PathOf("") is passed as the library's temporary directory, which keeps the library's own
    // files beside the workbook.
    const lxw_error built = BuildWorkbook(sheet, file, scratch.PathOf(""), letEventsRun);
    if (built != LXW_NO_ERROR) {
        error = ResFormat(txt::kXlsxNotBuilt, {path, lxw_strerror(built)});
        return false;
    }
    std::string bytes;
    // The target is replaced only after the complete workbook has been read back. A failed build
    // returns earlier and leaves the target untouched.
    return ReadFileBytes(file, bytes, error) && WriteFileReplacing(path, bytes, error);
}

CsvStyle CsvStyleFor(char userDecimalSeparator)
{
    // Only a comma as the user's separator selects ";" and ","; every other character gives ","
    // and ".".
    return userDecimalSeparator == ',' ? CsvStyle{';', ','} : CsvStyle{',', '.'};
}

// Each header line becomes a single field. The empty separating line appears only when there is a
// header. Captions are never treated as numbers.
std::string CsvText(const Sheet& sheet, CsvStyle style)
{
    std::string out = "\xEF\xBB\xBF";
    for (const std::string& line : sheet.header) {
        out += CsvField(line, style.separator, style.decimal);
        out += "\r\n";
    }
    if (!sheet.header.empty()) out += "\r\n";
    auto appendLine = [&](const std::vector<std::string>& cells, bool withNumbers) {
        double value = 0;
        std::string format;
        for (size_t c = 0; c < cells.size(); ++c) {
            if (c) out += style.separator;
            const int32_t type = withNumbers && c < sheet.types.size() ? sheet.types[c] : ValueText;
            // With the "." mark, numbers already match the text as sent and are not examined. With
            // ",", the number "2.30" is written as "2,30", while text such as "<0.02" keeps its
            // point.
            if (style.decimal != '.' && NumberCell(cells[c], type, value, format)) {
                std::string text = cells[c];
                std::replace(text.begin(), text.end(), '.', style.decimal);
                out += CsvField(text, style.separator, style.decimal);
            } else {
                out += CsvField(cells[c], style.separator, style.decimal);
            }
        }
        out += "\r\n";
    };
    appendLine(sheet.captions, false);
    for (const auto& row : sheet.rows) appendLine(row, true);
    return out;
}

// The CSV goes out through the same whole-file replacement as the .xlsx, so a failure leaves the
// previous file.
bool WriteCsv(const Sheet& sheet, const std::string& path, CsvStyle style, std::string& error)
{
    error.clear();
    return WriteFileReplacing(path, CsvText(sheet, style), error);
}

}  // namespace kelvra
