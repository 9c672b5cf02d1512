/*
 * Turns archived records into the archive's semicolon CSV, either built whole in memory or
 * streamed from Archive::ForEachRecord, and back into one MeasurementDataSet made of the meter's
 * raw lines. WriteRecordsCsv gathers lines in one buffer and hands it to `write` each time it
 * reaches about a megabyte, and once more at the end. RecordDataSet takes Add calls and then one
 * Take; the first record added fixes the meter, serial number and column set of the whole set.
 */
#include "archive/RecordExport.h"


#include "core/CsvField.h"
#include "link/DeviceCatalogue.h"

namespace kelvra::archive {

const std::string& RecordsCsvHeader()
{
    static const std::string header = "SERIAL;METER;NO;DATETIME;DATE;TIME;ID;PROG;CIT;VALUE1;UNIT1;VALID1;VALUE2;UNIT2;VALID2";
    return header;
}

// The fields follow RecordsCsvHeader's order, the serial number first and then the fourteen in
// this list, so a change to one needs the same change to the other.
std::string RecordCsvLine(const StoredRecord& s)
{
    const ArchivedRecord& r = s.record;
    std::string line = CsvField(s.serial, ';');
    for (const std::string* f : {&s.meterName, &r.number, &r.measuredAt, &r.date, &r.time, &r.sampleId, &r.program,
                                 &r.citation, &r.value1.value, &r.value1.unit, &r.value1.valid, &r.value2.value,
                                 &r.value2.unit, &r.value2.valid})
        line += ";" + CsvField(*f, ';');
    return line;
}

std::string RecordsCsv(const std::vector<StoredRecord>& records)
{
    std::string text = RecordsCsvHeader() + "\r\n";
    for (const StoredRecord& r : records) text += RecordCsvLine(r) + "\r\n";
    return text;
}

bool WriteRecordsCsv(Archive& archive, const RecordFilter& filter, const std::function<bool(std::string_view)>& write,
                     int64_t& count, std::string& error, const std::function<bool()>& goOn)
{
    // Pieces of about a megabyte: few writes, little memory. Pages of 5,000 records: few
    // statements; `goOn` asked every 1,000 records.
    constexpr size_t kPiece = 1 << 20;
    constexpr int64_t kPage = 5000, kBetweenAsks = 1000;
    count = 0;
    std::string piece = RecordsCsvHeader() + "\r\n";
    piece.reserve(kPiece + 4096);
    auto flush = [&] {
        const bool written = write(piece);
        piece.clear();
        return written;
    };
    const bool read = archive.ForEachRecord(filter, [&](const StoredRecord& r) {
        piece += RecordCsvLine(r);
        piece += "\r\n";
        ++count;
        if (piece.size() >= kPiece && !flush()) return false;
        // False here stops ForEachRecord. `goOn` is asked only when the count is a multiple of
        // 1,000 (after records 1000, 2000, …), and an empty `goOn` never stops the export.
        return count % kBetweenAsks != 0 || !goOn || goOn();
    }, error, kPage);
    // The last flush also writes a header alone when nothing was found; when reading failed, the
    // short circuit skips it.
    return read && flush();
}

RecordDataSet::RecordDataSet(const std::string& user, const DateTime& when)
{
    m_data.strUser = user;
    m_data.curDate = when;
    // The measurement text opens with a line break, and each record line follows with its own CR
    // LF.
    m_data.strMVals = "\r\n";
}

bool RecordDataSet::Add(const StoredRecord& r)
{
    const ColumnSet columns = catalogue::ColumnSetOf(r.meterName);
    if (m_any && columns != m_columns) return false;
    // Later records of another meter that share the column set are taken but keep the first
    // record's meter and serial number in the header.
    if (!m_any) m_data.strMeter = r.meterName, m_data.strSerNo = r.serial, m_columns = columns;
    m_any = true;
    m_data.strMVals += r.record.line;
    m_data.strMVals += "\r\n";
    return true;
}

MeasurementDataSet RecordDataSet::Take()
{
    // Take appends the end mark and resets the builder, so it can collect a new set.
    m_data.strMVals += "!\r\n>";
    MeasurementDataSet data = std::move(m_data);
    m_data = MeasurementDataSet{};
    m_any = false;
    return data;
}

bool RecordsAsDataSet(const std::vector<StoredRecord>& records, const std::string& user, const DateTime& when,
                      MeasurementDataSet& data)
{
    RecordDataSet built(user, when);
    // On the first record with another column set this stops, leaving `data` as it was.
    for (const StoredRecord& r : records)
        if (!built.Add(r)) return false;
    data = built.Take();
    return true;
}

}  // namespace kelvra::archive
