#pragma once
// Fetching the meter's stored records in one dialogue, and taking the measurement text apart
// record by record. The text is kept as the meter sent it:
//   CR LF, record lines separated by CR LF, CR LF "!" CR LF ">".
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "link/MeterResult.h"

namespace kelvra {

class CCommunication;
class CSerialLink;
class Reporter;

// What has arrived of a transfer so far.
struct TransferProgress {
    size_t records = 0;
    size_t bytes = 0;
};

class CImportMVal {
public:
    CImportMVal(CCommunication& communication, CSerialLink& link, Reporter& reporter)
        : m_communication(communication), m_link(link), m_reporter(reporter)
    {
    }

    // "U.400", then "U.581", whose 600 s limit counts from the last byte received, so a long
    // transfer at a slow rate is never cut off; bytes behind its terminator are dropped once the
    // line has been quiet a moment. Fails (with "") when it failed, stopped in the middle, was
    // cancelled, was refused or did not start with its lead-in CR LF, with the reasons; a
    // transfer left unfinished is stopped with "U.999". `progress` hears the number of records
    // that have arrived.
    MeterResult GetMVals(std::string& strMVals, const std::function<void(size_t records)>& progress = {});
    // The same, hearing the bytes as well as the records.
    MeterResult GetMVals(std::string& strMVals, const std::function<void(const TransferProgress&)>& progress);

    // Takes the first record line off the front of `strMVals` (which then starts with the CR LF
    // that ended it) and splits it into `intNum` fields. False when no record is left.
    bool ExtractNextRecSet(std::vector<std::string>& strMValRecSet, std::string& strMVals, int16_t intNum) const;

private:
    CCommunication& m_communication;
    CSerialLink& m_link;
    Reporter& m_reporter;
};

// Counts the record lines of a measurement text as it arrives in pieces: complete lines of at
// least 2 characters (the lead-in and the terminator's "!" are shorter).
class RecordLineCounter {
public:
    void Reset() { *this = RecordLineCounter(); }
    // Returns the number of records so far.
    size_t Feed(std::string_view received);
    size_t Records() const { return m_records; }

private:
    size_t m_records = 0;
    size_t m_lineLength = 0;  // characters of the current line, without CR
};

// Splits one record line into exactly `count` fields: missing fields are empty, fields beyond
// `count` are dropped.
void SplitRecord(std::string_view line, size_t count, std::vector<std::string_view>& fields);

// The line of a measurement data file that holds its first record (after the header, its
// values, an empty line and the column line).
constexpr size_t kDataFileFirstRecordLine = 5;

// A record cut short or empty: fewer fields than its column set (`count`), or no number or no
// date. Such a line is still read and shown as it is; it is only never taken for a measurement.
bool IsIncompleteRecord(std::string_view line, size_t count);
// The positions of the incomplete records of a measurement text (1: its first record), in
// the reading of RecordReader.
std::vector<size_t> IncompleteRecords(std::string_view text, size_t count);
// What a reader says of them: "Unvollständige Datensätze ...: Zeile 6, Zeile 9" with the data
// file's line numbers (the first record is line 5); "" when every record is complete.
std::string IncompleteRecordsNotice(std::string_view text, size_t count);

// Reads all records of a measurement text in one pass, with the same result as repeating
// "drop 2 characters, ExtractNextRecSet" on a copy of the text, without copying the rest of
// the text for every record.
class RecordReader {
public:
    explicit RecordReader(std::string_view text) : m_rest(text) {}
    // The next record line; false at the end (a line of fewer than 2 characters, or no line end).
    bool NextLine(std::string_view& line);
    // The next record split into `count` fields.
    bool Next(size_t count, std::vector<std::string_view>& fields);
    // Where the rest of the text starts, relative to the text given.
    const char* Position() const { return m_rest.data(); }

private:
    std::string_view m_rest;
};

}  // namespace kelvra
