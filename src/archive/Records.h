#pragma once
// A measurement record as the archive keeps it: every field the meter sent, by its meaning in the
// meter's column set, the numbers of the values where they are numbers, and the raw line.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra::archive {

// The number a value field stands for, for filtering and charts: "0.52" is 0.52; a value the
// meter gave as a bound or a mark ("<0.02", ">30.0", "---", "") stands for no number.
std::optional<double> NumericValue(std::string_view field);

// "15.03.2024" and "09:12:44" as "2024-03-15T09:12:44"; "" when they name no real moment.
std::string IsoDateTime(std::string_view date, std::string_view time);
// A date the command line takes ("2024-03-15", "15.03.2024", or either with a time
// "2024-03-15T09:12" / "2024-03-15 09:12:44") as an ISO text; `endOfDay` fills a missing time
// as the day's last second. False when it names no real moment.
bool ParseUserDateTime(std::string_view text, bool endOfDay, std::string& iso);
// "from" and "to" as typed (either may be empty) as the ISO bounds of a range, "to" a day's end;
// which of them cannot be used, if any.
enum class RangeProblem { None, From, To, Reversed };
RangeProblem ParseDateRange(std::string_view from, std::string_view to, std::string& isoFrom, std::string& isoTo);

struct RecordValue {
    std::string value, unit, valid;
    std::optional<double> number;
};

struct ArchivedRecord {
    std::string number, date, time, measuredAt;  // measuredAt: ISO, "" when the date is unreadable
    std::string sampleId, program, citation, mode, dilution;
    RecordValue value1, value2;
    std::string flags, calDate, calTime;
    std::string line;  // as the meter sent it
};

// The record line split by the meter's column set (7, 10 or 14 columns).
ArchivedRecord MapRecord(std::string_view line, size_t columns);

// Every record line of a measurement text.
std::vector<std::string_view> RecordLines(std::string_view measurementText);

}  // namespace kelvra::archive
