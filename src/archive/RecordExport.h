#pragma once
// Archived records as files: the archive's CSV (every record with its meter, whatever its
// column set) and, for the worksheet and the printout, one data set of records that share a
// column set.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/Archive.h"
#include "link/DeviceCatalogue.h"
#include "measure/MeasurementDataSet.h"

namespace kelvra::archive {

// "SERIAL;METER;NO;DATETIME;DATE;TIME;ID;PROG;CIT;VALUE1;UNIT1;VALID1;VALUE2;UNIT2;VALID2".
const std::string& RecordsCsvHeader();
// A record as a line of that CSV (fields with ";", a quote or a line break quoted).
std::string RecordCsvLine(const StoredRecord& record);
// The header and a line per record, each ending in CR LF.
std::string RecordsCsv(const std::vector<StoredRecord>& records);

// The same CSV of what `filter` finds, handed to `write` a piece at a time as the records are
// read from the archive, so memory stays the same whatever their number; `count` gets how many
// were written. `goOn` is asked every 1,000 records. False with `error` when the archive fails, and
// with "" when `write` or `goOn` said stop.
bool WriteRecordsCsv(Archive& archive, const RecordFilter& filter, const std::function<bool(std::string_view)>& write,
                     int64_t& count, std::string& error, const std::function<bool()>& goOn = {});

// The records as one data set, built as they are read: their lines, the first record's meter, the
// export's user and time in its header.
class RecordDataSet {
public:
    RecordDataSet(const std::string& user, const DateTime& when);
    // False (and the record left out) when its meter's column set is not that of those before.
    bool Add(const StoredRecord& record);
    // The data set, with its end mark; the builder is empty afterwards.
    MeasurementDataSet Take();

private:
    MeasurementDataSet m_data;
    bool m_any = false;
    ColumnSet m_columns{};
};

// The records as one data set, with their lines as the meter sent them, for the worksheet
// export and the printout, its header's user and time those of the export (`when`); false when
// they come from meters with different column sets.
bool RecordsAsDataSet(const std::vector<StoredRecord>& records, const std::string& user, const DateTime& when,
                      MeasurementDataSet& data);

}  // namespace kelvra::archive
