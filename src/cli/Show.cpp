// kelvra-cli show: a measurement data file as the document window shows it, as JSON with fixed
// field names, or as CSV for tools that are not spreadsheets.
#include <iostream>

#include "cli/Cli.h"
#include "core/CsvField.h"
#include "core/Convert.h"
#include "core/StringTable.h"
#include "link/DeviceCatalogue.h"
#include "measure/CImportMVal.h"
#include "measure/CMeasVal.h"
#include "measure/MeasurementDataSet.h"

namespace kelvra::cli {

namespace {

// A sample's ID is a name ("007", "1.5"), never a number: its text stands under its key, and
// under `idText` as well, which scripts read since before.
enum class Kind { Whole, Decimal, Date, Time, Text, Name };
// Pairs a fixed output key with the kind that tells AddField how to turn the meter's text into
// JSON.
struct Field {
    const char* key;
    Kind kind;
};

// The columns of the three column sets under names that do not change with the language.
const std::vector<Field>& FieldsOf(ColumnSet columns)
{
    // Cells are matched to these entries by position, so the order must follow the column order of
    // the table configuration for the same set. Show checks only the count.
    static const std::vector<Field> seven = {{"no", Kind::Whole},    {"date", Kind::Date}, {"time", Kind::Time},
                                             {"id", Kind::Name},     {"value", Kind::Decimal}, {"unit", Kind::Text},
                                             {"status", Kind::Text}};
    // Built by copying `seven` and appending to it, so the first seven keys of both sets stay
    // identical.
    static const std::vector<Field> ten = [] {
        std::vector<Field> f = seven;
        f.push_back({"flags", Kind::Text});
        f.push_back({"calibrationDate", Kind::Date});
        f.push_back({"calibrationTime", Kind::Time});
        return f;
    }();
    static const std::vector<Field> fourteen = {
        {"no", Kind::Whole},        {"date", Kind::Date},        {"time", Kind::Time},       {"id", Kind::Name},
        {"program", Kind::Text},    {"citation", Kind::Text},    {"mode", Kind::Text},       {"dilution", Kind::Text},
        {"value1", Kind::Decimal},  {"unit1", Kind::Text},       {"status1", Kind::Text},    {"value2", Kind::Decimal},
        {"unit2", Kind::Text},      {"status2", Kind::Text}};
    // Any value not caught above, including ProgramTwoValues, ends at the fourteen-column list.
    switch (columns) {
    case ColumnSet::OneValue: return seven;
    case ColumnSet::OneValueCalibrated: return ten;
    case ColumnSet::ProgramTwoValues: break;
    }
    return fourteen;
}

// One field: its value under its key, and the meter's text beside a number or date.
void AddField(QJsonObject& record, const Field& field, const std::string& text)
{
    // Dates, times and numbers get two keys: the converted value under the key, and the raw text
    // under key+"Text". For example, "value" with "1.5" gives "value" from JsonNumber and
    // "valueText" as "1.5". Text returns early and gets only its key. Name falls out of the
    // switch, which is what writes "idText".
    const QString key = field.key;
    switch (field.kind) {
    case Kind::Whole:
    case Kind::Decimal: record.insert(key, JsonNumber(text)); break;
    case Kind::Date: record.insert(key, JsonMeterDate(text)); break;
    case Kind::Time: record.insert(key, JsonMeterTime(text)); break;
    case Kind::Name: record.insert(key, JsonText(text)); break;
    case Kind::Text: record.insert(key, JsonText(text)); return;
    }
    record.insert(key + "Text", JsonText(text));
}

// Writes a header row of keys and then one row per record, all with CRLF line ends. The whole
// output is built in memory and written with a single stream write.
int WriteCsv(const MeasurementDataSet& data, const std::vector<Field>& fields, size_t columns, char separator, char decimal)
{
    std::string out;
    // Only columns after the first get a separator in front.
    for (size_t c = 0; c < fields.size(); ++c) out += (c ? std::string(1, separator) : "") + fields[c].key;
    out += "\r\n";
    RecordReader reader(data.strMVals);
    std::vector<std::string_view> cells;
    // Cells are looked up in `fields` by position, which relies on the caller having checked that
    // `fields` holds `columns` entries.
    while (reader.Next(columns, cells)) {
        for (size_t c = 0; c < cells.size(); ++c) {
            std::string text(cells[c]);
            double number = 0;
            // A number takes the decimal mark asked for; any other text stays as the meter sent it.
            if (decimal != '.' && fields[c].kind == Kind::Decimal && TryParsePlainNumber(text, true, number))
                for (char& ch : text)
                    if (ch == '.') ch = decimal;
            // For example, with decimal ',' the Decimal cell "12.5" has become "12,5" by this
            // point, while a status cell is passed on unchanged.
            out += (c ? std::string(1, separator) : "") + CsvField(text, separator, decimal);
        }
        out += "\r\n";
    }
    std::cout << out << std::flush;
    // The stream state after the flush decides the result, so a stdout that cannot be written
    // turns into a file error rather than a silent success.
    return std::cout ? kOk : Fail(kFileError, FileFailure(1177, ResText(txt::kCliStdout), ResText(txt::kReasonNotWritten)));
}

}  // namespace

// Checks the options, reads the file, then picks the column set and both the captions and the keys
// that go with it. It ends in one of three outputs: CSV, JSON, or a plain header followed by a
// tab-separated table.
int Show(const QStringList& args)
{
    CommandLine line("show", "DATEI [--json | --csv [--separator ZEICHEN] [--decimal ZEICHEN]]",
                     "Kopf und Datensätze einer Messdatendatei (\"-\": die Standardeingabe), in den Spalten, die das "
                     "Programm zeigt; als JSON mit festen Feldnamen oder als CSV (RFC 4180, UTF-8) mit den Feldnamen "
                     "als erster Zeile.");
    line.AddJson();
    line.Add({"csv"}, "", "die Datensätze als CSV");
    line.Add({"separator"}, "ZEICHEN", "Trennzeichen der CSV: \",\" (Vorgabe), \";\" oder \"tab\"");
    line.Add({"decimal"}, "ZEICHEN", "Dezimalzeichen der Messwerte in der CSV: \".\" (Vorgabe) oder \",\"");
    int exit = 0;
    // Exactly one positional argument, the file, is allowed. On false, `exit` holds the code to
    // return.
    if (!line.Parse(args, exit, 1, 1)) return exit;
    const bool json = line.IsSet("json"), csv = line.IsSet("csv");
    // --json and --csv exclude each other, and the CSV style options are refused unless --csv is
    // given.
    if (json && csv) return line.Usage(ResText(txt::kCliJsonOrCsv));
    if (!csv && (line.IsSet("separator") || line.IsSet("decimal"))) return line.Usage(ResText(txt::kCliCsvOnly));
    char separator = ',', decimal = '.';
    // Can replace the defaults ',' and '.' set just above, or return a failure code.
    if (const int taken = TakeCsvStyle(line, separator, decimal); taken != kOk) return taken;

    InputFile file;
    if (const int opened = file.Open(line.Positional().front()); opened != kOk) return opened;
    Session session;
    MeasurementDataSet data;
    if (const int read = OpenDataSet(session.services, file, data, false); read != kOk) return read;
    const ColumnSet set = ColumnsOf(data, nullptr);
    const TableConfig config = catalogue::TableConfigFor(set);
    const size_t columns = config.headers.size();
    const std::vector<Field>& fields = FieldsOf(set);
    // Captions come from the catalogue and keys from FieldsOf. A count mismatch would pair cells
    // with the wrong keys, so the command stops instead.
    if (fields.size() != columns) return Fail(kFailed, ResText(1181));
    // Shown as the file holds them; a record cut short is said, not hidden.
    if (const std::string notice = IncompleteRecordsNotice(data.strMVals, columns); !notice.empty()) Say(notice);
    // CSV leaves here, before the shared reader below is created, because WriteCsv opens its own.
    if (csv) return WriteCsv(data, fields, columns, separator, decimal);

    RecordReader reader(data.strMVals);
    std::vector<std::string_view> cells;
    if (json) {
        QJsonArray shownColumns, records;
        for (size_t c = 0; c < columns; ++c)
            shownColumns.append(QJsonObject{{"key", fields[c].key}, {"caption", JsonText(config.headers[c])}});
        while (reader.Next(columns, cells)) {
            QJsonObject record;
            // Only the cells the reader returned become fields, so a short record has fewer keys.
            for (size_t c = 0; c < cells.size(); ++c) AddField(record, fields[c], std::string(cells[c]));
            records.append(record);
        }
        Output::Get().Print(QJsonObject{{"meter", JsonText(data.strMeter)},
                                        {"serialNumber", JsonText(data.strSerNo)},
                                        {"user", JsonText(data.strUser)},
                                        {"imported", IsoDateTime(data.curDate)},
                                        {"columns", shownColumns},
                                        {"records", records}});
        return kOk;
    }
    // The header labels of the document window, which end in ":" already.
    auto label = [](int id) {
        std::string text = ResText(id);
        // Drops the trailing ':' before padding the label to 16.
        if (!text.empty() && text.back() == ':') text.pop_back();
        return PadLabel(text, 16);
    };
    // The import timestamp is split into a date line and a time line.
    std::cout << label(1063) << data.strMeter << "\n"
              << label(1064) << data.strSerNo << "\n"
              << label(1176) << data.strUser << "\n"
              << label(1049) << PlainDate(data.curDate) << "\n"
              << label(1050) << PlainTime(data.curDate) << "\n\n";
    // Uses the window's captions as the table head. Cells are printed exactly as stored.
    for (size_t c = 0; c < columns; ++c) std::cout << (c ? "\t" : "") << config.headers[c];
    std::cout << "\n";
    while (reader.Next(columns, cells)) {
        for (size_t c = 0; c < cells.size(); ++c) std::cout << (c ? "\t" : "") << cells[c];
        std::cout << "\n";
    }
    return kOk;
}

}  // namespace kelvra::cli
